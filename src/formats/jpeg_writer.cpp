// JPEG writer: baseline tables not forced, grey images as one component,
// colour images as YCbCr from the stored B, G, R rows, other depths through
// a 24-bit copy. Every file carries the APP5 "Velkora" marker right after
// the JFIF segment.
#include <cstdio>
#include <cstdlib>

#include "src/formats/jpeg_glue.h"
#include "src/image/dib_image.h"

namespace {

// Where the compressed data goes: an open file or a growing memory block.
struct JpegOutput {
  FILE* file;
  uint8_t** block;
  uint32_t* size;
};

// The library calls of a write. Locals are plain data: error_exit jumps over
// this frame back to EncodeJpeg.
int32_t EncodeSteps(JpegCompressor& c, const CDibImage& image, const JpegOutput& output, int32_t quality) {
  jpeg_compress_struct* info = &c.info;
  jpeg_create_compress(info);
  if (output.file != nullptr)
    jpeg_stdio_dest(info, output.file);
  else
    jpeg_memory_dest(info, output.block, output.size);
  const bool grey = image.GetBitCount() == 8;
  info->image_width = static_cast<JDIMENSION>(image.GetWidth());
  info->image_height = static_cast<JDIMENSION>(image.GetHeight());
  info->input_components = grey ? 1 : 3;
  // The stored B, G, R order goes in as it is; the library converts from it.
  info->in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
  jpeg_set_defaults(info);
  if (!grey) jpeg_set_colorspace(info, JCS_YCbCr);
  jpeg_set_quality(info, quality, FALSE);  // the library limits quality to 1..100
  jpeg_start_compress(info, TRUE);
  jpeg_write_marker(info, kVelkoraMarker, reinterpret_cast<const JOCTET*>(kVelkoraText), kVelkoraLength);
  const size_t stride = static_cast<size_t>(image.Stride());
  const JDIMENSION height = info->image_height;
  // The top image row is the last stored row. An 8-bit image goes in as its
  // stored values: the palette is not applied.
  while (info->next_scanline < height) {
    JSAMPROW row = image.bits + static_cast<size_t>(height - 1 - info->next_scanline) * stride;
    if (jpeg_write_scanlines(info, &row, 1) != 1) return 0;
  }
  jpeg_finish_compress(info);
  return 1;
}

int32_t EncodeJpeg(JpegCompressor& c, const CDibImage& image, const JpegOutput& output, int32_t quality) {
  if (setjmp(c.errors.jump) != 0) return 0;
  return EncodeSteps(c, image, output, quality);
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
  int32_t result = 0;
  {
    JpegCompressor c;
    result = EncodeJpeg(c, *this, JpegOutput{file, nullptr, nullptr}, quality);
  }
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
  JpegCompressor c;
  const int32_t result = EncodeJpeg(c, *this, JpegOutput{nullptr, out, &size}, quality);
  if (outSize != nullptr) *outSize = static_cast<int32_t>(size);  // at most kMaxJpegOutputBytes
  return result;
}
