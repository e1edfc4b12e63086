// GDI and DrawDib stand-ins: palettes as plain heap objects, memory device
// contexts with a 24-bit surface, and nearest-neighbour drawing of 8- and
// 24-bit DIBs into them.
#include "src/platform/win32.h"

#if !defined(_WIN32)

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "src/platform/gdi_memory_dc.h"

namespace {

enum class GdiKind { Palette, DeviceContext, DrawDib };

struct GdiPalette {
  std::vector<PALETTEENTRY> entries;
};

struct MemoryDC {
  int32_t width = 0;
  int32_t height = 0;
  bool paletteDevice = false;
  int stretchMode = BLACKONWHITE;
  HPALETTE selected = nullptr;
  UINT selectedEntries = 0;  // kept at selection, so a deleted palette is never read
  std::vector<uint8_t> pixels;
  std::vector<std::string> calls;
};

struct DrawDibObject {
  bool begun = false;
};

std::atomic<int32_t> openDrawDibs{0};

// Every handle the stand-ins have issued and not yet destroyed, with its
// kind. A value not found here (never issued, destroyed, or of another kind)
// is refused as Windows refuses it, and nothing is read through it. The
// lock covers only the table: calls on different handles may run at once,
// and a handle is used by one call at a time. Never destroyed, so that
// objects freed during exit still find it.
struct IssuedHandles {
  std::mutex lock;
  std::unordered_map<const void*, GdiKind> kinds;
};
IssuedHandles& Issued() {
  static IssuedHandles* const issued = new IssuedHandles;
  return *issued;
}

// Records object as a handle of kind; throws std::bad_alloc.
void Issue(const void* object, GdiKind kind) {
  IssuedHandles& issued = Issued();
  std::lock_guard<std::mutex> guard(issued.lock);
  issued.kinds.emplace(object, kind);
}

bool IsIssued(const void* handle, GdiKind kind) {
  if (handle == nullptr) return false;
  IssuedHandles& issued = Issued();
  std::lock_guard<std::mutex> guard(issued.lock);
  const auto it = issued.kinds.find(handle);
  return it != issued.kinds.end() && it->second == kind;
}

// Removes handle from the table; false when it is not an issued handle of kind.
bool Withdraw(const void* handle, GdiKind kind) {
  if (handle == nullptr) return false;
  IssuedHandles& issued = Issued();
  std::lock_guard<std::mutex> guard(issued.lock);
  const auto it = issued.kinds.find(handle);
  if (it == issued.kinds.end() || it->second != kind) return false;
  issued.kinds.erase(it);
  return true;
}

template <typename T, GdiKind K>
T* As(const void* handle) {
  return IsIssued(handle, K) ? static_cast<T*>(const_cast<void*>(handle)) : nullptr;
}
MemoryDC* DcOf(HDC dc) { return As<MemoryDC, GdiKind::DeviceContext>(dc); }
GdiPalette* PaletteOf(HPALETTE palette) { return As<GdiPalette, GdiKind::Palette>(palette); }
DrawDibObject* DrawDibOf(HDRAWDIB drawDib) { return As<DrawDibObject, GdiKind::DrawDib>(drawDib); }

// Records a call on dc; a record that cannot be kept is dropped.
__attribute__((format(printf, 2, 3))) void Record(MemoryDC* dc, const char* format, ...) {
  if (dc == nullptr) return;
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  try {
    dc->calls.emplace_back(line);
  } catch (...) {
  }
}

bool Drawable(const BITMAPINFOHEADER* header) {
  return header != nullptr && header->biCompression == BI_RGB &&
         (header->biBitCount == 8 || header->biBitCount == 24) && header->biWidth >= 1 && header->biHeight != 0 &&
         header->biHeight != INT32_MIN;
}

// Destination indices 0 .. extent-1 from origin, leftwards (upwards) for a
// negative extent, clipped to 0 .. size-1: the first and last surface
// positions covered, and for each position i its index (pos - origin) * sign.
struct Span {
  int64_t first = 0;
  int64_t last = -1;
  int64_t sign = 1;
};
Span Visible(int64_t origin, int64_t extent, int64_t size) {
  Span s;
  s.sign = extent > 0 ? 1 : -1;
  const int64_t a = origin;
  const int64_t b = origin + extent - s.sign;
  s.first = std::max<int64_t>(std::min(a, b), 0);
  s.last = std::min<int64_t>(std::max(a, b), size - 1);
  return s;
}

// Paints the source rectangle whose left column is xSrc and whose top row is
// top (counted from the DIB's top row) onto the destination rectangle, by
// nearest neighbour. Source pixels outside the DIB are not drawn.
bool Blit(MemoryDC& dc, int64_t xDest, int64_t yDest, int64_t destWidth, int64_t destHeight, int64_t xSrc,
          int64_t top, int64_t srcWidth, int64_t srcHeight, const uint8_t* bits, const BITMAPINFOHEADER* header) {
  if (!Drawable(header) || bits == nullptr || destWidth == 0 || destHeight == 0 || srcWidth < 1 || srcHeight < 1)
    return false;
  const int64_t width = header->biWidth;
  const int64_t height = header->biHeight < 0 ? -static_cast<int64_t>(header->biHeight) : header->biHeight;
  const bool bottomUp = header->biHeight > 0;
  const int64_t stride = (width * header->biBitCount + 31) / 32 * 4;
  const auto* colours = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(header) + header->biSize);
  const int64_t colourCount = header->biClrUsed != 0 ? std::min<int64_t>(header->biClrUsed, 256) : 256;
  const int64_t dw = destWidth < 0 ? -destWidth : destWidth;
  const int64_t dh = destHeight < 0 ? -destHeight : destHeight;
  const Span columns = Visible(xDest, destWidth, dc.width);
  const Span rows = Visible(yDest, destHeight, dc.height);
  for (int64_t y = rows.first; y <= rows.last; ++y) {
    const int64_t r = top + (y - yDest) * rows.sign * srcHeight / dh;
    if (r < 0 || r >= height) continue;
    const uint8_t* line = bits + (bottomUp ? height - 1 - r : r) * stride;
    uint8_t* out = dc.pixels.data() + (y * dc.width) * 3;
    for (int64_t x = columns.first; x <= columns.last; ++x) {
      const int64_t c = xSrc + (x - xDest) * columns.sign * srcWidth / dw;
      if (c < 0 || c >= width) continue;
      uint8_t* p = out + 3 * x;
      if (header->biBitCount == 24) {
        p[0] = line[3 * c + 2];
        p[1] = line[3 * c + 1];
        p[2] = line[3 * c];
      } else {
        const RGBQUAD q = line[c] < colourCount ? colours[line[c]] : RGBQUAD{0, 0, 0, 0};
        p[0] = q.rgbRed;
        p[1] = q.rgbGreen;
        p[2] = q.rgbBlue;
      }
    }
  }
  return true;
}

}  // namespace

HDC CreateMemoryDeviceContext(int32_t width, int32_t height, bool paletteDevice) {
  if (width < 1 || height < 1 || static_cast<int64_t>(width) * height * 3 > INT32_MAX) return nullptr;
  auto* dc = new MemoryDC;
  dc->width = width;
  dc->height = height;
  dc->paletteDevice = paletteDevice;
  try {
    dc->pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 0);
    Issue(dc, GdiKind::DeviceContext);
  } catch (...) {
    delete dc;
    throw;
  }
  return reinterpret_cast<HDC>(dc);
}

BOOL DestroyMemoryDeviceContext(HDC dc) {
  if (!Withdraw(dc, GdiKind::DeviceContext)) return FALSE;
  delete reinterpret_cast<MemoryDC*>(dc);
  return TRUE;
}

const uint8_t* MemoryDeviceContextPixels(HDC dc, int32_t* width, int32_t* height) {
  MemoryDC* object = DcOf(dc);
  if (object == nullptr) return nullptr;
  if (width != nullptr) *width = object->width;
  if (height != nullptr) *height = object->height;
  return object->pixels.data();
}

const std::vector<std::string>* MemoryDeviceContextCalls(HDC dc) {
  MemoryDC* object = DcOf(dc);
  return object != nullptr ? &object->calls : nullptr;
}

int32_t OpenDrawDibCount() { return openDrawDibs.load(); }

HPALETTE CreatePalette(const LOGPALETTE* logical) {
  if (logical == nullptr || logical->palNumEntries == 0) return nullptr;
  auto* palette = new (std::nothrow) GdiPalette;
  if (palette == nullptr) return nullptr;
  try {
    palette->entries.assign(logical->palPalEntry, logical->palPalEntry + logical->palNumEntries);
    Issue(palette, GdiKind::Palette);
  } catch (...) {
    delete palette;
    return nullptr;
  }
  return reinterpret_cast<HPALETTE>(palette);
}

BOOL DeleteObject(HGDIOBJ object) {
  if (!Withdraw(object, GdiKind::Palette)) return FALSE;
  delete reinterpret_cast<GdiPalette*>(object);
  return TRUE;
}

int SetStretchBltMode(HDC dc, int mode) {
  MemoryDC* object = DcOf(dc);
  Record(object, "SetStretchBltMode %d", mode);
  if (object == nullptr || mode < BLACKONWHITE || mode > HALFTONE) return 0;
  const int previous = object->stretchMode;
  object->stretchMode = mode;
  return previous;
}

int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  MemoryDC* object = DcOf(dc);
  Record(object, "StretchDIBits dst %d %d %d %d src %d %d %d %d usage %u rop 0x%X", xDest, yDest, destWidth,
         destHeight, xSrc, ySrc, srcWidth, srcHeight, usage, rop);
  if (object == nullptr || info == nullptr || usage != DIB_RGB_COLORS || rop != SRCCOPY) return 0;
  const BITMAPINFOHEADER* header = &info->bmiHeader;
  // A bottom-up DIB counts source rows from its bottom row.
  const int64_t top = header->biHeight > 0 ? static_cast<int64_t>(header->biHeight) - ySrc - srcHeight : ySrc;
  return Blit(*object, xDest, yDest, destWidth, destHeight, xSrc, top, srcWidth, srcHeight,
              static_cast<const uint8_t*>(bits), header)
             ? srcHeight
             : 0;
}

HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground) {
  MemoryDC* object = DcOf(dc);
  Record(object, "SelectPalette background %d", forceBackground);
  const GdiPalette* selected = PaletteOf(palette);
  if (object == nullptr || selected == nullptr) return nullptr;
  const HPALETTE previous = object->selected;
  object->selected = palette;
  object->selectedEntries = static_cast<UINT>(selected->entries.size());
  return previous;
}

UINT RealizePalette(HDC dc) {
  MemoryDC* object = DcOf(dc);
  Record(object, "RealizePalette");
  if (object == nullptr || object->selected == nullptr) return GDI_ERROR;
  return object->selectedEntries;
}

int GetDeviceCaps(HDC dc, int index) {
  MemoryDC* object = DcOf(dc);
  Record(object, "GetDeviceCaps %d", index);
  if (object == nullptr || index != RASTERCAPS) return 0;
  return RC_BITBLT | RC_DI_BITMAP | RC_STRETCHDIB | (object->paletteDevice ? RC_PALETTE : 0);
}

HDRAWDIB DrawDibOpen() {
  auto* object = new (std::nothrow) DrawDibObject;
  if (object == nullptr) return nullptr;
  try {
    Issue(object, GdiKind::DrawDib);
  } catch (...) {
    delete object;
    return nullptr;
  }
  ++openDrawDibs;
  return reinterpret_cast<HDRAWDIB>(object);
}

BOOL DrawDibClose(HDRAWDIB drawDib) {
  if (!Withdraw(drawDib, GdiKind::DrawDib)) return FALSE;
  delete reinterpret_cast<DrawDibObject*>(drawDib);
  --openDrawDibs;
  return TRUE;
}

BOOL DrawDibBegin(HDRAWDIB drawDib, HDC dc, int dxDst, int dyDst, BITMAPINFOHEADER* header, int dxSrc, int dySrc,
                  UINT flags) {
  MemoryDC* object = DcOf(dc);
  Record(object, "DrawDibBegin dst %d %d src %d %d flags 0x%X", dxDst, dyDst, dxSrc, dySrc, flags);
  DrawDibObject* dd = DrawDibOf(drawDib);
  if (dd == nullptr || object == nullptr || !Drawable(header)) return FALSE;
  dd->begun = true;
  return TRUE;
}

UINT DrawDibRealize(HDRAWDIB drawDib, HDC dc, BOOL background) {
  Record(DcOf(dc), "DrawDibRealize background %d", background);
  (void)drawDib;
  return 0;
}

BOOL DrawDibDraw(HDRAWDIB drawDib, HDC dc, int xDst, int yDst, int dxDst, int dyDst, BITMAPINFOHEADER* header,
                 void* bits, int xSrc, int ySrc, int dxSrc, int dySrc, UINT flags) {
  MemoryDC* object = DcOf(dc);
  Record(object, "DrawDibDraw dst %d %d %d %d src %d %d %d %d flags 0x%X", xDst, yDst, dxDst, dyDst, xSrc, ySrc,
         dxSrc, dySrc, flags);
  const DrawDibObject* dd = DrawDibOf(drawDib);
  if (dd == nullptr || !dd->begun || object == nullptr) return FALSE;
  return Blit(*object, xDst, yDst, dxDst, dyDst, xSrc, ySrc, dxSrc, dySrc, static_cast<const uint8_t*>(bits), header)
             ? TRUE
             : FALSE;
}

#endif  // !_WIN32
