// Reads every byte of a block, or of an image's pixel store and palette, so
// that the sanitizers see any byte a reader left out of bounds or unset.
// The loops are left out of coverage tracing (coverage_ignore.txt): they
// tell the search nothing and would cost more than most reads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "src/image/dib_image.h"

inline void TouchBytes(const uint8_t* bytes, size_t count) {
  volatile uint8_t sum = 0;
  for (size_t i = 0; i < count; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
}

inline void TouchImage(const CDibImage& image) {
  if (image.header == nullptr) return;
  if (image.bits != nullptr) TouchBytes(image.bits, image.header->biSizeImage);
  volatile uint8_t sum = 0;
  for (int32_t i = 0; i < image.paletteCount; ++i) sum = static_cast<uint8_t>(sum + image.palette[i].rgbGreen);
}
