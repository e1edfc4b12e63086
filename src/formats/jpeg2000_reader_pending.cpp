// Placeholder until the JPEG 2000 reader lands: such data is recognised and fails to read.
#include "src/image/dib_image.h"

int32_t CDibImage::ReadJpeg2000File(const char*) { return 0; }
int32_t CDibImage::ReadJpeg2000Memory(const uint8_t*, int32_t) { return 0; }
