// Placeholder until the WSQ reader lands: WSQ data is recognised and fails to read.
#include "src/image/dib_image.h"

bool CDibImage::ReadWsqFile(FILE*) { return false; }
bool CDibImage::ReadWsqMemory(const uint8_t*, int32_t) { return false; }
