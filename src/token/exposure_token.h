// The eye-aligned exposure token: a small image of a face rotated, scaled and
// shifted so that its two eyes land on fixed points, whatever their position,
// distance and tilt in the source. Exposure control measures its brightness.
//
// Each token pixel is interpolated bilinearly between four nodes of a grid
// laid over the source, one node per token pixel's size. When the token
// reduces the source a node is the area average of its cell (the samplers
// below); when it enlarges, the source pixel at the node's rounded position.
// No pixel outside the source is ever read.
#pragma once

#include <cstdint>

#include "src/image/dib_image.h"
#include "src/image/safe_array_buffer.h"
#include "src/platform/win32.h"

// What MakeExposureToken hands the warp. srcEyes: first eye x, y, second
// eye x, y in source pixels, y counted from the top.
struct TokenWarpParams {
  uint8_t* outPixels = nullptr;  // W x H pixels, rows top-down, packed (grey, or B, G, R)
  int32_t outWidth = 0;
  int32_t outHeight = 0;
  const uint8_t* srcPixels = nullptr;  // the image's bottom-up rows
  int32_t originX = 0;                 // node that token-relative node (0, 0) falls on
  int32_t originY = 0;
  int32_t scale = 99;  // source pixels per token pixel, times 1000
  int32_t tokenEyeDistance = 0;
  int32_t srcWidth = 0;
  int32_t srcStride = 0;
  int32_t srcHeight = 0;
  int32_t offsetX = 0;
  int32_t offsetY = 0;
  float angle = 0.0f;  // tilt of the eye line, radians in [-pi/2, pi/2]
  int32_t srcEyes[4] = {};
  int32_t tokenEyes[4] = {};
  int32_t srcBitCount = 0;
  int32_t outBitCount = 0;
  const RGBQUAD* palette = nullptr;  // the image's, for 8-bit sources
  uint32_t fill = 0;                 // byte 0 blue, 1 green, 2 red
};

// Token type 0: 100 x 125 with eyes at (38, 62) and (63, 62); every other
// type: 80 x 100 with eyes at (28, 50) and (53, 50).
void ExposureTokenSize(int32_t* width, int32_t* height, int32_t type);
void ExposureTokenEyes(int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2, int32_t type);

// Makes the token of image in out (empty on entry): outBitCount 8 (grey) or
// 24 (B, G, R), the first source eye (x1, y1) on the token's first eye.
// Pixels outside the source take fill. Returns 1, or 0 for another output
// depth, an image without pixels or of a depth other than 8, 15, 16 or 24;
// out may hold a zeroed array after a failure. Throws std::bad_alloc.
int32_t MakeExposureToken(const CDibImage& image, SafeArrayBuffer* out, int32_t outBitCount, int32_t x1, int32_t y1,
                          int32_t x2, int32_t y2, uint32_t fill, int32_t type);

// Works out the geometry and runs the warp for params->outBitCount; 0 when
// there are no source or output pixels or the depth is not 8 or 24.
int32_t WarpTokenImage(TokenWarpParams* params);
// Sets angle, scale, offsets and origin from the source eyes for a token eye
// distance of d pixels.
void SetupTokenGeometry(TokenWarpParams* params, int32_t d);
// The two warps; 0 (nothing written) for a source depth other than 8, 15, 16 or 24.
int32_t WarpTokenGray8(TokenWarpParams* params);
int32_t WarpTokenRgb24(TokenWarpParams* params);

// Area averages of the source cell [cellX s, cellX s + s) x [cellY s, cellY s + s),
// s >= 1, each source pixel weighted by the part of it the cell covers,
// rounded half up. Parts of a cell past the source count as uncovered.
uint8_t AreaAverageGrayFromRgb24(int32_t cellX, int32_t cellY, float s, const TokenWarpParams* params);
uint8_t AreaAverageGrayFromRgb555(int32_t cellX, int32_t cellY, float s, const TokenWarpParams* params);
uint8_t AreaAverageGrayFromGray8(int32_t cellX, int32_t cellY, float s, const TokenWarpParams* params);
// out[0..2] = blue, green, red.
void AreaAverageRgbFromRgb24(int32_t cellX, int32_t cellY, float s, const TokenWarpParams* params, uint8_t* out);
void AreaAverageRgbFromRgb555(int32_t cellX, int32_t cellY, float s, const TokenWarpParams* params, uint8_t* out);
void AreaAverageRgbFromPalette(int32_t cellX, int32_t cellY, float s, const TokenWarpParams* params, uint8_t* out);

// ---- Source pixel values shared by the samplers and the warp ----------------
// Grey of a B, G, R pixel by the grey-copy weights.
inline uint8_t GrayOfBgr(uint32_t b, uint32_t g, uint32_t r) {
  return static_cast<uint8_t>((19595u * r + 38470u * g + 7471u * b) >> 16);
}
// Blue, green, red of a little-endian 5:5:5 pixel, each 5-bit channel times 8.
inline void BgrOf555(const uint8_t* p, uint32_t* bgr) {
  const uint32_t v = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8);
  bgr[0] = 8 * (v & 31u);
  bgr[1] = 8 * ((v >> 5) & 31u);
  bgr[2] = 8 * ((v >> 10) & 31u);
}
// The source pixel in column i of row j (rows from the top).
inline const uint8_t* SourcePixel(const TokenWarpParams* p, int64_t i, int64_t j, int32_t bytesPerPixel) {
  return p->srcPixels + (static_cast<int64_t>(p->srcHeight) - 1 - j) * p->srcStride + i * bytesPerPixel;
}
