// Reads any input with the WSQ reader into a fresh image and touches every
// pixel of the result.
#include <cstdint>

#include "fuzz/image_touch.h"
#include "src/image/dib_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  CDibImage image;
  try {
    if (!image.ReadWsqMemory(data, static_cast<int32_t>(size)) || image.bits == nullptr) return 0;
  } catch (...) {
    return 0;  // an image too large to allocate
  }
  TouchImage(image);
  return 0;
}
