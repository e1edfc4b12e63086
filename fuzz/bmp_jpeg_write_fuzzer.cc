// Reads any input through the public memory reader, then writes what it
// read as BMP and as JPEG to memory and reads both back: the writers see
// every depth and size the readers produce. A BMP must come back unchanged.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_harness.h"

namespace {

// Images above this many pixels are read but not written back: the writers
// would only repeat the same work at a large size.
constexpr uint64_t kMaxWrittenPixels = uint64_t{1} << 22;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  FuzzImage source;
  DataBlob input{static_cast<int32_t>(size), const_cast<uint8_t*>(data)};
  if (OrvReadImageMemory(source.h, &input) != StatusOk) return 0;
  uint32_t width = 0, height = 0;
  OrvGetImageWidth(source.h, &width);
  OrvGetImageHeight(source.h, &height);
  if (static_cast<uint64_t>(width) * height > kMaxWrittenPixels) return 0;

  DataBlob bmp{0, nullptr};
  if (OrvWriteBitmapMemory(source.h, &bmp) == StatusOk) {
    FuzzImage back;
    if (OrvReadImageMemory(back.h, &bmp) != StatusOk) std::abort();
    DataBlob a{0, nullptr}, b{0, nullptr};
    if (OrvGetImageBuffer(source.h, &a) == StatusOk && OrvGetImageBuffer(back.h, &b) == StatusOk &&
        (a.length != b.length || std::memcmp(a.data, b.data, static_cast<size_t>(a.length)) != 0))
      std::abort();
    OrvBlobRelease(&a);
    OrvBlobRelease(&b);
    OrvBlobRelease(&bmp);
  }
  DataBlob jpeg{0, nullptr};
  if (OrvWriteJpegMemory(source.h, &jpeg, static_cast<int32_t>(data[0]) - 20) == StatusOk) {
    FuzzImage back;
    if (OrvReadImageMemory(back.h, &jpeg) != StatusOk) std::abort();
    OrvBlobRelease(&jpeg);
  }
  return 0;
}
