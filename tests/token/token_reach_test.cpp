// TokenSourceReach: the colour kernels, given only the source pixels that it
// names, make the same token as from the whole source.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "src/image/pixel3.h"
#include "src/token/token_kernels.h"

namespace {

// One token geometry with the verdict expected of TokenSourceReach for it. The width and height
// that follow the angle are those of the token, in pixels.
struct ReachCase {
  const char* name;
  int32_t sourceWidth, sourceHeight;
  float originX, originY, scale, angle;
  int32_t width, height;
  bool whole;  // the reach is the whole source
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The last five rows expect the whole source: the source is only 4 or 5 pixels wide, the geometry
// holds a NaN, or the origin of 3e9 lies above the int32_t maximum of 2147483647. The rows before
// them must give a smaller rectangle, even the one whose token lies wholly off the source.
const ReachCase kCases[] = {
    {"bilinear inside", 97, 83, 20.3f, 15.7f, 1.25f, 0.1f, 30, 40, false},
    {"spline enlarging", 97, 83, 10.5f, 5.2f, 3.0f, -0.05f, 20, 20, false},
    {"spline reducing", 97, 83, 40.1f, 30.2f, 0.3f, 0.7f, 50, 60, false},
    {"level, integer origin", 97, 83, 10.0f, 10.0f, 1.0f, 0.0f, 16, 16, false},
    {"partly off the top left", 97, 83, -10.0f, -8.0f, 1.0f, 0.3f, 40, 40, false},
    {"partly off the bottom right", 97, 83, 80.0f, 70.0f, 1.5f, -0.2f, 30, 30, false},
    {"wholly off the source", 97, 83, 200.0f, 300.0f, 1.5f, 0.0f, 10, 10, false},
    {"turned a quarter", 97, 83, 60.0f, 10.0f, 2.0f, 1.5707964f, 25, 30, false},
    {"turned back a quarter", 97, 83, 10.0f, 70.0f, 0.5f, -1.5707964f, 25, 30, false},
    {"turned almost half", 97, 83, 90.0f, 80.0f, 1.1f, 3.0f, 40, 30, false},
    {"one pixel", 97, 83, 48.6f, 41.2f, 2.5f, 0.4f, 1, 1, false},
    {"five-pixel source", 5, 6, 1.2f, 0.7f, 0.8f, 0.2f, 9, 9, true},
    {"coinciding eyes", 97, 83, kNaN, kNaN, 0.0f, kNaN, 12, 12, true},
    {"beyond 32 bits", 97, 83, 3e9f, 10.0f, 1.0f, 0.0f, 12, 12, true},
    {"steps not numbers", 97, 83, 10.0f, 10.0f, kNaN, 0.0f, 12, 12, true},
    {"source under five", 4, 30, 0.5f, 3.0f, 0.6f, 0.0f, 8, 8, true},
};

// Fills a source with repeatable noise, so that a sample taken from a wrong pixel is likely to
// change the result, which a flat image would hide.
std::vector<Pixel3> Source(int32_t w, int32_t h) {
  std::vector<Pixel3> p(static_cast<size_t>(w) * h);
  uint32_t seed = 3;
  for (Pixel3& px : p) {
    // Unsigned arithmetic wraps modulo 2^32 by definition. The lowest 8 bits of such a sequence
    // repeat after at most 256 steps, so the three channels are taken from the bits above them.
    seed = seed * 1664525u + 1013904223u;
    px.byte0 = static_cast<uint8_t>(seed >> 24);
    px.byte1 = static_cast<uint8_t>(seed >> 16);
    px.byte2 = static_cast<uint8_t>(seed >> 8);
  }
  return p;
}

bool Same(const std::vector<Pixel3>& a, const std::vector<Pixel3>& b) {
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].byte0 != b[i].byte0 || a[i].byte1 != b[i].byte1 || a[i].byte2 != b[i].byte2) return false;
  return a.size() == b.size();
}

TEST(TokenSourceReach, WindowKernelsMatchTheWholeSource) {
  for (const ReachCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<Pixel3> source = Source(c.sourceWidth, c.sourceHeight);
    const TokenSourceRect r = TokenSourceReach(c.sourceWidth, c.sourceHeight, c.width, c.height, c.originX, c.originY,
                                               c.scale, c.angle);
    // These checks are fatal because the copy below indexes source with r; a rectangle outside the
    // source would read past the vector.
    ASSERT_GE(r.left, 0);
    ASSERT_GE(r.top, 0);
    ASSERT_GE(r.width, 1);
    ASSERT_GE(r.height, 1);
    ASSERT_LE(r.left + r.width, c.sourceWidth);
    ASSERT_LE(r.top + r.height, c.sourceHeight);
    const bool whole = r.left == 0 && r.top == 0 && r.width == c.sourceWidth && r.height == c.sourceHeight;
    // Without this check a reach that returned the whole source every time would pass the
    // comparison below.
    EXPECT_EQ(whole, c.whole);
    // Exactly the reach, so that a read outside it leaves the window.
    std::vector<Pixel3> window;
    // The window is packed without gaps, r.width pixels to a row, while the source steps by its
    // own full width.
    for (int32_t y = r.top; y < r.top + r.height; ++y)
      for (int32_t x = r.left; x < r.left + r.width; ++x) window.push_back(source[y * c.sourceWidth + x]);
    const size_t n = static_cast<size_t>(c.width) * c.height;
    // Three different bytes, so that a mix-up of the channels in the border colour shows.
    Pixel3 fill;
    fill.byte0 = 1;
    fill.byte1 = 2;
    fill.byte2 = 3;
    for (const bool bordered : {false, true}) {
      std::vector<Pixel3> want(n);
      std::vector<Pixel3> got(n);
      if (bordered) {
        TokenKernelRgbBordered(source.data(), c.sourceWidth, c.sourceHeight, want.data(), c.width, c.height,
                               c.originX, c.originY, c.scale, c.angle, fill);
      } else {
        TokenKernelRgb(source.data(), c.sourceWidth, c.sourceHeight, want.data(), c.width, c.height, c.originX,
                       c.originY, c.scale, c.angle);
      }
      // The window kernel still gets the full source size and the unshifted origin; r alone tells
      // it where the window lies. A null fill selects the behaviour of TokenKernelRgb, a colour
      // that of TokenKernelRgbBordered.
      TokenKernelRgbWindow(window.data(), r, c.sourceWidth, c.sourceHeight, got.data(), c.width, c.height, c.originX,
                           c.originY, c.scale, c.angle, bordered ? &fill : nullptr);
      EXPECT_TRUE(Same(got, want)) << (bordered ? "bordered" : "in bounds");
    }
  }
}

// The reach of a token well inside the source spans its sample positions
// and the neighbours they read, no more: scale 1, level, origin (10, 10),
// 16 x 16 pixels reads columns and rows 9 to 27 (bilinear reads up to one
// after, the reach allows the B-spline's two).
TEST(TokenSourceReach, LevelTokenReachesItsOwnRectangle) {
  const TokenSourceRect r = TokenSourceReach(97, 83, 16, 16, 10.0f, 10.0f, 1.0f, 0.0f);
  EXPECT_EQ(r.left, 9);
  EXPECT_EQ(r.top, 9);
  // Samples fall on 10 to 25; one pixel before and two after make 9 to 27, and 27 - 9 + 1 = 19.
  EXPECT_EQ(r.width, 19);
  EXPECT_EQ(r.height, 19);
}

}  // namespace
