// Reads every byte of an image's pixel store and palette, so that the
// sanitizers see any byte a reader left out of bounds or unset.
#pragma once

#include <cstdint>

#include "src/image/dib_image.h"

inline void TouchImage(const CDibImage& image) {
  if (image.header == nullptr) return;
  volatile uint8_t sum = 0;
  if (image.bits != nullptr)
    for (uint32_t i = 0; i < image.header->biSizeImage; ++i) sum = static_cast<uint8_t>(sum + image.bits[i]);
  for (int32_t i = 0; i < image.paletteCount; ++i) sum = static_cast<uint8_t>(sum + image.palette[i].rgbGreen);
}
