// Rotation and cropping geometry, and the exact quarter turns.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "src/image/dib_image.h"
#include "src/image/geometry.h"

namespace {

constexpr double kPi = 3.14159265359;
constexpr double kHalfPi = 1.570796326795;

// Moves every pixel of the image to its place in the quarter turn, in place.
int32_t QuarterTurn(CDibImage& image, bool clockwise) {
  if (image.header == nullptr || image.bits == nullptr) return 0;
  const int32_t bitCount = image.header->biBitCount;
  // Refused before anything changes: pixels of less than a byte cannot be
  // moved whole. 15-bit pixels are two bytes, as the store keeps them.
  const int64_t bytes = BytesPerPixel(bitCount);
  if (bytes < 1 || bytes > 4) return 0;
  const int64_t w = image.GetWidth();
  const int64_t h = image.GetHeight();
  const int64_t oldStride = image.Stride();

  image.UnlockStore();
  SafeArrayBuffer old;
  image.store.Detach(&old.value);
  image.bits = nullptr;
  const uint8_t* from = static_cast<const uint8_t*>(old.value.parray->pvData);
  image.Create(static_cast<int32_t>(h), static_cast<int32_t>(w), bitCount, 1);
  uint8_t* to = image.bits;
  if (to == nullptr) return 0;
  const int64_t newStride = image.Stride();
  for (int64_t j = 0; j < h; ++j) {
    const uint8_t* src = from + j * oldStride;
    for (int64_t i = 0; i < w; ++i, src += bytes) {
      uint8_t* dst = clockwise ? to + (w - 1 - i) * newStride + j * bytes : to + i * newStride + (h - 1 - j) * bytes;
      std::memcpy(dst, src, static_cast<size_t>(bytes));
    }
  }
  return 1;
}

}  // namespace

int32_t CDibImage::Rotate90() { return QuarterTurn(*this, true); }

int32_t CDibImage::RotateMinus90() { return QuarterTurn(*this, false); }

float ReduceRotationAngle(float degrees) {
  float a = degrees;
  const int32_t m = TruncToInt32(std::fabs(a));
  if (m >= 360) {
    const double turns = 360.0 * (m / 360);
    a = static_cast<float>(a > 0 ? a - turns : a + turns);
  }
  if (std::fabs(a) > 180) a = static_cast<float>(a > 0 ? a - 360.0 : a + 360.0);
  return a;
}

bool IsQuarterTurn(float reduced) {
  const double d = static_cast<double>(std::fabs(reduced)) - 90.0;
  return -0.3 < d && d < 0.3;
}

bool PlanRotation(int32_t w, int32_t h, float reduced, WarpPlan* plan) {
  const double a = reduced;
  const float fw = static_cast<float>(w);
  const float fh = static_cast<float>(h);
  const float cx = static_cast<float>(fw * 0.5);
  const float cy = static_cast<float>(0.5 * fh);
  const float squares = static_cast<float>(static_cast<double>(fw) * fw + static_cast<double>(fh) * fh);
  const float diag = static_cast<float>(std::sqrt(static_cast<double>(squares)));
  const double t = std::fabs(std::acos(w / static_cast<double>(diag)));
  const double rad = a * kPi / 180.0;
  const double rho = std::fabs(rad);
  double hx = -100.0;
  double hy = 0.0;
  int32_t width = w;
  int32_t height = h;
  if (a != 180.0 && a != -180.0) {
    hx = static_cast<float>(static_cast<double>(static_cast<float>(std::cos(rad))) * 100.0);
    hy = static_cast<float>(static_cast<double>(static_cast<float>(std::sin(rad))) * 100.0);
    double e1 = t - rho;
    double e2 = (kHalfPi - t) - rho;
    if (!(rho <= kHalfPi || rho >= kPi)) {
      e1 = (kPi - t) - rho;
      e2 = (kHalfPi + t) - rho;
    }
    width = TruncToInt32(std::cos(e1) * diag + 0.5);
    height = TruncToInt32(std::cos(e2) * diag + 0.5);
    if (width == INT32_MIN || height == INT32_MIN) return false;
    width = std::abs(width);
    height = std::abs(height);
  }
  if (width < 1 || height < 1 || width > kMaxWarpSide || height > kMaxWarpSide) return false;
  const int32_t dx = (width - w) / 2;
  const int32_t dy = (height - h) / 2;
  plan->width = width;
  plan->height = height;
  plan->p1x = TruncToInt32(cx - 100.0);
  plan->p1y = TruncToInt32(cy);
  plan->p2x = TruncToInt32(cx + 100.0);
  plan->p2y = TruncToInt32(cy);
  plan->q1x = TruncToInt32(cx - hx) + dx;
  plan->q1y = TruncToInt32(cy - hy) + dy;
  plan->q2x = TruncToInt32(cx + hx) + dx;
  plan->q2y = TruncToInt32(cy + hy) + dy;
  return true;
}

bool PlanCrop(int32_t left, int32_t top, int32_t right, int32_t bottom, WarpPlan* plan) {
  const int64_t width = static_cast<int64_t>(right) - left + 1;
  const int64_t height = static_cast<int64_t>(bottom) - top + 1;
  if (width < 1 || height < 1 || width > kMaxWarpSide || height > kMaxWarpSide) return false;
  plan->width = static_cast<int32_t>(width);
  plan->height = static_cast<int32_t>(height);
  plan->p1x = left;
  plan->p1y = top;
  plan->p2x = right;
  plan->p2y = bottom;
  plan->q1x = 0;
  plan->q1y = 0;
  plan->q2x = plan->width - 1;
  plan->q2y = plan->height - 1;
  if (width == 1 && height == 1) {
    // Both pairs would coincide and leave the shift undefined; a horizontal
    // step of one pixel on both sides fixes the same shift, so a
    // single-pixel crop copies its pixel like every larger one.
    const int32_t step = left > 0 ? -1 : 1;
    plan->p2x = left + step;
    plan->q2x = step;
  }
  return true;
}
