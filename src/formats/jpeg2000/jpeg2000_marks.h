// The marks our JPEG 2000 writers put on every JP2 file: the JP2 boxes in
// front of the code stream (with the capture-resolution box in the marked
// form), the capabilities value Rsiz, our comment as the only COM segment
// right after SIZ, and, in the unmarked form, one QCC segment for each
// component after the first. Also the capture-resolution box parse of the
// reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Marked: the fingerprint file writer (Rsiz 2, "EncID:1 Velkor", 'res '
// box). Unmarked: every other writer (Rsiz 0, "Velkora Vision Devices").
enum class Jp2Form { Unmarked, Marked };

const char* FormComment(Jp2Form form);
uint16_t FormRsiz(Jp2Form form);
// Bytes of the JP2 boxes in front of the code stream: 85 or 111.
size_t FormBoxBytes(Jp2Form form);
// Bytes the header rewrite adds to OpenJPEG's main header for an image of
// this many components: the QCC copies of the unmarked form, each one byte
// longer than the QCD segment of qcdBytes (marker included).
size_t AddedQccBytes(Jp2Form form, int components, size_t qcdBytes);

// Appends the JP2 boxes for an 8-bit unsigned image of 1 (grey) or 3 (sRGB)
// components, from the signature box up to the header of the contiguous
// code-stream box, whose LBox is 0 (runs to the end of the file).
void AppendJp2Boxes(Jp2Form form, uint32_t width, uint32_t height, int components, std::vector<uint8_t>* out);

// Appends the code stream [stream, stream + size) written by OpenJPEG with
// its main header rewritten for the form: SOC, SIZ with the form's Rsiz,
// the form's COM, then OpenJPEG's other main-header segments in their order
// (its own COM dropped) with the unmarked form's QCC copies right after
// QCD; the tile-parts are copied unchanged. False when the header cannot
// be walked; out is then unchanged.
[[nodiscard]] bool AppendMarkedCodeStream(const uint8_t* stream, size_t size, Jp2Form form, int components,
                                          std::vector<uint8_t>* out);

// Fields of a capture-resolution ('resc') box.
struct CaptureResolution {
  uint16_t verticalNumerator, verticalDenominator, horizontalNumerator, horizontalDenominator;
  int8_t verticalExponent, horizontalExponent;
};

// Parses the contents of a 'resc' box: false when it holds fewer than the
// 10 bytes of its six fields; bytes beyond them are ignored.
[[nodiscard]] bool ParseCaptureResolution(const uint8_t* contents, size_t size, CaptureResolution* out);
