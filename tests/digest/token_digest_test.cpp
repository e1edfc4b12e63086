// Pins the exact bytes of token-face images: for each source size and eye
// geometry, the SHA-256 of every bit count and fill mode's result (status,
// size and pixels of the target), so that any change to the token path that
// moves a single sample shows here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "include/orvimage.h"
#include "src/api/export_frame.h"
#include "src/image/dib_image.h"
#include "src/token/token_face.h"
#include "src/token/token_face_maker.h"
#include "tests/support/sha256.h"
#include "tests/support/test_image.h"

namespace {

using orvtest::Sha256;

// Source pixels, top-down, with smooth ramps, a little noise, a uniform
// block of 200 (where the B-spline truncates to 200 or 199) and hard edges.
std::vector<uint8_t> Source(int w, int h, int channels) {
  std::vector<uint8_t> p(static_cast<size_t>(w) * h * channels);
  uint32_t noise = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < channels; ++c) {
        noise = noise * 1103515245u + 12345u;
        int v = x * 3 + y * 5 + c * 40 + static_cast<int>((noise >> 16) & 15);
        if (x > w / 3 && x < w / 2 && y > h / 3 && y < h / 2) v = 200;
        if ((x / 7 + y / 5) % 11 == 0) v = 255 - v;
        p[(static_cast<size_t>(y) * w + x) * channels + c] = static_cast<uint8_t>(v);
      }
  return p;
}

void AddInt(Sha256& sha, int64_t v) { sha.Update(&v, sizeof v); }

// Eye positions and eye distance, in fractions of the source size so that
// one geometry fits every source; eye distance 0 keeps its own value.
struct Geometry {
  const char* name;
  double x1, y1, x2, y2;  // fractions of width and height
  int32_t eyeDistance;
};

const Geometry kGeometries[] = {
    {"level", 0.40, 0.45, 0.60, 0.45, 0},       // eye distance from the source: bilinear
    {"tilted", 0.35, 0.40, 0.62, 0.52, 0},      // about 24 degrees down to the right
    {"steep", 0.48, 0.20, 0.52, 0.80, 0},       // nearly vertical, right eye lower
    {"upward", 0.30, 0.70, 0.55, 0.35, 0},      // right eye higher
    {"equal-x", 0.50, 0.30, 0.50, 0.60, 0},     // second pair becomes the left eye
    {"coinciding", 0.50, 0.50, 0.50, 0.50, 30}, // scale 0, origin not a number
    {"enlarge", 0.45, 0.48, 0.55, 0.50, 90},    // scale well below 0.5: B-spline
    {"reduce", 0.10, 0.50, 0.90, 0.52, 6},      // scale well above 2: B-spline
    {"corner", 0.02, 0.03, 0.20, 0.05, 0},      // token partly off the source
    {"outside", 1.50, 1.40, 1.90, 1.60, 20},    // wholly off the source
    {"negative", -0.30, -0.20, 0.10, 0.00, 25}, // eyes left of and above it
};

struct Size {
  int w, h;
};
void PrintTo(const Size& s, std::ostream* os) { *os << s.w << " x " << s.h; }

const Size kSizes[] = {{1, 1},   {2, 2},     {1, 9},     {9, 1},    {5, 5},     {6, 7},
                       {13, 11}, {64, 48},   {101, 77},  {401, 299}, {1000, 750}, {2001, 1501}};

// Eye distance of the self-sized geometries: the eyes' distance in source
// pixels over 1.25, so the scale sits in the bilinear range, kept in 1..60.
int32_t EyeDistanceFor(const int32_t eyes[4], const Geometry& g) {
  if (g.eyeDistance != 0) return g.eyeDistance;
  const double dx = eyes[2] - eyes[0];
  const double dy = eyes[3] - eyes[1];
  const auto e = static_cast<int32_t>(std::sqrt(dx * dx + dy * dy) / 1.25);
  return e < 1 ? 1 : (e > 60 ? 60 : e);
}

// The fill modes: grey fill, colour fill (r, g, b differ), no fill.
struct Mode {
  uint8_t r, g, b;
  int32_t mode;
};
const Mode kModes[] = {{128, 128, 128, 0}, {255, 10, 60, 2}, {7, 7, 7, 1}};

// Adds every bit count and mode's token of one source and eye geometry:
// the status, with addSize the target's size and depth, and its pixels.
void AddTokens(Sha256& sha, const Size& size, const int32_t eyes[4], int32_t e, const std::vector<uint8_t>& grey,
               const std::vector<uint8_t>& colour, bool addSize) {
  for (const int bitCount : {8, 24}) {
    orvtest::Handle source;
    EXPECT_EQ(OrvLoadRaw(source.h, (bitCount == 8 ? grey : colour).data(), size.w, size.h, bitCount), StatusOk);
    for (const Mode& m : kModes) {
      orvtest::Handle target;
      AddInt(sha, OrvGetTokenImage(source.h, eyes, target.h, e, m.r, m.g, m.b, m.mode));
      if (addSize) {
        uint32_t w = 0, h = 0, bits = 0;
        OrvGetImageWidth(target.h, &w);
        OrvGetImageHeight(target.h, &h);
        OrvGetImageBitCount(target.h, &bits);
        AddInt(sha, w);
        AddInt(sha, h);
        AddInt(sha, bits);
      }
      sha.Update(orvtest::PixelsOf(target.h));
    }
  }
}

// One source and geometry's digest.
std::string DigestOf(const Size& size, const Geometry& g, const std::vector<uint8_t>& grey,
                     const std::vector<uint8_t>& colour) {
  const int32_t eyes[4] = {static_cast<int32_t>(g.x1 * size.w), static_cast<int32_t>(g.y1 * size.h),
                           static_cast<int32_t>(g.x2 * size.w), static_cast<int32_t>(g.y2 * size.h)};
  Sha256 sha;
  AddTokens(sha, size, eyes, EyeDistanceFor(eyes, g), grey, colour, true);
  return sha.Hex();
}

// Expected digests by case name.
struct Expected {
  const char* name;
  const char* digest;
};

// clang-format off
const Expected kExpected[] = {
#include "tests/digest/token_digests.inc"
};
// clang-format on

// Checks a case's digest; on a mismatch prints the table line that would
// record the new one.
void ExpectDigest(const std::string& name, const std::string& digest) {
  const char* expected = "";
  for (const Expected& e : kExpected)
    if (name == e.name) expected = e.digest;
  EXPECT_EQ(digest, expected) << "DIGEST {\"" << name << "\", \"" << digest << "\"},";
}

class TokenDigest : public ::testing::TestWithParam<Size> {};

TEST_P(TokenDigest, EveryGeometryBitCountAndModeKeepsItsBytes) {
  const Size size = GetParam();
  const std::vector<uint8_t> grey = Source(size.w, size.h, 1);
  const std::vector<uint8_t> colour = Source(size.w, size.h, 3);
  for (const Geometry& g : kGeometries)
    ExpectDigest(std::to_string(size.w) + "x" + std::to_string(size.h) + " " + g.name, DigestOf(size, g, grey, colour));
}

INSTANTIATE_TEST_SUITE_P(Sizes, TokenDigest, ::testing::ValuesIn(kSizes), [](const auto& info) {
  return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
});

// Scales exactly at the ends of the bilinear range, just beyond them, and
// the bench's two cases, on a 1000 x 750 source; one case a line.
struct ScaleCase {
  int32_t eyes[4];
  int32_t eyeDistance;
};

TEST(TokenDigest, ScalesAroundTheKernelThresholds) {
  const ScaleCase cases[] = {
      {{400, 300, 520, 300}, 60},  // scale 2.0: bilinear
      {{400, 300, 430, 300}, 60},  // scale 0.5: bilinear
      {{400, 300, 520, 301}, 60},  // just above 2: B-spline
      {{400, 300, 429, 301}, 60},  // just below 0.5: B-spline
      {{300, 200, 570, 223}, 90},  // scale 3, slight tilt
      {{300, 200, 412, 210}, 90},  // scale 1.25, slight tilt
  };
  const Size size{1000, 750};
  const std::vector<uint8_t> grey = Source(size.w, size.h, 1);
  const std::vector<uint8_t> colour = Source(size.w, size.h, 3);
  for (const ScaleCase& c : cases) {
    Sha256 sha;
    AddTokens(sha, size, c.eyes, c.eyeDistance, grey, colour, false);
    ExpectDigest("scale " + std::to_string(c.eyes[0]) + "," + std::to_string(c.eyes[1]) + "," +
                     std::to_string(c.eyes[2]) + "," + std::to_string(c.eyes[3]) + " e" + std::to_string(c.eyeDistance),
                 sha.Hex());
  }
}

// Sources of other bit counts, and an 8-bit source of one row (no grey
// copy), give no token and leave the target as it was.
TEST(TokenDigest, SourcesWithoutATokenLeaveTheTarget) {
  const int32_t eyes[4] = {10, 10, 30, 12};
  Sha256 sha;
  for (const int bitCount : {1, 4, 16, 32}) {
    orvtest::Handle source;
    orvtest::Handle target;
    ImageOf(source.h)->Create(40, 30, bitCount, 1);
    const std::vector<uint8_t> before = Source(7, 5, 3);
    ASSERT_EQ(OrvLoadRaw(target.h, before.data(), 7, 5, 24), StatusOk);
    AddInt(sha, OrvGetTokenImage(source.h, eyes, target.h, 20, 1, 2, 3, 0));
    sha.Update(orvtest::PixelsOf(target.h));
  }
  orvtest::Handle oneRow;
  orvtest::Handle target;
  const std::vector<uint8_t> row = Source(50, 1, 1);
  ASSERT_EQ(OrvLoadRaw(oneRow.h, row.data(), 50, 1, 8), StatusOk);
  AddInt(sha, OrvGetTokenImage(oneRow.h, eyes, target.h, 20, 1, 1, 1, 0));
  sha.Update(orvtest::PixelsOf(target.h));
  ExpectDigest("other depths", sha.Hex());
}

// One maker used for several faces in turn (its arrays kept or remade as
// the counts change) gives each face's own token.
TEST(TokenDigest, ReusedMakerAcrossFaces) {
  const Size size{301, 203};
  const std::vector<uint8_t> colour = Source(size.w, size.h, 3);
  const std::vector<uint8_t> grey = Source(size.w, size.h, 1);
  struct Face {
    float x1, y1, x2, y2;
    int32_t e;
    bool noFill;
  };
  const Face faces[] = {{100, 80, 160, 90, 40, false}, {100, 80, 160, 90, 40, true},  {20, 30, 290, 60, 15, false},
                        {150, 100, 152, 101, 30, true}, {140, 90, 180, 70, 40, false}, {5, 5, 8, 6, 10, false}};
  Sha256 sha;
  for (const int channels : {1, 3}) {
    TokenFaceMaker<unsigned char, unsigned char> maker;
    maker.sourcePixels = (channels == 1 ? grey : colour).data();
    maker.sourceWidth = size.w;
    maker.sourceHeight = size.h;
    maker.channels = channels;
    for (const Face& f : faces) {
      TokenFace face(120, 0);
      face.SetEyeDistance(f.e);
      face.SetEyes(f.x1, f.y1, f.x2, f.y2);
      face.sourceWidth = size.w;
      face.sourceHeight = size.h;
      face.noFill = f.noFill;
      std::vector<uint8_t> out(static_cast<size_t>(face.tokenWidth) * face.tokenHeight * channels);
      AddInt(sha, maker.Make(face, out.data(), face.tokenWidth, face.tokenHeight, channels, 9, 99, 199));
      sha.Update(out);
    }
  }
  ExpectDigest("reused maker", sha.Hex());
}

}  // namespace
