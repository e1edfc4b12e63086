// Exports of the memory device context, for drawing on platforms without
// GDI: create one, read its surface, destroy it.
#include <cstring>
#include <new>

#include "src/platform/gdi_memory_dc.h"

#if !defined(_WIN32)

extern "C" {

ORV_API uint32_t ORV_CALL OrvCreateMemoryDC(int32_t width, int32_t height, HDC* dc) {
  if (dc == nullptr || width < 1 || height < 1) return StatusBadArgument;
  try {
    HDC made = CreateMemoryDeviceContext(width, height, false);
    if (made == nullptr) return StatusBadArgument;
    *dc = made;
    return StatusOk;
  } catch (...) {
    return StatusException;
  }
}

ORV_API uint32_t ORV_CALL OrvDestroyMemoryDC(HDC dc) {
  return DestroyMemoryDeviceContext(dc) ? StatusOk : StatusBadArgument;
}

ORV_API uint32_t ORV_CALL OrvGetMemoryDCPixels(HDC dc, DataBlob* output) {
  if (output == nullptr) return StatusBadArgument;
  int32_t width = 0;
  int32_t height = 0;
  const uint8_t* pixels = MemoryDeviceContextPixels(dc, &width, &height);
  if (pixels == nullptr) return StatusBadArgument;
  const auto size = static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * 3u;
  const uint32_t r = OrvBlobAllocate(output, size);
  if ((r & 0xC0000000u) == 0xC0000000u) return r;
  std::memcpy(output->data, pixels, size);
  return StatusOk;
}

}  // extern "C"

#endif  // !_WIN32
