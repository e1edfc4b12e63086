// Values said to be single precision are rounded to float where they are
// formed (Single); the products and sums inside one such expression are
// formed in double precision.
//
// Sums and counts of the statistics are exact (double holds integer sums of
// any plane exactly). A running float sum, as older code used, stops adding
// whole pixel values once it passes 2^24 and gives means that are far off
// for camera-sized images (113 instead of 100 for a uniform 4000 x 3000
// plane); the mean itself is rounded to single precision.
#include "src/image/brightness_engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

float Single(double v) { return static_cast<float>(v); }

constexpr float kBrightnessSpan = 1.7183f;   // e - 1, as a single-precision constant
constexpr float kAutoBrightness = 1.429575f;  // 1 + 0.25 x kBrightnessSpan

// Stored value of a result already clamped to the bounds; a product that is
// not a number (gain base infinite on an all-black plane) is stored as 0.
uint8_t Store(float v) {
  if (!(v >= 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<uint8_t>(v);
}

float Clamp(float v, uint8_t upper, uint8_t lower) {
  if (v > upper) return upper;
  if (v < lower) return lower;
  return v;
}

enum class LevelUse { Measure, Report, ApplyAutomatic, ApplyGiven };

LevelUse UseOf(float level) {
  if (std::isnan(level) || level < -2.0f) return LevelUse::Measure;
  if (level < -1.0f) return LevelUse::Report;
  if (level < 0.0f) return LevelUse::ApplyAutomatic;
  return LevelUse::ApplyGiven;
}

// The inclusive measuring rectangle: negative corners mean the plane's
// edges, corners beyond the plane are pulled onto it, swapped corners
// are put in order.
struct Rect {
  int64_t x0, y0, x1, y1;
  Rect(int32_t width, int32_t height, int32_t ax0, int32_t ay0, int32_t ax1, int32_t ay1) {
    x0 = std::min<int64_t>(std::max(ax0, 0), width - 1);
    y0 = std::min<int64_t>(std::max(ay0, 0), height - 1);
    x1 = ax1 < 0 || ax1 > width - 1 ? width - 1 : ax1;
    y1 = ay1 < 0 || ay1 > height - 1 ? height - 1 : ay1;
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
  }
  int64_t Count() const { return (x1 - x0 + 1) * (y1 - y0 + 1); }
};

template <typename Visit>
void ForEachPixel(uint8_t* plane, int32_t width, const Rect& r, Visit&& visit) {
  for (int64_t y = r.y0; y <= r.y1; ++y) {
    uint8_t* row = plane + y * width;
    for (int64_t x = r.x0; x <= r.x1; ++x) visit(row[x]);
  }
}

float MeanOf(uint8_t* plane, int32_t width, const Rect& r) {
  double sum = 0.0;
  ForEachPixel(plane, width, r, [&](uint8_t p) { sum += p; });
  return Single(sum / static_cast<double>(r.Count()));
}

}  // namespace

float AdjustBrightnessPlane(uint8_t* plane, int32_t width, int32_t height, float level, uint8_t upper, uint8_t lower,
                            int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  if (plane == nullptr || width < 1 || height < 1) return level;
  const Rect r(width, height, x0, y0, x1, y1);
  const float mean = MeanOf(plane, width, r);
  int minimum = 255;
  ForEachPixel(plane, width, r, [&](uint8_t p) { minimum = std::min<int>(minimum, p); });

  const float k = Single(2.0 * upper / (minimum + static_cast<double>(mean)));
  const float measured = Single(std::log(static_cast<double>(Single(1.0 + kBrightnessSpan / static_cast<double>(k)))));
  // Only images whose min + mean lies below upper / 2 are brightened.
  const float automatic = 0.25 * k <= 1.0 ? measured : Single(std::log(static_cast<double>(kAutoBrightness)));

  float applied;
  switch (UseOf(level)) {
    case LevelUse::Measure:
      return measured;
    case LevelUse::Report:
      return automatic;
    case LevelUse::ApplyAutomatic:
      applied = automatic;
      break;
    default:
      applied = level > 10.0f ? 10.0f : level;
  }
  const float e = Single(std::exp(static_cast<double>(applied)));
  const float gain = Single((e - 1.0) / kBrightnessSpan * k);
  ForEachPixel(plane, width, r, [&](uint8_t& p) { p = Store(Clamp(Single(p * static_cast<double>(gain)), upper, lower)); });
  return applied;
}

float AdjustContrastPlane(uint8_t* plane, int32_t width, int32_t height, float level, uint8_t upper, uint8_t lower,
                          int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  if (plane == nullptr || width < 1 || height < 1) return level;
  const Rect r(width, height, x0, y0, x1, y1);
  const float mean = MeanOf(plane, width, r);
  double sumLow = 0.0;
  double sumHigh = 0.0;
  int64_t countLow = 0;
  int64_t countHigh = 0;
  ForEachPixel(plane, width, r, [&](uint8_t p) {
    if (p < mean) {
      sumLow += p;
      ++countLow;
    } else {
      sumHigh += p;
      ++countHigh;
    }
  });
  const float meanLow = countLow > 0 ? Single(sumLow / static_cast<double>(countLow)) : 0.0f;
  const float meanHigh = countHigh > 0 ? Single(sumHigh / static_cast<double>(countHigh)) : 0.0f;

  // Room above the bright group and below the dark one, in steps of 20.
  const float above = Single(Single(static_cast<double>(upper) - meanHigh - 1.0) / 20.0);
  const float below = Single(Single(static_cast<double>(meanLow) - lower - 1.0) / 20.0);
  const float lo = std::min(above, below);
  const float hi = std::max(above, below);
  const float k = lo >= 4.0f ? lo : (hi >= 4.0f ? hi : 1.0f);
  const float measured =
      Single(0.5 * Single(std::log10(static_cast<double>(Single(1.0 + 9.0 / static_cast<double>(k))))));
  // Automatic gain max(k / 4, 1): contrast is only ever raised automatically.
  const double share = std::max(0.25 * k, 1.0) / k;
  const float automatic = Single(std::log10(static_cast<double>(Single(1.0 + share * 9.0))));

  float applied;
  switch (UseOf(level)) {
    case LevelUse::Measure:
      return measured;
    case LevelUse::Report:
      return Single(0.5 * automatic);
    case LevelUse::ApplyAutomatic:
      applied = automatic;
      break;
    default:
      applied = level > 5.0f ? 10.0f : std::min(Single(2.0 * level), 10.0f);
  }
  const float p10 = Single(std::pow(10.0, static_cast<double>(applied)));
  const float gain = Single((p10 - 1.0) / 9.0 * k);
  // p x gain + (1 - gain) x mean, written as mean + gain x (p - mean): with
  // (1 - gain) rounded to single precision the mean itself would not stay
  // once the gain is large, and a flat plane would turn black or white.
  ForEachPixel(plane, width, r, [&](uint8_t& p) {
    p = Store(Clamp(Single(mean + static_cast<double>(gain) * (p - static_cast<double>(mean))), upper, lower));
  });
  return Single(0.5 * applied);
}

ImageEnhancer::~ImageEnhancer() { FreeAll(); }

void ImageEnhancer::AllocWork(int32_t w, int32_t h, int32_t ch) {
  FreeWork();
  const int64_t count = static_cast<int64_t>(w) * h * ch;
  work = new uint8_t[static_cast<size_t>(count)];
  ownsWork = 1;
  width = w;
  height = h;
  channels = ch;
  byteCount = count;
}

void ImageEnhancer::AllocPlanes(int32_t w, int32_t h) {
  FreePlanes();
  const auto count = static_cast<size_t>(static_cast<int64_t>(w) * h);
  ownsPlanes = 1;
  yPlane = new uint8_t[count];
  cbPlane = new uint8_t[count];
  crPlane = new uint8_t[count];
  width = w;
  height = h;
  pixelCount = static_cast<int64_t>(count);
}

void ImageEnhancer::FreeWork() {
  if (ownsWork != 0) delete[] work;
  work = nullptr;
  ownsWork = 0;
}

void ImageEnhancer::FreePlanes() {
  if (ownsPlanes != 0) {
    delete[] yPlane;
    delete[] cbPlane;
    delete[] crPlane;
  }
  yPlane = cbPlane = crPlane = nullptr;
  ownsPlanes = 0;
}

void ImageEnhancer::FreeAll() {
  FreeWork();
  FreePlanes();
}

void ImageEnhancer::CopySource() {
  if (byteCount > 0) std::memcpy(work, source, static_cast<size_t>(byteCount));
}

namespace {

// The conversions' products, one table per coefficient and channel value.
// The sums below add the same double products in the same order as the
// formulas, so the results are bit for bit those of the formulas.
struct ConversionTables {
  double yG[256], yR[256], yB[256];
  double cbB[256], cbG[256], cbR[256];
  double crR[256], crG[256], crB[256];
  double a[256];                                   // 298.082 x (Y - 16), not rounded
  double rCr[256], gCb[256], gCr[256], bCb[256];  // by Cb or Cr byte
  ConversionTables() {
    for (int v = 0; v < 256; ++v) {
      const double d = v;
      yG[v] = 129.057f * d;
      yR[v] = 65.738f * d;
      yB[v] = 25.064f * d;
      cbB[v] = 112.439f * d;
      cbG[v] = 74.494f * d;
      cbR[v] = 37.945f * d;
      crR[v] = 112.439f * d;
      crG[v] = 94.154f * d;
      crB[v] = 18.285f * d;
      a[v] = 298.082f * static_cast<double>(static_cast<float>(v - 16));
      const double c = static_cast<float>(v - 128);
      rCr[v] = 408.583f * c;
      gCb[v] = 100.291f * c;
      gCr[v] = 208.120f * c;
      bCb[v] = 516.411f * c;
    }
  }
};

const ConversionTables& Tables() {
  static const ConversionTables tables;
  return tables;
}

}  // namespace

void ImageEnhancer::RgbToYCbCr() {
  const ConversionTables& t = Tables();
  const int64_t n = byteCount / 3;
  const uint8_t* in = source;
  uint8_t* ys = yPlane;
  uint8_t* cbs = cbPlane;
  uint8_t* crs = crPlane;
  for (int64_t i = 0; i < n; ++i) {
    const uint8_t b = in[3 * i];
    const uint8_t g = in[3 * i + 1];
    const uint8_t r = in[3 * i + 2];
    const float y = Single(t.yG[g] + t.yR[r] + t.yB[b]);
    const float cb = Single(t.cbB[b] - (t.cbG[g] + t.cbR[r]));
    const float cr = Single(t.crR[r] - t.crG[g] - t.crB[b]);
    // Y lies in 16..235 and Cb, Cr in 16..240 for every input.
    ys[i] = static_cast<uint8_t>(y * 0.00390625 + 16.0);
    cbs[i] = static_cast<uint8_t>(cb * 0.00390625 + 128.0);
    crs[i] = static_cast<uint8_t>(128.0 + cr * 0.00390625);
  }
}

namespace {

// Clamped to 0..255 and truncated; the conversion's values are finite.
inline uint8_t ChannelByte(float v) { return static_cast<uint8_t>(std::min(std::max(v, 0.0f), 255.0f)); }

}  // namespace

void ImageEnhancer::YCbCrToRgb() {
  const ConversionTables& t = Tables();
  const uint8_t* ys = yPlane;
  const uint8_t* cbs = cbPlane;
  const uint8_t* crs = crPlane;
  uint8_t* out = work;
  for (int64_t i = 0; i < pixelCount; ++i) {
    const double a = t.a[ys[i]];
    const uint8_t cb = cbs[i];
    const uint8_t cr = crs[i];
    const float r = Single(Single(a + t.rCr[cr]) * 0.00390625);
    const float g = Single(Single((a - t.gCb[cb]) - t.gCr[cr]) * 0.00390625);
    const float b = Single(Single(a + t.bCb[cb]) * 0.00390625);
    out[3 * i] = ChannelByte(b);
    out[3 * i + 1] = ChannelByte(g);
    out[3 * i + 2] = ChannelByte(r);
  }
}

float ImageEnhancer::Run(PlaneOperation operation, const uint8_t* src, int32_t w, int32_t h, int32_t ch,
                         uint8_t** buffer, float level, uint8_t upper, uint8_t lower, int32_t x0, int32_t y0,
                         int32_t x1, int32_t y1) {
  if (ch != 1 && ch != 3) return level;
  source = src;
  if (*buffer == nullptr) {
    AllocWork(w, h, ch);
    *buffer = work;
  } else {
    if (work != *buffer) FreeWork();
    work = *buffer;
    pixelCount = static_cast<int64_t>(w) * h;
    byteCount = pixelCount * ch;
  }
  if (ch == 1) {
    if (source != *buffer) CopySource();
    return operation(work, w, h, level, upper, lower, x0, y0, x1, y1);
  }
  AllocPlanes(w, h);
  RgbToYCbCr();
  // Luma stays in the studio range 16..235 whatever bounds the caller passes.
  const float result = operation(yPlane, w, h, level, std::clamp<uint8_t>(upper, 16, 235),
                                 std::clamp<uint8_t>(lower, 16, 235), x0, y0, x1, y1);
  YCbCrToRgb();
  return result;
}

float ImageEnhancer::Brightness(const uint8_t* src, int32_t w, int32_t h, int32_t ch, uint8_t** buffer, float level,
                                uint8_t upper, uint8_t lower, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  return Run(AdjustBrightnessPlane, src, w, h, ch, buffer, level, upper, lower, x0, y0, x1, y1);
}

float ImageEnhancer::Contrast(const uint8_t* src, int32_t w, int32_t h, int32_t ch, uint8_t** buffer, float level,
                              uint8_t upper, uint8_t lower, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  return Run(AdjustContrastPlane, src, w, h, ch, buffer, level, upper, lower, x0, y0, x1, y1);
}
