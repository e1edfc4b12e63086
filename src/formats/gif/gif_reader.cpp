// GIF reading into a 24-bit image of the logical screen (gif_decoder.h).
#include "src/formats/gif/gif_decoder.h"
#include <cstring>

#include "src/image/dib_image.h"

int32_t CDibImage::ReadGifImage(FILE* file, const uint8_t* data, uint32_t length) {
  if (file != nullptr) {
    if (std::fseek(file, 0, SEEK_SET) != 0) return 0;
  } else if (data == nullptr || length == 0) {
    return 0;
  }
  GifImagePtr record;
  if (!ReadGif(file, &record, data, length)) return 0;
  Create(record->width, record->height, 8, 1);
  if (palette == nullptr || bits == nullptr) return 0;  // a screen of width or height 0
  for (int32_t i = 0; i < paletteCount; ++i)
    palette[i] = RGBQUAD{record->blue[i], record->green[i], record->red[i], 0};
  const size_t width = static_cast<size_t>(record->width);
  const size_t stride = static_cast<size_t>(Stride());
  for (int32_t i = 0; i < record->height; ++i)
    std::memcpy(bits + static_cast<size_t>(i) * stride,
                record->pixels + static_cast<size_t>(record->height - 1 - i) * width, width);
  record.reset();  // the raster is not needed for the conversion
  (void)ConvertTo24();
  return 1;
}
