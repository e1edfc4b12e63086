/*
 * Manages the memory of an image: one heap block with the header and the palette directly behind
 * it, and a one-dimensional byte SAFEARRAY for the pixels. Create sets the palette count,
 * allocates the block and calls FinishHeader, which works out the size and has AllocateStore make
 * the array, lock it and keep its data address in bits. LoadPixels writes into that array, going
 * through Create unless size and depth already match. Changing or handing out the pixels sets
 * dirty, and replacing the colours drops the GDI palette handle.
 */
#include "src/image/dib_image.h"

#include "src/image/pixel_ops.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace {

int32_t PaletteEntriesFor(int32_t bitCount) {
  switch (bitCount) {
    case 1:
      return 2;
    case 4:
      return 16;
    case 8:
      return 256;
    default:
      return 0;
  }
}

// Largest pixel store the object makes; biSizeImage is 32 bits and the
// export frame copies stores into i32-sized blobs.
constexpr int64_t kMaxStoreBytes = std::numeric_limits<int32_t>::max();

// Bytes of the pixel store of the image the header describes; throws
// std::bad_alloc when they exceed kMaxStoreBytes (checked before multiplying).
int64_t StoreBytes(const BITMAPINFOHEADER& header, int64_t height) {
  const int64_t stride = StrideFor(header.biWidth, header.biBitCount);
  // Dividing avoids the overflow: a 24-bit image 30000 wide has a stride of 90000, so 23860 rows
  // pass and 23861 throw. A stride of 0 skips the division and gives size 0.
  if (stride > 0 && height > kMaxStoreBytes / stride) throw std::bad_alloc();
  return height * stride;
}

}  // namespace

int32_t BytesPerPixel(int32_t bitCount) { return bitCount == 15 ? 2 : bitCount / 8; }

int64_t StrideFor(int64_t width, int32_t bitCount) {
  if (width < 1) return 0;
  if (bitCount < 8) return width;
  // Rounds up to a multiple of 4: five 24-bit pixels take 15 bytes, and (15 + 3) / 4 * 4 gives 16.
  return ((BytesPerPixel(bitCount) * width + 3) / 4) * 4;
}

CDibImage::CDibImage() = default;

// Copies header, palette and pixels into memory of its own. Caches, GDI palette and DrawDib handle
// are not taken over; they start empty.
CDibImage::CDibImage(const CDibImage& other)
    : sourceColorSpace(other.sourceColorSpace), sourceFormat(other.sourceFormat), sourceSize(other.sourceSize) {
  if (other.header == nullptr) return;
  PaletteSize(other.header->biBitCount);
  const size_t headerBytes = sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD) * static_cast<size_t>(paletteCount);
  auto* block = new uint8_t[headerBytes];
  std::memcpy(block, other.header, headerBytes);
  header = reinterpret_cast<BITMAPINFOHEADER*>(block);
  palette = reinterpret_cast<RGBQUAD*>(block + sizeof(BITMAPINFOHEADER));
  try {
    AllocateStore();
  } catch (...) {
    // The destructor does not run for a constructor that throws, so the header block has to be
    // freed here.
    FreeHeader();
    throw;
  }
  if (bits != nullptr && other.bits != nullptr) std::memcpy(bits, other.bits, header->biSizeImage);
}

CDibImage::~CDibImage() {
  // Reset leaves this handle open, so one opened by DrawDib serves successive images until the
  // object dies.
  if (drawDib != nullptr) {
    DrawDibClose(drawDib);
    drawDib = nullptr;
  }
  Reset();
  ClearCaches();
  store.Clear();
}

// The palette lies inside the header block, so both pointers lapse together; a count of 0 makes
// SetPalette and CreatePalette return 0.
void CDibImage::FreeHeader() {
  delete[] reinterpret_cast<uint8_t*>(header);
  header = nullptr;
  palette = nullptr;
  paletteCount = 0;
}

void CDibImage::DeletePaletteHandle() {
  if (hPalette != nullptr) {
    DeleteObject(hPalette);
    hPalette = nullptr;
  }
}

void CDibImage::Reset() {
  FreeHeader();
  UnlockStore();
  store.Clear();
  bits = nullptr;
  DeletePaletteHandle();
}

int32_t CDibImage::Create(int32_t width, int32_t height, int32_t bitCount, int32_t allocStore) {
  Reset();
  // Has to follow Reset, which zeroes the count, and precede the block size computed from it.
  PaletteSize(bitCount);
  const size_t headerBytes = sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD) * static_cast<size_t>(paletteCount);
  auto* block = new uint8_t[headerBytes]();
  header = reinterpret_cast<BITMAPINFOHEADER*>(block);
  header->biSize = sizeof(BITMAPINFOHEADER);
  header->biWidth = width;
  header->biHeight = height;
  header->biPlanes = 1;
  header->biBitCount = static_cast<WORD>(bitCount);
  header->biCompression = BI_RGB;
  header->biSizeImage = 0;
  header->biClrUsed = static_cast<DWORD>(paletteCount);
  header->biClrImportant = static_cast<DWORD>(paletteCount);
  int32_t finished = 0;
  try {
    finished = FinishHeader(allocStore);
  } catch (...) {
    Reset();  // a store that cannot be made leaves the image empty
    throw;
  }
  // FinishHeader has zeroed the palette; 8-bit images get a grey ramp instead, while 1- and 4-bit
  // ones stay all black until SetPalette is called.
  if (bitCount == 8) return SetPalette(nullptr);
  return finished;
}

// Expects a block already sized for paletteCount entries. Returns 1 even when the image has no
// pixels and AllocateStore made nothing, so callers must test bits.
int32_t CDibImage::FinishHeader(int32_t allocStore) {
  if (header == nullptr || header->biSize != sizeof(BITMAPINFOHEADER)) return 0;
  const int64_t size = StoreBytes(*header, GetHeight());
  header->biSizeImage = static_cast<DWORD>(size);
  palette = reinterpret_cast<RGBQUAD*>(reinterpret_cast<uint8_t*>(header) + sizeof(BITMAPINFOHEADER));
  std::memset(palette, 0, sizeof(RGBQUAD) * static_cast<size_t>(paletteCount));
  if (allocStore != 0) {
    AllocateStore();
  } else {
    UnlockStore();
    store.Clear();
    bits = nullptr;
  }
  return 1;
}

int32_t CDibImage::AllocateStore() {
  if (header == nullptr) return 0;
  const int64_t size = StoreBytes(*header, GetHeight());
  if (size < 1) return 0;
  UnlockStore();
  store.Clear();
  bits = nullptr;
  store.CreateOneDim(VT_UI1, static_cast<UINT>(size), nullptr, 0);
  if (!store.HasArray()) throw std::bad_alloc();
  dirty = 1;
  bits = static_cast<uint8_t*>(store.value.parray->pvData);
  // The lock keeps the array from being destroyed while bits points into it; that is why
  // UnlockStore comes before each Clear of the store.
  store.Lock();
  return 1;
}

int32_t CDibImage::LoadPixels(const uint8_t* rows, int32_t width, int32_t height, int32_t bitCount, int32_t flip,
                              bool swapRedBlue) {
  const bool keep = header != nullptr && header->biWidth == width && GetHeight() == height &&
                    header->biBitCount == bitCount;
  if (keep) {
    UnlockStore();
    // A kept 8-bit image may carry other colours; this restores the grey ramp that Create would
    // give.
    if (bitCount == 8) SetPalette(nullptr);
  } else {
    Create(width, height, bitCount, 1);
  }
  if (bits == nullptr || rows == nullptr) return 1;
  // Source rows have no padding but stored rows do: at 24 bits and width 5, reading advances 15
  // bytes and writing 16.
  const size_t rowBytes = bitCount >= 8 ? static_cast<size_t>(BytesPerPixel(bitCount)) * static_cast<size_t>(width)
                                        : static_cast<size_t>(width);
  const size_t stride = static_cast<size_t>(Stride());
  if (swapRedBlue && bitCount == 24) {
    // Source row i goes to memory row i, or height - 1 - i when flipped. A
    // kept store has been written before: large ones are best streamed.
    const auto step = static_cast<ptrdiff_t>(stride);
    // When flipped, writing starts at the last memory row and steps backwards: of three rows,
    // source row 0 lands in memory row 2.
    uint8_t* first = flip != 0 ? bits + static_cast<size_t>(height - 1) * stride : bits;
    SwapRedBlueRows(first, flip != 0 ? -step : step, rows, static_cast<ptrdiff_t>(rowBytes),
                    static_cast<size_t>(width), static_cast<size_t>(height), keep);
    return 1;
  }
  for (int32_t i = 0; i < height; ++i) {
    const int32_t memoryRow = flip != 0 ? height - 1 - i : i;
    std::memcpy(bits + static_cast<size_t>(memoryRow) * stride, rows + static_cast<size_t>(i) * rowBytes, rowBytes);
  }
  return 1;
}

int32_t CDibImage::GetHeight() const {
  if (header == nullptr) return 0;
  // Widened first, because negating the lowest 32-bit value would overflow.
  const int64_t h = header->biHeight;
  return static_cast<int32_t>(h < 0 ? -h : h);
}

int32_t CDibImage::Stride() const {
  if (header == nullptr) return 0;
  return static_cast<int32_t>(StrideFor(header->biWidth, header->biBitCount));
}

int32_t CDibImage::SetPalette(const RGBQUAD* colours) {
  if (paletteCount == 0 || palette == nullptr) return 0;
  if (colours != nullptr) {
    std::memmove(palette, colours, sizeof(RGBQUAD) * static_cast<size_t>(paletteCount));
  } else {
    // Spreads the entries evenly from 0 to 255: with 16 entries the step is 17, so entry 1 is 17
    // and entry 15 is 255. Counts here are 2, 16 or 256, so the divisor is never 0.
    const float step = 255.0f / static_cast<float>(paletteCount - 1);
    for (int32_t i = 0; i < paletteCount; ++i) {
      const auto v = static_cast<BYTE>(static_cast<double>(i) * static_cast<double>(step));
      palette[i] = RGBQUAD{v, v, v, 0};
    }
  }
  // The handle was built from the old colours; RealizePalette makes a new one when it finds none.
  DeletePaletteHandle();
  return 1;
}

// Sets the count only. The header block must have room for that many entries before the palette is
// touched.
void CDibImage::PaletteSize(int32_t bitCount) { paletteCount = PaletteEntriesFor(bitCount); }

void CDibImage::UnlockStore() {
  dirty = 1;
  if (store.HasArray() && store.GetDim() == 1) store.UnlockCompletely();
}

uint8_t* CDibImage::GetBits() {
  dirty = 1;
  return store.HasArray() ? static_cast<uint8_t*>(store.value.parray->pvData) : nullptr;
}

// Lends the array itself, not a copy: out shares it with the store under an extra lock, which
// ReleaseStoreVariant gives back.
int32_t CDibImage::LockStoreVariant(VARIANT* out) {
  if (out == nullptr || !store.HasArray()) return 0;
  store.Lock();
  *out = store.value;
  return 1;
}

void CDibImage::ReleaseStoreVariant(VARIANT* v) {
  dirty = 1;
  if (v == nullptr) return;
  if ((v->vt & VT_ARRAY) != 0 && v->parray != nullptr) SafeArrayUnlock(v->parray);
  // VariantInit forgets the array without freeing it, since the store still owns it; VariantClear
  // would try to destroy it.
  VariantInit(v);
}

namespace {

// Undoes one lock and empties the variant, so a second call with the same variant returns 0 and
// unlocks nothing.
int32_t ReleaseLent(VARIANT* v) {
  if (v == nullptr || (v->vt & VT_ARRAY) == 0 || v->parray == nullptr) return 0;
  SafeArrayUnlock(v->parray);
  VariantInit(v);
  return 1;
}

}  // namespace

int32_t CDibImage::ReleaseGrayCopy(VARIANT* v) { return ReleaseLent(v); }

int32_t CDibImage::ReleaseRgbPlanes(VARIANT* v) { return ReleaseLent(v); }

void CDibImage::ClearCaches() {
  grayCache.UnlockCompletely();
  grayCache.Clear();
  rgbPlanesCache.UnlockCompletely();
  rgbPlanesCache.Clear();
  dirty = 0;
}

int32_t CDibImage::CreatePalette() {
  if (paletteCount == 0 || palette == nullptr) return 0;
  DeletePaletteHandle();
  const size_t bytes = sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * static_cast<size_t>(paletteCount);
  auto* block = new uint8_t[bytes]();
  auto* logical = reinterpret_cast<LOGPALETTE*>(block);
  logical->palVersion = 0x300;
  logical->palNumEntries = static_cast<WORD>(paletteCount);
  for (int32_t i = 0; i < paletteCount; ++i)
    logical->palPalEntry[i] = PALETTEENTRY{palette[i].rgbRed, palette[i].rgbGreen, palette[i].rgbBlue, 0};
  // The leading :: selects the GDI function rather than this method. A failure there shows only as
  // a null hPalette, which RealizePalette tests.
  hPalette = ::CreatePalette(logical);
  delete[] block;
  return 1;
}

bool CDibImage::Is8Bit() const { return header != nullptr && header->biBitCount == 8; }
