// Placeholder until the GIF reader lands: GIF data is recognised and fails to read.
#include "src/image/dib_image.h"

int32_t CDibImage::ReadGifImage(FILE*, const uint8_t*, uint32_t) { return 0; }
