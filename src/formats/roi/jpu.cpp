// JPU's codec operations, the quantisation-table helpers and the image
// buffer helpers of the region-of-interest token.
#include "src/formats/roi/jpu.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "src/formats/jpeg/jpeg_glue.h"

namespace {

// Asks for one byte when bytes is 0, since malloc(0) may return null and that would look like a
// failure.
uint8_t* NewBlock(size_t bytes) {
  auto* block = static_cast<uint8_t*>(std::malloc(bytes > 0 ? bytes : 1));
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

bool IsTokenDepth(int32_t components) { return components == 1 || components == 3; }

// The qualities of one encode (baseQuality < 0: plain tables). Baseline
// tables are forced, so every entry stays within 1..255.
struct TokenQuality {
  int32_t quality;
  int32_t baseQuality;
};

// context must point to a TokenQuality. With a base quality the order matters: the second
// jpeg_set_quality overwrites the tables in info, so the base tables are saved before it and the
// new ones are then rounded to them.
void SetTokenQuality(jpeg_compress_struct* info, const void* context) {
  const auto& q = *static_cast<const TokenQuality*>(context);
  if (q.baseQuality < 0) {
    jpeg_set_quality(info, q.quality, TRUE);
    return;
  }
  QuantSaveArea save{};
  jpeg_set_quality(info, q.baseQuality, TRUE);
  SaveBaseQuantTables(info, &save);
  jpeg_set_quality(info, q.quality, TRUE);
  AlignQuantTables(info, &save);
}

// What one decode reads and where it stores the result.
struct DecodeJob {
  FILE* file;
  const uint8_t* data;
  uint32_t length;
  JPU* jpu;
};

// The library calls of a decode; plain locals only.
int32_t DecodeSteps(JpegDecompressor& d, const DecodeJob& job) {
  jpeg_decompress_struct* info = &d.info;
  JPU& jpu = *job.jpu;
  jpeg_create_decompress(info);
  if (job.file != nullptr)
    jpeg_stdio_src(info, job.file);
  else
    jpeg_memory_src(info, job.data, job.length);
  if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK) return 0;
  // The library's default output, with colour rows as B, G, R.
  if (info->out_color_space == JCS_RGB) info->out_color_space = JCS_EXT_BGR;
  if (!jpeg_start_decompress(info)) return 0;
  const uint64_t rowBytes = static_cast<uint64_t>(info->output_width) * info->output_components;
  const uint64_t bytes = rowBytes * info->output_height;
  if (bytes > INT32_MAX) return 0;
  // The caller's old sizes tell how large its block is, so they must be right on entry when
  // *outPixels is not null. The byte total decides: a 40 x 30 grey block is reused for a 20 x 20
  // colour image, both 1200 bytes.
  const int64_t held = static_cast<int64_t>(*jpu.outWidth) * *jpu.outHeight * *jpu.outComponents;
  if (*jpu.outPixels == nullptr || held != static_cast<int64_t>(bytes)) {
    std::free(*jpu.outPixels);
    *jpu.outPixels = nullptr;
    *jpu.outPixels = static_cast<uint8_t*>(std::malloc(bytes > 0 ? bytes : 1));
    if (*jpu.outPixels == nullptr) return 0;
  }
  *jpu.outWidth = static_cast<int32_t>(info->output_width);
  *jpu.outHeight = static_cast<int32_t>(info->output_height);
  *jpu.outComponents = info->output_components;
  jpu.writeCursor = *jpu.outPixels;
  // The sizes are already stored, so a fatal error in this loop leaves the caller a block of the
  // new size whose remaining rows were not written.
  while (info->output_scanline < info->output_height) {
    JSAMPROW row = jpu.writeCursor;
    if (jpeg_read_scanlines(info, &row, 1) != 1) return 0;
    jpu.writeCursor += rowBytes;
  }
  jpeg_finish_decompress(info);
  return 1;
}

// setjmp has to run in a frame still active when JpuErrorExit jumps, so the library calls sit one
// level down in DecodeSteps. d belongs to Decode and is destroyed there after either outcome.
int32_t RunDecode(JpegDecompressor& d, const DecodeJob& job) {
  if (setjmp(d.errors.jump) != 0) return 0;
  return DecodeSteps(d, job);
}

struct Clip {
  int32_t left, top, width, height;  // width or height 0: nothing to copy
};

// The inclusive bounds become a size by adding 1. In an image 10 wide, columns -3..20 become left
// 0, width 10, while 12..15 gives right 9 < left 12 and so an empty clip.
Clip ClipToImage(const JROI<int>* r, int32_t width, int32_t height) {
  const int32_t left = r->left > 0 ? r->left : 0;
  const int32_t top = r->top > 0 ? r->top : 0;
  const int32_t right = r->right < width - 1 ? r->right : width - 1;
  const int32_t bottom = r->bottom < height - 1 ? r->bottom : height - 1;
  if (right < left || bottom < top) return Clip{left, top, 0, 0};
  return Clip{left, top, right - left + 1, bottom - top + 1};
}

}  // namespace

// ---- Quantisation tables ------------------------------------------------------

void SaveBaseQuantTables(jpeg_compress_struct* cinfo, QuantSaveArea* save) {
  for (int t = 0; t < 2; ++t) {
    const JQUANT_TBL* table = cinfo->quant_tbl_ptrs[t];
    if (table == nullptr) continue;
    for (int i = 0; i < DCTSIZE2; ++i) {
      const uint16_t v = table->quantval[i];
      // 16 is saved as 17, 11 stays 11. An odd entry cannot be 0, so AlignQuantTables can divide
      // by it, and the largest baseline entry, 255, is already odd.
      save->tables[t][i] = static_cast<uint16_t>(v % 2 == 0 ? v + 1 : v);
    }
  }
}

void AlignQuantTables(jpeg_compress_struct* cinfo, const QuantSaveArea* save) {
  for (int t = 0; t < 2; ++t) {
    JQUANT_TBL* table = cinfo->quant_tbl_ptrs[t];
    if (table == nullptr) continue;
    for (int i = 0; i < DCTSIZE2; ++i) {
      const int32_t base = save->tables[t][i];
      // Adding half the base before truncating rounds to the nearest multiple; an odd base rules
      // out ties. Base 17 and entry 40: (8.5 + 40) / 17 is 2.85, so 2 x 17 = 34, or 37 in table 1.
      const double half = static_cast<float>(base * 0.5);
      int64_t v = static_cast<int64_t>(std::trunc((half + table->quantval[i]) / base)) * base;
      if (t == 1) v += 3;
      // Small entries can round to 0, which is no valid divisor: base 17 and entry 5 give 13.5 /
      // 17, truncated to 0, so table 0 gets 1. At the top, base 101 and entry 255 give 303, cut to
      // 255.
      if (v <= 0) v = 1;
      if (v >= 256) v = 255;
      table->quantval[i] = static_cast<UINT16>(v);
    }
  }
}

bool FileFitsBudget(const char* path, int32_t budget) {
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  uint8_t chunk[1024];
  int64_t total = 0;
  // Counts the bytes actually read and stops at the first chunk that passes the budget, so a file
  // far over it is not read to its end.
  for (;;) {
    const size_t n = std::fread(chunk, 1, sizeof chunk, file);
    total += static_cast<int64_t>(n);
    if (total > budget) {
      std::fclose(file);
      return false;
    }
    // A short count means end of file or an error, told apart by ferror below.
    if (n < sizeof chunk) break;
  }
  if (std::ferror(file) != 0) {
    std::perror("Read error");
    std::fclose(file);
    return true;
  }
  std::fclose(file);
  return true;
}

void JpuErrorExit(jpeg_common_struct* cinfo) {
  (*cinfo->err->output_message)(cinfo);
  // The cast relies on err pointing at the first member of a JpegErrorManager whose jump was set
  // by RunDecode. longjmp runs no destructors, hence the plain locals in DecodeSteps.
  std::longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1);
}

// ---- Image buffers ---------------------------------------------------------------

void BlockAverage(const uint8_t* src, int32_t width, int32_t height, int32_t components, uint8_t** dst, int32_t n) {
  const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(components);
  const size_t bytes = rowBytes * static_cast<size_t>(height);
  // A block passed in must hold at least bytes and must not overlap src, as memcpy requires.
  if (*dst == nullptr) *dst = NewBlock(bytes);
  uint8_t* out = *dst;
  if (bytes > 0) std::memcpy(out, src, bytes);  // samples outside whole blocks keep the source's
  if (n < 1) return;
  if (n == 2) {
    // Four samples sum exactly in single precision and a quarter of the sum
    // is exact too, so the truncated mean is the sum shifted right by 2.
    const size_t blockRowBytes = static_cast<size_t>(width - width % 2) * static_cast<size_t>(components);
    const size_t step = static_cast<size_t>(components);
    for (int32_t y = 0; y + 2 <= height; y += 2) {
      const uint8_t* a = src + static_cast<size_t>(y) * rowBytes;
      const uint8_t* b = a + rowBytes;
      uint8_t* p = out + static_cast<size_t>(y) * rowBytes;
      uint8_t* q = p + rowBytes;
      for (size_t x = 0; x < blockRowBytes; x += 2 * step)
        for (size_t c = x; c < x + step; ++c) {
          // The operands promote to int, so the sum, at most 1020, is not cut to a byte. 10, 11,
          // 12 and 14 give 47 >> 2 = 11.
          const auto mean = static_cast<uint8_t>((a[c] + a[c + step] + b[c] + b[c + step]) >> 2);
          p[c] = p[c + step] = q[c] = q[c + step] = mean;
        }
    }
    return;
  }
  const float area = static_cast<float>(n * n);
  // Height 10 with n = 4 has blocks at rows 0 and 4; rows 8 and 9 stay as copied.
  for (int32_t by = 0; by + n <= height; by += n)
    for (int32_t bx = 0; bx + n <= width; bx += n)
      for (int32_t c = 0; c < components; ++c) {
        float sum = 0;
        for (int32_t y = by; y < by + n; ++y)
          for (int32_t x = bx; x < bx + n; ++x) sum += src[y * rowBytes + static_cast<size_t>(x) * components + c];
        const auto mean = static_cast<uint8_t>(sum / area);
        for (int32_t y = by; y < by + n; ++y)
          for (int32_t x = bx; x < bx + n; ++x) out[y * rowBytes + static_cast<size_t>(x) * components + c] = mean;
      }
}

namespace {

// Row 0 comes from row height - 1. *dst must be separate from src: flipping in place would
// overwrite rows still to be read.
void FlipRows(const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel, uint8_t** dst) {
  const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(bytesPerPixel);
  if (*dst == nullptr) *dst = NewBlock(rowBytes * static_cast<size_t>(height));
  for (int32_t r = 0; r < height; ++r)
    std::memcpy(*dst + static_cast<size_t>(r) * rowBytes, src + static_cast<size_t>(height - 1 - r) * rowBytes,
                rowBytes);
}

}  // namespace

void FlipRowsGray(const uint8_t* src, int32_t width, int32_t height, uint8_t** dst) {
  FlipRows(src, width, height, 1, dst);
}

void FlipRowsRgb(const uint8_t* src, int32_t width, int32_t height, uint8_t** dst) {
  FlipRows(src, width, height, 3, dst);
}

void CropRect(const uint8_t* image, int32_t width, int32_t height, int32_t components, const JROI<int>* r,
              uint8_t** buf, int32_t* bufWidth, int32_t* bufHeight, int32_t* bufComponents) {
  const Clip clip = ClipToImage(r, width, height);
  if (*buf == nullptr || *bufWidth != clip.width || *bufHeight != clip.height || *bufComponents != components) {
    // NewBlock may throw, so *buf is cleared first and the caller is not left with a released
    // pointer. An empty clip still gets a one-byte block.
    std::free(*buf);
    *buf = nullptr;
    *buf = NewBlock(static_cast<size_t>(clip.width) * clip.height * components);
    *bufWidth = clip.width;
    *bufHeight = clip.height;
    *bufComponents = components;
  }
  const size_t rowBytes = static_cast<size_t>(width) * components;
  const size_t cropBytes = static_cast<size_t>(clip.width) * components;
  for (int32_t y = 0; y < clip.height; ++y)
    std::memcpy(*buf + y * cropBytes, image + (clip.top + y) * rowBytes + static_cast<size_t>(clip.left) * components,
                cropBytes);
}

void PasteRect(uint8_t* image, int32_t width, int32_t height, int32_t components, const JROI<int>* r,
               const uint8_t* buf) {
  // Clips as CropRect does, so the same r and image size give the layout buf was cropped with.
  const Clip clip = ClipToImage(r, width, height);
  const size_t rowBytes = static_cast<size_t>(width) * components;
  const size_t cropBytes = static_cast<size_t>(clip.width) * components;
  for (int32_t y = 0; y < clip.height; ++y)
    std::memcpy(image + (clip.top + y) * rowBytes + static_cast<size_t>(clip.left) * components, buf + y * cropBytes,
                cropBytes);
}

// ---- JPU ---------------------------------------------------------------------------

JPU::JPU() { ResetOutput(); }

// The region arrays are owned here; the image and the decoded blocks stay with the caller.
JPU::~JPU() {
  if (roisAllocated != 0) FreeRois();
}

// Drops the pointers without freeing them. The image goes too, so Encode returns 0 until the next
// SetImage; regions and block unit stay.
void JPU::ResetOutput() {
  outPixels = nullptr;
  outWidth = outHeight = outComponents = nullptr;
  writeCursor = nullptr;
  pixels = nullptr;
  width = height = components = 0;
}

// Keeps the addresses of the caller's variables, which must outlive the decodes that follow.
// *pixelsOut has to be null or a malloc block, since a decode may free it.
void JPU::SetOutput(uint8_t** pixelsOut, int32_t* widthOut, int32_t* heightOut, int32_t* componentsOut) {
  outPixels = pixelsOut;
  outWidth = widthOut;
  outHeight = heightOut;
  outComponents = componentsOut;
}

void JPU::SetImage(uint8_t* image, int32_t imageWidth, int32_t imageHeight, int32_t imageComponents) {
  pixels = image;
  width = imageWidth;
  height = imageHeight;
  components = imageComponents;
  // A width of 480 gives unit 120. Below 4 the shift gives 0, SetBlockUnit refuses it and the
  // earlier unit remains.
  SetBlockUnit(imageWidth >> 2);
}

bool JPU::SetBlockUnit(int32_t unit) {
  if (unit < 1) return false;
  blockUnit = unit;
  return true;
}

void JPU::AllocRois(int32_t count) {
  roiCount = count;
  rois = new JROI<int>[static_cast<size_t>(count)];
  roisAllocated = 1;  // from here on FreeRois releases what was made
  roiQualities = new int32_t[static_cast<size_t>(count)]();
}

// Clearing the pointers and the flag makes a repeated call harmless, as delete[] ignores null.
void JPU::FreeRois() {
  delete[] rois;
  delete[] roiQualities;
  rois = nullptr;
  roiQualities = nullptr;
  roiCount = 0;
  roisAllocated = 0;
}

// Needs an earlier AllocRois with a count of at least 2.
void JPU::SetRoiQualities2(int32_t background, int32_t face) {
  roiQualities[0] = background;
  roiQualities[1] = face;
}

// Needs a count of at least 3. The face quality sits at index 2 here but at index 1 with two
// regions.
void JPU::SetRoiQualities3(int32_t background, int32_t middle, int32_t face) {
  roiQualities[0] = background;
  roiQualities[1] = middle;
  roiQualities[2] = face;
}

// File and memory output share this path: the memory forms pass a null file, the file forms null
// out and outSize.
int32_t JPU::Encode(FILE* file, uint8_t** out, uint32_t* outSize, int32_t quality, int32_t baseQuality) {
  if (pixels == nullptr || width < 1 || height < 1 || !IsTokenDepth(components)) return 0;
  // job keeps the address of q, so q must live until jpeg_encode_rows returns.
  const TokenQuality q{quality, baseQuality};
  const JpegEncodeJob job{pixels,
                          static_cast<ptrdiff_t>(width) * components,
                          static_cast<uint32_t>(width),
                          static_cast<uint32_t>(height),
                          components,
                          file,
                          out,
                          outSize,
                          SetTokenQuality,
                          &q,
                          false};
  JpegCompressor c;
  return jpeg_encode_rows(c, job);
}

namespace {

// Opens an encoder's or decoder's file; says so on standard error when it
// cannot.
FILE* OpenTokenFile(const char* path, const char* mode) {
  FILE* file = path != nullptr ? std::fopen(path, mode) : nullptr;
  if (file == nullptr) std::fprintf(stderr, "can't open %s\n", path != nullptr ? path : "(null)");
  return file;
}

}  // namespace

int32_t JPU::WriteFile(const char* path, int32_t quality) { return WriteFileAligned(path, quality, -1); }

int32_t JPU::WriteFileAligned(const char* path, int32_t quality, int32_t baseQuality) {
  FILE* file = OpenTokenFile(path, "wb");
  if (file == nullptr) return 0;
  int32_t result = Encode(file, nullptr, nullptr, quality, baseQuality);
  // fclose writes out the last buffered bytes, so a full disk may show up only here.
  if (std::fclose(file) != 0) result = 0;
  return result;
}

int32_t JPU::WriteMemory(uint8_t** out, uint32_t* outSize, int32_t quality) {
  return WriteMemoryAligned(out, outSize, quality, -1);
}

int32_t JPU::WriteMemoryAligned(uint8_t** out, uint32_t* outSize, int32_t quality, int32_t baseQuality) {
  if (out == nullptr) return 0;
  // *out must be null or a malloc block on entry, even for a first call.
  std::free(*out);
  *out = nullptr;
  if (outSize != nullptr) *outSize = 0;
  uint32_t size = 0;
  const int32_t result = Encode(nullptr, out, &size, quality, baseQuality);
  if (outSize != nullptr) *outSize = size;
  return result;
}

int32_t JPU::Decode(FILE* file, const uint8_t* data, uint32_t length) {
  // DecodeSteps reads the old sizes and stores the new ones through these references, so all four
  // must be set.
  if (outPixels == nullptr || outWidth == nullptr || outHeight == nullptr || outComponents == nullptr) return 0;
  JpegDecompressor d;
  // Has to be in place before RunDecode makes its first library call, so that a fatal error jumps
  // back there.
  d.errors.pub.error_exit = JpuErrorExit;
  return RunDecode(d, DecodeJob{file, data, length, this});
}

int32_t JPU::ReadFile(const char* path) {
  FILE* file = OpenTokenFile(path, "rb");
  if (file == nullptr) return 0;
  const int32_t result = Decode(file, nullptr, 0);
  std::fclose(file);
  return result;
}

int32_t JPU::ReadMemory(const uint8_t* data, uint32_t length) {
  if (data == nullptr || length == 0) return 0;
  return Decode(nullptr, data, length);
}
