// OrvGetTokenImage through the public interface.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "include/orvimage.h"
#include "src/api/export_frame.h"
#include "src/image/dib_image.h"
#include "tests/support/test_image.h"

namespace {

using orvtest::Handle;

struct Pixels {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t bitCount = 0;
  std::vector<uint8_t> bytes;  // top-down, 24-bit as R, G, B
};

Pixels Read(HandleRecord* h) {
  Pixels p;
  OrvGetImageWidth(h, &p.width);
  OrvGetImageHeight(h, &p.height);
  OrvGetImageBitCount(h, &p.bitCount);
  p.bytes = orvtest::PixelsOf(h);
  return p;
}

// A source whose value at (x, y) is a function of the position, kept within
// [lo, lo + 99] so that fill colours outside that range are recognisable.
std::vector<uint8_t> Pattern(int w, int h, int channels, int lo) {
  // The steps 3, 7 and 11 make neighbouring columns, rows and channels differ, so a shift by one
  // pixel or a swapped channel changes the value: with lo 0, (1, 0) gives 3 and (0, 1) gives 7.
  std::vector<uint8_t> p(static_cast<size_t>(w) * h * channels);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < channels; ++c)
        p[(static_cast<size_t>(y) * w + x) * channels + c] = static_cast<uint8_t>(lo + (x * 3 + y * 7 + c * 11) % 100);
  return p;
}

// Returns void because ASSERT_EQ returns from the enclosing function. A failure leaves just this
// helper, and the calling test goes on.
void Load(HandleRecord* h, const std::vector<uint8_t>& p, int w, int hgt, int bitCount) {
  ASSERT_EQ(OrvLoadRaw(h, p.data(), w, hgt, bitCount), StatusOk);
}

// The eyes lie 60 apart and the token wants 30, so the scale is 2. The left eye belongs at (2e -
// e/2, 2.4e) = (45, 72), which puts token pixel (0, 0) at source (100 - 2 x 45, 200 - 2 x 72) =
// (10, 56). Positions are whole numbers, so each sample is an exact copy, and the last one, at
// (248, 374), is still inside the source.
TEST(OrvGetTokenImage, LevelEyesAtScaleTwoSampleEveryOtherPixel) {
  Handle source;
  Handle target;
  const auto p = Pattern(400, 400, 3, 0);
  Load(source.h, p, 400, 400, 24);
  const int32_t eyes[4] = {100, 200, 160, 200};
  const int32_t swapped[4] = {160, 200, 100, 200};
  ASSERT_EQ(OrvGetTokenImage(source.h, eyes, target.h, 30, 9, 9, 9, 0), StatusOk);
  const Pixels t = Read(target.h);
  ASSERT_EQ(t.width, 120u);
  // The height is 4/3 of the width 4e, rounded to whole pixels: 120 gives 160, 200 gives 267 and
  // 100 gives 133.
  ASSERT_EQ(t.height, 160u);
  ASSERT_EQ(t.bitCount, 24u);
  for (int y = 0; y < 160; ++y)
    for (int x = 0; x < 120; ++x)
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(t.bytes[(static_cast<size_t>(y) * 120 + x) * 3 + c],
                  p[(static_cast<size_t>(56 + 2 * y) * 400 + 10 + 2 * x) * 3 + c]);
  // Token pixel (45, 72) is source pixel (100, 200), the left eye.
  EXPECT_EQ(t.bytes[(72 * 120 + 45) * 3], p[(200 * 400 + 100) * 3]);

  // Naming the right eye first must give the same token, since the eye with the smaller x is taken
  // as the left one.
  Handle again;
  ASSERT_EQ(OrvGetTokenImage(source.h, swapped, again.h, 30, 9, 9, 9, 0), StatusOk);
  EXPECT_EQ(Read(again.h).bytes, t.bytes);
}

// Marks two eyes (discs of value 255 in a source that has none) at a known
// angle and distance and finds them again in the token.
struct MarkCase {
  int bitCount;
  double degrees;
  bool firstIsLeft;
};

class TokenAlignment : public ::testing::TestWithParam<MarkCase> {};

TEST_P(TokenAlignment, EyesLandOnTheTokenEyePositions) {
  const MarkCase& c = GetParam();
  const int w = 700;
  const int h = 600;
  const int channels = c.bitCount / 8;
  // Background values run from 20 to 119, well under both the marks at 255 and the threshold of
  // 150 used to find them.
  auto p = Pattern(w, h, channels, 20);
  const double rad = c.degrees * M_PI / 180.0;
  const double lx = 300;
  const double ly = 250;
  // Eye coordinates are passed as integers, so the right mark is placed on a whole pixel and its
  // centre equals the coordinate handed over.
  const double rx = std::round(lx + 150 * std::cos(rad));
  const double ry = std::round(ly + 150 * std::sin(rad));
  for (const auto& [ex, ey] : {std::pair<double, double>{lx, ly}, {rx, ry}})
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if ((x - ex) * (x - ex) + (y - ey) * (y - ey) <= 36)
          for (int k = 0; k < channels; ++k) p[(static_cast<size_t>(y) * w + x) * channels + k] = 255;
  Handle source;
  Handle target;
  Load(source.h, p, w, h, c.bitCount);
  const int32_t e = 50;  // scale 3: B-spline
  const int32_t first[2] = {static_cast<int32_t>(std::lround(lx)), static_cast<int32_t>(std::lround(ly))};
  const int32_t second[2] = {static_cast<int32_t>(std::lround(rx)), static_cast<int32_t>(std::lround(ry))};
  const int32_t eyes[4] = {c.firstIsLeft ? first[0] : second[0], c.firstIsLeft ? first[1] : second[1],
                           c.firstIsLeft ? second[0] : first[0], c.firstIsLeft ? second[1] : first[1]};
  ASSERT_EQ(OrvGetTokenImage(source.h, eyes, target.h, e, 0, 0, 0, 0), StatusOk);
  const Pixels t = Read(target.h);
  ASSERT_EQ(t.width, 200u);
  ASSERT_EQ(t.height, 267u);
  // Centroids of the bright pixels left and right of the token's middle.
  double sum[2][3] = {};
  for (uint32_t y = 0; y < t.height; ++y)
    for (uint32_t x = 0; x < t.width; ++x)
      if (t.bytes[(y * t.width + x) * channels] > 150) {
        // At scale 3 a disc of radius 6 shrinks to about 2 token pixels. The eyes are due at x 75
        // and 125, so the middle, 100, separates them.
        const int side = x < t.width / 2 ? 0 : 1;
        sum[side][0] += x;
        sum[side][1] += y;
        sum[side][2] += 1;
      }
  // An empty side would make the centroid a division by zero.
  ASSERT_GT(sum[0][2], 0);
  ASSERT_GT(sum[1][2], 0);
  const double eyeRow = 119;  // trunc(single(50 / 60) x 144): one short of 2.4e
  // With e = 50 this is 100 - 25 = 75, and the right eye follows e pixels later at 125.
  const double leftX = 2 * e - (e >> 1);
  EXPECT_NEAR(sum[0][0] / sum[0][2], leftX, 1.0);
  EXPECT_NEAR(sum[0][1] / sum[0][2], eyeRow, 1.0);
  EXPECT_NEAR(sum[1][0] / sum[1][2], leftX + e, 1.0);
  EXPECT_NEAR(sum[1][1] / sum[1][2], eyeRow, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Table, TokenAlignment,
                         ::testing::Values(MarkCase{8, 17.0, true}, MarkCase{24, 17.0, false},
                                           MarkCase{8, -33.0, false}, MarkCase{24, -33.0, true},
                                           MarkCase{24, 0.0, true}));

// With equal x the smaller-x rule cannot decide. Had the first pair become the left eye, the two
// marks would swap places and the 200 would show up at x 75.
TEST(OrvGetTokenImage, EqualXTakesTheSecondPairAsTheLeftEye) {
  Handle source;
  Handle target;
  std::vector<uint8_t> p(400 * 400, 50);
  p[260 * 400 + 100] = 200;  // second pair: becomes the left eye
  p[200 * 400 + 100] = 100;  // first pair: the right eye
  Load(source.h, p, 400, 400, 8);
  const int32_t eyes[4] = {100, 200, 100, 260};
  ASSERT_EQ(OrvGetTokenImage(source.h, eyes, target.h, 30, 0, 0, 0, 1), StatusOk);
  const Pixels t = Read(target.h);
  ASSERT_EQ(t.width, 120u);
  // Scale 2, angle -pi/2: left eye at token (45, 72), right eye at (75, 72).
  EXPECT_EQ(t.bytes[72 * 120 + 45], 200);
  EXPECT_EQ(t.bytes[72 * 120 + 75], 100);
}

// A token that leaves the source: mode 0 fills what lies beyond the usable
// area, mode 1 repeats the edge; where mode 0 samples, both agree.
struct FillCase {
  int bitCount;
  uint8_t r, g, b;
  // The grey case sets one byte; the comparison looks at no more than channels bytes, so the zeros
  // behind it do not count.
  uint8_t stored[3];  // expected fill as OrvGetImageBuffer returns it
};

class TokenFill : public ::testing::TestWithParam<FillCase> {};

TEST_P(TokenFill, FillVersusNoFill) {
  const FillCase& c = GetParam();
  const int channels = c.bitCount / 8;
  Handle source;
  Handle filled;
  Handle repeated;
  // Source values stay below 100 and every fill in the table has a byte above that, so a fill
  // pixel cannot be mistaken for a sampled one.
  Load(source.h, Pattern(150, 150, channels, 0), 150, 150, c.bitCount);
  const int32_t eyes[4] = {30, 25, 80, 40};  // token reaches beyond the top and left
  ASSERT_EQ(OrvGetTokenImage(source.h, eyes, filled.h, 30, c.r, c.g, c.b, 0), StatusOk);
  ASSERT_EQ(OrvGetTokenImage(source.h, eyes, repeated.h, 30, c.r, c.g, c.b, 1), StatusOk);
  const Pixels f = Read(filled.h);
  const Pixels n = Read(repeated.h);
  ASSERT_EQ(f.bitCount, static_cast<uint32_t>(c.bitCount));
  ASSERT_EQ(f.bytes.size(), n.bytes.size());
  size_t fills = 0;
  for (size_t i = 0; i < f.bytes.size(); i += channels) {
    const bool isFill = std::memcmp(&f.bytes[i], c.stored, static_cast<size_t>(channels)) == 0;
    fills += isFill;
    for (int k = 0; k < channels; ++k) {
      ASSERT_LT(n.bytes[i + k], 100) << "no-fill token holds only source values";
      // Mode 1 averages or repeats edge pixels where mode 0 filled, so the two tokens are compared
      // just where mode 0 sampled.
      if (!isFill) {
        ASSERT_EQ(f.bytes[i + k], n.bytes[i + k]);
      }
    }
  }
  // More than a tenth of the 19200 pixels must be fill; otherwise the loop would mostly compare
  // plain samples and prove little about the border.
  EXPECT_GT(fills, f.bytes.size() / channels / 10);
}

INSTANTIATE_TEST_SUITE_P(Table, TokenFill,
                         ::testing::Values(FillCase{24, 128, 128, 128, {128, 128, 128}},
                                           FillCase{24, 255, 0, 0, {255, 0, 0}},  // stored as B, G, R = 0, 0, 255
                                           FillCase{8, 200, 10, 10, {200}}));     // 8 bits: grey level r

TEST(OrvGetTokenImage, ColourFillIsStoredBlueGreenRed) {
  Handle source;
  Handle target;
  Load(source.h, Pattern(50, 50, 3, 0), 50, 50, 24);
  // At scale 1 the left eye, at the source origin, lands at about (15, 24) in the token, so the
  // token's top-left corner lies beyond the source and takes the fill.
  const int32_t eyes[4] = {0, 0, 10, 0};
  ASSERT_EQ(OrvGetTokenImage(source.h, eyes, target.h, 10, 255, 0, 0, 0), StatusOk);
  const CDibImage* image = ImageOf(target.h);
  // Rows are stored bottom-up, so the top row is the last one in the buffer.
  const uint8_t* topLeft = image->bits + static_cast<size_t>(image->GetHeight() - 1) * image->Stride();
  EXPECT_EQ(topLeft[0], 0);
  EXPECT_EQ(topLeft[1], 0);
  EXPECT_EQ(topLeft[2], 255);
}

// If the output replaced the source while it was still being read, later pixels would sample token
// data; a run into a separate handle supplies the reference. Eyes 52.4 apart at e = 25 give scale
// 2.1, so the B-spline with its 4 x 4 neighbourhood is used.
TEST(OrvGetTokenImage, SourceMayBeTheTarget) {
  for (const int bitCount : {8, 24}) {
    Handle one;
    Handle other;
    const auto p = Pattern(300, 300, bitCount / 8, 0);
    Load(one.h, p, 300, 300, bitCount);
    Load(other.h, p, 300, 300, bitCount);
    const int32_t eyes[4] = {120, 140, 171, 152};
    ASSERT_EQ(OrvGetTokenImage(other.h, eyes, other.h, 25, 7, 7, 7, 0), StatusOk);
    Handle expected;
    ASSERT_EQ(OrvGetTokenImage(one.h, eyes, expected.h, 25, 7, 7, 7, 0), StatusOk);
    const Pixels got = Read(other.h);
    EXPECT_EQ(got.width, 100u);
    EXPECT_EQ(got.height, 133u);
    EXPECT_EQ(got.bytes, Read(expected.h).bytes);
  }
}

// Failures return their code and leave the target as it was.
TEST(OrvGetTokenImage, FailuresLeaveTheTargetUnchanged) {
  const int32_t eyes[4] = {20, 20, 30, 20};
  Handle grey;
  Load(grey.h, Pattern(40, 40, 1, 0), 40, 40, 8);
  Handle oneRow;
  Load(oneRow.h, Pattern(40, 1, 1, 0), 40, 1, 8);  // no grey copy
  Handle deep;
  ImageOf(deep.h)->Create(40, 40, 16, 1);
  Handle deeper;
  ImageOf(deeper.h)->Create(40, 40, 32, 1);
  Handle empty;
  // An altered copy, so grey.h itself stays valid for the other rows.
  HandleRecord bad = *grey.h;
  bad.item[0].first = 3;

  struct Case {
    const char* name;
    HandleRecord* source;
    const int32_t* eyes;
    // The target is created anew for each row inside the loop, so the table can just say that a
    // null pointer is to be passed.
    bool nullTarget;
    // The token is 4e wide: 20000 asks for 80000 columns, and the int32 maximum would overflow 32
    // bits when multiplied.
    int32_t e;
    uint32_t status;
  } const cases[] = {
      {"eyes NULL", grey.h, nullptr, false, 10, StatusBadArgument},
      {"source NULL", nullptr, eyes, false, 10, StatusBadArgument},
      {"target NULL", grey.h, eyes, true, 10, StatusBadArgument},
      {"bad source record", &bad, eyes, false, 10, StatusBadHandle},
      {"empty source", empty.h, eyes, false, 10, StatusNoSize},
      {"eye distance 0", grey.h, eyes, false, 0, StatusTokenImageFailed},
      {"eye distance negative", grey.h, eyes, false, -7, StatusTokenImageFailed},
      {"eye distance huge", grey.h, eyes, false, 20000, StatusTokenImageFailed},
      {"eye distance beyond 32 bits", grey.h, eyes, false, std::numeric_limits<int32_t>::max(),
       StatusTokenImageFailed},
      {"one row 8-bit", oneRow.h, eyes, false, 10, StatusTokenImageFailed},
      {"16-bit", deep.h, eyes, false, 10, StatusTokenImageFailed},
      {"32-bit", deeper.h, eyes, false, 10, StatusTokenImageFailed},
  };
  for (const Case& c : cases) {
    Handle target;
    const uint8_t before[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(OrvLoadRaw(target.h, before, 3, 2, 8), StatusOk);
    EXPECT_EQ(OrvGetTokenImage(c.source, c.eyes, c.nullTarget ? nullptr : target.h, c.e, 1, 2, 3, 0), c.status)
        << c.name;
    const Pixels after = Read(target.h);
    EXPECT_EQ(after.width, 3u) << c.name;
    EXPECT_EQ(after.bytes, std::vector<uint8_t>(before, before + 6)) << c.name;
  }
  Handle target;
  EXPECT_EQ(OrvGetTokenImage(grey.h, eyes, &bad, 10, 0, 0, 0, 0), StatusBadHandle);
}

// Odd geometry never fails or reads outside the source (checked under ASan).
TEST(OrvGetTokenImage, OddGeometryStillMakesAToken) {
  const int32_t kMin = std::numeric_limits<int32_t>::min();
  const int32_t kMax = std::numeric_limits<int32_t>::max();
  // Coinciding eyes give distance 0. The second and third sets have coordinate differences of up
  // to 4294967295, beyond int32. The fourth lies far outside the image, and the last gives scale
  // 1/6, which is below 0.5 and selects the B-spline.
  const int32_t eyeSets[][4] = {{50, 50, 50, 50}, {kMin, kMin, kMax, kMax}, {kMax, 0, kMin, 0},
                                {-5000, 90000, -4000, 90000}, {0, 0, 1, 0}};
  // The first four sizes have no position where a full neighbourhood fits, so each of their pixels
  // goes through edge handling; 60 x 40 also has an interior.
  const int sizes[][2] = {{1, 1}, {1, 2}, {2, 2}, {3, 7}, {60, 40}};
  for (const int bitCount : {8, 24})
    for (const auto& size : sizes)
      for (const auto& eyes : eyeSets)
        for (const int32_t mode : {0, 1}) {
          if (bitCount == 8 && size[1] < 2) continue;  // 8-bit sources need two rows
          Handle source;
          Handle target;
          Load(source.h, Pattern(size[0], size[1], bitCount / 8, 0), size[0], size[1], bitCount);
          ASSERT_EQ(OrvGetTokenImage(source.h, eyes, target.h, 6, 250, 1, 2, mode), StatusOk)
              << bitCount << " " << size[0] << "x" << size[1] << " mode " << mode;
          const Pixels t = Read(target.h);
          EXPECT_EQ(t.width, 24u);
          EXPECT_EQ(t.height, 32u);
        }
}

// The same eyes and e give a token from a 1 x 1 colour source in the test above, so the refusal
// comes from the 8-bit depth with a single row.
TEST(OrvGetTokenImage, EightBitSourceOfOneRowHasNoToken) {
  Handle source;
  Handle target;
  const uint8_t pixel = 7;
  Load(source.h, std::vector<uint8_t>{pixel}, 1, 1, 8);
  const int32_t eyes[4] = {0, 0, 1, 0};
  EXPECT_EQ(OrvGetTokenImage(source.h, eyes, target.h, 6, 0, 0, 0, 1), StatusTokenImageFailed);
}

}  // namespace
