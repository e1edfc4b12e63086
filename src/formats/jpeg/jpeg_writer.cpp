// JPEG writer: baseline tables not forced, grey images as one component,
// colour images as YCbCr from the stored B, G, R rows, other depths through
// a 24-bit copy. Every file carries the APP5 "Velkora" marker right after
// the JFIF segment.
#include <cstdio>

#include "src/formats/jpeg/jpeg_glue.h"
#include "src/image/dib_image.h"

namespace {

// Quality set without forcing baseline tables: at 23 and below the
// luminance table needs 16 bits and the frame is extended sequential. The
// library limits the quality to 1..100.
void SetPlainQuality(jpeg_compress_struct* info, const void* context) {
  if (info->input_components == 3) jpeg_set_colorspace(info, JCS_YCbCr);
  jpeg_set_quality(info, *static_cast<const int32_t*>(context), FALSE);
}

// Encodes the image's stored rows, top image row (the last stored row)
// first. An 8-bit image goes in as its stored values: the palette is not
// applied.
int32_t EncodeImage(const CDibImage& image, FILE* file, uint8_t** block, uint32_t* size, const int32_t& quality) {
  const ptrdiff_t stride = image.Stride();
  const int32_t height = image.GetHeight();
  const JpegEncodeJob job{image.bits + (height - 1) * stride,
                          -stride,
                          static_cast<uint32_t>(image.GetWidth()),
                          static_cast<uint32_t>(height),
                          image.GetBitCount() == 8 ? 1 : 3,
                          file,
                          block,
                          size,
                          SetPlainQuality,
                          &quality,
                          true};
  JpegCompressor c;
  return jpeg_encode_rows(c, job);
}

bool IsJpegDepth(const CDibImage& image) { return image.GetBitCount() == 8 || image.GetBitCount() == 24; }

bool HasPixels(const CDibImage& image) { return image.header != nullptr && image.bits != nullptr; }

}  // namespace

int32_t CDibImage::WriteJpegFile(const char* path, int32_t quality) {
  if (!HasPixels(*this) || path == nullptr) return 0;
  if (!IsJpegDepth(*this)) {
    // Other depths are written through a 24-bit copy; the file is made by
    // the copy's write.
    CDibImage copy(*this);
    if (copy.ConvertTo24() == 0) return 0;
    return copy.WriteJpegFile(path, quality);
  }
  FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return 0;
  int32_t result = EncodeImage(*this, file, nullptr, nullptr, quality);
  if (std::fclose(file) != 0) result = 0;
  return result;
}

int32_t CDibImage::WriteJpegMemory(uint8_t** out, int32_t* outSize, int32_t quality) {
  if (out == nullptr) return 0;
  *out = nullptr;
  if (outSize != nullptr) *outSize = 0;
  if (!HasPixels(*this)) return 0;
  if (!IsJpegDepth(*this)) {
    CDibImage copy(*this);
    if (copy.ConvertTo24() == 0) return 0;
    return copy.WriteJpegMemory(out, outSize, quality);
  }
  uint32_t size = 0;
  const int32_t result = EncodeImage(*this, nullptr, out, &size, quality);
  if (outSize != nullptr) *outSize = static_cast<int32_t>(size);  // at most kMaxJpegOutputBytes
  return result;
}
