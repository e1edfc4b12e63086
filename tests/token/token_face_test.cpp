/*
 * Checks how a token's size, its eye positions and the mapping back into the source follow from
 * the token's eye distance and two source eyes. The mapping tests set the distance first and the
 * eyes second, because the scale divides the source eye distance by the token's, and a later
 * change of distance leaves the origin as it was. TokenSizeFromEyes gets the size without a face
 * and must reach the same numbers.
 */
#include "src/token/token_face.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// One eye distance e with the type 0 geometry expected from it. The floats are compared exactly,
// so each must be the very single-precision value the face stores.
struct DistanceCase {
  int32_t e;
  float geometryScale;
  int32_t width;
  int32_t height;
  float leftEyeX;
  float eyeRow;
};

class TokenFaceDistance : public ::testing::TestWithParam<DistanceCase> {};

TEST_P(TokenFaceDistance, SizesAndEyePositions) {
  const DistanceCase& c = GetParam();
  TokenFace face(120, 0);
  face.SetEyeDistance(c.e);
  EXPECT_EQ(face.geometryScale, c.geometryScale);
  EXPECT_EQ(face.tokenWidth, c.width);
  EXPECT_EQ(face.tokenHeight, c.height);
  EXPECT_EQ(face.tokenLeftEyeX, c.leftEyeX);
  EXPECT_EQ(face.tokenEyeRow, c.eyeRow);
  // Starting at -1 makes an output that is never written fail the comparison.
  int32_t w = -1;
  int32_t h = -1;
  TokenSizeFromEyes(&w, &h, c.e);
  EXPECT_EQ(w, c.width);
  EXPECT_EQ(h, c.height);
}

// Sizes are 240 x 320 times e / 60 with the fraction dropped, while the left eye column is
// rounded: for 31, the height 165.33 becomes 165 and the column 46.5 becomes 47.
INSTANTIATE_TEST_SUITE_P(Table, TokenFaceDistance,
                         ::testing::Values(DistanceCase{120, 2.0f, 480, 640, 180.0f, 288.0f},
                                           DistanceCase{30, 0.5f, 120, 160, 45.0f, 72.0f},
                                           DistanceCase{60, 1.0f, 240, 320, 90.0f, 144.0f},
                                           // single-precision e / 60 makes the eye row fall one short of 60
                                           DistanceCase{25, static_cast<float>(25.0 / 60), 100, 133, 38.0f, 59.0f},
                                           DistanceCase{31, static_cast<float>(31.0 / 60), 124, 165, 47.0f, 74.0f}));

// The constructor's geometry is the table's row for 120.
TEST(TokenFace, ConstructorAndUnchangedDistance) {
  TokenFace face(120, 0);
  EXPECT_EQ(face.marginX, 0);
  EXPECT_EQ(face.marginY, 0);
  EXPECT_FALSE(face.noFill);
  face.SetEyes(10, 20, 70, 20);
  const float originX = face.originX;
  face.SetEyeDistance(120);  // same distance: nothing changes
  EXPECT_EQ(face.tokenWidth, 480);
  EXPECT_EQ(face.originX, originX);
  // A new distance changes the token size but keeps the eyes' geometry.
  face.SetEyeDistance(30);
  EXPECT_EQ(face.tokenWidth, 120);
  EXPECT_EQ(face.originX, originX);
}

// At distance 60 the geometry scale is 1, so these are the unscaled sizes of types 1 and 2. The
// eyes sit symmetrically: for type 2, 34 + 60 + 34 = 128.
TEST(TokenFace, OtherTypesAtReferenceDistance) {
  TokenFace one(60, 1);
  EXPECT_EQ(one.tokenWidth, 192);
  EXPECT_EQ(one.tokenHeight, 240);
  EXPECT_EQ(one.tokenEyeRow, 120.0f);
  TokenFace two(60, 2);
  EXPECT_EQ(two.tokenWidth, 128);
  EXPECT_EQ(two.tokenHeight, 136);
  EXPECT_EQ(two.tokenLeftEyeX, 34.0f);
}

TEST(TokenFace, LevelEyes) {
  TokenFace face(120, 0);
  face.SetEyeDistance(30);
  face.SetEyes(100, 200, 160, 200);
  EXPECT_EQ(face.eyeDx, 60.0f);
  EXPECT_EQ(face.eyeDy, 0.0f);
  EXPECT_EQ(face.sourceEyeDistance, 60.0f);
  EXPECT_EQ(face.scale, 2.0f);
  EXPECT_EQ(face.angle, 0.0f);
  // The origin is the source left eye minus the scaled token eye: 100 - 2 * 45 = 10, and 200 - 2 *
  // 72 = 56 for the row.
  EXPECT_EQ(face.originX, 10.0f);
  EXPECT_EQ(face.originY, 56.0f);
  // Token pixel (45, 72), the token's left eye, maps onto the source left eye.
  EXPECT_EQ(face.originX + face.scale * face.tokenLeftEyeX, 100.0f);
  EXPECT_EQ(face.originY + face.scale * face.tokenEyeRow, 200.0f);
}

TEST(TokenFace, VerticalEyesInEitherDirection) {
  TokenFace down(120, 0);
  down.SetEyeDistance(30);
  down.SetEyes(100, 200, 100, 260);
  EXPECT_EQ(down.scale, 2.0f);
  EXPECT_FLOAT_EQ(down.angle, static_cast<float>(M_PI / 2));
  // With cosine 0 and sine 1 the token's axes swap: 100 + 2 * 72 = 244 and 200 - 2 * 45 = 110. The
  // tolerance is there because the cosine of a rounded quarter turn is not exactly 0.
  EXPECT_NEAR(down.originX, 244.0f, 1e-4);
  EXPECT_NEAR(down.originY, 110.0f, 1e-4);

  TokenFace up(120, 0);
  up.SetEyeDistance(30);
  up.SetEyes(100, 260, 100, 200);  // the left eye lies below the right one
  // The direction shows only in the sign of eyeDy and of the angle; the scale comes from a length
  // and stays positive.
  EXPECT_EQ(up.eyeDy, -60.0f);
  EXPECT_EQ(up.scale, 2.0f);
  EXPECT_FLOAT_EQ(up.angle, static_cast<float>(-M_PI / 2));
}

TEST(TokenFace, TurnedEyesMapBothEyesHome) {
  for (const double degrees : {-50.0, -12.5, 7.0, 33.0, 80.0}) {
    const double rad = degrees * M_PI / 180.0;
    const float x1 = 300.0f;
    const float y1 = 250.0f;
    const float x2 = static_cast<float>(x1 + 137.0 * std::cos(rad));
    const float y2 = static_cast<float>(y1 + 137.0 * std::sin(rad));
    TokenFace face(120, 0);
    face.SetEyeDistance(45);
    face.SetEyes(x1, y1, x2, y2);
    EXPECT_NEAR(face.angle, rad, 1e-5) << degrees;
    EXPECT_NEAR(face.scale, 137.0 / 45, 1e-5) << degrees;
    const double c = std::cos(face.angle) * face.scale;
    const double s = std::sin(face.angle) * face.scale;
    // Applies the mapping, origin plus the turned and scaled token position, to both token eyes.
    // The second lies 45 columns right of the first on the same row, so a wrong sign or scale
    // would miss at least one source eye.
    for (const float u : {face.tokenLeftEyeX, face.tokenLeftEyeX + 45.0f}) {
      const double v = face.tokenEyeRow;
      const double sx = face.originX + u * c - v * s;
      const double sy = face.originY + u * s + v * c;
      EXPECT_NEAR(sx, u == face.tokenLeftEyeX ? x1 : x2, 1e-3) << degrees;
      EXPECT_NEAR(sy, u == face.tokenLeftEyeX ? y1 : y2, 1e-3) << degrees;
    }
  }
}

// The origin of tilted eyes to the last bit: cos and sin of the angle are
// rounded to single precision before they are multiplied (values worked out
// apart from the library, step by step in double precision).
TEST(TokenFace, TiltedOriginRoundsCosineAndSineToSingle) {
  struct Case {
    int32_t e;
    float x1, y1, x2, y2;
    float angle, originX, originY;
  };
  // For e = 20 the token eye is (30, 48), and scale times cosine and sine are 10 and 3. Exact
  // arithmetic gives the origin 100 - (300 - 144) = -56 and 200 - (90 + 480) = -370; the expected
  // originX lies about 0.000015 beyond -56 because of the rounding.
  const Case cases[] = {
      {20, 100, 200, 300, 260, 0x1.2a73a6p-2f, -0x1.c00008p+5f, -0x1.72p+8f},
      {21, 101, 201, 301, 259, 0x1.210818p-2f, -0x1.06aaacp+6f, -0x1.6b924ap+8f},
  };
  for (const Case& c : cases) {
    TokenFace face(120, 0);
    face.SetEyeDistance(c.e);
    face.SetEyes(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(face.angle, c.angle) << c.e;
    EXPECT_EQ(face.originX, c.originX) << c.e;
    EXPECT_EQ(face.originY, c.originY) << c.e;
  }
}

// The scale is 0 / 120 = 0, but the angle is NaN and carries into the origin through its cosine
// and sine. No error is reported, so only the values show it.
TEST(TokenFace, CoincidingEyesGiveNoNumbers) {
  TokenFace face(120, 0);
  face.SetEyes(50, 50, 50, 50);
  EXPECT_EQ(face.scale, 0.0f);
  EXPECT_TRUE(std::isnan(face.angle));
  EXPECT_TRUE(std::isnan(face.originX));
}

TEST(TokenSizeFromEyes, BadAndHugeDistancesGiveNoToken) {
  // For 500000000 the width, 2000000000, would still fit an int32_t, but the height of about
  // 2666666667 would not; both outputs are then 0, not just the one that overflows.
  for (const int32_t e : {0, -1, -1000, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
                          500000000}) {
    int32_t w = -1;
    int32_t h = -1;
    TokenSizeFromEyes(&w, &h, e);
    EXPECT_EQ(w, 0) << e;
    EXPECT_EQ(h, 0) << e;
  }
  int32_t w = 0;
  int32_t h = 0;
  TokenSizeFromEyes(&w, &h, 1);
  // The smallest usable distance: 320 / 60 = 5.33 is cut to 5.
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 5);
}

// The export sizes its buffer by TokenSizeFromEyes and the maker insists on
// the face's size: both rules must agree for every usable distance.
TEST(TokenSizeFromEyes, AgreesWithFaceGeometry) {
  for (int32_t e = 1; e <= 12000; ++e) {
    // A new face each time keeps one distance from affecting the next. At 120 the setter changes
    // nothing, so there the constructor's own size is compared.
    TokenFace face(120, 0);
    face.SetEyeDistance(e);
    int32_t w = 0;
    int32_t h = 0;
    TokenSizeFromEyes(&w, &h, e);
    ASSERT_EQ(w, face.tokenWidth) << e;
    ASSERT_EQ(h, face.tokenHeight) << e;
  }
}

}  // namespace
