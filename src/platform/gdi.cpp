// GDI and DrawDib stand-ins: palettes as plain heap objects, and the DrawDib
// close call. The drawing code extends this file with device contexts.
#include "src/platform/win32.h"

#if !defined(_WIN32)

#include <cstring>
#include <new>
#include <vector>

namespace {

enum class GdiKind : uint32_t { Palette = 0x50414C31u };

struct GdiPalette {
  GdiKind kind = GdiKind::Palette;
  std::vector<PALETTEENTRY> entries;
};

}  // namespace

HPALETTE CreatePalette(const LOGPALETTE* logical) {
  if (logical == nullptr || logical->palNumEntries == 0) return nullptr;
  auto* palette = new (std::nothrow) GdiPalette;
  if (palette == nullptr) return nullptr;
  try {
    palette->entries.assign(logical->palPalEntry, logical->palPalEntry + logical->palNumEntries);
  } catch (...) {
    delete palette;
    return nullptr;
  }
  return reinterpret_cast<HPALETTE>(palette);
}

BOOL DeleteObject(HGDIOBJ object) {
  if (object == nullptr) return FALSE;
  auto* palette = reinterpret_cast<GdiPalette*>(object);
  if (palette->kind != GdiKind::Palette) return FALSE;
  delete palette;
  return TRUE;
}

BOOL DrawDibClose(HDRAWDIB drawDib) { return drawDib != nullptr ? TRUE : FALSE; }

#endif  // !_WIN32
