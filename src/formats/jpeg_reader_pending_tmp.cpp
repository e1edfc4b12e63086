/*
 * JPEG reading stubs: both ignore their input and return 0.
 */
#include "src/image/dib_image.h"
int32_t CDibImage::ReadJpegFile(FILE*) { return 0; }
int32_t CDibImage::ReadJpegMemory(const uint8_t*, int32_t) { return 0; }
