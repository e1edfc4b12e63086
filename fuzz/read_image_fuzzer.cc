// Reads any input through the public memory reader and touches every byte
// of the result.
#include <cstdint>
#include <cstring>

#include "fuzz/image_touch.h"
#include "include/orvimage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 22)) return 0;
  HandleRecord* h = nullptr;
  if (OrvCreateImageHandle(&h) != StatusOk) return 0;
  DataBlob input{static_cast<int32_t>(size), const_cast<uint8_t*>(data)};
  OrvReadImageMemory(h, &input);
  DataBlob pixels{0, nullptr};
  if (OrvGetImageBuffer(h, &pixels) == StatusOk) {
    TouchBytes(pixels.data, static_cast<size_t>(pixels.length));
    OrvBlobRelease(&pixels);
  }
  OrvDestroyImageHandle(h);
  return 0;
}
