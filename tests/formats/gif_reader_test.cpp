/*
 * Tests CDibImage::ReadGifImage with streams built byte by byte, with files made by Pillow, and
 * with a corpus folder when there is one. GifBuilder produces the streams, and ExpectRead runs
 * each table case from memory and from a file and compares the packed B, G, R rows. The corpus
 * tests go through GifCorpus::Read, which makes the same double check before a test looks at the
 * picture. Together they pin down that images are drawn one over another as indices at the top
 * left of the screen, and coloured at the end. Tests that need Pillow or the corpus skip
 * themselves without it.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <map>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "src/image/dib_image.h"
#include "tests/formats/format_peers.h"

namespace {

using Rgb = std::array<uint8_t, 3>;
using Code = std::pair<int, int>;  // (code, bits)

// Writes GIF streams block by block.
class GifBuilder {
 public:
  // Writes the signature, the screen size, the flags and the global table. version must have at
  // least three characters, and the caller adds images and the trailer afterwards.
  GifBuilder(const char* version, int width, int height, const std::vector<Rgb>& global = {}) {
    bytes_ = {'G', 'I', 'F', static_cast<uint8_t>(version[0]), static_cast<uint8_t>(version[1]),
              static_cast<uint8_t>(version[2])};
    Put16(width);
    Put16(height);
    // Flag 0x80 announces a global table and the low bits give its size: four colours have size
    // code 1, so the byte is 0x81. Without a table the byte is 0 and Table writes nothing.
    bytes_.push_back(global.empty() ? 0 : static_cast<uint8_t>(0x80 | SizeCode(global.size())));
    bytes_.push_back(0);
    bytes_.push_back(0);
    Table(global);
  }

  // An image whose indices (rows top-down) are coded as literals, with a
  // clear code often enough that the code size never grows.
  GifBuilder& Image(int width, int height, const std::vector<int>& indices, int minimumCodeSize = 2,
                    bool interlaced = false, const std::vector<Rgb>& local = {}, int left = 0, int top = 0,
                    size_t subBlock = 255) {
    // The clear code follows the literals: with a minimum code size of 2 the literals are 0 to 3,
    // clear is 4, end is 5, and codes start out 3 bits wide.
    const int clear = 1 << minimumCodeSize;
    const int bits = minimumCodeSize + 1;
    std::vector<Code> codes = {{clear, bits}};
    int run = 0;
    for (size_t row : RowOrder(height, interlaced)) {
      for (int x = 0; x < width; ++x) {
        // The first literal after a clear adds no table entry and each later one adds one. With
        // clear = 4 the first free code is 6, so after two literals it is 7, one short of the 8 at
        // which codes widen to 4 bits. Clearing now keeps bits right for every code, the end code
        // included. This needs a minimum code size of at least 2.
        if (run == clear - 2) {
          codes.push_back({clear, bits});
          run = 0;
        }
        // indices are in display order, so an interlaced image picks its rows here through
        // RowOrder, and callers never reorder them.
        codes.push_back({indices[row * static_cast<size_t>(width) + static_cast<size_t>(x)], bits});
        ++run;
      }
    }
    // An image of zero width or height gets here with the first clear code alone, so its stream is
    // just clear and end.
    codes.push_back({clear + 1, bits});
    return Codes(width, height, codes, minimumCodeSize, interlaced, local, left, top, subBlock);
  }

  // An image made of the given codes.
  GifBuilder& Codes(int width, int height, const std::vector<Code>& codes, int minimumCodeSize = 2,
                    bool interlaced = false, const std::vector<Rgb>& local = {}, int left = 0, int top = 0,
                    size_t subBlock = 255) {
    // The values are written as given, without checks, so that tests can describe images that do
    // not fit the screen or whose codes are invalid.
    bytes_.push_back(',');
    Put16(left);
    Put16(top);
    Put16(width);
    Put16(height);
    // 0x80 plus the size code announces a local table and 0x40 marks interlacing: a two-colour
    // local table on an interlaced image gives 0xC0.
    bytes_.push_back(static_cast<uint8_t>((local.empty() ? 0 : 0x80 | SizeCode(local.size())) | (interlaced ? 0x40 : 0)));
    Table(local);
    bytes_.push_back(static_cast<uint8_t>(minimumCodeSize));
    std::vector<uint8_t> packed;
    uint32_t acc = 0;
    int held = 0;
    for (const auto& [code, bits] : codes) {
      // Codes are packed from the lowest bit up. The 3-bit codes 4, 2, 3, 5 give 4 + (2 << 3) + (3
      // << 6) = 0xD4 with one bit left over, then 5 << 1 = 0x0A. At most 7 bits are held between
      // codes, so the 13-bit codes used below fit acc easily. A code must not have more bits than
      // it states, or it would run into the next one.
      acc |= static_cast<uint32_t>(code) << held;
      held += bits;
      for (; held >= 8; held -= 8, acc >>= 8) packed.push_back(static_cast<uint8_t>(acc));
    }
    // The last byte is filled up with zero bits; without this step the end code could be lost.
    if (held > 0) packed.push_back(static_cast<uint8_t>(acc));
    // The length goes into one byte, so subBlock must be from 1 to 255. Small values split codes
    // across sub-blocks: with subBlock 1 a 9-bit code never fits into one.
    for (size_t at = 0; at < packed.size(); at += subBlock) {
      const size_t n = std::min(subBlock, packed.size() - at);
      bytes_.push_back(static_cast<uint8_t>(n));
      bytes_.insert(bytes_.end(), packed.begin() + static_cast<std::ptrdiff_t>(at),
                    packed.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    // A length of 0 ends the image data. It is the last byte written, so Drop(1) right after an
    // image removes exactly this terminator.
    bytes_.push_back(0);
    return *this;
  }

  // Each sub-block must have at most 255 bytes, as its length is one byte. An empty one writes the
  // length 0 and so ends the extension by itself; the terminator after it is then a stray 0
  // between blocks, which the reader has to skip.
  GifBuilder& Extension(uint8_t label, const std::vector<std::vector<uint8_t>>& subBlocks, bool terminated = true) {
    bytes_.push_back('!');
    bytes_.push_back(label);
    for (const auto& block : subBlocks) {
      bytes_.push_back(static_cast<uint8_t>(block.size()));
      bytes_.insert(bytes_.end(), block.begin(), block.end());
    }
    if (terminated) bytes_.push_back(0);
    return *this;
  }

  // Appends bytes as they are, for broken descriptors and for stray data between blocks.
  GifBuilder& Raw(const std::vector<uint8_t>& raw) {
    bytes_.insert(bytes_.end(), raw.begin(), raw.end());
    return *this;
  }

  GifBuilder& Trailer() { return Raw({';'}); }
  // Cuts the stream short. n must not be larger than what has been written: the subtraction is
  // unsigned and would wrap.
  GifBuilder& Drop(size_t n) {
    bytes_.resize(bytes_.size() - n);
    return *this;
  }
  // The reference is valid as long as the builder. The tests call this on temporary builders, so
  // they copy the vector within the same expression.
  const std::vector<uint8_t>& bytes() const { return bytes_; }

  // The rows of an image in the order they are stored.
  static std::vector<size_t> RowOrder(int height, bool interlaced) {
    std::vector<size_t> rows;
    if (!interlaced) {
      for (int y = 0; y < height; ++y) rows.push_back(static_cast<size_t>(y));
      return rows;
    }
    // Four passes give the stored order: height 9 yields 0, 8, then 4, then 2, 6, then 1, 3, 5, 7.
    // Height 4 yields 0, 2, 1, 3 with an empty second pass, and height 2 yields 0, 1 with two
    // empty passes.
    const int start[4] = {0, 4, 2, 1};
    const int step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int y = start[pass]; y < height; y += step[pass]) rows.push_back(static_cast<size_t>(y));
    return rows;
  }

 private:
  // The smallest code for which 2 << code holds all entries: 2 colours give 0, 4 give 1, 5 to 8
  // give 2, and 256 give 7. More than 256 would not fit the three bits the flags byte has for it.
  static int SizeCode(size_t entries) {
    int code = 0;
    while ((2u << code) < entries) ++code;
    return code;
  }
  void Table(const std::vector<Rgb>& table) {
    if (table.empty()) return;
    // The stream can only state powers of two, so a table of 5 colours is written as 8, the last
    // three black. Writing fewer would shift everything after the table.
    const size_t entries = 2u << SizeCode(table.size());
    for (size_t i = 0; i < entries; ++i) {
      const Rgb c = i < table.size() ? table[i] : Rgb{0, 0, 0};
      bytes_.insert(bytes_.end(), c.begin(), c.end());
    }
  }
  // Low byte first: 300 is written as 0x2C, 0x01.
  void Put16(int v) {
    bytes_.push_back(static_cast<uint8_t>(v));
    bytes_.push_back(static_cast<uint8_t>(v >> 8));
  }
  std::vector<uint8_t> bytes_;
};

// Apart from kBlack, the channels of each colour differ from one another, so swapped red and blue
// cannot go unnoticed.
const Rgb kRed{200, 10, 20};
const Rgb kGreen{5, 210, 15};
const Rgb kBlue{1, 2, 230};
const Rgb kWhite{250, 251, 252};
const Rgb kBlack{0, 0, 0};
const std::vector<Rgb> kFour = {kRed, kGreen, kBlue, kWhite};

// The stored top-down rows of an image of these colours: B, G, R.
std::vector<uint8_t> Stored(const std::vector<Rgb>& pixels) {
  std::vector<uint8_t> out;
  // No padding is added at the end of a row, so these bytes compare with TopDownRows only as
  // tightly packed rows.
  for (const Rgb& c : pixels) out.insert(out.end(), {c[2], c[1], c[0]});
  return out;
}

// result is the return value expected of ReadGifImage, 1 or 0. With 0 the size and the pixels are
// not looked at, so refused cases leave them empty.
struct GifCase {
  const char* name;
  std::vector<uint8_t> bytes;
  int32_t result;
  int32_t width;
  int32_t height;
  std::vector<Rgb> pixels;  // top-down, when the read succeeds
};

// Reads from memory and through a file: both must give the same result.
void ExpectRead(const GifCase& c, const peers::TempDir& dir) {
  SCOPED_TRACE(c.name);
  CDibImage fromMemory;
  // A null file selects the memory block; the second read below passes a file with null data
  // instead.
  EXPECT_EQ(fromMemory.ReadGifImage(nullptr, c.bytes.data(), static_cast<uint32_t>(c.bytes.size())), c.result);
  const auto path = dir / "case.gif";
  peers::WriteBytes(path, c.bytes);
  FILE* file = std::fopen(path.string().c_str(), "rb");
  ASSERT_NE(file, nullptr);
  std::fgetc(file);  // the reader seeks the file to its start itself
  CDibImage fromFile;
  EXPECT_EQ(fromFile.ReadGifImage(file, nullptr, 0), c.result);
  std::fclose(file);
  // A refused case ends here, after both ways of reading have returned 0.
  if (c.result == 0) return;
  for (const CDibImage* image : {&fromMemory, &fromFile}) {
    EXPECT_EQ(image->GetWidth(), c.width);
    EXPECT_EQ(image->GetHeight(), c.height);
    EXPECT_EQ(image->GetBitCount(), 24);
    EXPECT_EQ(peers::TopDownRows(*image), Stored(c.pixels));
  }
}

TEST(GifReader, DecodesStreams) {
  std::vector<int> ramp(12);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int>(i % 4);
  std::vector<Rgb> rampColours;
  for (int i : ramp) rampColours.push_back(kFour[static_cast<size_t>(i)]);
  std::vector<int> wide(40 * 3);  // 9-bit codes in 1-byte sub-blocks
  std::vector<Rgb> wideColours;
  std::vector<Rgb> grey(256);
  // Blue stays at 7 while red and green follow the index, so every entry is a different colour and
  // a red and blue mix-up shows.
  for (size_t i = 0; i < grey.size(); ++i) grey[i] = Rgb{static_cast<uint8_t>(i), static_cast<uint8_t>(i), 7};
  for (size_t i = 0; i < wide.size(); ++i) {
    // 37 is odd, so i * 37 gives no value twice modulo 256 in these 120 steps, and each pixel
    // tests a different literal.
    wide[i] = static_cast<int>((i * 37) % 256);
    wideColours.push_back(grey[static_cast<size_t>(wide[i])]);
  }
  // Nine rows are the fewest that put a second row, number 8, into the first interlace pass.
  const std::vector<int> interlaceRows = {0, 1, 2, 3, 0, 1, 2, 3, 0};
  std::vector<Rgb> interlaceColours;
  for (int i : interlaceRows) interlaceColours.push_back(kFour[static_cast<size_t>(i)]);

  // Some results need a trace. Local table: the first image leaves indices 0, 1 and the second
  // redraws pixel 0 with index 0; its table then colours both, giving blue and white. Larger
  // interlaced image: rows 0 and 1 leave 0, 1 and 1, 2 on the screen, and the next image is found
  // only if all 16 pixels are decoded; it sets pixel 0 to 3. Code above the next free one: 1 gives
  // 1, 7 gives 1, 1, and 2 fills entry 7, so the end code needs 4 bits.
  const GifCase cases[] = {
      {"89a, global table of 4, 2x2", GifBuilder("89a", 2, 2, kFour).Image(2, 2, {0, 1, 2, 3}).Trailer().bytes(), 1,
       2, 2, kFour},
      {"87a", GifBuilder("87a", 2, 2, kFour).Image(2, 2, {3, 2, 1, 0}).Trailer().bytes(), 1, 2, 2,
       {kWhite, kBlue, kGreen, kRed}},
      {"no colour table: black", GifBuilder("89a", 2, 1).Image(2, 1, {1, 3}).Trailer().bytes(), 1, 2, 1,
       {kBlack, kBlack}},
      {"odd width in several rows", GifBuilder("89a", 3, 4, kFour).Image(3, 4, ramp).Trailer().bytes(), 1, 3, 4,
       rampColours},
      {"left and top ignored",
       GifBuilder("89a", 3, 2, kFour).Image(2, 1, {1, 2}, 2, false, {}, 10, 10).Trailer().bytes(), 1, 3, 2,
       {kGreen, kBlue, kRed, kRed, kRed, kRed}},
      {"a later local table recolours the whole picture",
       GifBuilder("89a", 2, 1, {kRed, kGreen})
           .Image(2, 1, {0, 1})
           .Image(1, 1, {0}, 2, false, {kBlue, kWhite})
           .Trailer()
           .bytes(),
       1, 2, 1, {kBlue, kWhite}},
      {"interlaced, height 4",
       GifBuilder("89a", 1, 4, kFour).Image(1, 4, {0, 1, 2, 3}, 2, true).Trailer().bytes(), 1, 1, 4, kFour},
      {"interlaced, height 2", GifBuilder("89a", 2, 2, kFour).Image(2, 2, {0, 1, 2, 3}, 2, true).Trailer().bytes(),
       1, 2, 2, kFour},
      {"interlaced, height 9",
       GifBuilder("89a", 1, 9, kFour).Image(1, 9, interlaceRows, 2, true).Trailer().bytes(), 1, 1, 9,
       interlaceColours},
      {"the part of a larger interlaced image on the screen is drawn, and the next image found",
       GifBuilder("89a", 2, 2, kFour)
           .Image(4, 4, {0, 1, 2, 3, 1, 2, 3, 0, 2, 3, 0, 1, 3, 0, 1, 2}, 2, true)
           .Image(1, 1, {3})
           .Trailer()
           .bytes(),
       1, 2, 2, {kWhite, kGreen, kGreen, kBlue}},
      {"a wide image on a narrow screen keeps its first column, and the next image is found",
       GifBuilder("89a", 1, 3, kFour).Image(3, 3, {0, 1, 2, 1, 2, 3, 2, 3, 0}).Image(1, 1, {3}).Trailer().bytes(), 1,
       1, 3, {kWhite, kGreen, kBlue}},
      {"ends right after the last sub-block's data",
       GifBuilder("89a", 2, 2, kFour).Image(2, 2, {0, 1, 2, 3}).Drop(1).bytes(), 1, 2, 2, kFour},
      {"raster ends early: the rest is index 0",
       GifBuilder("89a", 2, 2, kFour).Codes(2, 2, {{4, 3}, {2, 3}, {3, 3}, {5, 3}}).Trailer().bytes(), 1, 2, 2,
       {kBlue, kWhite, kRed, kRed}},
      {"stream without end code or terminator",
       GifBuilder("89a", 2, 2, kFour).Codes(2, 2, {{4, 3}, {2, 3}, {3, 3}}).Drop(1).bytes(), 1, 2, 2,
       {kBlue, kWhite, kRed, kRed}},
      {"other bytes between blocks are skipped",
       GifBuilder("89a", 2, 1, kFour).Raw({0, 0x55, 0xFF}).Image(2, 1, {2, 1}).Raw({7}).Trailer().bytes(), 1, 2,
       1, {kBlue, kGreen}},
      {"nothing after the trailer is read",
       GifBuilder("89a", 2, 1, kFour).Image(2, 1, {2, 1}).Trailer().Raw({',', 1, 2}).bytes(), 1, 2, 1,
       {kBlue, kGreen}},
      {"extensions are skipped",
       GifBuilder("89a", 2, 1, kFour)
           .Extension(0xF9, {{1, 0, 0, 3}})
           .Extension(0xFE, {{'h', 'i'}, {}})
           .Extension(0x2A, {{1, 2, 3}})
           .Image(2, 1, {2, 1})
           .Trailer()
           .bytes(),
       1, 2, 1, {kBlue, kGreen}},
      {"extension running to the end after an image",
       GifBuilder("89a", 2, 1, kFour).Image(2, 1, {2, 1}).Extension(0xFE, {{'a', 'b'}}, false).bytes(), 1, 2, 1,
       {kBlue, kGreen}},
      {"extension running to the end before any image",
       GifBuilder("89a", 2, 1, kFour).Extension(0xFE, {{'a', 'b'}}, false).bytes(), 0, 0, 0, {}},
      {"image larger than the screen is clipped",
       GifBuilder("89a", 2, 2, kFour).Image(3, 3, {0, 1, 2, 3, 0, 1, 2, 3, 0}).Trailer().bytes(), 1, 2, 2,
       {kRed, kGreen, kWhite, kRed}},
      {"zero-size images draw nothing",
       GifBuilder("89a", 2, 1, kFour).Image(0, 5, {}).Image(2, 1, {3, 1}).Image(4, 0, {}).Trailer().bytes(), 1, 2,
       1, {kWhite, kGreen}},
      // 8-bit codes in 2-byte sub-blocks: clear, three times 59 (";"), end.
      // The image has no pixels, but its sub-blocks are still its own.
      {"a zero-size image's code stream is read to its end",
       GifBuilder("89a", 2, 1, kFour)
           .Codes(0, 4, {{128, 8}, {59, 8}, {59, 8}, {59, 8}, {129, 8}}, 7, false, {}, 0, 0, 2)
           .Image(2, 1, {2, 3})
           .Trailer()
           .bytes(),
       1, 2, 1, {kBlue, kWhite}},
      // Clear, 1, 7 (above the next free code 6:
      // its first value, then the previous string), 2, end with 4 bits.
      {"codes above the next free code",
       GifBuilder("89a", 4, 1, kFour).Codes(4, 1, {{4, 3}, {1, 3}, {7, 3}, {2, 3}, {5, 4}}).Trailer().bytes(), 1, 4,
       1, {kGreen, kGreen, kGreen, kBlue}},
      {"9-bit codes in 1-byte sub-blocks",
       GifBuilder("89a", 40, 3, grey).Image(40, 3, wide, 8, false, {}, 0, 0, 1).Trailer().bytes(), 1, 40, 3,
       wideColours},
      {"version 90a", GifBuilder("90a", 2, 2, kFour).Image(2, 2, {0, 1, 2, 3}).Trailer().bytes(), 0, 0, 0, {}},
      {"not a GIF", {'G', 'I', 'X', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, ';'}, 0, 0, 0, {}},
      {"header only", {'G', 'I', 'F', '8', '9', 'a'}, 0, 0, 0, {}},
      {"no image", GifBuilder("89a", 2, 2, kFour).Trailer().bytes(), 0, 0, 0, {}},
      {"global table cut short", GifBuilder("89a", 2, 2, kFour).Drop(3).bytes(), 0, 0, 0, {}},
      {"image descriptor cut short", GifBuilder("89a", 2, 2, kFour).Raw({',', 0, 0, 0}).bytes(), 0, 0, 0, {}},
      {"minimum code size 12",
       GifBuilder("89a", 1, 1, kFour).Codes(1, 1, {{4096, 13}, {1, 13}, {4097, 13}}, 12).Trailer().bytes(), 0, 0, 0,
       {}},
      {"a failure after an image fails the read",
       GifBuilder("89a", 2, 1, kFour).Image(2, 1, {2, 1}).Raw({',', 0, 0}).bytes(), 0, 0, 0, {}},
      {"screen width 0", GifBuilder("89a", 0, 2, kFour).Image(1, 1, {1}).Trailer().bytes(), 0, 0, 0, {}},
      {"screen too large for an image",
       GifBuilder("89a", 65535, 65535, kFour).Image(1, 1, {1}).Trailer().bytes(), 0, 0, 0, {}},
      // Code 7 makes entry 7 its own prefix: decoding it again loops.
      {"cyclic code table",
       GifBuilder("89a", 8, 8, kFour).Codes(8, 8, {{4, 3}, {1, 3}, {7, 3}, {2, 3}, {7, 4}, {5, 4}}).Trailer().bytes(),
       0, 0, 0, {}},
  };
  // One folder serves all cases: each rewrites case.gif and closes it again before the next.
  peers::TempDir dir;
  for (const GifCase& c : cases) ExpectRead(c, dir);
}

TEST(GifReader, NeedsFileOrData) {
  CDibImage image;
  const std::vector<uint8_t> bytes = GifBuilder("89a", 1, 1, kFour).Image(1, 1, {1}).Trailer().bytes();
  // Neither a length without data nor data without a length counts as input, and no picture is
  // created for them.
  EXPECT_EQ(image.ReadGifImage(nullptr, nullptr, 10), 0);
  EXPECT_EQ(image.ReadGifImage(nullptr, bytes.data(), 0), 0);
  EXPECT_EQ(image.header, nullptr);
  // The same object can still read a valid stream after the refused calls.
  EXPECT_EQ(image.ReadGifImage(nullptr, bytes.data(), static_cast<uint32_t>(bytes.size())), 1);
}

// Every prefix of a valid stream, and random bytes after a valid header,
// are read without a crash or a read past the data (ASan checks that).
TEST(GifReader, BrokenStreamsNeverCrash) {
  std::vector<int> indices(30 * 20);
  for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<int>((i * 7) % 16);
  std::vector<Rgb> sixteen(16, kGreen);
  const std::vector<uint8_t> whole =
      GifBuilder("89a", 30, 20, sixteen).Image(30, 20, indices, 4, true).Trailer().bytes();
  // Starts with no bytes at all, passed as a null pointer, and stops one byte short of the whole
  // stream. The results are not checked, since both are possible: a cut within the header is
  // refused, while one that takes off just the trailer still gives a picture.
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    std::vector<uint8_t> head(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
    CDibImage image;
    (void)image.ReadGifImage(nullptr, head.empty() ? nullptr : head.data(), static_cast<uint32_t>(head.size()));
  }
  // A fixed start value makes every run use the same bytes, so a failing round can be repeated.
  uint32_t state = 12345;
  for (int round = 0; round < 300; ++round) {
    // The descriptor states a 40 x 30 interlaced image on a 17 x 9 screen, so clipping is
    // exercised along with the random codes.
    std::vector<uint8_t> bytes = GifBuilder("89a", 17, 9, kFour).Raw({',', 0, 0, 0, 0, 40, 0, 30, 0, 0x40}).bytes();
    // Minimum code sizes 0 to 11 take turns, 25 rounds each; 12 is left to the table above, where
    // it is refused.
    bytes.push_back(static_cast<uint8_t>(round % 12));
    for (int i = 0; i < 400; ++i) {
      state = state * 1103515245u + 12345u;
      // Takes bits 16 to 23, because the low bits of such a generator repeat after very few steps.
      // The random bytes also serve as sub-block lengths, so the data ends at varying places.
      bytes.push_back(static_cast<uint8_t>(state >> 16));
    }
    CDibImage image;
    (void)image.ReadGifImage(nullptr, bytes.data(), static_cast<uint32_t>(bytes.size()));
  }
}

// Single-image files: our pixels are Pillow's decoding of the same file.
TEST(GifReader, MatchesPillowOnPeerMadeFiles) {
  if (!peers::HavePillow()) GTEST_SKIP() << "needs /usr/bin/python3 with Pillow";
  peers::TempDir dir;
  // The width of 37 makes a 24-bit row 111 bytes long, which a DIB pads to 112, so row padding is
  // tested too. eight.gif uses only the indices 0 to 7, giving a smaller colour table than the
  // other three files.
  const std::string make =
      "import sys\nfrom PIL import Image\nw, h = 37, 23\n"
      "g = Image.frombytes('L', (w, h), bytes((x * 7 + y * 11) % 256 for y in range(h) for x in range(w)))\n"
      "p = g.convert('P'); p.putpalette([(i * 37 + 11) % 256 for i in range(768)])\n"
      "p.save(sys.argv[1] + '/plain.gif', interlace=False)\n"
      "p.save(sys.argv[1] + '/interlaced.gif', interlace=True)\n"
      "p.save(sys.argv[1] + '/transparent.gif', transparency=5)\n"
      "q = g.point(lambda v: v // 32).convert('P'); q.putpalette([(i * 53) % 256 for i in range(24)])\n"
      "q.save(sys.argv[1] + '/eight.gif')\n";
  // Must finish before the loop: DecodeWithPillow writes its own script to the same script.py in
  // dir.
  ASSERT_TRUE(peers::RunPython(make, dir, {dir.path().string()}));
  for (const char* name : {"plain.gif", "interlaced.gif", "transparent.gif", "eight.gif"}) {
    SCOPED_TRACE(name);
    const auto path = dir / name;
    const std::vector<uint8_t> bytes = peers::ReadBytes(path);
    ASSERT_GT(bytes.size(), 6u);
    const peers::PeerImage peer = peers::DecodeWithPillow(path, dir);
    ASSERT_TRUE(peer.ok);
    CDibImage image;
    ASSERT_EQ(image.ReadGifImage(nullptr, bytes.data(), static_cast<uint32_t>(bytes.size())), 1);
    EXPECT_EQ(image.GetWidth(), peer.width);
    EXPECT_EQ(image.GetHeight(), peer.height);
    // Pillow delivers R, G, B and the image holds B, G, R, so one side has to be swapped.
    EXPECT_EQ(peers::TopDownRows(image), peers::SwapRedBlue(peer.rgb));
  }
}

// Gives the corpus tests their folder. When it is missing, the skip in SetUp also keeps the test
// body from running.
class GifCorpus : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::path(orvtest::CorpusDir()) / "gif";
    if (!std::filesystem::is_directory(root_)) GTEST_SKIP() << "no corpus at " << root_;
  }
  // Reads from memory and from a file; both must agree.
  int32_t Read(const std::string& name, CDibImage* image) {
    // Fills image from memory and returns that result; the file read serves only as a comparison.
    // name is relative to root_.
    const std::vector<uint8_t> bytes = peers::ReadBytes(root_ / name);
    const int32_t result =
        image->ReadGifImage(nullptr, bytes.empty() ? nullptr : bytes.data(), static_cast<uint32_t>(bytes.size()));
    FILE* file = std::fopen((root_ / name).string().c_str(), "rb");
    // EXPECT with an explicit return, because the ASSERT macros work only in functions that return
    // void. Going on with a null file would ask for a read without any input.
    EXPECT_NE(file, nullptr);
    if (file == nullptr) return result;
    CDibImage fromFile;
    EXPECT_EQ(fromFile.ReadGifImage(file, nullptr, 0), result) << name;
    std::fclose(file);
    // Also runs after a refused read, where neither object may show pixels that the other lacks.
    EXPECT_EQ(peers::TopDownRows(fromFile), peers::TopDownRows(*image)) << name;
    return result;
  }
  std::filesystem::path root_;
};

TEST_F(GifCorpus, EveryFileReadsWithoutCrashing) {
  size_t count = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root_)) {
    if (!entry.is_regular_file()) continue;
    CDibImage image;
    int32_t result = 0;
    // One file too large for memory must not end the whole walk; its result stays 0 and it is
    // still counted.
    try {
      result = Read(std::filesystem::relative(entry.path(), root_).string(), &image);
    } catch (const std::bad_alloc&) {
      // A raster beyond a 32-bit address space; the export returns StatusException.
    }
    // Refusal is no failure here, as the corpus holds broken files too; only pictures that were
    // read are checked further.
    if (result == 1) {
      EXPECT_EQ(image.GetBitCount(), 24);
    }
    ++count;
  }
  // Keeps the test from passing on an empty or incomplete folder, where the loop would check
  // little or nothing.
  EXPECT_GT(count, 30u);
}

TEST_F(GifCorpus, SingleImageFilesMatchPillow) {
  if (!peers::HavePillow()) GTEST_SKIP() << "needs /usr/bin/python3 with Pillow";
  peers::TempDir dir;
  // Only single-image files fit here: the reader draws all images into one picture, while
  // DecodeWithPillow takes the first frame unless told otherwise.
  for (const char* name :
       {"giflib/gifgrid.gif", "giflib/porsche.gif", "giflib/solid2.gif", "giflib/treescap.gif",
        "giflib/treescap-interlaced.gif", "giflib/x-trans.gif", "image-gif/regression/issue-209-extension-block-type.gif",
        "image-gif/samples/2x2.gif", "image-gif/samples/interlaced.gif", "image-gif/samples/sample_1.gif",
        "libtiff/palette-1c-8b.gif", "pillow/hopper.gif", "pillow/hopper_zero_comment_subblocks.gif",
        "pillow/issue_2811.gif", "pillow/test.colors.gif", "pillow/transparent.gif"}) {
    SCOPED_TRACE(name);
    CDibImage image;
    ASSERT_EQ(Read(name, &image), 1);
    const peers::PeerImage peer = peers::DecodeWithPillow(root_ / name, dir);
    ASSERT_TRUE(peer.ok);
    EXPECT_EQ(image.GetWidth(), peer.width);
    EXPECT_EQ(image.GetHeight(), peer.height);
    EXPECT_TRUE(peers::TopDownRows(image) == peers::SwapRedBlue(peer.rgb)) << "pixels differ from Pillow's";
  }
}

// Compares two of our own decodings, so row reordering is tested even where Pillow is not
// installed.
TEST_F(GifCorpus, InterlacedTwinDecodesIdentically) {
  CDibImage plain;
  CDibImage interlaced;
  ASSERT_EQ(Read("giflib/treescap.gif", &plain), 1);
  ASSERT_EQ(Read("giflib/treescap-interlaced.gif", &interlaced), 1);
  EXPECT_EQ(peers::TopDownRows(plain), peers::TopDownRows(interlaced));
}

TEST_F(GifCorpus, TruncatedStreamKeepsThePixelsDecodedSoFar) {
  CDibImage whole;
  CDibImage partial;
  ASSERT_EQ(Read("giflib/treescap.gif", &whole), 1);
  ASSERT_EQ(Read("giflib/cve-2005-2974-partial-treescap.gif", &partial), 1);
  const std::vector<uint8_t> bytes = peers::ReadBytes(root_ / "giflib/treescap.gif");
  // The signature takes 6 bytes and the screen descriptor 7, so the global table starts at byte
  // 13.
  const std::vector<uint8_t> indexZero = {bytes[15], bytes[14], bytes[13]};  // first table entry, as B, G, R
  const std::vector<uint8_t> a = peers::TopDownRows(whole);
  const std::vector<uint8_t> b = peers::TopDownRows(partial);
  ASSERT_EQ(a.size(), b.size());
  size_t same = 0;
  while (same < a.size() && a[same] == b[same]) ++same;
  // Goes back to the start of the first differing pixel, since its first bytes may agree by
  // chance: 125 equal bytes become 123. Without this the loop below would compare bytes of two
  // neighbouring pixels.
  same -= same % 3;
  EXPECT_GE(same, 40u * 3u) << "not even the first row was decoded";
  // The truncated file has to lack something, or the loop below would have nothing to check.
  EXPECT_LT(same, a.size());
  // Rows are stored from the top down in this file, so after the first lost pixel nothing decoded
  // may follow.
  for (size_t i = same; i < b.size(); i += 3)
    ASSERT_TRUE(std::equal(indexZero.begin(), indexZero.end(), b.begin() + static_cast<std::ptrdiff_t>(i)))
        << "pixel " << i / 3 << " is neither decoded nor index 0";
}

TEST_F(GifCorpus, NotesOfTheCorpus) {
  CDibImage image;
  // No colour table at all: black.
  ASSERT_EQ(Read("pillow/no_palette.gif", &image), 1);
  EXPECT_EQ(peers::TopDownRows(image), (std::vector<uint8_t>{0, 0, 0}));
  // Refused: a minimum code size of 143; a screen of width 0; a declared
  // 6727 x 65351 screen without image data.
  for (const char* name : {"pillow/decompression_bomb.gif", "pillow/zero_width.gif",
                           "image-gif/stall/issue-101-infinite-empty-loop.gif"}) {
    // A fresh object for each file, so no earlier picture can affect the outcome. Read checks that
    // the file version is refused as well.
    CDibImage refused;
    EXPECT_EQ(Read(name, &refused), 0) << name;
  }
  // Multi-image files end as one 24-bit picture of the screen size.
  const std::map<std::string, std::pair<int32_t, int32_t>> screens = {
      {"giflib/fire.gif", {30, 60}},           {"giflib/welcome2.gif", {290, 48}},
      {"image-gif/samples/anim-gr.gif", {100, 50}}, {"image-gif/samples/beacon.gif", {6, 6}},
      {"pillow/background_outside_palette.gif", {1, 1}}, {"pillow/dispose_bgnd.gif", {100, 100}},
      {"pillow/missing_background.gif", {32, 32}},  {"pillow/test_extents.gif", {100, 100}},
  };
  for (const auto& [name, size] : screens) {
    CDibImage multi;
    ASSERT_EQ(Read(name, &multi), 1) << name;
    EXPECT_EQ(multi.GetBitCount(), 24) << name;
    // The expected size is that of the screen, whatever the sizes of the single images.
    EXPECT_EQ(multi.GetWidth(), size.first) << name;
    EXPECT_EQ(multi.GetHeight(), size.second) << name;
  }
}

// Every frame of these covers the whole screen and is opaque: drawn one
// over the other they leave the last frame, as Pillow shows it.
TEST_F(GifCorpus, FullScreenAnimationsShowTheirLastFrame) {
  if (!peers::HavePillow()) GTEST_SKIP() << "needs /usr/bin/python3 with Pillow";
  peers::TempDir dir;
  for (const char* name : {"giflib/fire.gif", "image-gif/samples/anim-gr.gif", "image-gif/samples/beacon.gif"}) {
    SCOPED_TRACE(name);
    CDibImage image;
    ASSERT_EQ(Read(name, &image), 1);
    const peers::PeerImage first = peers::DecodeWithPillow(root_ / name, dir);
    // Reuses the scratch files of the first call, which is fine because first already holds its
    // pixels in memory.
    const peers::PeerImage last = peers::DecodeWithPillow(root_ / name, dir, true);
    ASSERT_TRUE(first.ok && last.ok);
    EXPECT_TRUE(peers::TopDownRows(image) == peers::SwapRedBlue(last.rgb));
    // The first frame must differ from the result; if the two frames were equal, the check above
    // could not tell which one was shown.
    EXPECT_FALSE(peers::TopDownRows(image) == peers::SwapRedBlue(first.rgb));
  }
}

// A 50 x 50 image at left 25 on a 75 x 50 screen is drawn at (0, 0).
TEST_F(GifCorpus, ImageOffsetIsIgnored) {
  if (!peers::HavePillow()) GTEST_SKIP() << "needs /usr/bin/python3 with Pillow";
  peers::TempDir dir;
  CDibImage image;
  ASSERT_EQ(Read("pillow/first_frame_transparency.gif", &image), 1);
  const peers::PeerImage peer = peers::DecodeWithPillow(root_ / "pillow/first_frame_transparency.gif", dir);
  ASSERT_TRUE(peer.ok);
  ASSERT_EQ(peer.width, 75);
  ASSERT_EQ(image.GetWidth(), 75);
  const std::vector<uint8_t> ours = peers::TopDownRows(image);
  const std::vector<uint8_t> theirs = peers::SwapRedBlue(peer.rgb);
  // The same image pixel lies 25 columns further right in Pillow's rows: for x = 0, y = 1 ours
  // starts at byte 75 * 3 = 225 and theirs at 100 * 3 = 300.
  for (size_t y = 0; y < 50; ++y) {
    for (size_t x = 0; x < 50; ++x)
      ASSERT_TRUE(std::equal(ours.begin() + static_cast<std::ptrdiff_t>((y * 75 + x) * 3),
                             ours.begin() + static_cast<std::ptrdiff_t>((y * 75 + x) * 3 + 3),
                             theirs.begin() + static_cast<std::ptrdiff_t>((y * 75 + x + 25) * 3)))
          << x << ", " << y;
    // The reference is the first pixel right of the image in row 0, at byte 50 * 3 = 150, so the
    // whole strip has to have one colour.
    for (size_t x = 50; x < 75; ++x)  // never drawn: index 0
      ASSERT_TRUE(std::equal(ours.begin() + static_cast<std::ptrdiff_t>((y * 75 + x) * 3),
                             ours.begin() + static_cast<std::ptrdiff_t>((y * 75 + x) * 3 + 3), ours.begin() + 150))
          << x << ", " << y;
  }
}

}  // namespace
