// The two-point warp on its own: refusals, exact shifts, the edge rule, the
// fill, and the general transform against an independent bilinear sample.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "src/image/dib_image.h"
#include "src/image/geometry.h"
#include "tests/image/geometry_fixture.h"

namespace {

// A w x h image of colour(x, y) as R, G, B (24 bits) or of its first byte (8
// bits, grey ramp).
void Fill(CDibImage& image, int32_t w, int32_t h, int32_t bitCount, Rgb (*colour)(int32_t, int32_t)) {
  const std::vector<uint8_t> rows = PatternRows(w, h, bitCount, colour, true);
  ASSERT_EQ(image.LoadPixels(rows.data(), w, h, bitCount, 1), 1);
}

// Source pixel (x, y) as B, G, R (the index three times for 8 bits).
Rgb SourceBgr(const CDibImage& image, int32_t x, int32_t y) {
  const uint8_t* p = image.bits + static_cast<size_t>(image.GetHeight() - 1 - y) * image.Stride();
  if (image.GetBitCount() == 8) return {p[x], p[x], p[x]};
  return {p[3 * x], p[3 * x + 1], p[3 * x + 2]};
}

struct Points {
  int32_t p1x, p1y, p2x, p2y, q1x, q1y, q2x, q2y;
};

int32_t RunWarp(CDibImage& image, SafeArrayBuffer& out, int32_t w, int32_t h, int32_t bitCount, const Points& p,
                uint32_t fill) {
  return image.Warp(&out, w, h, bitCount, p.p1x, p.p1y, p.p2x, p.p2y, p.q1x, p.q1y, p.q2x, p.q2y, fill);
}

const uint8_t* Data(const SafeArrayBuffer& out) { return static_cast<const uint8_t*>(out.value.parray->pvData); }

TEST(Warp, RefusesSizesBeforeMakingAnything) {
  CDibImage image;
  Fill(image, 5, 3, 24, Ramp);
  const struct {
    int32_t w, h, bitCount;
  } cases[] = {{0, 5, 24},         {5, 0, 24},         {-3, -2, 24},     {(1 << 24) + 1, 1, 8},
               {1, (1 << 24) + 1, 8}, {65536, 32768, 8}, {46341, 46341, 8}, {1, 1, 4},
               // 2^24 x 16773121 x 65552 bits is 2^28 modulo 2^64: a byte count
               // formed in 64 bits would wrap to 32 MiB.
               {1 << 24, 16773121, 65552}, {1 << 24, 1 << 24, INT32_MAX}, {3, 2, -24}};
  for (const auto& c : cases) {
    SafeArrayBuffer out;
    EXPECT_EQ(image.Warp(&out, c.w, c.h, c.bitCount, 0, 0, 4, 2, 0, 0, 4, 2, 0), 0) << c.w << " x " << c.h;
    EXPECT_FALSE(out.HasArray());
  }
}

TEST(Warp, RefusesOtherDepthsAfterMakingTheZeroedBuffer) {
  CDibImage image;
  Fill(image, 5, 3, 24, Ramp);
  SafeArrayBuffer out;
  EXPECT_EQ(image.Warp(&out, 3, 2, 16, 0, 0, 4, 2, 0, 0, 4, 2, 0), 0);
  ASSERT_TRUE(out.HasArray());
  EXPECT_EQ(out.GetOneDimCount(), 12u);

  CDibImage sixteen;
  ASSERT_EQ(sixteen.Create(4, 4, 16, 1), 1);
  SafeArrayBuffer out16;
  EXPECT_EQ(sixteen.Warp(&out16, 3, 2, 24, 0, 0, 4, 2, 0, 0, 4, 2, 0), 0);

  CDibImage empty;
  SafeArrayBuffer outEmpty;
  EXPECT_EQ(empty.Warp(&outEmpty, 3, 2, 24, 0, 0, 4, 2, 0, 0, 4, 2, 0), 0);
}

TEST(Warp, BufferIsPackedTopDown) {
  CDibImage image;
  Fill(image, 5, 3, 24, Ramp);
  SafeArrayBuffer out;
  ASSERT_EQ(image.Warp(&out, 3, 2, 24, 0, 0, 2, 1, 0, 0, 2, 1, 0), 1);
  EXPECT_EQ(out.GetOneDimCount(), 18u);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x)
      for (int k = 0; k < 3; ++k) EXPECT_EQ(Data(out)[3 * (y * 3 + x) + k], SourceBgr(image, x, y)[k]);
}

// Pure shifts copy exactly, with the fill wherever the shifted position lies
// outside the source; vertical segments on both sides count as no turn.
TEST(Warp, ShiftsCopyExactlyAtBothDepths) {
  const struct {
    int32_t left, top, right, bottom;
  } rects[] = {{2, 1, 5, 3}, {-3, -2, 4, 6}, {4, 2, 12, 9}, {3, -4, 3, 6}, {-1, 2, 9, 2}};
  const uint32_t fill = PackFill(200, 100, 50);
  for (const int32_t bitCount : {24, 8}) {
    CDibImage image;
    Fill(image, 9, 7, bitCount, Ramp);
    for (const auto& r : rects) {
      const int32_t w = r.right - r.left + 1, h = r.bottom - r.top + 1;
      SafeArrayBuffer out;
      ASSERT_EQ(RunWarp(image, out, w, h, bitCount, {r.left, r.top, r.right, r.bottom, 0, 0, w - 1, h - 1}, fill), 1);
      const int bytes = bitCount / 8;
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
          const int32_t sx = x + r.left, sy = y + r.top;
          const bool inside = sx >= 0 && sy >= 0 && sx < 9 && sy < 7;
          const Rgb expected = inside ? SourceBgr(image, sx, sy) : (bitCount == 8 ? Rgb{FillGrey(fill), 0, 0}
                                                                                   : Rgb{50, 100, 200});
          for (int k = 0; k < bytes; ++k)
            ASSERT_EQ(Data(out)[bytes * (y * w + x) + k], expected[k]) << bitCount << " bits at " << x << ", " << y;
        }
    }
  }
}

TEST(Warp, PerpendicularSegmentsWithVerticalSideDoNotTurn) {
  CDibImage image;
  Fill(image, 11, 11, 24, Ramp);
  SafeArrayBuffer out;
  // p along y, q along x: both angles count as 0, so this is the identity.
  ASSERT_EQ(RunWarp(image, out, 11, 11, 24, {0, 0, 0, 10, 0, 0, 10, 0}, 0), 1);
  for (int32_t y = 0; y < 11; ++y)
    for (int32_t x = 0; x < 11; ++x)
      for (int k = 0; k < 3; ++k) ASSERT_EQ(Data(out)[3 * (y * 11 + x) + k], SourceBgr(image, x, y)[k]);
}

TEST(Warp, CoincidingOutputPointsGiveTheFill) {
  for (const int32_t bitCount : {24, 8}) {
    CDibImage image;
    Fill(image, 6, 4, bitCount, Ramp);
    SafeArrayBuffer out;
    ASSERT_EQ(RunWarp(image, out, 4, 3, bitCount, {0, 0, 5, 3, 2, 2, 2, 2}, PackFill(255, 0, 0)), 1);
    for (uint32_t i = 0; i < out.GetOneDimCount(); ++i)
      EXPECT_EQ(Data(out)[i], bitCount == 8 ? 76 : (i % 3 == 2 ? 255 : 0));
  }
}

// Doubling the size: output x samples source x / 2. x = 2w - 1 lies half a
// pixel right of the last column and takes the last column's value; x = 2w
// is outside. Odd x average two columns, rounded to nearest.
TEST(Warp, HalfPixelPositionsAndTheLastColumn) {
  CDibImage image;
  const int32_t w = 5;
  Fill(image, w, 1, 24, [](int32_t x, int32_t) { return Rgb{static_cast<uint8_t>(10 * x + 1), 0, 0}; });
  SafeArrayBuffer out;
  ASSERT_EQ(RunWarp(image, out, 2 * w + 1, 1, 24, {0, 0, 1, 0, 0, 0, 2, 0}, PackFill(7, 7, 7)), 1);
  const auto red = [&](int32_t x) { return Data(out)[3 * x + 2]; };
  EXPECT_EQ(red(0), 1);
  EXPECT_EQ(red(1), 6);  // (1 + 11) / 2
  EXPECT_EQ(red(2), 11);
  EXPECT_EQ(red(2 * w - 2), 41);
  EXPECT_EQ(red(2 * w - 1), 41);
  EXPECT_EQ(red(2 * w), 7);
}

// Positions between -1 and 0 count as outside, like those beyond the last
// column, so nothing is extrapolated.
TEST(Warp, PositionsJustLeftOfTheImageGetTheFill) {
  CDibImage image;
  Fill(image, 4, 4, 8, Ramp);
  SafeArrayBuffer out;
  // Output x maps to source x / 2 - 0.5: x = 0 gives -0.5.
  ASSERT_EQ(RunWarp(image, out, 3, 1, 8, {0, 0, 2, 0, 1, 0, 5, 0}, PackFill(9, 9, 9)), 1);
  EXPECT_EQ(Data(out)[0], 9);
  EXPECT_EQ(Data(out)[1], SourceBgr(image, 0, 0)[0]);
}

TEST(Warp, DepthChangesApplyPaletteOrGreyWeights) {
  CDibImage indexed;
  Fill(indexed, 3, 2, 8, [](int32_t x, int32_t y) { return Rgb{static_cast<uint8_t>(x + 3 * y), 0, 0}; });
  RGBQUAD colours[256] = {};
  for (int i = 0; i < 256; ++i)
    colours[i] = RGBQUAD{static_cast<BYTE>(i * 2), static_cast<BYTE>(100 + i), static_cast<BYTE>(250 - i), 0};
  ASSERT_EQ(indexed.SetPalette(colours), 1);
  SafeArrayBuffer colourOut;
  ASSERT_EQ(RunWarp(indexed, colourOut, 3, 2, 24, {0, 0, 2, 1, 0, 0, 2, 1}, 0), 1);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(Data(colourOut)[3 * i], colours[i].rgbBlue);
    EXPECT_EQ(Data(colourOut)[3 * i + 1], colours[i].rgbGreen);
    EXPECT_EQ(Data(colourOut)[3 * i + 2], colours[i].rgbRed);
  }

  CDibImage colour;
  Fill(colour, 3, 2, 24, Ramp);
  SafeArrayBuffer greyOut;
  ASSERT_EQ(RunWarp(colour, greyOut, 3, 2, 8, {0, 0, 2, 1, 0, 0, 2, 1}, 0), 1);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) {
      const Rgb c = Ramp(x, y);
      EXPECT_EQ(Data(greyOut)[y * 3 + x], (19595u * c[0] + 38470u * c[1] + 7471u * c[2]) >> 16);
    }
}

// The general transform against the definition: output q1 goes to p1 and
// the output plane is turned and scaled by (p2 - p1) / (q2 - q1), worked out
// with complex numbers; the source is sampled bilinearly in double.
TEST(Warp, GeneralTransformMatchesIndependentBilinearSample) {
  const int32_t w = 23, h = 17;
  const Points pts{3, 4, 20, 11, 1, 2, 16, 0};
  const std::complex<double> p1(pts.p1x, pts.p1y), p2(pts.p2x, pts.p2y), q1(pts.q1x, pts.q1y), q2(pts.q2x, pts.q2y);
  const std::complex<double> turn = (p2 - p1) / (q2 - q1);
  for (const int32_t bitCount : {24, 8}) {
    CDibImage image;
    Fill(image, w, h, bitCount, Ramp);
    SafeArrayBuffer out;
    const int32_t ow = 21, oh = 19;
    ASSERT_EQ(RunWarp(image, out, ow, oh, bitCount, pts, PackFill(1, 2, 3)), 1);
    const int bytes = bitCount / 8;
    int inside = 0;
    for (int32_t y = 0; y < oh; ++y)
      for (int32_t x = 0; x < ow; ++x) {
        const std::complex<double> s = p1 + (std::complex<double>(x, y) - q1) * turn;
        const double sx = s.real(), sy = s.imag();
        const uint8_t* got = Data(out) + bytes * (y * ow + x);
        const auto nearEdge = [](double v, double edge) { return std::fabs(v - edge) < 1e-3; };
        if (nearEdge(sx, 0) || nearEdge(sy, 0) || nearEdge(sx, w) || nearEdge(sy, h)) continue;  // rounding decides
        if (sx < 0 || sy < 0 || sx >= w || sy >= h) {
          EXPECT_EQ(got[0], bitCount == 8 ? FillGrey(PackFill(1, 2, 3)) : 3) << x << ", " << y;
          continue;
        }
        // Beyond the last column or row the pixel itself is the neighbour.
        const int32_t ix = static_cast<int32_t>(sx), iy = static_cast<int32_t>(sy);
        const int32_t ix1 = std::min(ix + 1, w - 1), iy1 = std::min(iy + 1, h - 1);
        const double fx = sx - ix, fy = sy - iy;
        for (int k = 0; k < bytes; ++k) {
          const double v = (1 - fx) * (1 - fy) * SourceBgr(image, ix, iy)[k] + fx * (1 - fy) * SourceBgr(image, ix1, iy)[k] +
                           (1 - fx) * fy * SourceBgr(image, ix, iy1)[k] + fx * fy * SourceBgr(image, ix1, iy1)[k];
          EXPECT_NEAR(got[k], v, 0.51 + 1e-3) << bitCount << " bits at " << x << ", " << y << " byte " << k;
        }
        ++inside;
      }
    EXPECT_GT(inside, ow * oh / 3);
  }
}

}  // namespace
