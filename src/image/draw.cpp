// Drawing an image into a device context through GDI or DrawDib.
#include <algorithm>
#include <cstring>
#include <vector>

#include "src/image/dib_image.h"

namespace {

// The source rectangle as drawn: left, top, width and height in image pixels
// (y = 0 at the top row).
struct SourceArea {
  int32_t left;
  int32_t top;
  int32_t width;
  int32_t height;
};

// Clamps one axis of an inclusive source range: the start to 0 and to the
// range's end, the end to the start and to the image's last pixel (or to the
// start, when the range begins beyond the image). The extent is at least 1.
void ClampAxis(int32_t low, int32_t high, int32_t size, int32_t* start, int32_t* extent) {
  int64_t s = std::max(low, 0);
  if (s > high) s = high;
  int64_t e = std::max<int64_t>(high, s);
  if (e > size - 1) e = std::max<int64_t>(size - 1, s);
  *start = static_cast<int32_t>(s);
  *extent = static_cast<int32_t>(e - s + 1);
}

SourceArea ClampSource(const RECT& src, int32_t width, int32_t height) {
  SourceArea a{};
  ClampAxis(src.left, src.right, width, &a.left, &a.width);
  ClampAxis(src.top, src.bottom, height, &a.top, &a.height);
  return a;
}

// Destination extent of an inclusive range, kept within 32 bits.
int32_t Extent(LONG low, LONG high) {
  return static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(high) - low + 1, INT32_MIN, INT32_MAX));
}

// GDI and DrawDib read a DIB's rows DWORD-aligned. Rows of 8 bits and more
// are stored that way and are handed over as they are. 1- and 4-bit rows are
// stored width bytes apart with their pixels packed in the first bytes: they
// are handed over as a copy of those bytes in rows of the DIB's stride, so
// that the platform reads neither past the store nor across rows.
const void* DibRows(const uint8_t* bits, int32_t width, int32_t height, int32_t bitCount, std::vector<uint8_t>& copy) {
  if (bitCount >= 8) return bits;
  const size_t packed = (static_cast<size_t>(width) * static_cast<size_t>(bitCount) + 7) / 8;
  const size_t dibStride = (packed + 3) / 4 * 4;
  const auto storeStride = static_cast<size_t>(StrideFor(width, bitCount));
  copy.assign(dibStride * static_cast<size_t>(height), 0);
  for (size_t row = 0; row < static_cast<size_t>(height); ++row)
    std::memcpy(copy.data() + row * dibStride, bits + row * storeStride, packed);
  return copy.data();
}

}  // namespace

int32_t CDibImage::RealizePalette(HDC dc, BOOL background) {
  if (paletteCount == 0 || palette == nullptr) return 0;
  if ((GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) == 0) return 0;
  if (hPalette == nullptr) CreatePalette();
  if (hPalette == nullptr) return 0;
  SelectPalette(dc, hPalette, background);
  return static_cast<int32_t>(::RealizePalette(dc));
}

int32_t CDibImage::Draw(HDC dc, const RECT* dst, const RECT* src) {
  if (header == nullptr || bits == nullptr || dst == nullptr || src == nullptr) return 0;
  RealizePalette(dc, FALSE);
  const SourceArea a = ClampSource(*src, GetWidth(), GetHeight());
  SetStretchBltMode(dc, COLORONCOLOR);
  // StretchDIBits counts source rows from the bottom of the stored rows. For
  // a start far above the image (a negative bottom edge) the turned row
  // passes 32 bits; it is held at the largest, which lies above it too.
  const auto bottom = static_cast<int32_t>(std::clamp<int64_t>(
      static_cast<int64_t>(GetHeight()) - a.top - a.height, INT32_MIN, INT32_MAX));
  std::vector<uint8_t> copy;
  const void* rows = DibRows(bits, GetWidth(), GetHeight(), GetBitCount(), copy);
  StretchDIBits(dc, dst->left, dst->top, Extent(dst->left, dst->right), Extent(dst->top, dst->bottom), a.left, bottom,
                a.width, a.height, rows, reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS, SRCCOPY);
  return 1;
}

int32_t CDibImage::DrawDib(HDC dc, const RECT* dst, const RECT* src, HDRAWDIB handle) {
  if (header == nullptr || bits == nullptr || dst == nullptr || src == nullptr) return 0;
  const SourceArea a = ClampSource(*src, GetWidth(), GetHeight());
  if (handle == nullptr) {
    if (drawDib == nullptr) drawDib = DrawDibOpen();
    handle = drawDib;
  }
  if (handle == nullptr) return 1;
  const int32_t dstW = Extent(dst->left, dst->right);
  const int32_t dstH = Extent(dst->top, dst->bottom);
  if (!DrawDibBegin(handle, dc, dstW, dstH, header, a.width, a.height, 0)) return 1;
  DrawDibRealize(handle, dc, TRUE);
  std::vector<uint8_t> copy;
  void* rows = const_cast<void*>(DibRows(bits, GetWidth(), GetHeight(), GetBitCount(), copy));
  // DrawDib counts source rows from the top row.
  DrawDibDraw(handle, dc, dst->left, dst->top, dstW, dstH, header, rows, a.left, a.top, a.width, a.height,
              DDF_SAME_HDC | DDF_SAME_DRAW);
  return 1;
}
