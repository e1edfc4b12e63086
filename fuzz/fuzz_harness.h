// What every fuzz target shares: a fresh image to read into, touching every
// output byte so that the sanitizers see any byte a reader left out of
// bounds or unset, and one policy for allocation failure. A reader throws
// std::bad_alloc when the image its input declares cannot be allocated;
// that ends the input and is no finding. Any other exception escapes and is
// reported. The exports catch everything themselves and answer with a status.
// The touch loops are left out of coverage tracing (coverage_ignore.txt):
// they tell the search nothing and would cost more than most reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "include/orvimage.h"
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

// Runs read(image, data, size) on a fresh image for inputs of 1 to maxSize
// bytes and touches what a successful read left; read returns true on
// success. The target's return value.
template <typename Read>
int FuzzReader(const uint8_t* data, size_t size, size_t maxSize, Read&& read) {
  if (size == 0 || size > maxSize) return 0;
  CDibImage image;
  try {
    if (read(image, data, size)) TouchImage(image);
  } catch (const std::bad_alloc&) {
  }
  return 0;
}

// An image handle of the public interface, destroyed with its scope; one
// that cannot be created is a finding.
struct FuzzImage {
  HandleRecord* h = nullptr;
  FuzzImage() {
    if (OrvCreateImageHandle(&h) != StatusOk) std::abort();
  }
  ~FuzzImage() { OrvDestroyImageHandle(h); }
  FuzzImage(const FuzzImage&) = delete;
  FuzzImage& operator=(const FuzzImage&) = delete;
};
