// The GIF memory reader on a fresh image, over any input.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A legitimate logical screen of up to 65535 x 65535 becomes a 12 GB
  // image: screens beyond 1 M pixels only slow the search down.
  if (size >= 10 && static_cast<size_t>(data[6] | data[7] << 8) * static_cast<size_t>(data[8] | data[9] << 8) >
                        (size_t{1} << 20))
    return 0;
  return FuzzReader(data, size, size_t{1} << 18, [](CDibImage& image, const uint8_t* bytes, size_t n) {
    return image.ReadGifImage(nullptr, bytes, static_cast<uint32_t>(n)) != 0;
  });
}
