// Rotation and scaling against Pillow's affine transform with bilinear
// sampling, on the same mapping. Pillow samples at pixel centres and rounds
// where the warp and scaling use their own rounding, and both treat the
// border differently, so pixels are compared away from the border within a
// tolerance of 1.
#include <gtest/gtest.h>
#include <unistd.h>

#include <complex>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "src/image/geometry.h"
#include "tests/image/geometry_fixture.h"
#include "tests/support/platform_skip.h"
#include "tests/support/test_files.h"
#include "tests/support/posix_compat.h"

namespace {

constexpr const char* kPython = "/usr/bin/python3";

constexpr const char* kScript = R"(
import sys
from PIL import Image
src, dst, w, h, ow, oh = sys.argv[1], sys.argv[2], *map(int, sys.argv[3:7])
coeffs = tuple(map(float, sys.argv[7:13]))
image = Image.frombytes("RGB", (w, h), open(src, "rb").read())
out = image.transform((ow, oh), Image.AFFINE, coeffs, resample=Image.BILINEAR)
open(dst, "wb").write(out.tobytes())
)";

using orvtest::HavePillow;

struct PillowRun {
  orvtest::TempDir folder;
  std::string dir = folder.path().string();

  // Pillow's affine transform of the R, G, B image `in` to ow x oh, where the
  // coefficients map output points to input points.
  std::vector<uint8_t> Transform(const Pixels& in, int32_t ow, int32_t oh, const double (&c)[6]) {
    {
      std::ofstream(dir + "/script.py") << kScript;
      std::ofstream raw(dir + "/in.raw", std::ios::binary);
      raw.write(reinterpret_cast<const char*>(in.data.data()), static_cast<std::streamsize>(in.data.size()));
    }
    std::ostringstream cmd;
    cmd.precision(17);
    cmd << kPython << " " << dir << "/script.py " << dir << "/in.raw " << dir << "/out.raw " << in.width << " "
        << in.height << " " << ow << " " << oh;
    for (const double v : c) cmd << " " << v;
    if (std::system(cmd.str().c_str()) != 0) return {};
    std::ifstream out(dir + "/out.raw", std::ios::binary);
    return {std::istreambuf_iterator<char>(out), std::istreambuf_iterator<char>()};
  }
};

// Our mapping from output pixel (x, y) to source position s (pixel indices)
// is s = m * (x, y) + offset; Pillow's works on pixel centres (index + 0.5).
void PillowCoefficients(double a, double b, double c, double d, double e, double f, double (&out)[6]) {
  out[0] = a;
  out[1] = b;
  out[2] = c + 0.5 - 0.5 * a - 0.5 * b;
  out[3] = d;
  out[4] = e;
  out[5] = f + 0.5 - 0.5 * d - 0.5 * e;
}

// Largest channel difference over output pixels whose source position lies
// at least a pixel inside the source; counts them in *compared.
int MaxInteriorDifference(const Pixels& ours, const std::vector<uint8_t>& theirs, const Pixels& in, double a,
                          double b, double c, double d, double e, double f, int* compared) {
  int worst = 0;
  *compared = 0;
  for (int32_t y = 0; y < ours.height; ++y)
    for (int32_t x = 0; x < ours.width; ++x) {
      const double sx = a * x + b * y + c, sy = d * x + e * y + f;
      if (sx < 1 || sy < 1 || sx > in.width - 2 || sy > in.height - 2) continue;
      const Rgb mine = ours.At(x, y);
      for (int k = 0; k < 3; ++k)
        worst = std::max(worst, std::abs(mine[k] - theirs[3 * (static_cast<size_t>(y) * ours.width + x) + k]));
      ++*compared;
    }
  return worst;
}

struct PillowCrossCheck : ::testing::Test {
  PillowRun run;
  ImageHandle source;
  ImageHandle target;
  void SetUp() override {
    if (!HavePillow()) GTEST_SKIP() << "Pillow is not available under " << kPython;
    ASSERT_FALSE(run.dir.empty());
  }
  // Compares our result with Pillow's transform of the source by the
  // mapping (x, y) -> (a x + b y + c, d x + e y + f) in pixel indices.
  void Compare(const Pixels& in, const Pixels& ours, double a, double b, double c, double d, double e, double f) {
    double coeffs[6];
    PillowCoefficients(a, b, c, d, e, f, coeffs);
    const std::vector<uint8_t> theirs = run.Transform(in, ours.width, ours.height, coeffs);
    ASSERT_EQ(theirs.size(), ours.data.size());
    int compared = 0;
    EXPECT_LE(MaxInteriorDifference(ours, theirs, in, a, b, c, d, e, f, &compared), 1);
    EXPECT_GT(compared, std::min(in.width * in.height, ours.width * ours.height) / 2);
  }
};

TEST_F(PillowCrossCheck, RotationMatchesAffineBilinear) {
  const int32_t w = 157, h = 103;
  LoadPattern(source.h, w, h, 24, [](int32_t x, int32_t y) {
    return Rgb{static_cast<uint8_t>(x * 3 + y), static_cast<uint8_t>((x * y) / 7), static_cast<uint8_t>(255 - 2 * y)};
  });
  const Pixels in = ReadPixels(source.h);
  for (const float degrees : {7.0f, -33.0f, 135.0f, 90.3f}) {
    SCOPED_TRACE(testing::Message() << degrees << " degrees");
    ASSERT_EQ(OrvGetRotatedImage(source.h, target.h, degrees, 0, 0, 0), StatusOk);
    // The transform the plan's point pairs fix, worked out independently.
    WarpPlan plan;
    ASSERT_TRUE(PlanRotation(w, h, ReduceRotationAngle(degrees), &plan));
    const std::complex<double> p1(plan.p1x, plan.p1y), p2(plan.p2x, plan.p2y), q1(plan.q1x, plan.q1y),
        q2(plan.q2x, plan.q2y);
    const std::complex<double> t = (p2 - p1) / (q2 - q1), o = p1 - q1 * t;
    Compare(in, ReadPixels(target.h), t.real(), -t.imag(), o.real(), t.imag(), t.real(), o.imag());
  }
}

TEST_F(PillowCrossCheck, ScalingMatchesAffineBilinear) {
  const int32_t w = 200, h = 120;
  LoadPattern(source.h, w, h, 24, [](int32_t x, int32_t y) {
    return Rgb{static_cast<uint8_t>(x + y * 2), static_cast<uint8_t>((x * x + y) / 13), static_cast<uint8_t>(y * 2)};
  });
  const Pixels in = ReadPixels(source.h);
  for (const float scale : {0.25f, 0.5f, 0.8f, 1.6f, 2.0f}) {
    SCOPED_TRACE(testing::Message() << "scale " << scale);
    ASSERT_EQ(OrvGetScaledImage(source.h, target.h, 0, 0, scale, 0, 0, 0), StatusOk);
    const Pixels ours = ReadPixels(target.h);
    // Output pixel i samples source i * w / dw. These scales are exact
    // binary fractions of the ratio, so the scaled source fills the target
    // exactly (dw = W) and the ratio is w / W.
    Compare(in, ours, static_cast<double>(w) / ours.width, 0, 0, 0, static_cast<double>(h) / ours.height, 0);
  }
}

}  // namespace
