// The exposure token: geometry from the two eyes and the bilinear warp over
// a grid of nodes that are computed once per call.
#include "src/token/exposure_token.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Origins are kept well inside i32 so that origin + node offsets cannot
// overflow; eyes that far out put the whole token outside the source anyway.
constexpr double kOriginLimit = 1 << 30;

int32_t ClampToInt32(double v, double limit) {
  if (!(v > -limit)) return static_cast<int32_t>(-limit);  // also NaN
  if (v > limit) return static_cast<int32_t>(limit);
  return static_cast<int32_t>(v);
}

// One value per node for the duration of a warp. The nodes a token pixel can
// reach lie within |tx| + |ty| + 2 of the first token eye's node, since the
// rotation moves no point further than its L1 distance.
class NodeStore {
 public:
  NodeStore(const TokenWarpParams& p, int channels) : channels_(channels) {
    const int32_t tx0 = 28 + (p.outWidth - 80) / 2;
    const int32_t ty0 = 50 + (p.outHeight - 100) / 2;
    reach_ = std::max(tx0, p.outWidth - 1 - tx0) + std::max(ty0, p.outHeight - 1 - ty0) + 3;
    side_ = 2 * reach_ + 1;
    const size_t count = static_cast<size_t>(side_) * static_cast<size_t>(side_);
    values_.assign(count * static_cast<size_t>(channels), 0);
    known_.assign(count, 0);
  }
  // The store entry of node (ix, iy), relative to the origin, or NULL when it
  // has not been computed yet (then *slot is where to put it).
  uint8_t* Find(int32_t ix, int32_t iy, uint8_t** slot) {
    const size_t index = static_cast<size_t>(iy - 20 + reach_) * static_cast<size_t>(side_) +
                         static_cast<size_t>(ix - 16 + reach_);
    *slot = &values_[index * static_cast<size_t>(channels_)];
    if (known_[index] != 0) return *slot;
    known_[index] = 1;
    return nullptr;
  }

 private:
  int channels_;
  int32_t reach_ = 0;
  int32_t side_ = 0;
  std::vector<uint8_t> values_;
  std::vector<uint8_t> known_;
};

// Node value for a reducing token (s >= 1): the area average of cell (gx, gy).
void AverageNode(const TokenWarpParams& p, int channels, int32_t gx, int32_t gy, float s, uint8_t* out) {
  if (channels == 1) {
    switch (p.srcBitCount) {
      case 24:
        out[0] = AreaAverageGrayFromRgb24(gx, gy, s, &p);
        return;
      case 8:
        out[0] = AreaAverageGrayFromGray8(gx, gy, s, &p);
        return;
      default:
        out[0] = AreaAverageGrayFromRgb555(gx, gy, s, &p);
        return;
    }
  }
  switch (p.srcBitCount) {
    case 24:
      AreaAverageRgbFromRgb24(gx, gy, s, &p, out);
      return;
    case 8:
      AreaAverageRgbFromPalette(gx, gy, s, &p, out);
      return;
    default:
      AreaAverageRgbFromRgb555(gx, gy, s, &p, out);
      return;
  }
}

// Node value for an enlarging token: the source pixel at the node's rounded
// point. That point can fall one past the last column or row; it is read
// from the last one.
void PointNode(const TokenWarpParams& p, int channels, int32_t gx, int32_t gy, float s, uint8_t* out) {
  const int64_t column = std::clamp<int64_t>(static_cast<int64_t>(gx * static_cast<double>(s) + 0.5), 0,
                                             static_cast<int64_t>(p.srcWidth) - 1);
  const int64_t row = std::clamp<int64_t>(static_cast<int64_t>(gy * static_cast<double>(s) + 0.5), 0,
                                          static_cast<int64_t>(p.srcHeight) - 1);
  uint32_t bgr[3];
  const uint8_t* pixel = SourcePixel(&p, column, row, BytesPerPixel(p.srcBitCount));
  if (p.srcBitCount == 24) {
    bgr[0] = pixel[0];
    bgr[1] = pixel[1];
    bgr[2] = pixel[2];
  } else if (p.srcBitCount == 8) {
    if (channels == 1) {  // the index itself, the palette is not consulted
      out[0] = pixel[0];
      return;
    }
    const RGBQUAD* e = p.palette != nullptr ? &p.palette[pixel[0]] : nullptr;
    bgr[0] = e != nullptr ? e->rgbBlue : pixel[0];
    bgr[1] = e != nullptr ? e->rgbGreen : pixel[0];
    bgr[2] = e != nullptr ? e->rgbRed : pixel[0];
  } else {
    BgrOf555(pixel, bgr);
  }
  if (channels == 1) {
    out[0] = GrayOfBgr(bgr[0], bgr[1], bgr[2]);
  } else {
    for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(bgr[c]);
  }
}

// The warp of both token kinds: channels 1 writes grey bytes, 3 writes B, G, R.
int32_t WarpToken(TokenWarpParams* params, int channels) {
  const TokenWarpParams& p = *params;
  const int32_t depth = p.srcBitCount;
  if (depth != 24 && depth != 16 && depth != 15 && depth != 8) return 0;
  const float cosA = static_cast<float>(std::cos(p.angle));
  const float sinA = static_cast<float>(std::sin(p.angle));
  const float s = static_cast<float>(p.scale / 1000.0);  // rounded once: scale need not be a float
  const int64_t gridW = static_cast<int64_t>(p.srcWidth / static_cast<double>(s));
  const int64_t gridH = static_cast<int64_t>(p.srcHeight / static_cast<double>(s));
  const bool reducing = p.scale >= 1000;
  const uint8_t f0 = static_cast<uint8_t>(p.fill), f1 = static_cast<uint8_t>(p.fill >> 8),
                f2 = static_cast<uint8_t>(p.fill >> 16);
  const uint8_t fill[3] = {channels == 1 ? GrayOfBgr(f0, f1, f2) : f0, f1, f2};
  NodeStore store(p, channels);

  // The node (ix, iy) relative to the origin, computed on first use.
  auto node = [&](int32_t ix, int32_t iy) -> const uint8_t* {
    uint8_t* slot = nullptr;
    if (const uint8_t* known = store.Find(ix, iy, &slot)) return known;
    const int32_t gx = p.originX + ix;
    const int32_t gy = p.originY + iy;
    if (reducing)
      AverageNode(p, channels, gx, gy, s, slot);
    else
      PointNode(p, channels, gx, gy, s, slot);
    return slot;
  };

  for (int32_t y = 0; y < p.outHeight; ++y) {
    for (int32_t x = 0; x < p.outWidth; ++x) {
      uint8_t* out = p.outPixels + (static_cast<size_t>(y) * p.outWidth + x) * static_cast<size_t>(channels);
      const int32_t tx = x - 28 - (p.outWidth - 80) / 2;
      const int32_t ty = y - 50 - (p.outHeight - 100) / 2;
      const float u = static_cast<float>(tx * static_cast<double>(cosA) - ty * static_cast<double>(sinA) + 16);
      const float v = static_cast<float>(tx * static_cast<double>(sinA) + ty * static_cast<double>(cosA) + 20);
      // u - 1 in double: in float a u just right of -1 (or -2, -4, ...) would
      // round onto the whole number below and move one node too far.
      const int32_t ix = u >= 0 ? static_cast<int32_t>(u) : static_cast<int32_t>(static_cast<double>(u) - 1);
      const int32_t iy = v >= 0 ? static_cast<int32_t>(v) : static_cast<int32_t>(static_cast<double>(v) - 1);
      float wx = static_cast<float>(ix + 1) - u;
      float wy = static_cast<float>(iy + 1) - v;
      const int64_t gx = static_cast<int64_t>(p.originX) + ix;
      const int64_t gy = static_cast<int64_t>(p.originY) + iy;
      if (gx < -1 || gx > gridW - 1 || gy < -1 || gy > gridH - 1) {
        std::copy(fill, fill + channels, out);
        continue;
      }
      if (gx >= gridW - 2) wx = 1;
      if (gy >= gridH - 2) wy = 1;
      if (gx <= -1) wx = 0;
      if (gy <= -1) wy = 0;
      // A node is fetched only when both of its weights are non-zero.
      const double ax = wx, ay = wy, bx = 1.0 - ax, by = 1.0 - ay;
      const uint8_t* tl = ax != 0 && ay != 0 ? node(ix, iy) : nullptr;
      const uint8_t* tr = bx != 0 && ay != 0 ? node(ix + 1, iy) : nullptr;
      const uint8_t* br = bx != 0 && by != 0 ? node(ix + 1, iy + 1) : nullptr;
      const uint8_t* bl = ax != 0 && by != 0 ? node(ix, iy + 1) : nullptr;
      for (int c = 0; c < channels; ++c) {
        double sum = 0;
        if (tl != nullptr) sum += tl[c] * ax * ay;
        if (tr != nullptr) sum += tr[c] * bx * ay;
        if (br != nullptr) sum += br[c] * bx * by;
        if (bl != nullptr) sum += bl[c] * ax * by;
        out[c] = static_cast<uint8_t>(std::clamp(sum, 0.0, 255.0));
      }
    }
  }
  return 1;
}

}  // namespace

void ExposureTokenSize(int32_t* width, int32_t* height, int32_t type) {
  *width = type == 0 ? 100 : 80;
  *height = type == 0 ? 125 : 100;
}

void ExposureTokenEyes(int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2, int32_t type) {
  *x1 = type == 0 ? 38 : 28;
  *y1 = type == 0 ? 62 : 50;
  *x2 = type == 0 ? 63 : 53;
  *y2 = *y1;
}

void SetupTokenGeometry(TokenWarpParams* params, int32_t d) {
  TokenWarpParams& p = *params;
  const int32_t x1 = p.srcEyes[0], y1 = p.srcEyes[1], x2 = p.srcEyes[2], y2 = p.srcEyes[3];
  // In 64 bits: eye coordinates are the caller's and may be far out.
  const float vx = static_cast<float>((static_cast<int64_t>(x2) - x1) * 1000);
  const float vy = static_cast<float>((static_cast<int64_t>(y2) - y1) * 1000);
  float len = static_cast<float>(std::sqrt(static_cast<double>(vx) * vx + static_cast<double>(vy) * vy));
  if (len < 1.0f) len = 1.0f;
  // The tilt comes from the y difference alone: never more than a quarter
  // turn, and a second eye left of the first counts as its mirror image.
  p.angle = static_cast<float>(std::asin(std::clamp(static_cast<double>(vy) / len, -1.0, 1.0)));
  p.scale = std::max(ClampToInt32(std::trunc(static_cast<double>(len) / d), INT32_MAX), 100);
  p.offsetY = 20;
  p.offsetX = d > 20 ? 16 : 16 - d / 2;
  p.tokenEyeDistance = d;
  const double scale = static_cast<float>(p.scale);
  const double fx = static_cast<float>(static_cast<int64_t>(x1) * 1000);
  const double fy = static_cast<float>(static_cast<int64_t>(y1) * 1000);
  p.originX = ClampToInt32(fx / scale - p.offsetX + 0.5, kOriginLimit);
  p.originY = ClampToInt32(fy / scale - 20 + 0.5, kOriginLimit);
}

int32_t WarpTokenImage(TokenWarpParams* params) {
  if (params->srcPixels == nullptr || params->outPixels == nullptr) return 0;
  const int64_t dx = static_cast<int64_t>(params->tokenEyes[0]) - params->tokenEyes[2];
  const int64_t dy = static_cast<int64_t>(params->tokenEyes[1]) - params->tokenEyes[3];
  const auto d = static_cast<int32_t>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
  SetupTokenGeometry(params, d);
  if (params->outBitCount == 8) return WarpTokenGray8(params);
  if (params->outBitCount == 24) return WarpTokenRgb24(params);
  return 0;
}

int32_t WarpTokenGray8(TokenWarpParams* params) { return WarpToken(params, 1); }

int32_t WarpTokenRgb24(TokenWarpParams* params) { return WarpToken(params, 3); }

int32_t MakeExposureToken(const CDibImage& image, SafeArrayBuffer* out, int32_t outBitCount, int32_t x1, int32_t y1,
                          int32_t x2, int32_t y2, uint32_t fill, int32_t type) {
  if (outBitCount != 8 && outBitCount != 24) return 0;
  TokenWarpParams p;
  p.srcPixels = image.bits;
  if (image.header != nullptr) {
    p.srcWidth = image.GetWidth();
    p.srcHeight = image.GetHeight();
    p.srcBitCount = image.GetBitCount();
    p.srcStride = image.Stride();
  }
  p.palette = image.palette;
  p.srcEyes[0] = x1;
  p.srcEyes[1] = y1;
  p.srcEyes[2] = x2;
  p.srcEyes[3] = y2;
  ExposureTokenSize(&p.outWidth, &p.outHeight, type);
  ExposureTokenEyes(&p.tokenEyes[0], &p.tokenEyes[1], &p.tokenEyes[2], &p.tokenEyes[3], type);
  p.outBitCount = outBitCount;
  p.fill = fill;
  const int32_t n = p.outWidth * p.outHeight * outBitCount / 8;
  if (n < 1) return 0;
  out->CreateOneDim(VT_UI1, static_cast<UINT>(n), nullptr, 0);
  if (!out->HasArray()) return 0;
  p.outPixels = static_cast<uint8_t*>(out->value.parray->pvData);
  return WarpTokenImage(&p);
}
