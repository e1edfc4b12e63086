// Grey copy, colour planes, packed copy and conversions between bit counts.
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "src/image/dib_image.h"

namespace {

// BT.601 luma in 16-bit fixed point; the weights sum to 65536.
inline uint8_t GreyOf(uint32_t r, uint32_t g, uint32_t b) {
  // The largest sum, 255 x 65536, fits in 32 bits and shifts back to exactly 255, so white stays
  // white. Fractions are cut: pure red gives 19595 x 255 >> 16 = 76.
  return static_cast<uint8_t>((19595u * r + 38470u * g + 7471u * b) >> 16);
}

// Built from single bytes, low byte first, so p needs no 2-byte alignment.
inline uint16_t Word16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Lends buffer's array in *out with one more lock.
int32_t Lend(SafeArrayBuffer& buffer, VARIANT* out) {
  // The struct copy below shares the cache's array instead of duplicating the pixels, so the
  // borrower has to hand it back (ReleaseGrayCopy for the grey copy) and must not destroy it.
  buffer.Lock();
  *out = buffer.value;
  return 1;
}

// Palette index of pixel k of a row of 1, 4 or 8 bits (DIB packing).
inline uint8_t IndexAt(const uint8_t* row, int32_t k, int32_t bitCount) {
  // The leftmost pixel sits in the highest bits: at 1 bit, k = 10 reads byte 1 shifted right by 5;
  // at 4 bits, k = 3 reads the low half of byte 1.
  switch (bitCount) {
    case 1:
      return static_cast<uint8_t>((row[k / 8] >> (7 - k % 8)) & 1);
    case 4:
      return static_cast<uint8_t>((k % 2 == 0) ? row[k / 2] >> 4 : row[k / 2] & 0x0F);
    default:
      return row[k];
  }
}

}  // namespace

// Gives a top-down array of one byte a pixel, built once and lent again until dirty is set.
// Unsupported input returns 0, while a failed allocation throws.
int32_t CDibImage::GetGrayCopy(VARIANT* out) {
  if (out == nullptr) return 0;
  if (dirty != 0) ClearCaches();
  if (grayCache.HasArray()) return Lend(grayCache, out);
  const int64_t width = header != nullptr ? header->biWidth : 0;
  const int64_t height = GetHeight();
  // A missing header counts as width 0 and leaves here, which is what allows header to be read
  // unchecked below. The second product also turns away images of a single row.
  if (width * height < 1 || (height - 1) * width < 1) return 0;
  const int32_t bitCount = header->biBitCount;
  if (bitCount != 8 && bitCount != 15 && bitCount != 16 && bitCount != 24 && bitCount != 32) return 0;
  if (bits == nullptr) return 0;
  grayCache.CreateOneDim(VT_UI1, static_cast<UINT>(width * height), nullptr, 0);
  if (!grayCache.HasArray()) throw std::bad_alloc();
  auto* grey = static_cast<uint8_t*>(grayCache.value.parray->pvData);
  const int64_t stride = Stride();
  for (int64_t r = 0; r < height; ++r) {
    const uint8_t* row = bits + r * stride;
    // Stored rows run bottom-up and may be padded, the copy is top-down and packed: with height 3,
    // row 0 lands at offset 2 x width.
    uint8_t* dst = grey + (height - 1 - r) * width;
    switch (bitCount) {
      case 8:
        for (int64_t x = 0; x < width; ++x) {
          const RGBQUAD& p = palette[row[x]];
          dst[x] = GreyOf(p.rgbRed, p.rgbGreen, p.rgbBlue);
        }
        break;
      case 15:
      case 16:
        for (int64_t x = 0; x < width; ++x) {
          const uint32_t w = Word16(row + 2 * x);
          // These are GreyOf's weights times 8, which widens the 5-bit channels in the same step;
          // full white (31, 31, 31) becomes 248, not 255.
          dst[x] = static_cast<uint8_t>((156760u * ((w >> 10) & 31) + 307760u * ((w >> 5) & 31) + 59768u * (w & 31)) >> 16);
        }
        break;
      default: {
        // 3 or 4 bytes a pixel; the fourth byte of a 32-bit pixel is ignored.
        const int64_t step = bitCount / 8;
        for (int64_t x = 0; x < width; ++x) {
          const uint8_t* p = row + step * x;
          dst[x] = GreyOf(p[2], p[1], p[0]);
        }
      }
    }
  }
  return Lend(grayCache, out);
}

// Lends one array holding the whole red plane, then green, then blue, each top-down and packed.
// Unlike the grey copy it refuses 32-bit images and accepts a single row.
int32_t CDibImage::GetRgbPlanes(VARIANT* out) {
  if (out == nullptr || header == nullptr) return 0;
  const int32_t bitCount = header->biBitCount;
  if (bitCount != 8 && bitCount != 15 && bitCount != 16 && bitCount != 24) return 0;
  if (dirty != 0) ClearCaches();
  if (rgbPlanesCache.HasArray()) return Lend(rgbPlanesCache, out);
  const int64_t width = header->biWidth;
  const int64_t height = GetHeight();
  if (width < 1 || height < 1 || bits == nullptr) return 0;
  const int64_t n = width * height;
  // Checked in 64 bits before the cast to UINT; an oversized image is reported like an exhausted
  // memory, by exception and not by 0.
  if (n * 3 > std::numeric_limits<int32_t>::max()) throw std::bad_alloc();
  rgbPlanesCache.CreateOneDim(VT_UI1, static_cast<UINT>(n * 3), nullptr, 0);
  if (!rgbPlanesCache.HasArray()) throw std::bad_alloc();
  auto* planes = static_cast<uint8_t*>(rgbPlanesCache.value.parray->pvData);
  const int64_t stride = Stride();
  for (int64_t r = 0; r < height; ++r) {
    const uint8_t* row = bits + r * stride;
    for (int64_t x = 0; x < width; ++x) {
      // For a 4 x 3 image (n = 12), stored row 0, x = 1 gives o = 9, so red goes to 9, green to 21
      // and blue to 33.
      const int64_t o = (height - 1 - r) * width + x;
      uint8_t red;
      uint8_t green;
      uint8_t blue;
      if (bitCount == 8) {
        const RGBQUAD& p = palette[row[x]];
        red = p.rgbRed;
        green = p.rgbGreen;
        blue = p.rgbBlue;
      } else if (bitCount == 24) {
        red = row[3 * x + 2];
        green = row[3 * x + 1];
        blue = row[3 * x];
      } else {
        const uint32_t w = Word16(row + 2 * x);
        red = static_cast<uint8_t>(((w >> 10) & 31) << 3);
        green = static_cast<uint8_t>(((w >> 5) & 31) << 3);
        blue = static_cast<uint8_t>((w & 31) << 3);
      }
      planes[o] = red;
      planes[n + o] = green;
      planes[2 * n + o] = blue;
    }
  }
  return Lend(rgbPlanesCache, out);
}

// Returns the byte count, or 0 with *out left NULL. The block comes from malloc and the caller
// releases it with free.
uint32_t CDibImage::GetPackedRgb(uint8_t** out) {
  if (out == nullptr) return 0;
  // *out must be NULL or a malloc block on entry, because an earlier result is released here.
  std::free(*out);
  *out = nullptr;
  VARIANT lent;
  VariantInit(&lent);
  if (LockStoreVariant(&lent) == 0) return 0;
  // Returns the borrowed store on every way out from here on, including the exceptions thrown
  // below.
  struct GiveBack {
    CDibImage* image;
    VARIANT* v;
    ~GiveBack() { image->ReleaseStoreVariant(v); }
  } giveBack{this, &lent};
  const int64_t width = header->biWidth;
  const int64_t height = GetHeight();
  const int64_t count = width * height * 3;
  if (count < 1 || count > std::numeric_limits<int32_t>::max()) return 0;
  auto* packed = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(count)));
  if (packed == nullptr) throw std::bad_alloc();
  const CDibImage* source = this;
  std::unique_ptr<CDibImage> converted;
  // Other depths are converted in a temporary image, because ConvertTo replaces the pixels of the
  // object it is called on and this image has to keep its own.
  if (header->biBitCount != 24) {
    try {
      converted = std::make_unique<CDibImage>();
      converted->Create(static_cast<int32_t>(width), static_cast<int32_t>(height), header->biBitCount, 1);
      if (converted->palette != nullptr && palette != nullptr)
        std::memcpy(converted->palette, palette, sizeof(RGBQUAD) * static_cast<size_t>(paletteCount));
      if (converted->bits != nullptr) std::memcpy(converted->bits, bits, header->biSizeImage);
      if (converted->ConvertTo(24) == 0) {
        std::free(packed);
        return 0;
      }
    } catch (...) {
      // packed is a raw pointer that no guard owns, so it is freed by hand before the exception
      // goes on.
      std::free(packed);
      throw;
    }
    source = converted.get();
  }
  const int64_t stride = source->Stride();
  // Only width x 3 bytes of each row are taken, which drops the row padding, and the last stored
  // row is written first.
  for (int64_t i = 0; i < height; ++i)
    std::memcpy(packed + i * width * 3, source->bits + (height - 1 - i) * stride, static_cast<size_t>(width * 3));
  *out = packed;
  return static_cast<uint32_t>(count);
}

int32_t CDibImage::ConvertTo(int32_t bitCount) {
  switch (bitCount) {
    case 24:
      return ConvertTo24();
    case 16:
      return ConvertTo16();
    case 8:
      // There is no conversion down to 8 bits; this only confirms that the image already has that
      // depth.
      return Is8Bit() ? 1 : 0;
    default:
      return 0;
  }
}

namespace {

// The pixels, header and palette of an image taken out of it before it is
// re-created, freed when the conversion is done.
struct OldPixels {
  SafeArrayBuffer store;
  uint8_t* bits = nullptr;
  BITMAPINFOHEADER* header = nullptr;
  // The header was allocated as a byte array with the palette behind it, so it has to be deleted
  // as one.
  ~OldPixels() { delete[] reinterpret_cast<uint8_t*>(header); }
};

}  // namespace

// Converts in place to targetBits (16 or 24): the old pixels are taken aside,
// the image re-created at the new depth and every row converted. An old depth
// that cannot be converted leaves the zeroed new image and gives 0.
static int32_t ConvertInPlace(CDibImage& image, int32_t targetBits) {
  OldPixels old;
  // An array that is still locked cannot be destroyed, and old.store has to release this one at
  // the end.
  image.store.UnlockCompletely();
  VARIANT detached;
  image.store.Detach(&detached);
  old.store.value = detached;
  old.bits = image.bits;
  old.header = image.header;
  // The header block now belongs to old; the image must not free it.
  image.header = nullptr;
  image.palette = nullptr;
  image.bits = nullptr;
  const int32_t width = old.header != nullptr ? old.header->biWidth : 0;
  // A BITMAPINFOHEADER may hold a negative height; only its size is wanted here.
  const int32_t height = old.header != nullptr ? (old.header->biHeight < 0 ? -old.header->biHeight : old.header->biHeight) : 0;
  const int32_t oldBits = old.header != nullptr ? old.header->biBitCount : 0;
  // The old palette lies directly behind the header in the same block, so it stays readable until
  // old is destroyed.
  const auto* oldPalette =
      old.header != nullptr ? reinterpret_cast<const RGBQUAD*>(reinterpret_cast<uint8_t*>(old.header) + sizeof(BITMAPINFOHEADER))
                            : nullptr;
  image.Create(width, height, targetBits, 1);
  const bool palettized = oldBits == 1 || oldBits == 4 || oldBits == 8;
  const bool known = palettized || oldBits == 15 || oldBits == 16 || oldBits == 24 || oldBits == 32;
  // 24 bits can be reached from all the known depths, 16 bits only from 8 and 24.
  if (!known || (targetBits == 16 && oldBits != 8 && oldBits != 24)) return 0;
  // With no pixels on either side there is nothing to convert, and that counts as success.
  if (image.bits == nullptr || old.bits == nullptr) return 1;
  // image already describes the new depth, so the old stride has to be worked out from the old bit
  // count.
  const int64_t oldStride = StrideFor(width, oldBits);
  const int64_t newStride = image.Stride();
  for (int64_t r = 0; r < height; ++r) {
    const uint8_t* src = old.bits + r * oldStride;
    uint8_t* dst = image.bits + r * newStride;
    for (int32_t k = 0; k < width; ++k) {
      uint8_t b;
      uint8_t g;
      uint8_t red;
      if (palettized) {
        const RGBQUAD& p = oldPalette[IndexAt(src, k, oldBits)];
        b = p.rgbBlue;
        g = p.rgbGreen;
        red = p.rgbRed;
      } else if (oldBits == 15 || oldBits == 16) {
        const uint32_t w = Word16(src + 2 * k);
        b = static_cast<uint8_t>((w & 31) << 3);
        g = static_cast<uint8_t>(((w >> 5) & 31) << 3);
        red = static_cast<uint8_t>(((w >> 10) & 31) << 3);
      } else {
        const uint8_t* p = src + (oldBits / 8) * k;
        b = p[0];
        g = p[1];
        red = p[2];
      }
      if (targetBits == 24) {
        dst[3 * k] = b;
        dst[3 * k + 1] = g;
        dst[3 * k + 2] = red;
      } else {
        // Packs 5 bits a channel with red highest: red 255, green 128, blue 8 gives 31744 + 512 +
        // 1 = 0x7E01, stored as 01 then 7E, the order Word16 reads.
        const uint16_t w = static_cast<uint16_t>((b >> 3) | (g >> 3) << 5 | (red >> 3) << 10);
        dst[2 * k] = static_cast<uint8_t>(w & 0xFF);
        dst[2 * k + 1] = static_cast<uint8_t>(w >> 8);
      }
    }
  }
  return 1;
}

int32_t CDibImage::ConvertTo24() {
  // An image already at this depth is left untouched, so its bits and header pointers stay valid;
  // otherwise both are replaced.
  if (header != nullptr && header->biBitCount == 24) return 1;
  return ConvertInPlace(*this, 24);
}

int32_t CDibImage::ConvertTo16() {
  if (header != nullptr && header->biBitCount == 16) return 1;
  return ConvertInPlace(*this, 16);
}
