// Reads any input through the public memory reader and touches every byte
// of the result.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 22)) return 0;
  FuzzImage image;
  DataBlob input{static_cast<int32_t>(size), const_cast<uint8_t*>(data)};
  OrvReadImageMemory(image.h, &input);
  DataBlob pixels{0, nullptr};
  if (OrvGetImageBuffer(image.h, &pixels) == StatusOk) {
    TouchBytes(pixels.data, static_cast<size_t>(pixels.length));
    OrvBlobRelease(&pixels);
  }
  return 0;
}
