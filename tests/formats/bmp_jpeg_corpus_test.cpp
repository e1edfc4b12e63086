// The public corpus (../shared/corpus) through the read dispatch: each file
// gives the result its README notes state; files without such a note need
// only read or fail cleanly (ASan and UBSan watch the rest). Where a peer is
// at hand the pixels are compared with it: djpeg for JPEG (the same
// library, so exactly), Pillow for BMP files whose palette sits at byte 54.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "src/image/dib_image.h"
#include "tests/formats/image_test_files.h"
#include "tests/support/peer_decode.h"

namespace {

using orvtest::TempDir;

// The value lies outside the reader's own 0 and 1. It drops only the comparison with the expected
// result: agreement of the two read forms and the state after a read are still checked.
constexpr int kEither = -1;  // no note: any clean result

// A 0 in width, height or bitCount means not checked, as -1 does for colorSpace; no real image has
// a zero there. These fields are looked at only after a successful read, so in refused rows they
// are mere filler.
struct CorpusCase {
  const char* path;  // below the corpus folder
  int result;        // 1 read, 0 refused, kEither
  int width, height, bitCount;
  int colorSpace;    // -1: not checked
};

// Some rows check only part of the result: palette.bmp must read with 8 bits per pixel, but its
// zeros leave the size open. Sizes are those of GetHeight(), so a top-down file such as
// pal8topdown.bmp is listed with 64 and not -64.
const CorpusCase kBmpCases[] = {
    {"bmp/bmpsuite/b/badbitcount.bmp", kEither, 0, 0, 0, -1},
    {"bmp/bmpsuite/b/badheadersize.bmp", kEither, 0, 0, 0, -1},
    {"bmp/bmpsuite/b/badpalettesize.bmp", kEither, 0, 0, 0, -1},
    {"bmp/bmpsuite/b/badplanes.bmp", 1, 127, 64, 1, -1},
    {"bmp/bmpsuite/b/badwidth.bmp", 0, 0, 0, 0, -1},
    {"bmp/bmpsuite/b/pal8badindex.bmp", kEither, 0, 0, 0, -1},
    {"bmp/bmpsuite/b/reallybig.bmp", 0, 0, 0, 0, -1},
    {"bmp/bmpsuite/b/rletopdown.bmp", 0, 0, 0, 0, -1},
    {"bmp/bmpsuite/b/shortfile.bmp", 1, 127, 64, 1, -1},
    {"bmp/bmpsuite/g/pal1.bmp", 1, 127, 64, 1, -1},
    {"bmp/bmpsuite/g/pal1bg.bmp", 1, 127, 64, 1, -1},
    {"bmp/bmpsuite/g/pal1wb.bmp", 1, 127, 64, 1, -1},
    {"bmp/bmpsuite/g/pal4.bmp", 1, 127, 64, 4, -1},
    {"bmp/bmpsuite/g/pal4rle.bmp", 0, 0, 0, 0, -1},
    {"bmp/bmpsuite/g/pal8-0.bmp", 1, 127, 64, 8, -1},
    {"bmp/bmpsuite/g/pal8.bmp", 1, 127, 64, 8, -1},
    {"bmp/bmpsuite/g/pal8nonsquare.bmp", 1, 127, 32, 8, -1},
    {"bmp/bmpsuite/g/pal8os2.bmp", 0, 0, 0, 0, -1},
    {"bmp/bmpsuite/g/pal8rle.bmp", 0, 0, 0, 0, -1},
    {"bmp/bmpsuite/g/pal8topdown.bmp", 1, 127, 64, 8, -1},
    {"bmp/bmpsuite/g/pal8v4.bmp", 1, 127, 64, 8, -1},
    {"bmp/bmpsuite/g/pal8v5.bmp", 1, 127, 64, 8, -1},
    {"bmp/bmpsuite/g/pal8w124.bmp", 1, 124, 61, 8, -1},
    {"bmp/bmpsuite/g/pal8w125.bmp", 1, 125, 62, 8, -1},
    {"bmp/bmpsuite/g/pal8w126.bmp", 1, 126, 63, 8, -1},
    {"bmp/bmpsuite/g/rgb16-565.bmp", 0, 0, 0, 0, -1},
    {"bmp/bmpsuite/g/rgb16.bmp", 1, 127, 64, 16, -1},
    {"bmp/bmpsuite/g/rgb24.bmp", 1, 127, 64, 24, -1},
    {"bmp/bmpsuite/g/rgb24pal.bmp", 1, 127, 64, 24, -1},
    {"bmp/bmpsuite/g/rgb32.bmp", 1, 127, 64, 32, -1},
    {"bmp/bmpsuite/g/rgb32bf.bmp", 0, 0, 0, 0, -1},
    {"bmp/bmpsuite/q/pal2.bmp", kEither, 0, 0, 0, -1},
    {"bmp/bmpsuite/q/pal8offs.bmp", kEither, 0, 0, 0, -1},
    {"bmp/bmpsuite/q/pal8os2v2.bmp", 1, 127, 64, 8, -1},
    {"bmp/bmpsuite/q/pal8oversizepal.bmp", 1, 127, 64, 8, -1},
    {"bmp/bmpsuite/q/rgb24jpeg.bmp", 0, 0, 0, 0, -1},
    {"bmp/bmpsuite/q/rgb24largepal.bmp", kEither, 0, 0, 0, -1},
    {"bmp/bmpsuite/q/rgb24png.bmp", 0, 0, 0, 0, -1},
    {"bmp/bmpsuite/q/rgb24prof.bmp", kEither, 0, 0, 0, -1},
    {"bmp/bmpsuite/q/rgb32fakealpha.bmp", kEither, 0, 0, 0, -1},
    {"bmp/libjpeg-turbo/testimg.bmp", 1, 227, 149, 8, -1},
    {"bmp/libjpeg-turbo/vgl_6548_0026a.bmp", 1, 128, 95, 24, -1},
    {"bmp/openjpeg-data/issue203-32x32-bgrx16.bmp", 0, 0, 0, 0, -1},
    {"bmp/openjpeg-data/issue203-33x33-y8.bmp", 1, 33, 33, 8, -1},
    {"bmp/openjpeg-data/issue203-35x35-bgr.bmp", 1, 35, 35, 24, -1},
    {"bmp/pillow/hopper.bmp", 1, 128, 128, 24, -1},
    {"bmp/pillow/l2rgb_read.bmp", 1, 3158064, 48, 4, -1},
    {"bmp/sdl2-image/palette.bmp", 1, 0, 0, 8, -1},
};

// Rows with result 1 must give real sizes and a depth of 8 or 24, because JpegPixelsMatchDjpeg
// computes the expected pixel count from them; a 0 here would make that test fail. A kEither row
// may carry sizes too: those of testimgari.jpg are checked if the read succeeds and ignored if it
// is refused.
const CorpusCase kJpegCases[] = {
    {"jpeg/jpeg-decoder/crashtest/empty.jpg", 0, 0, 0, 0, -1},
    {"jpeg/jpeg-decoder/crashtest/invalid-dimensions.jpg", 0, 0, 0, 0, -1},
    {"jpeg/jpeg-decoder/crashtest/missing-sof.jpg", 0, 0, 0, 0, -1},
    {"jpeg/jpeg-decoder/crashtest/missing-sos.jpg", 0, 0, 0, 0, -1},
    {"jpeg/jpeg-decoder/crashtest/null_height.jpg", 0, 0, 0, 0, -1},
    {"jpeg/jpeg-decoder/reftest/extraneous-data.jpg", 1, 16, 16, 24, kColorSpaceYCbCr},
    {"jpeg/jpeg-decoder/reftest/lossless/1/jpeg_lossless_sel1.jpg", 0, 0, 0, 0, -1},
    {"jpeg/jpeg-decoder/reftest/mozilla/jpg-cmyk-1.jpg", 0, 0, 0, 0, -1},
    {"jpeg/jpeg-decoder/reftest/mozilla/jpg-size-17x17.jpg", 1, 17, 17, 24, kColorSpaceYCbCr},
    {"jpeg/jpeg-decoder/reftest/mozilla/jpg-size-1x1.jpg", 1, 1, 1, 24, kColorSpaceYCbCr},
    {"jpeg/jpeg-decoder/reftest/mozilla/jpg-size-6x6.jpg", 0, 0, 0, 0, -1},
    {"jpeg/jpeg-decoder/reftest/non-interleaved-mcu.jpg", 1, 64, 16, 24, kColorSpaceYCbCr},
    {"jpeg/jpeg-decoder/reftest/progressive-missing-ac.jpg", 1, 8, 8, 8, kColorSpaceGray},
    {"jpeg/jpeg-decoder/reftest/restarts.jpg", 1, 33, 33, 24, kColorSpaceYCbCr},
    {"jpeg/jpeg-decoder/reftest/rgb.jpg", 1, 500, 333, 24, kColorSpaceRgb},
    {"jpeg/libjpeg-turbo/testimgari.jpg", kEither, 227, 149, 24, kColorSpaceYCbCr},
    {"jpeg/libjpeg-turbo/testimggray.jpg", 1, 227, 149, 8, kColorSpaceGray},
    {"jpeg/libjpeg-turbo/testimgp.jpg", 1, 227, 149, 24, kColorSpaceYCbCr},
    {"jpeg/libjpeg-turbo/testorig.jpg", 1, 227, 149, 24, kColorSpaceYCbCr},
    {"jpeg/libjpeg-turbo/testorig12.jpg", 0, 0, 0, 0, -1},
    {"jpeg/libjxl-testdata/flower_small.q85_420_non_interleaved.jpg", 1, 510, 532, 24, kColorSpaceYCbCr},
    {"jpeg/libjxl-testdata/flower_small.q85_444_partially_interleaved.jpg", 1, 510, 532, 24, kColorSpaceYCbCr},
    {"jpeg/pillow/app13.jpg", 1, 4, 4, 24, kColorSpaceYCbCr},
    {"jpeg/pillow/exif-200dpcm.jpg", 1, 200, 200, 24, kColorSpaceYCbCr},
    {"jpeg/pillow/hopper.jpg", 1, 128, 128, 24, kColorSpaceYCbCr},
    {"jpeg/pillow/hopper_16bit_qtables.jpg", 1, 128, 128, 24, kColorSpaceYCbCr},
    {"jpeg/pillow/hopper_gray.jpg", 1, 128, 128, 8, kColorSpaceGray},
    {"jpeg/pillow/hopper_orientation_6.jpg", 1, 128, 128, 24, kColorSpaceYCbCr},
    {"jpeg/pillow/icc-after-SOF.jpg", 1, 10, 10, 8, kColorSpaceGray},
    {"jpeg/pillow/iptc.jpg", 1, 640, 480, 24, kColorSpaceYCbCr},
    {"jpeg/pillow/jfif_unit_cm.jpg", 1, 1, 1, 8, kColorSpaceGray},
    {"jpeg/pillow/orientation_rectangle.jpg", 1, 2, 1, 24, kColorSpaceYCbCr},
    {"jpeg/pillow/pil_sample_cmyk.jpg", 0, 0, 0, 0, -1},
    {"jpeg/pillow/pil_sample_rgb.jpg", 1, 100, 100, 24, kColorSpaceYCbCr},
    {"jpeg/pillow/truncated_exif_dpi.jpg", kEither, 0, 0, 0, -1},
    {"jpeg/pillow/truncated_jpeg.jpg", 1, 100, 100, 24, kColorSpaceYCbCr},
    {"jpeg/sdl2-image/sample.jpg", 1, 23, 42, 24, kColorSpaceYCbCr},
};

// Reads the file from disk and from memory; both forms must agree.
void CheckCase(const CorpusCase& c, int32_t format) {
  // The cases run in one loop, so without the trace a failed expectation would not say which file
  // caused it.
  SCOPED_TRACE(c.path);
  const std::string path = orvtest::CorpusDir() + "/" + c.path;
  const std::vector<uint8_t> bytes = orvtest::ReadBytes(path);
  CDibImage fromFile, fromMemory;
  const int32_t fileResult = fromFile.ReadFile(path.c_str());
  // An empty vector may have a null data(), so the memory form is not called for it and counts as
  // refused. An empty file must therefore give 0 from disk as well.
  const int32_t memoryResult = bytes.empty() ? 0 : fromMemory.ReadMemory(bytes.data(), static_cast<int32_t>(bytes.size()));
  // This holds for kEither rows too: whichever result a file gives, it must not depend on where
  // the bytes came from.
  EXPECT_EQ(fileResult, memoryResult);
  if (c.result != kEither) {
    EXPECT_EQ(fileResult, c.result);
  }
  // A refused file must leave the image without a header and without a source format. The return
  // is needed, since everything below uses the header and the pixels.
  if (fileResult == 0) {
    EXPECT_EQ(fromFile.header, nullptr);
    EXPECT_EQ(fromFile.sourceFormat, kFormatNone);
    return;
  }
  // The dispatch picks the reader itself, so this shows that the file went to the expected one.
  // The size recorded next to it is that of the whole file, headers included, not of the pixels.
  EXPECT_EQ(fromFile.sourceFormat, format);
  EXPECT_EQ(fromFile.sourceSize, static_cast<int32_t>(bytes.size()));
  if (c.width != 0) {
    EXPECT_EQ(fromFile.GetWidth(), c.width);
  }
  if (c.height != 0) {
    EXPECT_EQ(fromFile.GetHeight(), c.height);
  }
  if (c.bitCount != 0) {
    EXPECT_EQ(fromFile.GetBitCount(), c.bitCount);
  }
  if (c.colorSpace >= 0) {
    EXPECT_EQ(fromFile.sourceColorSpace, c.colorSpace);
  }
  // Fatal on purpose: memcmp takes its length from the first image and would run past the second
  // if that one were smaller. It leaves only CheckCase, so the loop in the calling test goes on
  // with the next file.
  ASSERT_EQ(fromFile.header->biSizeImage, fromMemory.header->biSizeImage);
  EXPECT_EQ(std::memcmp(fromFile.bits, fromMemory.bits, fromFile.header->biSizeImage), 0);
}

// Top-down R, G, B of any image through a 24-bit copy.
std::vector<uint8_t> Rgb(const CDibImage& image) {
  // The conversion changes the image it is called on, so it runs on a copy and the caller's image
  // keeps its depth. If it fails, the empty result cannot equal a peer's non-empty pixels, and the
  // comparison reports it.
  CDibImage copy(image);
  if (copy.ConvertTo24() == 0) return {};
  return orvtest::TopDown(copy);
}

TEST(Corpus, BmpFiles) {
  // The corpus lies outside the source tree and may be absent; the test then counts as skipped,
  // not as passed or failed.
  if (!orvtest::HaveCorpus()) GTEST_SKIP() << "no corpus at " << orvtest::CorpusDir();
  for (const CorpusCase& c : kBmpCases) CheckCase(c, kFormatBmp);
}

TEST(Corpus, JpegFiles) {
  if (!orvtest::HaveCorpus()) GTEST_SKIP() << "no corpus at " << orvtest::CorpusDir();
  for (const CorpusCase& c : kJpegCases) CheckCase(c, kFormatJpeg);
}

TEST(Corpus, BmpPaletteAndRowQuirks) {
  if (!orvtest::HaveCorpus()) GTEST_SKIP() << "no corpus at " << orvtest::CorpusDir();
  const std::string dir = orvtest::CorpusDir() + "/bmp/";
  CDibImage pal8, topDown, shortFile, huge;
  ASSERT_EQ(pal8.ReadFile((dir + "bmpsuite/g/pal8.bmp").c_str()), 1);
  // The file has colours 0 to 251 only. The last four entries must keep the default grey ramp,
  // where entry i has the value i, so entry 252 is 252.
  for (int i = 252; i < 256; ++i) EXPECT_EQ(pal8.palette[i].rgbRed, i);  // biClrUsed 252
  ASSERT_EQ(topDown.ReadFile((dir + "bmpsuite/g/pal8topdown.bmp").c_str()), 1);
  // Both files show the same picture with opposite row order. Equal bytes prove that the top-down
  // rows were turned over while reading, since pixels are kept bottom row first.
  EXPECT_EQ(std::memcmp(pal8.bits, topDown.bits, pal8.header->biSizeImage), 0);
  ASSERT_EQ(shortFile.ReadFile((dir + "bmpsuite/b/shortfile.bmp").c_str()), 1);
  EXPECT_EQ(shortFile.bits[shortFile.header->biSizeImage - 1], 0);
  ASSERT_EQ(huge.ReadFile((dir + "pillow/l2rgb_read.bmp").c_str()), 1);
  // The image is 3158064 pixels wide and 48 high, so a sample every 4093 bytes stands in for a
  // check of each byte; it still hits every row many times. ASSERT stops at the first wrong byte
  // instead of reporting thousands.
  for (uint32_t i = 0; i < huge.header->biSizeImage; i += 4093) ASSERT_EQ(huge.bits[i], 0);
}

TEST(Corpus, BmpPixelsMatchPillow) {
  if (!orvtest::HaveCorpus()) GTEST_SKIP() << "no corpus at " << orvtest::CorpusDir();
  // Finding Python is not enough: the import fails if Pillow is not installed for this
  // interpreter, and the test is then skipped.
  if (!orvtest::Run("/usr/bin/python3 -c 'import PIL' 2>/dev/null")) GTEST_SKIP() << "Pillow is not available";
  TempDir temp;
  for (const char* name : {"bmpsuite/g/pal1bg.bmp", "bmpsuite/g/pal4.bmp", "bmpsuite/g/pal8.bmp",
                           "bmpsuite/g/pal8topdown.bmp", "bmpsuite/g/pal8w125.bmp", "bmpsuite/g/rgb24.bmp",
                           "bmpsuite/g/rgb24pal.bmp", "bmpsuite/g/rgb32.bmp", "libjpeg-turbo/testimg.bmp",
                           "libjpeg-turbo/vgl_6548_0026a.bmp", "openjpeg-data/issue203-35x35-bgr.bmp",
                           "pillow/hopper.bmp"}) {
    SCOPED_TRACE(name);
    const std::string path = orvtest::CorpusDir() + "/bmp/" + name;
    // Pillow writes bare R, G, B bytes, top row first and without row padding, which is the layout
    // Rgb() returns. Opening with 'wb' truncates p.rgb, so one name can serve all files in turn.
    ASSERT_TRUE(orvtest::Run("/usr/bin/python3 -c \"from PIL import Image; open('" + temp.File("p.rgb") +
                             "', 'wb').write(Image.open('" + path + "').convert('RGB').tobytes())\""));
    CDibImage image;
    ASSERT_EQ(image.ReadFile(path.c_str()), 1);
    EXPECT_EQ(Rgb(image), orvtest::ReadBytes(temp.File("p.rgb")));
  }
}

TEST(Corpus, JpegPixelsMatchDjpeg) {
  if (!orvtest::HaveCorpus()) GTEST_SKIP() << "no corpus at " << orvtest::CorpusDir();
  if (!orvtest::HaveTool("djpeg")) GTEST_SKIP() << "djpeg (libjpeg-turbo-progs) is not installed";
  TempDir temp;
  for (const CorpusCase& c : kJpegCases) {
    // This leaves out kEither rows as well as refused ones, so from here on a successful read can
    // be demanded.
    if (c.result != 1) continue;
    SCOPED_TRACE(c.path);
    const std::string path = orvtest::CorpusDir() + "/" + c.path;
    CDibImage image;
    ASSERT_EQ(image.ReadFile(path.c_str()), 1);
    // A file that djpeg itself rejects has no reference pixels. It is passed over after our own
    // read has been checked.
    if (!orvtest::Run("djpeg -outfile " + temp.File("d.pnm") + " " + path + " 2>/dev/null")) continue;
    orvtest::Pnm peer;
    ASSERT_TRUE(orvtest::ReadPnm(temp.File("d.pnm"), &peer));
    // For a 227 x 149 file this is 33823 bytes in grey and 101469 in colour. The check keeps a
    // peer image of another size or channel count from showing up as a mere pixel difference.
    ASSERT_EQ(peer.pixels.size(), static_cast<size_t>(c.width) * c.height * (c.bitCount / 8));
    // For a grey JPEG djpeg writes one byte per pixel, so the 8-bit image is compared as it is;
    // going through Rgb() would give three times as many bytes.
    const std::vector<uint8_t> ours = c.bitCount == 24 ? Rgb(image) : orvtest::TopDown(image);
    EXPECT_EQ(ours, peer.pixels);
  }
}

}  // namespace
