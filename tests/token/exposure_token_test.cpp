#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "src/image/dib_image.h"
#include "src/token/exposure_token.h"

namespace {

constexpr int kW = 80;
constexpr int kH = 100;

// An image whose pixel (x, y), y from the top, is pixel(x, y) (grey or B, G, R).
template <typename Pixel>
void Fill(CDibImage& image, int width, int height, int bitCount, Pixel pixel) {
  ASSERT_NE(image.Create(width, height, bitCount, 1), 0);
  const int bpp = BytesPerPixel(bitCount);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = image.bits + (height - 1 - y) * image.Stride() + x * bpp;
      const uint32_t v = pixel(x, y);
      for (int c = 0; c < bpp; ++c) p[c] = static_cast<uint8_t>(v >> (8 * c));
    }
}

const uint8_t* Pixels(const SafeArrayBuffer& token) { return static_cast<const uint8_t*>(token.value.parray->pvData); }

// Parameters over a caller's buffer of exactly height packed rows, so that
// any read past the source is a read past the allocation.
TokenWarpParams Source(const std::vector<uint8_t>& bytes, int width, int height, int bitCount) {
  TokenWarpParams p;
  p.srcPixels = bytes.data();
  p.srcWidth = width;
  p.srcHeight = height;
  p.srcBitCount = bitCount;
  p.srcStride = width * BytesPerPixel(bitCount);
  return p;
}

}  // namespace

TEST(ExposureToken, TypesGiveTheirSizesAndEyes) {
  const struct {
    int type, width, height, x1, y1, x2, y2;
  } cases[] = {{0, 100, 125, 38, 62, 63, 62}, {1, 80, 100, 28, 50, 53, 50}, {7, 80, 100, 28, 50, 53, 50},
               {-1, 80, 100, 28, 50, 53, 50}};
  for (const auto& c : cases) {
    int w = 0, h = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    ExposureTokenSize(&w, &h, c.type);
    ExposureTokenEyes(&x1, &y1, &x2, &y2, c.type);
    EXPECT_EQ((std::vector<int>{w, h, x1, y1, x2, y2}), (std::vector<int>{c.width, c.height, c.x1, c.y1, c.x2, c.y2}));
  }
}

TEST(ExposureToken, GeometryFollowsTheEyes) {
  const struct {
    int x1, y1, x2, y2;
    int scale, originX, originY, offsetX;
    float angle;
  } cases[] = {
      {100, 200, 125, 200, 1000, 84, 180, 16, 0.0f},
      {100, 200, 150, 200, 2000, 34, 80, 16, 0.0f},
      {100, 200, 110, 200, 400, 234, 480, 16, 0.0f},
      {100, 200, 102, 200, 100, 984, 1980, 16, 0.0f},
      {100, 200, 100, 200, 100, 984, 1980, 16, 0.0f},     // one point
      {100, 200, 75, 200, 1000, 84, 180, 16, 0.0f},       // second eye left: its mirror image
      {100, 200, 100, 225, 1000, 84, 180, 16, 1.5707964f},  // straight below: a quarter turn
      {10, 5, 25, 25, 1000, -5, -14, 16, 0.92729521f},    // 3-4-5 triangle; origins truncate toward 0
  };
  for (const auto& c : cases) {
    TokenWarpParams p;
    p.srcEyes[0] = c.x1;
    p.srcEyes[1] = c.y1;
    p.srcEyes[2] = c.x2;
    p.srcEyes[3] = c.y2;
    SetupTokenGeometry(&p, 25);
    EXPECT_EQ(p.scale, c.scale) << c.x2 << "," << c.y2;
    EXPECT_EQ(p.originX, c.originX) << c.x2 << "," << c.y2;
    EXPECT_EQ(p.originY, c.originY) << c.x2 << "," << c.y2;
    EXPECT_EQ(p.offsetX, c.offsetX);
    EXPECT_EQ(p.offsetY, 20);
    EXPECT_FLOAT_EQ(p.angle, c.angle) << c.x2 << "," << c.y2;
    EXPECT_EQ(p.tokenEyeDistance, 25);
  }
  TokenWarpParams p;
  SetupTokenGeometry(&p, 20);
  EXPECT_EQ(p.offsetX, 6);  // short token eye distances move the origin
}

TEST(ExposureToken, AtScaleOneEveryTokenPixelIsOneSourcePixel) {
  CDibImage image;
  Fill(image, 160, 260, 24, [](int x, int y) { return (x & 255) | ((y & 255) << 8) | (((x * 7 + y) & 255) << 16); });
  SafeArrayBuffer token;
  ASSERT_EQ(MakeExposureToken(image, &token, 8, 100, 200, 125, 200, 0, 1), 1);
  ASSERT_EQ(token.GetOneDimCount(), 8000u);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const int sx = x + 72, sy = y + 150;
      ASSERT_EQ(Pixels(token)[y * kW + x], GrayOfBgr(sx & 255, sy & 255, (sx * 7 + sy) & 255)) << x << "," << y;
    }
  SafeArrayBuffer colour;
  ASSERT_EQ(MakeExposureToken(image, &colour, 24, 100, 200, 125, 200, 0, 1), 1);
  ASSERT_EQ(colour.GetOneDimCount(), 3u * 8000u);
  const uint8_t* eye = Pixels(colour) + 3 * (50 * kW + 28);
  EXPECT_EQ(eye[0], 100);
  EXPECT_EQ(eye[1], 200);
  EXPECT_EQ(eye[2], (700 + 200) & 255);
}

TEST(ExposureToken, MarkedEyesLandOnTheTokenEyes) {
  // Marks of 2 x 2 pixels at eyes 50 pixels apart: at scale 2000 each is one node.
  CDibImage image;
  Fill(image, 200, 160, 8, [](int x, int y) {
    const bool first = (x == 60 || x == 61) && (y == 80 || y == 81);
    const bool second = (x == 110 || x == 111) && (y == 80 || y == 81);
    return first || second ? 255u : 0u;
  });
  SafeArrayBuffer token;
  ASSERT_EQ(MakeExposureToken(image, &token, 8, 60, 80, 110, 80, 0, 1), 1);
  EXPECT_EQ(Pixels(token)[50 * kW + 28], 255);
  EXPECT_EQ(Pixels(token)[50 * kW + 53], 255);
  int sum = 0;
  for (int i = 0; i < kW * kH; ++i) sum += Pixels(token)[i];
  EXPECT_EQ(sum, 2 * 255);

  // Single pixels with the second eye straight below the first: the eye line
  // is turned onto the token's eye row (to within float rounding of the turn).
  CDibImage tilted;
  Fill(tilted, 200, 200, 8, [](int x, int y) { return x == 100 && (y == 100 || y == 125) ? 255u : 0u; });
  ASSERT_EQ(MakeExposureToken(tilted, &token, 8, 100, 100, 100, 125, 0, 1), 1);
  EXPECT_GE(Pixels(token)[50 * kW + 28], 250);
  EXPECT_GE(Pixels(token)[50 * kW + 53], 250);
  for (int i = 0; i < kW * kH; ++i)
    if (i != 50 * kW + 28 && i != 50 * kW + 53) {
      ASSERT_LT(Pixels(token)[i], 5) << i % kW << "," << i / kW;
    }
}

TEST(ExposureToken, UniformImageGivesUniformTokenInsideAndFillOutside) {
  CDibImage image;
  Fill(image, 60, 60, 8, [](int, int) { return 77u; });
  SafeArrayBuffer token;
  ASSERT_EQ(MakeExposureToken(image, &token, 8, 10, 20, 35, 20, 0, 1), 1);
  // Node column x - 17 and row y - 30. Column -1 (at x 16) still counts:
  // its weight moves to the node inside. Row -1 does not: a whole negative
  // position is rounded one further, to -2, which lies outside.
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const bool inside = x >= 16 && x <= 76 && y >= 30 && y <= 89;
      ASSERT_EQ(Pixels(token)[y * kW + x], inside ? 77 : 0) << x << "," << y;
    }
  // The colour token takes the fill's bytes; a grey token the fill's grey.
  CDibImage colour;
  Fill(colour, 60, 60, 24, [](int, int) { return 0x102030u; });
  SafeArrayBuffer c;
  ASSERT_EQ(MakeExposureToken(colour, &c, 24, 10, 20, 35, 20, 0x00FF8040u, 1), 1);
  EXPECT_EQ(std::vector<uint8_t>(Pixels(c), Pixels(c) + 3), (std::vector<uint8_t>{0x40, 0x80, 0xFF}));
  EXPECT_EQ(std::vector<uint8_t>(Pixels(c) + 3 * (50 * kW + 28), Pixels(c) + 3 * (50 * kW + 28) + 3),
            (std::vector<uint8_t>{0x30, 0x20, 0x10}));
  ASSERT_EQ(MakeExposureToken(colour, &c, 8, 10, 20, 35, 20, 0x00FF8040u, 1), 1);
  EXPECT_EQ(Pixels(c)[0], GrayOfBgr(0x40, 0x80, 0xFF));
}

TEST(ExposureToken, LargeTokenTypeUsesItsOwnSizeAndEyes) {
  CDibImage image;
  Fill(image, 300, 300, 8, [](int x, int y) { return static_cast<uint32_t>((x + 2 * y) & 255); });
  SafeArrayBuffer token;
  ASSERT_EQ(MakeExposureToken(image, &token, 8, 100, 120, 125, 120, 0, 0), 1);
  ASSERT_EQ(token.GetOneDimCount(), 100u * 125u);
  EXPECT_EQ(Pixels(token)[62 * 100 + 38], (100 + 240) & 255);
  EXPECT_EQ(Pixels(token)[62 * 100 + 63], (125 + 240) & 255);
  EXPECT_EQ(Pixels(token)[0], (100 - 38 + 2 * (120 - 62)) & 255);
}

TEST(ExposureToken, ImagesThatCannotBeMeasuredGiveNoToken) {
  CDibImage empty;
  SafeArrayBuffer token;
  EXPECT_EQ(MakeExposureToken(empty, &token, 8, 10, 10, 35, 10, 0, 1), 0);
  for (int bits : {1, 4, 32}) {
    CDibImage image;
    ASSERT_NE(image.Create(50, 50, bits, 1), 0);
    SafeArrayBuffer t;
    EXPECT_EQ(MakeExposureToken(image, &t, 8, 10, 10, 35, 10, 0, 1), 0) << bits;
    ASSERT_TRUE(t.HasArray());  // the array stays, untouched by the warp
    for (UINT i = 0; i < t.GetOneDimCount(); ++i) ASSERT_EQ(Pixels(t)[i], 0);
  }
  CDibImage grey;
  ASSERT_NE(grey.Create(50, 50, 8, 1), 0);
  SafeArrayBuffer untouched;
  EXPECT_EQ(MakeExposureToken(grey, &untouched, 16, 10, 10, 35, 10, 0, 1), 0);
  EXPECT_FALSE(untouched.HasArray());
}

TEST(ExposureToken, SixteenBitPixelsUseTheirFiveBitChannels) {
  for (const auto& [pixel, grey] : {std::pair<uint32_t, int>{0x7C00, 74}, {0x001F, 28}, {0xFFFF, 248}}) {
    for (int bits : {15, 16}) {
      CDibImage image;
      Fill(image, 120, 120, bits, [pixel = pixel](int, int) { return pixel; });
      for (int eyeDistance : {25, 50, 10}) {  // one node per pixel, reducing, enlarging
        SafeArrayBuffer token;
        ASSERT_EQ(MakeExposureToken(image, &token, 8, 50, 60, 50 + eyeDistance, 60, 0, 1), 1);
        EXPECT_EQ(Pixels(token)[50 * kW + 28], grey) << pixel << " " << bits << " " << eyeDistance;
      }
    }
  }
}

TEST(ExposureToken, PaletteImagesGiveRawIndicesInGreyAndPaletteColoursInColour) {
  CDibImage image;
  Fill(image, 120, 120, 8, [](int, int) { return 3u; });
  image.palette[3] = RGBQUAD{10, 20, 30, 0};
  for (int eyeDistance : {25, 50, 10}) {
    SafeArrayBuffer grey, colour;
    ASSERT_EQ(MakeExposureToken(image, &grey, 8, 50, 60, 50 + eyeDistance, 60, 0, 1), 1);
    ASSERT_EQ(MakeExposureToken(image, &colour, 24, 50, 60, 50 + eyeDistance, 60, 0, 1), 1);
    EXPECT_EQ(Pixels(grey)[50 * kW + 28], 3) << eyeDistance;
    const uint8_t* c = Pixels(colour) + 3 * (50 * kW + 28);
    EXPECT_EQ((std::vector<int>{c[0], c[1], c[2]}), (std::vector<int>{10, 20, 30})) << eyeDistance;
  }
}

TEST(ExposureToken, NoPixelOutsideTheSourceIsEverRead) {
  // Exact-size sources (no row padding): a read past the last column of the
  // top row or below the bottom row leaves the allocation.
  const int eyes[][4] = {
      {0, 0, 25, 0},    {0, 0, 12, 5},        {1, 1, 13, 4},       {0, 0, 50, 0},      {2, 3, 2, 3},
      {0, 0, 100000, 0}, {-40, -40, 70, 90}, {3, 3, -20, 30},     {0, 6, 7, 0},       {5, 5, 8, 5},
      {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {INT_MAX, 0, INT_MIN, 0}, {0, INT_MAX, 25, INT_MIN},
  };
  for (int bits : {8, 16, 24}) {
    for (int size : {1, 2, 3, 7}) {
      std::vector<uint8_t> bytes(static_cast<size_t>(size * size * BytesPerPixel(bits)), 200);
      std::vector<RGBQUAD> palette(256, RGBQUAD{1, 2, 3, 0});
      for (const auto& e : eyes) {
        for (int outBits : {8, 24}) {
          TokenWarpParams p = Source(bytes, size, size, bits);
          p.palette = palette.data();
          std::memcpy(p.srcEyes, e, sizeof p.srcEyes);
          ExposureTokenSize(&p.outWidth, &p.outHeight, 1);
          ExposureTokenEyes(&p.tokenEyes[0], &p.tokenEyes[1], &p.tokenEyes[2], &p.tokenEyes[3], 1);
          p.outBitCount = outBits;
          std::vector<uint8_t> out(static_cast<size_t>(kW * kH * outBits / 8));
          p.outPixels = out.data();
          EXPECT_EQ(WarpTokenImage(&p), 1);
        }
      }
    }
  }
}

TEST(ExposureSamplers, CellAveragesWeightPartlyCoveredPixels) {
  // An 8-bit source of 4 x 12 pixels with v(i, j) = table below (rows from the top).
  std::vector<uint8_t> rows(4 * 12, 0);
  auto set = [&](int i, int j, uint8_t v) { rows[static_cast<size_t>((11 - j) * 4 + i)] = v; };
  set(1, 0, 40);
  set(2, 0, 80);
  set(1, 1, 120);
  set(2, 1, 200);
  set(3, 1, 255);  // column 3 has zero coverage at s = 1.5 and must not count
  TokenWarpParams p = Source(rows, 4, 12, 8);
  EXPECT_EQ(AreaAverageGrayFromGray8(1, 0, 1.5f, &p), 102);  // 230 / 2.25

  const struct {
    uint8_t a, b, c, d;
    int expected;
  } blocks[] = {{10, 11, 11, 11, 11}, {10, 10, 11, 11, 11}, {10, 10, 10, 11, 10}};
  for (const auto& b : blocks) {
    std::vector<uint8_t> src(8 * 10, 99);
    TokenWarpParams q = Source(src, 8, 10, 8);
    auto at = [&](int i, int j) -> uint8_t& { return src[static_cast<size_t>((9 - j) * 8 + i)]; };
    at(6, 8) = b.a;
    at(7, 8) = b.b;
    at(6, 9) = b.c;
    at(7, 9) = b.d;
    EXPECT_EQ(AreaAverageGrayFromGray8(3, 4, 2.0f, &q), b.expected);
  }

  // s = 1 at the last pixel of a 6 x 8 source: the pixel itself; column 6 and
  // row 8 have zero coverage and lie outside the allocation.
  std::vector<uint8_t> exact(6 * 8, 0);
  exact[5] = 123;  // pixel (5, 7): memory row 0
  TokenWarpParams e = Source(exact, 6, 8, 8);
  EXPECT_EQ(AreaAverageGrayFromGray8(5, 7, 1.0f, &e), 123);
}

TEST(ExposureSamplers, EachDepthTurnsPixelsIntoItsValues) {
  std::vector<uint8_t> rgb(4 * 4 * 3);
  for (size_t i = 0; i < rgb.size(); i += 3) {
    rgb[i] = 10;
    rgb[i + 1] = 20;
    rgb[i + 2] = 30;
  }
  TokenWarpParams p24 = Source(rgb, 4, 4, 24);
  uint8_t out[3] = {};
  AreaAverageRgbFromRgb24(1, 1, 1.5f, &p24, out);
  EXPECT_EQ((std::vector<int>{out[0], out[1], out[2]}), (std::vector<int>{10, 20, 30}));
  EXPECT_EQ(AreaAverageGrayFromRgb24(1, 1, 1.5f, &p24), 21);

  for (const auto& [pixel, b, g, r, grey] :
       {std::tuple<uint16_t, int, int, int, int>{0x7FFF, 248, 248, 248, 248}, {0x7C00, 0, 0, 248, 74}}) {
    std::vector<uint8_t> px(4 * 4 * 2);
    for (size_t i = 0; i < px.size(); i += 2) {
      px[i] = static_cast<uint8_t>(pixel);
      px[i + 1] = static_cast<uint8_t>(pixel >> 8);
    }
    TokenWarpParams p16 = Source(px, 4, 4, 16);
    AreaAverageRgbFromRgb555(0, 0, 2.0f, &p16, out);
    EXPECT_EQ((std::vector<int>{out[0], out[1], out[2]}), (std::vector<int>{b, g, r}));
    EXPECT_EQ(AreaAverageGrayFromRgb555(0, 0, 2.0f, &p16), grey);
  }

  std::vector<uint8_t> idx(4 * 4, 3);
  std::vector<RGBQUAD> palette(256, RGBQUAD{0, 0, 0, 0});
  palette[3] = RGBQUAD{10, 20, 30, 0};
  TokenWarpParams p8 = Source(idx, 4, 4, 8);
  p8.palette = palette.data();
  AreaAverageRgbFromPalette(1, 1, 1.0f, &p8, out);
  EXPECT_EQ((std::vector<int>{out[0], out[1], out[2]}), (std::vector<int>{10, 20, 30}));
  EXPECT_EQ(AreaAverageGrayFromGray8(1, 1, 1.0f, &p8), 3);
}

TEST(ExposureToken, NodePositionsJustRightOfANegativeWholeNumberRoundDownByOne) {
  // At this tilt token pixel (10, 0) maps to u = -0.99999994, a hair right of
  // node column -1: its nodes are columns -1 and 0, not -2 and -1. With the
  // origin at column 0 the pixel lies on the source's left edge and takes the
  // node inside, not the fill that a node column of -2 would give.
  const uint32_t angleBits = 0x3CA343DEu;
  float angle = 0;
  std::memcpy(&angle, &angleBits, sizeof angle);
  std::vector<uint8_t> bytes(200 * 200, 200);
  for (int outBits : {8, 24}) {
    TokenWarpParams p = Source(bytes, 200, 200, 8);
    std::vector<RGBQUAD> palette(256, RGBQUAD{200, 200, 200, 0});
    p.palette = palette.data();
    p.outWidth = kW;
    p.outHeight = kH;
    p.outBitCount = outBits;
    p.scale = 1000;
    p.angle = angle;
    p.originX = 0;
    p.originY = 100;
    std::vector<uint8_t> out(static_cast<size_t>(kW * kH * outBits / 8));
    p.outPixels = out.data();
    ASSERT_EQ(outBits == 8 ? WarpTokenGray8(&p) : WarpTokenRgb24(&p), 1);
    const uint8_t* pixel = out.data() + static_cast<size_t>(10 * outBits / 8);
    EXPECT_GE(pixel[0], 199) << outBits;
  }
}

TEST(ExposureToken, SourcePixelsPerTokenPixelAreTheScaleOverAThousandRoundedOnce) {
  // scale 16777219 is not a float: s must be 16777.219 rounded to a float
  // (16777.2188), not the rounded scale divided in float (16777.2207). With
  // the correct s a source 536871 pixels wide holds 32 whole cells, so node
  // column 31 lies inside: token pixel (28, 50) on it takes the cell's
  // (dark) average and not the white fill.
  std::vector<uint8_t> bytes(536871, 255);
  TokenWarpParams p = Source(bytes, 536871, 1, 8);
  p.outWidth = kW;
  p.outHeight = kH;
  p.outBitCount = 8;
  p.scale = 16777219;
  p.originX = 31 - 16;
  p.originY = -1 - 20;
  p.fill = 0x00FFFFFFu;
  std::vector<uint8_t> out(kW * kH);
  p.outPixels = out.data();
  ASSERT_EQ(WarpTokenGray8(&p), 1);
  EXPECT_EQ(out[50 * kW + 28], 0);
  EXPECT_EQ(out[50 * kW + 29], 255);  // node column 32 is past the last whole cell
}

TEST(ExposureSamplers, CellEdgesAreTheExactProductRoundedToAFloat) {
  // Cell 16777217 at s = 1.5: the left edge is 25165825.5 rounded to a float,
  // 25165826, not 16777217 rounded first (16777216) times 1.5. Only columns
  // 25165826 and 25165827 hold 90; one row, so the total is 180 over 2.25.
  const int width = 25165830;
  std::vector<uint8_t> row(static_cast<size_t>(width), 0);
  row[25165826] = 90;
  row[25165827] = 90;
  TokenWarpParams p = Source(row, width, 1, 8);
  EXPECT_EQ(AreaAverageGrayFromGray8(16777217, 0, 1.5f, &p), 80);
}
