// Hostile inputs: files that declare huge pictures or make a reader repeat
// its work end with their expected status, within the read's memory bound,
// and the bounded paths give the pixels the ordinary ones give.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/formats/image_test_files.h"
#include "tests/support/address_limit.h"
#include "tests/support/hostile_inputs.h"

namespace {

using namespace orvtest;

struct HostileCase {
  const char* name;
  std::vector<uint8_t> bytes;
  uint32_t status;
};

// Reads from memory and from a file: both give the case's status.
void ExpectStatus(const HostileCase& c) {
  SCOPED_TRACE(c.name);
  Handle fromMemory;
  EXPECT_EQ(ReadMemory(fromMemory, c.bytes), c.status);
  TempDir dir;
  WriteBytes(dir / "case", c.bytes);
  Handle fromFile;
  EXPECT_EQ(OrvReadImageFileA(fromFile, dir.File("case").c_str()), c.status);
}

// Every pixel byte equal to value (and at least one pixel).
bool AllBytesAre(HandleRecord* h, uint8_t value) {
  const std::vector<uint8_t> pixels = PixelsOf(h);
  return !pixels.empty() && std::all_of(pixels.begin(), pixels.end(), [&](uint8_t v) { return v == value; });
}

TEST(HostileJpeg, WorkingMemoryIsCappedWhateverTheFrameType) {
  const HostileCase cases[] = {
      {"progressive grey 46340 x 46340", JpegProgressiveGrey(46340, 46340), StatusReadFailed},
      {"progressive grey 20100 x 20100, just above the cap", JpegProgressiveGrey(20100, 20100), StatusReadFailed},
      {"baseline colour 26754 x 26754, first scan one component", JpegBaselineOneComponentScan(26754, 26754),
       StatusReadFailed},
      {"progressive grey 2000 x 2000", JpegProgressiveGrey(2000, 2000), StatusOk},
      {"baseline colour 2000 x 2000, first scan one component", JpegBaselineOneComponentScan(2000, 2000), StatusOk},
  };
  for (const HostileCase& c : cases) ExpectStatus(c);
}

TEST(HostileJpeg, ScansPastTheLimitAreNotDecoded) {
  // 100 scans read completely: the last one makes the picture brighter.
  Handle full;
  ASSERT_EQ(ReadMemory(full, JpegLastScanCounts(100)), StatusOk);
  const std::vector<uint8_t> decoded = PixelsOf(full);
  ASSERT_EQ(decoded.size(), 64u);
  EXPECT_GT(decoded[0], 150);
  EXPECT_TRUE(AllBytesAre(full, decoded[0]));
  // With 101 the last one is past the limit: the image is what the first 100 made.
  const std::vector<uint8_t> cut = JpegLastScanCounts(101);
  Handle fromMemory;
  ASSERT_EQ(ReadMemory(fromMemory, cut), StatusOk);
  EXPECT_TRUE(AllBytesAre(fromMemory, 128));
  TempDir dir;
  WriteBytes(dir / "cut.jpg", cut);
  Handle fromFile;
  ASSERT_EQ(OrvReadImageFileA(fromFile, dir.File("cut.jpg").c_str()), StatusOk);
  EXPECT_TRUE(AllBytesAre(fromFile, 128));

  const HostileCase many = {"2000 empty scans", JpegEmptyScans(1024, 1024, 2000), StatusOk};
  ExpectStatus(many);
}

// A row of a TIFF test picture: a few distinct samples, then a run of one
// value, all depending on the row.
std::vector<uint8_t> PictureRow(uint32_t y, uint32_t rowBytes) {
  std::vector<uint8_t> row(rowBytes, static_cast<uint8_t>(y * 7));
  for (uint32_t i = 0; i < 6 && i < rowBytes; ++i) row[i] = static_cast<uint8_t>(y + 40 * i);
  return row;
}

TEST(HostileTiff, StripsAboveTheBufferBoundReadAsSmallStripsDo) {
  struct Shape {
    const char* name;
    uint32_t width, height, rowsPerStrip;
    uint16_t photometric, samples;
  };
  // Strips above 64 MiB, a shorter last strip, strides with padding.
  const Shape shapes[] = {
      {"grey", 8201, 8300, 8200, 1, 1},
      {"WhiteIsZero", 8201, 8300, 8200, 0, 1},
      {"RGB", 4099, 5600, 5500, 2, 3},
  };
  for (const Shape& s : shapes) {
    SCOPED_TRACE(s.name);
    const auto row = [&](uint32_t y) { return PictureRow(y, s.width * s.samples); };
    Handle large;
    Handle small;
    ASSERT_EQ(ReadMemory(large, TiffPackBitsStrips(s.width, s.height, s.photometric, s.samples, s.rowsPerStrip, row)),
              StatusOk);
    ASSERT_EQ(ReadMemory(small, TiffPackBitsStrips(s.width, s.height, s.photometric, s.samples, 16, row)), StatusOk);
    const std::vector<uint8_t> pixels = PixelsOf(large);
    EXPECT_TRUE(pixels == PixelsOf(small));
    // Row 1's first sample, as OrvGetImageBuffer gives it (R, G, B or grey).
    const size_t second = size_t{s.width} * s.samples;
    EXPECT_EQ(pixels[second], s.photometric == 0 ? 255 - 1 : 1);
  }
  const HostileCase zeros = {"Deflate, one strip of 72 MB", TiffDeflateZeros(9000, 8000, true), StatusOk};
  ExpectStatus(zeros);
  Handle white;
  ASSERT_EQ(ReadMemory(white, zeros.bytes), StatusOk);
  EXPECT_TRUE(AllBytesAre(white, 255));
}

TEST(HostileTiff, TagValuesOfTheFirstDirectoryAreBounded) {
  const HostileCase cases[] = {
      {"16 tags on one 1 MiB blob", TiffTagsOnOneBlob(16, 1 << 20), StatusOk},
      {"17 tags on one 1 MiB blob", TiffTagsOnOneBlob(17, 1 << 20), StatusReadFailed},
      {"4000 tags on one 1 MB blob", TiffTagsOnOneBlob(4000, 1000000), StatusReadFailed},
      {"BigTIFF, 16 tags on one 1 MiB blob", TiffTagsOnOneBlob(16, 1 << 20, true), StatusOk},
      {"BigTIFF, 17 tags on one 1 MiB blob", TiffTagsOnOneBlob(17, 1 << 20, true), StatusReadFailed},
  };
  for (const HostileCase& c : cases) ExpectStatus(c);
}

TEST(HostileGif, ImagesOffTheScreenAreSteppedOver) {
  Handle tiny;
  ASSERT_EQ(ReadMemory(tiny, GifLongRuns(1, 1, 65535, 65535, 2)), StatusOk);
  EXPECT_EQ(WidthOf(tiny), 1u);
  EXPECT_TRUE(AllBytesAre(tiny, 255));
  Handle strip;
  ASSERT_EQ(ReadMemory(strip, GifLongRuns(300, 2, 65535, 65535, 1)), StatusOk);
  EXPECT_TRUE(AllBytesAre(strip, 255));
}

// Each shape at full size in a child process whose address space may grow
// by 3 GB: the bound of any read (the 2 GiB store cap and working memory).
TEST(HostileInputs, EveryShapeReadsWithinTheMemoryBound) {
  ORV_SKIP_UNLESS_ADDRESS_LIMIT();
#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const HostileCase cases[] = {
      {"JPEG progressive grey 46340 x 46340", JpegProgressiveGrey(46340, 46340), StatusReadFailed},
      {"JPEG baseline colour 26754 x 26754", JpegBaselineOneComponentScan(26754, 26754), StatusReadFailed},
      {"JPEG 2000 empty scans 16384 x 16384", JpegEmptyScans(16384, 16384, 2000), StatusOk},
      {"TIFF Deflate strip 46340 x 46340", TiffDeflateZeros(46340, 46340), StatusOk},
      {"TIFF 4000 tags on one 1 MB blob", TiffTagsOnOneBlob(4000, 1000000), StatusReadFailed},
      {"GIF two 65535 x 65535 images on a 1 x 1 screen", GifLongRuns(1, 1, 65535, 65535, 2), StatusOk},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(ExitUnderAddressLimit(uint64_t{3} << 30, [&] {
                  Handle h;
                  return ReadMemory(h, c.bytes) == c.status;
                }),
                ::testing::ExitedWithCode(0), "");
  }
#endif
}

}  // namespace
