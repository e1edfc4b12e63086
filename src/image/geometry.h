// Helpers shared by the warp, rotation, cropping and scaling code.
#pragma once

#include <cmath>
#include <cstdint>

// Largest output side the warp accepts: its pixel counters are
// single-precision floats, exact up to 2^24.
constexpr int32_t kMaxWarpSide = 1 << 24;

// Truncation toward zero to 32 bits; NaN and values outside the 32-bit range
// give INT32_MIN (what the x86 conversion gives), never undefined behaviour.
inline int32_t TruncToInt32(double v) {
  if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// Grey value of a fill colour packed b | g << 8 | r << 16, with the weights
// of the grey copy.
inline uint8_t FillGrey(uint32_t fill) {
  const uint32_t b = fill & 0xFF;
  const uint32_t g = (fill >> 8) & 0xFF;
  const uint32_t r = (fill >> 16) & 0xFF;
  return static_cast<uint8_t>((19595u * r + 38470u * g + 7471u * b) >> 16);
}

inline uint32_t PackFill(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint32_t>(b) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(r) << 16;
}

// Output size and point pairs of a warp call: output q1 goes to source p1
// and the output segment q1->q2 onto the source segment p1->p2.
struct WarpPlan {
  int32_t width = 0;
  int32_t height = 0;
  int32_t p1x = 0, p1y = 0, p2x = 0, p2y = 0;
  int32_t q1x = 0, q1y = 0, q2x = 0, q2y = 0;
};

// Reduces a rotation angle in degrees to -180..180, storing it back as a
// float after each step (so 450 gives 90 and -270 gives 90).
float ReduceRotationAngle(float degrees);

// True when a reduced angle lies within 0.3 degree of +-90 (both bounds
// excluded): the rotation is then an exact quarter turn.
bool IsQuarterTurn(float reduced);

// Bounding box of a w x h image turned by the reduced angle about its centre
// and the points that make the warp do that turn. False when the box is
// empty or larger than the warp accepts (NaN or infinite angles among them).
bool PlanRotation(int32_t w, int32_t h, float reduced, WarpPlan* plan);

// The pure shift that copies the inclusive rectangle (left, top, right,
// bottom) of the source. False when it is inverted or larger than the warp
// accepts.
bool PlanCrop(int32_t left, int32_t top, int32_t right, int32_t bottom, WarpPlan* plan);
