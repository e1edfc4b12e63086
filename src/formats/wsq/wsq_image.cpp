// WSQ writing and reading of CDibImage over our WSQ kit.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "src/formats/whole_file.h"
#include "src/formats/wsq/wsq.h"
#include "src/image/dib_image.h"

namespace {

// The pixels the encoder takes: width x height bytes, top row first. An
// 8-bit image gives its stored bytes; other depths their 8-bit grey copy.
// Empty when the image has no pixels.
std::vector<uint8_t> EncoderRows(CDibImage& image) {
  const int32_t width = image.GetWidth();
  const int32_t height = image.GetHeight();
  std::vector<uint8_t> rows;
  if (width < 1 || height < 1 || image.bits == nullptr) return rows;
  const size_t rowBytes = static_cast<size_t>(width);
  if (image.Is8Bit()) {
    rows.resize(rowBytes * static_cast<size_t>(height));
    const size_t stride = static_cast<size_t>(image.Stride());
    for (int32_t i = 0; i < height; ++i)
      std::memcpy(rows.data() + i * rowBytes, image.bits + static_cast<size_t>(height - 1 - i) * stride, rowBytes);
    return rows;
  }
  // The grey copy knows 15 bits and more; 1- and 4-bit images go through 24 bits.
  std::unique_ptr<CDibImage> converted;
  CDibImage* source = &image;
  if (image.GetBitCount() < 8) {
    converted = std::make_unique<CDibImage>(image);
    if (converted->ConvertTo24() == 0) return rows;
    source = converted.get();
  }
  VARIANT grey;
  VariantInit(&grey);
  if (source->GetGrayCopy(&grey) != 0) {
    const auto* data = static_cast<const uint8_t*>(grey.parray->pvData);
    rows.assign(data, data + rowBytes * static_cast<size_t>(height));
  }
  source->ReleaseGrayCopy(&grey);
  return rows;
}

}  // namespace

bool CDibImage::WriteWsqMemory(uint8_t** out, int32_t* size, float ratio) {
  std::vector<uint8_t> rows = EncoderRows(*this);
  const int32_t width = rows.empty() ? 0 : GetWidth();
  const int32_t height = rows.empty() ? 0 : GetHeight();
  if (rows.empty()) rows.resize(1);  // an empty image is refused for its size, not for its pixels
  WsqWorkArea work{};
  int length = 0;
  float achieved = 0.0f;
  const int code = wsq_encode_1(rows.data(), 0, height, width, ratio, 0, 255, out, &length, &achieved, &work);
  if (size != nullptr) *size = length;
  return code == 0;
}

int32_t CDibImage::WriteWsqFile(const char* path, float ratio) {
  uint8_t* block = nullptr;
  int32_t length = 0;
  if (!WriteWsqMemory(&block, &length, ratio)) return 0;  // the encoder leaves no block on failure
  FILE* file = std::fopen(path, "wb");
  if (file == nullptr) {
    std::free(block);
    return 0;
  }
  // A short write (a full disk) or a failed close (the buffered bytes not
  // reaching the disk) is a failed write, not a written file.
  const size_t written = std::fwrite(block, 1, static_cast<size_t>(length), file);
  std::free(block);
  const bool closed = std::fclose(file) == 0;
  return written == static_cast<size_t>(length) && closed ? 1 : 0;
}

bool CDibImage::ReadWsqMemory(const uint8_t* data, int32_t length) {
  int width = 0;
  int height = 0;
  int pixelCount = 0;
  uint8_t black = 0;
  uint8_t white = 0;
  uint8_t* pixels = nullptr;
  int code = -1;
  try {
    auto context = std::make_unique<WsqDecodeContext>();
    context->coefficients_out = nullptr;
    code = wsq_decode_mem(data, length, 1, &height, &width, &black, &white, &pixelCount, &pixels, context.get());
  } catch (...) {
    code = -1;
  }
  const WsqMallocPtr<uint8_t> decoded(pixels);
  if (code != 0) return false;
  if (static_cast<int64_t>(pixelCount) != static_cast<int64_t>(width) * height)
    std::printf("Width x Height is not the same as the image size\n");
  Create(width, height, 8, 1);
  const size_t stride = static_cast<size_t>(Stride());
  // Only the rows the decoded block holds; the rest stay zero.
  const int32_t rows = static_cast<int32_t>(std::min<int64_t>(height, width > 0 ? pixelCount / width : 0));
  for (int32_t i = 0; i < rows && bits != nullptr; ++i)
    std::memcpy(bits + static_cast<size_t>(height - 1 - i) * stride, pixels + static_cast<size_t>(i) * width,
                static_cast<size_t>(width));
  return true;
}

bool CDibImage::ReadWsqFile(FILE* file) {
  std::vector<uint8_t> buffer;
  if (file == nullptr || std::fseek(file, 0, SEEK_SET) != 0 || !ReadWholeFile(file, &buffer)) return false;
  return ReadWsqMemory(buffer.data(), static_cast<int32_t>(buffer.size()));
}
