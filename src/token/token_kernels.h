// Token resampling kernels: every token pixel is carried through the face's
// origin, scale and angle into the source and sampled there, bilinearly while
// 0.5 <= scale <= 2, by a 4 x 4 cubic B-spline otherwise.
//
// Images are packed top-down rows. Every kernel stays inside the valid band
// of the source (columns and rows kTokenBorderMargin to size - 1 - margin).
// The in-bounds kernels replace samples that would need pixels outside the
// band by values from the band's edge; the bordered kernels write the fill
// there. Kernels write all width x height destination pixels, allocate
// nothing and never read outside the source, whatever the geometry.
#pragma once

#include <cstdint>

#include "src/image/pixel3.h"

constexpr int32_t kTokenBorderMargin = 2;

// Truncation toward zero to 32 bits; a value that is not a number or does not
// fit truncates to the most negative 32-bit integer.
int32_t TruncToInt32(double v);

// The cubic B-spline on -2 <= x <= 2 (the kernels' range): 2/3 at 0, 1/6 at
// +-1, 0 at +-2. The formula holds only on that range.
float CubicBSplineWeight(float x);

// The source pixels a token's kernel can read, in whole-source coordinates
// (left, top, width, height): what the maker copies for the colour kernels.
// The whole source where the walk's positions leave the 32-bit range or are
// not numbers, and for sources under 5 pixels in either direction.
struct TokenSourceRect {
  int32_t left;
  int32_t top;
  int32_t width;
  int32_t height;
};
TokenSourceRect TokenSourceReach(int32_t sourceWidth, int32_t sourceHeight, int32_t width, int32_t height,
                                 float originX, float originY, float scale, float angle);

// The kernels as the maker runs them. Grey: the source's rows stride bytes
// apart (negative for bottom-up rows, source pointing at the top row).
// Colour: window holds the pixels of rect, packed, and the kernel reads
// whole-source pixel (x, y) there, for every (x, y) in the rect that
// TokenSourceReach gives. fill NULL: the in-bounds form, else the bordered
// form with that fill.
void TokenKernelGrayRows(const uint8_t* source, int64_t stride, int32_t sourceWidth, int32_t sourceHeight,
                         uint8_t* destination, int32_t width, int32_t height, float originX, float originY, float scale,
                         float angle, const uint8_t* fill);
void TokenKernelRgbWindow(const Pixel3* window, const TokenSourceRect& rect, int32_t sourceWidth,
                          int32_t sourceHeight, Pixel3* destination, int32_t width, int32_t height, float originX,
                          float originY, float scale, float angle, const Pixel3* fill);

// The four kernels over a whole packed source.
void TokenKernelGray(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, uint8_t* destination,
                     int32_t width, int32_t height, float originX, float originY, float scale, float angle);
void TokenKernelGrayBordered(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, uint8_t* destination,
                             int32_t width, int32_t height, float originX, float originY, float scale, float angle,
                             uint8_t fill);
void TokenKernelRgb(const Pixel3* source, int32_t sourceWidth, int32_t sourceHeight, Pixel3* destination,
                    int32_t width, int32_t height, float originX, float originY, float scale, float angle);
void TokenKernelRgbBordered(const Pixel3* source, int32_t sourceWidth, int32_t sourceHeight, Pixel3* destination,
                            int32_t width, int32_t height, float originX, float originY, float scale, float angle,
                            Pixel3 fill);
