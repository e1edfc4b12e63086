// The WSQ encoder entry and the memory decoder end to end: argument codes,
// the stream layout on the bytes, quality, the public corpus streams, and
// damaged or unusual streams.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "src/formats/wsq/wsq.h"
#include "tests/wsq/wsq_test_support.h"

namespace {

using wsq_test::Decode;
using wsq_test::Encode;
using wsq_test::GreyImage;
using wsq_test::Segment;

// Smooth waves: their stream fits into the raw size even at ratio 1.0.
GreyImage Waves(int width, int height) {
  // The values stay between 28 and 228, so the cast to a byte cannot wrap. The width is widened
  // before the multiplication, so the size is not computed in int.
  GreyImage image{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.pixels[static_cast<size_t>(y) * width + x] =
          static_cast<uint8_t>(std::lround(128.0 + 100.0 * std::sin(x / 20.0) * std::cos(y / 26.0)));
  return image;
}

// Width and height are accepted from 65 to 5000 and the ratio from 1.0 to 50.0, limits included.
// The empty image breaks two rules and gets 3, which shows that the height is checked before the
// width.
TEST(WsqEncoder, ArgumentCodes) {
  struct Case {
    const char* name;
    int width, height;
    float ratio;
    int freeInput;
    bool nullPixels, nullOut, nullAchieved;
    int code;
  };
  // Every ordered comparison with NaN is false, so a test for "below 1 or above 50" would let it
  // pass. The encoder has to refuse it explicitly or test for the accepted range.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"ratio 1.0 accepted", 65, 65, 1.0f, 0, false, false, false, 0},
      {"ratio 50.0 accepted", 65, 65, 50.0f, 0, false, false, false, 0},
      {"ratio 0.99", 65, 65, 0.99f, 0, false, false, false, 5},
      {"ratio 50.01", 65, 65, 50.01f, 0, false, false, false, 5},
      {"ratio not a number", 65, 65, nan, 0, false, false, false, 5},
      {"pixels null", 65, 65, 15.0f, 0, true, false, false, 1},
      {"freeInput 2", 65, 65, 15.0f, 2, false, false, false, 2},
      {"height 64", 65, 64, 15.0f, 0, false, false, false, 3},
      {"height 5001", 65, 5001, 15.0f, 0, false, false, false, 3},
      {"width 64", 64, 65, 15.0f, 0, false, false, false, 4},
      {"width 5001", 5001, 65, 15.0f, 0, false, false, false, 4},
      {"empty image", 0, 0, 15.0f, 0, false, false, false, 3},
      {"out null", 65, 65, 15.0f, 0, false, true, false, 6},
      {"achieved null", 65, 65, 15.0f, 0, false, false, true, 7},
      {"65 x 5000", 65, 5000, 15.0f, 0, false, false, false, 0},
      {"5000 x 65", 5000, 65, 15.0f, 0, false, false, false, 0},
  };
  for (const Case& c : cases) {
    // At least one pixel is made even for the empty image, so that data() is not null and the case
    // fails on its size rather than with the code for null pixels.
    std::vector<uint8_t> pixels = Waves(std::max(c.width, 1), std::max(c.height, 1)).pixels;
    uint8_t* out = nullptr;
    int length = 0;
    // A negative ratio cannot be a result, so -1 shows below that a refused call did not write it.
    float achieved = -1.0f;
    const int code = wsq_encode_1(c.nullPixels ? nullptr : pixels.data(), c.freeInput, c.height, c.width, c.ratio, 0,
                                  255, c.nullOut ? nullptr : &out, &length, c.nullAchieved ? nullptr : &achieved, nullptr);
    EXPECT_EQ(code, c.code) << c.name;
    if (code == 0) {
      EXPECT_GT(length, 0) << c.name;
      EXPECT_GE(achieved, 0.0f) << c.name;
    } else {
      EXPECT_EQ(out, nullptr) << c.name;
      EXPECT_EQ(length, 0) << c.name;
      EXPECT_EQ(achieved, -1.0f) << c.name;
    }
    // The stream comes from malloc and belongs to the caller. After a refused call out is null,
    // which free accepts.
    std::free(out);
  }
}

// freeInput 1 hands the pixel block to the encoder (the sanitizer build
// reports a leak or a double free otherwise).
TEST(WsqEncoder, FreesInputWhenAsked) {
  const GreyImage image = Waves(80, 90);
  // The block must come from malloc because the encoder gives it to free; the storage of a vector
  // would not do. The pointer may not be used after the call.
  auto* pixels = static_cast<uint8_t*>(std::malloc(image.pixels.size()));
  std::memcpy(pixels, image.pixels.data(), image.pixels.size());
  uint8_t* out = nullptr;
  int length = 0;
  float achieved = 0.0f;
  // The encoder takes the height before the width: 90 rows of 80 pixels.
  ASSERT_EQ(wsq_encode_1(pixels, 1, 90, 80, 15.0f, 0, 255, &out, &length, &achieved, nullptr), 0);
  std::free(out);
}

// A real print at ratio 1.0 (11.25 bits a pixel) needs more bytes than the
// raw image; the encoder fails cleanly instead of overrunning its buffers.
TEST(WsqEncoder, StreamLargerThanTheImageFails) {
  const GreyImage real = wsq_test::RealPrint();
  if (real.pixels.empty()) GTEST_SKIP() << "corpus print not found under " << orvtest::CorpusDir();
  const wsq_test::Encoded e = Encode(real, 1.0f);
  EXPECT_TRUE(e.code == -32 || e.code == -33) << e.code;
}

// Stream sizes of the real print over the bit rates, against the reference
// encoder's (its streams carry a 124-byte comment ours lack; sizes in units
// of 1000 bytes as the reference figures are given). At 8 bits a pixel the
// stream no longer fits the raw size, as in the reference.
TEST(WsqEncoder, StreamSizesFollowTheReference) {
  const GreyImage real = wsq_test::RealPrint();
  if (real.pixels.empty()) GTEST_SKIP() << "corpus print not found under " << orvtest::CorpusDir();
  struct Case {
    // printedTo is half a unit of the last digit given for the size: 0.05 for 6.9 and 0.5 for 71.
    double rate, kilobytes, printedTo;
  };
  const Case cases[] = {{0.225, 6.9, 0.05}, {0.5, 14.8, 0.05}, {0.75, 22.0, 0.05},
                        {2.25, 71.0, 0.5},  {3.0, 96.0, 0.5},  {5.0, 163.0, 0.5}};
  for (const Case& c : cases) {
    // The ratio is 11.25 divided by the bit rate, so 0.75 bits a pixel is ratio 15. The encoder
    // turns the ratio back into the rate, which the check on r confirms.
    const wsq_test::Encoded e = Encode(real, static_cast<float>(11.25 / c.rate));
    ASSERT_EQ(e.code, 0) << c.rate;
    EXPECT_FLOAT_EQ(e.work.quant_vals.r, static_cast<float>(c.rate));
    EXPECT_NEAR((static_cast<double>(e.stream.size()) + 124.0) / 1000.0, c.kilobytes, c.printedTo) << c.rate;
  }
  EXPECT_EQ(Encode(real, static_cast<float>(11.25 / 8.0)).code, -33);
}

// Above about 16.8 million bright pixels a 32-bit pixel sum would wrap; the
// shift written must still be the mean.
TEST(WsqEncoder, LargeBrightImageKeepsItsMean) {
  GreyImage image{5000, 3400, std::vector<uint8_t>(size_t{5000} * 3400)};
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) image.pixels[static_cast<size_t>(y) * 5000 + x] = static_cast<uint8_t>(240 + (x / 7 + y / 5) % 16);
  const wsq_test::Encoded e = Encode(image, 15.0f);
  ASSERT_EQ(e.code, 0);
  const std::vector<Segment> segments = wsq_test::SplitSegments(e.stream);
  ASSERT_GE(segments.size(), 4u);
  double mean = 0.0;
  // Summed in double, so the expected value is exact enough at 17 million pixels and does not
  // depend on the encoder's own sum.
  for (uint8_t p : image.pixels) mean += p;
  mean /= static_cast<double>(image.pixels.size());
  // Segment 3 is the frame header, and the shift starts at offset 10, behind marker, length,
  // black, white, height and width. The stream keeps it as a 16-bit number with a decimal
  // exponent: a mean near 247 has two decimals, which sets the tolerance.
  EXPECT_NEAR(wsq_test::ScaledAt(segments[3].bytes, 10), mean, 0.01);
}

// The stream on its bytes: segment order, tables and frame header, the
// coded data's byte stuffing, and a lossless round trip of the coefficients.
TEST(WsqStream, LayoutAndTables) {
  // At 416 x 416 the encoder writes three coded blocks but only two Huffman tables. The fixed
  // segment indices used below depend on that order.
  const GreyImage image = wsq_test::SyntheticPrint(416, 416);
  const wsq_test::Encoded e = Encode(image, 15.0f);
  ASSERT_EQ(e.code, 0);
  const std::vector<uint8_t>& s = e.stream;
  const std::vector<Segment> segments = wsq_test::SplitSegments(s);
  EXPECT_EQ(wsq_test::Markers(segments), (std::vector<uint16_t>{SOI_WSQ, DTT_WSQ, DQT_WSQ, SOF_WSQ, DHT_WSQ, SOB_WSQ,
                                                                DHT_WSQ, SOB_WSQ, SOB_WSQ, EOI_WSQ}));
  ASSERT_EQ(segments.size(), 10u);
  // Start of image is followed at once by the transform table. Its length 0x3A is 58: 2 bytes of
  // length, 2 filter sizes and 9 stored coefficients of 6 bytes, as half of each symmetric filter
  // is enough.
  EXPECT_EQ(std::vector<uint8_t>(s.begin(), s.begin() + 6), (std::vector<uint8_t>{0xFF, 0xA0, 0xFF, 0xA4, 0x00, 0x3A}));
  EXPECT_EQ(std::vector<uint8_t>(s.end() - 2, s.end()), (std::vector<uint8_t>{0xFF, 0xA1}));
  for (size_t i = 0; i + 1 < s.size(); ++i) EXPECT_FALSE(s[i] == 0xFF && s[i + 1] == 0xA8) << "comment at " << i;

  const std::vector<uint8_t>& dqt = segments[2].bytes;
  // 2 bytes of marker and a length of 0x0185 = 389, made up of the length itself (2), the bin
  // centre (3) and 64 subbands of 6 bytes each.
  ASSERT_EQ(dqt.size(), 391u);
  EXPECT_EQ(std::vector<uint8_t>(dqt.begin() + 2, dqt.begin() + 7), (std::vector<uint8_t>{0x01, 0x85, 2, 0x00, 0x2C}));
  for (int k = 0; k < 64; ++k) {
    // Each subband has two scaled numbers of 3 bytes: the bin width at 7 + 6k and the zero bin
    // width at 10 + 6k.
    const double q = wsq_test::ScaledAt(dqt, 7 + 6 * k);
    const double z = wsq_test::ScaledAt(dqt, 10 + 6 * k);
    // The table always has 64 entries, but the last four subbands are not used and have to be
    // plain zeros.
    if (k >= 60) {
      EXPECT_EQ(std::vector<uint8_t>(dqt.begin() + 7 + 6 * k, dqt.begin() + 13 + 6 * k), std::vector<uint8_t>(6, 0));
    }
    // A bin width of 0 marks a subband that is not coded. Skipping it also keeps the divisions
    // below from dividing by zero.
    if (q == 0.0) {
      EXPECT_EQ(z, 0.0);
      continue;
    }
    // The zero bin is 1.2 times as wide as the others. Both numbers are rounded to 16 bits in the
    // stream, hence the tolerance.
    EXPECT_NEAR(z / q, 1.2, 2e-4) << "subband " << k;
    EXPECT_NEAR(q / e.work.quant_vals.qbss[k], 1.0, 1e-4) << "subband " << k;
  }
  // These two bytes are the exponents of the first two bin widths; the loop after it compares the
  // complete values of the first four.
  EXPECT_EQ(dqt[7], dqt[13]);  // Q0 = Q1 = Q2 = Q3 = 1 / q
  for (int k = 1; k < 4; ++k) EXPECT_DOUBLE_EQ(wsq_test::ScaledAt(dqt, 7), wsq_test::ScaledAt(dqt, 7 + 6 * k));

  const std::vector<uint8_t>& sof = segments[3].bytes;
  // 2 bytes of marker plus the length of 17 that the header states.
  ASSERT_EQ(sof.size(), 19u);
  EXPECT_EQ(std::vector<uint8_t>(sof.begin(), sof.begin() + 10),
            (std::vector<uint8_t>{0xFF, 0xA2, 0, 17, 0, 255, 416 >> 8, 416 & 255, 416 >> 8, 416 & 255}));
  EXPECT_EQ(std::vector<uint8_t>(sof.end() - 3, sof.end()), (std::vector<uint8_t>{0, 0xAC, 0xAB}));

  // Segments 4 and 6 define tables 0 and 1. After marker, length and table id come 16 counts, one
  // for each code length, and then as many values as the counts add up to.
  for (int i : {4, 6}) {
    const std::vector<uint8_t>& dht = segments[i].bytes;
    int values = 0;
    for (int l = 0; l < 16; ++l) values += dht[5 + l];
    // The length covers itself (2), the id (1), the counts (16) and the values, but not the
    // marker, which is why the segment is 2 bytes longer.
    EXPECT_EQ((dht[2] << 8 | dht[3]), 19 + values);
    EXPECT_EQ(dht.size(), 21u + values);
    EXPECT_EQ(dht[4], i == 4 ? 0 : 1);
  }
  int coded = 0;
  // The first block uses table 0 and the other two share table 1, so no third table is written. A
  // block header has 5 bytes with its marker, and the coded data follows.
  for (int i : {5, 7, 8}) {
    const std::vector<uint8_t>& sob = segments[i].bytes;
    EXPECT_EQ(std::vector<uint8_t>(sob.begin() + 2, sob.begin() + 5), (std::vector<uint8_t>{0, 3, static_cast<uint8_t>(i == 5 ? 0 : 1)}));
    // A decoder takes 0xFF followed by a nonzero byte for a marker, so each 0xFF in the coded data
    // needs a 0x00 behind it. One at the very end of a block would have nothing to mark it as
    // data.
    for (size_t p = 5; p < sob.size(); ++p)
      if (sob[p] == 0xFF) {
        ASSERT_TRUE(p + 1 < sob.size() && sob[p + 1] == 0x00) << "unstuffed 0xFF in block " << i;
      }
    coded += static_cast<int>(sob.size()) - 5;
  }
  // The achieved ratio counts the entropy-coded bytes only.
  EXPECT_FLOAT_EQ(e.achieved, 416.0f * 416.0f / static_cast<float>(coded));
  // Headers and tables add to the length of the stream, so a ratio over all its bytes is lower
  // than the one reported.
  EXPECT_GT(e.achieved, 416.0f * 416.0f / static_cast<float>(s.size()));

  const wsq_test::Decoded d = Decode(s);
  ASSERT_EQ(d.code, 0);
  // The transform gives as many coefficients as there are pixels. Those of the four unused
  // subbands and of subbands with bin width 0 are not coded and are taken off by their area.
  int expected = 416 * 416;
  for (int k = 0; k < 64; ++k)
    if (k >= 60 || e.work.quant_vals.qbss[k] == 0.0f) expected -= e.work.q_tree[k].lenx * e.work.q_tree[k].leny;
  EXPECT_EQ(d.context.coefficient_count, expected);
  // The decoder gets back exactly the quantiser's coefficients.
  std::vector<float> data(image.pixels.size());
  // A copy of the work area that the encoder left behind, so the steps below quantise with the
  // same bin widths and subband trees.
  WsqWorkArea work = e.work;
  float shift = 0.0f;
  float scale = 0.0f;
  // Repeats the encoder's path up to the entropy coder: convert to float, transform in place,
  // quantise. The order is fixed because each step works on the output of the one before.
  conv_img_2_flt(data.data(), &shift, &scale, image.pixels.data(), 416 * 416);
  wsq_decompose(data.data(), 416, 416, work.w_tree, W_TREELEN, kWsqHighPass, 7, kWsqLowPass, 9);
  int16_t* sip = nullptr;
  int count = 0;
  ASSERT_EQ(wsq_quantize(&sip, &count, &work.quant_vals, work.q_tree, Q_TREELEN, data.data(), 416, 416), 0);
  // Must be equal, not just close: loss may happen in the quantiser only, never in the Huffman
  // stage.
  EXPECT_EQ(d.coefficients, std::vector<int16_t>(sip, sip + count));
  // wsq_quantize allocates the coefficients and leaves them to the caller.
  std::free(sip);
}

// Round-trip quality on fingerprint-like images (PSNR in dB, measured with
// this codec): the real 500 ppi print gives 28.85 at ratio 15 and 36.50 at
// ratio 5, as conformant codecs do on it; the synthetic ridges 34.7 and 39.1.
TEST(WsqStream, RoundTripQuality) {
  struct Case {
    const char* name;
    GreyImage image;
    float ratio;
    double minPsnr;
    // Bounds on the ratio reached, because the quantiser aims at a bit rate and does not hit it
    // exactly: the real print stays under 15 when 15 is asked for.
    float minAchieved, maxAchieved;
  };
  std::vector<Case> cases = {
      {"synthetic 416x416 at 15", wsq_test::SyntheticPrint(416, 416), 15.0f, 33.5, 12.0f, 20.0f},
      {"synthetic 333x517 at 15", wsq_test::SyntheticPrint(333, 517), 15.0f, 33.5, 12.0f, 20.0f},
      {"synthetic 416x416 at 5", wsq_test::SyntheticPrint(416, 416), 5.0f, 38.0, 3.0f, 5.0f},
  };
  const GreyImage real = wsq_test::RealPrint();
  // Without the corpus the synthetic cases still run, so this test is not skipped as a whole.
  if (!real.pixels.empty()) {
    cases.push_back({"real print at 15", real, 15.0f, 28.5, 10.0f, 14.0f});
    cases.push_back({"real print at 5", real, 5.0f, 36.0, 3.0f, 4.5f});
  }
  for (const Case& c : cases) {
    const wsq_test::Encoded e = Encode(c.image, c.ratio);
    ASSERT_EQ(e.code, 0) << c.name;
    EXPECT_GE(e.achieved, c.minAchieved) << c.name;
    EXPECT_LE(e.achieved, c.maxAchieved) << c.name;
    const wsq_test::Decoded d = Decode(e.stream);
    ASSERT_EQ(d.code, 0) << c.name;
    // The sizes have to agree before the pixels are compared one by one below.
    ASSERT_EQ(d.image.width, c.image.width);
    ASSERT_EQ(d.image.height, c.image.height);
    EXPECT_GE(wsq_test::Psnr(d.image.pixels, c.image.pixels), c.minPsnr) << c.name;
  }
}

// The public streams: NIST reference encodes with a NIST_COM comment, a
// commercial encoder's file with two comments, and three other encoders'
// streams whose tables follow the frame header.
TEST(WsqCorpus, StreamsDecode) {
  struct Case {
    const char* file;
    int width, height;
  };
  const Case cases[] = {
      {"jnbis/fp-1.wsq", 804, 752},          {"jnbis/fp-10.wsq", 796, 748},
      {"jnbis/fp-11.wsq", 392, 1000},        {"jnbis/fp-12.wsq", 412, 1000},
      {"jnbis/fp-4.wsq", 776, 752},          {"jnbis/fp-6.wsq", 804, 748},
      {"jnbis/fp-8.wsq", 804, 748},          {"jnbis/sample.wsq", 545, 622},
      {"libbiomeval/img.wsq", 256, 256},     {"nbis-an2k/valid1.11_99949.wsq", 1600, 976},
      {"nbis-an2k/valid1.14_217.wsq", 784, 1133}, {"nbis-an2k/valid1.1_378.wsq", 512, 512},
      {"nbis-an2k/valid1.8_121735.wsq", 1600, 800}, {"nbis-an2k/valid1.8_60915.wsq", 1600, 976},
      {"nbis-an2k/valid1.9_31516.wsq", 2000, 2000}, {"nbis-an2k/valid1.9_350.wsq", 800, 800},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> stream = wsq_test::ReadBytes(wsq_test::CorpusPath(c.file));
    // Leaves the test at the first file not found, so the files listed after it are not tried
    // either.
    if (stream.empty()) GTEST_SKIP() << "WSQ corpus not found under " << orvtest::CorpusDir();
    const wsq_test::Decoded d = Decode(stream);
    ASSERT_EQ(d.code, 0) << c.file;
    EXPECT_EQ(d.image.width, c.width) << c.file;
    EXPECT_EQ(d.image.height, c.height) << c.file;
    // Every coefficient the blocks should hold is there.
    int expected = c.width * c.height;
    // Only the decoder's tables are at hand here, so a bin width of 0 in the stream's own table
    // marks the subbands to take off.
    for (int k = 0; k < 64; ++k)
      if (d.context.dqt.q_bin[k] == 0.0f) expected -= d.context.q_tree[k].lenx * d.context.q_tree[k].leny;
    EXPECT_EQ(d.context.coefficient_count, expected) << c.file;
    // A print, not a flat or noisy field: ridges give a wide spread of grey.
    double mean = 0.0;
    for (uint8_t p : d.image.pixels) mean += p;
    mean /= static_cast<double>(d.image.pixels.size());
    double spread = 0.0;
    for (uint8_t p : d.image.pixels) spread += (p - mean) * (p - mean);
    // The standard deviation has to exceed 15 grey levels, which a uniform or almost uniform field
    // does not reach.
    EXPECT_GT(std::sqrt(spread / static_cast<double>(d.image.pixels.size())), 15.0) << c.file;
    // Re-encoding what we decoded and decoding again stays close.
    const wsq_test::Encoded again = Encode(d.image, 5.0f);
    ASSERT_EQ(again.code, 0) << c.file;
    // Compared with the first decoded image, not with the scan it came from, so only the loss of
    // our own encoding is measured.
    EXPECT_GT(wsq_test::Psnr(Decode(again.stream).image.pixels, d.image.pixels), 33.0) << c.file;
  }
}

// Streams built from one of ours: segment orders other encoders use decode to
// the same pixels; damaged ones fail cleanly.
class WsqDamage : public ::testing::Test {
 protected:
  // Makes one small stream, its segments and its decoded form for the tests to rearrange. The
  // count of 10 is asserted because Build and the damage cases address segments by fixed
  // positions.
  void SetUp() override {
    const wsq_test::Encoded e = Encode(wsq_test::SyntheticPrint(128, 112), 15.0f);
    ASSERT_EQ(e.code, 0);
    stream = e.stream;
    segments = wsq_test::SplitSegments(stream);
    ASSERT_EQ(segments.size(), 10u);
    reference = Decode(stream);
    ASSERT_EQ(reference.code, 0);
  }
  // Segments in the given order of indices into segments (-1.. for extras).
  std::vector<uint8_t> Build(const std::vector<int>& order, const std::vector<Segment>& extras = {}) const {
    // Negative numbers count through the extras: -1 is extras[0] and -2 is extras[1]. An index may
    // occur more than once, which repeats the segment, and one left out drops it.
    std::vector<Segment> out;
    for (int i : order) out.push_back(i >= 0 ? segments[static_cast<size_t>(i)] : extras[static_cast<size_t>(-1 - i)]);
    return wsq_test::Join(out);
  }
  std::vector<uint8_t> stream;
  std::vector<Segment> segments;  // SOI DTT DQT SOF DHT0 SOB0 DHT1 SOB1 SOB1 EOI
  wsq_test::Decoded reference;
};

// Tables only have to arrive before they are needed, and comments may stand between segments, so
// each of these orders has to give exactly the reference pixels.
TEST_F(WsqDamage, OtherSegmentOrdersDecodeAlike) {
  const Segment plain = wsq_test::Comment("made by a test");
  const Segment nist = wsq_test::Comment("NIST_COM 3\nPIX_WIDTH 128\nPPI 500");
  // Both Huffman tables in one segment before the first block.
  std::vector<uint8_t> both = {0xFF, 0xA6, 0, 0};
  // Skips marker and length of each table segment, which leaves id, counts and values to be placed
  // one after the other.
  for (int i : {4, 6}) both.insert(both.end(), segments[static_cast<size_t>(i)].bytes.begin() + 4, segments[static_cast<size_t>(i)].bytes.end());
  // The length leaves out the 2 marker bytes and is stored high byte first. It can only be filled
  // in once both tables are appended.
  both[2] = static_cast<uint8_t>((both.size() - 2) >> 8);
  both[3] = static_cast<uint8_t>(both.size() - 2);
  Segment merged;
  merged.marker = DHT_WSQ;
  merged.bytes = both;
  const struct {
    const char* name;
    std::vector<uint8_t> data;
  } cases[] = {
      {"tables after the frame header", Build({0, 3, 2, 1, 4, 5, 6, 7, 8, 9})},
      {"transform table after the first block", Build({0, 2, 3, 4, 1, 5, 6, 7, 8, 9})},
      {"comments before and after the header", Build({0, -1, 1, -2, 2, 3, -1, 4, 5, 6, 7, 8, 9}, {plain, nist})},
      {"comment between blocks", Build({0, 1, 2, 3, 4, 5, -1, 6, 7, -1, 8, 9}, {plain})},
      {"comment before the end", Build({0, 1, 2, 3, 4, 5, 6, 7, 8, -1, 9}, {plain})},
      {"two tables in one segment", Build({0, 1, 2, 3, -1, 5, 7, 8, 9}, {merged})},
      {"bytes after the end", [&] {
         std::vector<uint8_t> s = stream;
         s.insert(s.end(), {1, 2, 3, 0xFF});
         return s;
       }()},
  };
  for (const auto& c : cases) {
    const wsq_test::Decoded d = Decode(c.data);
    ASSERT_EQ(d.code, 0) << c.name;
    EXPECT_EQ(d.image.pixels, reference.image.pixels) << c.name;
  }
}

TEST_F(WsqDamage, DamagedStreamsFail) {
  // Works on a copy, so the fixture's segments stay whole for the next case. The offset counts
  // from the marker, so 4 is the first byte after the length.
  auto withByte = [&](int segment, size_t offset, uint8_t value) {
    std::vector<Segment> s = segments;
    s[static_cast<size_t>(segment)].bytes[offset] = value;
    return wsq_test::Join(s);
  };
  const Segment restart = wsq_test::MakeSegment(DRT_WSQ, {0, 16});
  const Segment noPpi = wsq_test::Comment("NIST_COM 2\nPIX_WIDTH 128");
  // Asks for three codes of one bit, of which only two exist.
  Segment badCounts = wsq_test::MakeSegment(DHT_WSQ, {0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3});
  // Table id 0 with 40 codes for each length from 9 to 16, which makes 320 values. These codes
  // would fit into the code space, so the number of values is the sole ground for refusal.
  std::vector<uint8_t> tooMany = {0};
  for (int l = 0; l < 16; ++l) tooMany.push_back(l < 8 ? 0 : 40);
  tooMany.resize(tooMany.size() + 320, 7);
  Segment tooManyValues = wsq_test::MakeSegment(DHT_WSQ, tooMany);
  Segment longComment = wsq_test::Comment("x");
  // The comment now claims 65535 bytes, far more than follow it.
  longComment.bytes[2] = 0xFF;
  longComment.bytes[3] = 0xFF;
  // Table 1 again as the second table of the segment that redefines table 0.
  std::vector<uint8_t> repeat(segments[4].bytes.begin() + 4, segments[4].bytes.end());
  // The content of segments[4] stands in the new segment twice, so the same table id is defined
  // two times under one length.
  repeat.insert(repeat.end(), segments[4].bytes.begin() + 4, segments[4].bytes.end());
  const Segment repeated = wsq_test::MakeSegment(DHT_WSQ, repeat);
  std::vector<uint8_t> shortDht = segments[4].bytes;
  // Lowers the stated length by one and keeps all the bytes, so the last value of the table lies
  // outside the segment.
  shortDht[3] = static_cast<uint8_t>(shortDht[3] - 1);
  Segment shortTable;
  shortTable.bytes = shortDht;
  const struct {
    const char* name;
    std::vector<uint8_t> data;
  } cases[] = {
      {"empty", {}},
      {"no start of image", withByte(0, 1, 0xA2)},
      {"restart interval before the header", Build({0, -1, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {restart})},
      {"restart interval after the header", Build({0, 1, 2, 3, -1, 4, 5, 6, 7, 8, 9}, {restart})},
      {"restart interval between blocks", Build({0, 1, 2, 3, 4, 5, -1, 6, 7, 8, 9}, {restart})},
      {"end right after the header", Build({0, 1, 2, 3, 9})},
      {"block before the header", Build({0, 1, 2, 4, 5, 3, 6, 7, 8, 9})},
      {"frame header between blocks", Build({0, 1, 2, 3, 4, 5, 3, 6, 7, 8, 9})},
      {"NIST_COM without PPI", Build({0, -1, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {noPpi})},
      {"NIST_COM without PPI after the header", Build({0, 1, 2, 3, -1, 4, 5, 6, 7, 8, 9}, {noPpi})},
      {"code counts beyond the code space", Build({0, 1, 2, 3, -1, 4, 5, 6, 7, 8, 9}, {badCounts})},
      {"more than 257 values", Build({0, 1, 2, 3, -1, 4, 5, 6, 7, 8, 9}, {tooManyValues})},
      {"Huffman table id 8", withByte(4, 4, 8)},
      {"table id defined twice in one segment", Build({0, 1, 2, 3, -1, 5, 6, 7, 8, 9}, {repeated})},
      {"Huffman segment shorter than its table", Build({0, 1, 2, 3, -1, 5, 6, 7, 8, 9}, {shortTable})},
      {"block names an undefined table", withByte(5, 4, 5)},
      {"block names table 200", withByte(5, 4, 200)},
      {"no quantisation table", Build({0, 1, 3, 4, 5, 6, 7, 8, 9})},
      {"no transform table", Build({0, 2, 3, 4, 5, 6, 7, 8, 9})},
      {"transform table 7/7", withByte(1, 4, 7)},
      {"width 0", [&] {
         std::vector<Segment> s = segments;
         // Offsets 8 and 9 of the frame header are the width; the height is at 6 and 7.
         s[3].bytes[8] = s[3].bytes[9] = 0;
         return wsq_test::Join(s);
       }()},
      {"width and height 65535", [&] {
         std::vector<Segment> s = segments;
         // Sets height and width to 65535 together. Their product, 4294836225, does not fit into a
         // signed 32-bit int, so a size worked out in int would overflow.
         for (size_t o = 6; o < 10; ++o) s[3].bytes[o] = 0xFF;
         return wsq_test::Join(s);
       }()},
      {"a fourth block: more coefficients than the subbands hold", Build({0, 1, 2, 3, 4, 5, 6, 7, 8, 8, 9})},
      {"comment longer than the data", Build({0, 1, 2, 3, 4, 5, 6, 7, 8, -1}, {longComment})},
      {"no end of image", std::vector<uint8_t>(stream.begin(), stream.end() - 2)},
  };
  // Any nonzero code will do, so the decoder may find a damage at whichever stage notices it
  // first.
  for (const auto& c : cases) EXPECT_NE(Decode(c.data).code, 0) << c.name;
}

TEST_F(WsqDamage, EveryTruncationFails) {
  // Runs from the empty stream to one that lacks just the last byte of the end marker. A decode
  // for every length is affordable because the fixture's image is small.
  for (size_t n = 0; n < stream.size(); ++n)
    ASSERT_NE(Decode(std::vector<uint8_t>(stream.begin(), stream.begin() + static_cast<long>(n))).code, 0) << n;
}

// Flipped bytes in the coded data decode or fail, never read out of bounds
// (the sanitizer build checks).
TEST_F(WsqDamage, CorruptCodedDataIsSafe) {
  // The first coded byte, behind the 5 header bytes of the first block.
  const size_t first = segments[5].offset + 5;
  // Goes on to the end marker without stopping at the first block, so the second Huffman table and
  // the later block headers are hit as well.
  for (size_t p = first; p < stream.size() - 2; p += 3) {
    std::vector<uint8_t> s = stream;
    s[p] ^= static_cast<uint8_t>(0x5A + p);
    const wsq_test::Decoded d = Decode(s);
    // Success is allowed, since a changed code can still be valid. The image must then have the
    // full size given by the untouched frame header.
    if (d.code == 0) {
      EXPECT_EQ(d.image.pixels.size(), 128u * 112u);
    }
  }
}

// The third argument chooses the output size: 1 is accepted and 2 is refused.
TEST(WsqDecoder, OnlyFullSize) {
  const wsq_test::Encoded e = Encode(Waves(70, 70), 15.0f);
  ASSERT_EQ(e.code, 0);
  int h = 0, w = 0, n = 0;
  uint8_t b = 0, wh = 0;
  uint8_t* pixels = nullptr;
  EXPECT_NE(wsq_decode_mem(e.stream.data(), static_cast<int>(e.stream.size()), 2, &h, &w, &b, &wh, &n, &pixels, nullptr), 0);
  // A refused call must not leave a buffer that the caller would have to free.
  EXPECT_EQ(pixels, nullptr);
  // The results come back height first, then width, black, white and the number of pixels. The
  // pixel buffer belongs to the caller, who releases it with free.
  ASSERT_EQ(wsq_decode_mem(e.stream.data(), static_cast<int>(e.stream.size()), 1, &h, &w, &b, &wh, &n, &pixels, nullptr), 0);
  EXPECT_EQ(n, 70 * 70);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(wh, 255);
  std::free(pixels);
}

}  // namespace
