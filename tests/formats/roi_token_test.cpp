/*
 * Tests how a portrait is turned into a JPEG token that fits a byte budget while its face region
 * stays sharper than the rest. The first groups check the building blocks: aligned quantisation
 * tables, region rectangles, the mosaic and the crop and paste helpers. The searches then run over
 * ScriptedPasses, which replaces the codec with a rule on the qualities, so the exact series of
 * attempts can be compared. The last group runs the real codec through JPU and the exports, using
 * the same series and rectangles as expected values. A change to a start quality, a step or a
 * region bound therefore has to be made in several tests together.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "src/formats/jpeg/jpeg_glue.h"
#include "src/formats/roi/jpu.h"
#include "src/formats/roi/roi_search.h"
#include "src/image/dib_image.h"
#include "tests/formats/image_test_files.h"
#include "tests/support/test_common.h"

namespace {

using orvtest::TempDir;
using Trace = std::vector<std::vector<int32_t>>;

// ---- Quantisation tables -------------------------------------------------------------

struct Tables {
  // Holds a libjpeg compressor for its quantisation tables alone; nothing is encoded with it.
  JpegCompressor c;
  Tables() {
    jpeg_create_compress(&c.info);
    // The input colour space must be set before jpeg_set_defaults, which derives the file's colour
    // space from it. The defaults also create the two tables that the tests overwrite.
    c.info.in_color_space = JCS_RGB;
    c.info.input_components = 3;
    jpeg_set_defaults(&c.info);
  }
  // Returns the compressor's live table and not a copy, so assigning through it changes what the
  // functions under test read. Table 0 is used for luminance and table 1 for chrominance.
  UINT16* Table(int t) { return c.info.quant_tbl_ptrs[t]->quantval; }
};

TEST(QuantTables, AlignRoundsToMultiplesOfTheOddBase) {
  Tables t;
  QuantSaveArea save{};
  t.Table(0)[0] = 7;
  t.Table(1)[0] = 7;
  t.Table(0)[1] = 16;
  t.Table(1)[1] = 16;
  t.Table(0)[2] = 40;
  t.Table(1)[2] = 40;
  t.Table(0)[3] = 1;
  t.Table(1)[3] = 1;
  // The base must be saved while the tables still hold its values, because the same tables are
  // then loaded with the current ones that are to be aligned.
  SaveBaseQuantTables(&t.c.info, &save);
  EXPECT_EQ(save.tables[0][0], 7);
  EXPECT_EQ(save.tables[0][1], 17);  // even entries are made odd
  EXPECT_EQ(save.tables[1][1], 17);
  EXPECT_EQ(save.tables[0][2], 41);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(save.tables[0][i] % 2, 1) << i;

  struct Row {
    int index;
    UINT16 current;
    UINT16 luminance, chrominance;
  };
  // The current value is rounded to the nearest multiple of the saved base, and chrominance gets 3
  // more. 30 over 7 rounds to 4, giving 28 and 31; 100 over 17 rounds to 6, giving 102 and 105. 20
  // over 41 rounds to 0, so luminance is raised to 1 while chrominance is 0 + 3. The limits of 1
  // and 255 thus apply after the addition.
  const Row rows[] = {
      {0, 30, 28, 31},    // base 7
      {1, 100, 102, 105}, // base 16, saved as 17
      {2, 20, 1, 3},      // below half the base 41
      {3, 255, 255, 255}, // base 1: 255, and 258 limited to 255
  };
  for (const Row& r : rows) {
    t.Table(0)[r.index] = r.current;
    t.Table(1)[r.index] = r.current;
  }
  AlignQuantTables(&t.c.info, &save);
  for (const Row& r : rows) {
    EXPECT_EQ(t.Table(0)[r.index], r.luminance) << r.index;
    EXPECT_EQ(t.Table(1)[r.index], r.chrominance) << r.index;
  }
}

TEST(QuantTables, SameQualityAlignedGivesTheBaseMadeOdd) {
  Tables base, aligned;
  jpeg_set_quality(&base.c.info, 50, TRUE);
  QuantSaveArea save{};
  jpeg_set_quality(&aligned.c.info, 50, TRUE);
  SaveBaseQuantTables(&aligned.c.info, &save);
  AlignQuantTables(&aligned.c.info, &save);
  for (int i = 0; i < 64; ++i) {
    // With equal qualities each entry lies within one of its odd base and rounds to one multiple
    // of it: 16 has the base 17 and becomes 17. Setting the lowest bit expresses the same for odd
    // and even entries.
    const int b0 = base.Table(0)[i] | 1, b1 = base.Table(1)[i] | 1;
    EXPECT_EQ(aligned.Table(0)[i], b0);
    // The chrominance offset is added after the alignment, so large entries can pass 255 and are
    // limited to what a baseline table can hold.
    EXPECT_EQ(aligned.Table(1)[i], std::min(b1 + 3, 255));
    EXPECT_GE(aligned.Table(0)[i], 1);
    EXPECT_LE(aligned.Table(1)[i], 255);
  }
}

// ---- Small JPU operations -------------------------------------------------------------

TEST(Jpu, FileFitsBudget) {
  TempDir dir;
  orvtest::WriteBytes(dir.File("f"), std::vector<uint8_t>(3000, 7));
  // The budget is inclusive: 3000 bytes fit 3000 and not 2999. A file that cannot be opened does
  // not fit, however large the budget.
  EXPECT_TRUE(FileFitsBudget(dir.File("f").c_str(), 3000));
  EXPECT_FALSE(FileFitsBudget(dir.File("f").c_str(), 2999));
  EXPECT_FALSE(FileFitsBudget(dir.File("missing").c_str(), 100000));
  orvtest::WriteBytes(dir.File("e"), {});
  EXPECT_TRUE(FileFitsBudget(dir.File("e").c_str(), 0));
  // Even an empty file does not fit a negative budget, so the comparison has to be a signed one.
  EXPECT_FALSE(FileFitsBudget(dir.File("e").c_str(), -1));
}

TEST(Jpu, BlockUnitAndRegions) {
  JPU jpu;
  EXPECT_EQ(jpu.blockUnit, 120);
  // Zero and negative units are refused and leave the former unit in place, which the check after
  // SetImage confirms along with the effect of a very small image.
  EXPECT_FALSE(jpu.SetBlockUnit(0));
  EXPECT_FALSE(jpu.SetBlockUnit(-4));
  uint8_t pixel[12] = {};
  jpu.SetImage(pixel, 3, 4, 1);
  EXPECT_EQ(jpu.blockUnit, 120);

  struct Case {
    int32_t unit;
    std::vector<int32_t> face2, middle3, face3;
  };
  // Bounds are inclusive pixel positions. Left, top, right + 1 and bottom + 1 are all multiples of
  // 8, so the regions end on the edges of 8 x 8 JPEG blocks: 431 + 1 = 54 x 8. Halving the unit
  // does not simply halve the bounds, as 48 becomes 16 and not 24.
  const Case cases[] = {
      {120, {48, 48, 431, 527}, {48, 48, 431, 527}, {112, 160, 367, 431}},
      {60, {16, 16, 215, 263}, {16, 16, 215, 263}, {48, 72, 183, 215}},
  };
  auto bounds = [](const JROI<int>& r) { return std::vector<int32_t>{r.left, r.top, r.right, r.bottom}; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    ASSERT_TRUE(jpu.SetBlockUnit(c.unit));
    jpu.SetupRois2(5, 50);
    ASSERT_EQ(jpu.roiCount, 2);
    // Region 0 is the background. It has a quality but no rectangle of its own, so its bounds stay
    // zero.
    EXPECT_EQ(bounds(jpu.rois[0]), (std::vector<int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(bounds(jpu.rois[1]), c.face2);
    EXPECT_EQ(jpu.roiQualities[1], 50);
    // Run on the same object, so the three-region setup has to replace the count, rectangles and
    // qualities left by the two-region one.
    jpu.SetupRois3(5, 20, 60);
    ASSERT_EQ(jpu.roiCount, 3);
    EXPECT_EQ(bounds(jpu.rois[1]), c.middle3);
    EXPECT_EQ(bounds(jpu.rois[2]), c.face3);
    EXPECT_EQ(jpu.roiQualities[0], 5);
    EXPECT_EQ(jpu.roiQualities[2], 60);
  }
  JROI<int> a;
  a.right = 9;
  // The reference makes the assignment below one of the object to itself, after which the bounds
  // must be unchanged.
  JROI<int>& self = a;
  a = self;
  EXPECT_EQ(a.right, 9);
}

TEST(Jpu, DecodeReusesABlockOfTheSameSize) {
  // 16 x 12 and 12 x 16 grey both take 192 bytes, while 20 x 20 in colour takes 1200. The first
  // two can share a decoded block and the third cannot.
  std::vector<uint8_t> grey = orvtest::TestPicture(16, 12, 1);
  std::vector<uint8_t> wide = orvtest::TestPicture(12, 16, 1);
  std::vector<uint8_t> big = orvtest::TestPicture(20, 20, 3);
  JPU jpu;
  uint8_t *a = nullptr, *b = nullptr, *c = nullptr;
  uint32_t sa = 0, sb = 0, sc = 0;
  jpu.SetImage(grey.data(), 16, 12, 1);
  ASSERT_EQ(jpu.WriteMemory(&a, &sa, 90), 1);
  jpu.SetImage(wide.data(), 12, 16, 1);
  ASSERT_EQ(jpu.WriteMemory(&b, &sb, 90), 1);
  jpu.SetImage(big.data(), 20, 20, 3);
  ASSERT_EQ(jpu.WriteMemory(&c, &sc, 90), 1);

  uint8_t* decoded = nullptr;
  int32_t w = 0, h = 0, n = 0;
  // Registers where later reads put the block and its dimensions. The variables must outlive those
  // reads, and the block pointer starts as null so that the first read allocates.
  jpu.SetOutput(&decoded, &w, &h, &n);
  ASSERT_EQ(jpu.ReadMemory(a, sa), 1);
  uint8_t* first = decoded;
  EXPECT_EQ(w, 16);
  EXPECT_EQ(h, 12);
  EXPECT_EQ(n, 1);
  ASSERT_EQ(jpu.ReadMemory(b, sb), 1);
  // Reuse goes by the byte size and not by the shape: the width changes to 12 while the pointer
  // stays the same.
  EXPECT_EQ(decoded, first);
  EXPECT_EQ(w, 12);
  // Needs a larger block, so the pointer kept in first must not be used from here on. Only the
  // current block is freed at the end of the test.
  ASSERT_EQ(jpu.ReadMemory(c, sc), 1);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(w, 20);
  // Rows come back top-down in the order the encoder took them.
  int worst = 0;
  for (size_t i = 0; i < big.size(); ++i) worst = std::max(worst, std::abs(decoded[i] - big[i]));
  EXPECT_LT(worst, 40);
  // Damaged data: the library error unwinds, nothing is printed.
  ::testing::internal::CaptureStderr();
  // Twenty bytes hold no more than the start of the headers.
  EXPECT_EQ(jpu.ReadMemory(c, 20), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  std::free(a);
  std::free(b);
  std::free(c);
  std::free(decoded);
}

TEST(Jpu, FilesThatCannotBeOpenedAreReported) {
  TempDir dir;
  std::vector<uint8_t> grey = orvtest::TestPicture(8, 8, 1);
  JPU jpu;
  jpu.SetImage(grey.data(), 8, 8, 1);
  const std::string path = dir.File("no/such.jpg");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(jpu.WriteFile(path.c_str(), 50), 0);
  // The whole text is compared, so the message must appear once, with the path as given and a line
  // break.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "can't open " + path + "\n");
  uint8_t* decoded = nullptr;
  int32_t w = 0, h = 0, n = 0;
  jpu.SetOutput(&decoded, &w, &h, &n);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(jpu.ReadFile(path.c_str()), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "can't open " + path + "\n");
}

TEST(TokenBuffers, MosaicFlipCropPaste) {
  // 3 x 3 grey: one whole 2 x 2 block; the last row and column keep the source.
  const uint8_t src[9] = {1, 2, 9, 4, 6, 9, 7, 7, 7};
  uint8_t* mosaic = nullptr;
  // The output pointer is null, so the function allocates the result and the caller frees it. The
  // whole block averages (1 + 2 + 4 + 6) / 4 = 3.25, cut to 3.
  BlockAverage(src, 3, 3, 1, &mosaic, 2);
  EXPECT_EQ(std::vector<uint8_t>(mosaic, mosaic + 9), (std::vector<uint8_t>{3, 3, 9, 3, 3, 9, 7, 7, 7}));
  uint8_t* flipped = nullptr;
  FlipRowsGray(src, 3, 3, &flipped);
  EXPECT_EQ(std::vector<uint8_t>(flipped, flipped + 9), (std::vector<uint8_t>{7, 7, 7, 4, 6, 9, 1, 2, 9}));
  JROI<int> r;
  r.left = 1;
  r.top = 0;
  // Right and bottom belong to the rectangle, so columns 1 to 2 and rows 0 to 1 give a crop of 2 x
  // 2.
  r.right = 2;
  r.bottom = 1;
  uint8_t* crop = nullptr;
  int32_t cw = 0, ch = 0, cc = 0;
  CropRect(src, 3, 3, 1, &r, &crop, &cw, &ch, &cc);
  EXPECT_EQ(cw, 2);
  EXPECT_EQ(ch, 2);
  EXPECT_EQ(std::vector<uint8_t>(crop, crop + 4), (std::vector<uint8_t>{2, 9, 6, 9}));
  uint8_t* kept = crop;
  // A second crop with the same dimensions reuses the block already there, as the decoder does, so
  // calling it repeatedly does not leak.
  CropRect(src, 3, 3, 1, &r, &crop, &cw, &ch, &cc);
  EXPECT_EQ(crop, kept);
  // Writes the four samples back at the same rectangle of the flipped picture: rows 7 7 7 and 4 6
  // 9 become 7 2 9 and 4 6 9, and the rest stays untouched.
  PasteRect(flipped, 3, 3, 1, &r, crop);
  EXPECT_EQ(std::vector<uint8_t>(flipped, flipped + 9), (std::vector<uint8_t>{7, 2, 9, 4, 6, 9, 1, 2, 9}));
  std::free(mosaic);
  std::free(flipped);
  std::free(crop);
}

// The 2 x 2 mosaic has a path of its own; it must give what the general
// single-precision mean gives (here written out for any n), over odd and
// even sizes, grey and colour, including the extremes of the samples.
TEST(TokenBuffers, MosaicOfTwoMatchesTheGeneralMean) {
  auto reference = [](const std::vector<uint8_t>& src, int w, int h, int c, int n) {
    // Starts from the source, because rows and columns that do not fill a whole block must come
    // through unchanged.
    std::vector<uint8_t> out = src;
    for (int by = 0; by + n <= h; by += n)
      for (int bx = 0; bx + n <= w; bx += n)
        for (int k = 0; k < c; ++k) {
          float sum = 0;
          for (int y = by; y < by + n; ++y)
            for (int x = bx; x < bx + n; ++x) sum += src[(static_cast<size_t>(y) * w + x) * c + k];
          // The cast drops the fraction instead of rounding, and the fast path has to do the same.
          // The sums are whole numbers of at most 9 x 255 = 2295 here, which a float holds
          // exactly.
          const auto mean = static_cast<uint8_t>(sum / static_cast<float>(n * n));
          for (int y = by; y < by + n; ++y)
            for (int x = bx; x < bx + n; ++x) out[(static_cast<size_t>(y) * w + x) * c + k] = mean;
        }
    return out;
  };
  struct Case {
    int width, height, components, n;
  };
  // The first case is smaller than one block, so nothing may be averaged. The last two use n = 3
  // and so check the general path against the same reference.
  const Case cases[] = {{1, 1, 1, 2}, {2, 2, 3, 2}, {3, 5, 1, 2}, {7, 4, 3, 2},
                        {16, 9, 3, 2}, {33, 17, 1, 2}, {9, 9, 3, 3}, {10, 7, 1, 3}};
  uint32_t state = 11;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" + std::to_string(c.components) +
                 " n " + std::to_string(c.n));
    std::vector<uint8_t> src(static_cast<size_t>(c.width) * c.height * c.components);
    for (size_t i = 0; i < src.size(); ++i) {
      // A fixed generator makes failures repeatable. The unsigned product wraps by definition, and
      // the top byte is used because the low bits of such a generator repeat quickly.
      state = state * 1664525u + 1013904223u;
      // Every fifth sample is 255, and of the others every seventh is 0. The order decides shared
      // positions: 35 is divisible by both and becomes 255.
      src[i] = i % 5 == 0 ? 255 : i % 7 == 0 ? 0 : static_cast<uint8_t>(state >> 24);
    }
    uint8_t* mosaic = nullptr;
    BlockAverage(src.data(), c.width, c.height, c.components, &mosaic, c.n);
    EXPECT_EQ(std::vector<uint8_t>(mosaic, mosaic + src.size()), reference(src, c.width, c.height, c.components, c.n));
    std::free(mosaic);
  }
}

// ---- Budget classes and searches over scripted passes ----------------------------------

TEST(TokenSearch, BudgetClasses) {
  // Higher classes mean more room and a higher start quality. The same 10240 bytes are class 0 for
  // a whole image but class 2 for regions, since regions make better use of a small budget. A
  // limit belongs to the class above it: 153600 is class 5 and 153599 class 4.
  EXPECT_EQ(WholeBudgetClass(120, 10240), 0);
  EXPECT_EQ(RoiBudgetClass(120, 10240), 2);
  EXPECT_EQ(WholeBudgetClass(120, 122880), 3);
  EXPECT_EQ(WholeBudgetClass(120, 153600), 5);
  EXPECT_EQ(WholeBudgetClass(120, 153599), 4);
  EXPECT_EQ(RoiBudgetClass(120, 25600), 5);
  EXPECT_EQ(RoiBudgetClass(120, 25599), 4);
  EXPECT_EQ(WholeBudgetClass(120, 60000), 0);
  EXPECT_EQ(RoiBudgetClass(120, 20000), 3);
  EXPECT_EQ(RoiBudgetClass(60, 3072), 2);  // a 240-wide token counts its budget four times
  EXPECT_EQ(RoiBudgetClass(120, -5000), 0);
  EXPECT_EQ(WholeBudgetClass(120, -5000), 0);
  // A unit of 1 scales the largest budget far beyond 32 bits; the result must still be the top
  // class and not a wrapped value.
  EXPECT_EQ(WholeBudgetClass(1, INT32_MAX), 5);
}

// Passes whose fit is a rule on the qualities; every encode is recorded.
class ScriptedPasses final : public SearchPasses {
 public:
  // The default of -1 never equals a count of encodes, so a script without the argument has no
  // failing pass.
  explicit ScriptedPasses(std::function<bool(const SearchQualities&)> fits, int failAt = -1)
      : fits_(std::move(fits)), failAt_(failAt) {}
  // Records the qualities before deciding the result, so a failing pass is part of the trace.
  // Passes are counted from 1.
  bool Encode(const SearchQualities& q) override {
    last_ = q;
    trace.push_back({q.background, q.middle, q.face});
    return static_cast<int>(trace.size()) != failAt_;
  }
  // Judges the most recent encode, so a search has to call Encode before asking whether the result
  // fits.
  bool Fits() override { return fits_(last_); }
  Trace trace;

 private:
  std::function<bool(const SearchQualities&)> fits_;
  int failAt_;
  SearchQualities last_{};
};

// Takes the third quality of each pass. Searches over the whole image carry their single quality
// there.
std::vector<int32_t> Faces(const Trace& t) {
  std::vector<int32_t> faces;
  for (const auto& q : t) faces.push_back(q[2]);
  return faces;
}

TEST(TokenSearch, WholeImageRuns) {
  {  // class 5, never fits: down to 1 and the climb's 2, then 1 again
    // The steps down grow by two: 3, 5, 7 and so on. From 20 the step of 19 lands exactly on 1,
    // which is not yet below the floor, so one more step is taken and limited to 1. The climb then
    // tries 2, and 1 is encoded again.
    ScriptedPasses p([](const SearchQualities&) { return false; });
    EXPECT_EQ(SearchWhole(5, p), 1);
    EXPECT_EQ(Faces(p.trace), (std::vector<int32_t>{100, 97, 92, 85, 76, 65, 52, 37, 20, 1, 1, 2, 1}));
  }
  {  // class 0, fits from 60 down
    // The descent stops at 55, the first quality that fits, and climbs one at a time to 61, which
    // does not. Since the output holds the latest encode, 60 must be encoded again to be the one
    // handed out.
    ScriptedPasses p([](const SearchQualities& q) { return q.face <= 60; });
    EXPECT_EQ(SearchWhole(0, p), 60);
    EXPECT_EQ(Faces(p.trace), (std::vector<int32_t>{90, 87, 82, 75, 66, 55, 56, 57, 58, 59, 60, 61, 60}));
  }
  {  // everything fits: up to 100 and no further
    ScriptedPasses p([](const SearchQualities&) { return true; });
    EXPECT_EQ(SearchWhole(2, p), 100);
    EXPECT_EQ(Faces(p.trace), (std::vector<int32_t>{96, 97, 98, 99, 100}));
  }
  {  // fits at the start quality only
    // The first step of the climb already fails, so the start quality is encoded twice.
    ScriptedPasses p([](const SearchQualities& q) { return q.face <= 94; });
    EXPECT_EQ(SearchWhole(1, p), 94);
    EXPECT_EQ(Faces(p.trace), (std::vector<int32_t>{94, 95, 94}));
  }
  {  // an encoder failure ends the search with 0
    ScriptedPasses p([](const SearchQualities&) { return false; }, 3);
    EXPECT_EQ(SearchWhole(0, p), 0);
    EXPECT_EQ(p.trace.size(), 3u);
  }
}

TEST(TokenSearch, TwoRegionsClass2NeverFitting) {
  ScriptedPasses p([](const SearchQualities&) { return false; });
  EXPECT_EQ(SearchRegions(2, 2, false, p), 2);
  Trace expected;
  // A search that never fits spends quality in stages: first the face down to 60, then the
  // background down to 2, then the face again down to 2. The background's last step to 1 comes at
  // the very end, and the face quality 2 is returned.
  for (int face = 70; face >= 60; face -= 2) expected.push_back({12, face});
  for (int bg = 10; bg >= 2; bg -= 2) expected.push_back({bg, 60});
  for (int face = 58; face >= 2; face -= 2) expected.push_back({2, face});
  expected.push_back({1, 2});
  Trace got;
  // The middle quality is left out, as there is no middle region when two regions are searched.
  for (const auto& q : p.trace) got.push_back({q[0], q[2]});
  EXPECT_EQ(got, expected);
}

TEST(TokenSearch, ThreeRegionsClass0NeverFitting) {
  ScriptedPasses p([](const SearchQualities&) { return false; });
  EXPECT_EQ(SearchRegions(0, 3, false, p), 1);
  // The face gives way first, from 55 to 51. Background and middle then fall together by 2 until
  // the background reaches 2.
  Trace expected = {{6, 16, 55}, {6, 16, 53}, {6, 16, 51}, {4, 14, 51}, {2, 12, 51}};
  for (int face = 49; face >= 13; face -= 2) expected.push_back({2, 12, face});
  // Once the face has reached 13, the middle drops to 2 in one move and the face goes on in steps
  // of 1, so the last stage is finer.
  for (int face = 12; face >= 2; --face) expected.push_back({2, 2, face});
  expected.push_back({1, 1, 2});
  expected.push_back({1, 1, 1});
  EXPECT_EQ(p.trace, expected);
}

TEST(TokenSearch, RegionsRaiseWhileFitting) {
  {  // two regions: the face to 100, then the background to 100
    ScriptedPasses p([](const SearchQualities&) { return true; });
    EXPECT_EQ(SearchRegions(0, 2, false, p), 100);
    const auto& last = p.trace.back();
    EXPECT_EQ(last[0], 100);
    EXPECT_EQ(last[2], 100);
    EXPECT_EQ(p.trace[1][2], 57);
    // 55 .. 99 by 2, then 100: face encodes; then the background 8 .. 100 by 2.
    EXPECT_EQ(p.trace.size(), 1 + 22 + 1 + 47u);
  }
  {  // the face fits up to 80: the raise is taken back and encoded again
    // The face rises by 2, so from 75 it tries 81, falls back to 79 and never tries 80. The trace
    // ends there: the background is not raised when the face stops short of 100.
    ScriptedPasses p([](const SearchQualities& q) { return q.face <= 80; });
    EXPECT_EQ(SearchRegions(3, 2, false, p), 79);
    EXPECT_EQ(Faces(p.trace), (std::vector<int32_t>{75, 77, 79, 81, 79}));
  }
  {  // three regions, the background and middle stage: fits while the middle stays below 40
    // The face reaches 100 first, and background and middle then rise together. When {30, 40, 100}
    // does not fit, both are taken back by 2 and encoded again. The result is still the face
    // quality.
    ScriptedPasses p([](const SearchQualities& q) { return q.middle < 40; });
    EXPECT_EQ(SearchRegions(2, 3, false, p), 100);
    EXPECT_EQ(p.trace.back(), (std::vector<int32_t>{28, 38, 100}));
    EXPECT_EQ(p.trace[p.trace.size() - 2], (std::vector<int32_t>{30, 40, 100}));
  }
}

// The middle quality at 99: the memory form keeps the background's raise of
// that pass, the file form takes it back.
TEST(TokenSearch, MiddleAt99DiffersBetweenFileAndMemory) {
  // Indexed by the bool: element 0 is the memory form and element 1 the file form.
  Trace forms[2];
  for (bool fileForm : {false, true}) {
    ScriptedPasses p([](const SearchQualities&) { return true; });
    // The start at 25 is odd, so steps of 2 meet 99 exactly (25 + 37 x 2) and the next raise would
    // pass 100. An even start would never reach the case tested here.
    EXPECT_EQ(SearchRegions(3, 3, fileForm, p), 100);  // class 3: middle starts at 25
    forms[fileForm] = p.trace;
  }
  auto afterMiddle99 = [](const Trace& t) {
    for (size_t i = 0; i + 1 < t.size(); ++i)
      if (t[i][1] == 99) return t[i + 1];
    // An empty result makes the size checks below fail cleanly instead of reading missing
    // elements.
    return std::vector<int32_t>{};
  };
  const std::vector<int32_t> memory = afterMiddle99(forms[0]), file = afterMiddle99(forms[1]);
  ASSERT_EQ(memory.size(), 3u);
  ASSERT_EQ(file.size(), 3u);
  EXPECT_EQ(memory[1], 100);
  EXPECT_EQ(file[1], 100);
  // The two forms part by one background step after that pass, yet both end at 100 for all
  // regions. The difference can therefore be seen only inside the trace.
  EXPECT_EQ(memory[0], file[0] + 2);
  EXPECT_EQ(forms[0].back(), (std::vector<int32_t>{100, 100, 100}));
  EXPECT_EQ(forms[1].back(), (std::vector<int32_t>{100, 100, 100}));
}

// ---- Real tokens ---------------------------------------------------------------------------

// A portrait with fine detail everywhere (so that quality shows in the size
// and in the error), top-down R, G, B or grey.
std::vector<uint8_t> FacePicture(int width, int height, int channels) {
  std::vector<uint8_t> p = orvtest::TestPicture(width, height, channels);
  uint32_t noise = 99;
  // The seed is fixed, so each call with the same size gives the same picture, and tests call it
  // again to get the source for comparison. The sum is at most 127 + 80 + 7 = 214, so the cast
  // does not wrap.
  for (size_t i = 0; i < p.size(); ++i) {
    noise = noise * 1664525u + 1013904223u;
    // Samples of one pixel share its position and so its square, while the noise differs from
    // sample to sample.
    const size_t pixel = i / static_cast<size_t>(channels);
    const int x = static_cast<int>(pixel % static_cast<size_t>(width)), y = static_cast<int>(pixel / width);
    // 4-pixel squares: the 2 x 2 mosaic keeps them, so the errors show the
    // quality each region was coded at.
    p[i] = static_cast<uint8_t>(p[i] / 2 + ((x / 4 + y / 4) % 2) * 80 + static_cast<int>((noise >> 24) % 8));
  }
  return p;
}

void LoadFace(orvtest::Handle& h, int width, int bitCount) {
  // Rounds to the 3 : 4 shape the token writer accepts: 480 gives 640 and 240 gives 320. The
  // assertion below returns from this helper alone, so a test would go on with an unloaded handle.
  const int height = static_cast<int>(width * 4.0 / 3.0 + 0.5);
  const std::vector<uint8_t> p = FacePicture(width, height, bitCount / 8);
  ASSERT_EQ(OrvLoadRaw(h, p.data(), width, height, bitCount), StatusOk);
}

// Mean absolute error of a decode against the source inside and outside
// the rectangle (top-down pixel bounds).
std::pair<double, double> ErrorInsideOutside(const std::vector<uint8_t>& decoded, const std::vector<uint8_t>& source,
                                             int width, int channels, int left, int top, int right, int bottom) {
  double inside = 0, outside = 0;
  size_t nIn = 0, nOut = 0;
  for (size_t i = 0; i < source.size(); ++i) {
    const int x = static_cast<int>(i / channels % width), y = static_cast<int>(i / channels / width);
    const double e = std::abs(decoded[i] - source[i]);
    // The bounds are inclusive, in the form the region setup gives them.
    if (x >= left && x <= right && y >= top && y <= bottom) {
      inside += e;
      ++nIn;
    } else {
      outside += e;
      ++nOut;
    }
  }
  // Both counts must be above zero, so the rectangle has to cover part of the picture and not all
  // of it.
  return {inside / nIn, outside / nOut};
}

// Walks the segments up to the scan and demands a baseline frame, with no APP5 segment like the
// one the ordinary writer adds.
bool IsBaselineWithoutApp5(const std::vector<uint8_t>& jpeg) {
  bool sof0 = false;
  size_t at = 2;
  while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF && jpeg[at + 1] != 0xDA) {
    const uint8_t code = jpeg[at + 1];
    if (code == 0xE5) return false;
    if (code == 0xC0) sof0 = true;
    // The codes from C1 to CF are the other frame types, except C4, C8 and CC. Those three are not
    // frame headers, and C4 holds the Huffman tables a baseline file normally has.
    if (code >= 0xC1 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC) return false;
    at += 2 + (jpeg[at + 2] << 8 | jpeg[at + 3]);
  }
  return sof0;
}

TEST(RoiToken, TokensFitTheirBudgetAndKeepTheFaceSharper) {
  // A missing djpeg drops one comparison here instead of skipping the test, since our own reader
  // can check the rest.
  const bool haveDjpeg = orvtest::HaveTool("djpeg");
  if (!haveDjpeg) std::printf("djpeg not installed: tokens are decoded by our reader only\n");
  TempDir dir;
  const int width = 480, height = 640;
  for (int bitCount : {8, 24}) {
    orvtest::Handle h;
    LoadFace(h, width, bitCount);
    const std::vector<uint8_t> source = FacePicture(width, height, bitCount / 8);
    for (int mode : {0, 1, 2, 3}) {
      SCOPED_TRACE(std::to_string(bitCount) + " bits, mode " + std::to_string(mode));
      const int32_t budget = bitCount == 8 ? 60000 : 120000;  // room for a sharp face
      orvtest::Blob out;
      ASSERT_EQ(OrvWriteJpegROITokenMemory(h, &out, budget, mode), StatusOk);
      const std::vector<uint8_t> token = out.Bytes();
      // The memory form must stay strictly below the budget, while the file form further down may
      // equal it, as FileFitsBudget allows. The lower bound of half the budget shows that the
      // search uses the room it has.
      EXPECT_LT(token.size(), static_cast<size_t>(budget));
      EXPECT_GT(token.size(), static_cast<size_t>(budget) / 2);
      EXPECT_TRUE(IsBaselineWithoutApp5(token));
      orvtest::Handle back;
      ASSERT_EQ(orvtest::ReadMemory(back, token), StatusOk);
      EXPECT_EQ(orvtest::WidthOf(back), 480u);
      EXPECT_EQ(orvtest::BitCountOf(back), static_cast<uint32_t>(bitCount));
      const std::vector<uint8_t> decoded = orvtest::PixelsOf(back);
      if (haveDjpeg) {
        orvtest::WriteBytes(dir.File("t.jpg"), token);
        ASSERT_TRUE(orvtest::Run("djpeg -outfile " + dir.File("t.pnm") + " " + dir.File("t.jpg")));
        const std::vector<uint8_t> pnm = orvtest::ReadBytes(dir.File("t.pnm"));
        ASSERT_GE(pnm.size(), decoded.size());
        // The PNM header has a varying length, so the samples are compared from the end of the
        // file.
        EXPECT_TRUE(std::equal(decoded.begin(), decoded.end(), pnm.end() - static_cast<long>(decoded.size())));
      }
      if (mode == 2 || mode == 3) {  // the face of the 480 x 640 token
        // These are the rectangles of SetupRois2 and SetupRois3 for a unit of 120 and have to
        // change with them.
        const int left = mode == 2 ? 48 : 112, top = mode == 2 ? 48 : 160;
        const int right = mode == 2 ? 431 : 367, bottom = mode == 2 ? 527 : 431;
        const auto [inside, outside] =
            ErrorInsideOutside(decoded, source, width, bitCount / 8, left, top, right, bottom);
        // The error outside must be more than one and a half times the error in the face, so a
        // token coded evenly would fail.
        EXPECT_LT(inside * 1.5, outside);
      }
      const std::string path = dir.File("token.jpg");
      ASSERT_EQ(OrvWriteJpegROITokenFileA(h, path.c_str(), budget, mode), StatusOk);
      const std::vector<uint8_t> file = orvtest::ReadBytes(path);
      EXPECT_LE(file.size(), static_cast<size_t>(budget));
      EXPECT_TRUE(IsBaselineWithoutApp5(file));
    }
  }
}

TEST(RoiToken, AutomaticModeChoosesBySize) {
  const int width = 480, height = 640;
  const std::vector<uint8_t> pixels = FacePicture(width, height, 1);
  struct Case {
    int32_t budget;
    int32_t method;
    std::vector<int32_t> first;  // qualities of the first encode
  };
  // The number of regions grows as the budget shrinks: 60000 bytes give one quality for the whole
  // image, 51200 and 25601 two regions, and 20000 three. The first encode shows the start
  // qualities of the class, one for each region with the background first.
  const Case cases[] = {{60000, 1, {90}}, {51200, 2, {24, 90}}, {25601, 2, {24, 90}}, {20000, 3, {16, 25, 75}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.budget);
    JPU jpu;
    Trace trace;
    // The object writes each encode's qualities to this vector, which must outlive the search.
    jpu.trace = &trace;
    jpu.SetImage(const_cast<uint8_t*>(pixels.data()), width, height, 1);
    uint8_t* out = nullptr;
    uint32_t size = 0;
    EXPECT_GT(jpu.FitAutoMemory(&out, &size, c.budget), 0);
    EXPECT_EQ(jpu.method, c.method);
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace[0], c.first);
    EXPECT_LT(size, static_cast<uint32_t>(c.budget));
    // During the search the object may work on other buffers, so the pointer is checked to be the
    // one that was set.
    EXPECT_EQ(jpu.pixels, pixels.data());  // the caller's pixels come back
    EXPECT_EQ(jpu.searchMosaic, nullptr);  // and the search's mosaic is gone
    std::free(out);
  }
}

// The Part's runs through the real codec: a 480 x 640 noise picture never
// fits these budgets, so each search walks its whole descent.
TEST(RoiToken, SearchesOverTheCodecWalkTheirRuns) {
  const int width = 480, height = 640;
  std::vector<uint8_t> noise(static_cast<size_t>(width) * height);
  uint32_t state = 5;
  for (auto& v : noise) {
    state = state * 1664525u + 1013904223u;
    v = static_cast<uint8_t>(state >> 24);
  }
  // Runs one search on a new object, so no unit, region or mosaic is carried over between the
  // three methods.
  auto run = [&](int method, int32_t budget, Trace* trace) {
    JPU jpu;
    jpu.trace = trace;
    jpu.SetImage(noise.data(), width, height, 1);
    uint8_t* out = nullptr;
    uint32_t size = 0;
    const int32_t q = method == 1 ? jpu.FitWholeMemory(&out, &size, budget)
                      : method == 2 ? jpu.FitRoi2Memory(&out, &size, budget)
                                    : jpu.FitRoi3Memory(&out, &size, budget);
    // In the memory form a size equal to the budget already counts as too large. The last encode
    // is still returned and owned by the caller.
    EXPECT_GE(size, static_cast<uint32_t>(budget));  // over budget, handed out all the same
    std::free(out);
    return q;
  };
  Trace whole, two, three;
  EXPECT_EQ(run(1, 1000, &whole), 1);
  Trace expectedWhole;
  // From 10 the step of 19 goes below the floor and is limited to 1, which ends the descent, so 1
  // appears once before the climb. The scripted run from 100 met 1 exactly and encoded it twice.
  for (int q : {90, 87, 82, 75, 66, 55, 42, 27, 10, 1, 2, 1}) expectedWhole.push_back({q});
  EXPECT_EQ(whole, expectedWhole);

  EXPECT_EQ(run(2, 10240, &two), 2);  // region class 2
  // The stages of the scripted search: six face steps, five for the background, 29 for the face
  // again and the final background step. Element 6 is therefore the first encode with a lowered
  // background.
  ASSERT_EQ(two.size(), 6u + 5u + 29u + 1u);
  EXPECT_EQ(two.front(), (std::vector<int32_t>{12, 70}));
  EXPECT_EQ(two[6], (std::vector<int32_t>{10, 60}));
  EXPECT_EQ(two.back(), (std::vector<int32_t>{1, 2}));

  EXPECT_EQ(run(3, 4096, &three), 1);  // region class 0
  EXPECT_EQ(three.front(), (std::vector<int32_t>{6, 16, 55}));
  EXPECT_EQ(three[3], (std::vector<int32_t>{4, 14, 51}));
  EXPECT_EQ(three.back(), (std::vector<int32_t>{1, 1, 1}));
}

// A search makes the mosaic once for all its region encodings; a region
// encoding on its own makes it for itself. Both give the same token.
TEST(RoiToken, RegionEncodingAloneGivesTheSearchsToken) {
  const int width = 240, height = 320;
  const std::vector<uint8_t> picture = FacePicture(width, height, 3);  // as stored: bottom row first
  for (int regions : {2, 3}) {
    SCOPED_TRACE(regions);
    // The search gets a copy of its own, so the original rows are still intact for the flip below.
    std::vector<uint8_t> rows = picture;
    JPU search;
    Trace trace;
    search.trace = &trace;
    search.SetImage(rows.data(), width, height, 3);
    uint8_t* token = nullptr;
    uint32_t tokenSize = 0;
    const int32_t quality = regions == 2 ? search.FitRoi2Memory(&token, &tokenSize, 6000)
                                         : search.FitRoi3Memory(&token, &tokenSize, 6000);
    ASSERT_GT(quality, 0);
    // With a single encode the search would never have reused its mosaic, and the comparison would
    // show nothing.
    ASSERT_GT(trace.size(), 1u);

    uint8_t* topDown = nullptr;
    // The search takes rows as stored, bottom first, and turns them itself. EncodeRoiMemory
    // encodes the rows in the order given, so they must be flipped beforehand.
    FlipRowsRgb(picture.data(), width, height, &topDown);
    JPU alone;
    alone.SetImage(topDown, width, height, 3);
    // The token handed out comes from the last encode, so the last recorded qualities reproduce
    // it.
    const std::vector<int32_t>& q = trace.back();
    if (regions == 2)
      alone.SetupRois2(q[0], q[1]);
    else
      alone.SetupRois3(q[0], q[1], q[2]);
    uint8_t* out = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(alone.EncodeRoiMemory(&out, &size));
    EXPECT_EQ(std::vector<uint8_t>(out, out + size), std::vector<uint8_t>(token, token + tokenSize));
    std::free(out);
    std::free(token);
    std::free(topDown);
  }
}

TEST(RoiToken, BudgetsThatCannotBeMetGiveTheLastTokenAndSuccess) {
  orvtest::Handle h;
  LoadFace(h, 240, 24);
  TempDir dir;
  // Small, zero and negative budgets are not errors: the search runs to its lowest qualities and
  // returns that token with success. A caller that needs the limit kept has to compare the size.
  for (int32_t budget : {100, 0, -7}) {
    for (int mode : {0, 1, 2, 3}) {
      SCOPED_TRACE(std::to_string(budget) + " mode " + std::to_string(mode));
      orvtest::Blob out;
      ASSERT_EQ(OrvWriteJpegROITokenMemory(h, &out, budget, mode), StatusOk);
      EXPECT_GT(out.b.length, 100);
      orvtest::Handle back;
      EXPECT_EQ(orvtest::ReadMemory(back, out.Bytes()), StatusOk);
      ASSERT_EQ(OrvWriteJpegROITokenFileA(h, dir.File("t.jpg").c_str(), budget, mode), StatusOk);
      EXPECT_GT(orvtest::ReadBytes(dir.File("t.jpg")).size(), 100u);
    }
  }
}

TEST(RoiToken, RefusedShapesDepthsAndModes) {
  TempDir dir;
  ResetTestCommon();
  orvtest::Handle h;
  orvtest::Blob out;
  EXPECT_EQ(OrvWriteJpegROITokenMemory(h, nullptr, 12000, 0), StatusBadArgument);
  EXPECT_EQ(OrvWriteJpegROITokenFileA(h, nullptr, 12000, 0), StatusBadArgument);
  EXPECT_EQ(OrvWriteJpegROITokenMemory(h, &out, 12000, 0), StatusRoiTokenFailed);  // empty image
  // The null arguments are rejected before anything needs releasing; the one release belongs to
  // the failed write of the empty image.
  EXPECT_EQ(TestCommon().releaseCalls, 1);

  struct Case {
    int width, height, bitCount, mode;
    uint32_t status;
  };
  // The height must be the width times 4 / 3, rounded. 481 gives 641.33 and so 641, 482 gives
  // 642.67 and so 643, while 480 needs exactly 640. Widths of 1 and 3 have a matching height but
  // are still refused; 4 x 5 is the smallest size accepted here.
  const Case cases[] = {
      {480, 640, 24, 4, StatusRoiTokenFailed},  {480, 640, 24, -1, StatusRoiTokenFailed},
      {480, 641, 24, 1, StatusRoiTokenFailed},  {481, 641, 8, 1, StatusOk},
      {482, 643, 8, 2, StatusOk},               {1, 1, 8, 1, StatusRoiTokenFailed},
      {3, 4, 24, 0, StatusRoiTokenFailed},      {4, 5, 24, 2, StatusOk},
      {8, 11, 8, 3, StatusOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " mode " + std::to_string(c.mode));
    const std::vector<uint8_t> p = FacePicture(c.width, c.height, c.bitCount / 8);
    ASSERT_EQ(OrvLoadRaw(h, p.data(), c.width, c.height, c.bitCount), StatusOk);
    orvtest::Blob token;
    EXPECT_EQ(OrvWriteJpegROITokenMemory(h, &token, 12000, c.mode), c.status);
    EXPECT_EQ(OrvWriteJpegROITokenFileA(h, dir.File("t.jpg").c_str(), 12000, c.mode), c.status);
  }
  // A 16-bit image of the right shape.
  CDibImage wide;
  // The shape and the mode are valid, so the depth is the one reason left for refusing. Unlike the
  // ordinary JPEG writer, the token writer makes no 24-bit copy.
  wide.Create(480, 640, 16, 1);
  uint8_t* buffer = nullptr;
  int32_t size = 0;
  EXPECT_EQ(wide.WriteRoiTokenMemory(&buffer, &size, 12000, 1), 0);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(wide.WriteRoiTokenFile(dir.File("w.jpg").c_str(), 12000, 1), 0);
}

TEST(RoiToken, UnwritablePaths) {
  orvtest::Handle h;
  LoadFace(h, 120, 8);
  TempDir dir;
  const std::string path = dir.File("missing/t.jpg");
  // The exact text also shows that the message is printed once, although a search can encode many
  // times: the first failure to open the path ends it.
  for (int mode : {1, 2, 3}) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(OrvWriteJpegROITokenFileA(h, path.c_str(), 12000, mode), StatusRoiTokenFailed);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "can't open " + path + "\n") << mode;
  }
  ::testing::internal::CaptureStderr();
  // Mode 0 returns the same status for the path but prints nothing, so a caller cannot rely on the
  // message.
  EXPECT_EQ(OrvWriteJpegROITokenFileA(h, path.c_str(), 12000, 0), StatusRoiTokenFailed);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(RoiToken, GreyAndColourTokens) {
  orvtest::Handle grey, colour;
  LoadFace(grey, 240, 8);
  // Pure red on the right shape: the token must decode red.
  std::vector<uint8_t> red(240 * 320 * 3, 0);
  // Sets the first sample of each pixel, as OrvLoadRaw takes R, G, B. A token coded with the order
  // reversed would come back blue.
  for (size_t i = 0; i < red.size(); i += 3) red[i] = 255;
  ASSERT_EQ(OrvLoadRaw(colour, red.data(), 240, 320, 24), StatusOk);
  orvtest::Blob g, c;
  ASSERT_EQ(OrvWriteJpegROITokenMemory(grey, &g, 8000, 2), StatusOk);
  ASSERT_EQ(OrvWriteJpegROITokenMemory(colour, &c, 8000, 2), StatusOk);
  orvtest::Handle gb, cb;
  ASSERT_EQ(orvtest::ReadMemory(gb, g.Bytes()), StatusOk);
  ASSERT_EQ(orvtest::ReadMemory(cb, c.Bytes()), StatusOk);
  EXPECT_EQ(orvtest::BitCountOf(gb), 8u);
  EXPECT_EQ(orvtest::BitCountOf(cb), 24u);
  const std::vector<uint8_t> px = orvtest::PixelsOf(cb);
  ASSERT_FALSE(px.empty());
  // The limits are wider than in the plain red round trip, since a token of 8000 bytes is coded
  // more coarsely.
  EXPECT_GE(px[0], 240);
  EXPECT_LE(px[1], 15);
  EXPECT_LE(px[2], 15);
}

}  // namespace
