/*
 * Checks JPEG writing and reading from three sides: the exact markers in the stream, round trips
 * through CDibImage and the exported Orv functions, and agreement with djpeg, cjpeg and Pillow.
 * The tests build a picture with LoadPicture, encode it with WriteJpeg and then either walk the
 * segments with FindMarker or decode into a second image and compare samples. Because the codec is
 * lossy, round trips are judged by a mean error, while comparisons between two encodings or with
 * djpeg demand equal bytes. Peer tests skip themselves when their tool is absent, so a passing run
 * may have covered less than the whole list.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "src/image/dib_image.h"
#include "tests/formats/image_test_files.h"
#include "tests/support/peer_decode.h"
#include "tests/support/test_common.h"

namespace {

using orvtest::MaxDifference;
using orvtest::Pnm;
using orvtest::ReadPnm;
using orvtest::TempDir;
using orvtest::TopDown;

// Wraps the member writer in the pointer-and-count callback that WrittenBytes takes, so that whole
// streams can be compared as vectors. The image is passed by reference and tests encode it several
// times in a row, so they also depend on writing leaving it unchanged.
std::vector<uint8_t> WriteJpeg(CDibImage& image, int32_t quality) {
  return orvtest::WrittenBytes([&](uint8_t** b, int32_t* n) { return image.WriteJpegMemory(b, n, quality); });
}

// An image of the test picture loaded through OrvLoadRaw's path.
void LoadPicture(CDibImage& image, int width, int height, int bitCount) {
  // The channel count is bitCount / 8, so 8 gives one channel and 24 gives three. Other depths
  // have no picture here and are filled by hand in the test that needs them.
  const std::vector<uint8_t> rgb = orvtest::TestPicture(width, height, bitCount / 8);
  std::vector<uint8_t> bgr = rgb;
  // LoadPixels gets its colour samples as B, G, R while the test picture is R, G, B, so the outer
  // two samples of each pixel change places. Grey has one sample and stays as it is.
  if (bitCount == 24)
    for (size_t i = 0; i + 2 < bgr.size(); i += 3) std::swap(bgr[i], bgr[i + 2]);
  image.LoadPixels(bgr.data(), width, height, bitCount, 1);
}

// Averages the absolute sample differences: {10, 20} against {13, 19} gives (3 + 1) / 2 = 2. The
// loop runs over a and indexes b with the same counter, so b must be at least as long. An empty a
// gives 0, which would pass an upper bound, so callers check sizes first where that matters.
double MeanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += std::abs(a[i] - b[i]);
  return a.empty() ? 0 : sum / static_cast<double>(a.size());
}

// Offset of the first marker `code` in the stream (after SOI), or -1.
long FindMarker(const std::vector<uint8_t>& jpeg, uint8_t code) {
  // Offset 2 is just past the two SOI bytes, which carry no length field and so cannot be stepped
  // over like the segments after them.
  size_t at = 2;
  // Four bytes must remain because the step below reads the marker and its two length bytes. A
  // byte other than 0xFF means the walk is no longer at a segment start.
  while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
    // The match is tested before the stop at SOS, so a search for 0xDA itself succeeds; the
    // truncation test relies on that.
    if (jpeg[at + 1] == code) return static_cast<long>(at);
    // Entropy-coded data follows the scan header and has no segment lengths, so the walk cannot go
    // on past it.
    if (jpeg[at + 1] == 0xDA) return -1;
    // The big-endian length counts its own two bytes but not the marker, hence the extra 2. The
    // JFIF segment at 2 has length 0x0010, so the next one starts at 2 + 2 + 16 = 20.
    at += 2 + (jpeg[at + 2] << 8 | jpeg[at + 3]);
  }
  return -1;
}

TEST(JpegWriter, MarkersInOrderWithVelkoraAfterJfif) {
  for (int bitCount : {8, 24}) {
    CDibImage image;
    LoadPicture(image, 9, 7, bitCount);
    const std::vector<uint8_t> jpeg = WriteJpeg(image, 75);
    // Guards the fixed offsets below: the second comparison reads 13 bytes from offset 20, up to
    // offset 33.
    ASSERT_GT(jpeg.size(), 40u);
    const uint8_t start[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0};
    EXPECT_EQ(std::memcmp(jpeg.data(), start, sizeof start), 0);
    // The length 9 is two length bytes plus seven letters, so the name has no terminating zero.
    // The last two bytes are the DQT marker, which proves that nothing stands between this segment
    // and the tables.
    const uint8_t app5[] = {0xFF, 0xE5, 0x00, 0x09, 'V', 'e', 'l', 'k', 'o', 'r', 'a', 0xFF, 0xDB};
    EXPECT_EQ(std::memcmp(jpeg.data() + 20, app5, sizeof app5), 0);
    EXPECT_EQ(jpeg[jpeg.size() - 2], 0xFF);
    EXPECT_EQ(jpeg[jpeg.size() - 1], 0xD9);
  }
}

// Qualities outside 1 to 100 must give the same bytes as the nearest limit, and neighbouring
// qualities inside the range must stay distinct.
TEST(JpegWriter, QualityIsLimitedAndLowQualitiesGiveExtendedFrames) {
  CDibImage image;
  LoadPicture(image, 33, 17, 24);
  EXPECT_EQ(WriteJpeg(image, 0), WriteJpeg(image, 1));
  EXPECT_EQ(WriteJpeg(image, -50), WriteJpeg(image, 1));
  EXPECT_EQ(WriteJpeg(image, 150), WriteJpeg(image, 100));
  EXPECT_NE(WriteJpeg(image, 50), WriteJpeg(image, 51));
  // Quality 23 scales libjpeg's standard tables by 5000 / 23 = 217 percent, which takes the
  // largest luminance entry from 121 to 263. That needs 16-bit entries and so an extended frame,
  // SOF1. Quality 24 gives 208 percent and 252, which still fits the 8-bit entries of a baseline
  // frame, SOF0.
  const std::vector<uint8_t> q23 = WriteJpeg(image, 23), q24 = WriteJpeg(image, 24);
  EXPECT_GT(FindMarker(q23, 0xC1), 0);
  EXPECT_EQ(FindMarker(q23, 0xC0), -1);
  EXPECT_GT(FindMarker(q24, 0xC0), 0);
  EXPECT_EQ(FindMarker(q24, 0xC1), -1);
}

// Write and read back at 8 and 24 bits, widths that need row padding: same
// size and depth, pixels close, the top row first.
TEST(JpegRoundTrip, GreyAndColourOddSizes) {
  for (int bitCount : {8, 24}) {
    // DIB rows are padded to multiples of four bytes. At 24 bits a width of 17 has 51 bytes stored
    // in 52, and 127 has 381 stored in 384, so a stride mistake would shift the later rows.
    for (auto [w, h] : {std::pair{1, 1}, {2, 1}, {17, 9}, {33, 40}, {127, 64}}) {
      SCOPED_TRACE(std::to_string(bitCount) + " bits " + std::to_string(w) + "x" + std::to_string(h));
      CDibImage image;
      LoadPicture(image, w, h, bitCount);
      const std::vector<uint8_t> jpeg = WriteJpeg(image, 95);
      CDibImage back;
      ASSERT_EQ(back.ReadMemory(jpeg.data(), static_cast<int32_t>(jpeg.size())), 1);
      EXPECT_EQ(back.sourceFormat, kFormatJpeg);
      EXPECT_EQ(back.sourceColorSpace, bitCount == 8 ? kColorSpaceGray : kColorSpaceYCbCr);
      ASSERT_EQ(back.GetWidth(), w);
      ASSERT_EQ(back.GetHeight(), h);
      ASSERT_EQ(back.GetBitCount(), bitCount);
      if (bitCount == 8) {
        // An 8-bit result needs a grey ramp as its palette; one entry away from both ends stands
        // for it.
        EXPECT_EQ(back.palette[200].rgbRed, 200);
      }
      EXPECT_LT(MeanDifference(TopDown(back), TopDown(image)), 3.0);
    }
  }
}

TEST(JpegRoundTrip, PureRedStaysRed) {
  CDibImage image;
  image.Create(16, 16, 24, 1);
  // A 16-pixel row takes 48 bytes, a multiple of four, so there is no padding and one running
  // index reaches each pixel. Only the red byte is written; blue and green keep what Create left
  // there.
  for (int i = 0; i < 16 * 16; ++i) image.bits[3 * i + 2] = 0xFF;  // B, G, R = 00 00 FF
  const std::vector<uint8_t> jpeg = WriteJpeg(image, 90);
  CDibImage back;
  ASSERT_EQ(back.ReadJpegMemory(jpeg.data(), static_cast<int32_t>(jpeg.size())), 1);
  // Colour conversion and quantisation may move the values slightly. With red and blue exchanged
  // anywhere on the way, the 255 would show up in the first byte and fail here.
  EXPECT_LE(back.bits[0], 3);
  EXPECT_LE(back.bits[1], 3);
  EXPECT_GE(back.bits[2], 250);
}

TEST(JpegWriter, OtherDepthsGoThroughA24BitCopy) {
  for (int bitCount : {1, 4, 16, 32}) {
    SCOPED_TRACE(bitCount);
    CDibImage image;
    image.Create(10, 4, bitCount, 1);
    // Fills the stored bytes through biSizeImage, row padding included, so the same loop serves
    // all four depths without knowing their pixel layout.
    for (uint32_t i = 0; i < image.header->biSizeImage; ++i) image.bits[i] = static_cast<uint8_t>(i * 13);
    const std::vector<uint8_t> jpeg = WriteJpeg(image, 90);
    // The conversion to 24 bits must happen on a copy, so the caller's image still has its own
    // depth after writing.
    EXPECT_EQ(image.GetBitCount(), bitCount);
    CDibImage back;
    ASSERT_EQ(back.ReadJpegMemory(jpeg.data(), static_cast<int32_t>(jpeg.size())), 1);
    EXPECT_EQ(back.GetBitCount(), 24);
    // Converting a copy explicitly and encoding it must give the same bytes, which ties the
    // writer's internal conversion to ConvertTo24.
    CDibImage expected(image);
    ASSERT_EQ(expected.ConvertTo24(), 1);
    EXPECT_EQ(jpeg, WriteJpeg(expected, 90));
  }
}

TEST(JpegWriter, EightBitImagesAreWrittenAsTheirIndices) {
  CDibImage image;
  LoadPicture(image, 16, 8, 8);
  const std::vector<uint8_t> ramp = WriteJpeg(image, 90);
  // RGBQUAD is ordered blue, green, red, so index 10 now means a colour with red 255 and green
  // 245. The stream must not change, because the 8-bit writer encodes the index 10 itself as a
  // grey level and ignores the palette.
  for (int i = 0; i < 256; ++i) image.palette[i] = RGBQUAD{0, static_cast<BYTE>(255 - i), 255, 0};
  EXPECT_EQ(WriteJpeg(image, 90), ramp);
}

TEST(JpegWriter, FailuresLeaveTheImageAndReportZero) {
  TempDir dir;
  CDibImage empty;
  // The pointer and count start with values a failed call could not produce by accident, so the
  // checks below show that both were actually cleared.
  uint8_t* buffer = reinterpret_cast<uint8_t*>(1);
  int32_t size = 5;
  EXPECT_EQ(empty.WriteJpegMemory(&buffer, &size, 75), 0);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(empty.WriteJpegFile(dir.File("e.jpg").c_str(), 75), 0);

  CDibImage image;
  LoadPicture(image, 64, 64, 24);
  EXPECT_EQ(image.WriteJpegFile(dir.File("missing/a.jpg").c_str(), 75), 0);
  // A destination that fails: the library's write error unwinds to the writer.
  EXPECT_EQ(image.WriteJpegFile("/dev/full", 75), 0);
  EXPECT_EQ(image.WriteJpegMemory(&buffer, nullptr, 75), 1);  // the count is optional
  // The encoded block belongs to the caller and is released with free, also when no count was
  // asked for.
  std::free(buffer);
  // A 16-bit image fails the same way through its copy.
  CDibImage wide;
  wide.Create(64, 64, 16, 1);
  EXPECT_EQ(wide.WriteJpegFile("/dev/full", 75), 0);
  EXPECT_EQ(wide.GetBitCount(), 16);
}

TEST(JpegExports, WritersOnTheFramePatterns) {
  orvtest::Handle h;
  orvtest::Blob out;
  TempDir dir;
  ResetTestCommon();
  EXPECT_EQ(OrvWriteJpegMemory(h, nullptr, 75), StatusBadArgument);
  EXPECT_EQ(OrvWriteJpegMemory(h, &out, 75), StatusJpegFailed);
  // Counted over both calls above since the reset: the null argument and the empty image together
  // cause a single release.
  EXPECT_EQ(TestCommon().releaseCalls, 1);
  EXPECT_EQ(OrvWriteJpegFileA(h, nullptr, 75), StatusBadArgument);
  EXPECT_EQ(OrvWriteJpegFileA(h, dir.File("e.jpg").c_str(), 75), StatusJpegFailed);

  const std::vector<uint8_t> rgb = orvtest::TestPicture(31, 20, 3);
  ASSERT_EQ(OrvLoadRaw(h, rgb.data(), 31, 20, 24), StatusOk);
  // Makes the host's allocation fail with this status, which must reach the caller unchanged
  // instead of turning into the general JPEG status. The reset afterwards clears the fault and the
  // release count.
  TestCommon().failAllocationWith = 0xC1CC0002u;
  EXPECT_EQ(OrvWriteJpegMemory(h, &out, 75), 0xC1CC0002u);
  ResetTestCommon();
  ASSERT_EQ(OrvWriteJpegMemory(h, &out, 75), StatusOk);
  EXPECT_EQ(TestCommon().releaseCalls, 0);
  ASSERT_EQ(OrvWriteJpegFileA(h, dir.File("a.jpg").c_str(), 75), StatusOk);
  EXPECT_EQ(orvtest::ReadBytes(dir.File("a.jpg")), out.Bytes());
  EXPECT_EQ(OrvWriteJpegFileA(h, "/dev/full", 75), StatusJpegFailed);

  orvtest::Handle back;
  ASSERT_EQ(OrvReadImageFileA(back, dir.File("a.jpg").c_str()), StatusOk);
  EXPECT_EQ(orvtest::WidthOf(back), 31u);
  EXPECT_EQ(orvtest::HeightOf(back), 20u);
  // The pixels are compared with the array given to OrvLoadRaw without any reordering, so the
  // exports must return them top-down in R, G, B order.
  EXPECT_LT(MeanDifference(orvtest::PixelsOf(back), rgb), 4.0);
}

TEST(JpegReader, TruncatedData) {
  CDibImage image;
  LoadPicture(image, 64, 48, 24);
  const std::vector<uint8_t> jpeg = WriteJpeg(image, 90);
  const long scan = FindMarker(jpeg, 0xDA);
  ASSERT_GT(scan, 0);
  CDibImage back;
  // Cut in the middle of the scan: the rest decodes as the library fills it,
  // and its premature-end warning is not printed.
  const size_t cut = static_cast<size_t>(scan) + (jpeg.size() - static_cast<size_t>(scan)) / 2;
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  CDibImage failed;
  // The first 30 bytes end inside the APP5 segment, which spans offsets 20 to 30, so no frame
  // header has been seen. This read runs while output is captured, so a failure has to be silent
  // as well.
  EXPECT_EQ(failed.ReadMemory(jpeg.data(), 30), 0);
  ASSERT_EQ(back.ReadMemory(jpeg.data(), static_cast<int32_t>(cut)), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(back.GetWidth(), 64);
  EXPECT_EQ(back.GetHeight(), 48);
  // The bound is loose on purpose: the rows after the cut hold whatever the library fills in.
  EXPECT_LT(MeanDifference(TopDown(back), TopDown(image)) , 128.0);
  // From a file the same.
  TempDir dir;
  orvtest::WriteBytes(dir.File("cut.jpg"), std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + static_cast<long>(cut)));
  EXPECT_EQ(back.ReadFile(dir.File("cut.jpg").c_str()), 1);
  // Cut before the first scan: fails and leaves the image empty.
  for (size_t length : {size_t{3}, size_t{30}, static_cast<size_t>(scan)}) {
    SCOPED_TRACE(length);
    // Each round first loads a readable image, so the failed read that follows has old content to
    // clear. Without it the empty state could be left over from the previous round.
    ASSERT_EQ(back.ReadMemory(jpeg.data(), static_cast<int32_t>(cut)), 1);
    EXPECT_EQ(back.ReadMemory(jpeg.data(), static_cast<int32_t>(length)), 0);
    EXPECT_EQ(back.header, nullptr);
    EXPECT_EQ(back.sourceColorSpace, kColorSpaceUnknown);
  }
}

TEST(JpegReader, HugeDeclaredSizeIsRefusedBeforeAllocating) {
  CDibImage image;
  LoadPicture(image, 16, 16, 24);
  std::vector<uint8_t> jpeg = WriteJpeg(image, 90);
  // Quality 90 gives a baseline frame, so the header to patch is SOF0.
  const long sof = FindMarker(jpeg, 0xC0);
  ASSERT_GT(sof, 0);
  // 65000 x 65000 at 24 bits is far past the store limit.
  for (int i : {5, 7}) {
    // After the marker come two length bytes and one precision byte, so the height is at offset 5
    // and the width at 7. 0xFDE8 is 65000, and the pixels would take 65000 x 65000 x 3 bytes,
    // about 12.7 billion.
    jpeg[static_cast<size_t>(sof) + i] = 0xFD;
    jpeg[static_cast<size_t>(sof) + i + 1] = 0xE8;
  }
  CDibImage back;
  EXPECT_EQ(back.ReadMemory(jpeg.data(), static_cast<int32_t>(jpeg.size())), 0);
  EXPECT_EQ(back.header, nullptr);
}

// ---- Peers -------------------------------------------------------------------

using orvtest::HavePillow;

// djpeg decodes what we write to exactly the pixels we read back (one library,
// the same default decoding).
TEST(JpegPeers, DjpegDecodesOurFilesToOurPixels) {
  if (!orvtest::HaveTool("djpeg")) GTEST_SKIP() << "djpeg (libjpeg-turbo-progs) is not installed";
  TempDir dir;
  for (int bitCount : {8, 24}) {
    SCOPED_TRACE(bitCount);
    CDibImage image;
    LoadPicture(image, 45, 29, bitCount);
    const std::string path = dir.File("ours.jpg");
    ASSERT_EQ(image.WriteJpegFile(path.c_str(), 80), 1);
    ASSERT_TRUE(orvtest::Run("djpeg -outfile " + dir.File("ours.pnm") + " " + path));
    Pnm peer;
    ASSERT_TRUE(ReadPnm(dir.File("ours.pnm"), &peer));
    EXPECT_EQ(peer.width, 45);
    EXPECT_EQ(peer.height, 29);
    // djpeg writes a PGM with one channel for a grey file and a PPM with three for colour, so this
    // also checks how the file was coded.
    EXPECT_EQ(peer.channels, bitCount / 8);
    CDibImage back;
    ASSERT_EQ(back.ReadFile(path.c_str()), 1);
    EXPECT_EQ(TopDown(back), peer.pixels);
  }
}

// Files made by cjpeg (YCbCr, grey, RGB-coded, progressive) read with the
// right size, depth, colour space and the pixels djpeg gives.
TEST(JpegPeers, CjpegFilesRead) {
  if (!orvtest::HaveTool("cjpeg") || !orvtest::HaveTool("djpeg"))
    GTEST_SKIP() << "cjpeg/djpeg (libjpeg-turbo-progs) are not installed";
  TempDir dir;
  struct Case {
    const char* options;
    int sourceChannels;
    int bitCount;
    int32_t colorSpace;
  };
  // The depth follows the components in the file, not the source: the same three-channel picture
  // gives 24 bits normally and 8 with -grayscale, and a one-channel source gives 8 without any
  // option.
  const Case cases[] = {
      {"-quality 85", 3, 24, kColorSpaceYCbCr},
      {"-quality 85 -progressive", 3, 24, kColorSpaceYCbCr},
      {"-quality 85 -rgb", 3, 24, kColorSpaceRgb},
      {"-quality 85 -sample 1x1", 3, 24, kColorSpaceYCbCr},
      {"-quality 85 -grayscale", 3, 8, kColorSpaceGray},
      {"-quality 85", 1, 8, kColorSpaceGray},
      {"-quality 85 -restart 1", 3, 24, kColorSpaceYCbCr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.options) + " from " + std::to_string(c.sourceChannels));
    const int w = 37, h = 21;
    const std::vector<uint8_t> src = orvtest::TestPicture(w, h, c.sourceChannels);
    // The size in the header text must be kept equal to w and h above, or cjpeg would read the
    // samples with the wrong row length.
    std::string header = std::string(c.sourceChannels == 3 ? "P6" : "P5") + "\n37 21\n255\n";
    std::vector<uint8_t> pnm(header.begin(), header.end());
    pnm.insert(pnm.end(), src.begin(), src.end());
    orvtest::WriteBytes(dir.File("in.pnm"), pnm);
    ASSERT_TRUE(orvtest::Run(std::string("cjpeg ") + c.options + " -outfile " + dir.File("c.jpg") + " " +
                             dir.File("in.pnm")));
    ASSERT_TRUE(orvtest::Run("djpeg -outfile " + dir.File("c.pnm") + " " + dir.File("c.jpg")));
    Pnm peer;
    ASSERT_TRUE(ReadPnm(dir.File("c.pnm"), &peer));
    CDibImage image;
    ASSERT_EQ(image.ReadFile(dir.File("c.jpg").c_str()), 1);
    EXPECT_EQ(image.GetWidth(), w);
    EXPECT_EQ(image.GetHeight(), h);
    EXPECT_EQ(image.GetBitCount(), c.bitCount);
    EXPECT_EQ(image.sourceColorSpace, c.colorSpace);
    EXPECT_EQ(peer.channels, c.bitCount / 8);
    EXPECT_EQ(TopDown(image), peer.pixels);
  }
}

// Pillow's files read with its pixels; Pillow's CMYK file fails.
TEST(JpegPeers, PillowFilesRead) {
  if (!HavePillow()) GTEST_SKIP() << "Pillow (/usr/bin/python3 with PIL) is not available";
  TempDir dir;
  const std::string script =
      "from PIL import Image\n"
      "im = Image.new('RGB', (50, 30))\n"
      "im.putdata([((x * 5) % 256, (y * 8) % 256, (x * y) % 256) for y in range(30) for x in range(50)])\n"
      "im.save('" + dir.File("p.jpg") + "', quality=90)\n"
      "open('" + dir.File("p.rgb") + "', 'wb').write(Image.open('" + dir.File("p.jpg") + "').tobytes())\n"
      "im.convert('L').save('" + dir.File("g.jpg") + "', quality=90)\n"
      "open('" + dir.File("g.raw") + "', 'wb').write(Image.open('" + dir.File("g.jpg") + "').tobytes())\n"
      "im.convert('CMYK').save('" + dir.File("k.jpg") + "')\n";
  // The script goes through a file because its nested quotes would not survive a shell command
  // line.
  orvtest::WriteBytes(dir.File("make.py"), std::vector<uint8_t>(script.begin(), script.end()));
  ASSERT_TRUE(orvtest::Run("/usr/bin/python3 " + dir.File("make.py")));
  for (const char* name : {"p", "g"}) {
    SCOPED_TRACE(name);
    CDibImage image;
    ASSERT_EQ(image.ReadFile(dir.File(std::string(name) + ".jpg").c_str()), 1);
    EXPECT_EQ(image.GetWidth(), 50);
    EXPECT_EQ(image.GetHeight(), 30);
    const std::vector<uint8_t> pillow = orvtest::ReadBytes(dir.File(std::string(name) + (name[0] == 'p' ? ".rgb" : ".raw")));
    // One level of difference is allowed here, unlike the exact match with djpeg, because Pillow
    // may bring its own build of the JPEG library.
    EXPECT_LE(MaxDifference(TopDown(image), pillow), 1);
  }
  CDibImage cmyk;
  EXPECT_EQ(cmyk.ReadFile(dir.File("k.jpg").c_str()), 0);
  EXPECT_EQ(cmyk.header, nullptr);
  EXPECT_EQ(cmyk.sourceFormat, kFormatNone);
}

// Pillow reads the APP5 segment we write.
TEST(JpegPeers, PillowSeesTheVelkoraSegment) {
  if (!HavePillow()) GTEST_SKIP() << "Pillow (/usr/bin/python3 with PIL) is not available";
  TempDir dir;
  CDibImage image;
  LoadPicture(image, 8, 8, 24);
  ASSERT_EQ(image.WriteJpegFile(dir.File("v.jpg").c_str(), 75), 1);
  // The Python assertion turns into the exit status that Run checks. Pillow lists application
  // segments as name and payload, so the equality also shows that no byte follows the name.
  EXPECT_TRUE(orvtest::Run("/usr/bin/python3 -c \"from PIL import Image; im = Image.open('" + dir.File("v.jpg") +
                           "'); assert ('APP5', b'Velkora') in im.applist, im.applist\""));
}

}  // namespace
