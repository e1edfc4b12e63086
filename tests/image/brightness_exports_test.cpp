// The brightness and contrast exports and the CDibImage operations under them.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "include/orvimage.h"
#include "src/api/export_frame.h"
#include "src/image/dib_image.h"
#include "tests/support/test_image.h"

namespace {

using orvtest::Handle;

// A smooth picture: grey or R, G, B, values in [lo, lo + span).
std::vector<uint8_t> Picture(int w, int h, int channels, int lo, int span) {
  // The buffer is packed, with no padding between rows. Each channel has slopes of its own:
  // channel 0 rises by 2 per column and 3 per row, channel 2 by 4 and 1, plus a ripple of 0 to 6.
  // With lo 30 and span 150, channel 0 of pixel (10, 2) is 30 + (20 + 6 + 6) % 150 = 62. lo + span
  // must not exceed 256, or the cast wraps.
  std::vector<uint8_t> p(static_cast<size_t>(w) * h * channels);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < channels; ++c)
        p[(static_cast<size_t>(y) * w + x) * channels + c] =
            static_cast<uint8_t>(lo + (x * (c + 2) + y * (3 - c) + (x * y) % 7) % span);
  return p;
}

using SetExport = uint32_t(ORV_CALL*)(HandleRecord*, HandleRecord*, float);
using GetExport = uint32_t(ORV_CALL*)(HandleRecord*, float*);

// Binds each setter to its getter and to the status it returns when the operation itself fails, so
// that one loop body can check both exports.
struct Pair {
  const char* name;
  SetExport set;
  GetExport get;
  uint32_t failure;
};

const Pair kPairs[] = {{"brightness", OrvSetBrightnessImage, OrvGetBrightnessImage, StatusBrightnessFailed},
                       {"contrast", OrvSetContrastImage, OrvGetContrastImage, StatusContrastFailed}};

// Setting the level just measured leaves the picture as it was, up to the
// conversions' rounding. For colour the reference is the measure-only round
// trip through Y, Cb, Cr, which a level below -2 gives.
TEST(BrightnessExports, MeasureThenSetIsNeutral) {
  for (const Pair& pair : kPairs)
    for (const int bitCount : {8, 24}) {
      Handle image;
      ASSERT_EQ(OrvLoadRaw(image.h, Picture(64, 48, bitCount / 8, 30, 150).data(), 64, 48, bitCount), StatusOk);
      float level = 0;
      ASSERT_EQ(pair.get(image.h, &level), StatusOk);
      // A negative level would mean that nothing was measured, and setting it below would no
      // longer be a neutral request.
      ASSERT_GE(level, 0.0f) << pair.name;
      Handle reference;
      Handle neutral;
      ASSERT_EQ(pair.set(image.h, reference.h, -3.0f), StatusOk);
      ASSERT_EQ(pair.set(image.h, neutral.h, level), StatusOk);
      const auto a = orvtest::PixelsOf(reference.h);
      const auto b = orvtest::PixelsOf(neutral.h);
      ASSERT_EQ(a.size(), b.size());
      if (bitCount == 8) {
        EXPECT_EQ(a, orvtest::PixelsOf(image.h)) << pair.name;  // the measure-only copy is exact
      }
      // The bytes are promoted to int before the subtraction, so 10 - 12 counts as a difference of
      // 2, not 254.
      int worst = 0;
      for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
      EXPECT_LE(worst, bitCount == 8 ? 1 : 3) << pair.name << " " << bitCount;
    }
}

// Cb and Cr of the test's own BT.601 studio-range conversion, from R, G, B.
double Cb(const uint8_t* rgb) { return 128 + (-37.945 * rgb[0] - 74.494 * rgb[1] + 112.439 * rgb[2]) / 256; }
// The weights add up to zero (112.439 - 94.154 - 18.285), as do those of Cb, so a grey pixel gives
// 128 at any brightness.
double Cr(const uint8_t* rgb) { return 128 + (112.439 * rgb[0] - 94.154 * rgb[1] - 18.285 * rgb[2]) / 256; }

TEST(BrightnessExports, ColourKeepsItsChroma) {
  // Dark, moderately coloured pixels: brightening them clips no channel.
  const int w = 40;
  const int h = 30;
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  for (int i = 0; i < w * h; ++i) {
    // Red runs over 30..69, green over 40..69 and blue over 20..69, with periods of 40, 210 and
    // 150 pixels, so many different colour mixes occur.
    rgb[3 * i] = static_cast<uint8_t>(30 + i % 40);
    rgb[3 * i + 1] = static_cast<uint8_t>(40 + (i / 7) % 30);
    rgb[3 * i + 2] = static_cast<uint8_t>(20 + (i / 3) % 50);
  }
  Handle image;
  Handle brighter;
  ASSERT_EQ(OrvLoadRaw(image.h, rgb.data(), w, h, 24), StatusOk);
  ASSERT_EQ(OrvSetBrightnessImage(image.h, brighter.h, 0.5f), StatusOk);  // luma gain ~ 1.7
  const auto out = orvtest::PixelsOf(brighter.h);
  ASSERT_EQ(out.size(), rgb.size());
  double lumaGain = 0;
  for (int i = 0; i < w * h; ++i) {
    const uint8_t* before = &rgb[3 * i];
    const uint8_t* after = &out[3 * i];
    // A clipped channel would shift Cb and Cr by itself, so clipping has to be ruled out before
    // the chroma comparison means anything.
    for (int c = 0; c < 3; ++c) ASSERT_LT(after[c], 255);
    EXPECT_NEAR(Cb(after), Cb(before), 2.0) << i;
    EXPECT_NEAR(Cr(after), Cr(before), 2.0) << i;
    // Adds the ratio of the channel sums, after to before. The sum before is at least 30 + 40 + 20
    // = 90, so the division is never by zero.
    lumaGain += (after[0] + after[1] + after[2]) / static_cast<double>(before[0] + before[1] + before[2]);
  }
  EXPECT_GT(lumaGain / (w * h), 1.4);
}

TEST(BrightnessExports, WorkedPlaneThroughTheExports) {
  const uint8_t dark[4] = {0, 10, 30, 36};
  const uint8_t spread[4] = {60, 100, 140, 180};
  Handle a;
  Handle b;
  ASSERT_EQ(OrvLoadRaw(a.h, dark, 2, 2, 8), StatusOk);
  ASSERT_EQ(OrvLoadRaw(b.h, spread, 2, 2, 8), StatusOk);
  float level = 0;
  ASSERT_EQ(OrvGetBrightnessImage(a.h, &level), StatusOk);
  EXPECT_EQ(level, 0.06204963f);
  ASSERT_EQ(OrvGetContrastImage(b.h, &level), StatusOk);
  EXPECT_EQ(level, 0.23231135f);
  // Source and target one handle: the result replaces the source.
  ASSERT_EQ(OrvSetBrightnessImage(a.h, a.h, -0.5f), StatusOk);
  // The results fit one gain of about 6.7: 10 becomes 67, 30 becomes 201 and 36 becomes 241, while
  // 0 stays 0.
  EXPECT_EQ(orvtest::PixelsOf(a.h), std::vector<uint8_t>({0, 67, 201, 241}));
  ASSERT_EQ(OrvSetContrastImage(b.h, b.h, 0.5f), StatusOk);
  // The values fit a stretch by about 4.7 around the mean of 120: 100 lies 20 below it and goes to
  // 120 - 94 = 26, 140 goes to 214, and 60 and 180 overshoot and are clipped to 0 and 255.
  EXPECT_EQ(orvtest::PixelsOf(b.h), std::vector<uint8_t>({0, 26, 214, 255}));
}

TEST(BrightnessExports, ColourPaletteGivesAGreyTarget) {
  Handle image;
  Handle target;
  const uint8_t indices[4] = {0, 1, 2, 3};
  ASSERT_EQ(OrvLoadRaw(image.h, indices, 2, 2, 8), StatusOk);
  CDibImage* dib = ImageOf(image.h);
  dib->palette[0] = RGBQUAD{0, 0, 255, 0};  // B, G, R, reserved: red
  dib->palette[1] = RGBQUAD{0, 255, 0, 0};
  dib->palette[2] = RGBQUAD{255, 0, 0, 0};
  dib->palette[3] = RGBQUAD{255, 255, 255, 0};
  // The palette was written directly, so the flag is set by hand; a grey copy cached from the old
  // ramp would otherwise still count as current.
  dib->dirty = 1;
  ASSERT_EQ(OrvSetBrightnessImage(image.h, target.h, -3.0f), StatusOk);
  // The indices turn into the luma of their palette colours, cut to whole numbers: 0.299 * 255 =
  // 76.2 for red, 149.7 for green and 29.1 for blue.
  EXPECT_EQ(orvtest::PixelsOf(target.h), std::vector<uint8_t>({76, 149, 29, 255}));
  const CDibImage* t = ImageOf(target.h);
  // The target carries the plain ramp, not the source's colours, so its stored bytes are grey
  // levels themselves.
  for (int i = 0; i < 256; ++i) ASSERT_EQ(t->palette[i].rgbRed, i);
}

TEST(BrightnessExports, ResultArraysArePacked) {
  for (const int bitCount : {8, 24}) {
    Handle image;
    ASSERT_EQ(OrvLoadRaw(image.h, Picture(5, 3, bitCount / 8, 0, 200).data(), 5, 3, bitCount), StatusOk);
    SafeArrayBuffer out;
    EXPECT_NE(ImageOf(image.h)->ApplyContrast(&out, bitCount, 0.3f), -1.0f);
    // A width of 5 needs padding in the image's own store at both depths, where rows take 8 and 16
    // bytes; the result holds 15 and 45 bytes, without padding.
    EXPECT_EQ(out.GetOneDimCount(), 5u * 3u * (bitCount / 8));
  }
}

// Failures return their code and leave the target as it was.
TEST(BrightnessExports, FailuresLeaveTheTargetUnchanged) {
  Handle grey;
  ASSERT_EQ(OrvLoadRaw(grey.h, Picture(8, 8, 1, 0, 200).data(), 8, 8, 8), StatusOk);
  Handle oneRow;
  ASSERT_EQ(OrvLoadRaw(oneRow.h, Picture(8, 1, 1, 0, 200).data(), 8, 1, 8), StatusOk);
  Handle deep;
  ImageOf(deep.h)->Create(4, 4, 16, 1);
  Handle empty;
  HandleRecord bad = *grey.h;
  bad.item[0].tag = 1;
  // The code of a failed operation differs between the two exports, so rows with operationFails
  // expect pair.failure and their status of 0 is not read.
  struct Case {
    const char* name;
    HandleRecord* source;
    bool nullTarget;
    bool badTarget;
    float level;
    bool operationFails;  // else the status is given
    uint32_t status;
  } const cases[] = {
      {"source NULL", nullptr, false, false, 0.5f, false, StatusBadArgument},
      {"target NULL", grey.h, true, false, 0.5f, false, StatusBadArgument},
      {"bad source", &bad, false, false, 0.5f, false, StatusBadHandle},
      {"bad target", grey.h, false, true, 0.5f, false, StatusBadHandle},
      {"no image", empty.h, false, false, 0.5f, true, 0},
      {"16-bit", deep.h, false, false, 0.5f, true, 0},
      {"one row 8-bit", oneRow.h, false, false, 0.5f, true, 0},
      {"level not a number", grey.h, false, false, NAN, true, 0},
  };
  for (const Pair& pair : kPairs)
    for (const Case& c : cases) {
      Handle target;
      const uint8_t before[6] = {1, 2, 3, 4, 5, 6};
      ASSERT_EQ(OrvLoadRaw(target.h, before, 3, 2, 8), StatusOk);
      HandleRecord* t = c.nullTarget ? nullptr : (c.badTarget ? &bad : target.h);
      EXPECT_EQ(pair.set(c.source, t, c.level), c.operationFails ? pair.failure : c.status) << pair.name << " " << c.name;
      EXPECT_EQ(orvtest::PixelsOf(target.h), std::vector<uint8_t>(before, before + 6)) << pair.name << " " << c.name;
    }
}

TEST(BrightnessExports, LevelsOfExtremeValues) {
  // Infinite levels are accepted, while NaN is refused in the failure cases above. -2.0f sits on
  // the bound: only a level below -2 asks for the measure-only path.
  for (const Pair& pair : kPairs)
    for (const float level : {INFINITY, -INFINITY, 3e38f, -3e38f, 1e-30f, -1.0f, -2.0f}) {
      Handle image;
      Handle target;
      ASSERT_EQ(OrvLoadRaw(image.h, Picture(16, 16, 3, 0, 250).data(), 16, 16, 24), StatusOk);
      ASSERT_EQ(pair.set(image.h, target.h, level), StatusOk) << pair.name << " " << level;
      EXPECT_EQ(orvtest::PixelsOf(target.h).size(), 16u * 16u * 3u);
    }
}

TEST(BrightnessExports, Measuring) {
  Handle empty;
  Handle oneRow;
  Handle deep;
  Handle single;
  ASSERT_EQ(OrvLoadRaw(oneRow.h, Picture(8, 1, 1, 0, 200).data(), 8, 1, 8), StatusOk);
  ImageOf(deep.h)->Create(4, 4, 16, 1);
  const uint8_t pixel[3] = {10, 20, 30};
  ASSERT_EQ(OrvLoadRaw(single.h, pixel, 1, 1, 24), StatusOk);
  HandleRecord bad = *empty.h;
  bad.item[0].first = 7;
  for (const Pair& pair : kPairs) {
    float level = 123.0f;
    EXPECT_EQ(pair.get(empty.h, nullptr), StatusBadArgument);
    EXPECT_EQ(pair.get(&bad, nullptr), StatusBadArgument);  // the pointer is checked first
    EXPECT_EQ(pair.get(nullptr, &level), StatusBadArgument);
    EXPECT_EQ(pair.get(&bad, &level), StatusBadHandle);
    // An image without pixels can still be measured: it reports -1 with StatusOk, although setting
    // its level fails. A one-row 8-bit image behaves the same way.
    EXPECT_EQ(pair.get(empty.h, &level), StatusOk);
    EXPECT_EQ(level, -1.0f);
    EXPECT_EQ(pair.get(oneRow.h, &level), StatusOk);
    EXPECT_EQ(level, -1.0f);
    EXPECT_EQ(pair.get(deep.h, &level), StatusOk);  // measured through its 24-bit copy
    EXPECT_GE(level, 0.0f);
    EXPECT_FALSE(std::isnan(level));
    EXPECT_EQ(pair.get(single.h, &level), StatusOk);
    EXPECT_GE(level, 0.0f);
    Handle target;
    // A single pixel has no spread to stretch, so for contrast this asks for a level that scaling
    // alone cannot reach; the call must succeed all the same.
    EXPECT_EQ(pair.set(single.h, target.h, 1.0f), StatusOk);
  }
}

}  // namespace
