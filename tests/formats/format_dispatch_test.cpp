/*
 * Checks how leading signature bytes select an image format, and what a CDibImage holds after a
 * read. The recognition test calls RecognizeFormat directly. The dispatch tests load the small BMP
 * from SmallBmp and then make a read fail, so anything left over from the earlier picture would
 * show. The last test goes through the exported functions and fixes the order of their checks:
 * argument first, then handle, then the image data.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/formats/format_dispatch.h"
#include "src/image/dib_image.h"
#include "tests/formats/image_test_files.h"

namespace {

using orvtest::TempDir;

struct RecognitionCase {
  std::vector<uint8_t> head;
  int32_t fromMemory;
  int32_t fromFile;
};

TEST(FormatRecognition, SignaturesInTableOrder) {
  const RecognitionCase cases[] = {
      {{0x49, 0x49, 0x2A, 0x00}, kFormatTiff, kFormatTiff},
      {{0x4D, 0x4D}, kFormatTiff, kFormatTiff},
      {{0x49, 0x4D, 0x2A, 0x00}, kFormatNone, kFormatNone},
      {{0xFF, 0xD8, 0xFF, 0xE0}, kFormatJpeg, kFormatJpeg},
      {{0xFF, 0xD8, 0x00}, kFormatNone, kFormatNone},
      {{0xFF, 0xD8}, kFormatNone, kFormatNone},
      {{0xFF, 0x4F, 0xFF, 0x51}, kFormatJpeg2000, kFormatJpeg2000},
      {{0xFF, 0x4F, 0xFF}, kFormatNone, kFormatNone},
      {{0xFF, 0xA0, 0xFF, 0xA8}, kFormatWsq, kFormatWsq},
      {{0x42, 0x4D, 0x21}, kFormatBmp, kFormatBmp},
      {{0x47, 0x49, 0x46}, kFormatGif, kFormatGif},
      {{0x47, 0x49}, kFormatNone, kFormatNone},
      {{0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20}, kFormatJpeg2000, kFormatJpeg2000},
      {{0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x41}, kFormatNone, kFormatJpeg2000},
      {{0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20}, kFormatNone, kFormatJpeg2000},
      {{0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50}, kFormatNone, kFormatNone},
      // A signature at byte 0 wins over a JP2 box type at byte 4.
      {{0x42, 0x4D, 0x00, 0x00, 0x6A, 0x50, 0x20, 0x20}, kFormatBmp, kFormatBmp},
      {{}, kFormatNone, kFormatNone},
  };
  for (const RecognitionCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.head));
    // Memory and file differ for the JP2 box type at byte 4: memory needs 6A 50 20 20 in full,
    // while for a file 6A 50 20 is enough, so a last byte of 0x41 or a missing one still gives
    // kFormatJpeg2000 there.
    EXPECT_EQ(RecognizeFormat(c.head.data(), c.head.size(), false), c.fromMemory);
    EXPECT_EQ(RecognizeFormat(c.head.data(), c.head.size(), true), c.fromFile);
  }
}

// A valid 2 x 1 24-bit BMP: its bytes and its file length.
std::vector<uint8_t> SmallBmp() {
  CDibImage image;
  image.Create(2, 1, 24, 1);
  // Marks the first and last of the row's 2 * 3 = 6 pixel bytes.
  image.bits[0] = 1;
  image.bits[5] = 6;
  return orvtest::WrittenBytes([&](uint8_t** b, int32_t* n) { return image.WriteBmpMemory(b, n); });
}

TEST(ReadDispatch, RecordsFormatAndSizeOnlyOnSuccess) {
  const std::vector<uint8_t> bmp = SmallBmp();
  CDibImage image;
  ASSERT_NE(image.ReadMemory(bmp.data(), static_cast<int32_t>(bmp.size())), 0);
  EXPECT_EQ(image.sourceFormat, kFormatBmp);
  EXPECT_EQ(image.sourceSize, static_cast<int32_t>(bmp.size()));
  EXPECT_EQ(image.GetWidth(), 2);

  // A failed read empties the image and clears the source fields.
  const uint8_t broken[] = {0x42, 0x4D, 0x21};
  // 42 4D is enough to be recognised as BMP, so this failure comes from the reader and not from
  // the recognition.
  EXPECT_EQ(image.ReadMemory(broken, 3), 0);
  EXPECT_EQ(image.header, nullptr);
  EXPECT_EQ(image.sourceFormat, kFormatNone);
  EXPECT_EQ(image.sourceSize, 0);

  // Loads a picture again, because after the failed read the null pointer case would have nothing
  // left to clear.
  ASSERT_NE(image.ReadMemory(bmp.data(), static_cast<int32_t>(bmp.size())), 0);
  EXPECT_EQ(image.ReadMemory(nullptr, 10), 0);
  EXPECT_EQ(image.header, nullptr);
}

TEST(ReadDispatch, FileSizeAndFailures) {
  TempDir dir;
  std::vector<uint8_t> bmp = SmallBmp();
  bmp.resize(1234, 0xEE);  // trailing bytes after the rows are ignored
  orvtest::WriteBytes(dir.File("a.bmp"), bmp);
  CDibImage image;
  ASSERT_GT(image.ReadFile(dir.File("a.bmp").c_str()), 0);
  EXPECT_EQ(image.sourceFormat, kFormatBmp);
  // sourceSize is the length of the whole file, padding included, not the length the picture
  // needs.
  EXPECT_EQ(image.sourceSize, 1234);

  orvtest::WriteBytes(dir.File("short.bmp"), {0x42, 0x4D, 0x21});
  orvtest::WriteBytes(dir.File("gi.bin"), {0x47, 0x49});
  orvtest::WriteBytes(dir.File("empty.bin"), {});
  // Recognised formats whose reader fails, unknown data, no file, no path.
  for (const std::string& path :
       {dir.File("short.bmp"), dir.File("gi.bin"), dir.File("empty.bin"), dir.File("missing.bmp"), std::string()}) {
    SCOPED_TRACE(path);
    // Each path starts from a loaded picture; otherwise the null header and zero fields below
    // could simply be left from the pass before.
    ASSERT_GT(image.ReadFile(dir.File("a.bmp").c_str()), 0);
    EXPECT_EQ(image.ReadFile(path.c_str()), 0);
    EXPECT_EQ(image.header, nullptr);
    EXPECT_EQ(image.sourceFormat, kFormatNone);
    EXPECT_EQ(image.sourceSize, 0);
  }
  EXPECT_EQ(image.ReadFile(nullptr), 0);
}

TEST(ReadExports, ArgumentChecksComeBeforeTheHandle) {
  orvtest::Handle h;
  uint8_t byte = 0x42;
  DataBlob empty{0, &byte};
  DataBlob noData{1, nullptr};
  DataBlob good{1, &byte};
  // A copy of the record, so changing its kind leaves h usable for the reads further down.
  HandleRecord wrongKind = *h.h;
  wrongKind.item[0].first = 3;
  EXPECT_EQ(OrvReadImageMemory(nullptr, nullptr), StatusBadArgument);
  // Both the blob and the handle are wrong here; StatusBadArgument shows that the blob is looked
  // at first.
  EXPECT_EQ(OrvReadImageMemory(&wrongKind, &empty), StatusBadArgument);
  EXPECT_EQ(OrvReadImageMemory(&wrongKind, &noData), StatusBadArgument);
  EXPECT_EQ(OrvReadImageMemory(nullptr, &good), StatusBadArgument);
  EXPECT_EQ(OrvReadImageMemory(&wrongKind, &good), StatusBadHandle);
  // The handle and blob pass their checks, but the single byte 0x42 matches no signature.
  EXPECT_EQ(OrvReadImageMemory(h, &good), StatusReadFailed);
  EXPECT_EQ(OrvReadImageFileA(&wrongKind, nullptr), StatusBadArgument);
  EXPECT_EQ(OrvReadImageFileA(&wrongKind, "x"), StatusBadHandle);
  EXPECT_EQ(OrvReadImageFileA(h, ""), StatusReadFailed);
  const std::vector<uint8_t> bmp = SmallBmp();
  // The handle still takes a valid picture after the failed reads.
  EXPECT_EQ(orvtest::ReadMemory(h, bmp), StatusOk);
}

}  // namespace
