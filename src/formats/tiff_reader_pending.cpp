// Placeholder until the TIFF reader lands: TIFF data is recognised and fails to read.
#include "src/image/dib_image.h"

int32_t CDibImage::ReadTiff(FILE*, const char*, const uint8_t*, int32_t) { return 0; }
int32_t CDibImage::ReadTiffFile(FILE*, const char*) { return 0; }
