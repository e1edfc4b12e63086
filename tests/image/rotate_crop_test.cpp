// Rotation and cropping through their exports, and the rotation geometry's
// worked values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "src/image/geometry.h"
#include "tests/image/geometry_fixture.h"

namespace {

// Results stay within half a turn either way: 181 becomes -179, and 1000 becomes -80 after three
// whole turns. The quarter-turn band ends just short of 0.3 degrees from 90, so 90.29 is inside it
// and 90.3 takes the general path.
TEST(RotationPlan, AnglesReduceToTheHalfTurnRange) {
  const struct {
    float in, out;
  } cases[] = {{450, 90}, {-270, 90}, {720, 0}, {360, 0}, {-360, 0}, {181, -179}, {-181, 179}, {30, 30}, {1000, -80}};
  for (const auto& c : cases) EXPECT_EQ(ReduceRotationAngle(c.in), c.out) << c.in;
  EXPECT_TRUE(IsQuarterTurn(89.8f));
  EXPECT_TRUE(IsQuarterTurn(-89.8f));
  EXPECT_TRUE(IsQuarterTurn(90.29f));
  EXPECT_FALSE(IsQuarterTurn(90.3f));
  EXPECT_FALSE(IsQuarterTurn(89.7f));
}

// The p points lie in the source, 100 pixels left and right of its centre, and the q points are
// where they land in the output. For 640 x 480 at 30 degrees the width is 640 cos 30 + 480 sin 30
// = 794.26, rounded to 794. The output centre is (397, 368), and q2 = (397 + 86.6, 368 + 50) is
// cut to (483, 418).
TEST(RotationPlan, WorkedValues) {
  const struct {
    int32_t w, h;
    float degrees;
    WarpPlan expected;
  } cases[] = {
      {640, 480, 30, {794, 736, 220, 240, 420, 240, 310, 318, 483, 418}},
      {640, 480, -30, {794, 736, 220, 240, 420, 240, 310, 418, 483, 318}},
      {640, 480, 180, {640, 480, 220, 240, 420, 240, 420, 240, 220, 240}},
      {640, 480, -180, {640, 480, 220, 240, 420, 240, 420, 240, 220, 240}},
  };
  for (const auto& c : cases) {
    WarpPlan plan;
    ASSERT_TRUE(PlanRotation(c.w, c.h, c.degrees, &plan)) << c.degrees;
    const WarpPlan& e = c.expected;
    EXPECT_EQ(plan.width, e.width) << c.degrees;
    EXPECT_EQ(plan.height, e.height) << c.degrees;
    EXPECT_EQ(plan.p1x, e.p1x);
    EXPECT_EQ(plan.p1y, e.p1y);
    EXPECT_EQ(plan.p2x, e.p2x);
    EXPECT_EQ(plan.p2y, e.p2y);
    EXPECT_EQ(plan.q1x, e.q1x) << c.degrees;
    EXPECT_EQ(plan.q1y, e.q1y) << c.degrees;
    EXPECT_EQ(plan.q2x, e.q2x) << c.degrees;
    EXPECT_EQ(plan.q2y, e.q2y) << c.degrees;
  }
  WarpPlan plan;
  // Past 90 degrees the cosine is negative, so the size depends on magnitudes: (640 + 480) *
  // 0.7071 = 791.96, rounded to 792 both ways.
  ASSERT_TRUE(PlanRotation(640, 480, 135, &plan));
  EXPECT_EQ(plan.width, 792);
  EXPECT_EQ(plan.height, 792);
  ASSERT_TRUE(PlanRotation(640, 480, ReduceRotationAngle(90.3f), &plan));
  EXPECT_EQ(plan.width, 483);
  EXPECT_EQ(plan.height, 643);
  // Odd sizes put the centre on a half, (50.5, 25.5), and show that points are cut towards zero
  // while sizes are rounded: 50.5 - 100 = -49.5 gives -49, whereas a height of 67.76 gives 68.
  ASSERT_TRUE(PlanRotation(101, 51, 10, &plan));
  EXPECT_EQ(plan.p1x, -49);
  EXPECT_EQ(plan.p1y, 25);
  EXPECT_EQ(plan.p2x, 150);
  EXPECT_EQ(plan.p2y, 25);
  EXPECT_EQ(plan.width, 108);
  EXPECT_EQ(plan.height, 68);
}

// Rotation of a handle: target replaced by the result, or untouched.
struct Rotation : ::testing::Test {
  ImageHandle source;
  ImageHandle target;
  // A known 2 x 2 picture in the target lets a refused call be told from one that replaced or
  // cleared it.
  void SetUp() override { LoadPattern(target.h, 2, 2, 24, [](int32_t, int32_t) { return Rgb{9, 9, 9}; }); }
  // Holds only while the target still carries the picture from SetUp. A test that has put
  // something else there must load that picture again before calling this.
  void ExpectTargetUntouched() {
    const Pixels p = ReadPixels(target.h);
    EXPECT_EQ(p.width, 2);
    EXPECT_EQ(p.height, 2);
    EXPECT_EQ(p.At(1, 1), (Rgb{9, 9, 9}));
  }
};

// Clockwise, source (x, y) moves to (h - 1 - y, x), so the top left pixel of the 5 x 3 image goes
// to (2, 0), the top right of the 3 x 5 result. Anticlockwise it goes to (0, 4). Angles are
// reduced first, which makes 270 an anticlockwise turn and 450 a clockwise one.
TEST_F(Rotation, QuarterTurnsMovePixelsExactly) {
  const struct {
    float degrees;
    bool clockwise;
  } cases[] = {{89.8f, true}, {450, true}, {-270, true}, {90, true}, {-89.8f, false}, {-90, false}, {270, false}};
  for (const int32_t bitCount : {24, 8}) {
    const int32_t w = 5, h = 3;
    LoadPattern(source.h, w, h, bitCount, Ramp);
    const Pixels in = ReadPixels(source.h);
    for (const auto& c : cases) {
      // The fill 1, 2, 3 must not show up, as a quarter turn covers the whole output. Angles close
      // to 90, such as 89.8, must move pixels just as exactly, without interpolation.
      ASSERT_EQ(OrvGetRotatedImage(source.h, target.h, c.degrees, 1, 2, 3), StatusOk) << c.degrees;
      const Pixels out = ReadPixels(target.h);
      ASSERT_EQ(out.width, h);
      ASSERT_EQ(out.height, w);
      EXPECT_EQ(out.bitCount, bitCount);
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
          const Rgb moved = c.clockwise ? out.At(h - 1 - y, x) : out.At(y, w - 1 - x);
          ASSERT_EQ(moved, in.At(x, y)) << c.degrees << " degrees, " << bitCount << " bits, pixel " << x << ", " << y;
        }
    }
  }
}

// Worked by hand from the rows 1 2 3 and 4 5 6. Clockwise, the first output row is the left column
// read upwards, 4 1; anticlockwise it is the right column read downwards, 3 6.
TEST_F(Rotation, QuarterTurnOfSmallImage) {
  const uint8_t rows[] = {1, 2, 3, 4, 5, 6};
  ASSERT_EQ(OrvLoadRaw(source.h, rows, 3, 2, 8), StatusOk);
  ASSERT_EQ(OrvGetRotatedImage(source.h, target.h, 90, 0, 0, 0), StatusOk);
  EXPECT_EQ(ReadPixels(target.h).data, (std::vector<uint8_t>{4, 1, 5, 2, 6, 3}));
  ASSERT_EQ(OrvGetRotatedImage(source.h, target.h, -90, 0, 0, 0), StatusOk);
  EXPECT_EQ(ReadPixels(target.h).data, (std::vector<uint8_t>{3, 6, 2, 5, 1, 4}));
}

TEST_F(Rotation, SixteenBitsTurnByQuartersOnly) {
  CDibImage* image = source.image();
  ASSERT_EQ(image->Create(3, 2, 16, 1), 1);
  // Fills whole strides with rising values, so bytes taken from the wrong place, including any row
  // padding, differ from the expected ones.
  for (int i = 0; i < 2 * image->Stride(); ++i) image->bits[i] = static_cast<uint8_t>(i + 1);
  const Pixels in = ReadPixels(source.h);
  ASSERT_EQ(OrvGetRotatedImage(source.h, target.h, 90, 0, 0, 0), StatusOk);
  const Pixels out = ReadPixels(target.h);
  ASSERT_EQ(out.width, 2);
  ASSERT_EQ(out.height, 3);
  EXPECT_EQ(out.bitCount, 16);
  // Compares raw bytes because Pixels::At handles only 8 and 24 bits. The output is 2 pixels wide,
  // so source (2, 0) is expected at byte 2 * (2 * 2 + 1) = 10 and comes from byte 4.
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x)
      for (int k = 0; k < 2; ++k)
        EXPECT_EQ(out.data[2 * (x * 2 + (1 - y)) + k], in.data[2 * (y * 3 + x) + k]);
  // The quarter turn above replaced the target, so the picture ExpectTargetUntouched looks for is
  // put back before the refusal.
  LoadPattern(target.h, 2, 2, 24, [](int32_t, int32_t) { return Rgb{9, 9, 9}; });
  EXPECT_EQ(OrvGetRotatedImage(source.h, target.h, 45, 0, 0, 0), StatusRotateFailed);
  ExpectTargetUntouched();
}

// At 4 bits even the quarter turn is refused, unlike at 16 bits.
TEST_F(Rotation, RefusedQuarterTurnLeavesTheTarget) {
  ASSERT_EQ(source.image()->Create(4, 4, 4, 1), 1);
  EXPECT_EQ(OrvGetRotatedImage(source.h, target.h, 90, 0, 0, 0), StatusRotateFailed);
  ExpectTargetUntouched();
}

TEST_F(Rotation, WholeTurnsAreCopies) {
  LoadPattern(source.h, 7, 5, 24, Ramp);
  for (const float degrees : {0.0f, 360.0f, 720.0f, -360.0f}) {
    // Reset to a size other than 7 x 5 each time, so a call that did nothing could not pass on the
    // previous angle's result.
    LoadPattern(target.h, 2, 2, 24, Ramp);
    ASSERT_EQ(OrvGetRotatedImage(source.h, target.h, degrees, 0, 0, 0), StatusOk);
    EXPECT_TRUE(SamePixels(ReadPixels(target.h), ReadPixels(source.h))) << degrees;
  }
}

// 180 degrees is the point reflection through (w / 2, h / 2): output (x, y)
// is source (w - x, h - y), so column 0 and row 0 fall outside.
TEST_F(Rotation, HalfTurnReflectsThroughTheCentre) {
  const int32_t w = 64, h = 48;
  for (const float degrees : {180.0f, -180.0f}) {
    LoadPattern(source.h, w, h, 24, Ramp);
    const Pixels in = ReadPixels(source.h);
    ASSERT_EQ(OrvGetRotatedImage(source.h, target.h, degrees, 200, 100, 50), StatusOk);
    const Pixels out = ReadPixels(target.h);
    ASSERT_EQ(out.width, w);
    ASSERT_EQ(out.height, h);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        // Output (1, 1) shows source (63, 47), the last pixel, and output (63, 47) shows source
        // (1, 1). Column 0 would need source column 64, which does not exist, hence the fill.
        const Rgb expected = (x == 0 || y == 0) ? Rgb{200, 100, 50} : in.At(w - x, h - y);
        ASSERT_EQ(out.At(x, y), expected) << x << ", " << y;
      }
  }
}

// The general turn: the centre stays, corners get the fill, and the pixel at
// the turned position of a source pixel holds its value.
TEST_F(Rotation, ThirtyDegreesTurnsClockwiseIntoTheBoundingBox) {
  const int32_t w = 101, h = 51;
  // Red is twice the column and green four times the row, both at most 200, so no value wraps and
  // a colour tells which source position was sampled.
  LoadPattern(source.h, w, h, 24, [](int32_t x, int32_t y) {
    return Rgb{static_cast<uint8_t>(x * 2), static_cast<uint8_t>(y * 4), 128};
  });
  ASSERT_EQ(OrvGetRotatedImage(source.h, target.h, 30, 1, 2, 3), StatusOk);
  const Pixels out = ReadPixels(target.h);
  WarpPlan plan;
  ASSERT_TRUE(PlanRotation(w, h, 30, &plan));
  ASSERT_EQ(out.width, plan.width);
  ASSERT_EQ(out.height, plan.height);
  EXPECT_EQ(out.At(0, 0), (Rgb{1, 2, 3}));
  EXPECT_EQ(out.At(out.width - 1, out.height - 1), (Rgb{1, 2, 3}));
  // A point right of the centre moves down when turned clockwise (y down).
  const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
  // The point 40 pixels right of the source centre lands near (91, 67.5) in the 113 x 95 output.
  // Red should be (50.5 + 40) * 2 = 181 and green 25.5 * 4 = 102; the tolerances allow about two
  // source pixels. Turned the other way, this spot would lie outside the source and show the fill.
  const double ox = out.width / 2.0 + 40 * c, oy = out.height / 2.0 + 40 * s;
  const Rgb got = out.At(static_cast<int32_t>(std::lround(ox)), static_cast<int32_t>(std::lround(oy)));
  EXPECT_NEAR(got[0], (w / 2.0 + 40) * 2, 4);
  EXPECT_NEAR(got[1], (h / 2.0) * 4, 6);
}

// The result must be complete before the old image is dropped. The second call turns the 36 x 32
// result of the first, so its width becomes 32.
TEST_F(Rotation, SourceMayBeTheTarget) {
  LoadPattern(source.h, 30, 20, 8, Ramp);
  ASSERT_EQ(OrvGetRotatedImage(source.h, source.h, 30, 0, 0, 0), StatusOk);
  WarpPlan plan;
  ASSERT_TRUE(PlanRotation(30, 20, 30, &plan));
  const Pixels out = ReadPixels(source.h);
  EXPECT_EQ(out.width, plan.width);
  EXPECT_EQ(out.height, plan.height);
  ASSERT_EQ(OrvGetRotatedImage(source.h, source.h, -90, 0, 0, 0), StatusOk);
  EXPECT_EQ(ReadPixels(source.h).width, plan.height);
}

TEST_F(Rotation, BadAnglesAndArguments) {
  LoadPattern(source.h, 8, 6, 24, Ramp);
  for (const float degrees : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity()}) {
    EXPECT_EQ(OrvGetRotatedImage(source.h, target.h, degrees, 0, 0, 0), StatusRotateFailed) << degrees;
    ExpectTargetUntouched();
  }
  EXPECT_EQ(OrvGetRotatedImage(nullptr, target.h, 30, 0, 0, 0), StatusBadArgument);
  EXPECT_EQ(OrvGetRotatedImage(source.h, nullptr, 30, 0, 0, 0), StatusBadArgument);
  // Only the tag of a local copy is changed; source.h keeps its own and is still destroyed
  // normally at the end of the scope.
  HandleRecord bad = *source.h;
  bad.item[0].tag = 1;
  EXPECT_EQ(OrvGetRotatedImage(source.h, &bad, 30, 0, 0, 0), StatusBadHandle);
  ImageHandle empty;
  EXPECT_EQ(OrvGetRotatedImage(empty.h, target.h, 30, 0, 0, 0), StatusNoSize);
  // Angle 0 is a plain copy for a loaded image, but an empty source is still reported as having no
  // size.
  EXPECT_EQ(OrvGetRotatedImage(empty.h, target.h, 0, 0, 0, 0), StatusNoSize);
  ExpectTargetUntouched();
}

// Cropping: inclusive rectangles, light grey outside the source.
TEST(Crop, RectanglesInsideOverlappingAndOutside) {
  // Both edges belong to the rectangle: 10 to 59 is 50 columns, and 42, 17, 42, 17 is a single
  // pixel. Others hang over a corner or miss the source entirely, one of them by a thousand
  // million pixels.
  const struct {
    int32_t left, top, right, bottom;
  } rects[] = {{10, 20, 59, 29}, {-10, -10, 9, 9}, {95, 90, 104, 109}, {200, 5, 209, 9},
               {-1000000000, 0, -999999990, 3}, {0, 0, 99, 99}, {42, 17, 42, 17}, {0, 3, 0, 40}};
  for (const int32_t bitCount : {24, 8}) {
    ImageHandle source, target;
    LoadPattern(source.h, 100, 100, bitCount, Ramp);
    const Pixels in = ReadPixels(source.h);
    for (const auto& r : rects) {
      ASSERT_EQ(OrvGetCroppedImage(source.h, r.left, r.top, r.right, r.bottom, target.h), StatusOk);
      const Pixels out = ReadPixels(target.h);
      ASSERT_EQ(out.width, r.right - r.left + 1);
      ASSERT_EQ(out.height, r.bottom - r.top + 1);
      ASSERT_EQ(out.bitCount, bitCount);
      for (int32_t y = 0; y < out.height; ++y)
        for (int32_t x = 0; x < out.width; ++x) {
          const int64_t sx = static_cast<int64_t>(x) + r.left, sy = static_cast<int64_t>(y) + r.top;
          const bool inside = sx >= 0 && sy >= 0 && sx < 100 && sy < 100;
          // The casts back to 32 bits happen only for positions inside the source. For 8 bits At
          // repeats the index three times, so the same expectation means index 220.
          const Rgb expected = inside ? in.At(static_cast<int32_t>(sx), static_cast<int32_t>(sy)) : Rgb{220, 220, 220};
          ASSERT_EQ(out.At(x, y), expected) << r.left << ", " << r.top << ": pixel " << x << ", " << y;
        }
    }
  }
}

TEST(Crop, RefusalsLeaveTheTarget) {
  ImageHandle source, target;
  LoadPattern(source.h, 100, 100, 24, Ramp);
  LoadPattern(target.h, 3, 3, 24, Ramp);
  const Pixels before = ReadPixels(target.h);
  // The first two have a width or height of 0, as 4 - 5 + 1. The next two span 2^32 pixels, more
  // than 32 bits can hold, and the last two are well-formed but too large: 60001 x 60001 at 24
  // bits is over 10 GB.
  const struct {
    int32_t left, top, right, bottom;
  } rects[] = {{5, 5, 4, 9},
               {5, 5, 9, 4},
               {INT32_MIN, 0, INT32_MAX, 10},
               {0, INT32_MIN, 10, INT32_MAX},
               {0, 0, 1 << 24, 0},
               {0, 0, 60000, 60000}};
  for (const auto& r : rects) {
    EXPECT_EQ(OrvGetCroppedImage(source.h, r.left, r.top, r.right, r.bottom, target.h), StatusCropFailed)
        << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom;
    EXPECT_TRUE(SamePixels(ReadPixels(target.h), before));
  }
  CDibImage* image = source.image();
  // The same handle now holds a 16-bit image, a depth that quarter turns accept but cropping
  // refuses.
  ASSERT_EQ(image->Create(10, 10, 16, 1), 1);
  EXPECT_EQ(OrvGetCroppedImage(source.h, 0, 0, 4, 4, target.h), StatusCropFailed);
  EXPECT_TRUE(SamePixels(ReadPixels(target.h), before));

  ImageHandle empty;
  EXPECT_EQ(OrvGetCroppedImage(empty.h, 0, 0, 4, 4, target.h), StatusNoSize);
  EXPECT_EQ(OrvGetCroppedImage(nullptr, 0, 0, 4, 4, target.h), StatusBadArgument);
  EXPECT_EQ(OrvGetCroppedImage(target.h, 0, 0, 4, 4, nullptr), StatusBadArgument);
}

TEST(Crop, SourceMayBeTheTarget) {
  ImageHandle h;
  LoadPattern(h.h, 40, 30, 24, Ramp);
  // Read before the call, which overwrites the only copy of the source.
  const Pixels in = ReadPixels(h.h);
  ASSERT_EQ(OrvGetCroppedImage(h.h, 5, 6, 24, 15, h.h), StatusOk);
  const Pixels out = ReadPixels(h.h);
  ASSERT_EQ(out.width, 20);
  ASSERT_EQ(out.height, 10);
  EXPECT_EQ(out.At(0, 0), in.At(5, 6));
  EXPECT_EQ(out.At(19, 9), in.At(24, 15));
}

}  // namespace
