// The GIF memory reader on a fresh image, over any input.
#include <cstddef>
#include <cstdint>
#include <new>

#include "fuzz/image_touch.h"
#include "src/image/dib_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 18)) return 0;
  // A legitimate logical screen of up to 65535 x 65535 becomes a 12 GB
  // image: screens beyond 1 M pixels only slow the search down.
  if (size >= 10 && static_cast<size_t>(data[6] | data[7] << 8) * static_cast<size_t>(data[8] | data[9] << 8) >
                        (size_t{1} << 20))
    return 0;
  CDibImage image;
  try {
    if (image.ReadGifImage(nullptr, data, static_cast<uint32_t>(size)) != 0) TouchImage(image);
  } catch (const std::bad_alloc&) {
  }
  return 0;
}
