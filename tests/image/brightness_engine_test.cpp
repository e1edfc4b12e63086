/*
 * Checks brightness and contrast adjustment in two layers: functions that change one byte plane in
 * place, and ImageEnhancer, which takes a whole image and handles colour through separate Y, Cb
 * and Cr planes. The level argument selects the mode as well as the strength: in the worked rows
 * -3 only measures, -1.5 reports an automatic level, -0.5 applies it, and levels from 0 up are
 * applied up to a cap. The returned float is the level measured, chosen or applied. Most
 * expectations are exact, floats included, so a change of precision, rounding or truncation in the
 * engine shows up here. Random inputs come from fixed seeds, so a failure repeats.
 */
#include "src/image/brightness_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using Plane = std::vector<uint8_t>;

// Pairs the returned level with the plane as it stands after the call, so a test can check that
// measuring leaves pixels alone.
struct Result {
  float level;
  Plane plane;
};

// Takes the plane by value because the engine writes through the pointer; shared constants such as
// kDark stay intact. The pixels are passed as a single row with bounds 255 and 0, and the four -1
// corners select the whole plane.
Result Brightness(Plane p, float level) {
  const float r = AdjustBrightnessPlane(p.data(), static_cast<int32_t>(p.size()), 1, level, 255, 0, -1, -1, -1, -1);
  return {r, p};
}

// Same calling convention as Brightness above, so one table type can drive both.
Result Contrast(Plane p, float level) {
  const float r = AdjustContrastPlane(p.data(), static_cast<int32_t>(p.size()), 1, level, 255, 0, -1, -1, -1, -1);
  return {r, p};
}

// One worked row: level is what the caller asks for, result the level that must come back, output
// the plane afterwards. Where output repeats input, the call must not have changed a pixel.
struct LevelCase {
  bool contrast;
  Plane input;
  float level;
  float result;
  Plane output;
};

// Fixture for the table-driven cases only; the plain TEST cases below share its name but do not
// use it.
class EnginePlane : public ::testing::TestWithParam<LevelCase> {};

TEST_P(EnginePlane, WorkedValues) {
  const LevelCase& c = GetParam();
  const Result r = c.contrast ? Contrast(c.input, c.level) : Brightness(c.input, c.level);
  // Compared exactly, which also proves that a NaN level is never passed back, since NaN equals
  // nothing.
  EXPECT_EQ(r.level, c.result);
  EXPECT_EQ(r.plane, c.output);
}

// The expected values agree with k = 510 / (mean + min): here 510 / 19 = 26.842.
const Plane kDark = {0, 10, 30, 36};           // mean 19, min 0, k = 26.842106
const Plane kSpread = {60, 100, 140, 180};     // mean 120, k = 4.7
// By the same arithmetic as kDark, k is 510 / 200 = 2.55.
const Plane kFlat = {100, 100, 100, 100};

// Level 1 multiplies pixels by k and the automatic level by k / 4, but never by less than 1. For
// kDark that is about 6.71, so 10, 30 and 36 become 67, 201 and 241 after truncation. For kFlat k
// / 4 would be 0.64 and darken the plane, so the automatic level falls back to the measured one.
// Requests above 10 come back as 10.
INSTANTIATE_TEST_SUITE_P(
    Brightness, EnginePlane,
    ::testing::Values(LevelCase{false, kDark, -3.0f, 0.06204963f, kDark},
                      LevelCase{false, kDark, -1.5f, 0.35737717f, kDark},
                      LevelCase{false, kDark, -2.0f, 0.35737717f, kDark},  // -2 exactly reports
                      LevelCase{false, kDark, -0.5f, 0.35737717f, {0, 67, 201, 241}},
                      LevelCase{false, kDark, -1.0f, 0.35737717f, {0, 67, 201, 241}},  // -1 exactly applies
                      LevelCase{false, kDark, 1.0f, 1.0f, {0, 255, 255, 255}},
                      LevelCase{false, kDark, 20.0f, 10.0f, {0, 255, 255, 255}},
                      LevelCase{false, kDark, INFINITY, 10.0f, {0, 255, 255, 255}},
                      LevelCase{false, kDark, -INFINITY, 0.06204963f, kDark},
                      LevelCase{false, kDark, NAN, 0.06204963f, kDark},  // not a number: measure only
                      LevelCase{false, kDark, 0.0f, 0.0f, {0, 0, 0, 0}},  // gain 0
                      LevelCase{false, kFlat, -3.0f, 0.5151223f, kFlat},
                      LevelCase{false, kFlat, -0.5f, 0.5151223f, kFlat},  // automatic level has gain 1
                      // An all-black plane: k is infinite; levels never give NaN pixels.
                      LevelCase{false, {0, 0, 0}, -3.0f, 0.0f, {0, 0, 0}},
                      LevelCase{false, {0, 0, 0}, 0.0f, 0.0f, {0, 0, 0}},
                      LevelCase{false, {0, 0, 0}, 3.0f, 3.0f, {0, 0, 0}}));

// Contrast scales the distance from the mean. For kSpread, level 0.5 has gain 4.7: 100 lies 20
// below the mean 120 and goes to 120 - 94 = 26, while 60 and 180 clip to 0 and 255. The automatic
// level has gain 4.7 / 4 = 1.175, so 140 becomes 143.5 and truncates to 143. The cap is 5; 3e38 is
// near the largest float, so it must be capped before any scaling can overflow.
INSTANTIATE_TEST_SUITE_P(
    Contrast, EnginePlane,
    ::testing::Values(LevelCase{true, kSpread, -3.0f, 0.23231135f, kSpread},
                      LevelCase{true, kSpread, -1.5f, 0.25594169f, kSpread},
                      LevelCase{true, kSpread, -0.5f, 0.25594169f, {49, 96, 143, 190}},
                      LevelCase{true, kSpread, 0.5f, 0.5f, {0, 26, 214, 255}},
                      LevelCase{true, kSpread, 0.0f, 0.0f, {120, 120, 120, 120}},
                      LevelCase{true, kSpread, 7.0f, 5.0f, {0, 0, 255, 255}},
                      LevelCase{true, kSpread, 3e38f, 5.0f, {0, 0, 255, 255}},
                      LevelCase{true, kSpread, NAN, 0.23231135f, kSpread},
                      LevelCase{true, kFlat, -3.0f, 0.16811287f, kFlat},
                      // Flat planes have nothing to spread: every level keeps them.
                      LevelCase{true, kFlat, -0.5f, 0.25594169f, kFlat},
                      LevelCase{true, kFlat, 2.0f, 2.0f, kFlat},
                      LevelCase{true, kFlat, 9.0f, 5.0f, kFlat},
                      LevelCase{true, {255, 255, 255}, -3.0f, 0.5f, {255, 255, 255}},
                      LevelCase{true, {0, 0}, 2.0f, 2.0f, {0, 0}}));

// Saturated planes: k = 1, so the measured brightness level is ln(e) and the
// automatic level is the measured one; applying it keeps the plane within
// one (the gain rounds to a hair below 1).
TEST(EnginePlane, SaturatedPlanes) {
  const Plane white(6, 255);
  EXPECT_NEAR(Brightness(white, -3.0f).level, 1.0f, 1e-5);
  for (const uint8_t v : Brightness(white, -0.5f).plane) EXPECT_GE(v, 254);
  EXPECT_EQ(Contrast(white, -3.0f).level, 0.5f);
  EXPECT_EQ(Contrast(white, -0.5f).plane, white);
  EXPECT_EQ(Contrast(white, 5.0f).plane, white);
}

// Pixels at the mean stay there under every contrast gain.
TEST(EnginePlane, ContrastKeepsTheMean) {
  for (const float level : {0.0f, 0.5f, 1.0f, 2.5f, 4.0f, 5.0f}) {
    // The mean is exactly 100, so the two middle pixels have no distance to scale, whatever the
    // gain.
    const Result r = Contrast({90, 100, 100, 110}, level);
    EXPECT_EQ(r.plane[1], 100) << level;
    EXPECT_EQ(r.plane[2], 100) << level;
  }
}

// Measuring and applying the measured level is neutral (gain 1 up to
// rounding: truncation may lower a pixel by one).
TEST(EnginePlane, MeasuredLevelIsNeutral) {
  std::mt19937 rng(3);
  for (int round = 0; round < 20; ++round) {
    Plane p(500);
    const int lo = static_cast<int>(rng() % 120);
    // The largest possible value is 119 + 119 = 238, so the cast never wraps.
    for (auto& v : p) v = static_cast<uint8_t>(lo + rng() % 120);
    for (const bool contrast : {false, true}) {
      const float measured = contrast ? Contrast(p, -3.0f).level : Brightness(p, -3.0f).level;
      // The measured level is not negative, so passing it back applies it instead of selecting one
      // of the negative modes.
      const Result r = contrast ? Contrast(p, measured) : Brightness(p, measured);
      for (size_t i = 0; i < p.size(); ++i) {
        ASSERT_LE(r.plane[i], p[i]) << contrast;
        // The sum is an int, so a pixel of 255 would not wrap to 0 here.
        ASSERT_GE(r.plane[i] + 1, p[i]) << contrast;
      }
    }
  }
}

// Camera-sized planes measure what small planes of the same content do.
TEST(EnginePlane, LargePlanesMeasureTheirTrueMean) {
  // The bytes add up to 1.2e9, far above 2^24, where a float stops holding every integer; a
  // single-precision running total would drift away from the mean of 100. The expected levels are
  // those of kFlat.
  Plane p(static_cast<size_t>(4000) * 3000, 100);
  EXPECT_EQ(AdjustBrightnessPlane(p.data(), 4000, 3000, -3.0f, 255, 0, -1, -1, -1, -1), 0.5151223f);
  EXPECT_EQ(AdjustContrastPlane(p.data(), 4000, 3000, -3.0f, 255, 0, -1, -1, -1, -1), 0.16811287f);
}

// Corners are inclusive and given as x, y pairs. With a width of 4, (1, 1) and (2, 1) are indices
// 5 and 6; the surrounding 200s would shift the mean if they were measured too.
TEST(EnginePlane, RectangleBoundsMeasuringAndChange) {
  // 4 x 3 plane; the rectangle (1, 1)-(2, 1) holds the worked dark values' 10 and 30.
  Plane p = {200, 200, 200, 200, 200, 10, 30, 200, 200, 200, 200, 200};
  const Plane before = p;
  const float r = AdjustBrightnessPlane(p.data(), 4, 3, 1.0f, 255, 0, 1, 1, 2, 1);
  EXPECT_EQ(r, 1.0f);
  // min 10, mean 20: k = 17, gain ~ 17
  EXPECT_EQ(p[5], 169);
  // The gain is a hair under 17, so 10 truncates to 169 rather than 170, while 30 x 17 = 510 clips
  // to 255.
  EXPECT_EQ(p[6], 255);
  for (const size_t i : {0u, 1u, 2u, 3u, 4u, 7u, 8u, 11u}) EXPECT_EQ(p[i], before[i]);
  // Corners beyond the plane are pulled onto it; swapped corners are ordered.
  Plane q = kDark;
  EXPECT_EQ(AdjustBrightnessPlane(q.data(), 4, 1, -3.0f, 255, 0, 3, 0, 0, 0), 0.06204963f);
  // Both corners land on the last pixel, so the result must match a plane holding just 36. Level
  // -3 leaves q unchanged, which lets both checks share it.
  EXPECT_EQ(AdjustBrightnessPlane(q.data(), 4, 1, -3.0f, 255, 0, 9, 9, 99, 99), Brightness({36}, -3.0f).level);
}

// A null buffer pointer makes the enhancer allocate the output, hand it out through the pointer
// and keep ownership, leaving the source untouched. A non-null one is written to directly and
// stays the caller's, even when it is the source itself.
TEST(ImageEnhancer, GreyWithOwnOrBorrowedBuffer) {
  const Plane source = kDark;
  {
    ImageEnhancer e;
    uint8_t* buffer = nullptr;
    EXPECT_EQ(e.Brightness(source.data(), 2, 2, 1, &buffer, -0.5f, 255, 0, -1, -1, -1, -1), 0.35737717f);
    ASSERT_NE(buffer, nullptr);
    // Read while e is still in scope, because e owns this memory.
    EXPECT_EQ(Plane(buffer, buffer + 4), Plane({0, 67, 201, 241}));
    EXPECT_EQ(e.ownsWork, 1);
    EXPECT_EQ(source, kDark);
  }
  Plane inPlace = kDark;
  ImageEnhancer e;
  uint8_t* buffer = inPlace.data();
  EXPECT_EQ(e.Brightness(inPlace.data(), 4, 1, 1, &buffer, -0.5f, 255, 0, -1, -1, -1, -1), 0.35737717f);
  EXPECT_EQ(inPlace, Plane({0, 67, 201, 241}));
  EXPECT_EQ(e.ownsWork, 0);
  uint8_t* none = nullptr;
  // With 2 channels the level is returned as given and no buffer is allocated.
  EXPECT_EQ(e.Contrast(inPlace.data(), 4, 1, 2, &none, 0.25f, 255, 0, -1, -1, -1, -1), 0.25f);  // 2 channels
  EXPECT_EQ(none, nullptr);
}

// BT.601 studio range: the conversions' known points.
TEST(ImageEnhancer, ColourConversionsKnownPoints) {
  // Bytes are in B, G, R order, so {0, 0, 255} is red. Its Cr is 128 + 112.439 x 255 / 256 =
  // 239.9998, which truncates to 239, not 240.
  struct {
    uint8_t bgr[3];
    uint8_t ycbcr[3];
  } const table[] = {
      {{0, 0, 0}, {16, 128, 128}},     {{255, 255, 255}, {235, 128, 128}}, {{0, 0, 255}, {81, 90, 239}},
      {{0, 255, 0}, {144, 53, 34}},    {{255, 0, 0}, {40, 239, 109}},      {{128, 128, 128}, {125, 128, 128}},
  };
  for (const auto& row : table) {
    ImageEnhancer e;
    // The conversions are called directly here, so the work buffer and planes must be allocated
    // and source set first.
    e.AllocWork(1, 1, 3);
    e.AllocPlanes(1, 1);
    e.source = row.bgr;
    e.RgbToYCbCr();
    EXPECT_EQ(e.yPlane[0], row.ycbcr[0]);
    EXPECT_EQ(e.cbPlane[0], row.ycbcr[1]);
    EXPECT_EQ(e.crPlane[0], row.ycbcr[2]);
    e.YCbCrToRgb();
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(e.work[c], row.bgr[c], 4) << c;  // truncation both ways
  }
}

// Y, Cb, Cr to B, G, R keeps 298.082 x (Y - 16) at double precision: rounding
// it to single first changes green by one for a few inputs such as these.
TEST(ImageEnhancer, LumaProductIsNotRoundedToSingle) {
  // In the first row green comes to about 27135.999 before the division by 256, just short of 106
  // x 256 = 27136. It must truncate to 105; an error of 0.001 upwards would give 106.
  struct {
    uint8_t ycbcr[3];
    uint8_t bgr[3];
  } const table[] = {{{97, 121, 117}, {80, 105, 76}}, {{124, 46, 134}, {0, 153, 135}}, {{64, 35, 153}, {0, 72, 95}}};
  for (const auto& row : table) {
    ImageEnhancer e;
    e.AllocWork(1, 1, 3);
    e.AllocPlanes(1, 1);
    e.yPlane[0] = row.ycbcr[0];
    e.cbPlane[0] = row.ycbcr[1];
    e.crPlane[0] = row.ycbcr[2];
    e.YCbCrToRgb();
    for (int c = 0; c < 3; ++c) EXPECT_EQ(e.work[c], row.bgr[c]) << int(row.ycbcr[0]) << " " << c;
  }
}

// Both conversions against the formulas evaluated directly, for every input.
TEST(ImageEnhancer, ColourConversionsFollowTheFormulasForEveryInput) {
  ImageEnhancer e;
  e.AllocWork(256, 256, 3);
  e.AllocPlanes(256, 256);
  std::vector<uint8_t> bytes(256 * 256 * 3);
  // The vector is never resized, so this pointer stays valid while its contents are rewritten in
  // each round.
  e.source = bytes.data();
  // Mismatches are counted and checked once at the end, as there are 2^24 inputs with three
  // outputs in each direction.
  size_t forward = 0;
  size_t backward = 0;
  for (int hi = 0; hi < 256; ++hi) {
    for (int i = 0; i < 256 * 256; ++i) {
      // Blue and green come from the two bytes of i and red from hi, so each colour occurs exactly
      // once over the whole loop.
      bytes[3 * i] = static_cast<uint8_t>(i & 0xFF);
      bytes[3 * i + 1] = static_cast<uint8_t>(i >> 8);
      bytes[3 * i + 2] = static_cast<uint8_t>(hi);
    }
    e.RgbToYCbCr();
    for (int i = 0; i < 256 * 256; ++i) {
      const double b = bytes[3 * i], g = bytes[3 * i + 1], r = bytes[3 * i + 2];
      // The sum is formed in double and rounded to single once; 0.00390625 is 1 / 256.
      const float y = static_cast<float>(129.057f * g + 65.738f * r + 25.064f * b);
      const float cb = static_cast<float>(112.439f * b - (74.494f * g + 37.945f * r));
      const float cr = static_cast<float>(112.439f * r - 94.154f * g - 18.285f * b);
      forward += e.yPlane[i] != static_cast<int>(y * 0.00390625 + 16);
      forward += e.cbPlane[i] != static_cast<int>(cb * 0.00390625 + 128);
      forward += e.crPlane[i] != static_cast<int>(128 + cr * 0.00390625);
    }
    for (int i = 0; i < 256 * 256; ++i) {
      // Overwrites the planes filled by RgbToYCbCr, so the forward comparison has to be finished
      // by now.
      e.yPlane[i] = static_cast<uint8_t>(hi);
      e.cbPlane[i] = static_cast<uint8_t>(i & 0xFF);
      e.crPlane[i] = static_cast<uint8_t>(i >> 8);
    }
    e.YCbCrToRgb();
    for (int i = 0; i < 256 * 256; ++i) {
      const float y = static_cast<float>(hi - 16);
      const float cb = static_cast<float>((i & 0xFF) - 128);
      const float cr = static_cast<float>((i >> 8) - 128);
      // y, cb and cr are single precision; a = 298.082 x y is not rounded.
      const double a = 298.082f * static_cast<double>(y);
      const float rgb[3] = {
          static_cast<float>(static_cast<float>(a + 516.411f * static_cast<double>(cb)) * 0.00390625),
          static_cast<float>(static_cast<float>((a - 100.291f * static_cast<double>(cb)) - 208.120f * static_cast<double>(cr)) * 0.00390625),
          static_cast<float>(static_cast<float>(a + 408.583f * static_cast<double>(cr)) * 0.00390625)};
      for (int c = 0; c < 3; ++c) {
        // Clamping comes before truncation, since sums can fall outside 0..255.
        const int expected = rgb[c] > 255 ? 255 : (rgb[c] < 0 ? 0 : static_cast<int>(rgb[c]));
        backward += e.work[3 * i + c] != expected;
      }
    }
  }
  EXPECT_EQ(forward, 0u);
  EXPECT_EQ(backward, 0u);
}

// Level 0 and level 10 push luma towards the two ends, yet it must stop at 16 and 235 although the
// caller's bounds are 0 and 255.
TEST(ImageEnhancer, ColourLumaStaysInStudioRange) {
  std::mt19937 rng(11);
  std::vector<uint8_t> source(3 * 64 * 64);
  for (auto& v : source) v = static_cast<uint8_t>(rng());
  for (const float level : {0.0f, 0.3f, 10.0f, -0.5f})
    for (const bool contrast : {false, true}) {
      ImageEnhancer e;
      uint8_t* buffer = nullptr;
      if (contrast) {
        e.Contrast(source.data(), 64, 64, 3, &buffer, level, 255, 0, -1, -1, -1, -1);
      } else {
        e.Brightness(source.data(), 64, 64, 3, &buffer, level, 255, 0, -1, -1, -1, -1);
      }
      for (int64_t i = 0; i < e.pixelCount; ++i) {
        ASSERT_GE(e.yPlane[i], 16) << level;
        ASSERT_LE(e.yPlane[i], 235) << level;
      }
    }
}

// Whatever bounds the caller passes, a colour call keeps luma in 16..235.
TEST(ImageEnhancer, ColourLumaStaysInStudioRangeForAnyBounds) {
  std::mt19937 rng(12);
  std::vector<uint8_t> source(3 * 32 * 32);
  for (auto& v : source) v = static_cast<uint8_t>(rng());
  // Pairs are upper, then lower: one range wholly below 16, one wholly above 235, and two with the
  // bounds reversed.
  const uint8_t bounds[][2] = {{10, 0}, {255, 250}, {5, 240}, {0, 255}};
  for (const auto& [upper, lower] : bounds)
    for (const float level : {0.0f, 0.3f, 10.0f, -0.5f})
      for (const bool contrast : {false, true}) {
        ImageEnhancer e;
        uint8_t* buffer = nullptr;
        if (contrast) {
          e.Contrast(source.data(), 32, 32, 3, &buffer, level, upper, lower, -1, -1, -1, -1);
        } else {
          e.Brightness(source.data(), 32, 32, 3, &buffer, level, upper, lower, -1, -1, -1, -1);
        }
        for (int64_t i = 0; i < e.pixelCount; ++i) {
          // The bounds are cast to int because a uint8_t would be streamed as a character.
          ASSERT_GE(e.yPlane[i], 16) << int(upper) << " " << int(lower) << " " << level << " " << contrast;
          ASSERT_LE(e.yPlane[i], 235) << int(upper) << " " << int(lower) << " " << level << " " << contrast;
        }
      }
}

}  // namespace
