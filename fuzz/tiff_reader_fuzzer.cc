// The TIFF memory reader on a fresh image, over any input.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Small inputs: compressed strips of a larger input can legitimately
  // expand past the fuzzer's memory limit.
  return FuzzReader(data, size, size_t{1} << 18, [](CDibImage& image, const uint8_t* bytes, size_t n) {
    return image.ReadTiff(nullptr, nullptr, bytes, static_cast<int32_t>(n)) != 0;
  });
}
