// The JPEG 2000 writers' option strings ("rate=0.5", "mode=real\tnumrlvls=7
// ..."), read with the meaning the strings were written for, and turned
// into OpenJPEG encoder parameters. Rates count bytes as JasPer's encoder
// does: a rate r is a size of r times the raw image, all boxes and headers
// of the file included, and each "ilyrrates" value a layer size of that fraction of
// the raw image, held in fixed point with 13 fractional bits.
#pragma once

#include <openjpeg.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "src/formats/jpeg2000/jpeg2000_marks.h"

struct Jpeg2000Options {
  bool hasRate = false;
  double rate = 0.0;
  std::vector<double> layerRates;  // "ilyrrates": the layers below the last
  int resolutions = 6;             // "numrlvls"
  OPJ_PROG_ORDER order = OPJ_LRCP; // "prg"
  int codeBlockWidth = 64, codeBlockHeight = 64;
  bool real = false;               // "mode=real": irreversible 9/7
  int tileWidth = 0, tileHeight = 0;  // 0: one tile
  int tileGridX = 0, tileGridY = 0;
  int imageAreaX = 0, imageAreaY = 0;
  int precinctWidth = 32768, precinctHeight = 32768;
  int guardBits = -1;              // "numgbits"; -1: not given (2)
};

// Reads white-space separated "tag" / "tag=value" tokens. Unknown tags are
// ignored; a malformed token ends the reading, the options read so far
// holding (as JasPer's encoder does).
Jpeg2000Options ParseJpeg2000Options(const char* text);

// Layer rates in the encoder's fixed point: trunc(value x 8192).
int32_t FixedPointRate(double value);

// Whether the layer rates pass the encoder's checks for an image of
// rawBytes raw bytes in a file with boxBytes of JP2 boxes before the code
// stream: strictly increasing in fixed point, and, when a rate is given,
// none above the overall rate left after the boxes.
[[nodiscard]] bool LayerRatesAccepted(const Jpeg2000Options& options, uint64_t rawBytes, size_t boxBytes);

// Fills params (fresh from opj_set_default_encoder_parameters) for an
// image of width x height with components 8-bit components, written in the
// given form (jpeg2000_marks.h). OpenJPEG is given a comment of the form's
// length (comment: a buffer of at least 32 bytes that must outlive the
// encode), so that its header is as long as the rewritten one apart from
// the QCC copies, which the ratios account for; the layer ratios make its
// rate control reach JasPer's byte budgets. The level count is lowered
// where the image is too small for it. False for option values the encoder
// refuses.
[[nodiscard]] bool SetEncoderParameters(const Jpeg2000Options& options, int width, int height, int components,
                                        Jp2Form form, char* comment, opj_cparameters_t* params);
