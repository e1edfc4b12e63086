// Reads any input with the JPEG 2000 memory reader on a fresh image and
// touches every byte of the result. Inputs are capped at 256 KiB: OpenJPEG
// spends long on big code streams, and the reader's own checks (box walk,
// declared sizes) are reached by small inputs.
#include <cstddef>
#include <cstdint>

#include "fuzz/image_touch.h"
#include "src/image/dib_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (size_t{1} << 18)) return 0;
  CDibImage image;
  if (image.ReadJpeg2000Memory(data, static_cast<int32_t>(size)) != 0) TouchImage(image);
  return 0;
}
