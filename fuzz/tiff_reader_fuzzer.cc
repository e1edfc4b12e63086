// The TIFF memory reader on a fresh image, over any input.
#include <cstddef>
#include <cstdint>
#include <new>

#include "fuzz/image_touch.h"
#include "src/image/dib_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Small inputs: compressed strips of a larger input can legitimately
  // expand past the fuzzer's memory limit.
  if (size == 0 || size > (1u << 18)) return 0;
  CDibImage image;
  try {
    if (image.ReadTiff(nullptr, nullptr, data, static_cast<int32_t>(size)) != 0) TouchImage(image);
  } catch (const std::bad_alloc&) {
  }
  return 0;
}
