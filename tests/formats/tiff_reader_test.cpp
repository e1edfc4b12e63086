/*
 * Builds small little-endian TIFF files byte by byte and checks how CDibImage and the TIFF client
 * callbacks read them, both from memory and through a FILE. A spec names the picture's properties,
 * a builder turns it into tags and pixel chunks, and a writer lays those out as a file that can
 * also be given wrong offsets. Most tests send the resulting bytes through the reader and compare
 * the return value (1 for read, 0 for refused) and the rows, taken top-down. The later tests take
 * files from outside and use Pillow, tiffcp and tiffinfo as independent judges, skipping or
 * leaving out those checks when a tool or the corpus is absent.
 */
#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "src/formats/tiff/tiff_client.h"
#include "src/image/dib_image.h"
#include "tests/formats/format_peers.h"

namespace {

// A little-endian TIFF with one directory, uncompressed, in strips (or
// 16 x 16 tiles), with exactly the tags given.
struct TiffSpec {
  // The defaults describe a 2 x 2 grey picture of one byte a pixel. It becomes a 138-byte file:
  // the header, four pixel bytes at 8, the directory at 12 and no arrays after it.
  uint32_t width = 2;
  uint32_t height = 2;
  uint16_t bitsPerSample = 8;
  uint16_t samplesPerPixel = 1;
  int32_t photometric = 1;  // -1: no PhotometricInterpretation tag
  uint16_t planar = 1;
  uint32_t rowsPerStrip = 0;  // 0: one strip
  bool colorMap = false;
  bool tiled = false;
  // The special values are below zero so that MakeTiff's >= 0 test leaves the header alone for
  // them; -2 has a test of its own there.
  int64_t directoryOffset = -1;  // >= 0: put in the header instead of the real one; -2: the file's length
  // Write treats each negative value as a request for the true offsets, so -3 first produces an
  // ordinary file and then has MakeTiff write it again.
  int64_t stripOffset = -1;      // >= 0: every strip's offset; -3: 8 bytes before the file's end
};

// Overwrites four bytes in place, low byte first, and never grows the vector: v must already hold
// at + 4 bytes.
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + static_cast<size_t>(i)] = static_cast<uint8_t>(x >> (8 * i));
}

// Collects directory entries by tag, then writes the file in one pass: header, pixel chunks,
// directory, and last the value arrays too long for their entries. With the pixels in front of the
// directory, cutting the end of a file damages the tags before it touches the picture.
class TiffWriter {
 public:
  // A tag added twice keeps the later values. Write relies on this when it is called again on the
  // same writer with other offsets.
  void Add(uint16_t tag, uint16_t type, std::vector<uint32_t> values) { entries_[tag] = {type, std::move(values)}; }

  // Returns the whole file. The entries for offsetsTag and countsTag are made here, because chunk
  // positions are known only once the chunks are placed. A chunkOffset >= 0 is recorded for every
  // chunk in place of its position, but the chunks are still written where they belong, so the
  // file's length does not change.
  std::vector<uint8_t> Write(const std::vector<std::vector<uint8_t>>& chunks, uint16_t offsetsTag,
                             uint16_t countsTag, int64_t chunkOffset) {
    // Bytes 4 to 7 are a placeholder for the directory's offset, filled in once the chunks are
    // down.
    std::vector<uint8_t> out = {'I', 'I', 42, 0, 0, 0, 0, 0};
    std::vector<uint32_t> offsets;
    std::vector<uint32_t> counts;
    for (const auto& chunk : chunks) {
      offsets.push_back(static_cast<uint32_t>(chunkOffset >= 0 ? chunkOffset : static_cast<int64_t>(out.size())));
      counts.push_back(static_cast<uint32_t>(chunk.size()));
      out.insert(out.end(), chunk.begin(), chunk.end());
    }
    Add(offsetsTag, 4, offsets);
    Add(countsTag, 4, counts);
    // TIFF wants the directory on an even offset. Chunks of 15 bytes end at 23, so one pad byte
    // moves the directory to 24.
    if (out.size() % 2 != 0) out.push_back(0);
    const auto ifd = static_cast<uint32_t>(out.size());
    Put32(out, 4, ifd);
    // Where the tail will begin: after a 2-byte entry count, 12 bytes an entry and the 4-byte
    // offset of the next directory. With the directory at 12 and 10 entries this is 12 + 2 + 120 +
    // 4 = 138. It must match what is appended below, or every external array is looked for in the
    // wrong place.
    size_t external = ifd + 2 + entries_.size() * 12 + 4;
    std::vector<uint8_t> tail;
    Append16(out, static_cast<uint16_t>(entries_.size()));
    // The map walks its keys in rising order, which is the order TIFF requires of directory
    // entries, so callers may add tags in any order.
    for (const auto& [tag, entry] : entries_) {
      // Only types 3 (SHORT, two bytes) and 4 (LONG, four bytes) are handled; another type would
      // be written with four bytes a value.
      const size_t size = entry.type == 3 ? 2 : 4;
      Append16(out, tag);
      Append16(out, entry.type);
      Append32(out, static_cast<uint32_t>(entry.values.size()));
      std::vector<uint8_t> body;
      for (uint32_t v : entry.values) size == 2 ? Append16(body, static_cast<uint16_t>(v)) : Append32(body, v);
      // TIFF keeps values of up to four bytes inside the entry itself, left-justified and padded
      // with zeros. Two SHORTs still fit; the three bit depths of an RGB file take 6 bytes and go
      // to the tail, with their offset in the entry.
      if (body.size() <= 4) {
        body.resize(4, 0);
        out.insert(out.end(), body.begin(), body.end());
      } else {
        Append32(out, static_cast<uint32_t>(external + tail.size()));
        tail.insert(tail.end(), body.begin(), body.end());
      }
    }
    // A next-directory offset of zero ends the chain: the file has one picture.
    Append32(out, 0);
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
  }

 private:
  struct Entry {
    uint16_t type;
    std::vector<uint32_t> values;
  };
  static void Append16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
  }
  static void Append32(std::vector<uint8_t>& v, uint32_t x) {
    Append16(v, static_cast<uint16_t>(x));
    Append16(v, static_cast<uint16_t>(x >> 16));
  }
  // Ordered by tag; Write depends on that order.
  std::map<uint16_t, Entry> entries_;
};

// pixels: the samples of the image, rows top-down, interleaved.
std::vector<uint8_t> MakeTiff(const TiffSpec& spec, const std::vector<uint8_t>& pixels) {
  TiffWriter w;
  w.Add(256, 4, {spec.width});
  w.Add(257, 4, {spec.height});
  // BitsPerSample holds one value for each sample, so RGB gives {8, 8, 8}.
  w.Add(258, 3, std::vector<uint32_t>(spec.samplesPerPixel, spec.bitsPerSample));
  w.Add(259, 3, {1});
  if (spec.photometric >= 0) w.Add(262, 3, {static_cast<uint32_t>(spec.photometric)});
  w.Add(277, 3, {spec.samplesPerPixel});
  w.Add(284, 3, {spec.planar});
  if (spec.colorMap) {
    // A TIFF colour map has all the reds, then all the greens, then all the blues, 2^bits of each
    // as 16-bit values: 768 entries for 8 bits, 48 for 4.
    std::vector<uint32_t> map(3u << spec.bitsPerSample);
    for (size_t i = 0; i < map.size(); ++i) map[i] = static_cast<uint32_t>((i * 977) & 0xFFFF);
    w.Add(320, 3, map);
  }
  // Rows are rounded up to whole bytes: 16 pixels of one bit take (16 + 7) / 8 = 2 bytes.
  const size_t rowBytes = (static_cast<size_t>(spec.width) * spec.samplesPerPixel * spec.bitsPerSample + 7) / 8;
  std::vector<std::vector<uint8_t>> chunks;
  std::vector<uint8_t> out;
  if (spec.tiled) {
    w.Add(322, 3, {16});
    w.Add(323, 3, {16});
    // Tiles at the right and bottom edges are stored whole, so the counts round up: 20 x 20 pixels
    // need 2 x 2 tiles. Their content is a constant and pixels is not used.
    const uint32_t across = (spec.width + 15) / 16;
    const uint32_t down = (spec.height + 15) / 16;
    for (uint32_t t = 0; t < across * down; ++t) chunks.emplace_back(16 * 16 * spec.samplesPerPixel, uint8_t{77});
    out = w.Write(chunks, 324, 325, spec.stripOffset);
  } else {
    const uint32_t rows = spec.rowsPerStrip == 0 ? spec.height : spec.rowsPerStrip;
    w.Add(278, 4, {rows});
    for (uint32_t y = 0; y < spec.height; y += rows) {
      const size_t begin = y * rowBytes;
      // Both ends are clamped to the samples given, so a spec may declare far more than it
      // supplies. For 70000 x 70000 with one row a strip and 128 samples, the first strip holds
      // those 128 bytes and the other 69999 are empty, which keeps the file small while its tags
      // claim the full size.
      const size_t end = std::min<size_t>(pixels.size(), std::min(spec.height, y + rows) * rowBytes);
      chunks.emplace_back(pixels.begin() + static_cast<std::ptrdiff_t>(std::min(begin, pixels.size())),
                          pixels.begin() + static_cast<std::ptrdiff_t>(end));
    }
    out = w.Write(chunks, 273, 279, spec.stripOffset);
    // The first call was needed only to learn the length; the second has the same layout with
    // other offset values. For a 4 x 4 grey picture the file has 150 bytes, so the strip is said
    // to start at 142 and its 16 bytes would run to 158.
    if (spec.stripOffset == -3) out = w.Write(chunks, 273, 279, static_cast<int64_t>(out.size()) - 8);
  }
  // Only the header changes here; the directory itself stays intact at its real place.
  if (spec.directoryOffset == -2) Put32(out, 4, static_cast<uint32_t>(out.size()));
  if (spec.directoryOffset >= 0) Put32(out, 4, static_cast<uint32_t>(spec.directoryOffset));
  return out;
}

// Reads the same bytes from memory and through a file; both must agree.
struct ReadBoth {
  int32_t fromMemory = 0;
  int32_t fromFile = 0;
  CDibImage memoryImage;
  CDibImage fileImage;
};

// Returns void and fills *out because a gtest ASSERT can leave only a void function. If the file
// cannot be opened, fromFile stays 0 and the caller goes on, so callers check both results
// themselves.
void ReadTiffBothWays(const std::vector<uint8_t>& bytes, const peers::TempDir& dir, ReadBoth* out) {
  out->fromMemory = out->memoryImage.ReadTiff(nullptr, nullptr, bytes.data(), static_cast<int32_t>(bytes.size()));
  const auto path = dir / "read-both.tif";
  peers::WriteBytes(path, bytes);
  FILE* file = std::fopen(path.string().c_str(), "rb");
  ASSERT_NE(file, nullptr);
  // The reader leaves the stream open, so closing it is up to this function.
  out->fromFile = out->fileImage.ReadTiffFile(file, path.string().c_str());
  EXPECT_EQ(std::fclose(file), 0);
}

struct ReadCase {
  const char* name;
  TiffSpec spec;
  std::vector<uint8_t> samples;  // top-down
  int32_t bitCount;
  std::vector<uint8_t> expected;  // top-down rows of the image, B, G, R for 24 bits
};

// Compares size, depth and every pixel for the layouts the reader accepts. White-is-zero samples
// come out inverted (10 becomes 245), so that one grey ramp serves all 8-bit images.
TEST(TiffReader, ReadsGreyPaletteAndRgbStrips) {
  TiffSpec whiteIsZero;
  whiteIsZero.photometric = 0;
  TiffSpec palette;
  palette.photometric = 3;
  palette.colorMap = true;
  TiffSpec rgb;
  rgb.photometric = 2;
  rgb.samplesPerPixel = 3;
  rgb.width = 2;
  rgb.height = 1;
  TiffSpec strips;
  strips.width = 3;
  strips.height = 5;
  strips.rowsPerStrip = 2;  // 2 + 2 + 1 rows
  TiffSpec noPhotometric;
  noPhotometric.photometric = -1;
  TiffSpec oddRgb = rgb;
  oddRgb.width = 3;
  oddRgb.height = 3;
  oddRgb.rowsPerStrip = 2;
  std::vector<uint8_t> oddRgbSamples(27);
  // The largest value is 26 * 9 = 234, so no sample wraps and all 27 differ; a swapped row or
  // channel shows. Three RGB pixels make 9 bytes, which a DIB row pads to 12, while the expected
  // rows have no padding.
  for (size_t i = 0; i < oddRgbSamples.size(); ++i) oddRgbSamples[i] = static_cast<uint8_t>(i * 9);
  const ReadCase cases[] = {
      {"black is zero", TiffSpec{}, {0, 50, 200, 255}, 8, {0, 50, 200, 255}},
      {"white is zero", whiteIsZero, {0, 255, 10, 128}, 8, {255, 0, 245, 127}},
      {"palette keeps indices", palette, {3, 0, 255, 17}, 8, {3, 0, 255, 17}},
      {"rgb", rgb, {10, 20, 30, 1, 2, 3}, 24, {30, 20, 10, 3, 2, 1}},
      {"strips, the last shorter", strips, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 8,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
      {"no photometric tag", noPhotometric, {9, 8, 7, 6}, 8, {9, 8, 7, 6}},
      {"rgb of odd width in strips", oddRgb, oddRgbSamples, 24, peers::SwapRedBlue(oddRgbSamples)},
  };
  peers::TempDir dir;
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    ReadBoth read;
    ReadTiffBothWays(MakeTiff(c.spec, c.samples), dir, &read);
    // An image that was refused has nothing to compare, so the test stops here before looking into
    // it.
    ASSERT_EQ(read.fromMemory, 1);
    ASSERT_EQ(read.fromFile, 1);
    for (const CDibImage* image : {&read.memoryImage, &read.fileImage}) {
      EXPECT_EQ(image->GetWidth(), static_cast<int32_t>(c.spec.width));
      EXPECT_EQ(image->GetHeight(), static_cast<int32_t>(c.spec.height));
      ASSERT_EQ(image->GetBitCount(), c.bitCount);
      EXPECT_EQ(peers::TopDownRows(*image), c.expected);
      if (c.bitCount == 8) {  // the grey ramp, also for palette images
        // The file's own colour map would give something else: entry 17 is 17 * 977 = 16609, whose
        // high byte is 64, so this tells the ramp from the file's colours.
        EXPECT_EQ(image->palette[17].rgbRed, 17);
        EXPECT_EQ(image->palette[17].rgbBlue, 17);
      }
    }
  }
}

TEST(TiffReader, RefusesWhatItCannotShowAndBrokenFiles) {
  // Starts from a valid default spec and changes only what the case is about, so that a refusal
  // can be put down to that change.
  auto with = [](auto change) {
    TiffSpec spec;
    change(spec);
    return spec;
  };
  // 128 samples are more than any of the small strip cases uses; the largest of them, 4 x 4 or
  // four samples a pixel, takes 16.
  const std::vector<uint8_t> many(4 * 4 * 8, 100);
  const struct {
    const char* name;
    TiffSpec spec;
  } cases[] = {
      {"CMYK", with([](TiffSpec& s) { s.photometric = 5, s.samplesPerPixel = 4; })},
      {"YCbCr", with([](TiffSpec& s) { s.photometric = 6, s.samplesPerPixel = 3; })},
      {"CIELab", with([](TiffSpec& s) { s.photometric = 8, s.samplesPerPixel = 3; })},
      {"16-bit grey", with([](TiffSpec& s) { s.bitsPerSample = 16; })},
      {"1-bit grey", with([](TiffSpec& s) { s.bitsPerSample = 1, s.width = 16; })},
      {"4-bit palette", with([](TiffSpec& s) { s.bitsPerSample = 4, s.photometric = 3, s.colorMap = true; })},
      {"grey and alpha", with([](TiffSpec& s) { s.samplesPerPixel = 2; })},
      {"RGBA", with([](TiffSpec& s) { s.photometric = 2, s.samplesPerPixel = 4; })},
      {"RGB in separate planes", with([](TiffSpec& s) { s.photometric = 2, s.samplesPerPixel = 3, s.planar = 2; })},
      {"tiled", with([](TiffSpec& s) { s.tiled = true, s.width = 20, s.height = 20; })},
      {"directory past the end", with([](TiffSpec& s) { s.directoryOffset = 1 << 20; })},
      {"directory offset at the end", with([](TiffSpec& s) { s.directoryOffset = -2; })},
      {"strip past the end", with([](TiffSpec& s) { s.width = 4, s.height = 4, s.stripOffset = 1 << 20; })},
      {"strip across the end", with([](TiffSpec& s) { s.width = 4, s.height = 4, s.stripOffset = -3; })},
      {"huge declared size", with([](TiffSpec& s) { s.width = 70000, s.height = 70000, s.rowsPerStrip = 1; })},
  };
  peers::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReadBoth read;
    ReadTiffBothWays(MakeTiff(c.spec, many), dir, &read);
    EXPECT_EQ(read.fromMemory, 0);
    EXPECT_EQ(read.fromFile, 0);
    // A refusal must also leave no image behind: callers may look at the header as well as at the
    // return value.
    EXPECT_EQ(read.memoryImage.header, nullptr);
    EXPECT_EQ(read.fileImage.header, nullptr);
  }
}

// libtiff complains about each of these (unknown tags, bad directories,
// tiles read as strips); nothing may reach standard error.
TEST(TiffReader, PrintsNothing) {
  TiffSpec tiled;
  tiled.tiled = true;
  tiled.width = 20;
  TiffSpec lost;
  lost.directoryOffset = 1 << 20;
  TiffSpec stripLost;
  stripLost.stripOffset = 1 << 20;
  // The last input is a bare big-endian header whose directory offset, 0xFF000000, lies far beyond
  // its 8 bytes.
  std::vector<std::vector<uint8_t>> inputs = {MakeTiff(tiled, {}), MakeTiff(lost, {}), MakeTiff(stripLost, {}),
                                              {'M', 'M', 0, 42, 0xFF, 0, 0, 0}};
  // The 20 x 2 tiled file has 674 bytes: two tiles up to 520, the directory to 658 and 16 bytes of
  // arrays. Byte 644 therefore lies in the entry of tag 325, the last one, and its type changes
  // from 4 to 0x5E.
  inputs[0][inputs[0].size() - 30] ^= 0x5A;  // damage the tile tags' arrays
  peers::TempDir dir;
  const auto captured = dir / "stderr.txt";
  // Text already buffered must go to the real standard error first, or it would end up in the
  // captured file and be counted.
  std::fflush(stderr);
  const int saved = dup(2);
  FILE* sink = std::fopen(captured.string().c_str(), "wb");
  ASSERT_NE(sink, nullptr);
  // Redirecting the descriptor rather than the stream also catches output that does not pass
  // through stderr's buffer.
  dup2(fileno(sink), 2);
  for (const auto& bytes : inputs) {
    CDibImage image;
    // Use only EXPECT between the two dup2 calls: an ASSERT would return with standard error still
    // pointing at the file.
    EXPECT_EQ(image.ReadTiff(nullptr, nullptr, bytes.data(), static_cast<int32_t>(bytes.size())), 0);
  }
  // Flush before restoring, so that anything still buffered lands in the file and is seen by the
  // size check.
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::fclose(sink);
  EXPECT_EQ(std::filesystem::file_size(captured), 0u);
}

// Cuts a valid 170-byte file at every length from 0 to 169. The strips of 15 and 5 bytes end at
// 28, the directory at 154, then come the strip offsets and, from 162, the byte counts. A cut
// after 28 thus loses tags but no pixels, which is how a tolerant read can still be complete.
TEST(TiffReader, TruncatedFilesFailAtEveryLength) {
  TiffSpec spec;
  spec.width = 5;
  spec.height = 4;
  spec.rowsPerStrip = 3;
  std::vector<uint8_t> samples(20);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(i);
  const std::vector<uint8_t> whole = MakeTiff(spec, samples);
  CDibImage image;
  // The uncut file must read, or the failures below would prove nothing.
  ASSERT_EQ(image.ReadTiff(nullptr, nullptr, whole.data(), static_cast<int32_t>(whole.size())), 1);
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    // A block of its own, so that ASan sees any read past the cut.
    std::vector<uint8_t> head(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
    CDibImage partial;
    // An empty vector's data() may or may not be null; passing null outright makes the zero-length
    // case definite.
    const int32_t result = partial.ReadTiff(nullptr, nullptr, head.empty() ? nullptr : head.data(),
                                            static_cast<int32_t>(head.size()));
    // A cut libtiff tolerates must still give the whole image, never a part.
    if (result != 0) {
      EXPECT_EQ(peers::TopDownRows(partial), samples) << "cut at " << cut;
    }
  }
}

// With no file, the data must be non-null and of positive size. Four bytes pass those conditions
// but stop halfway through the 8-byte header.
TEST(TiffReader, NeedsFileOrData) {
  CDibImage image;
  const uint8_t bytes[] = {'I', 'I', 42, 0};
  EXPECT_EQ(image.ReadTiff(nullptr, nullptr, nullptr, 10), 0);
  EXPECT_EQ(image.ReadTiff(nullptr, nullptr, bytes, 0), 0);
  EXPECT_EQ(image.ReadTiff(nullptr, nullptr, bytes, -4), 0);
  EXPECT_EQ(image.ReadTiff(nullptr, nullptr, bytes, 4), 0);
}

TEST(TiffReader, FileStaysOpenAndIsReadFromItsStart) {
  TiffSpec spec;
  const std::vector<uint8_t> bytes = MakeTiff(spec, {1, 2, 3, 4});
  peers::TempDir dir;
  const auto path = dir / "open.tif";
  peers::WriteBytes(path, bytes);
  FILE* file = std::fopen(path.string().c_str(), "rb");
  ASSERT_NE(file, nullptr);
  // Recognition reads the first bytes and rewinds: the stream's buffer then
  // runs ahead of the descriptor.
  char head[2];
  ASSERT_EQ(std::fread(head, 1, 2, file), 2u);
  std::rewind(file);
  CDibImage image;
  EXPECT_EQ(image.ReadTiffFile(file, path.string().c_str()), 1);
  EXPECT_EQ(peers::TopDownRows(image), (std::vector<uint8_t>{1, 2, 3, 4}));
#if !defined(_WIN32)
  // F_GETFD fails with -1 on a closed descriptor, so this shows that the reader did not close it
  // underneath the stream.
  EXPECT_NE(fcntl(fileno(file), F_GETFD), -1);
#endif
  // The first read left the position somewhere inside the file; success here means the reader goes
  // back to the start by itself.
  EXPECT_EQ(image.ReadTiffFile(file, path.string().c_str()), 1);  // and again
  EXPECT_EQ(std::fclose(file), 0);
}

// Drives the callbacks directly on a 10-byte block, each step starting from the cursor the
// previous one left, so the order of the lines matters. The cursor goes 0, 4 after the read, 2, 7,
// then 10 after the short read.
TEST(TiffClient, MemoryRecordSeeksWithinTheBlockAndRefusesWrites) {
  uint8_t block[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  TiffClientRecord record{};
  record.isMemory = 1;
  record.base = block;
  record.cursor = block;
  // One past the last byte: 10 is a valid position, though nothing can be read there.
  record.end = block + sizeof block;
  record.size = sizeof block;
  // toff_t is unsigned, so a backward step is passed as its wrapped value and the callback has to
  // take it as signed for SEEK_CUR and SEEK_END.
  const auto minus = [](int64_t v) { return static_cast<toff_t>(v); };
  const toff_t fail = static_cast<toff_t>(-1);
  uint8_t buffer[16] = {};
  EXPECT_EQ(TiffClientSize(&record), 10u);
  EXPECT_EQ(TiffClientRead(&record, buffer, 4), 4);
  EXPECT_EQ(buffer[3], 3);
  EXPECT_EQ(TiffClientSeek(&record, minus(-2), SEEK_CUR), 2u);
  EXPECT_EQ(TiffClientSeek(&record, minus(-3), SEEK_END), 7u);
  // Sixteen bytes are asked for at position 7 and three remain. A short count is not an error, and
  // at the end the count is 0, not -1.
  EXPECT_EQ(TiffClientRead(&record, buffer, 16), 3);  // only what is left
  EXPECT_EQ(buffer[0], 7);
  EXPECT_EQ(TiffClientSeek(&record, 10, SEEK_SET), 10u);  // the end itself is a position
  EXPECT_EQ(TiffClientRead(&record, buffer, 1), 0);
  EXPECT_EQ(TiffClientSeek(&record, 11, SEEK_SET), fail);
  EXPECT_EQ(TiffClientSeek(&record, minus(-11), SEEK_END), fail);
  EXPECT_EQ(TiffClientSeek(&record, minus(-1), SEEK_SET), fail);
  // 7 is none of the three seek origins.
  EXPECT_EQ(TiffClientSeek(&record, 1, 7), fail);
  EXPECT_EQ(TiffClientSeek(&record, 0, SEEK_CUR), 10u);  // failed seeks left the cursor
  EXPECT_EQ(TiffClientWrite(&record, buffer, 1), -1);
  // With every field zero the record describes no block and no file, so a read reports an error
  // and not an empty result.
  TiffClientRecord neither{};
  EXPECT_EQ(TiffClientRead(&neither, buffer, 1), -1);
}

TEST(TiffClient, MemoryOpenRefusesNonTiffWithoutLeaking) {
  // The header is valid and points at offset 8, where the count claims 65535 entries, but the data
  // end right there. Opening thus fails only after the client record exists, the path on which it
  // has to be released; a leak shows only under a leak checker.
  const uint8_t junk[] = {'I', 'I', 42, 0, 8, 0, 0, 0, 0xFF, 0xFF};
  EXPECT_EQ(TiffMemoryOpen(junk, sizeof junk, "r"), nullptr);
  EXPECT_EQ(TiffMemoryOpen(nullptr, 10, "r"), nullptr);
  const std::vector<uint8_t> good = MakeTiff(TiffSpec{}, {1, 2, 3, 4});
  TIFF* tif = TiffMemoryOpen(good.data(), static_cast<uint32_t>(good.size()), "r");
  ASSERT_NE(tif, nullptr);
  EXPECT_STREQ(TIFFFileName(tif), "MEMBUF");
  TIFFClose(tif);
}

// Pillow makes the pictures, tiffcp rewrites them in 7-row strips with each
// compression, and our pixels must be Pillow's decoding of the same file.
TEST(TiffReader, MatchesPillowOnPeerMadeFiles) {
  // Python with Pillow makes and decodes the files and tiffcp recompresses them; without either
  // there is nothing to compare with.
  if (!peers::HavePillow() || !peers::HaveTiffcp()) GTEST_SKIP() << "needs /usr/bin/python3 with Pillow and tiffcp";
  peers::TempDir dir;
  // The sizes are awkward on purpose of coverage: 23 rows in strips of 7 leave a last strip of 2,
  // and 37 pixels make rows of 37 or 111 bytes, neither a multiple of four. Green is mirrored left
  // to right and blue top to bottom, so mixed-up channels or flipped rows change the pixels. The
  // palette picture uses indices 0 to 15.
  const std::string make =
      "import sys\nfrom PIL import Image\nw, h = 37, 23\n"
      "g = Image.frombytes('L', (w, h), bytes((x * 7 + y * 11) % 256 for y in range(h) for x in range(w)))\n"
      "g.save(sys.argv[1] + '/L.tif')\n"
      "Image.merge('RGB', (g, g.transpose(Image.FLIP_LEFT_RIGHT), g.transpose(Image.FLIP_TOP_BOTTOM)))"
      ".save(sys.argv[1] + '/RGB.tif')\n"
      "p = g.point(lambda v: v // 16).convert('P'); p.putpalette([(i * 37) % 256 for i in range(768)])\n"
      "p.save(sys.argv[1] + '/P.tif')\n";
  ASSERT_TRUE(peers::RunPython(make, dir, {dir.path().string()}));
  for (const char* mode : {"L", "RGB", "P"}) {
    for (const char* compression : {"none", "lzw", "packbits"}) {
      SCOPED_TRACE(std::string(mode) + " " + compression);
      const auto path = dir / (std::string(mode) + "-" + compression + ".tif");
      ASSERT_TRUE(peers::RunQuiet("tiffcp -r 7 -c " + std::string(compression) + " '" +
                                  (dir / (std::string(mode) + ".tif")).string() + "' '" + path.string() + "'"));
      const peers::PeerImage peer = peers::DecodeWithPillow(path, dir);
      ASSERT_TRUE(peer.ok);
      // Makes sure the rewritten file still has the intended kind of pixels, since the mode
      // decides below whether red and blue are swapped.
      ASSERT_EQ(peer.mode, mode);
      ReadBoth read;
      ReadTiffBothWays(peers::ReadBytes(path), dir, &read);
      ASSERT_EQ(read.fromMemory, 1);
      ASSERT_EQ(read.fromFile, 1);
      const std::vector<uint8_t> expected = std::string(mode) == "RGB" ? peers::SwapRedBlue(peer.raw) : peer.raw;
      EXPECT_EQ(read.memoryImage.GetWidth(), peer.width);
      EXPECT_EQ(read.memoryImage.GetHeight(), peer.height);
      EXPECT_EQ(peers::TopDownRows(read.memoryImage), expected);
      EXPECT_EQ(peers::TopDownRows(read.fileImage), expected);
    }
  }
}

// What tiffinfo says of a file's first directory: whether it is one the
// reader shows (8-bit samples in strips, one a pixel for grey and palette,
// three interleaved for RGB). Not known when tiffinfo cannot read it.
struct TiffinfoVerdict {
  bool known = false;
  bool showable = false;
};

// Runs tiffinfo and searches its printed text. A verdict with known false means no opinion, and
// callers must not take its showable as a refusal.
TiffinfoVerdict AskTiffinfo(const std::filesystem::path& file) {
  TiffinfoVerdict verdict;
  FILE* pipe = popen(("tiffinfo '" + file.string() + "' 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return verdict;
  std::string text;
  char chunk[4096];
  // Reads until the pipe is empty, before pclose, so output longer than one chunk is kept whole.
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) text.append(chunk, n);
  pclose(pipe);
  // Drops everything from the second directory on, so that a later page's tags cannot answer for
  // the first. If there is no heading at all, npos + 1 wraps to 0 and the search simply fails
  // again.
  const size_t second = text.find("TIFF Directory at", text.find("TIFF Directory at") + 1);
  if (second != std::string::npos) text.resize(second);
  if (text.find("Image Width:") == std::string::npos) return verdict;
  // Returns the number after the label, or the given default when tiffinfo prints no such line.
  // Both uses pass 1, TIFF's default for these tags, so a file without a bit depth counts as
  // 1-bit.
  const auto number = [&](const char* label, long otherwise) {
    const size_t at = text.find(label);
    return at == std::string::npos ? otherwise : std::strtol(text.c_str() + at + std::strlen(label), nullptr, 10);
  };
  const size_t photometricAt = text.find("Photometric Interpretation: ");
  const std::string photometric =
      photometricAt == std::string::npos ? "min-is-black"
                                         : text.substr(photometricAt + 28, text.find('\n', photometricAt) - photometricAt - 28);
  // How many samples a pixel the reader expects for this kind of picture; 0 stands for kinds it
  // does not show.
  const long samples = photometric == "RGB color" ? 3
                       : (photometric == "min-is-white" || photometric == "min-is-black" ||
                          photometric.rfind("palette color", 0) == 0)
                           ? 1
                           : 0;
  verdict.known = true;
  // Separate planes matter only for RGB: with one sample a pixel both arrangements store the same
  // bytes.
  verdict.showable = samples > 0 && number("Bits/Sample: ", 1) == 8 && number("Samples/Pixel: ", 1) == samples &&
                     text.find("Tile Width:") == std::string::npos &&
                     (samples == 1 || text.find("separate image planes") == std::string::npos);
  return verdict;
}

// What the reader must make of each corpus file; files not listed need only
// be read without a crash or a read past the data (ASan checks that).
enum class Expect { Read, Refused };

// Reads every corpus file from memory and from disk and requires the two to agree, listed or not.
// Listed files are then checked against the table, tiffinfo and, when they should be read,
// Pillow's pixels.
TEST(TiffReader, CorpusFiles) {
  const std::filesystem::path root = std::filesystem::path(orvtest::CorpusDir()) / "tiff";
  if (!std::filesystem::is_directory(root)) GTEST_SKIP() << "no corpus at " << root;
  const std::map<std::string, Expect> expected = {
      {"libtiff/32bpp-None-jpeg.tiff", Expect::Read},
      {"libtiff/32bpp-None.tiff", Expect::Refused},  // RGBA
      {"libtiff/deflate-last-strip-extra-data.tiff", Expect::Read},
      {"libtiff/logluv-3c-16b.tiff", Expect::Refused},
      {"libtiff/minisblack-1c-16b.tiff", Expect::Refused},
      {"libtiff/minisblack-1c-8b.tiff", Expect::Read},
      {"libtiff/minisblack-2c-8b-alpha.tiff", Expect::Refused},
      {"libtiff/miniswhite-1c-1b.tiff", Expect::Refused},
      {"libtiff/ojpeg_chewey_subsamp21_multi_strip.tiff", Expect::Refused},
      {"libtiff/palette-1c-4b.tiff", Expect::Refused},
      {"libtiff/palette-1c-8b.tiff", Expect::Read},
      {"libtiff/quad-lzw-compat.tiff", Expect::Read},
      {"libtiff/quad-tile.jpg.tiff", Expect::Refused},
      {"libtiff/rgb-3c-16b.tiff", Expect::Refused},
      {"libtiff/rgb-3c-8b.tiff", Expect::Read},
      {"libtiff/test_ifd_loop_to_self.tif", Expect::Read},
      {"libtiff/tiff_with_subifd_chain.tif", Expect::Refused},
      {"openjpeg-data/byte.tif", Expect::Read},
      {"openjpeg-data/flower-minisblack-08.tif", Expect::Read},
      {"openjpeg-data/flower-rgb-contig-08.tif", Expect::Read},
      {"pillow/16bit.MM.cropped.tif", Expect::Refused},
      {"pillow/copyleft.tiff", Expect::Read},
      {"pillow/crash-2020-10-test.tif", Expect::Refused},
      {"pillow/hopper.Lab.tif", Expect::Refused},
      {"pillow/hopper.tif", Expect::Read},
      {"pillow/hopper_bigtiff.tif", Expect::Read},
      {"pillow/hopper_g4.tif", Expect::Refused},
      {"pillow/hopper_lzw.tif", Expect::Read},
      {"pillow/multipage.tiff", Expect::Refused},  // 1-bit
      {"pillow/oom-225817ca0f8c663be7ab4b9e717b02c661e66834.tif", Expect::Refused},
      {"pillow/seek_too_large.tif", Expect::Refused},
      {"pillow/tiff_gray_2_4_bpp/hopper4I.tif", Expect::Refused},
      {"pillow/tiff_strip_cmyk_jpeg.tif", Expect::Refused},
      {"pillow/tiff_strip_planar_lzw.tiff", Expect::Refused},
      {"pillow/tiff_strip_ycbcr_jpeg_2x2_sampling.tif", Expect::Refused},
      {"sdl2-image/sample.tif", Expect::Read},
  };
  peers::TempDir dir;
  // Counts the listed files met on the walk, so that a missing one fails at the end and does not
  // pass unnoticed.
  size_t seen = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = std::filesystem::relative(entry.path(), root).generic_string();
    SCOPED_TRACE(name);
    const std::vector<uint8_t> bytes = peers::ReadBytes(entry.path());
    CDibImage fromMemory;
    const int32_t memoryResult =
        fromMemory.ReadTiff(nullptr, nullptr, bytes.empty() ? nullptr : bytes.data(), static_cast<int32_t>(bytes.size()));
    FILE* file = std::fopen(entry.path().string().c_str(), "rb");
    ASSERT_NE(file, nullptr);
    CDibImage fromFile;
    // The memory result is the reference, also when it is a refusal.
    EXPECT_EQ(fromFile.ReadTiffFile(file, entry.path().string().c_str()), memoryResult);
    std::fclose(file);
    EXPECT_EQ(peers::TopDownRows(fromFile), peers::TopDownRows(fromMemory));
    const auto it = expected.find(name);
    if (it == expected.end()) continue;
    ++seen;
    // The expectations agree with what tiffinfo tells of the file.
    if (peers::HaveTiffinfo()) {
      const TiffinfoVerdict verdict = AskTiffinfo(entry.path());
      // A file to be read needs a definite yes from tiffinfo. A refused one conflicts only with a
      // definite yes; a file tiffinfo cannot read says nothing against the refusal.
      if (it->second == Expect::Read) {
        EXPECT_TRUE(verdict.known && verdict.showable) << "tiffinfo: not an 8-bit strip image";
      } else if (verdict.known) {
        EXPECT_FALSE(verdict.showable) << "tiffinfo: an 8-bit strip image";
      }
    }
    if (it->second == Expect::Refused) {
      EXPECT_EQ(memoryResult, 0);
      continue;
    }
    ASSERT_EQ(memoryResult, 1);
    if (!peers::HavePillow()) continue;
    const peers::PeerImage peer = peers::DecodeWithPillow(entry.path(), dir);
    ASSERT_TRUE(peer.ok);
    EXPECT_EQ(fromMemory.GetWidth(), peer.width);
    EXPECT_EQ(fromMemory.GetHeight(), peer.height);
    // Grey and palette files keep their samples (indices for P); RGB ones
    // are stored B, G, R.
    const std::vector<uint8_t> want = peer.mode == "RGB" ? peers::SwapRedBlue(peer.raw) : peer.raw;
    EXPECT_EQ(fromMemory.GetBitCount(), peer.mode == "RGB" ? 24 : 8);
    // Comparing inside EXPECT_TRUE keeps the pixel vectors out of the failure message.
    EXPECT_TRUE(peers::TopDownRows(fromMemory) == want) << "pixels differ from Pillow's (mode " << peer.mode << ")";
  }
  EXPECT_EQ(seen, expected.size()) << "corpus files missing";
}

}  // namespace
