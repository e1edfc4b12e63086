// TokenFace: the geometry of one token-face cut. From the wanted eye distance
// in the token and a face type it derives the token's size and left-eye
// position; from the two source eyes the turning angle, the scale (source
// pixels per token pixel) and the source point of token pixel (0, 0).
//
// Coordinates are pixels of top-down images (x from the left, y from the
// top), angles radians. Values the fields hold as float are rounded to single
// precision where they are stored; later steps use the rounded values, so
// that every token of the library samples the same positions.
#pragma once

#include <cstdint>

class TokenFace {
 public:
  // The face types' sizes are given for this eye distance.
  static constexpr int32_t kReferenceEyeDistance = 60;

  // type must be 0, 1 or 2 (the library uses 0 only).
  TokenFace(int32_t eyeDistance, int32_t type);
  virtual ~TokenFace() = default;

  // The constructor's geometry: W and H truncated, without rounding.
  void InitGeometry(int32_t e, int32_t type);
  // Geometry for a new eye distance (W and H rounded); nothing happens when e
  // is the current one. The source eyes, angle, scale and origin stay.
  void SetEyeDistance(int32_t e);
  // (x1, y1) is the left eye, (x2, y2) the right one; then UpdateEyeVector
  // and ComputeOrigin.
  void SetEyes(float x1, float y1, float x2, float y2);
  // Eye vector, source eye distance, scale and angle from the source eyes.
  // Coinciding eyes give scale 0 and an angle that is not a number.
  void UpdateEyeVector();
  // Origin such that the token's left eye lands on the source left eye.
  void ComputeOrigin();

  int32_t type = 0;
  int32_t eyeDistance = 0;
  float geometryScale = 0.0f;  // e / 60
  int32_t tokenWidth = 0;
  int32_t tokenHeight = 0;
  float tokenLeftEyeX = 0.0f;
  float tokenEyeRow = 0.0f;
  int32_t marginX = 0;  // added twice to the width; always 0
  int32_t marginY = 0;  // added twice to the height and once to the eye row; always 0
  int32_t sourceWidth = 0;
  int32_t sourceHeight = 0;
  float sourceLeftEyeX = 0.0f;
  float sourceRightEyeX = 0.0f;
  float sourceLeftEyeY = 0.0f;
  float sourceRightEyeY = 0.0f;
  float angle = 0.0f;  // positive when the right eye lies lower than the left
  float scale = 0.0f;  // source pixels per token pixel
  float eyeDx = 0.0f;
  float eyeDy = 0.0f;
  float sourceEyeDistance = 0.0f;
  float originX = 0.0f;
  float originY = 0.0f;
  bool noFill = false;  // sample inside the source only, never use a fill
};

// Token size for eye distance e: width 4e, height trunc(4 x width / 3 + 0.5).
// Both are 0 for e < 1, and also when the token would not fit in 32-bit
// sizes. Equals TokenFace's W and H for type 0 after SetEyeDistance(e).
void TokenSizeFromEyes(int32_t* width, int32_t* height, int32_t eyeDistance);
