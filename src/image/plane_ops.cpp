#include "src/image/plane_ops.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

int16_t ExtractPlaneRect(const PlaneDesc* source, uint32_t left, uint32_t right, uint32_t top, uint32_t bottom,
                         uint8_t* dst) {
  if (dst == nullptr) return 1;
  const size_t width = source->width - left - right;
  const uint32_t height = source->height - top - bottom;
  for (uint32_t i = 0; i < height && width > 0; ++i)
    std::memcpy(dst + i * width, source->data + static_cast<size_t>(i + top) * source->width + left, width);
  return 0;
}

double SampleBilinear(double x, double y, const uint8_t* data, uint32_t width, uint32_t height, uint32_t stride) {
  if (!(x >= 0)) x = 0;  // NaN too
  if (!(y >= 0)) y = 0;
  if (x >= width - 1.0) x = width - 1.0;
  if (y >= height - 1.0) y = height - 1.0;
  const auto ix = static_cast<uint32_t>(x);
  const auto iy = static_cast<uint32_t>(y);
  const double fx = x - ix;
  const double fy = y - iy;
  const uint8_t* p = data + static_cast<size_t>(iy) * stride + ix;
  const size_t right = ix + 1 < width ? 1 : 0;
  const size_t below = iy + 1 < height ? stride : 0;
  const int p00 = p[0];
  const int p10 = p[right];
  const int p01 = p[below];
  const int p11 = p[below + right];
  const double leftValue = p00 + fy * (p01 - p00);
  const double rightValue = p10 + fy * (p11 - p10);
  return leftValue + fx * (rightValue - leftValue);
}

void ResizeBilinear(const PlaneDesc* source, uint8_t* dst, uint32_t width, uint32_t height) {
  if (width == 0 || height == 0) return;
  if (source->width == 0 || source->height == 0) {
    std::memset(dst, 0, static_cast<size_t>(width) * height);
    return;
  }
  const double rx = static_cast<double>(source->width) / width;
  const double ry = static_cast<double>(source->height) / height;
  for (uint32_t j = 0; j < height; ++j) {
    const double y = j * ry;
    uint8_t* out = dst + static_cast<size_t>(j) * width;
    for (uint32_t i = 0; i < width; ++i)
      out[i] = static_cast<uint8_t>(
          std::floor(SampleBilinear(i * rx, y, source->data, source->width, source->height, source->width)));
  }
}

int16_t PadPlane(const PlaneDesc* source, uint8_t* dst, uint32_t left, uint32_t right, uint32_t top, uint32_t bottom,
                 uint8_t fill) {
  if (dst == nullptr) return 1;
  const size_t width = static_cast<size_t>(left) + source->width + right;
  const size_t height = static_cast<size_t>(top) + source->height + bottom;
  std::memset(dst, fill, width * height);
  for (uint32_t i = 0; i < source->height && source->width > 0; ++i)
    std::memcpy(dst + (top + i) * width + left, source->data + static_cast<size_t>(i) * source->width, source->width);
  return 0;
}

int16_t CropScalePlace(const PlaneDesc* source, uint8_t* dst, const PlaneRect* sourceRect, const PlaneSize* target,
                       const PlaneRect* destRect, uint8_t fill) {
  const int64_t tw = target->width, th = target->height;
  const int64_t dx = destRect->x, dy = destRect->y;
  const int64_t dw = std::abs(static_cast<int64_t>(destRect->width));
  const int64_t dh = std::abs(static_cast<int64_t>(destRect->height));
  if (dx < 0 || dy < 0 || dx > tw || dw > tw || dy > th || dh > th || dx + dw > tw || dy + dh > th) return 1;
  const int64_t sx = sourceRect->x, sy = sourceRect->y, sw = sourceRect->width, sh = sourceRect->height;
  if (sx < 0 || sy < 0 || sw < 0 || sh < 0 || sx + sw > source->width || sy + sh > source->height) return 1;
  if ((sw == 0 || sh == 0) && dw * dh > 0) return 1;  // nothing to resample from

  std::vector<uint8_t> cut(static_cast<size_t>(sw * sh));
  ExtractPlaneRect(source, static_cast<uint32_t>(sx), static_cast<uint32_t>(source->width - sx - sw),
                   static_cast<uint32_t>(sy), static_cast<uint32_t>(source->height - sy - sh), cut.data());
  std::vector<uint8_t> scaled(static_cast<size_t>(dw * dh));
  const PlaneDesc cutPlane{static_cast<uint32_t>(sw), static_cast<uint32_t>(sh), cut.data()};
  ResizeBilinear(&cutPlane, scaled.data(), static_cast<uint32_t>(dw), static_cast<uint32_t>(dh));
  if (destRect->height < 0)
    for (int64_t top = 0, bottom = dh - 1; top < bottom; ++top, --bottom)
      std::swap_ranges(scaled.begin() + top * dw, scaled.begin() + (top + 1) * dw, scaled.begin() + bottom * dw);
  if (destRect->width < 0)
    for (int64_t row = 0; row < dh; ++row) std::reverse(scaled.begin() + row * dw, scaled.begin() + (row + 1) * dw);
  const PlaneDesc placed{static_cast<uint32_t>(dw), static_cast<uint32_t>(dh), scaled.data()};
  return PadPlane(&placed, dst, static_cast<uint32_t>(dx), static_cast<uint32_t>(tw - dx - dw),
                  static_cast<uint32_t>(dy), static_cast<uint32_t>(th - dy - dh), fill);
}
