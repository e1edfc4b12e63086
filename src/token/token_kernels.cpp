// The four token kernels share one walk over the token (Walk) and differ in
// their sampler: grey samples keep products and sums in double precision,
// colour samples round every product and partial sum to single precision,
// channel by channel. The results of both are fixed bit for bit by those
// rules, so tokens are reproducible across builds.
#include "src/token/token_kernels.h"

#include <algorithm>
#include <cmath>

#include "src/token/token_grey_spline.h"

namespace {

constexpr int64_t kM = kTokenBorderMargin;

// Band clamp of the in-bounds kernels: above the band becomes its last index,
// else below it its first. For sources under 3 pixels the band lies outside
// the image; the second clamp keeps the read inside.
int64_t ClampToBand(int64_t i, int64_t size) {
  if (i > size - kM - 1) {
    i = size - kM - 1;
  } else if (i < kM) {
    i = kM;
  }
  return std::clamp<int64_t>(i, 0, size - 1);
}

// Where a sample sits: the truncated position and its fractions.
struct Position {
  int64_t ix;
  int64_t iy;
  float fx;
  float fy;
};

bool BilinearInside(const Position& p, int64_t w, int64_t h) {
  return p.ix >= kM && p.ix + kM + 1 < w && p.iy >= kM && p.iy + kM + 1 < h;
}

bool SplineInside(const Position& p, int64_t w, int64_t h) {
  return p.ix - kM - 1 >= 0 && p.ix + kM + 2 < w && p.iy - kM - 1 >= 0 && p.iy + kM + 2 < h;
}

// q(t) = t^3 for t > 0, else 0, rounded to single precision.
inline float Cube(float t) { return t > 0.0f ? t * (t * t) : 0.0f; }

inline float SplineWeight(float x) {
  const double sum = static_cast<double>(Cube(x + 2.0f)) - 4.0 * Cube(x + 1.0f) + 6.0 * Cube(x) - 4.0 * Cube(x - 1.0f);
  return static_cast<float>(sum * static_cast<double>(1.0f / 6.0f));
}

// The 16 weights of one B-spline sample, rows j = -1..2 outer, columns
// i = -1..2 inner.
struct SplineWeights {
  float w[4][4];
  void Set(const Position& p) {
    float wx[4];
    float wy[4];
    for (int k = 0; k < 4; ++k) {
      wx[k] = SplineWeight(p.fx - static_cast<float>(k - 1));
      wy[k] = SplineWeight(static_cast<float>(k - 1) - p.fy);
    }
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i) w[j][i] = wy[j] * wx[i];
  }
};

// Grey source: one byte a pixel.
struct GreySampler {
  using Pixel = uint8_t;
  const uint8_t* source;
  int64_t stride;  // bytes from one row to the next
  int64_t width;
  int64_t height;

  double P(int64_t x, int64_t y) const { return source[y * stride + x]; }

  uint8_t Bilinear(const Position& p) const {
    const double gx = static_cast<float>(1.0f - p.fx);
    const double gy = static_cast<float>(1.0f - p.fy);
    const double fx = p.fx;
    const double fy = p.fy;
    const double v = gy * (gx * P(p.ix, p.iy) + fx * P(p.ix + 1, p.iy)) +
                     fy * (gx * P(p.ix, p.iy + 1) + fx * P(p.ix + 1, p.iy + 1));
    return static_cast<uint8_t>(TruncToInt32(v));
  }

  GreySplineFunction spline;  // the eight-sample form

  // B-spline samples of n positions at once. Each sample's running sum is
  // rounded to single precision after every tap, a chain of dependent steps;
  // several samples side by side let those chains overlap. Full batches go
  // to the eight-lane forms.
  static constexpr int kLanes = GreySplineBatch::kLanes;
  template <int n>
  void Spline(const Position* p, uint8_t* const* out) const {
    if constexpr (n == kLanes) {
      GreySplineBatch batch;
      batch.stride = stride;
      for (int k = 0; k < n; ++k) {
        batch.corner[k] = source + (p[k].iy - 1) * stride + (p[k].ix - 1);
        batch.fx[k] = p[k].fx;
        batch.fy[k] = p[k].fy;
        batch.out[k] = out[k];
      }
      spline(batch);
      return;
    }
    SplineWeights weights[n];
    const uint8_t* corner[n];
    float sum[n];
    for (int k = 0; k < n; ++k) {
      weights[k].Set(p[k]);
      corner[k] = source + (p[k].iy - 1) * stride + (p[k].ix - 1);
      sum[k] = 0.0f;
    }
    // Fully unrolled so that the sums stay in registers.
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j)
#pragma GCC unroll 4
      for (int i = 0; i < 4; ++i)
#pragma GCC unroll 4
        for (int k = 0; k < n; ++k)
          sum[k] = static_cast<float>(sum[k] + static_cast<double>(weights[k].w[j][i]) * corner[k][j * stride + i]);
    for (int k = 0; k < n; ++k) *out[k] = static_cast<uint8_t>(TruncToInt32(sum[k]));
  }

  // 3-tap averages of the border replacement; the truncated third of an
  // integer sum equals the integer quotient.
  uint8_t RowAverage(int64_t x, int64_t y) const {
    const int v = source[y * stride + x - 1] + source[y * stride + x] + source[y * stride + x + 1];
    return static_cast<uint8_t>(v / 3);
  }
  uint8_t ColumnAverage(int64_t x, int64_t y) const {
    const int v = source[(y + 1) * stride + x] + source[y * stride + x] + source[(y - 1) * stride + x];
    return static_cast<uint8_t>(v / 3);
  }
  uint8_t At(int64_t x, int64_t y) const { return source[y * stride + x]; }
};

// Colour source: three channels computed separately in single precision.
// The pixels are a window of the source: pixel (x, y) of the whole source is
// window[offset + y * stride + x].
struct ColourSampler {
  using Pixel = Pixel3;
  const Pixel3* window;
  int64_t offset;
  int64_t stride;
  int64_t width;  // of the whole source
  int64_t height;

  static float Channel(const Pixel3& px, int c) {
    return static_cast<float>(c == 0 ? px.byte0 : (c == 1 ? px.byte1 : px.byte2));
  }
  const Pixel3& Px(int64_t x, int64_t y) const { return window[offset + y * stride + x]; }

  Pixel3 Bilinear(const Position& p) const {
    const float gx = 1.0f - p.fx;
    const float gy = 1.0f - p.fy;
    const Pixel3& p00 = Px(p.ix, p.iy);
    const Pixel3& p10 = Px(p.ix + 1, p.iy);
    const Pixel3& p01 = Px(p.ix, p.iy + 1);
    const Pixel3& p11 = Px(p.ix + 1, p.iy + 1);
    float v[3];
    for (int c = 0; c < 3; ++c)
      v[c] = gy * (gx * Channel(p00, c) + p.fx * Channel(p10, c)) + p.fy * (gx * Channel(p01, c) + p.fx * Channel(p11, c));
    Pixel3 out;
    out.FromFloats(v);
    return out;
  }

  // As the grey sampler's; three channels already give three chains.
  static constexpr int kLanes = 2;
  template <int n>
  void Spline(const Position* p, Pixel3* const* out) const {
    SplineWeights weights[n];
    float v[n][3];
    for (int k = 0; k < n; ++k) {
      weights[k].Set(p[k]);
      v[k][0] = v[k][1] = v[k][2] = 0.0f;
    }
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i)
        for (int k = 0; k < n; ++k) {
          const Pixel3& px = Px(p[k].ix + i - 1, p[k].iy + j - 1);
          const float w = weights[k].w[j][i];
          for (int c = 0; c < 3; ++c) v[k][c] = v[k][c] + w * Channel(px, c);
        }
    for (int k = 0; k < n; ++k) out[k]->FromFloats(v[k]);
  }

  static Pixel3 Average(const Pixel3& a, const Pixel3& b, const Pixel3& c) {
    Pixel3 out;
    out.byte0 = static_cast<uint8_t>((a.byte0 + b.byte0 + c.byte0) / 3);
    out.byte1 = static_cast<uint8_t>((a.byte1 + b.byte1 + c.byte1) / 3);
    out.byte2 = static_cast<uint8_t>((a.byte2 + b.byte2 + c.byte2) / 3);
    return out;
  }
  Pixel3 RowAverage(int64_t x, int64_t y) const { return Average(Px(x + 1, y), Px(x, y), Px(x - 1, y)); }
  Pixel3 ColumnAverage(int64_t x, int64_t y) const { return Average(Px(x, y + 1), Px(x, y), Px(x, y - 1)); }
  Pixel3 At(int64_t x, int64_t y) const { return Px(x, y); }
};

// Value of the in-bounds kernels where the sample's neighbourhood leaves the
// band. columnGood / rowGood: the neighbourhood's columns (rows) lie in it.
template <typename Sampler>
typename Sampler::Pixel Replace(const Sampler& s, const Position& p, bool columnGood, bool rowGood) {
  if (columnGood) return s.RowAverage(p.ix, ClampToBand(p.iy, s.height));
  if (rowGood) return s.ColumnAverage(ClampToBand(p.ix, s.width), p.iy);
  return s.At(ClampToBand(p.ix, s.width), ClampToBand(p.iy, s.height));
}

// The position walk's arithmetic, shared by the kernels and TokenSourceReach:
// the steps along a token row, and the source point where row y starts.
struct Steps {
  float a;
  float b;
};
Steps StepsOf(float scale, float angle) {
  return {static_cast<float>(std::cos(static_cast<double>(angle)) * scale),
          static_cast<float>(std::sin(static_cast<double>(angle)) * scale)};
}
inline float RowStartX(float originX, int32_t y, const Steps& st) {
  return static_cast<float>(originX - static_cast<double>(y) * st.b);
}
inline float RowStartY(float originY, int32_t y, const Steps& st) {
  return static_cast<float>(static_cast<double>(y) * st.a + originY);
}

// Walks the token rows top-down, building each position by single-precision
// additions from the row start, and samples it. B-spline samples inside the
// band are gathered and computed Sampler::kLanes at a time.
template <typename Sampler, bool kBordered>
void Walk(const Sampler& s, typename Sampler::Pixel* destination, int32_t width, int32_t height, float originX,
          float originY, float scale, float angle, typename Sampler::Pixel fill) {
  using Pixel = typename Sampler::Pixel;
  constexpr int kLanes = Sampler::kLanes;
  const Steps steps = StepsOf(scale, angle);
  const float a = steps.a;
  const float b = steps.b;
  // Both ends belong to the bilinear range, and so does a scale that is not a number.
  const bool spline = scale > 2.0f || scale < 0.5f;
  const int64_t w = s.width;
  const int64_t h = s.height;
  Position held[kLanes];
  Pixel* target[kLanes];
  int pending = 0;
  for (int32_t y = 0; y < height; ++y) {
    float sx = RowStartX(originX, y, steps);
    float sy = RowStartY(originY, y, steps);
    Pixel* row = destination + static_cast<int64_t>(y) * width;
    for (int32_t x = 0; x < width; ++x) {
      Position p;
      p.ix = TruncToInt32(sx);
      p.iy = TruncToInt32(sy);
      p.fx = static_cast<float>(static_cast<double>(sx) - static_cast<double>(p.ix));
      p.fy = static_cast<float>(static_cast<double>(sy) - static_cast<double>(p.iy));
      if (spline) {
        if (SplineInside(p, w, h)) {
          held[pending] = p;
          target[pending] = &row[x];
          if (++pending == kLanes) {
            s.template Spline<kLanes>(held, target);
            pending = 0;
          }
        } else if (kBordered) {
          row[x] = fill;
        } else {
          row[x] = Replace(s, p, p.ix - 1 > kM && p.ix + kM + 2 < w, p.iy - 1 > kM && p.iy + kM + 2 < h);
        }
      } else {
        if (BilinearInside(p, w, h)) {
          row[x] = s.Bilinear(p);
        } else if (kBordered) {
          row[x] = fill;
        } else {
          row[x] = Replace(s, p, p.ix > kM && p.ix + kM + 1 < w, p.iy > kM && p.iy + kM + 1 < h);
        }
      }
      sx = sx + a;
      sy = sy + b;
    }
  }
  for (int k = 0; k < pending; ++k) s.template Spline<1>(&held[k], &target[k]);
}

// Bounds of the source pixels one coordinate of the walk can read, from the
// least and greatest truncated positions: samples read from one before to two
// after the position, replacements at the band clamp of it (monotone in the
// position for sources of 5 pixels and more).
void ReachAlong(int64_t least, int64_t greatest, int64_t size, int32_t* first, int32_t* count) {
  const int64_t lo = std::max<int64_t>(0, std::min(least - 1, ClampToBand(least, size)));
  const int64_t hi = std::min<int64_t>(size - 1, std::max(greatest + 2, ClampToBand(greatest, size)));
  *first = static_cast<int32_t>(lo);
  *count = static_cast<int32_t>(hi - lo + 1);
}

}  // namespace

TokenSourceRect TokenSourceReach(int32_t sourceWidth, int32_t sourceHeight, int32_t width, int32_t height,
                                 float originX, float originY, float scale, float angle) {
  const TokenSourceRect whole{0, 0, sourceWidth, sourceHeight};
  if (width < 1 || height < 1 || sourceWidth < 5 || sourceHeight < 5) return whole;
  const Steps steps = StepsOf(scale, angle);
  if (!std::isfinite(steps.a) || !std::isfinite(steps.b)) return whole;
  // Along a row each coordinate moves by one constant step, and rounding is
  // monotone, so its extremes lie at the row's ends. Eight rows at a time,
  // as independent chains of the same additions the kernels make.
  constexpr int kRows = 8;
  float minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
  for (int32_t y0 = 0; y0 < height; y0 += kRows) {
    const int rows = static_cast<int>(std::min<int32_t>(kRows, height - y0));
    float sx[kRows];
    float sy[kRows];
    for (int r = 0; r < kRows; ++r) {
      const int32_t y = y0 + std::min(r, rows - 1);
      sx[r] = RowStartX(originX, y, steps);
      sy[r] = RowStartY(originY, y, steps);
    }
    for (int r = 0; r < rows; ++r) {
      if (!std::isfinite(sx[r]) || !std::isfinite(sy[r])) return whole;
      minX = std::min(minX, sx[r]);
      maxX = std::max(maxX, sx[r]);
      minY = std::min(minY, sy[r]);
      maxY = std::max(maxY, sy[r]);
    }
    for (int32_t x = 1; x < width; ++x)
      for (int r = 0; r < kRows; ++r) {
        sx[r] = sx[r] + steps.a;
        sy[r] = sy[r] + steps.b;
      }
    for (int r = 0; r < rows; ++r) {
      minX = std::min(minX, sx[r]);
      maxX = std::max(maxX, sx[r]);
      minY = std::min(minY, sy[r]);
      maxY = std::max(maxY, sy[r]);
    }
  }
  // Positions that truncate to the most negative integer (not finite, or
  // beyond 32 bits) break the monotone bound: take the whole source.
  constexpr float kLimit = 2147483520.0f;  // the largest float below 2^31
  if (!(minX >= -kLimit && maxX <= kLimit && minY >= -kLimit && maxY <= kLimit)) return whole;
  TokenSourceRect r;
  ReachAlong(TruncToInt32(minX), TruncToInt32(maxX), sourceWidth, &r.left, &r.width);
  ReachAlong(TruncToInt32(minY), TruncToInt32(maxY), sourceHeight, &r.top, &r.height);
  return r;
}

int32_t TruncToInt32(double v) {
  if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(v);
}

float CubicBSplineWeight(float x) { return SplineWeight(x); }

void TokenKernelGrayRows(const uint8_t* source, int64_t stride, int32_t sourceWidth, int32_t sourceHeight,
                         uint8_t* destination, int32_t width, int32_t height, float originX, float originY, float scale,
                         float angle, const uint8_t* fill) {
  const GreySampler s{source, stride, sourceWidth, sourceHeight, ChosenGreySpline()};
  if (fill != nullptr) {
    Walk<GreySampler, true>(s, destination, width, height, originX, originY, scale, angle, *fill);
  } else {
    Walk<GreySampler, false>(s, destination, width, height, originX, originY, scale, angle, 0);
  }
}

void TokenKernelRgbWindow(const Pixel3* window, const TokenSourceRect& rect, int32_t sourceWidth,
                          int32_t sourceHeight, Pixel3* destination, int32_t width, int32_t height, float originX,
                          float originY, float scale, float angle, const Pixel3* fill) {
  const ColourSampler s{window, -(static_cast<int64_t>(rect.top) * rect.width + rect.left), rect.width, sourceWidth,
                        sourceHeight};
  if (fill != nullptr) {
    Walk<ColourSampler, true>(s, destination, width, height, originX, originY, scale, angle, *fill);
  } else {
    Walk<ColourSampler, false>(s, destination, width, height, originX, originY, scale, angle, Pixel3{});
  }
}

void TokenKernelGray(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, uint8_t* destination,
                     int32_t width, int32_t height, float originX, float originY, float scale, float angle) {
  TokenKernelGrayRows(source, sourceWidth, sourceWidth, sourceHeight, destination, width, height, originX, originY,
                      scale, angle, nullptr);
}

void TokenKernelGrayBordered(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, uint8_t* destination,
                             int32_t width, int32_t height, float originX, float originY, float scale, float angle,
                             uint8_t fill) {
  TokenKernelGrayRows(source, sourceWidth, sourceWidth, sourceHeight, destination, width, height, originX, originY,
                      scale, angle, &fill);
}

void TokenKernelRgb(const Pixel3* source, int32_t sourceWidth, int32_t sourceHeight, Pixel3* destination,
                    int32_t width, int32_t height, float originX, float originY, float scale, float angle) {
  TokenKernelRgbWindow(source, {0, 0, sourceWidth, sourceHeight}, sourceWidth, sourceHeight, destination, width,
                       height, originX, originY, scale, angle, nullptr);
}

void TokenKernelRgbBordered(const Pixel3* source, int32_t sourceWidth, int32_t sourceHeight, Pixel3* destination,
                            int32_t width, int32_t height, float originX, float originY, float scale, float angle,
                            Pixel3 fill) {
  TokenKernelRgbWindow(source, {0, 0, sourceWidth, sourceHeight}, sourceWidth, sourceHeight, destination, width,
                       height, originX, originY, scale, angle, &fill);
}
