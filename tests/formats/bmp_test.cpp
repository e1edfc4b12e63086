/*
 * Checks BMP writing and reading from both ends: images made with Create go through the writer,
 * and files laid out byte by byte go through the reader. MakeBmp turns a BmpSpec into such a file,
 * whose rows carry their own number, so that a test can tell from one byte which file row landed
 * where. The round-trip test joins the two halves, and the last test lets Pillow judge the written
 * files. Throughout, pixels in memory start with the bottom row, and 1-bit rows take more bytes in
 * memory than in the file. The test of the exported functions also uses the shared TestCommon()
 * state, which has to be reset before its counters or injected failures mean anything.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "src/image/dib_image.h"
#include "tests/formats/image_test_files.h"
#include "tests/support/test_common.h"

namespace {

using orvtest::TempDir;

// Reads a little-endian value: the bytes 36 04 00 00 (hex) give 1078. The top byte is cast before
// its shift, because as a plain int a value from 0x80 up would run into the sign bit. The caller
// makes sure that four bytes exist at the offset.
uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
// The inverse of U32At. It overwrites four bytes in place and never grows the vector.
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A BMP file laid out by hand: headers of headerSize bytes (at least 40),
// `paletteEntries` RGBQUADs at byte 54 (entry i = (i, 2i, 3i)), rows at
// offBits (0: right after the palette), each row filled with its index + 1
// (at most 64 rows).
struct BmpSpec {
  // The defaults describe a valid file: a 3-pixel row has 9 bytes, padded to 12, so two rows after
  // 54 header bytes make 78 bytes. Each test changes only the fields it is about.
  int32_t width = 3;
  int32_t height = 2;
  uint16_t bitCount = 24;
  uint32_t compression = 0;
  // Only the value written at byte 14. It moves neither the palette nor the rows, so a test with a
  // longer header has to set offBits as well.
  uint32_t headerSize = 40;
  // The number of colours the header claims, independent of paletteEntries, which says how many
  // are really written. A test can thus declare more colours than the file holds.
  uint32_t clrUsed = 0;
  uint32_t paletteEntries = 0;
  // Also decides how long the generated file is, so it must not lie inside the headers or the
  // palette.
  uint32_t offBits = 0;
  size_t rowBytes = 0;  // 0: the DIB row size
};

std::vector<uint8_t> MakeBmp(const BmpSpec& s) {
  // A width below 1 would become a huge number when cast to size_t, so such files get 4-byte rows.
  // Otherwise rows are padded to 4 bytes: 40 pixels at 1 bit give (40 + 31) / 32 = 2 units, or 8
  // bytes.
  const size_t rowBytes = s.rowBytes != 0 ? s.rowBytes
                          : s.width < 1 ? 4
                                        : ((static_cast<size_t>(s.width) * s.bitCount + 31) / 32) * 4;
  const uint32_t offBits = s.offBits != 0 ? s.offBits : 54 + 4 * s.paletteEntries;
  // Rows beyond the 64th are left out: the huge declared sizes need no data.
  const int64_t declared = s.height < 0 ? -static_cast<int64_t>(s.height) : s.height;
  // The height was widened to 64 bits before its sign was turned, because -INT32_MIN does not fit
  // in 32 bits. That height declares 2147483648 rows, of which 64 are written.
  const size_t rows = static_cast<size_t>(declared < 64 ? declared : 64);
  std::vector<uint8_t> b(offBits + rowBytes * rows, 0);
  b[0] = 'B';
  b[1] = 'M';
  PutU32(b, 2, static_cast<uint32_t>(b.size()));
  PutU32(b, 10, offBits);
  PutU32(b, 14, s.headerSize);
  PutU32(b, 18, static_cast<uint32_t>(s.width));
  PutU32(b, 22, static_cast<uint32_t>(s.height));
  b[26] = 1;
  b[28] = static_cast<uint8_t>(s.bitCount);
  b[29] = static_cast<uint8_t>(s.bitCount >> 8);
  PutU32(b, 30, s.compression);
  PutU32(b, 46, s.clrUsed);
  for (uint32_t i = 0; i < s.paletteEntries; ++i) {
    b[54 + 4 * i] = static_cast<uint8_t>(i);
    b[55 + 4 * i] = static_cast<uint8_t>(2 * i);
    b[56 + 4 * i] = static_cast<uint8_t>(3 * i);
  }
  // Padding bytes get the row's number too, so a reader that copied them where it should not would
  // be noticed. Numbers run from 1 to 64, which keeps 0 free to mean that no data arrived.
  for (size_t r = 0; r < rows; ++r) std::memset(&b[offBits + r * rowBytes], static_cast<int>(r + 1), rowBytes);
  return b;
}

std::vector<uint8_t> WriteMemory(CDibImage& image) {
  return orvtest::WrittenBytes([&](uint8_t** b, int32_t* n) { return image.WriteBmpMemory(b, n); });
}

// The step 31 is odd, so the values repeat only after 256 bytes and a shifted or swapped row shows
// up. Row padding is filled as well. The image must have been created before.
void Fill(CDibImage& image, int seed) {
  for (uint32_t i = 0; i < image.header->biSizeImage; ++i) image.bits[i] = static_cast<uint8_t>(i * 31 + seed);
}

TEST(BmpWriter, HeaderFieldsOfSmallImages) {
  CDibImage grey;
  grey.Create(3, 2, 8, 1);
  const std::vector<uint8_t> g = WriteMemory(grey);
  // 54 header bytes, 256 palette entries of 4 bytes and two rows of 3 pixels padded to 4: 54 +
  // 1024 + 8 = 1086. The rows therefore start at 1078. The check is fatal because the reads below
  // rely on the length.
  ASSERT_EQ(g.size(), 1086u);
  EXPECT_EQ(g[0], 'B');
  EXPECT_EQ(g[1], 'M');
  EXPECT_EQ(U32At(g, 2), 1086u);
  EXPECT_EQ(U32At(g, 6), 0u);
  EXPECT_EQ(U32At(g, 10), 1078u);
  EXPECT_EQ(U32At(g, 14), 40u);
  EXPECT_EQ(U32At(g, 34), 8u);   // biSizeImage
  EXPECT_EQ(U32At(g, 46), 256u);  // biClrUsed
  EXPECT_EQ(U32At(g, 50), 256u);  // biClrImportant
  EXPECT_EQ(U32At(g, 54 + 4 * 128), 0x00808080u);

  CDibImage colour;
  colour.Create(5, 1, 24, 1);
  const std::vector<uint8_t> c = WriteMemory(colour);
  // Five pixels take 15 bytes, padded to 16, and a 24-bit file has no palette: 54 + 16 = 70.
  ASSERT_EQ(c.size(), 70u);
  EXPECT_EQ(U32At(c, 2), 70u);
  EXPECT_EQ(U32At(c, 10), 54u);
  EXPECT_EQ(U32At(c, 34), 16u);
  EXPECT_EQ(U32At(c, 46), 0u);
}

TEST(BmpWriter, FileAndMemoryFormsWriteTheSameBytes) {
  TempDir dir;
  CDibImage image;
  image.Create(7, 3, 24, 1);
  Fill(image, 5);
  ASSERT_EQ(image.WriteBmpFile(dir.File("a.bmp").c_str()), 1);
  EXPECT_EQ(orvtest::ReadBytes(dir.File("a.bmp")), WriteMemory(image));
}

// Write and read back: size, depth, palette and pixels survive, for every
// depth with a layout and widths that need row padding.
TEST(BmpRoundTrip, EveryDepthAndOddWidths) {
  for (int bitCount : {1, 4, 8, 16, 24, 32}) {
    for (int width : {1, 3, 13, 33}) {
      SCOPED_TRACE(std::to_string(bitCount) + " bits, width " + std::to_string(width));
      CDibImage image;
      image.Create(width, 5, bitCount, 1);
      const int stride = image.Stride();
      // Below 8 bits, only these leading bytes of a memory row hold pixels: 13 pixels at 4 bits
      // take 7. The rest of the row is left at 0, as the final comparison covers whole memory
      // rows.
      const int packed = bitCount < 8 ? (width * bitCount + 7) / 8 : stride;
      for (int r = 0; r < 5; ++r)
        for (int i = 0; i < packed; ++i) image.bits[r * stride + i] = static_cast<uint8_t>(r * 40 + i * 7 + 1);
      if (bitCount < 8 && width * bitCount % 8 != 0)  // unused low bits of a row's last byte stay 0
        for (int r = 0; r < 5; ++r) image.bits[r * stride + packed - 1] &= static_cast<uint8_t>(0xFF << (8 - width * bitCount % 8));
      for (int i = 0; i < image.paletteCount; ++i)
        image.palette[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 3), 0};
      const std::vector<uint8_t> file = WriteMemory(image);
      CDibImage back;
      ASSERT_EQ(back.ReadMemory(file.data(), static_cast<int32_t>(file.size())), 1);
      ASSERT_EQ(back.GetWidth(), width);
      ASSERT_EQ(back.GetHeight(), 5);
      ASSERT_EQ(back.GetBitCount(), bitCount);
      // Must be fatal: the comparison of the palettes below takes its length from the original's
      // count.
      ASSERT_EQ(back.paletteCount, image.paletteCount);
      EXPECT_EQ(std::memcmp(back.palette, image.palette, 4 * image.paletteCount), 0);
      EXPECT_EQ(std::memcmp(back.bits, image.bits, image.header->biSizeImage), 0);
    }
  }
}

// 1- and 4-bit files get the DIB row size, not the stored width-byte rows.
TEST(BmpWriter, PackedDepthsUseDibRows) {
  CDibImage image;
  image.Create(10, 2, 1, 1);
  // Ten pixels fill one byte and the top two bits of the next, hence 0xC0. The second row starts
  // at index 10, since a 1-bit row in memory takes as many bytes as it has pixels.
  image.bits[0] = 0xA5;
  image.bits[1] = 0xC0;
  image.bits[10] = 0x3C;
  const std::vector<uint8_t> file = WriteMemory(image);
  // Headers, two palette entries and two rows of 4 bytes: (10 + 31) / 32 = 1 unit of 4. The six
  // unused bytes of each memory row do not all reach the file.
  ASSERT_EQ(file.size(), 54u + 8 + 2 * 4);
  EXPECT_EQ(U32At(file, 10), 62u);
  EXPECT_EQ(U32At(file, 34), 8u);
  const std::vector<uint8_t> rows(file.begin() + 62, file.end());
  EXPECT_EQ(rows, (std::vector<uint8_t>{0xA5, 0xC0, 0, 0, 0x3C, 0, 0, 0}));
}

TEST(BmpWriter, ImageWithoutPixelsAndUnwritablePaths) {
  TempDir dir;
  CDibImage empty;
  uint8_t* buffer = nullptr;
  int32_t size = 0;
  EXPECT_EQ(empty.WriteBmpMemory(&buffer, &size), 0);
  EXPECT_EQ(empty.WriteBmpFile(dir.File("e.bmp").c_str()), 0);
  CDibImage image;
  image.Create(4, 4, 24, 1);
  EXPECT_EQ(image.WriteBmpFile(dir.File("no/such/folder.bmp").c_str()), 0);
#if defined(__linux__)
  // This device opens normally but fails every write with a full-disk error. If output is
  // buffered, the error may appear only at the flush or close, so success cannot be reported
  // before that.
  EXPECT_EQ(image.WriteBmpFile("/dev/full"), 0);  // a write error is a failure
#endif
}

struct ReadCase {
  const char* name;
  BmpSpec spec;
  int32_t result;
};

TEST(BmpReader, AcceptsAndRefuses) {
  BmpSpec base;
  // Each lambda is called on the spot and changes the default spec only where its name says. Where
  // a declared size is huge, rowBytes keeps the test data small: the image of 3000000 x 2000000
  // pixels would need 18 million million bytes, but its file has 54 + 64 * 4 = 310.
  const ReadCase cases[] = {
      {"24-bit", base, 1},
      {"RLE8", [] { BmpSpec s; s.bitCount = 8; s.compression = 1; return s; }(), 0},
      {"bit fields", [] { BmpSpec s; s.bitCount = 16; s.compression = 3; return s; }(), 0},
      {"core header", [] { BmpSpec s; s.headerSize = 12; return s; }(), 0},
      {"width 0", [] { BmpSpec s; s.width = 0; return s; }(), 0},
      {"width -3", [] { BmpSpec s; s.width = -3; return s; }(), 0},
      {"height 0", [] { BmpSpec s; s.height = 0; return s; }(), 0},
      {"height INT_MIN", [] { BmpSpec s; s.height = INT32_MIN; s.rowBytes = 1; return s; }(), 0},
      {"bit count 2", [] { BmpSpec s; s.bitCount = 2; return s; }(), 0},
      {"bit count 30000", [] { BmpSpec s; s.bitCount = 30000; s.rowBytes = 4; return s; }(), 0},
      {"store past the cap", [] { BmpSpec s; s.width = 3000000; s.height = 2000000; s.rowBytes = 4; return s; }(), 0},
      {"header size 66", [] { BmpSpec s; s.headerSize = 66; s.offBits = 80; return s; }(), 1},
      {"planes ignored, 16-bit", [] { BmpSpec s; s.bitCount = 16; return s; }(), 1},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> file = MakeBmp(c.spec);
    CDibImage image;
    // Calls the BMP reader directly, so the result is its own and not that of the format dispatch,
    // which is tried afterwards on the refused files.
    EXPECT_EQ(image.ReadBmpMemory(file.data(), static_cast<int32_t>(file.size())), c.result);
    if (c.result == 0) {
      EXPECT_EQ(image.header, nullptr);
      // The dispatch gives the same result and leaves the image empty.
      EXPECT_EQ(image.ReadMemory(file.data(), static_cast<int32_t>(file.size())), 0);
      EXPECT_EQ(image.header, nullptr);
    }
  }
  CDibImage image;
  const std::vector<uint8_t> file = MakeBmp(base);
  // The two headers take 14 + 40 = 54 bytes, so 53 is the longest length that must fail for want
  // of a header; 2 leaves just the signature.
  for (int32_t length : {1, 2, 53}) EXPECT_EQ(image.ReadBmpMemory(file.data(), length), 0) << length;
}

TEST(BmpReader, TopDownFileGivesItsFirstRowAsTopRow) {
  BmpSpec s;
  s.height = -2;
  const std::vector<uint8_t> file = MakeBmp(s);
  CDibImage image;
  ASSERT_EQ(image.ReadMemory(file.data(), static_cast<int32_t>(file.size())), 1);
  // The sign only tells the row order in the file. After reading, the height is positive and the
  // rows are bottom-up, whatever the file had.
  EXPECT_EQ(image.header->biHeight, 2);
  EXPECT_EQ(image.bits[image.Stride()], 1);  // memory row 1 is the top row
  EXPECT_EQ(image.bits[0], 2);
}

TEST(BmpReader, PaletteFromByte54AndDefaults) {
  BmpSpec s;
  s.bitCount = 8;
  s.clrUsed = 16;
  s.paletteEntries = 16;
  std::vector<uint8_t> file = MakeBmp(s);
  CDibImage image;
  ASSERT_EQ(image.ReadMemory(file.data(), static_cast<int32_t>(file.size())), 1);
  // Entry 15 was written as (15, 30, 45) in blue, green, red order, so this also catches swapped
  // channels.
  EXPECT_EQ(image.palette[15].rgbBlue, 15);
  EXPECT_EQ(image.palette[15].rgbGreen, 30);
  EXPECT_EQ(image.palette[15].rgbRed, 45);
  EXPECT_EQ(image.palette[16].rgbRed, 16);  // grey ramp beyond the file's colours
  EXPECT_EQ(image.palette[255].rgbGreen, 255);

  s.bitCount = 4;
  // Zero colours used stands for the full palette of the depth, 16 at 4 bits. The value 45 below
  // shows that the entries came from the file. Reading into the same image also replaces the
  // earlier 8-bit one.
  s.clrUsed = 0;
  file = MakeBmp(s);
  ASSERT_EQ(image.ReadMemory(file.data(), static_cast<int32_t>(file.size())), 1);
  EXPECT_EQ(image.paletteCount, 16);
  EXPECT_EQ(image.palette[15].rgbRed, 45);

  // A palette past the end of the block keeps the entries it does not reach.
  s.bitCount = 8;
  s.clrUsed = 256;
  s.paletteEntries = 4;
  s.offBits = 54 + 16;
  file = MakeBmp(s);
  // The cut falls right after the fourth entry, so 252 declared colours and both rows are missing.
  // The read still succeeds: entry 3 is from the file, entry 200 from the grey ramp, and the
  // pixels are 0.
  file.resize(54 + 16);
  ASSERT_EQ(image.ReadMemory(file.data(), static_cast<int32_t>(file.size())), 1);
  EXPECT_EQ(image.palette[3].rgbRed, 9);
  EXPECT_EQ(image.palette[200].rgbRed, 200);
  EXPECT_EQ(image.bits[0], 0);
}

TEST(BmpReader, RowsFromOffBitsAndMissingBytesZero) {
  // A 124-byte header and rows from byte 138.
  BmpSpec s;
  s.headerSize = 124;
  // 14 bytes of file header and 124 of info header end at 138. Rows read from byte 54 would give 0
  // here instead of 1.
  s.offBits = 138;
  std::vector<uint8_t> file = MakeBmp(s);
  CDibImage image;
  ASSERT_EQ(image.ReadMemory(file.data(), static_cast<int32_t>(file.size())), 1);
  EXPECT_EQ(image.bits[0], 1);
  EXPECT_EQ(image.bits[image.Stride()], 2);

  // Cut half-way through the second row: the rest is 0.
  file.resize(138 + 12 + 6);
  ASSERT_EQ(image.ReadMemory(file.data(), static_cast<int32_t>(file.size())), 1);
  // Rows have 12 bytes, so index 11 ends the complete first row, 17 is the last byte the file
  // still supplies and 18 the first missing one.
  EXPECT_EQ(image.bits[11], 1);
  EXPECT_EQ(image.bits[12 + 5], 2);
  EXPECT_EQ(image.bits[12 + 6], 0);

  // Rows that start past the end of the data.
  s.offBits = 0xFFFFFFF0u;
  s.rowBytes = 12;
  file = MakeBmp(BmpSpec{});
  // Patched in afterwards because MakeBmp would allocate nearly 4 GB for such an offset. Added up
  // in 32 bits, this offset plus 16 would wrap to 0 and fetch the file's own "B" as a pixel.
  PutU32(file, 10, 0xFFFFFFF0u);
  ASSERT_EQ(image.ReadMemory(file.data(), static_cast<int32_t>(file.size())), 1);
  for (uint32_t i = 0; i < image.header->biSizeImage; ++i) ASSERT_EQ(image.bits[i], 0);

  // A 1-bit top-down file cut inside its rows, from a file.
  BmpSpec one;
  one.bitCount = 1;
  one.width = 40;
  one.height = -3;
  one.paletteEntries = 2;
  file = MakeBmp(one);  // rows of 8 bytes, packed 5
  // Leaves the palette's end at 62, one whole row of 8 bytes and 3 bytes of the second; the third
  // row is gone.
  file.resize(62 + 8 + 3);
  TempDir dir;
  orvtest::WriteBytes(dir.File("cut.bmp"), file);
  ASSERT_EQ(image.ReadFile(dir.File("cut.bmp").c_str()), 1);
  EXPECT_EQ(image.Stride(), 40);
  // The first row of a top-down file is the top one, so it lands in the last of three memory rows
  // and the cut second row in the middle. Byte 5 of the top row must be 0 although the file has a
  // 1 there: it is padding and only the 5 packed bytes are taken.
  const uint8_t* top = image.bits + 2 * 40;
  const uint8_t* second = image.bits + 40;
  EXPECT_EQ(std::vector<uint8_t>(top, top + 6), (std::vector<uint8_t>{1, 1, 1, 1, 1, 0}));
  EXPECT_EQ(std::vector<uint8_t>(second, second + 4), (std::vector<uint8_t>{2, 2, 2, 0}));
}

TEST(BitmapExports, WritersOnTheFramePatterns) {
  orvtest::Handle h;
  orvtest::Blob out;
  TempDir dir;
  // Clears what earlier tests left behind; otherwise the release count below would include their
  // calls.
  ResetTestCommon();
  EXPECT_EQ(OrvWriteBitmapMemory(h, nullptr), StatusBadArgument);
  EXPECT_EQ(OrvWriteBitmapMemory(h, &out), StatusBitmapFailed);  // no pixels
  EXPECT_EQ(TestCommon().releaseCalls, 1);
  EXPECT_EQ(OrvWriteBitmapFileA(h, dir.File("e.bmp").c_str()), StatusBitmapFailed);
  EXPECT_EQ(OrvWriteBitmapFileA(h, nullptr), StatusBadArgument);

  const std::vector<uint8_t> rgb = orvtest::TestPicture(5, 3, 3);
  ASSERT_EQ(OrvLoadRaw(h, rgb.data(), 5, 3, 24), StatusOk);
  TestCommon().failAllocationWith = 0xC1CC0001u;
  // The allocator's own code must come through unchanged and not be turned into
  // StatusBitmapFailed. The reset that follows ends the injected failure, so that the next write
  // can succeed.
  EXPECT_EQ(OrvWriteBitmapMemory(h, &out), 0xC1CC0001u);
  ResetTestCommon();
  ASSERT_EQ(OrvWriteBitmapMemory(h, &out), StatusOk);
  ASSERT_EQ(OrvWriteBitmapFileA(h, dir.File("a.bmp").c_str()), StatusOk);
  EXPECT_EQ(orvtest::ReadBytes(dir.File("a.bmp")), out.Bytes());
  EXPECT_EQ(OrvWriteBitmapFileA(h, dir.File("missing/a.bmp").c_str()), StatusBitmapFailed);

  orvtest::Handle back;
  ASSERT_EQ(OrvReadImageFileA(back, dir.File("a.bmp").c_str()), StatusOk);
  EXPECT_EQ(orvtest::PixelsOf(back), rgb);
}

// Pillow reads the files we write with the same pixels.
TEST(BmpPeers, PillowOpensOurFiles) {
  if (!orvtest::HaveTool("/usr/bin/python3") || !orvtest::Run("/usr/bin/python3 -c 'import PIL' 2>/dev/null"))
    GTEST_SKIP() << "Pillow (/usr/bin/python3 with PIL) is not available";
  TempDir dir;
  for (int bitCount : {1, 4, 8, 24}) {
    SCOPED_TRACE(bitCount);
    CDibImage image;
    const int width = 13, height = 6;
    image.Create(width, height, bitCount, 1);
    const int stride = image.Stride();
    for (int r = 0; r < height; ++r)
      for (int x = 0; x < width; ++x) {
        // At most 12 * 5 + 5 * 3 = 75, so the additions of 1 and 2 below stay within a byte.
        const int v = (x * 5 + r * 3) % 256;
        uint8_t* row = image.bits + r * stride;
        if (bitCount == 24) {
          row[3 * x] = static_cast<uint8_t>(v);
          row[3 * x + 1] = static_cast<uint8_t>(v + 1);
          row[3 * x + 2] = static_cast<uint8_t>(v + 2);
        } else if (bitCount == 8) {
          row[x] = static_cast<uint8_t>(v);
        } else if (bitCount == 4) {
          // The left pixel of a pair goes into the high half of the byte, and at 1 bit the
          // leftmost pixel into bit 7. Combining with |= relies on Create leaving the pixels at 0.
          row[x / 2] |= static_cast<uint8_t>((v % 16) << (x % 2 == 0 ? 4 : 0));
        } else {
          row[x / 8] |= static_cast<uint8_t>((v % 2) << (7 - x % 8));
        }
      }
    for (int i = 0; i < image.paletteCount; ++i)
      image.palette[i] = RGBQUAD{static_cast<BYTE>(i * 7), static_cast<BYTE>(i * 3), static_cast<BYTE>(255 - i), 0};
    const std::string path = dir.File("p" + std::to_string(bitCount) + ".bmp");
    const std::string dump = path + ".rgb";
    ASSERT_EQ(image.WriteBmpFile(path.c_str()), 1);
    // The script's assert makes Python exit with an error, which fails the test. Its (13, 6) is a
    // literal and must be changed together with width and height above.
    ASSERT_TRUE(orvtest::Run("/usr/bin/python3 -c \"from PIL import Image; im = Image.open('" + path +
                             "'); assert im.size == (13, 6); open('" + dump +
                             "', 'wb').write(im.convert('RGB').tobytes())\""));
    const std::vector<uint8_t> pillow = orvtest::ReadBytes(dump);
    ASSERT_EQ(pillow.size(), static_cast<size_t>(width * height * 3));
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // Pillow's first row is the top one, which is memory row 5 of 0 to 5. Expected colours are
        // taken from the image that was written, not from a file read back, so a matching mistake
        // in our reader cannot hide one in the writer.
        const uint8_t* row = image.bits + (height - 1 - y) * stride;
        uint8_t b, g, r;
        if (bitCount == 24) {
          b = row[3 * x], g = row[3 * x + 1], r = row[3 * x + 2];
        } else {
          int index = bitCount == 8 ? row[x] : bitCount == 4 ? (row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 15
                                                             : (row[x / 8] >> (7 - x % 8)) & 1;
          b = image.palette[index].rgbBlue, g = image.palette[index].rgbGreen, r = image.palette[index].rgbRed;
        }
        const uint8_t* p = &pillow[(static_cast<size_t>(y) * width + x) * 3];
        // Pillow gives red first, while memory and palette hold blue first.
        ASSERT_EQ(p[0], r) << x << "," << y;
        ASSERT_EQ(p[1], g) << x << "," << y;
        ASSERT_EQ(p[2], b) << x << "," << y;
      }
  }
}

}  // namespace
