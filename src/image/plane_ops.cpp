#include "src/image/plane_ops.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// ResizeBilinear over a width x height rectangle of a plane with the given
// stride. Output (i, j) samples position (i * rx, j * ry), clamped into the
// rectangle: with cell (ix, iy) and fractions fx, fy, left = p00 + fy *
// (p01 - p00), right = p10 + fy * (p11 - p10), value = left + fx * (right -
// left), in this order. On the last column or row the neighbour beyond has
// weight 0 and is not read. Cells and fractions are worked out once per
// column and once per row.
void ResizeRect(const uint8_t* data, uint32_t width, uint32_t height, uint32_t stride, uint8_t* dst,
                uint32_t dw, uint32_t dh) {
  const double rx = static_cast<double>(width) / dw;
  const double ry = static_cast<double>(height) / dh;
  struct Cell {
    uint32_t at;       // cell index
    uint32_t next;     // offset of the right (or lower) neighbour: 0 on the last one
    double fraction;
  };
  const auto cellOf = [](double v, uint32_t size, uint32_t step) {
    if (!(v >= 0)) v = 0;
    if (v >= size - 1.0) v = size - 1.0;
    const auto at = static_cast<uint32_t>(v);
    return Cell{at, at + 1 < size ? step : 0, v - at};
  };
  std::vector<Cell> columns(dw);
  for (uint32_t i = 0; i < dw; ++i) columns[i] = cellOf(i * rx, width, 1);
  for (uint32_t j = 0; j < dh; ++j) {
    const Cell row = cellOf(j * ry, height, stride);
    const uint8_t* top = data + static_cast<size_t>(row.at) * stride;
    uint8_t* out = dst + static_cast<size_t>(j) * dw;
    for (uint32_t i = 0; i < dw; ++i) {
      const Cell& c = columns[i];
      const uint8_t* p = top + c.at;
      const int p00 = p[0], p10 = p[c.next], p01 = p[row.next], p11 = p[row.next + c.next];
      const double left = p00 + row.fraction * (p01 - p00);
      const double right = p10 + row.fraction * (p11 - p10);
      out[i] = static_cast<uint8_t>(left + c.fraction * (right - left));  // >= 0: truncation is floor
    }
  }
}

}  // namespace

void ResizeBilinear(const PlaneDesc* source, uint8_t* dst, uint32_t width, uint32_t height) {
  if (width == 0 || height == 0) return;
  if (source->width == 0 || source->height == 0) {
    std::memset(dst, 0, static_cast<size_t>(width) * height);
    return;
  }
  ResizeRect(source->data, source->width, source->height, source->width, dst, width, height);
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

  // The rectangle is resampled where it lies; no copy of it is made.
  std::vector<uint8_t> scaled(static_cast<size_t>(dw * dh));
  if (dw > 0 && dh > 0)
    ResizeRect(source->data + sy * source->width + sx, static_cast<uint32_t>(sw), static_cast<uint32_t>(sh),
               source->width, scaled.data(), static_cast<uint32_t>(dw), static_cast<uint32_t>(dh));
  if (destRect->height < 0)
    for (int64_t top = 0, bottom = dh - 1; top < bottom; ++top, --bottom)
      std::swap_ranges(scaled.begin() + top * dw, scaled.begin() + (top + 1) * dw, scaled.begin() + bottom * dw);
  if (destRect->width < 0)
    for (int64_t row = 0; row < dh; ++row) std::reverse(scaled.begin() + row * dw, scaled.begin() + (row + 1) * dw);
  const PlaneDesc placed{static_cast<uint32_t>(dw), static_cast<uint32_t>(dh), scaled.data()};
  return PadPlane(&placed, dst, static_cast<uint32_t>(dx), static_cast<uint32_t>(tw - dx - dw),
                  static_cast<uint32_t>(dy), static_cast<uint32_t>(th - dy - dh), fill);
}
