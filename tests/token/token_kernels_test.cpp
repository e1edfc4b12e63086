/*
 * Checks the token kernels by recomputing their output with a slow scalar model and comparing byte
 * for byte, then checks the class that picks among them. Reference walks the token pixel by pixel
 * and asks Expected for each channel, while RunKernel sends the same image and geometry to one of
 * four kernels, chosen by channel count and border mode. Because equality is exact, the model's
 * casts and order of operations are part of the rules and cannot be simplified. Later tests use
 * Sample for single positions with values worked out by hand, and MakeFrom to run a whole face
 * through TokenFaceMaker.
 */
#include "src/token/token_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "src/token/token_face.h"
#include "src/token/token_face_maker.h"

namespace {

// ---- A plain evaluation of the sampling rules, one pixel at a time ---------

int32_t Trunc(double v) {
  // Casting a NaN or an out-of-range double is undefined, so these map to the lowest int32. The
  // lower bound is -2147483649 because -2147483648.5 still truncates to a valid value.
  if (std::isnan(v) || v >= 2147483648.0 || v <= -2147483649.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// Cube of the positive part: Q(1.5) is 3.375, Q(-1) is 0. The square is rounded to single,
// multiplied in double and rounded again, and the exact comparison depends on these steps.
float Q(float t) { return t > 0 ? static_cast<float>(static_cast<double>(t) * static_cast<float>(t * t)) : 0.0f; }

float Weight(float x) {
  // Cubic B-spline from shifted cubes: at 0 it is (8 - 4) / 6 = 2/3. The term for x - 2 is left
  // out, as it is zero up to x = 2 and the arguments here stay between -2 and 2.
  const double v = Q(x + 2) - 4.0 * Q(x + 1) + 6.0 * Q(x) - 4.0 * Q(x - 1);
  return static_cast<float>(v * static_cast<double>(1.0f / 6.0f));
}

struct Image {
  int w = 0;
  int h = 0;
  int ch = 1;
  std::vector<uint8_t> bytes;
  int At(long x, long y, int c) const { return bytes[(static_cast<size_t>(y) * w + x) * ch + c]; }
};

Image Random(int w, int h, int ch, unsigned seed) {
  Image im{w, h, ch, std::vector<uint8_t>(static_cast<size_t>(w) * h * ch)};
  std::mt19937 rng(seed);
  for (auto& b : im.bytes) b = static_cast<uint8_t>(rng());
  return im;
}

struct Geometry {
  float ox;
  float oy;
  // Source pixels per token pixel, so a value above 1 shrinks the picture; it also selects the
  // sampling method.
  float scale;
  float angle;
};

// Band clamp, then (for sources under 3 pixels) into the image.
long Band(long i, long size) {
  // The band is 2 to size - 3: for 100, index 98 becomes 97 and 1 becomes 2. The upper limit has
  // to be tested first, because the two cross in small sources: with size 3, index 1 becomes 0,
  // and the other order would make it 2.
  if (i > size - 3) {
    i = size - 3;
  } else if (i < 2) {
    i = 2;
  }
  if (i < 0) i = 0;
  if (i > size - 1) i = size - 1;
  return i;
}

// Expected value of channel c at position (sx, sy).
int Expected(const Image& s, float sx, float sy, float scale, bool bordered, int fill, int c) {
  const long ix = Trunc(sx);
  const long iy = Trunc(sy);
  // Truncation is toward zero, so a position of -0.5 gives index 0 and fraction -0.5. Such a
  // fraction is not used: sampling comes after the inside test, which requires an index of at
  // least 2.
  const float fx = static_cast<float>(static_cast<double>(sx) - ix);
  const float fy = static_cast<float>(static_cast<double>(sy) - iy);
  const bool spline = scale > 2.0f || scale < 0.5f;
  bool inside;
  bool columnGood;
  bool rowGood;
  if (spline) {
    inside = ix - 3 >= 0 && ix + 4 < s.w && iy - 3 >= 0 && iy + 4 < s.h;
    // Averaging starts one column later than sampling. At ix 3 a position whose row is out of
    // range is therefore not averaged but ends at the single clamped pixel.
    columnGood = ix - 1 > 2 && ix + 4 < s.w;
    rowGood = iy - 1 > 2 && iy + 4 < s.h;
  } else {
    inside = ix >= 2 && ix + 3 < s.w && iy >= 2 && iy + 3 < s.h;
    columnGood = ix > 2 && ix + 3 < s.w;
    rowGood = iy > 2 && iy + 3 < s.h;
  }
  if (!inside) {
    if (bordered) return fill;
    if (columnGood) {
      const long y = Band(iy, s.h);
      return (s.At(ix + 1, y, c) + s.At(ix, y, c) + s.At(ix - 1, y, c)) / 3;
    }
    if (rowGood) {
      const long x = Band(ix, s.w);
      return (s.At(x, iy + 1, c) + s.At(x, iy, c) + s.At(x, iy - 1, c)) / 3;
    }
    return s.At(Band(ix, s.w), Band(iy, s.h), c);
  }
  if (!spline) {
    if (s.ch == 1) {
      // The grey path keeps its sums in double and truncates once, whereas the colour path below
      // rounds each product to single; the two can differ for the same pixel values.
      const double gx = static_cast<float>(1 - fx);
      const double gy = static_cast<float>(1 - fy);
      return Trunc(gy * (gx * s.At(ix, iy, 0) + fx * static_cast<double>(s.At(ix + 1, iy, 0))) +
                   fy * (gx * s.At(ix, iy + 1, 0) + fx * static_cast<double>(s.At(ix + 1, iy + 1, 0))));
    }
    const float gx = 1 - fx;
    const float gy = 1 - fy;
    const float top = static_cast<float>(gx * static_cast<float>(s.At(ix, iy, c))) +
                      static_cast<float>(fx * static_cast<float>(s.At(ix + 1, iy, c)));
    const float bottom = static_cast<float>(gx * static_cast<float>(s.At(ix, iy + 1, c))) +
                         static_cast<float>(fx * static_cast<float>(s.At(ix + 1, iy + 1, c)));
    return static_cast<int>(static_cast<float>(gy * top) + static_cast<float>(fy * bottom));
  }
  float sum = 0;
  for (int j = -1; j <= 2; ++j)
    for (int i = -1; i <= 2; ++i) {
      // The neighbourhood covers offsets -1 to 2. The weight is symmetric in exact arithmetic, but
      // x and -x go through different cubes and may round differently, so fx - i and j - fy are
      // not interchangeable with their negatives.
      const float w = Weight(fx - i) * Weight(j - fy);
      const int p = s.At(ix + i, iy + j, c);
      // Grey adds the double product and rounds the sum once; colour rounds the product first.
      // This is why a uniform 200 can come out as 199 in grey and 200 in colour.
      sum = s.ch == 1 ? static_cast<float>(sum + static_cast<double>(w) * p) : sum + w * static_cast<float>(p);
    }
  // Zero, a negative sum from rounding and NaN all fail the comparison and give 0.
  return sum > 0 ? static_cast<int>(sum) : 0;
}

// The whole token, positions built up by single-precision additions.
std::vector<uint8_t> Reference(const Image& s, int W, int H, const Geometry& g, bool bordered, const uint8_t fill[3]) {
  std::vector<uint8_t> out(static_cast<size_t>(W) * H * s.ch);
  // a and b are the source steps for one token column; a token row moves by (-b, a). With angle 0
  // and scale 2 a column adds (2, 0) and a row (0, 2).
  const float a = static_cast<float>(std::cos(static_cast<double>(g.angle)) * g.scale);
  const float b = static_cast<float>(std::sin(static_cast<double>(g.angle)) * g.scale);
  for (int y = 0; y < H; ++y) {
    // Each row starts from a fresh product, so rounding errors add up along a row but do not carry
    // over to the next.
    float sx = static_cast<float>(g.ox - static_cast<double>(y) * b);
    float sy = static_cast<float>(y * static_cast<double>(a) + g.oy);
    for (int x = 0; x < W; ++x) {
      for (int c = 0; c < s.ch; ++c)
        out[(static_cast<size_t>(y) * W + x) * s.ch + c] =
            static_cast<uint8_t>(Expected(s, sx, sy, g.scale, bordered, fill[c], c));
      // Computing ox + x * a instead would round differently and could move a position across a
      // pixel boundary or change a truncated result.
      sx += a;
      sy += b;
    }
  }
  return out;
}

std::vector<uint8_t> RunKernel(const Image& s, int W, int H, const Geometry& g, bool bordered, const uint8_t fill[3]) {
  std::vector<uint8_t> out(static_cast<size_t>(W) * H * s.ch, 0xEE);
  if (s.ch == 1) {
    if (bordered) {
      TokenKernelGrayBordered(s.bytes.data(), s.w, s.h, out.data(), W, H, g.ox, g.oy, g.scale, g.angle, fill[0]);
    } else {
      TokenKernelGray(s.bytes.data(), s.w, s.h, out.data(), W, H, g.ox, g.oy, g.scale, g.angle);
    }
    return out;
  }
  std::vector<Pixel3> src(static_cast<size_t>(s.w) * s.h);
  // The copy relies on Pixel3 being three bytes without padding, so that interleaved channels land
  // on byte0, byte1 and byte2.
  std::memcpy(src.data(), s.bytes.data(), s.bytes.size());
  std::vector<Pixel3> dst(static_cast<size_t>(W) * H);
  if (bordered) {
    Pixel3 f;
    f.byte0 = fill[0];
    f.byte1 = fill[1];
    f.byte2 = fill[2];
    TokenKernelRgbBordered(src.data(), s.w, s.h, dst.data(), W, H, g.ox, g.oy, g.scale, g.angle, f);
  } else {
    TokenKernelRgb(src.data(), s.w, s.h, dst.data(), W, H, g.ox, g.oy, g.scale, g.angle);
  }
  std::memcpy(out.data(), dst.data(), out.size());
  return out;
}

const uint8_t kFill[3] = {251, 17, 99};

// One worked value: a 1 x 1 token at (sx, sy).
int Sample(const Image& s, float sx, float sy, float scale, bool bordered) {
  // With one pixel no step is taken, so the scale just selects the method. For colour images this
  // is the first channel's value.
  return RunKernel(s, 1, 1, {sx, sy, scale, 0.0f}, bordered, kFill)[0];
}

// ---- Tests --------------------------------------------------------------------

TEST(CubicBSplineWeight, KnownValues) {
  struct {
    float x;
    double w;
  } const table[] = {{0, 2.0 / 3}, {0.5f, 23.0 / 48}, {-0.5f, 23.0 / 48}, {1, 1.0 / 6},  {-1, 1.0 / 6},
                     {1.5f, 1.0 / 48}, {-1.5f, 1.0 / 48}, {2, 0},         {-2, 0}};
  for (const auto& row : table) EXPECT_NEAR(CubicBSplineWeight(row.x), row.w, 1e-7) << row.x;
  // Exact, not near: at 2 the formula is 64 - 108 + 48 - 4 = 0, and at -2 no cube has a positive
  // argument.
  EXPECT_EQ(CubicBSplineWeight(2), 0.0f);
  EXPECT_EQ(CubicBSplineWeight(-2), 0.0f);
}

TEST(TruncToInt32, TowardZeroAndOutOfRange) {
  EXPECT_EQ(TruncToInt32(2.9), 2);
  EXPECT_EQ(TruncToInt32(-2.9), -2);
  EXPECT_EQ(TruncToInt32(2147483647.5), 2147483647);
  EXPECT_EQ(TruncToInt32(-2147483648.5), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(TruncToInt32(3e9), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(TruncToInt32(std::nan("")), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(TruncToInt32(-INFINITY), std::numeric_limits<int32_t>::min());
}

// Every kernel against the plain evaluation over geometries that cover both
// methods, both ends of the bilinear range, turned tokens and tokens that
// leave the source on every side.
struct KernelCase {
  int sourceW;
  int sourceH;
  int tokenW;
  int tokenH;
  Geometry g;
};

class TokenKernels : public ::testing::TestWithParam<std::tuple<KernelCase, int, bool>> {};

TEST_P(TokenKernels, MatchPlainEvaluation) {
  const auto& [c, channels, bordered] = GetParam();
  const Image s = Random(c.sourceW, c.sourceH, channels, static_cast<unsigned>(c.sourceW * 31 + c.tokenW));
  const auto expected = Reference(s, c.tokenW, c.tokenH, c.g, bordered, kFill);
  const auto actual = RunKernel(s, c.tokenW, c.tokenH, c.g, bordered, kFill);
  ASSERT_EQ(actual.size(), expected.size());
  size_t mismatches = 0;
  for (size_t i = 0; i < actual.size(); ++i) mismatches += actual[i] != expected[i];
  EXPECT_EQ(mismatches, 0u);
}

const KernelCase kKernelCases[] = {
    {100, 100, 40, 50, {10.0f, 10.0f, 1.0f, 0.0f}},       // plain copy
    {100, 100, 40, 50, {3.3f, 7.7f, 1.37f, 0.3f}},         // bilinear, turned
    {100, 100, 60, 60, {-20.5f, -10.25f, 2.0f, 0.0f}},     // 2.0 is bilinear; leaves the source
    {100, 100, 60, 60, {-20.5f, -10.25f, 2.0001f, 0.0f}},  // just above: B-spline
    {100, 100, 120, 90, {40.0f, 5.0f, 0.5f, -0.4f}},       // 0.5 is bilinear
    {100, 100, 120, 90, {40.0f, 5.0f, 0.4999f, -0.4f}},    // just below: B-spline
    {90, 70, 50, 60, {60.0f, -30.0f, 3.1f, 0.785398f}},    // B-spline, 45 degrees, out on all sides
    {90, 70, 50, 60, {60.0f, -30.0f, 1.3f, -2.0f}},        // bilinear, turned far
    {3, 4, 8, 8, {-1.5f, -1.5f, 0.7f, 0.2f}},              // sources with an empty band
    {1, 1, 5, 6, {-2.0f, 0.3f, 0.6f, 0.1f}},
    {2, 9, 7, 7, {-3.0f, -1.0f, 2.5f, 0.6f}},
    {12, 1, 7, 7, {-3.0f, -1.0f, 1.5f, -0.6f}},
    {50, 50, 10, 10, {NAN, NAN, 0.0f, NAN}},               // coinciding eyes
    {50, 50, 10, 10, {3e9f, -3e9f, 1.0f, 0.0f}},           // far outside the integer range
};

INSTANTIATE_TEST_SUITE_P(All, TokenKernels,
                         ::testing::Combine(::testing::ValuesIn(kKernelCases), ::testing::Values(1, 3),
                                            ::testing::Bool()));

Image Ramp100() {
  Image s{100, 100, 1, std::vector<uint8_t>(100 * 100)};
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) s.bytes[static_cast<size_t>(y) * 100 + x] = static_cast<uint8_t>((x * 7 + y * 13) % 256);
  return s;
}

TEST(TokenKernels, BilinearAtScaleOneCopiesTheSource) {
  const Image s = Ramp100();
  const auto out = RunKernel(s, 50, 60, {10.0f, 10.0f, 1.0f, 0.0f}, false, kFill);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 50; ++x) ASSERT_EQ(out[static_cast<size_t>(y) * 50 + x], s.At(10 + x, 10 + y, 0));
}

TEST(TokenKernels, InBoundsBorderReplacement) {
  const Image s = Ramp100();
  const auto p = [&](int x, int y) { return s.At(x, y, 0); };
  // At (1.25, 50.25) column 1 is out of range and row 50 is good, so column 2 is averaged over
  // rows 49 to 51.
  EXPECT_EQ(Sample(s, 1.25f, 50.25f, 1.0f, false), (p(2, 51) + p(2, 50) + p(2, 49)) / 3);
  EXPECT_EQ(Sample(s, 1.25f, 1.25f, 1.0f, false), p(2, 2));
  EXPECT_EQ(Sample(s, 50.25f, 98.25f, 1.0f, false), (p(51, 97) + p(50, 97) + p(49, 97)) / 3);
  EXPECT_EQ(Sample(s, -1e6f, 1e6f, 1.0f, false), p(2, 97));
}

TEST(TokenKernels, BorderedEdgesOfTheBand) {
  const Image s = Ramp100();
  // Bilinear: ix 2 and 96 are sampled, 1 and 97 take the fill.
  EXPECT_EQ(Sample(s, 1.0f, 50.0f, 1.0f, true), kFill[0]);
  EXPECT_EQ(Sample(s, 97.0f, 50.0f, 1.0f, true), kFill[0]);
  EXPECT_EQ(Sample(s, 2.0f, 50.0f, 1.0f, true), s.At(2, 50, 0));
  EXPECT_EQ(Sample(s, 96.0f, 50.0f, 1.0f, true), s.At(96, 50, 0));
  // B-spline: ix 2 and 96 take the fill, 3 and 95 are sampled.
  EXPECT_EQ(Sample(s, 2.0f, 50.0f, 3.0f, true), kFill[0]);
  EXPECT_EQ(Sample(s, 96.0f, 50.0f, 3.0f, true), kFill[0]);
  // Inequality is enough here: the ramp is near 159 around (3, 50) and near 35 around (95, 50),
  // far from the fill value 251.
  EXPECT_NE(Sample(s, 3.0f, 50.0f, 3.0f, true), kFill[0]);
  EXPECT_NE(Sample(s, 95.0f, 50.0f, 3.0f, true), kFill[0]);
}

TEST(TokenKernels, SplineAtIntegerPositionsWeighsTheThreeByThreeNeighbourhood) {
  Image s{20, 20, 1, std::vector<uint8_t>(400, 0)};
  // 216 is 6 cubed, so the products come out whole: 96 at the centre, 24 beside it and 6 at the
  // corners. The tolerance of 1 below allows for truncation.
  s.bytes[10 * 20 + 10] = 216;
  const float expected[3] = {1.0f / 6, 2.0f / 3, 1.0f / 6};
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) {
      // Sampling at (10 - dx, 10 - dy) puts the impulse at offset (dx, dy).
      const int v = Sample(s, static_cast<float>(10 - dx), static_cast<float>(10 - dy), 3.0f, true);
      if (dx < -1 || dx > 1 || dy < -1 || dy > 1) {
        EXPECT_EQ(v, 0) << dx << "," << dy;
      } else {
        EXPECT_NEAR(v, 216.0 * expected[dx + 1] * expected[dy + 1], 1.0) << dx << "," << dy;
      }
    }
}

TEST(TokenKernels, UniformAreaUnderSplineTruncatesToValueOrOneLess) {
  Image grey{20, 20, 1, std::vector<uint8_t>(400, 200)};
  Image colour{20, 20, 3, std::vector<uint8_t>(1200, 200)};
  // At fx = fy = 0.5 the grey sum falls just below 200; the colour kernel,
  // which rounds each product, reaches 200.
  EXPECT_EQ(Sample(grey, 10.5f, 10.5f, 3.0f, true), 199);
  EXPECT_EQ(Sample(colour, 10.5f, 10.5f, 3.0f, true), 200);
  EXPECT_EQ(Sample(grey, 10.0f, 10.0f, 1.5f, true), 200);  // bilinear keeps v
  EXPECT_EQ(Sample(grey, 10.37f, 10.81f, 1.5f, true), 200);
}

TEST(TokenKernels, BorderedFillBytes) {
  Image colour = Random(10, 10, 3, 4);
  const auto out = RunKernel(colour, 4, 4, {-100.0f, -100.0f, 1.0f, 0.0f}, true, kFill);
  for (size_t i = 0; i < out.size(); i += 3) {
    EXPECT_EQ(out[i], kFill[0]);
    EXPECT_EQ(out[i + 1], kFill[1]);
    EXPECT_EQ(out[i + 2], kFill[2]);
  }
  Image grey = Random(10, 10, 1, 4);
  for (const uint8_t v : RunKernel(grey, 4, 4, {-100.0f, -100.0f, 1.0f, 0.0f}, true, kFill)) EXPECT_EQ(v, kFill[0]);
}

// ---- TokenFaceMaker -------------------------------------------------------------

struct MadeToken {
  int32_t result;
  std::vector<uint8_t> bytes;
};

MadeToken MakeFrom(const Image& s, TokenFace& face, uint8_t f0, uint8_t f1, uint8_t f2, int32_t sizeDelta = 0) {
  TokenFaceMaker<unsigned char, unsigned char> maker;
  maker.sourcePixels = s.bytes.data();
  maker.sourceWidth = s.w;
  maker.sourceHeight = s.h;
  maker.channels = s.ch;
  // The face has to carry the maker's source size, or Make refuses it.
  face.sourceWidth = s.w;
  face.sourceHeight = s.h;
  const size_t size = static_cast<size_t>(face.tokenWidth) * face.tokenHeight * s.ch;
  // The 0xA5 pattern lets a test see that a refused call left the buffer alone.
  std::vector<uint8_t> out(size, 0xA5);
  const int32_t r = maker.Make(face, out.data(), face.tokenWidth, face.tokenHeight, s.ch + sizeDelta, f0, f1, f2);
  return {r, out};
}

TokenFace Face(int32_t e, float x1, float y1, float x2, float y2) {
  TokenFace face(120, 0);
  face.SetEyeDistance(e);
  face.SetEyes(x1, y1, x2, y2);
  return face;
}

TEST(TokenFaceMaker, ChoosesTheFormByTheUnturnedExtent) {
  Image s{200, 200, 1, std::vector<uint8_t>(200 * 200)};
  // Values run from 1 to 100, so 255 can come from the fill alone.
  for (size_t i = 0; i < s.bytes.size(); ++i) s.bytes[i] = static_cast<uint8_t>(1 + i % 100);
  // Turned by 45 degrees: the corners leave the source, but the unturned
  // extent fits, so the in-bounds kernel runs and no pixel takes the fill.
  TokenFace turned = Face(10, 100, 80, 107.0710678f, 87.0710678f);
  ASSERT_NEAR(turned.angle, M_PI / 4, 1e-6);
  ASSERT_TRUE(turned.originX >= 0 && turned.originY >= 0);
  const MadeToken t = MakeFrom(s, turned, 255, 255, 255);
  EXPECT_EQ(t.result, 1);
  for (const uint8_t v : t.bytes) ASSERT_NE(v, 255);

  // Level eyes near the top: the token leaves the source and takes the fill.
  TokenFace high = Face(10, 20, 10, 30, 10);
  // With e = 10 and scale 1 the eye row is about 24 rows down, so an eye at y 10 puts the first
  // token row near -14, above the source.
  const MadeToken h = MakeFrom(s, high, 255, 255, 255);
  EXPECT_EQ(h.result, 1);
  EXPECT_EQ(h.bytes[0], 255);
  // The same with the no-fill flag uses the in-bounds kernel.
  high.noFill = true;
  for (const uint8_t v : MakeFrom(s, high, 255, 255, 255).bytes) ASSERT_NE(v, 255);
}

TEST(TokenFaceMaker, CoincidingEyes) {
  const Image s = Random(30, 30, 3, 9);
  TokenFace face = Face(5, 10, 10, 10, 10);
  const MadeToken filled = MakeFrom(s, face, 1, 2, 3);
  ASSERT_EQ(filled.result, 1);
  for (size_t i = 0; i < filled.bytes.size(); i += 3) {
    ASSERT_EQ(filled.bytes[i], 1);
    ASSERT_EQ(filled.bytes[i + 2], 3);
  }
  face.noFill = true;  // then every pixel is P(2, 2)
  // As in the model, a NaN position truncates to the lowest int32 and the clamp raises it to 2,
  // hence that one pixel.
  const MadeToken edge = MakeFrom(s, face, 1, 2, 3);
  for (size_t i = 0; i < edge.bytes.size(); i += 3)
    for (int c = 0; c < 3; ++c) ASSERT_EQ(edge.bytes[i + c], s.At(2, 2, c));
}

TEST(TokenFaceMaker, RefusesAWrongBufferSizeAndWritesNothing) {
  const Image s = Random(30, 30, 3, 2);
  TokenFace face = Face(5, 10, 10, 15, 10);
  const MadeToken small = MakeFrom(s, face, 0, 0, 0, -1);
  EXPECT_EQ(small.result, 0);
  for (const uint8_t v : small.bytes) ASSERT_EQ(v, 0xA5);
  // A face whose source size is not the maker's is refused too.
  TokenFaceMaker<unsigned char, unsigned char> maker;
  maker.sourcePixels = s.bytes.data();
  maker.sourceWidth = s.w;
  maker.sourceHeight = s.h;
  maker.channels = 3;
  face.sourceWidth = 31;
  face.sourceHeight = 30;
  std::vector<uint8_t> out(static_cast<size_t>(face.tokenWidth) * face.tokenHeight * 3);
  EXPECT_EQ(maker.Make(face, out.data(), face.tokenWidth, face.tokenHeight, 3, 0, 0, 0), 0);
}

TEST(TokenFaceMaker, ReusedMakerGivesTheSameToken) {
  const Image s = Random(64, 64, 3, 5);
  TokenFaceMaker<unsigned char, unsigned char> maker;
  maker.sourcePixels = s.bytes.data();
  maker.sourceWidth = 64;
  maker.sourceHeight = 64;
  maker.channels = 3;
  // The eyes are 10.4 apart: e = 5 gives scale 2.1 and the B-spline, e = 8 gives 1.3 and bilinear.
  // The larger token in between changes size and method, so anything the maker wrongly kept from
  // it would show in the repeat.
  TokenFace small = Face(5, 20, 30, 30, 33);
  TokenFace large = Face(8, 20, 30, 30, 33);
  for (TokenFace* f : {&small, &large}) {
    f->sourceWidth = 64;
    f->sourceHeight = 64;
  }
  const auto make = [&](TokenFace& f) {
    std::vector<uint8_t> out(static_cast<size_t>(f.tokenWidth) * f.tokenHeight * 3);
    EXPECT_EQ(maker.Make(f, out.data(), f.tokenWidth, f.tokenHeight, 3, 9, 9, 9), 1);
    return out;
  };
  const auto first = make(small);
  make(large);
  EXPECT_EQ(make(small), first);
}

}  // namespace
