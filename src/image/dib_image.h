// CDibImage: the image object behind every image handle. A bottom-up
// device-independent bitmap (BITMAPINFOHEADER, palette, pixel store) with a
// cached grey copy and colour planes, and the format, size and colour space
// of the data it was last read from.
//
// Pixel layout: memory row 0 is the bottom row; image row y (0 = top) is
// memory row height-1-y. Stride = (bytesPerPixel x width + 3) & ~3 for 8 bits
// and more (15 bits count as 2 bytes), width bytes below 8 bits. A 1- or
// 4-bit row holds its pixels packed as in a DIB file (highest bit, or high
// nibble, first) in its first (width x bits + 7) / 8 bytes; the rest of the
// row is zero. ConvertTo24 reads them that way.
//
// Results: i32 0 means failure. Allocation failures throw std::bad_alloc,
// which the export frame turns into a status code.
//
// Memory writers return a buffer allocated with std::malloc in *out; the
// caller frees it with std::free, also after a failure that left one.
#pragma once

#include <cstdint>
#include <cstdio>

#include "src/image/safe_array_buffer.h"
#include "src/platform/win32.h"

// Values of CDibImage::sourceFormat.
enum SourceFormat : int32_t {
  kFormatNone = 0,
  kFormatTiff = 1,
  kFormatBmp = 2,
  kFormatJpeg = 3,
  kFormatGif = 4,
  kFormatJpeg2000 = 5,
  kFormatWsq = 6,
};

// Values of CDibImage::sourceColorSpace.
enum SourceColorSpace : int32_t {
  kColorSpaceUnknown = 0,
  kColorSpaceGray = 1,
  kColorSpaceRgb = 2,
  kColorSpaceYCbCr = 3,
};

// Bytes a pixel of the store uses: bitCount / 8, 15 counting as 2.
int32_t BytesPerPixel(int32_t bitCount);
// Row stride of an image of this width and depth, as 64 bits so that huge
// widths cannot overflow; 0 for width < 1.
int64_t StrideFor(int64_t width, int32_t bitCount);

class CDibImage {
 public:
  CDibImage();
  CDibImage(const CDibImage& other);
  CDibImage& operator=(const CDibImage&) = delete;
  virtual ~CDibImage();

  // ---- Object and store ---------------------------------------------------
  void Reset();
  int32_t Create(int32_t width, int32_t height, int32_t bitCount, int32_t allocStore);
  // Fills the image from height packed rows of rowBytes each (bytesPerPixel x
  // width, or width below 8 bits). flip 1: the source is top-down.
  // swapRedBlue: 24-bit source pixels are R, G, B and are stored as B, G, R.
  int32_t LoadPixels(const uint8_t* rows, int32_t width, int32_t height, int32_t bitCount, int32_t flip,
                     bool swapRedBlue = false);
  int32_t GetHeight() const;
  int32_t GetWidth() const { return header != nullptr ? header->biWidth : 0; }
  int32_t GetBitCount() const { return header != nullptr ? header->biBitCount : 0; }
  int32_t Stride() const;
  int32_t SetPalette(const RGBQUAD* colours);
  void PaletteSize(int32_t bitCount);
  int32_t FinishHeader(int32_t allocStore);
  int32_t AllocateStore();
  void UnlockStore();
  uint8_t* GetBits();
  int32_t LockStoreVariant(VARIANT* out);
  void ReleaseStoreVariant(VARIANT* v);
  int32_t ReleaseGrayCopy(VARIANT* v);
  int32_t ReleaseRgbPlanes(VARIANT* v);
  void ClearCaches();
  int32_t CreatePalette();
  bool Is8Bit() const;

  // ---- Conversions and cached copies -------------------------------------
  // Lends the cached grey copy (width x height bytes, top-down) in *out; give
  // it back with ReleaseGrayCopy. Needs width >= 1 and two rows.
  int32_t GetGrayCopy(VARIANT* out);
  // Lends the cached planes (red, green, blue, each width x height, top-down).
  int32_t GetRgbPlanes(VARIANT* out);
  // New std::malloc buffer of width x height x 3 bytes (B, G, R, top-down) in
  // *out (an earlier buffer there is freed first); returns the byte count or 0.
  uint32_t GetPackedRgb(uint8_t** out);
  int32_t ConvertTo(int32_t bitCount);
  int32_t ConvertTo24();
  int32_t ConvertTo16();

  // ---- Reading (format recognition and the readers) -----------------------
  int32_t ReadMemory(const uint8_t* data, int32_t length);
  int32_t ReadFile(const char* path);
  int32_t ReadBmpFile(FILE* file);
  int32_t ReadBmpMemory(const uint8_t* data, int32_t length);
  int32_t ReadJpegFile(FILE* file);
  int32_t ReadJpegMemory(const uint8_t* data, int32_t length);
  int32_t ReadJpeg2000File(const char* path);
  int32_t ReadJpeg2000Memory(const uint8_t* data, int32_t length);
  bool ReadWsqFile(FILE* file);
  bool ReadWsqMemory(const uint8_t* data, int32_t length);
  int32_t ReadTiff(FILE* file, const char* name, const uint8_t* data, int32_t size);
  int32_t ReadTiffFile(FILE* file, const char* path);
  int32_t ReadGifImage(FILE* file, const uint8_t* data, uint32_t length);

  // ---- Writing -------------------------------------------------------------
  int32_t WriteBmpFile(const char* path);
  int32_t WriteBmpMemory(uint8_t** out, int32_t* size);
  int32_t WriteJpegFile(const char* path, int32_t quality);
  int32_t WriteJpegMemory(uint8_t** out, int32_t* size, int32_t quality);
  int32_t WriteJpeg2000File(const char* path, int32_t quality);
  int32_t WriteJpeg2000Memory(uint8_t** out, int32_t* size, int32_t quality);
  int32_t WriteFPJpeg2000File(const char* path, int32_t quality);
  int32_t WriteFPJpeg2000Memory(uint8_t** out, int32_t* size, int32_t quality);
  int32_t WriteWsqFile(const char* path, float ratio);
  bool WriteWsqMemory(uint8_t** out, int32_t* size, float ratio);
  int32_t WriteRoiTokenFile(const char* path, int32_t budget, int32_t mode);
  int32_t WriteRoiTokenMemory(uint8_t** out, int32_t* size, int32_t budget, int32_t mode);

  // ---- Derived images --------------------------------------------------------
  int32_t Warp(SafeArrayBuffer* out, int32_t width, int32_t height, int32_t bitCount, int32_t p1x, int32_t p1y,
               int32_t p2x, int32_t p2y, int32_t q1x, int32_t q1y, int32_t q2x, int32_t q2y, uint32_t fill);
  int32_t Rotate90();
  int32_t RotateMinus90();
  bool Scale(SafeArrayBuffer* out, int32_t width, int32_t height, int32_t bitCount, int32_t num, int32_t den,
             uint32_t fill);
  float ApplyBrightness(SafeArrayBuffer* out, int32_t bitCount, float level);
  float ApplyContrast(SafeArrayBuffer* out, int32_t bitCount, float level);
  float MeasureBrightness();
  float MeasureContrast();
  int32_t MakeTokenImage(VARIANT* out, int32_t bitCount, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t fill,
                         int32_t eyeDistance);
  int32_t MakeTokenImageColor(VARIANT* out, int32_t bitCount, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                              uint32_t fillColour, int32_t eyeDistance);

  // ---- Drawing ----------------------------------------------------------------
  int32_t Draw(HDC dc, const RECT* dst, const RECT* src);
  int32_t DrawDib(HDC dc, const RECT* dst, const RECT* src, HDRAWDIB handle);
  int32_t RealizePalette(HDC dc, BOOL background);

  // ---- Fields (other code reads them directly) ----------------------------------
  SafeArrayBuffer store;
  SafeArrayBuffer grayCache;
  SafeArrayBuffer rgbPlanesCache;
  uint8_t* bits = nullptr;
  BITMAPINFOHEADER* header = nullptr;
  HDRAWDIB drawDib = nullptr;
  int32_t paletteCount = 0;
  RGBQUAD* palette = nullptr;
  HPALETTE hPalette = nullptr;
  int32_t dirty = 1;
  int32_t sourceColorSpace = kColorSpaceUnknown;
  int32_t sourceFormat = kFormatNone;
  int32_t sourceSize = 0;
  int32_t jp2DecodeLevel = -1;

 private:
  void FreeHeader();
  void DeletePaletteHandle();
};
