#include "src/token/token_face.h"

#include <cmath>
#include <limits>

#include "src/token/token_kernels.h"

namespace {

struct FaceType {
  int32_t width;
  int32_t height;
  float eyeRow;
};

// Sizes and eye row at the reference eye distance of 60 token pixels.
constexpr FaceType kFaceTypes[3] = {{240, 320, 144.0f}, {192, 240, 120.0f}, {128, 136, 64.0f}};

// Rounds to single precision. Kept out of line so that every rounding is
// made: inlined, GCC 12's SLP vectorizer (-O2) drops the round trip of cos
// and sin through single precision in ComputeOrigin, which moves the origin
// of a tilted token by a unit in the last place.
__attribute__((noinline)) float Single(double v) { return static_cast<float>(v); }

// Left-eye column: half the width less half the eye distance (arithmetic shifts).
float LeftEyeX(int32_t width, int32_t e) { return Single(Single(width >> 1) - Single(e >> 1)); }

}  // namespace

TokenFace::TokenFace(int32_t eyeDistanceIn, int32_t typeIn) {
  InitGeometry(eyeDistanceIn, typeIn);
  noFill = false;
}

void TokenFace::InitGeometry(int32_t e, int32_t typeIn) {
  type = typeIn;
  eyeDistance = e;
  const FaceType& t = kFaceTypes[type];
  geometryScale = Single(static_cast<double>(e) / kReferenceEyeDistance);
  tokenWidth = TruncToInt32(static_cast<double>(geometryScale) * t.width) + 2 * marginX;
  tokenHeight = TruncToInt32(static_cast<double>(geometryScale) * t.height) + 2 * marginY;
  tokenLeftEyeX = LeftEyeX(tokenWidth, e);
  tokenEyeRow = Single(TruncToInt32(static_cast<double>(geometryScale) * t.eyeRow) + marginY);
}

void TokenFace::SetEyeDistance(int32_t e) {
  if (e == eyeDistance) return;
  eyeDistance = e;
  const FaceType& t = kFaceTypes[type];
  geometryScale = Single(static_cast<double>(e) / kReferenceEyeDistance);
  tokenWidth = TruncToInt32(static_cast<double>(geometryScale) * t.width + 0.5) + 2 * marginX;
  tokenHeight = TruncToInt32(static_cast<double>(geometryScale) * t.height + 0.5) + 2 * marginY;
  tokenLeftEyeX = LeftEyeX(tokenWidth, e);
  // No rounding here: because geometryScale is single precision the row can
  // fall one short of 2.4e (e = 25 gives 59).
  tokenEyeRow = Single(TruncToInt32(static_cast<double>(geometryScale) * t.eyeRow)) + static_cast<float>(marginY);
}

void TokenFace::SetEyes(float x1, float y1, float x2, float y2) {
  sourceLeftEyeX = x1;
  sourceLeftEyeY = y1;
  sourceRightEyeX = x2;
  sourceRightEyeY = y2;
  UpdateEyeVector();
  ComputeOrigin();
}

void TokenFace::UpdateEyeVector() {
  eyeDx = Single(static_cast<double>(sourceRightEyeX) - sourceLeftEyeX);
  eyeDy = Single(static_cast<double>(sourceRightEyeY) - sourceLeftEyeY);
  const float squared = Single(static_cast<double>(eyeDy) * eyeDy + static_cast<double>(eyeDx) * eyeDx);
  sourceEyeDistance = Single(std::sqrt(static_cast<double>(squared)));
  scale = Single(static_cast<double>(sourceEyeDistance) / eyeDistance);
  angle = Single(std::asin(static_cast<double>(Single(static_cast<double>(eyeDy) / sourceEyeDistance))));
}

void TokenFace::ComputeOrigin() {
  const double a = Single(static_cast<double>(tokenLeftEyeX) * scale);
  const double b = Single(static_cast<double>(tokenEyeRow) * scale);
  const double p = Single(std::cos(static_cast<double>(angle)));
  const double q = Single(std::sin(static_cast<double>(angle)));
  originX = Single(sourceLeftEyeX - (p * a - q * b));
  originY = Single(sourceLeftEyeY - (q * a + p * b));
}

void TokenSizeFromEyes(int32_t* width, int32_t* height, int32_t eyeDistance) {
  *width = 0;
  *height = 0;
  if (eyeDistance < 1) return;
  const double w = 4.0 * eyeDistance;
  const double h = std::trunc(w * 4.0 / 3.0 + 0.5);
  if (h > std::numeric_limits<int32_t>::max()) return;
  *width = static_cast<int32_t>(w);
  *height = static_cast<int32_t>(h);
}
