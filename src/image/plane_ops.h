// Operations on 8-bit planes (rows top-down, packed: the stride is the
// width) behind scaling: resample a rectangle bilinearly and place it on a
// filled canvas. They allocate nothing but their own work blocks and
// read only inside the planes they are given.
#pragma once

#include <cstdint>

struct PlaneDesc {
  uint32_t width;
  uint32_t height;
  uint8_t* data;
};

// A rectangle in plane pixels. In a destination rectangle a negative width
// mirrors the placed plane and a negative height flips it upside down.
struct PlaneRect {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
};

struct PlaneSize {
  int32_t width;
  int32_t height;
};

// Resamples the sourceRect part of source to |destRect.width| x
// |destRect.height|, mirrors or flips it as the signs ask and places it at
// (destRect.x, destRect.y) in dst (target->width x target->height bytes),
// the rest filled with fill. Returns 0 when done, 1 (dst untouched) when the
// placement does not fit the target or sourceRect does not lie inside the
// source.
int16_t CropScalePlace(const PlaneDesc* source, uint8_t* dst, const PlaneRect* sourceRect, const PlaneSize* target,
                       const PlaneRect* destRect, uint8_t fill);

// Resamples source to width x height bytes in dst: output (i, j) is the
// bilinear value at source (i * w / width, j * h / height), the position
// clamped into the source, rounded down. The top-left corners of both grids
// coincide, so a reduction by a whole factor picks pixels without averaging.
// The neighbour beyond the last column or row is never read. An empty source
// gives zeros.
void ResizeBilinear(const PlaneDesc* source, uint8_t* dst, uint32_t width, uint32_t height);

// Writes the source into dst ((left + w + right) x (top + h + bottom) bytes)
// at (left, top), every other byte fill. 1 when dst is null, else 0.
int16_t PadPlane(const PlaneDesc* source, uint8_t* dst, uint32_t left, uint32_t right, uint32_t top, uint32_t bottom,
                 uint8_t fill);
