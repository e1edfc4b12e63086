// JPU: the small JPEG codec behind the region-of-interest token. It holds
// one packed image (rows of width x components bytes, no padding, colour
// as B, G, R; the encoders take the first row as the top row), encodes it
// at one quality or with quantisation tables aligned to a base quality,
// decodes JPEG data back into a packed block, keeps the token's regions
// with their qualities and runs the byte-budget searches (roi_token.cpp).
//
// Every block this code hands out (encoder output, decode blocks, the
// buffers of the image helpers) is a std::malloc block released with
// std::free by its holder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

// Forward declarations of the libjpeg types the table helpers take.
struct jpeg_compress_struct;
struct jpeg_common_struct;

// One rectangle of the token: inclusive pixel bounds, columns from the
// left, rows from the top.
template <typename T>
class JROI {
 public:
  JROI() = default;
  JROI(const JROI& other) = default;
  virtual ~JROI() = default;
  virtual JROI& operator=(const JROI& other) {
    if (this != &other) {
      left = other.left;
      top = other.top;
      right = other.right;
      bottom = other.bottom;
    }
    return *this;
  }

  T left = 0;
  T top = 0;
  T right = 0;
  T bottom = 0;
};

// Base tables saved by SaveBaseQuantTables: luminance (table 0), then
// chrominance (table 1), in the library's order.
struct QuantSaveArea {
  uint16_t tables[2][64];
};

// Copies quantisation tables 0 and 1 (each when present) of cinfo into
// save, every even entry plus 1 so that all saved entries are odd.
void SaveBaseQuantTables(jpeg_compress_struct* cinfo, QuantSaveArea* save);
// Rounds every entry of tables 0 and 1 to the nearest multiple of the saved
// base entry (table 1 then plus 3), limited to 1..255.
void AlignQuantTables(jpeg_compress_struct* cinfo, const QuantSaveArea* save);
// True when the file at path holds at most budget bytes; false when it
// cannot be opened; a read error prints "Read error" (perror) and counts as
// fitting.
[[nodiscard]] bool FileFitsBudget(const char* path, int32_t budget);
// error_exit of the decoders: lets output_message run (silent here), then
// returns to the recovery point stored after the error manager.
[[noreturn]] void JpuErrorExit(jpeg_common_struct* cinfo);

// n x n mosaic: every sample of each whole n x n block becomes the block's
// truncated mean (per component). A new block is made in *dst when it is
// null; samples outside whole blocks are copied from src.
void BlockAverage(const uint8_t* src, int32_t width, int32_t height, int32_t components, uint8_t** dst, int32_t n);
// Copies with the row order reversed (1 and 3 bytes a pixel); a new block
// in *dst when it is null.
void FlipRowsGray(const uint8_t* src, int32_t width, int32_t height, uint8_t** dst);
void FlipRowsRgb(const uint8_t* src, int32_t width, int32_t height, uint8_t** dst);
// Copies the rectangle r of image (rows of width x components bytes) into
// *buf, reusing it when *bufWidth, *bufHeight, *bufComponents match.
// PasteRect copies it back into the same rectangle. Both clip r to the image.
void CropRect(const uint8_t* image, int32_t width, int32_t height, int32_t components, const JROI<int>* r,
              uint8_t** buf, int32_t* bufWidth, int32_t* bufHeight, int32_t* bufComponents);
void PasteRect(uint8_t* image, int32_t width, int32_t height, int32_t components, const JROI<int>* r,
               const uint8_t* buf);

// Qualities of one encode of a search: whole image {face}, two regions
// {background, face}, three regions {background, middle, face}.
using QualityTrace = std::vector<std::vector<int32_t>>;

class JPU {
 public:
  JPU();
  JPU(const JPU&) = delete;
  JPU& operator=(const JPU&) = delete;
  virtual ~JPU();

  void ResetOutput();
  void SetOutput(uint8_t** pixels, int32_t* width, int32_t* height, int32_t* components);
  // pixels is borrowed. Also sets the block unit to width / 4.
  void SetImage(uint8_t* pixels, int32_t width, int32_t height, int32_t components);
  bool SetBlockUnit(int32_t unit);
  void AllocRois(int32_t count);
  void FreeRois();
  void SetRoiQualities2(int32_t background, int32_t face);
  void SetRoiQualities3(int32_t background, int32_t middle, int32_t face);

  // Encoders: 1 written, 0 failure. The file forms print "can't open %s\n"
  // to standard error when the path cannot be opened. The memory forms
  // release a block held in *out first and leave the new one there, also a
  // partial one after a failure.
  int32_t WriteFile(const char* path, int32_t quality);
  int32_t WriteFileAligned(const char* path, int32_t quality, int32_t baseQuality);
  int32_t WriteMemory(uint8_t** out, uint32_t* outSize, int32_t quality);
  int32_t WriteMemoryAligned(uint8_t** out, uint32_t* outSize, int32_t quality, int32_t baseQuality);
  // Decoders into the references of SetOutput: 1 decoded, 0 failure.
  int32_t ReadFile(const char* path);
  int32_t ReadMemory(const uint8_t* data, uint32_t length);

  // Region set-ups and the searches of the token (roi_token.cpp). The
  // searches return the quality of their final output (the face quality in
  // the region methods), 0 when no token was made.
  void SetupRois2(int32_t background, int32_t face);
  void SetupRois3(int32_t background, int32_t middle, int32_t face);
  bool EncodeRoiMemory(uint8_t** out, uint32_t* outSize);
  bool EncodeRoiFile(const char* path);
  int32_t FitAutoMemory(uint8_t** out, uint32_t* outSize, int32_t budget);
  int32_t FitWholeMemory(uint8_t** out, uint32_t* outSize, int32_t budget);
  int32_t FitRoi2Memory(uint8_t** out, uint32_t* outSize, int32_t budget);
  int32_t FitRoi3Memory(uint8_t** out, uint32_t* outSize, int32_t budget);
  int32_t FitAutoFile(const char* path, int32_t budget);
  int32_t FitWholeFile(const char* path, int32_t budget);
  int32_t FitRoi2File(const char* path, int32_t budget);
  int32_t FitRoi3File(const char* path, int32_t budget);
  int32_t FitWholeToFile(const char* path, int32_t budget);
  int32_t FitRoi2ToFile(const char* path, int32_t budget);
  int32_t FitRoi3ToFile(const char* path, int32_t budget);

  uint8_t** outPixels = nullptr;
  int32_t* outWidth = nullptr;
  int32_t* outHeight = nullptr;
  int32_t* outComponents = nullptr;
  uint8_t* writeCursor = nullptr;
  uint8_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t components = 0;
  int32_t roiCount = 0;
  int32_t* roiQualities = nullptr;
  JROI<int>* rois = nullptr;
  int32_t method = 0;
  int32_t blockUnit = 120;
  int32_t roisAllocated = 0;
  // Test hook: when set, every encode of a search appends its qualities.
  QualityTrace* trace = nullptr;
  // The 2 x 2 mosaic of the image a search is running on (roi_token.cpp),
  // made once per search since the image does not change within it; null
  // outside a search, when each region encoding makes its own.
  const uint8_t* searchMosaic = nullptr;

 private:
  int32_t Encode(FILE* file, uint8_t** out, uint32_t* outSize, int32_t quality, int32_t baseQuality);
  int32_t Decode(FILE* file, const uint8_t* data, uint32_t length);
};
