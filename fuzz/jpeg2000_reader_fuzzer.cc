// Reads any input with the JPEG 2000 memory reader on a fresh image and
// touches every byte of the result. Inputs are capped at 256 KiB: OpenJPEG
// spends long on big code streams, and the reader's own checks (box walk,
// declared sizes) are reached by small inputs.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzReader(data, size, size_t{1} << 18, [](CDibImage& image, const uint8_t* bytes, size_t n) {
    return image.ReadJpeg2000Memory(bytes, static_cast<int32_t>(n)) != 0;
  });
}
