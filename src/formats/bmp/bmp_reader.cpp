// BMP reader: uncompressed Windows bitmaps with the 40-byte header or a
// larger one (of which the first 40 bytes are read). The palette is taken
// from byte 54 whatever the header size; the rows from bfOffBits. Bytes the
// data does not hold leave their pixels 0.
#include <climits>
#include <cstdio>
#include <cstring>

#include "src/formats/byte_order.h"
#include "src/formats/read_limits.h"
#include "src/image/dib_image.h"

namespace {

constexpr size_t kHeadersBytes = 54;  // file header and BITMAPINFOHEADER

// Random access to the data: ReadAt copies up to count bytes from offset and
// returns the number copied (fewer at the end of the data).
class ByteSource {
 public:
  virtual size_t ReadAt(uint64_t offset, void* destination, size_t count) = 0;

 protected:
  ~ByteSource() = default;
};

class MemorySource final : public ByteSource {
 public:
  MemorySource(const uint8_t* data, size_t length) : data_(data), length_(length) {}
  size_t ReadAt(uint64_t offset, void* destination, size_t count) override {
    if (offset >= length_) return 0;
    const size_t n = count < length_ - offset ? count : static_cast<size_t>(length_ - offset);
    std::memcpy(destination, data_ + offset, n);
    return n;
  }

 private:
  const uint8_t* data_;
  size_t length_;
};

class FileSource final : public ByteSource {
 public:
  explicit FileSource(FILE* file) : file_(file) {}
  size_t ReadAt(uint64_t offset, void* destination, size_t count) override {
    if (offset > static_cast<uint64_t>(LONG_MAX) || std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0)
      return 0;
    return std::fread(destination, 1, count, file_);
  }

 private:
  FILE* file_;
};

// Bit counts the image object has a pixel layout for.
bool IsKnownBitCount(uint32_t bitCount) {
  switch (bitCount) {
    case 1: case 4: case 8: case 15: case 16: case 24: case 32:
      return true;
    default:
      return false;
  }
}

[[nodiscard]] int32_t ReadBmp(CDibImage& image, ByteSource& source) {
  uint8_t head[kHeadersBytes];
  if (source.ReadAt(0, head, sizeof head) < sizeof head) return 0;
  const uint32_t offBits = LoadLe32(head + 10);
  const uint32_t headerSize = LoadLe32(head + 14);
  const auto width = static_cast<int32_t>(LoadLe32(head + 18));
  const auto height = static_cast<int32_t>(LoadLe32(head + 22));
  const uint16_t bitCount = LoadLe16(head + 28);
  const uint32_t compression = LoadLe32(head + 30);
  const uint32_t coloursUsed = LoadLe32(head + 46);
  if (compression != BI_RGB || headerSize == 12) return 0;
  if (width < 1 || height == 0 || height == INT32_MIN) return 0;
  if (!IsKnownBitCount(bitCount)) return 0;
  const int32_t rows = height < 0 ? -height : height;
  if (!StoreFits(width, rows, bitCount)) return 0;

  image.Create(width, rows, bitCount, 1);
  if (image.bits == nullptr) return 0;

  uint32_t colours = coloursUsed;
  if (colours == 0 && image.paletteCount > 0) colours = static_cast<uint32_t>(image.paletteCount);
  const uint32_t entries = colours < static_cast<uint32_t>(image.paletteCount) ? colours : image.paletteCount;
  if (entries > 0) source.ReadAt(kHeadersBytes, image.palette, entries * sizeof(RGBQUAD));

  // Rows of 8 bits and more are stride bytes in the file as in the store. A
  // 1- or 4-bit file row is the DIB row size; its packed pixels go to the
  // start of a stored row of width bytes.
  const size_t stride = static_cast<size_t>(image.Stride());
  const uint64_t bitsPerRow = static_cast<uint64_t>(width) * bitCount;
  const size_t fileRowBytes = bitCount < 8 ? static_cast<size_t>((bitsPerRow + 31) / 32 * 4) : stride;
  const size_t rowBytes = bitCount < 8 ? static_cast<size_t>((bitsPerRow + 7) / 8) : stride;
  if (height > 0 && bitCount >= 8) {
    source.ReadAt(offBits, image.bits, stride * static_cast<size_t>(rows));
  } else {
    for (int32_t i = 0; i < rows; ++i) {
      const int32_t memoryRow = height > 0 ? i : rows - 1 - i;
      const uint64_t offset = offBits + static_cast<uint64_t>(i) * fileRowBytes;
      if (source.ReadAt(offset, image.bits + static_cast<size_t>(memoryRow) * stride, rowBytes) < rowBytes) break;
    }
  }
  return 1;
}

}  // namespace

int32_t CDibImage::ReadBmpFile(FILE* file) {
  if (file == nullptr) return 0;
  FileSource source(file);
  return ReadBmp(*this, source);
}

int32_t CDibImage::ReadBmpMemory(const uint8_t* data, int32_t length) {
  if (data == nullptr || length < 1) return 0;
  MemorySource source(data, static_cast<size_t>(length));
  return ReadBmp(*this, source);
}
