// CDibImage::Warp: resampling through the similarity transform fixed by two
// point pairs.
#include <cmath>
#include <cstring>

#include "src/image/dib_image.h"
#include "src/image/geometry.h"

namespace {

// Source position of output pixel (x, y): sx = A*x - B*y + Cx,
// sy = B*x + A*y + Cy, the four values held in single precision.
struct Similarity {
  float a;
  float b;
  float cx;
  float cy;
};

// A vertical segment counts as angle 0, also when it points up or down.
double AngleOf(double dx, double dy) { return dx != 0.0 ? std::atan2(dy, dx) : 0.0; }

// Set-up for a 24-bit source: integer differences, double lengths. The
// differences and squares are formed wide, so segments of any length work.
Similarity ColourSimilarity(int32_t p1x, int32_t p1y, int32_t p2x, int32_t p2y, int32_t q1x, int32_t q1y,
                            int32_t q2x, int32_t q2y) {
  const double dpx = static_cast<double>(static_cast<int64_t>(p2x) - p1x);
  const double dpy = static_cast<double>(static_cast<int64_t>(p2y) - p1y);
  const double dqx = static_cast<double>(static_cast<int64_t>(q2x) - q1x);
  const double dqy = static_cast<double>(static_cast<int64_t>(q2y) - q1y);
  const double ratio = std::sqrt(dpx * dpx + dpy * dpy) / std::sqrt(dqx * dqx + dqy * dqy);
  const double theta = AngleOf(dpx, dpy) - AngleOf(dqx, dqy);
  Similarity s{};
  s.a = static_cast<float>(ratio * std::cos(theta));
  s.b = static_cast<float>(ratio * std::sin(theta));
  const double fq1x = static_cast<float>(q1x);
  const double fq1y = static_cast<float>(q1y);
  s.cx = static_cast<float>(static_cast<double>(p1x) - s.a * fq1x + s.b * fq1y);
  s.cy = static_cast<float>(static_cast<double>(p1y) - s.b * fq1x - s.a * fq1y);
  return s;
}

// Set-up for an 8-bit source: every intermediate is held in single precision.
Similarity IndexSimilarity(int32_t p1x, int32_t p1y, int32_t p2x, int32_t p2y, int32_t q1x, int32_t q1y,
                           int32_t q2x, int32_t q2y) {
  const float fp1x = static_cast<float>(p1x), fp1y = static_cast<float>(p1y);
  const float fp2x = static_cast<float>(p2x), fp2y = static_cast<float>(p2y);
  const float fq1x = static_cast<float>(q1x), fq1y = static_cast<float>(q1y);
  const float fq2x = static_cast<float>(q2x), fq2y = static_cast<float>(q2y);
  const float dpx = fp2x - fp1x, dpy = fp2y - fp1y;
  const float dqx = fq2x - fq1x, dqy = fq2y - fq1y;
  const auto length = [](float dx, float dy) {
    return static_cast<float>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
  };
  const float ratio = static_cast<float>(static_cast<double>(length(dpx, dpy)) / length(dqx, dqy));
  const double theta = AngleOf(dpx, dpy) - AngleOf(dqx, dqy);
  Similarity s{};
  s.a = static_cast<float>(static_cast<double>(ratio) * static_cast<float>(std::cos(theta)));
  s.b = static_cast<float>(static_cast<double>(ratio) * static_cast<float>(std::sin(theta)));
  s.cx = static_cast<float>(static_cast<double>(fp1x) - static_cast<double>(s.a) * fq1x +
                            static_cast<double>(s.b) * fq1y);
  s.cy = static_cast<float>(static_cast<double>(fp1y) - static_cast<double>(s.b) * fq1x -
                            static_cast<double>(s.a) * fq1y);
  return s;
}

struct Source {
  const uint8_t* bits;
  int64_t stride;
  int32_t width;
  int32_t height;
  const RGBQUAD* palette;
};

// The bilinear sample at a position inside the source; the neighbour
// beyond the last column or row is replaced by the pixel itself, so nothing
// outside the image is read. SourceBytes is 3 (B, G, R) or 1 (an index).
template <int SourceBytes>
void Sample(const Source& src, int32_t ix, int32_t iy, float sx, float sy, uint8_t* samples) {
  const float fx = static_cast<float>(static_cast<double>(sx) - ix);
  const float fy = static_cast<float>(static_cast<double>(sy) - iy);
  const float gx = 1.0f - fx;
  const float gy = 1.0f - fy;
  const uint8_t* row0 = src.bits + (src.height - 1 - iy) * src.stride;
  const uint8_t* row1 = iy < src.height - 1 ? row0 - src.stride : row0;
  const int64_t c0 = static_cast<int64_t>(ix) * SourceBytes;
  const int64_t c1 = ix < src.width - 1 ? c0 + SourceBytes : c0;
  if constexpr (SourceBytes == 3) {
    const double w00 = static_cast<float>(static_cast<double>(gy) * gx);
    const double w10 = static_cast<float>(static_cast<double>(gy) * fx);
    const double w01 = static_cast<float>(static_cast<double>(gx) * fy);
    const double w11 = static_cast<float>(static_cast<double>(fy) * fx);
    for (int k = 0; k < 3; ++k) {
      const double v = w00 * row0[c0 + k] + w10 * row0[c1 + k] + w01 * row1[c0 + k] + w11 * row1[c1 + k] + 0.5;
      samples[k] = static_cast<uint8_t>(static_cast<int32_t>(v));
    }
  } else {
    const double v = static_cast<double>(gx) * gy * row0[c0] + static_cast<double>(fx) * gy * row0[c1] +
                     static_cast<double>(gx) * fy * row1[c0] + static_cast<double>(fx) * fy * row1[c1] + 0.5;
    samples[0] = static_cast<uint8_t>(static_cast<int32_t>(v));
  }
}

// Writes one output pixel from the samples of a source pixel.
template <int SourceBytes, int OutputBytes>
void Store(const Source& src, const uint8_t* s, uint8_t* out) {
  if constexpr (SourceBytes == 3 && OutputBytes == 3) {
    out[0] = s[0];
    out[1] = s[1];
    out[2] = s[2];
  } else if constexpr (SourceBytes == 3) {
    out[0] = static_cast<uint8_t>((19595u * s[2] + 7471u * s[0] + 38470u * s[1]) >> 16);
  } else if constexpr (OutputBytes == 3) {
    const RGBQUAD& p = src.palette[s[0]];
    out[0] = p.rgbBlue;
    out[1] = p.rgbGreen;
    out[2] = p.rgbRed;
  } else {
    out[0] = s[0];
  }
}

// One pass over the output in storage order (top row first, packed).
// Positions left of or above the image (sx < 0, sy < 0) count as outside,
// like those right of or below it.
template <int SourceBytes, int OutputBytes>
void WalkOutput(const Source& src, const Similarity& t, int32_t width, int32_t height, const uint8_t* fillPixel,
                uint8_t* out) {
  for (int32_t row = 0; row < height; ++row) {
    const double y = row;
    const double yB = y * t.b;
    const double yA = y * t.a;
    for (int32_t col = 0; col < width; ++col, out += OutputBytes) {
      const double x = col;
      const float sx = static_cast<float>((x * t.a - yB) + t.cx);
      const float sy = static_cast<float>((x * t.b + yA) + t.cy);
      const int32_t ix = TruncToInt32(sx);
      const int32_t iy = TruncToInt32(sy);
      if (!(sx >= 0.0f) || !(sy >= 0.0f) || ix < 0 || iy < 0 || ix > src.width - 1 || iy > src.height - 1) {
        std::memcpy(out, fillPixel, OutputBytes);
        continue;
      }
      uint8_t samples[3];
      Sample<SourceBytes>(src, ix, iy, sx, sy, samples);
      Store<SourceBytes, OutputBytes>(src, samples, out);
    }
  }
}

}  // namespace

int32_t CDibImage::Warp(SafeArrayBuffer* out, int32_t width, int32_t height, int32_t bitCount, int32_t p1x,
                        int32_t p1y, int32_t p2x, int32_t p2y, int32_t q1x, int32_t q1y, int32_t q2x, int32_t q2y,
                        uint32_t fill) {
  if (out == nullptr || width < 1 || height < 1 || width > kMaxWarpSide || height > kMaxWarpSide) return 0;
  // The byte count, checked against its limit before the multiplication by
  // the bit count, which could pass 64 bits.
  const int64_t count = static_cast<int64_t>(width) * height;
  if (bitCount < 1 || count > (static_cast<int64_t>(INT32_MAX) * 8 + 7) / bitCount) return 0;
  const int64_t n = count * bitCount / 8;
  if (n < 1) return 0;

  SafeArrayBuffer result;
  result.CreateOneDim(VT_UI1, static_cast<UINT>(n), nullptr, 0);
  if (!result.HasArray()) return 0;
  out->UnlockCompletely();
  out->Clear();
  result.Detach(&out->value);

  if ((bitCount != 24 && bitCount != 8) || header == nullptr) return 0;
  const int32_t sourceBits = header->biBitCount;
  if (sourceBits != 24 && sourceBits != 8) return 0;
  Source src{bits, Stride(), GetWidth(), GetHeight(), palette};
  if (src.width < 1 || src.height < 1) {
    src.width = 0;  // no pixels: every output pixel gets the fill
    src.height = 0;
  } else if (bits == nullptr) {
    return 0;
  }

  const Similarity t = sourceBits == 24 ? ColourSimilarity(p1x, p1y, p2x, p2y, q1x, q1y, q2x, q2y)
                                        : IndexSimilarity(p1x, p1y, p2x, p2y, q1x, q1y, q2x, q2y);
  const uint8_t fillPixel[3] = {
      bitCount == 8 ? FillGrey(fill) : static_cast<uint8_t>(fill & 0xFF),
      static_cast<uint8_t>((fill >> 8) & 0xFF),
      static_cast<uint8_t>((fill >> 16) & 0xFF),
  };
  auto* pixels = static_cast<uint8_t*>(out->value.parray->pvData);
  if (sourceBits == 24 && bitCount == 24) WalkOutput<3, 3>(src, t, width, height, fillPixel, pixels);
  if (sourceBits == 24 && bitCount == 8) WalkOutput<3, 1>(src, t, width, height, fillPixel, pixels);
  if (sourceBits == 8 && bitCount == 24) WalkOutput<1, 3>(src, t, width, height, fillPixel, pixels);
  if (sourceBits == 8 && bitCount == 8) WalkOutput<1, 1>(src, t, width, height, fillPixel, pixels);
  return 1;
}
