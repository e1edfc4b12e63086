// The filter bank, the transform table, bit allocation and the quantiser,
// the small-image and flat-image cases, and Huffman code lengths, each
// checked against values computed here independently.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "src/formats/wsq/wsq.h"
#include "tests/wsq/wsq_test_support.h"

namespace {

using wsq_test::GreyImage;

using wsq_test::SynthesisFromAnalysis;

TEST(WsqFilterBank, ReconstructsWithoutQuantisation) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> sample(-128.0f, 128.0f);
  const DTT_TABLE dtt = SynthesisFromAnalysis();
  for (const auto& size : std::vector<std::pair<int, int>>{{65, 65}, {66, 67}, {100, 77}, {333, 517}, {256, 256}}) {
    const int width = size.first;
    const int height = size.second;
    std::vector<float> original(static_cast<size_t>(width) * height);
    for (float& v : original) v = sample(random);
    std::vector<float> data = original;
    W_TREE w[W_TREELEN];
    Q_TREE q[Q_TREELEN];
    build_wsq_trees(w, W_TREELEN, q, Q_TREELEN, width, height);
    ASSERT_EQ(wsq_decompose(data.data(), width, height, w, W_TREELEN, kWsqHighPass, 7, kWsqLowPass, 9), 0);
    double moved = 0.0;
    for (size_t i = 0; i < data.size(); ++i) moved = std::max(moved, std::fabs(double{data[i]} - original[i]));
    EXPECT_GT(moved, 1.0) << "the decomposition changed nothing";
    ASSERT_EQ(wsq_reconstruct(data.data(), width, height, w, W_TREELEN, &dtt), 0);
    double worst = 0.0;
    for (size_t i = 0; i < data.size(); ++i) worst = std::max(worst, std::fabs(double{data[i]} - original[i]));
    EXPECT_LT(worst, 1e-3) << width << "x" << height;
  }
}

// Every kernel set the build and processor have gives the plain C++ bits, on
// sizes below, at and around the 16-line blocks, with values far apart in
// size, zeros, a subnormal, infinities and not-a-number among the samples.
// The widths also run the column passes through their wide blocks, narrow
// blocks and last columns, and the row blocks through several spans.
TEST(WsqFilterBank, KernelSetsAgree) {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> sample(-128.0f, 128.0f);
  const DTT_TABLE dtt = SynthesisFromAnalysis();
  const WsqKernels others[] = {WsqKernels::Best, WsqKernels::Sse2, WsqKernels::Avx2};
  const std::vector<std::pair<int, int>> sizes = {{1, 1},  {2, 3},   {15, 17}, {16, 16},  {17, 15},
                                                  {33, 2}, {65, 65}, {97, 71}, {250, 130}, {1, 40},
                                                  {40, 1}, {301, 3}, {519, 37}, {1024, 20}};
  for (const auto& [width, height] : sizes) {
    std::vector<float> original(static_cast<size_t>(width) * height);
    for (float& v : original) v = sample(random);
    if (original.size() > 12) {
      original[3] = 0.0f;
      original[5] = 1e30f;
      original[7] = -3e-39f;
      original[9] = std::numeric_limits<float>::infinity();
      original[11] = std::numeric_limits<float>::quiet_NaN();
    }
    W_TREE w[W_TREELEN];
    Q_TREE q[Q_TREELEN];
    build_wsq_trees(w, W_TREELEN, q, Q_TREELEN, width, height);
    auto run = [&](WsqKernels kernels, bool forward) {
      std::vector<float> data = original;
      const int code = forward ? wsq_decompose_using(kernels, data.data(), width, height, w, W_TREELEN, kWsqHighPass, 7,
                                                     kWsqLowPass, 9)
                               : wsq_reconstruct_using(kernels, data.data(), width, height, w, W_TREELEN, &dtt);
      EXPECT_EQ(code, 0);
      // Bits, with every not-a-number as one (which operand's payload an
      // operation keeps is not part of the result).
      std::vector<uint32_t> bits(data.size());
      std::memcpy(bits.data(), data.data(), data.size() * sizeof(float));
      for (size_t i = 0; i < data.size(); ++i)
        if (std::isnan(data[i])) bits[i] = 0x7FC00000u;
      return bits;
    };
    for (bool forward : {true, false}) {
      const std::vector<uint32_t> plain = run(WsqKernels::Scalar, forward);
      for (WsqKernels kernels : others) {
        if (!wsq_kernels_available(kernels)) continue;
        EXPECT_EQ(run(kernels, forward), plain)
            << width << "x" << height << (forward ? " analysis" : " synthesis") << " kernels " << static_cast<int>(kernels);
      }
    }
  }
}

// Every kernel set of the pixel conversion gives the plain C++ shift, scale
// and samples: lengths below, at and past the vector steps (8 and 32 pixels),
// the extreme values in the vector part and in the tail, and flat images of
// the extreme values.
TEST(WsqPixelConversion, KernelSetsAgree) {
  std::mt19937 random(5);
  std::uniform_int_distribution<int> byte(0, 255);
  const WsqKernels others[] = {WsqKernels::Best, WsqKernels::Sse2, WsqKernels::Avx2};
  struct Case {
    int count;
    int lowAt, highAt;  // where 0 and 255 are planted, -1 for none
    int flat;           // the value of every pixel, -1 for random ones
  };
  const Case cases[] = {{1, -1, -1, -1},  {7, 2, 5, -1},    {8, 0, 7, -1},     {31, 30, 3, -1},
                        {32, 31, 0, -1},  {33, 32, 1, -1},  {100, 64, 99, -1}, {100, -1, -1, -1},
                        {1001, 5, 1000, -1}, {64, -1, -1, 255}, {67, -1, -1, 0}, {40, -1, -1, 77}};
  for (const Case& c : cases) {
    std::vector<uint8_t> pixels(static_cast<size_t>(c.count));
    for (uint8_t& p : pixels) p = static_cast<uint8_t>(c.flat >= 0 ? c.flat : 40 + byte(random) % 150);
    if (c.lowAt >= 0) pixels[static_cast<size_t>(c.lowAt)] = 0;
    if (c.highAt >= 0) pixels[static_cast<size_t>(c.highAt)] = 255;
    auto run = [&](WsqKernels kernels) {
      std::vector<float> samples(pixels.size() + 1);
      float values[2] = {};
      conv_img_2_flt_using(kernels, samples.data(), &values[0], &values[1], pixels.data(), c.count);
      samples.back() = values[0];  // the shift and scale ride along
      samples.push_back(values[1]);
      std::vector<uint32_t> bits(samples.size());
      std::memcpy(bits.data(), samples.data(), samples.size() * sizeof(float));
      return bits;
    };
    const std::vector<uint32_t> plain = run(WsqKernels::Scalar);
    for (WsqKernels kernels : others) {
      if (!wsq_kernels_available(kernels)) continue;
      EXPECT_EQ(run(kernels), plain) << c.count << " pixels, kernels " << static_cast<int>(kernels);
    }
  }
}

TEST(WsqFilterBank, AnalysisTapsSumToTheirGains) {
  double low = 0.0;
  double high = 0.0;
  for (double t : kWsqLowPass) low += t;
  for (double t : kWsqHighPass) high += t;
  EXPECT_NEAR(low, std::sqrt(2.0), 1e-9);
  EXPECT_NEAR(high, 0.0, 1e-9);
}

// The transform table our encoder writes: the 9/7 taps in double precision,
// ten significant digits each.
TEST(WsqTables, TransformTableBytes) {
  const std::vector<uint8_t> expected = {
      0xff, 0xa4, 0x00, 0x3a, 0x09, 0x07, 0x00, 0x09, 0x32, 0xd3, 0x26, 0x37, 0x00, 0x0a, 0xe0, 0xf3, 0x1b, 0x0c,
      0x01, 0x0a, 0x41, 0xef, 0xf1, 0xcc, 0x01, 0x0b, 0x8e, 0x27, 0x65, 0x46, 0x00, 0x0b, 0xe1, 0x79, 0xa4, 0x6f,
      0x00, 0x09, 0x2e, 0xff, 0x55, 0xf0, 0x01, 0x0a, 0xf9, 0x33, 0xd1, 0x6c, 0x01, 0x0b, 0xf2, 0x87, 0x1f, 0xc1,
      0x00, 0x0a, 0x26, 0x77, 0xda, 0x1a};
  std::vector<uint8_t> out(100);
  int length = 0;
  ASSERT_EQ(putc_transform_table(kWsqLowPass, 9, kWsqHighPass, 7, out.data(), 100, &length), 0);
  out.resize(static_cast<size_t>(length));
  EXPECT_EQ(out, expected);
  // The table does not fit a block one byte too small.
  length = 0;
  EXPECT_NE(putc_transform_table(kWsqLowPass, 9, kWsqHighPass, 7, out.data(), 59, &length), 0);
}

// Decomposes an image and takes its variances the encoder's way.
WsqWorkArea Analyse(const GreyImage& image, std::vector<float>* data, float rate) {
  WsqWorkArea work{};
  data->resize(image.pixels.size());
  float shift = 0.0f;
  float scale = 0.0f;
  conv_img_2_flt(data->data(), &shift, &scale, image.pixels.data(), static_cast<int>(image.pixels.size()));
  build_wsq_trees(work.w_tree, W_TREELEN, work.q_tree, Q_TREELEN, image.width, image.height);
  wsq_decompose(data->data(), image.width, image.height, work.w_tree, W_TREELEN, kWsqHighPass, 7, kWsqLowPass, 9);
  work.quant_vals.r = rate;
  variance(&work.quant_vals, work.q_tree, Q_TREELEN, data->data(), image.width, image.height);
  return work;
}

// Bit allocation in plain double arithmetic, straight from the formulas:
// Q_k = 1/q for the four coarsest subbands, 10 / (A_k q ln var_k) for the
// rest, q chosen for the target rate over the subbands with a positive rate.
std::vector<double> IndependentBinWidths(const float* var, double rate) {
  const double weights[8] = {1.32, 1.08, 1.42, 1.08, 1.32, 1.42, 1.08, 1.08};
  std::vector<double> relative(NUM_SUBBANDS, 0.0), sigma(NUM_SUBBANDS, 0.0), fraction(NUM_SUBBANDS);
  std::vector<bool> k0(NUM_SUBBANDS, false);
  for (int k = 0; k < NUM_SUBBANDS; ++k) {
    fraction[k] = k < 4 ? 1.0 / 1024 : k < 51 ? 1.0 / 256 : 1.0 / 16;
    if (!(var[k] >= 1.01)) continue;
    k0[k] = true;
    sigma[k] = std::sqrt(double{var[k]});
    relative[k] = k < 4 ? 1.0 : 10.0 / ((k >= 52 ? weights[k - 52] : 1.0) * std::log(double{var[k]}));
  }
  std::vector<bool> kept = k0;
  double q = 0.0;
  for (bool changed = true; changed;) {
    double s = 0.0;
    double logP = 0.0;
    for (int k = 0; k < NUM_SUBBANDS; ++k)
      if (kept[k]) {
        s += fraction[k];
        logP += fraction[k] * std::log(sigma[k] / relative[k]);
      }
    q = std::pow(2.0, rate / s - 1.0) / 2.5 / std::exp(logP / s);
    changed = false;
    for (int k = 0; k < NUM_SUBBANDS; ++k)
      if (kept[k] && relative[k] / q >= 5.0 * sigma[k]) {
        kept[k] = false;
        changed = true;
      }
  }
  std::vector<double> widths(NUM_SUBBANDS, 0.0);
  for (int k = 0; k < NUM_SUBBANDS; ++k)
    if (k0[k]) widths[k] = relative[k] / q;
  return widths;
}

// Runs check(image, rate, data, work, sip, count) on the synthetic prints
// and the real one (when the corpus is there), each quantised at the bit
// rates 0.75, 2.25 and 0.225.
template <typename Check>
void ForEachQuantised(Check check) {
  GreyImage real = wsq_test::RealPrint();
  std::vector<GreyImage> images = {wsq_test::SyntheticPrint(416, 416), wsq_test::SyntheticPrint(333, 517)};
  if (!real.pixels.empty()) images.push_back(real);
  for (const GreyImage& image : images) {
    for (float rate : {0.75f, 2.25f, 0.225f}) {
      std::vector<float> data;
      WsqWorkArea work = Analyse(image, &data, rate);
      int16_t* sip = nullptr;
      int count = 0;
      ASSERT_EQ(wsq_quantize(&sip, &count, &work.quant_vals, work.q_tree, Q_TREELEN, data.data(), image.width,
                             image.height),
                0);
      check(image, rate, data, work, sip, count);
      std::free(sip);
    }
  }
}

TEST(WsqQuantiser, BinWidthsFollowTheAllocationFormulas) {
  ForEachQuantised([](const GreyImage& image, float rate, const std::vector<float>& data, const WsqWorkArea& work,
                      const int16_t* sip, int count) {
    const std::vector<double> expected = IndependentBinWidths(work.quant_vals.var, rate);
    int area = 0;
    for (int k = 0; k < NUM_SUBBANDS; ++k) {
      const double got = work.quant_vals.qbss[k];
      if (expected[k] == 0.0) {
        EXPECT_EQ(got, 0.0) << "subband " << k;
        continue;
      }
      area += work.q_tree[k].lenx * work.q_tree[k].leny;
      EXPECT_NEAR(got / expected[k], 1.0, 1e-4) << "subband " << k << " rate " << rate;
      EXPECT_NEAR(work.quant_vals.qzbs[k] / got, 1.2, 1e-6);
    }
    EXPECT_EQ(count, area);
    // The quantiser's rule, recomputed for every coefficient: dead zone of
    // Z/2 around 0, then bins of width Q (within one where the float
    // rounding of a boundary value may differ).
    int at = 0;
    int differing = 0;
    for (int k = 0; k < NUM_SUBBANDS; ++k) {
      const double bin = work.quant_vals.qbss[k];
      if (bin == 0.0) continue;
      const double half = work.quant_vals.qzbs[k] / 2.0;
      const Q_TREE& t = work.q_tree[k];
      for (int y = t.y; y < t.y + t.leny; ++y)
        for (int x = t.x; x < t.x + t.lenx; ++x) {
          const double a = data[static_cast<size_t>(y) * image.width + x];
          const double index = std::fabs(a) <= half ? 0.0 : a > 0 ? std::trunc((a - half) / bin) + 1 : std::trunc((a + half) / bin) - 1;
          EXPECT_LE(std::fabs(index - sip[at]), 1.0);
          differing += index != sip[at];
          ++at;
        }
    }
    EXPECT_LE(differing, count / 10000 + 1);
  });
}

// The bit allocation step by step in the single-precision roundings of the
// common reference encoder: Q'_k, sigma_k, S, P and q rounded to float where
// it rounds them, Z_k = float(1.2 * Q_k) with the ratio in double. Bin widths
// and zero-bin widths must agree to the bit.
struct ReferenceWidths {
  float q[NUM_SUBBANDS] = {};
  float z[NUM_SUBBANDS] = {};
};

ReferenceWidths ReferenceRecipe(const float* var, float rate) {
  const float weights[8] = {1.32f, 1.08f, 1.42f, 1.08f, 1.32f, 1.42f, 1.08f, 1.08f};
  float relative[NUM_SUBBANDS] = {};
  float sigma[NUM_SUBBANDS] = {};
  bool k0[NUM_SUBBANDS] = {};
  bool kept[NUM_SUBBANDS] = {};
  for (int k = 0; k < NUM_SUBBANDS; ++k) {
    if (!(var[k] >= 1.01f)) continue;
    k0[k] = kept[k] = true;
    const float a = k >= 52 ? weights[k - 52] : 1.0f;
    relative[k] = k < 4 ? 1.0f : static_cast<float>(10.0 / static_cast<double>(a * static_cast<float>(std::log(static_cast<double>(var[k])))));
    sigma[k] = static_cast<float>(std::sqrt(static_cast<double>(var[k])));
  }
  float q = 0.0f;
  for (bool dropped = true; dropped;) {
    float s = 0.0f;
    float p = 1.0f;
    for (int k = 0; k < NUM_SUBBANDS; ++k) {
      if (!kept[k]) continue;
      const float m = k < 4 ? 1.0f / 1024.0f : k < 51 ? 1.0f / 256.0f : 1.0f / 16.0f;
      s += m;
      p = static_cast<float>(static_cast<double>(p) * std::pow(static_cast<double>(sigma[k] / relative[k]), static_cast<double>(m)));
    }
    q = static_cast<float>((std::pow(2.0, static_cast<double>(rate / s) - 1.0) / 2.5) / std::pow(static_cast<double>(p), 1.0 / static_cast<double>(s)));
    dropped = false;
    for (int k = 0; k < NUM_SUBBANDS; ++k)
      if (kept[k] && static_cast<double>(relative[k] / q) >= 5.0 * static_cast<double>(sigma[k])) {
        kept[k] = false;
        dropped = true;
      }
  }
  ReferenceWidths widths;
  for (int k = 0; k < NUM_SUBBANDS; ++k) {
    if (!k0[k]) continue;
    widths.q[k] = relative[k] / q;
    widths.z[k] = static_cast<float>(1.2 * static_cast<double>(widths.q[k]));
  }
  return widths;
}

TEST(WsqQuantiser, BinWidthsFollowTheReferenceRoundings) {
  ForEachQuantised([](const GreyImage& image, float rate, const std::vector<float>&, const WsqWorkArea& work,
                      const int16_t*, int) {
    const ReferenceWidths expected = ReferenceRecipe(work.quant_vals.var, rate);
    for (int k = 0; k < NUM_SUBBANDS; ++k) {
      EXPECT_EQ(work.quant_vals.qbss[k], expected.q[k]) << image.width << "x" << image.height << " rate " << rate << " subband " << k;
      EXPECT_EQ(work.quant_vals.qzbs[k], expected.z[k]) << image.width << "x" << image.height << " rate " << rate << " subband " << k;
    }
  });
}

// Small images give cropped variance windows of fewer than two samples in
// subbands 1..3: exactly when height <= 80, or width <= 80 and height <= 144.
// Their variance is undefined, the whole-area recomputation is skipped, and
// they are not coded.
// Every kernel set of the coefficient loop gives the plain C++ indices, with
// samples at and next to the zero-bin edges, zeros of both signs, values that
// saturate, infinities and not-a-number planted in every coded subband, at
// row starts (vector steps) and row ends (the scalar tails).
TEST(WsqQuantiser, KernelSetsAgree) {
  const WsqKernels others[] = {WsqKernels::Best, WsqKernels::Sse2, WsqKernels::Avx2};
  for (const auto& [width, height] : std::vector<std::pair<int, int>>{{416, 416}, {333, 517}, {97, 71}}) {
    const GreyImage image = wsq_test::SyntheticPrint(width, height);
    for (float rate : {0.75f, 0.225f, 7.5f}) {
      std::vector<float> data;
      WsqWorkArea analysed = Analyse(image, &data, rate);
      int16_t* first = nullptr;
      int firstCount = 0;
      ASSERT_EQ(wsq_quantize(&first, &firstCount, &analysed.quant_vals, analysed.q_tree, Q_TREELEN, data.data(), width,
                             height),
                0);  // the bin widths, which depend on the variances only
      std::free(first);
      const QUANT_VALS& qv = analysed.quant_vals;
      for (int k = 0; k < NUM_SUBBANDS; ++k) {
        const float bin = qv.qbss[k];
        if (bin == 0.0f) continue;
        const float zb = static_cast<float>(static_cast<double>(qv.qzbs[k]) / 2.0);
        const float inf = std::numeric_limits<float>::infinity();
        const float planted[] = {zb,   -zb,   std::nextafter(zb, inf), std::nextafter(zb, 0.0f),
                                 -std::nextafter(zb, inf), -std::nextafter(zb, 0.0f), 0.0f, -0.0f,
                                 1e30f, -1e30f, inf, -inf, std::numeric_limits<float>::quiet_NaN(),
                                 zb + 32766.5f * bin, -zb - 32767.5f * bin, zb + bin, -zb - 3.0f * bin};
        const Q_TREE& t = analysed.q_tree[k];
        float* row = data.data() + static_cast<size_t>(t.y) * width + t.x;
        const int n = static_cast<int>(std::size(planted));
        for (int i = 0; i < n && i < t.lenx; ++i) row[i] = planted[i];
        if (t.leny > 1)
          for (int i = 0; i < n && i < t.lenx; ++i) row[width + t.lenx - 1 - i] = planted[i];
      }
      auto run = [&](WsqKernels kernels) {
        WsqWorkArea work = analysed;
        int16_t* sip = nullptr;
        int count = 0;
        EXPECT_EQ(wsq_quantize_using(kernels, &sip, &count, &work.quant_vals, work.q_tree, Q_TREELEN, data.data(), width,
                                     height),
                  0);
        std::vector<int16_t> indices(sip, sip + count);
        std::free(sip);
        return indices;
      };
      const std::vector<int16_t> plain = run(WsqKernels::Scalar);
      EXPECT_NE(std::count(plain.begin(), plain.end(), int16_t{32767}), 0);
      EXPECT_NE(std::count(plain.begin(), plain.end(), int16_t{-32767}), 0);
      for (WsqKernels kernels : others) {
        if (!wsq_kernels_available(kernels)) continue;
        EXPECT_EQ(run(kernels), plain) << width << "x" << height << " rate " << rate << " kernels "
                                       << static_cast<int>(kernels);
      }
    }
  }
}

TEST(WsqQuantiser, SmallImagesDropTheirDegenerateSubbands) {
  for (int width : {65, 70, 80, 81, 97, 150, 300}) {
    for (int height : {65, 71, 80, 81, 100, 144, 145, 300}) {
      const GreyImage image = wsq_test::SyntheticPrint(width, height);
      std::vector<float> data;
      WsqWorkArea work = Analyse(image, &data, 0.75f);
      const bool degenerate = height <= 80 || (width <= 80 && height <= 144);
      const bool anyNan = std::isnan(work.quant_vals.var[1]) || std::isnan(work.quant_vals.var[2]) ||
                          std::isnan(work.quant_vals.var[3]);
      EXPECT_EQ(anyNan, degenerate) << width << "x" << height;
    }
  }
  struct Case {
    int width, height;
    std::vector<int> dropped, kept;
  };
  const Case cases[] = {{65, 65, {1, 2, 3}, {0}}, {97, 71, {2, 3}, {0, 1}}};
  for (const Case& c : cases) {
    const wsq_test::Encoded e = wsq_test::Encode(wsq_test::SyntheticPrint(c.width, c.height), 15.0f);
    ASSERT_EQ(e.code, 0);
    for (int k : c.dropped) EXPECT_EQ(e.work.quant_vals.qbss[k], 0.0f) << c.width << "x" << c.height << " k " << k;
    for (int k : c.kept) EXPECT_GT(e.work.quant_vals.qbss[k], 0.0f) << c.width << "x" << c.height << " k " << k;
    const wsq_test::Decoded d = wsq_test::Decode(e.stream);
    ASSERT_EQ(d.code, 0);
    EXPECT_GT(wsq_test::Psnr(d.image.pixels, wsq_test::SyntheticPrint(c.width, c.height).pixels), 18.0);
  }
}

// A flat image: no subband has a variance, nothing is coded, both Huffman
// tables are empty, the shift is exact and the scale 0; it decodes back
// exactly and the achieved ratio is 0 rather than a division by zero.
TEST(WsqFlatImage, StreamAndDecode) {
  GreyImage flat{256, 256, std::vector<uint8_t>(256 * 256, 128)};
  const wsq_test::Encoded e = wsq_test::Encode(flat, 15.0f);
  ASSERT_EQ(e.code, 0);
  EXPECT_EQ(e.achieved, 0.0f);
  EXPECT_EQ(e.stream.size(), 531u);  // the reference's 655 bytes without its 124-byte comment
  const std::vector<wsq_test::Segment> segments = wsq_test::SplitSegments(e.stream);
  ASSERT_EQ(segments.size(), 10u);
  for (int i : {4, 6}) EXPECT_EQ(segments[i].bytes.size(), 21u) << "empty Huffman table (length 19)";
  for (int i : {5, 7, 8}) EXPECT_EQ(segments[i].bytes.size(), 5u) << "empty block";
  const std::vector<uint8_t>& sof = segments[3].bytes;
  EXPECT_EQ(std::vector<uint8_t>(sof.begin() + 10, sof.begin() + 16),
            (std::vector<uint8_t>{2, 0x32, 0x00, 0, 0, 0}));  // M = 12800e-2, R = 0
  const wsq_test::Decoded d = wsq_test::Decode(e.stream);
  ASSERT_EQ(d.code, 0);
  EXPECT_EQ(d.image.pixels, flat.pixels);
  EXPECT_EQ(d.context.coefficient_count, 0);
}

// 19 symbols with counts 1, 2, 4, ... need codes longer than 16 bits; the
// limited table keeps every symbol, fits the code space and leaves the
// all-ones code unused.
TEST(WsqHuffman, LengthLimitKeepsEverySymbol) {
  std::vector<int16_t> coefficients;
  for (int v = 1; v <= 19; ++v) coefficients.insert(coefficients.end(), size_t{1} << (v - 1), static_cast<int16_t>(v));
  const int size = static_cast<int>(coefficients.size());
  HUFFCODE* table = nullptr;
  uint8_t* bits = nullptr;
  uint8_t* values = nullptr;
  ASSERT_EQ(gen_hufftable_wsq(&table, &bits, &values, coefficients.data(), &size, 1), 0);
  int total = 0;
  double kraft = 0.0;
  for (int l = 1; l <= 16; ++l) {
    total += bits[l - 1];
    kraft += bits[l - 1] * std::ldexp(1.0, -l);
  }
  EXPECT_EQ(total, 19);
  EXPECT_LT(kraft, 1.0);
  for (int v = 1; v <= 19; ++v) {
    const HUFFCODE& c = table[180 + v];
    ASSERT_GE(c.size, 1);
    ASSERT_LE(c.size, 16);
    EXPECT_NE(c.code, (1u << c.size) - 1);
  }
  // The most frequent symbol has the shortest code.
  EXPECT_EQ(table[199].size, 1);
  std::vector<uint8_t> coded(static_cast<size_t>(size));
  int bytes = 0;
  EXPECT_EQ(compress_block(coded.data(), static_cast<int>(coded.size()), &bytes, coefficients.data(), size, 74, 100, table), 0);
  EXPECT_EQ(compress_block(coded.data(), bytes - 1, &bytes, coefficients.data(), size, 74, 100, table), -32);
  std::free(table);
  std::free(bits);
  std::free(values);
}

// Zero runs of every kind (plain up to 100, 8-bit and 16-bit counts, runs
// over 0xFFFF split into pieces), starting at every offset within the 8-wide
// scan, between coefficients and at the end: the coded bytes are those of a
// coefficient-at-a-time coder written here.
TEST(WsqHuffman, ZeroRunsCodeAsCountedOneByOne) {
  std::vector<int16_t> coefficients;
  int16_t next = 1;
  for (int run : {1, 2, 7, 8, 9, 15, 16, 17, 100, 101, 255, 256, 1000, 65534, 65535, 65536, 65537, 2 * 65535 + 3}) {
    for (int offset = 0; offset < 3; ++offset) {
      coefficients.insert(coefficients.end(), static_cast<size_t>(offset + 1), next);
      coefficients.insert(coefficients.end(), static_cast<size_t>(run), int16_t{0});
      next = static_cast<int16_t>(next % 5 + 1);
    }
  }
  coefficients.insert(coefficients.end(), 70000, int16_t{0});  // a run at the end
  const int size = static_cast<int>(coefficients.size());
  HUFFCODE* table = nullptr;
  uint8_t* bits = nullptr;
  uint8_t* values = nullptr;
  ASSERT_EQ(gen_hufftable_wsq(&table, &bits, &values, coefficients.data(), &size, 1), 0);
  std::vector<uint8_t> expected;
  uint64_t acc = 0;
  int pending = 0;
  auto put = [&](unsigned value, int length) {
    for (int b = length - 1; b >= 0; --b) {
      acc = (acc << 1) | ((value >> b) & 1u);
      if (++pending == 8) {
        expected.push_back(static_cast<uint8_t>(acc));
        if (static_cast<uint8_t>(acc) == 0xFF) expected.push_back(0);
        acc = 0;
        pending = 0;
      }
    }
  };
  auto symbol = [&](int s, unsigned extra, int extraBits) {
    ASSERT_GT(table[s].size, 0) << "symbol " << s;
    put(table[s].code, table[s].size);
    if (extraBits > 0) put(extra, extraBits);
  };
  auto flush = [&](int zeros) {
    if (zeros == 0) return;
    if (zeros <= 100)
      symbol(zeros, 0, 0);
    else if (zeros <= 255)
      symbol(105, static_cast<unsigned>(zeros), 8);
    else
      symbol(106, static_cast<unsigned>(zeros), 16);
  };
  int zeros = 0;
  for (int16_t c : coefficients) {
    if (c == 0) {
      if (zeros == 0xFFFF) {
        flush(zeros);
        zeros = 0;
      }
      ++zeros;
      continue;
    }
    flush(zeros);
    zeros = 0;
    symbol(180 + c, 0, 0);
  }
  flush(zeros);
  if (pending > 0) put((1u << (8 - pending)) - 1, 8 - pending);
  std::vector<uint8_t> coded(static_cast<size_t>(size));
  int bytes = 0;
  ASSERT_EQ(compress_block(coded.data(), static_cast<int>(coded.size()), &bytes, coefficients.data(), size, 74, 100, table),
            0);
  coded.resize(static_cast<size_t>(bytes));
  EXPECT_EQ(coded, expected);
  std::free(table);
  std::free(bits);
  std::free(values);
}

}  // namespace
