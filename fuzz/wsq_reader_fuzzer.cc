// Reads any input with the WSQ reader into a fresh image and touches every
// pixel of the result.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzReader(data, size, size_t{1} << 20, [](CDibImage& image, const uint8_t* bytes, size_t n) {
    return image.ReadWsqMemory(bytes, static_cast<int32_t>(n));
  });
}
