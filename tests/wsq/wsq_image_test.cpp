// CDibImage's WSQ reader and writers and the two WSQ writer exports.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "include/orvimage.h"
#include "src/formats/wsq/wsq.h"
#include "src/image/dib_image.h"
#include "tests/support/platform_skip.h"
#include "tests/support/test_common.h"
#include "tests/wsq/wsq_test_support.h"

namespace {

using wsq_test::GreyImage;

// A print whose top quarter is dark: shows which way up rows travel.
GreyImage MarkedPrint() {
  // The pixels are top-down and packed, so row y starts at y * 160. Rows 0 to 29 of 120 become a
  // flat 20, far darker than SyntheticPrint's background of about 225.
  GreyImage image = wsq_test::SyntheticPrint(160, 120);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 160; ++x) image.pixels[static_cast<size_t>(y) * 160 + x] = 20;
  return image;
}

// Returns an empty vector when the writer reports failure. The writer hands over a malloc-style
// buffer, which is copied and then freed here; out starts null so that the free is harmless if
// nothing was allocated.
std::vector<uint8_t> EncodeImage(CDibImage& image, float ratio) {
  uint8_t* out = nullptr;
  int32_t size = -1;
  std::vector<uint8_t> stream;
  if (image.WriteWsqMemory(&out, &size, ratio)) stream.assign(out, out + size);
  std::free(out);
  return stream;
}

// Mean of image row y (0 = top) of an 8-bit image.
double RowMean(const CDibImage& image, int y) {
  // The DIB keeps its rows bottom-up, so the row counted from the top has to be mirrored: with
  // height 120, y = 0 reads stored row 119 and y = 119 reads stored row 0.
  const uint8_t* row = image.bits + static_cast<size_t>(image.GetHeight() - 1 - y) * image.Stride();
  double sum = 0.0;
  for (int x = 0; x < image.GetWidth(); ++x) sum += row[x];
  return sum / image.GetWidth();
}

using orvtest::TempDir;

// MarkedPrint through CDibImage's memory writer at ratio 15.
std::vector<uint8_t> MarkedStream() {
  const GreyImage marked = MarkedPrint();
  CDibImage image;
  // A failed load gives an empty stream, which callers must check before using it.
  if (image.LoadPixels(marked.pixels.data(), 160, 120, 8, 1) == 0) return {};
  return EncodeImage(image, 15.0f);
}

TEST(WsqImage, WritesTopRowFirstAndReadsBack) {
  const std::vector<uint8_t> stream = MarkedStream();
  // Both EncodeImage and wsq_test::Encode give an empty vector on failure, so without this check
  // two failures would compare equal below.
  ASSERT_FALSE(stream.empty());
  // The stream holds the rows top-down: it equals the encoder's output for the packed rows.
  EXPECT_EQ(stream, wsq_test::Encode(MarkedPrint(), 15.0f).stream);

  CDibImage read;
  ASSERT_TRUE(read.ReadWsqMemory(stream.data(), static_cast<int32_t>(stream.size())));
  EXPECT_EQ(read.GetWidth(), 160);
  EXPECT_EQ(read.GetHeight(), 120);
  EXPECT_EQ(read.GetBitCount(), 8);
  ASSERT_NE(read.palette, nullptr);
  // The reader has to supply an identity grey ramp, so that a pixel's index is also its grey
  // level.
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(read.palette[i].rgbRed, i);
    EXPECT_EQ(read.palette[i].rgbGreen, i);
    EXPECT_EQ(read.palette[i].rgbBlue, i);
  }
  // Row 5 lies in the dark band and row 110 in the light lower part. If the reader flipped the
  // image, row 5 would show source row 114 and row 110 would show source row 9, and both checks
  // would fail. The compression is lossy, so these are thresholds, not exact values.
  EXPECT_LT(RowMean(read, 5), 40.0);
  EXPECT_GT(RowMean(read, 110), 150.0);
  // The exact comparison is with the decoder's own top-down output rather than the source pixels,
  // which a lossy stream does not restore. Row y of that output must sit in stored row 119 - y.
  const wsq_test::Decoded direct = wsq_test::Decode(stream);
  for (int y = 0; y < 120; ++y)
    ASSERT_EQ(0, std::memcmp(read.bits + static_cast<size_t>(119 - y) * read.Stride(), &direct.image.pixels[static_cast<size_t>(y) * 160], 160));
}

TEST(WsqImage, FailedReadsLeaveTheImage) {
  const std::vector<uint8_t> stream = MarkedStream();
  // An empty stream would make the cut one empty too, and the truncation case would then test
  // nothing.
  ASSERT_FALSE(stream.empty());
  const std::vector<uint8_t> cut(stream.begin(), stream.begin() + static_cast<long>(stream.size() / 2));
  // One image goes through all three failed reads, so the final check shows that none of them left
  // a header behind.
  CDibImage read;
  EXPECT_FALSE(read.ReadWsqMemory(cut.data(), static_cast<int32_t>(cut.size())));
  EXPECT_FALSE(read.ReadWsqMemory(stream.data(), 0));
  EXPECT_FALSE(read.ReadWsqMemory(nullptr, 10));
  EXPECT_EQ(read.header, nullptr);
}

TEST(WsqImage, ReadsFiles) {
  TempDir folder;
  const GreyImage marked = MarkedPrint();
  const wsq_test::Encoded e = wsq_test::Encode(marked, 15.0f);
  ASSERT_EQ(e.code, 0);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool ok;
  };
  const Case cases[] = {
      {"stream", e.stream, true},
      {"empty file", {}, false},
      {"not a stream", {'B', 'M', 1, 2, 3}, false},
  };
  for (const Case& c : cases) {
    // Every case reuses the same name; opening with "wb" drops the bytes of the case before.
    const std::string path = folder.File("in.wsq");
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!c.bytes.empty()) std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
    std::fclose(f);
    f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::fseek(f, 3, SEEK_SET);  // the reader reads from the start whatever the position
    CDibImage read;
    // The reader does not close the file: it stays the caller's, and is closed right after.
    EXPECT_EQ(read.ReadWsqFile(f), c.ok) << c.name;
    std::fclose(f);
    if (c.ok) {
      EXPECT_EQ(read.GetWidth(), 160);
      EXPECT_EQ(read.GetHeight(), 120);
    }
  }
  const std::string corpus = wsq_test::CorpusPath("jnbis/sample.wsq");
  FILE* f = std::fopen(corpus.c_str(), "rb");
  // The generated cases above have already run by now, so a missing corpus skips just the real
  // sample.
  if (f == nullptr) GTEST_SKIP() << "WSQ corpus not found under " << orvtest::CorpusDir();
  CDibImage read;
  EXPECT_TRUE(read.ReadWsqFile(f));
  std::fclose(f);
  EXPECT_EQ(read.GetWidth(), 545);
  EXPECT_EQ(read.GetHeight(), 622);
  EXPECT_EQ(read.GetBitCount(), 8);
}

// Images that are not 8-bit are written as their 8-bit grey copy.
TEST(WsqImage, OtherDepthsWriteTheirGreyCopy) {
  const GreyImage marked = MarkedPrint();
  std::vector<uint8_t> colour(marked.pixels.size() * 3);
  // The three channels differ, so a mix-up of their order changes the grey result. A source value
  // of 20 gives blue 20, green 10 and red 235.
  for (size_t i = 0; i < marked.pixels.size(); ++i) {
    colour[3 * i] = marked.pixels[i];                                   // blue
    colour[3 * i + 1] = static_cast<uint8_t>(marked.pixels[i] / 2);      // green
    colour[3 * i + 2] = static_cast<uint8_t>(255 - marked.pixels[i]);    // red
  }
  CDibImage image;
  ASSERT_NE(image.LoadPixels(colour.data(), 160, 120, 24, 1), 0);
  // The expected grey uses 16-bit fixed-point weights that add up to 65536, so white stays 255.
  // For blue 20, green 10, red 235 the sum is 5138945, and shifting right by 16 gives 78; with red
  // and blue swapped it would be 38.
  GreyImage grey{160, 120, std::vector<uint8_t>(marked.pixels.size())};
  for (size_t i = 0; i < grey.pixels.size(); ++i)
    grey.pixels[i] = static_cast<uint8_t>((19595u * colour[3 * i + 2] + 38470u * colour[3 * i + 1] + 7471u * colour[3 * i]) >> 16);
  EXPECT_EQ(EncodeImage(image, 15.0f), wsq_test::Encode(grey, 15.0f).stream);
  // A 1-bit image through its palette colours.
  std::vector<uint8_t> bitRows(static_cast<size_t>(160) * 120, 0);
  // Source rows are 160 bytes apart although 160 one-bit pixels fill just the first 20 bytes; x /
  // 8 runs from 0 to 19 and the rest stays zero.
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; x += 8) bitRows[static_cast<size_t>(y) * 160 + x / 8] = (y / 10) % 2 ? 0xF0 : 0x0F;
  CDibImage bilevel;
  ASSERT_NE(bilevel.LoadPixels(bitRows.data(), 160, 120, 1, 1), 0);
  // The palette must be set before encoding, because the grey copy takes its values from the
  // palette colours.
  ASSERT_NE(bilevel.SetPalette(nullptr), 0);  // black and white
  // The same pattern as full bytes, with the highest bit leftmost. Row 0 holds 0x0F, so pixels 0
  // to 3 are black and 4 to 7 white; row 10 holds 0xF0 and is the reverse.
  GreyImage bars{160, 120, std::vector<uint8_t>(size_t{160} * 120)};
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x) bars.pixels[static_cast<size_t>(y) * 160 + x] = ((y / 10) % 2 ? x % 8 < 4 : x % 8 >= 4) ? 255 : 0;
  EXPECT_EQ(EncodeImage(bilevel, 5.0f), wsq_test::Encode(bars, 5.0f).stream);
}

TEST(WsqImage, WriterFailures) {
  CDibImage empty;
  uint8_t* out = nullptr;
  // Starting at -1 shows that a failed write itself sets the size to 0.
  int32_t size = -1;
  EXPECT_FALSE(empty.WriteWsqMemory(&out, &size, 15.0f));
  EXPECT_EQ(size, 0);
  EXPECT_EQ(out, nullptr);
  const GreyImage marked = MarkedPrint();
  CDibImage image;
  ASSERT_NE(image.LoadPixels(marked.pixels.data(), 160, 120, 8, 1), 0);
  // The earlier failure left 0 here, so the marker value has to be restored before the next check.
  size = -1;
  EXPECT_FALSE(image.WriteWsqMemory(&out, &size, 50.01f));
  EXPECT_EQ(size, 0);
  EXPECT_FALSE(image.WriteWsqMemory(&out, nullptr, 0.99f));
  TempDir folder;
  EXPECT_EQ(image.WriteWsqFile(folder.File("bad.wsq").c_str(), 0.99f), 0);
  // A refused ratio must not leave an empty or partial file behind.
  EXPECT_FALSE(std::filesystem::exists(folder.File("bad.wsq")));
  EXPECT_EQ(image.WriteWsqFile(folder.File("no/such/folder.wsq").c_str(), 15.0f), 0);
  // The file writer returns 1 for success and 0 for failure, unlike the exports below, which
  // return status codes.
  EXPECT_EQ(image.WriteWsqFile(folder.File("good.wsq").c_str(), 15.0f), 1);
  EXPECT_EQ(wsq_test::ReadBytes(folder.File("good.wsq")), EncodeImage(image, 15.0f));
}

// Gives each export test a fresh handle holding the marked print, and the stream expected at ratio
// 15. That stream comes straight from the encoder, so it does not depend on the image class under
// test.
class WsqExports : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetTestCommon();
    ASSERT_EQ(OrvCreateImageHandle(&handle), StatusOk);
    const GreyImage marked = MarkedPrint();
    ASSERT_EQ(OrvLoadRaw(handle, marked.pixels.data(), 160, 120, 8), StatusOk);
    expected = wsq_test::Encode(marked, 15.0f).stream;
  }
  void TearDown() override {
    OrvDestroyImageHandle(handle);
    ResetTestCommon();
  }
  // Starts null because TearDown runs even when an assertion stops SetUp early.
  HandleRecord* handle = nullptr;
  std::vector<uint8_t> expected;
};

TEST_F(WsqExports, MemoryWriter) {
  DataBlob blob{0, nullptr};
  ASSERT_EQ(OrvWriteWsqMemory(handle, &blob, 15.0f), StatusOk);
  EXPECT_EQ(std::vector<uint8_t>(blob.data, blob.data + blob.length), expected);
  // On success the writer allocates the blob once and does not release it; that is left to the
  // caller, as done below once the bytes have been compared.
  EXPECT_EQ(TestCommon().allocateCalls, 1);
  EXPECT_EQ(TestCommon().releaseCalls, 0);
  OrvBlobRelease(&blob);

  // Counting restarts so that the figures below cover just the two refused ratios: one release for
  // each call and no allocation.
  ResetTestCommon();
  for (float ratio : {0.99f, 50.01f}) EXPECT_EQ(OrvWriteWsqMemory(handle, &blob, ratio), StatusWsqFailed);
  EXPECT_EQ(TestCommon().releaseCalls, 2);
  EXPECT_EQ(TestCommon().allocateCalls, 0);

  ResetTestCommon();
  // An allocation error must reach the caller unchanged, not turned into StatusWsqFailed.
  TestCommon().failAllocationWith = 0xC1010099u;
  EXPECT_EQ(OrvWriteWsqMemory(handle, &blob, 15.0f), 0xC1010099u);

  EXPECT_EQ(OrvWriteWsqMemory(handle, nullptr, 15.0f), StatusBadArgument);
  EXPECT_EQ(OrvWriteWsqMemory(nullptr, &blob, 15.0f), StatusBadArgument);
  // The tag is changed in a copy, so the real handle stays valid for the calls that follow and for
  // TearDown.
  HandleRecord broken = *handle;
  broken.item[0].tag = 1;
  EXPECT_EQ(OrvWriteWsqMemory(&broken, &blob, 15.0f), StatusBadHandle);
  // A valid handle without an image counts as a failed encode, not as a bad handle or argument.
  HandleRecord* empty = nullptr;
  ASSERT_EQ(OrvCreateImageHandle(&empty), StatusOk);
  EXPECT_EQ(OrvWriteWsqMemory(empty, &blob, 15.0f), StatusWsqFailed);
  OrvDestroyImageHandle(empty);
}

TEST_F(WsqExports, FileWriter) {
  TempDir folder;
  const std::string path = folder.File("out.wsq");
  ASSERT_EQ(OrvWriteWsqFileA(handle, path.c_str(), 15.0f), StatusOk);
  EXPECT_EQ(wsq_test::ReadBytes(path), expected);
  EXPECT_EQ(OrvWriteWsqFileA(handle, folder.File("fail.wsq").c_str(), 50.01f), StatusWsqFailed);
  EXPECT_FALSE(std::filesystem::exists(folder.File("fail.wsq")));
  EXPECT_EQ(OrvWriteWsqFileA(handle, nullptr, 15.0f), StatusBadArgument);
  EXPECT_EQ(OrvWriteWsqFileA(nullptr, path.c_str(), 15.0f), StatusBadArgument);
}

// A device that is always full: a small stream stays in the stream's buffer
// until the close fails, a large one makes the write itself come up short.
// Either is a failed write.
TEST_F(WsqExports, FileWriterReportsAFullDisk) {
  ORV_SKIP_UNLESS_LINUX("the always-full device /dev/full");
  EXPECT_EQ(OrvWriteWsqFileA(handle, "/dev/full", 15.0f), StatusWsqFailed);
  const GreyImage large = wsq_test::SyntheticPrint(600, 600);
  // Makes sure the stream is over 65536 bytes, so that it outgrows the file buffer and the write
  // fails before the close does.
  ASSERT_GT(wsq_test::Encode(large, 2.0f).stream.size(), size_t{1} << 16);
  // This replaces the print loaded by SetUp, so expected no longer matches the handle from here
  // on.
  ASSERT_EQ(OrvLoadRaw(handle, large.pixels.data(), 600, 600, 8), StatusOk);
  EXPECT_EQ(OrvWriteWsqFileA(handle, "/dev/full", 2.0f), StatusWsqFailed);
}

}  // namespace
