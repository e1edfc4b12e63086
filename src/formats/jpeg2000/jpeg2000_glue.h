// OpenJPEG plumbing for the JPEG 2000 reader and writers: codecs whose
// messages go nowhere, memory streams, and raw code-stream coding. The JP2
// boxes and the marks are handled by our own code around these calls
// (jpeg2000_marks.h), so only the J2K codec is used here.
#pragma once

#include <openjpeg.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "src/formats/read_limits.h"

struct OpjImageDeleter {
  void operator()(opj_image_t* image) const noexcept { opj_image_destroy(image); }
};
using OpjImage = std::unique_ptr<opj_image_t, OpjImageDeleter>;

// Most tile-components (tiles times components) a decode may declare:
// OpenJPEG lays out every one of them, about a kilobyte each, when it
// reads the main header. Enough for four components in the most tiles a
// code stream may have.
constexpr uint64_t kMaxDeclaredTileComponents = uint64_t{1} << 18;

// Encodes image as a raw code stream with params (a fresh struct: OpenJPEG
// writes into it) and appends the bytes to out. guardBits < 0 keeps the
// library's default. False when the library refuses or fails.
[[nodiscard]] bool EncodeCodeStream(opj_image_t* image, opj_cparameters_t* params, int guardBits,
                                    std::vector<uint8_t>* out);

// Decodes the raw code stream data[0..size) at full resolution with all
// layers, reading the block in place. Null for damaged or unsupported data
// and for images declaring more than kMaxDecodedSamples samples or
// kMaxDeclaredTileComponents tile-components.
[[nodiscard]] OpjImage DecodeCodeStream(const uint8_t* data, size_t size);
