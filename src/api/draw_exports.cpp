// Drawing exports: a rectangle of the image into a rectangle of a device
// context, through GDI or DrawDib.
#include "src/api/export_frame.h"
#include "src/image/dib_image.h"

extern "C" {

// The eight numbers are edges, not sizes: left 10, top 20, right 110, bottom 220 describe a
// rectangle 100 wide and 200 high. They go into the RECTs in the order given, without sorting or
// clipping here.
ORV_API uint32_t ORV_CALL OrvDraw(HandleRecord* h, HDC dc, int32_t dstLeft, int32_t dstTop, int32_t dstRight,
                                  int32_t dstBottom, int32_t srcLeft, int32_t srcTop, int32_t srcRight,
                                  int32_t srcBottom) {
  return GuardImageExport([&]() -> uint32_t {
    if (dc == nullptr) return StatusBadArgument;
    if (const uint32_t s = ValidateImageHandle(h); IsFailure(s)) return s;
    const RECT dst{dstLeft, dstTop, dstRight, dstBottom};
    const RECT src{srcLeft, srcTop, srcRight, srcBottom};
    // Only a positive result counts as drawn; zero and negative results both become StatusNoImage.
    return ImageOf(h)->Draw(dc, &dst, &src) > 0 ? StatusOk : StatusNoImage;
  });
}

ORV_API uint32_t ORV_CALL OrvDrawDib(HandleRecord* h, HDC dc, int32_t dstLeft, int32_t dstTop, int32_t dstRight,
                                     int32_t dstBottom, int32_t srcLeft, int32_t srcTop, int32_t srcRight,
                                     int32_t srcBottom, HDRAWDIB drawDib) {
  return GuardImageExport([&]() -> uint32_t {
    if (dc == nullptr) return StatusBadArgument;
    if (const uint32_t s = ValidateImageHandle(h); IsFailure(s)) return s;
    const RECT dst{dstLeft, dstTop, dstRight, dstBottom};
    const RECT src{srcLeft, srcTop, srcRight, srcBottom};
    // Unlike Draw, any non-zero result is success here, a negative one too. The drawDib handle is
    // passed through unchecked and stays the caller's.
    return ImageOf(h)->DrawDib(dc, &dst, &src, drawDib) != 0 ? StatusOk : StatusNoImage;
  });
}

}  // extern "C"
