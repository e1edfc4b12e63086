// Cell-average samplers of the exposure token: the area-weighted average of
// one source cell of s x s pixels (s >= 1), per source depth and token kind.
#include <algorithm>
#include <cmath>

#include "src/token/exposure_token.h"

namespace {

// Sums the cell's pixels weighted by coverage in single-precision totals,
// in the order the token has always used (the top row's sum scaled by its
// coverage, then each full row, then the bottom row), and writes the
// rounded averages. value(pixel, channels) gives a pixel's channel values.
// Columns and rows past the source, or with zero coverage, are not read.
template <int Channels, typename Value>
void AreaAverage(int32_t cellX, int32_t cellY, float s, const TokenWarpParams* p, int32_t bytesPerPixel,
                 Value value, uint8_t* out) {
  // The products in double, then rounded once: a cell index above 2^24 is
  // not a float, and rounding it first would move the cell.
  const float x0 = static_cast<float>(static_cast<double>(cellX) * s);
  const float x1 = x0 + s;
  const float y0 = static_cast<float>(static_cast<double>(cellY) * s);
  const float y1 = y0 + s;
  const int64_t ix0 = static_cast<int64_t>(x0);
  const int64_t ix1 = static_cast<int64_t>(x1);
  const int64_t iy0 = static_cast<int64_t>(y0);
  const int64_t iy1 = static_cast<int64_t>(y1);
  const double wL = static_cast<double>(ix0 + 1) - x0;
  const double wR = static_cast<double>(x1) - static_cast<double>(ix1);
  const double wT = static_cast<double>(iy0 + 1) - y0;
  const double wB = static_cast<double>(y1) - static_cast<double>(iy1);
  const int64_t lastColumn = std::min<int64_t>(ix1, static_cast<int64_t>(p->srcWidth) - 1);
  const int64_t lastRow = std::min<int64_t>(iy1, static_cast<int64_t>(p->srcHeight) - 1);

  // Adds row j's weighted pixels, each times rowWeight, to sums.
  auto addRow = [&](int64_t j, double rowWeight, float* sums) {
    for (int64_t i = ix0; i <= lastColumn; ++i) {
      const double weight = i == ix0 ? wL : (i == ix1 ? wR : 1.0);
      if (weight <= 0.0) continue;
      uint32_t v[3] = {0, 0, 0};
      value(SourcePixel(p, i, j, bytesPerPixel), v);
      for (int c = 0; c < Channels; ++c)
        sums[c] = static_cast<float>(sums[c] + static_cast<double>(v[c]) * weight * rowWeight);
    }
  };

  float total[Channels] = {};
  if (iy0 <= lastRow) {
    float top[Channels] = {};
    addRow(iy0, 1.0, top);
    for (int c = 0; c < Channels; ++c) total[c] = static_cast<float>(top[c] * wT);
  }
  for (int64_t j = iy0 + 1; j < iy1 && j <= lastRow; ++j) addRow(j, 1.0, total);
  if (iy1 > iy0 && iy1 <= lastRow && wB > 0.0) addRow(iy1, wB, total);

  const double area = static_cast<double>(s) * static_cast<double>(s);
  for (int c = 0; c < Channels; ++c) {
    const double average = std::trunc(total[c] / area + 0.5);
    out[c] = static_cast<uint8_t>(std::clamp(average, 0.0, 255.0));
  }
}

void GrayOfRgb24(const uint8_t* pixel, uint32_t* v) { v[0] = GrayOfBgr(pixel[0], pixel[1], pixel[2]); }
void GrayOf555(const uint8_t* pixel, uint32_t* v) {
  uint32_t bgr[3];
  BgrOf555(pixel, bgr);
  v[0] = GrayOfBgr(bgr[0], bgr[1], bgr[2]);
}
void ByteOf(const uint8_t* pixel, uint32_t* v) { v[0] = pixel[0]; }
void BgrOfRgb24(const uint8_t* pixel, uint32_t* v) {
  v[0] = pixel[0];
  v[1] = pixel[1];
  v[2] = pixel[2];
}

}  // namespace

uint8_t AreaAverageGrayFromRgb24(int32_t cellX, int32_t cellY, float s, const TokenWarpParams* params) {
  uint8_t grey = 0;
  AreaAverage<1>(cellX, cellY, s, params, 3, GrayOfRgb24, &grey);
  return grey;
}

uint8_t AreaAverageGrayFromRgb555(int32_t cellX, int32_t cellY, float s, const TokenWarpParams* params) {
  uint8_t grey = 0;
  AreaAverage<1>(cellX, cellY, s, params, 2, GrayOf555, &grey);
  return grey;
}

uint8_t AreaAverageGrayFromGray8(int32_t cellX, int32_t cellY, float s, const TokenWarpParams* params) {
  uint8_t grey = 0;
  AreaAverage<1>(cellX, cellY, s, params, 1, ByteOf, &grey);
  return grey;
}

void AreaAverageRgbFromRgb24(int32_t cellX, int32_t cellY, float s, const TokenWarpParams* params, uint8_t* out) {
  AreaAverage<3>(cellX, cellY, s, params, 3, BgrOfRgb24, out);
}

void AreaAverageRgbFromRgb555(int32_t cellX, int32_t cellY, float s, const TokenWarpParams* params, uint8_t* out) {
  AreaAverage<3>(cellX, cellY, s, params, 2, BgrOf555, out);
}

void AreaAverageRgbFromPalette(int32_t cellX, int32_t cellY, float s, const TokenWarpParams* params, uint8_t* out) {
  const RGBQUAD* palette = params->palette;
  AreaAverage<3>(cellX, cellY, s, params, 1,
                 [palette](const uint8_t* pixel, uint32_t* v) {
                   if (palette == nullptr) {
                     v[0] = v[1] = v[2] = pixel[0];
                     return;
                   }
                   const RGBQUAD& entry = palette[pixel[0]];
                   v[0] = entry.rgbBlue;
                   v[1] = entry.rgbGreen;
                   v[2] = entry.rgbRed;
                 },
                 out);
}
