// Scaling into a target size through its export, and the plane operations
// under it.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "src/image/plane_ops.h"
#include "tests/image/geometry_fixture.h"

namespace {

struct Scaling : ::testing::Test {
  ImageHandle source;
  ImageHandle target;
  void SetUp() override { LoadPattern(source.h, 640, 480, 24, Ramp); }
  Pixels Scaled(int32_t width, int32_t height, float scale, Rgb fill = {0, 0, 0}) {
    EXPECT_EQ(OrvGetScaledImage(source.h, target.h, width, height, scale, fill[0], fill[1], fill[2]), StatusOk);
    return ReadPixels(target.h);
  }
};

// Halving into various target sizes: output (i, j) inside the placed
// rectangle is source (sx + 2 (i - dx), sy + 2 (j - dy)), the fill outside.
TEST_F(Scaling, HalvingIsCutOrCentredInTheTarget) {
  const Pixels in = ReadPixels(source.h);
  const struct {
    int32_t width, height;      // asked for
    int32_t outWidth, outHeight;  // made
    int32_t sx, sy;             // source rectangle's corner
    int32_t dx, dy, dw, dh;     // placement
  } cases[] = {
      {0, 0, 320, 240, 0, 0, 0, 0, 320, 240},        // the scaled whole source
      {320, 0, 320, 240, 0, 0, 0, 0, 320, 240},      // one size alone is ignored
      {-5, 240, 320, 240, 0, 0, 0, 0, 320, 240},
      {200, 200, 200, 200, 120, 40, 0, 0, 200, 200},  // cut around the centre
      {400, 400, 400, 400, 0, 0, 40, 80, 320, 240},   // centred in the fill
  };
  for (const auto& c : cases) {
    const Pixels out = Scaled(c.width, c.height, 0.5f, {1, 2, 3});
    ASSERT_EQ(out.width, c.outWidth);
    ASSERT_EQ(out.height, c.outHeight);
    for (int32_t j = 0; j < out.height; ++j)
      for (int32_t i = 0; i < out.width; ++i) {
        const bool inside = i >= c.dx && i < c.dx + c.dw && j >= c.dy && j < c.dy + c.dh;
        const Rgb expected = inside ? in.At(c.sx + 2 * (i - c.dx), c.sy + 2 * (j - c.dy)) : Rgb{1, 2, 3};
        ASSERT_EQ(out.At(i, j), expected) << c.width << " x " << c.height << ": " << i << ", " << j;
      }
  }
}

// 0.7 as a float is 0.69999998..., so the target is 447 x 335 and the
// scaled source (446 x 334) leaves the last column and row to the fill.
TEST_F(Scaling, ScaleIsTakenAsAFloatAndTruncated) {
  const Pixels out = Scaled(0, 0, 0.7f, {5, 6, 7});
  ASSERT_EQ(out.width, 447);
  ASSERT_EQ(out.height, 335);
  EXPECT_EQ(out.At(446, 10), (Rgb{5, 6, 7}));
  EXPECT_EQ(out.At(10, 334), (Rgb{5, 6, 7}));
  EXPECT_NE(out.At(445, 333), (Rgb{5, 6, 7}));
}

TEST_F(Scaling, ScaleOneIntoTheSameSizeReproducesTheSource) {
  for (const int32_t bitCount : {24, 8}) {
    LoadPattern(source.h, 37, 23, bitCount, Ramp);
    const Pixels out = Scaled(37, 23, 1.0f);
    EXPECT_TRUE(SamePixels(out, ReadPixels(source.h))) << bitCount;
  }
}

TEST_F(Scaling, EnlargingTwoByTwoGreyFollowsTheBilinearRule) {
  const uint8_t rows[] = {10, 20, 30, 40};
  ASSERT_EQ(OrvLoadRaw(source.h, rows, 2, 2, 8), StatusOk);
  const Pixels out = Scaled(0, 0, 2.0f);
  ASSERT_EQ(out.width, 4);
  ASSERT_EQ(out.height, 4);
  EXPECT_EQ(out.bitCount, 8);
  EXPECT_EQ(out.data, (std::vector<uint8_t>{10, 15, 20, 20, 20, 25, 30, 30, 30, 35, 40, 40, 30, 35, 40, 40}));
}

TEST_F(Scaling, EightBitsScaleTheGreyCopyWithTheGreyFill) {
  CDibImage* image = source.image();
  const uint8_t rows[] = {0, 1, 2, 3, 4, 5};
  ASSERT_EQ(image->LoadPixels(rows, 3, 2, 8, 1), 1);
  RGBQUAD colours[256] = {};
  for (int i = 0; i < 256; ++i) colours[i] = RGBQUAD{0, static_cast<BYTE>(40 * i), 200, 0};  // B, G, R
  ASSERT_EQ(image->SetPalette(colours), 1);
  const Pixels out = Scaled(5, 4, 1.0f, {255, 0, 0});
  ASSERT_EQ(out.width, 5);
  ASSERT_EQ(out.height, 4);
  // Placed at (1, 1): the fill's grey around, the palette's grey inside.
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 5; ++x) {
      const bool inside = x >= 1 && x < 4 && y >= 1 && y < 3;
      const uint32_t i = inside ? static_cast<uint32_t>((y - 1) * 3 + x - 1) : 0;
      const uint8_t expected = inside ? static_cast<uint8_t>((19595u * 200 + 38470u * (40 * i)) >> 16) : 76;
      EXPECT_EQ(out.IndexAt(x, y), expected) << x << ", " << y;
    }
  const RGBQUAD* palette = target.image()->palette;
  for (int i = 0; i < 256; ++i) ASSERT_EQ(palette[i].rgbRed, i);
}

TEST_F(Scaling, TinyScaleWithSizeGivesOnlyTheFill) {
  const Pixels out = Scaled(30, 20, 0.000001f, {7, 8, 9});
  ASSERT_EQ(out.width, 30);
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 30; ++x) ASSERT_EQ(out.At(x, y), (Rgb{7, 8, 9}));
}

// Targets wider than 32767 are made as long as the byte count allows.
TEST_F(Scaling, WideTargetsAreMade) {
  const Pixels out = Scaled(40000, 3, 1.0f, {1, 1, 1});
  EXPECT_EQ(out.width, 40000);
  EXPECT_EQ(out.At(20000, 1), ReadPixels(source.h).At(320, 239));
}

TEST_F(Scaling, SourceMayBeTheTarget) {
  ASSERT_EQ(OrvGetScaledImage(source.h, source.h, 0, 0, 0.25f, 0, 0, 0), StatusOk);
  const Pixels out = ReadPixels(source.h);
  EXPECT_EQ(out.width, 160);
  EXPECT_EQ(out.height, 120);
  EXPECT_EQ(out.At(1, 1), Ramp(4, 4));
}

TEST_F(Scaling, RefusalsLeaveTheTarget) {
  LoadPattern(target.h, 3, 3, 24, Ramp);
  const Pixels before = ReadPixels(target.h);
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const struct {
    int32_t width, height;
    float scale;
  } cases[] = {{0, 0, 0.001f}, {0, 0, -1.0f},      {40, 30, -1.0f},    {0, 0, nan},         {40, 30, nan},
               {0, 0, inf},    {0, 0, 1e30f},       {40, 30, 1e30f},    {30000, 30000, 1.0f}, {40, 30, -0.5f},
               {0, 0, 100.0f}, {INT32_MAX, 2, 1.0f}, {2, INT32_MAX, 1.0f}, {INT32_MAX, INT32_MAX, 1.0f},
               {65536, 65536, 1.0f}};
  for (const auto& c : cases) {
    EXPECT_EQ(OrvGetScaledImage(source.h, target.h, c.width, c.height, c.scale, 0, 0, 0), StatusScaleFailed)
        << c.width << " x " << c.height << " at " << c.scale;
    EXPECT_TRUE(SamePixels(ReadPixels(target.h), before));
  }
  // A target whose byte count passes 64 bits when formed naively, at 8 bits.
  const uint8_t twoRows[] = {1, 2, 3, 4, 5, 6};
  ASSERT_EQ(OrvLoadRaw(source.h, twoRows, 3, 2, 8), StatusOk);
  EXPECT_EQ(OrvGetScaledImage(source.h, target.h, INT32_MAX, INT32_MAX, 1.0f, 0, 0, 0), StatusScaleFailed);
  EXPECT_EQ(OrvGetScaledImage(source.h, target.h, 46341, 46341, 1.0f, 0, 0, 0), StatusScaleFailed);
  EXPECT_TRUE(SamePixels(ReadPixels(target.h), before));
  // An 8-bit image of one row has no grey copy.
  const uint8_t row[] = {1, 2, 3};
  ASSERT_EQ(OrvLoadRaw(source.h, row, 3, 1, 8), StatusOk);
  EXPECT_EQ(OrvGetScaledImage(source.h, target.h, 0, 0, 2.0f, 0, 0, 0), StatusScaleFailed);
  ASSERT_EQ(source.image()->Create(4, 4, 32, 1), 1);
  EXPECT_EQ(OrvGetScaledImage(source.h, target.h, 0, 0, 2.0f, 0, 0, 0), StatusScaleFailed);
  EXPECT_TRUE(SamePixels(ReadPixels(target.h), before));

  ImageHandle empty;
  EXPECT_EQ(OrvGetScaledImage(empty.h, target.h, 0, 0, 1.0f, 0, 0, 0), StatusNoSize);
  EXPECT_EQ(OrvGetScaledImage(nullptr, nullptr, 0, 0, 1.0f, 0, 0, 0), StatusBadArgument);
  EXPECT_EQ(OrvGetScaledImage(nullptr, target.h, 0, 0, 1.0f, 0, 0, 0), StatusBadArgument);
  EXPECT_EQ(OrvGetScaledImage(source.h, nullptr, 0, 0, 1.0f, 0, 0, 0), StatusBadArgument);
}

// ---- Plane operations ----------------------------------------------------

TEST(PlaneOps, ResampledValuesAreRoundedDown) {
  // Position 4 * 3 / 9 = 1.333... lies a third of the way from 1 to 4:
  // 1.9999999999999998 in double, stored as 1.
  uint8_t data[] = {0, 1, 4, 0, 1, 4};
  const PlaneDesc plane{3, 2, data};
  uint8_t out[9 * 2];
  ResizeBilinear(&plane, out, 9, 2);
  EXPECT_EQ(out[4], 1);
}

// Enlarging samples up to the last column and row, whose neighbours beyond
// have weight 0; the plane is an exactly sized heap block, so a read past it
// is an ASan error.
TEST(PlaneOps, LastColumnAndRowReadNothingBeyondThePlane) {
  std::vector<uint8_t> data = {10, 20, 30, 40, 50, 60};
  const PlaneDesc plane{3, 2, data.data()};
  std::vector<uint8_t> out(6 * 4);
  ResizeBilinear(&plane, out.data(), 6, 4);
  EXPECT_EQ(out, (std::vector<uint8_t>{10, 15, 20, 25, 30, 30, 25, 30, 35, 40, 45, 45,  //
                                       40, 45, 50, 55, 60, 60, 40, 45, 50, 55, 60, 60}));
  std::vector<uint8_t> one = {77};
  const PlaneDesc single{1, 1, one.data()};
  std::vector<uint8_t> big(5 * 3);
  ResizeBilinear(&single, big.data(), 5, 3);
  EXPECT_EQ(big, std::vector<uint8_t>(15, 77));
}

TEST(PlaneOps, NegativeDestinationSizesMirrorAndFlip) {
  uint8_t data[] = {1, 2, 3, 4, 5, 6};
  const PlaneDesc plane{3, 2, data};
  const PlaneRect sourceRect{0, 0, 3, 2};
  const PlaneSize target{4, 3};
  const struct {
    int32_t w, h;
    std::vector<uint8_t> expected;
  } cases[] = {{3, 2, {1, 2, 3, 9, 4, 5, 6, 9, 9, 9, 9, 9}},
               {-3, 2, {3, 2, 1, 9, 6, 5, 4, 9, 9, 9, 9, 9}},
               {3, -2, {4, 5, 6, 9, 1, 2, 3, 9, 9, 9, 9, 9}},
               {-3, -2, {6, 5, 4, 9, 3, 2, 1, 9, 9, 9, 9, 9}}};
  for (const auto& c : cases) {
    std::vector<uint8_t> dst(12, 0);
    const PlaneRect destRect{0, 0, c.w, c.h};
    ASSERT_EQ(CropScalePlace(&plane, dst.data(), &sourceRect, &target, &destRect, 9), 0);
    EXPECT_EQ(dst, c.expected) << c.w << " x " << c.h;
  }
}

TEST(PlaneOps, PlacementsThatDoNotFitAreRefused) {
  uint8_t data[] = {1, 2, 3, 4, 5, 6};
  const PlaneDesc plane{3, 2, data};
  const PlaneSize target{4, 3};
  const struct {
    PlaneRect source, dest;
  } cases[] = {{{0, 0, 3, 2}, {2, 0, 3, 2}},  {{0, 0, 3, 2}, {0, 2, 3, 2}},  {{0, 0, 3, 2}, {0, 0, -5, 2}},
               {{0, 0, 3, 2}, {-1, 0, 3, 2}}, {{1, 0, 3, 2}, {0, 0, 3, 2}},  {{0, 0, 3, 3}, {0, 0, 3, 2}},
               {{-1, 0, 2, 2}, {0, 0, 3, 2}}, {{0, 0, 0, 2}, {0, 0, 3, 2}}};
  for (const auto& c : cases) {
    std::vector<uint8_t> dst(12, 42);
    EXPECT_EQ(CropScalePlace(&plane, dst.data(), &c.source, &target, &c.dest, 9), 1);
    EXPECT_EQ(dst, std::vector<uint8_t>(12, 42));
  }
  EXPECT_EQ(PadPlane(&plane, nullptr, 0, 0, 0, 0, 0), 1);
}

}  // namespace
