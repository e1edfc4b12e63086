// Reads any input with the WSQ reader into a fresh image and touches every
// pixel of the result.
#include <cstdint>

#include "src/image/dib_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  CDibImage image;
  try {
    if (!image.ReadWsqMemory(data, static_cast<int32_t>(size)) || image.bits == nullptr) return 0;
  } catch (...) {
    return 0;  // an image too large to allocate
  }
  const size_t bytes = static_cast<size_t>(image.Stride()) * static_cast<size_t>(image.GetHeight());
  volatile uint8_t sum = 0;
  for (size_t i = 0; i < bytes; ++i) sum = static_cast<uint8_t>(sum + image.bits[i]);
  return 0;
}
