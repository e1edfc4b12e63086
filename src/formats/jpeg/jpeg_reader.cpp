// JPEG reader: decodes a JPEG file or memory block into a bottom-up image,
// grey files as 8 bits with the grey ramp, everything the library can turn
// into RGB as 24 bits (rows decoded as B, G, R straight into the store).
#include <cstdio>

#include "src/formats/jpeg/jpeg_glue.h"
#include "src/formats/read_limits.h"
#include "src/image/dib_image.h"

namespace {

// Where the compressed data comes from: an open file or a memory block.
struct JpegInput {
  FILE* file;
  const uint8_t* data;
  uint32_t length;
};

struct JpegRead {
  JpegDecompressor d;
  JpegDecodeLimit limit;
  bool rowsStored = false;  // every row is in the image; only finishing is left
};

int32_t SourceColorSpaceOf(J_COLOR_SPACE space) {
  switch (space) {
    case JCS_GRAYSCALE:
      return kColorSpaceGray;
    case JCS_RGB:
      return kColorSpaceRgb;
    case JCS_YCbCr:
      return kColorSpaceYCbCr;
    default:
      return kColorSpaceUnknown;
  }
}

// The library calls of a read. Locals are plain data: error_exit jumps over
// this frame back to DecodeJpeg.
int32_t DecodeSteps(JpegRead& r, CDibImage& image, const JpegInput& input) {
  jpeg_decompress_struct* info = &r.d.info;
  jpeg_create_decompress(info);
  if (input.file != nullptr)
    jpeg_stdio_src(info, input.file);
  else
    jpeg_memory_src(info, input.data, input.length);
  jpeg_limit_decode(info, &r.limit);
  if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK) return 0;
  image.sourceColorSpace = SourceColorSpaceOf(info->jpeg_color_space);
  const bool grey = info->out_color_space == JCS_GRAYSCALE;
  // CMYK and YCCK cannot become BGR: jpeg_start_decompress fails for them.
  if (!grey) info->out_color_space = JCS_EXT_BGR;
  const int32_t bitCount = grey ? 8 : 24;
  jpeg_calc_output_dimensions(info);
  if (!StoreFits(info->output_width, info->output_height, bitCount)) return 0;
  if (!jpeg_start_decompress(info)) return 0;
  image.Create(static_cast<int32_t>(info->output_width), static_cast<int32_t>(info->output_height), bitCount, 1);
  if (image.bits == nullptr) return 0;
  const size_t stride = static_cast<size_t>(image.Stride());
  const JDIMENSION height = info->output_height;
  // The first row read is the top row: the last stored row.
  while (info->output_scanline < height) {
    JSAMPROW row = image.bits + static_cast<size_t>(height - 1 - info->output_scanline) * stride;
    if (jpeg_read_scanlines(info, &row, 1) != 1) return 0;
  }
  r.rowsStored = true;
  return jpeg_finish_decompress(info) ? 1 : 0;
}

int32_t DecodeJpeg(JpegRead& r, CDibImage& image, const JpegInput& input) {
  if (setjmp(r.d.errors.jump) != 0) return 0;
  return DecodeSteps(r, image, input);
}

// A failure before every row was stored leaves the image empty; a failure of
// the final step keeps the rows.
int32_t ReadJpeg(CDibImage& image, const JpegInput& input) {
  JpegRead r;
  const int32_t result = DecodeJpeg(r, image, input);
  if (result == 0 && !r.rowsStored) {
    image.Reset();
    image.sourceColorSpace = kColorSpaceUnknown;
  }
  return result;
}

}  // namespace

int32_t CDibImage::ReadJpegFile(FILE* file) {
  if (file == nullptr) return 0;
  return ReadJpeg(*this, JpegInput{file, nullptr, 0});
}

int32_t CDibImage::ReadJpegMemory(const uint8_t* data, int32_t length) {
  if (data == nullptr || length < 1) return 0;
  return ReadJpeg(*this, JpegInput{nullptr, data, static_cast<uint32_t>(length)});
}
