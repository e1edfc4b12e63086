// BMP writer: the image's header and palette behind a file header, then the
// stored rows bottom row first. The file and memory forms write the same
// bytes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "src/image/dib_image.h"

namespace {

constexpr size_t kFileHeaderBytes = 14;

void PutU16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void PutU32(uint8_t* p, uint32_t v) {
  PutU16(p, v);
  PutU16(p + 2, v >> 16);
}

// The file's layout of an image. Rows of 8 bits and more are written as
// stored. 1- and 4-bit images store width bytes a row with the packed pixels
// first; the file gets the DIB row size, so that other readers find the
// rows where the header says they are.
struct BmpLayout {
  size_t stride;        // bytes between stored rows
  size_t packedBytes;   // bytes of a stored row that go into the file
  size_t fileRowBytes;  // bytes of a file row (packed bytes plus zero padding)
  size_t rows;
  size_t paletteBytes;
  size_t offBits;
  size_t fileBytes;
};

BmpLayout LayoutOf(const CDibImage& image) {
  BmpLayout l{};
  const int32_t bitCount = image.GetBitCount();
  l.stride = static_cast<size_t>(image.Stride());
  l.rows = static_cast<size_t>(image.GetHeight());
  if (bitCount < 8) {
    const uint64_t bitsPerRow = static_cast<uint64_t>(image.GetWidth()) * static_cast<uint64_t>(bitCount);
    l.packedBytes = static_cast<size_t>((bitsPerRow + 7) / 8);
    l.fileRowBytes = static_cast<size_t>((bitsPerRow + 31) / 32 * 4);
  } else {
    l.packedBytes = l.fileRowBytes = l.stride;
  }
  l.paletteBytes = sizeof(RGBQUAD) * static_cast<size_t>(image.paletteCount);
  l.offBits = kFileHeaderBytes + sizeof(BITMAPINFOHEADER) + l.paletteBytes;
  l.fileBytes = l.offBits + l.fileRowBytes * l.rows;
  return l;
}

// Writes the file through put(const void* bytes, size_t count) -> bool;
// false from put ends the write with false.
template <typename Put>
bool WriteBmp(const CDibImage& image, const BmpLayout& l, Put&& put) {
  uint8_t fileHeader[kFileHeaderBytes] = {};
  PutU16(fileHeader, 0x4D42);
  PutU32(fileHeader + 2, static_cast<uint32_t>(l.fileBytes));
  PutU32(fileHeader + 10, static_cast<uint32_t>(l.offBits));
  BITMAPINFOHEADER info = *image.header;
  info.biSizeImage = static_cast<DWORD>(l.fileRowBytes * l.rows);
  if (!put(fileHeader, sizeof fileHeader) || !put(&info, sizeof info)) return false;
  if (l.paletteBytes > 0 && !put(image.palette, l.paletteBytes)) return false;
  if (l.packedBytes == l.fileRowBytes) return put(image.bits, l.fileRowBytes * l.rows);
  static const uint8_t kZeros[4] = {};
  for (size_t r = 0; r < l.rows; ++r)
    if (!put(image.bits + r * l.stride, l.packedBytes) || !put(kZeros, l.fileRowBytes - l.packedBytes)) return false;
  return true;
}

// Stored images are at most INT32_MAX bytes; the file adds its headers.
bool FitsInt32(const BmpLayout& l) { return l.fileBytes <= static_cast<size_t>(INT32_MAX); }

}  // namespace

int32_t CDibImage::WriteBmpFile(const char* path) {
  if (bits == nullptr || header == nullptr || path == nullptr) return 0;
  const BmpLayout layout = LayoutOf(*this);
  FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return 0;
  const bool written = WriteBmp(*this, layout, [file](const void* bytes, size_t count) {
    return std::fwrite(bytes, 1, count, file) == count;
  });
  // A full disk shows only in fwrite's count or at fclose.
  const bool closed = std::fclose(file) == 0;
  return written && closed ? 1 : 0;
}

int32_t CDibImage::WriteBmpMemory(uint8_t** out, int32_t* size) {
  if (bits == nullptr || header == nullptr || out == nullptr || size == nullptr) return 0;
  const BmpLayout layout = LayoutOf(*this);
  if (!FitsInt32(layout)) return 0;
  auto* buffer = static_cast<uint8_t*>(std::malloc(layout.fileBytes));
  if (buffer == nullptr) throw std::bad_alloc();
  size_t at = 0;
  WriteBmp(*this, layout, [buffer, &at](const void* bytes, size_t count) {
    std::memcpy(buffer + at, bytes, count);
    at += count;
    return true;
  });
  *out = buffer;
  *size = static_cast<int32_t>(layout.fileBytes);
  return 1;
}
