// The eight-lane forms of the grey B-spline sampler against the plain one.
#include "src/token/token_grey_spline.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

TEST(GreySpline, EveryFormMatchesThePlainOne) {
  const std::vector<GreySplineForm> forms = GreySplineForms();
  // The first form supplies the reference values below, so its identity is checked before anything
  // is compared with it.
  ASSERT_EQ(std::string(forms[0].name), "plain");
  constexpr int kSide = 64;
  std::vector<uint8_t> source(kSide * kSide);
  uint32_t seed = 5;
  const auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    // The low bits of a generator modulo a power of two repeat quickly, so the low eight are
    // dropped. The 24 bits that remain are below 16777216, which makes the division further down
    // exact and keeps the fractions under 1.
    return seed >> 8;
  };
  for (auto& b : source) b = static_cast<uint8_t>(next());
  // A uniform block of 200, where the weights' rounding decides 200 or 199.
  for (int y = 40; y < 60; ++y)
    for (int x = 40; x < 60; ++x) source[y * kSide + x] = 200;
  // Fractions at the ends and the middle of the range, then arbitrary ones.
  const float fixed[] = {0.0f, 0.5f, 0.25f, 0.75f, 1e-7f, 0.99999994f, 0.125f, 0.375f};
  for (int round = 0; round < 2000; ++round) {
    uint8_t want[GreySplineBatch::kLanes] = {};
    uint8_t got[GreySplineBatch::kLanes] = {};
    GreySplineBatch batch;
    batch.stride = kSide;
    for (int k = 0; k < GreySplineBatch::kLanes; ++k) {
      const bool uniform = round % 3 == 0;
      const int x = uniform ? 42 + static_cast<int>(next() % 10) : static_cast<int>(next() % (kSide - 4));
      const int y = uniform ? 42 + static_cast<int>(next() % 10) : static_cast<int>(next() % (kSide - 4));
      batch.corner[k] = source.data() + y * kSide + x;
      // The first eight rounds pair the fixed fractions, stepping fx by one entry and fy by three
      // per lane: round 1, lane 2 gets fixed[3] = 0.75 and fixed[7] = 0.375.
      batch.fx[k] = round < 8 ? fixed[(round + k) % 8] : static_cast<float>(next() % 16777216) / 16777216.0f;
      batch.fy[k] = round < 8 ? fixed[(round + 3 * k) % 8] : static_cast<float>(next() % 16777216) / 16777216.0f;
    }
    for (int k = 0; k < GreySplineBatch::kLanes; ++k) batch.out[k] = &want[k];
    forms[0].run(batch);
    for (const GreySplineForm& form : forms) {
      // The outputs move to got, so the reference in want survives while each form, the plain one
      // included, runs on the same inputs.
      for (int k = 0; k < GreySplineBatch::kLanes; ++k) batch.out[k] = &got[k];
      form.run(batch);
      for (int k = 0; k < GreySplineBatch::kLanes; ++k)
        ASSERT_EQ(got[k], want[k]) << form.name << " round " << round << " lane " << k << " fx " << batch.fx[k]
                                   << " fy " << batch.fy[k];
    }
  }
}

}  // namespace
