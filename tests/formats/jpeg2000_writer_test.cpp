// JPEG 2000 writers: the marks on the bytes, the coding options, the rate
// accounting and the layer-rate rejection, checked against opj_dump,
// opj_decompress and Pillow.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "src/formats/jpeg2000/jpeg2000_options.h"
#include "tests/formats/jpeg2000_test_support.h"

using namespace jp2test;

namespace {

// Drives the four JPEG 2000 writers of CDibImage (general or fingerprint, to memory or to a file)
// and checks the bytes they produce. Write runs one of them and brings file and memory output into
// one byte vector, so most tests are tables of sizes, qualities and writers over that call.
// ExpectedPrefix builds the box bytes from scratch and the marker tests walk the code stream
// behind them. Other tests feed the option parser and the layer-rate check directly, without an
// image. Pixel checks read the output back through the library and, where installed, through the
// peer tools.
enum class Writer { GeneralMemory, GeneralFile, FingerprintMemory, FingerprintFile };

// Labels for failure traces. The last enumerator goes through the default branch, so a further one
// needs its own case here to get its own name.
const char* NameOf(Writer w) {
  switch (w) {
    case Writer::GeneralMemory:
      return "general memory";
    case Writer::GeneralFile:
      return "general file";
    case Writer::FingerprintMemory:
      return "fingerprint memory";
    default:
      return "fingerprint file";
  }
}

// Runs a writer; the bytes written (file or memory) in *out. Returns the
// writer's result.
int32_t Write(Writer w, CDibImage& image, int32_t quality, const TempDir& dir, std::vector<uint8_t>* out) {
  // Clearing first means a failed memory write shows up as an empty vector, not as the bytes of
  // the row before.
  out->clear();
  const std::string path = dir.File("out.jp2");
  // The path is the same for each call on one TempDir. With the old file gone, the existence test
  // below can only find what this call wrote.
  std::remove(path.c_str());
  uint8_t* buffer = nullptr;
  int32_t size = -1;
  int32_t r = 0;
  switch (w) {
    case Writer::GeneralMemory:
      r = image.WriteJpeg2000Memory(&buffer, &size, quality);
      break;
    case Writer::FingerprintMemory:
      r = image.WriteFPJpeg2000Memory(&buffer, &size, quality);
      break;
    case Writer::GeneralFile:
      r = image.WriteJpeg2000File(path.c_str(), quality);
      break;
    case Writer::FingerprintFile:
      r = image.WriteFPJpeg2000File(path.c_str(), quality);
      break;
  }
  // The result is not consulted: a file writer that fails may still leave bytes behind, and
  // FingerprintQualityLimits compares exactly those. A memory writer that fails leaves buffer null
  // and no file, so *out stays empty.
  if (buffer != nullptr) {
    out->assign(buffer, buffer + size);
    // The memory writers hand over a malloc buffer that the caller owns, hence free and not
    // delete.
    std::free(buffer);
  } else if (std::filesystem::exists(path)) {
    *out = ReadBytes(path);
  }
  return r;
}

// Takes int so that character literals, hex bytes and computed values mix in one list without a
// cast each; every value is cut to its low 8 bits.
std::vector<uint8_t> Bytes(std::initializer_list<int> values) { return std::vector<uint8_t>(values.begin(), values.end()); }

// Appends the characters alone, without a terminating zero, as box types and comment texts are
// stored.
void Append(std::vector<uint8_t>* v, const std::string& s) { v->insert(v->end(), s.begin(), s.end()); }

// The JP2 boxes the writers must put in front of the code stream.
std::vector<uint8_t> ExpectedPrefix(bool marked, uint32_t width, uint32_t height, int components) {
  // Each box starts with a big-endian length that counts its own 8-byte header. The signature box
  // is 12 bytes and ftyp 20, so jp2h starts at offset 32.
  std::vector<uint8_t> b = Bytes({0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A, 0, 0, 0, 0x14});
  Append(&b, "ftypjp2 ");
  b.insert(b.end(), {0, 0, 0, 0});
  Append(&b, "jp2 ");
  // The jp2h length covers its child boxes: 8 + 22 (ihdr) + 15 (colr) = 45 = 0x2D, and with the
  // 26-byte res box 71 = 0x47. A change to a child box must be carried into this number.
  b.insert(b.end(), {0, 0, 0, static_cast<uint8_t>(marked ? 0x47 : 0x2D)});
  Append(&b, "jp2h");
  b.insert(b.end(), {0, 0, 0, 0x16});
  Append(&b, "ihdr");
  // Height comes before width in ihdr, both big-endian.
  for (uint32_t v : {height, width}) b.insert(b.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
  // Two bytes of component count, then the depth stored as bits minus one (7 for 8 bits) and
  // compression type 7. The last four bytes already belong to the next box: the colr length of 15.
  b.insert(b.end(), {0, static_cast<uint8_t>(components), 7, 7, 0, 0, 0, 0, 0, 0x0F});
  Append(&b, "colr");
  // Method 1 is an enumerated colour space: 17 (0x11) for grey, 16 (0x10) for sRGB.
  b.insert(b.end(), {1, 0, 0, 0, 0, 0, static_cast<uint8_t>(components == 1 ? 0x11 : 0x10)});
  if (marked) {
    // The res box wraps one resc box: 8 + 18 = 26 bytes. This is the whole difference between the
    // 85-byte and the 111-byte prefix.
    b.insert(b.end(), {0, 0, 0, 0x1A});
    Append(&b, "res ");
    b.insert(b.end(), {0, 0, 0, 0x12});
    Append(&b, "resc");
    b.insert(b.end(), {0x99, 0xCA, 0x00, 0x01, 0x99, 0xCA, 0x00, 0x01, 0x00, 0x00});
  }
  // Length 0 lets the jp2c box run to the end of the file, so the prefix does not depend on the
  // size of the code stream.
  b.insert(b.end(), {0, 0, 0, 0});
  Append(&b, "jp2c");
  return b;
}

// One writer run and what its bytes must show. The field channels is what goes in and components
// what comes out; they differ for fingerprint writes of colour images, which end up with one
// component.
struct MarkCase {
  Writer writer;
  int channels;
  int quality;
  bool marked;
  int components;           // written
  std::vector<uint16_t> markers;  // main header in order
};

class Jpeg2000Marks : public ::testing::TestWithParam<MarkCase> {};

// Walks the output from front to back: boxes, SIZ, comment, quantization segments, end marker. The
// offsets build on each other, so the first mismatch usually explains the later ones.
TEST_P(Jpeg2000Marks, BoxesRsizCommentAndQccOnTheBytes) {
  const MarkCase& c = GetParam();
  SCOPED_TRACE(NameOf(c.writer));
  TempDir dir;
  CDibImage image;
  LoadTopDown(&image, TestPixels(61, 47, c.channels), 61, 47, c.channels);
  std::vector<uint8_t> file;
  ASSERT_EQ(Write(c.writer, image, c.quality, dir, &file), 1);

  const std::vector<uint8_t> prefix = ExpectedPrefix(c.marked, 61, 47, c.components);
  // Fatal, because the slices below read up to 8 bytes past the prefix.
  ASSERT_GT(file.size(), prefix.size() + 8);
  EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + prefix.size()), prefix);
  // Offset of the code stream: 12 + 20 + 45 + 8 = 85, or 111 with the res box. The next line ties
  // these constants to ExpectedPrefix.
  const size_t cs = c.marked ? 111 : 85;
  EXPECT_EQ(prefix.size(), cs);

  // SIZ: Lsiz 38 + 3 x components, then Rsiz.
  const size_t lsiz = 38 + 3 * static_cast<size_t>(c.components);
  // For one marked component the eight bytes are FF 4F FF 51 00 29 00 02: SOC, SIZ, the length 41
  // and Rsiz 2.
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + cs, file.begin() + cs + 8),
            Bytes({0xFF, 0x4F, 0xFF, 0x51, 0, static_cast<int>(lsiz), 0, c.marked ? 2 : 0}));

  std::vector<uint16_t> codes;
  // The walk stops at the first tile-part marker (0xFF90), so the list holds main-header segments
  // only.
  for (const Marker& m : MainHeaderMarkers(file, cs)) codes.push_back(m.code);
  EXPECT_EQ(codes, c.markers);

  // COM right after SIZ, Latin text, the form's words only.
  const std::string text = c.marked ? "EncID:1 Velkor" : "Velkora Vision Devices";
  // Skips the SOC and SIZ markers (4 bytes) and the SIZ segment, whose length includes its own two
  // bytes. With one component behind the marked prefix: 111 + 4 + 41 = 156.
  const size_t com = cs + 4 + lsiz;
  // The COM length counts itself, the two-byte registration value (1 for Latin text) and the text:
  // 14 characters give 18.
  std::vector<uint8_t> segment = Bytes({0xFF, 0x64, 0, static_cast<int>(4 + text.size()), 0, 1});
  Append(&segment, text);
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + com, file.begin() + com + segment.size()), segment);
  if (c.marked) {
    EXPECT_EQ(com, 156u);
  }
  EXPECT_EQ(CountOf(file, text), 1);
  // The two forms must not mix. The unmarked text begins with the last word of the marked one plus
  // one more letter, so this also shows that the marked text ends where it should.
  EXPECT_EQ(CountOf(file, c.marked ? "Velkora" : "EncID"), 0);
  // This and the next check show that the encoder library's default comment, "Created by OpenJPEG
  // ...", has not been written.
  EXPECT_EQ(CountOf(file, "OpenJPEG"), 0);
  EXPECT_EQ(CountOf(file, "Created"), 0);

  // Each QCC is the QCD body for its component, one byte longer.
  const std::vector<Marker> markers = MainHeaderMarkers(file, cs);
  const Marker* qcd = nullptr;
  // Starts at 1 because component 0 is covered by QCD itself; a three-component file therefore has
  // QCC for 1 and 2.
  int qccIndex = 1;
  for (const Marker& m : markers) {
    // Keeps a pointer into markers, which stays valid because the vector is const and does not
    // grow.
    if (m.code == 0xFF5C) qcd = &m;
    if (m.code != 0xFF5D) continue;
    // QCD has to come before the first QCC, otherwise there is nothing to compare with.
    ASSERT_NE(qcd, nullptr);
    EXPECT_EQ(m.bytes, qcd->bytes + 1);
    // The component number is a single byte behind marker and length. It moves the QCC body to
    // offset 5, where QCD has it at 4, and explains the one extra byte.
    EXPECT_EQ(file[m.offset + 4], qccIndex++);
    EXPECT_TRUE(std::equal(file.begin() + qcd->offset + 4, file.begin() + qcd->offset + qcd->bytes,
                           file.begin() + m.offset + 5));
  }
  // The EOC marker must be the last thing in the file, with no box behind the code stream.
  EXPECT_EQ(file[file.size() - 2], 0xFF);
  EXPECT_EQ(file[file.size() - 1], 0xD9);
}

constexpr uint16_t SOC = 0xFF4F, SIZ = 0xFF51, COM = 0xFF64, COD = 0xFF52, QCD = 0xFF5C, QCC = 0xFF5D;

// The fingerprint file writer is the one that sets the marks. QCC appears only with three
// components, and the quality of 100 leaves the order of the segments unchanged.
INSTANTIATE_TEST_SUITE_P(
    AllWriters, Jpeg2000Marks,
    ::testing::Values(MarkCase{Writer::FingerprintFile, 1, 60, true, 1, {SOC, SIZ, COM, COD, QCD}},
                      MarkCase{Writer::FingerprintFile, 3, 60, true, 1, {SOC, SIZ, COM, COD, QCD}},
                      MarkCase{Writer::FingerprintMemory, 1, 60, false, 1, {SOC, SIZ, COM, COD, QCD}},
                      MarkCase{Writer::FingerprintMemory, 3, 60, false, 1, {SOC, SIZ, COM, COD, QCD}},
                      MarkCase{Writer::GeneralFile, 1, 30, false, 1, {SOC, SIZ, COM, COD, QCD}},
                      MarkCase{Writer::GeneralMemory, 1, 100, false, 1, {SOC, SIZ, COM, COD, QCD}},
                      MarkCase{Writer::GeneralFile, 3, 100, false, 3, {SOC, SIZ, COM, COD, QCD, QCC, QCC}},
                      MarkCase{Writer::GeneralMemory, 3, 50, false, 3, {SOC, SIZ, COM, COD, QCD, QCC, QCC}}));

TEST(Jpeg2000Options, ParsesTheWritersStrings) {
  // A tab ends every pair, the last one included, so the parser must accept a trailing separator.
  // The layer rates are one comma-separated value.
  const Jpeg2000Options fp = ParseJpeg2000Options(
      "mode=real\tprg=rpcl\tnumrlvls=7\trate=0.5\tilyrrates=0.015,0.025,0.04,0.06,0.10,0.15,0.25,0.35\t"
      "imgareatlx=0\timgareatly=0\tcblkwidth=64\tcblkheight=64\ttilewidth=0\ttileheight=0\ttilegrdtlx=0\t"
      "tilegrdtly=0\tprcwidth=32768\tprcheight=32768\tnumgbits=2\t");
  EXPECT_TRUE(fp.real);
  EXPECT_EQ(fp.order, OPJ_RPCL);
  EXPECT_EQ(fp.resolutions, 7);
  EXPECT_TRUE(fp.hasRate);
  EXPECT_DOUBLE_EQ(fp.rate, 0.5);
  ASSERT_EQ(fp.layerRates.size(), 8u);
  EXPECT_DOUBLE_EQ(fp.layerRates[7], 0.35);
  EXPECT_EQ(fp.guardBits, 2);
  EXPECT_EQ(fp.precinctWidth, 32768);

  // Line breaks separate pairs as well. Without a rate key hasRate stays false, which tells "no
  // rate" apart from any rate value.
  const Jpeg2000Options tiled = ParseJpeg2000Options("tilewidth=512\ntileheight=512");
  EXPECT_EQ(tiled.tileWidth, 512);
  EXPECT_EQ(tiled.tileHeight, 512);
  EXPECT_FALSE(tiled.hasRate);

  // A malformed token ends the reading; what came before holds.
  const Jpeg2000Options cut = ParseJpeg2000Options("rate=0.2 numrlvls=3 -x numrlvls=4");
  // "-x" stops the reading, so the numrlvls=4 behind it has no effect.
  EXPECT_EQ(cut.resolutions, 3);
  EXPECT_DOUBLE_EQ(cut.rate, 0.2);
  // The later of two equal keys wins, and the unknown key behind them does not undo it.
  EXPECT_EQ(ParseJpeg2000Options("numrlvls=3 numrlvls=5 bogus=1").resolutions, 5);
}

// A rate is multiplied by 8192 and truncated, not rounded: 0.015 x 8192 = 122.88 gives 122, 0.35 x
// 8192 = 2867.2 gives 2867.
TEST(Jpeg2000Options, LayerRatesInThirteenBitFixedPoint) {
  EXPECT_EQ(FixedPointRate(0.015), 122);
  EXPECT_EQ(FixedPointRate(0.35), 2867);
  EXPECT_EQ(FixedPointRate(0.10), 819);
}

// Fingerprint writes fail when a layer rate exceeds the overall rate left
// after the JP2 boxes: the limits around qualities 35 to 37.
TEST(Jpeg2000Options, FingerprintRejectionTable) {
  // The rows agree with this arithmetic: truncate rate x pixels to bytes, subtract the boxes,
  // divide by pixels, take 13-bit fixed point and compare with 2867, the value of 0.35. Equal
  // passes. At quality 36, 8488 pixels give 3055 - 85 = 2970 bytes, which is 2866 and fails; 8562
  // pixels give 3082 - 85 = 2997, which is 2867 and passes. Leaving out the first truncation would
  // flip the 8488 row. Quality 34 fails at any size, since 0.34 is already below 0.35.
  const Jpeg2000Options base = ParseJpeg2000Options("rate=0.5\tilyrrates=0.015,0.025,0.04,0.06,0.10,0.15,0.25,0.35");
  struct Row {
    int quality;
    uint64_t pixels;
    size_t boxes;
    bool accepted;
  } rows[] = {
      {34, 100000000, 85, false}, {34, 100000000, 111, false}, {35, 250000, 85, false},   {35, 3481599, 85, false},
      {35, 3520498, 85, true},    {35, 4546559, 111, false},   {35, 4585458, 111, true},  {35, 4000000, 85, true},
      {35, 4000000, 111, false},  {36, 8488, 85, false},       {36, 8562, 85, true},      {36, 11074, 111, false},
      {36, 11162, 111, true},     {37, 4245, 85, false},       {37, 4290, 85, true},      {37, 5545, 111, false},
      {37, 5590, 111, true},      {50, 250000, 111, true},     {99, 100, 85, false},
  };
  for (const Row& r : rows) {
    Jpeg2000Options o = base;
    // Replaces the 0.5 of the string by the row's quality, so only the layer rates come from base.
    o.rate = r.quality / 100.0;
    EXPECT_EQ(LayerRatesAccepted(o, r.pixels, r.boxes), r.accepted)
        << "quality " << r.quality << ", " << r.pixels << " pixels, " << r.boxes << " box bytes";
  }
}

// The real writers at the edges: 500 x 500 at 35 fails in both, 100 x 100 at
// 36 passes the memory writer's 85 box bytes but not the file's 111, and the
// failed file holds the box prefix only.
TEST(Jpeg2000Writers, FingerprintQualityLimits) {
  // For 100 x 100 at 36 the target is 3600 bytes. Less 85 it leaves 0.3515 per pixel, above the
  // top layer rate of 0.35; less 111 it leaves 0.3489, below it.
  TempDir dir;
  struct Row {
    int size;
    int quality;
    Writer writer;
    int32_t result;
  } rows[] = {
      {500, 35, Writer::FingerprintMemory, 0}, {500, 35, Writer::FingerprintFile, 0},
      {500, 50, Writer::FingerprintMemory, 1}, {500, 50, Writer::FingerprintFile, 1},
      {100, 36, Writer::FingerprintMemory, 1}, {100, 36, Writer::FingerprintFile, 0},
      {100, 34, Writer::FingerprintMemory, 0}, {100, 99, Writer::FingerprintFile, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(NameOf(r.writer)) + " size " + std::to_string(r.size) + " quality " +
                 std::to_string(r.quality));
    CDibImage image;
    LoadTopDown(&image, TestPixels(r.size, r.size, 1), r.size, r.size, 1);
    std::vector<uint8_t> out;
    EXPECT_EQ(Write(r.writer, image, r.quality, dir, &out), r.result);
    if (r.result == 0 && r.writer == Writer::FingerprintFile) {
      EXPECT_EQ(out, ExpectedPrefix(true, static_cast<uint32_t>(r.size), static_cast<uint32_t>(r.size), 1));
    }
    // The writer has not set the buffer pointer, so Write had nothing to copy.
    if (r.result == 0 && r.writer == Writer::FingerprintMemory) {
      EXPECT_TRUE(out.empty());
    }
  }
}

// Lossy sizes stay within trunc(quality / 100 x raw bytes), all boxes
// counted, and come close to it.
TEST(Jpeg2000Writers, RateCountsTheWholeFile) {
  // The fingerprint rows are all grey, because the target below counts the input channels and
  // those writers store one component.
  TempDir dir;
  struct Row {
    int width, height, channels, quality;
    Writer writer;
  } rows[] = {
      {500, 500, 1, 10, Writer::GeneralMemory},    {500, 500, 1, 10, Writer::GeneralFile},
      {500, 500, 1, 50, Writer::FingerprintFile},  {500, 500, 1, 50, Writer::FingerprintMemory},
      {500, 500, 1, 90, Writer::FingerprintFile},  {640, 480, 3, 50, Writer::GeneralMemory},
      {64, 48, 3, 50, Writer::GeneralFile},        {333, 211, 3, 5, Writer::GeneralMemory},
      {1000, 700, 1, 40, Writer::FingerprintMemory},
      // Sizes where OpenJPEG's allocator passes its byte target.
      {64, 300, 3, 99, Writer::GeneralMemory},     {100, 47, 3, 99, Writer::GeneralFile},
      {100, 128, 1, 36, Writer::GeneralMemory},    {257, 300, 3, 25, Writer::GeneralMemory},
      {64, 47, 3, 50, Writer::GeneralFile},        {64, 47, 1, 36, Writer::GeneralMemory},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(NameOf(r.writer)) + " " + std::to_string(r.width) + "x" + std::to_string(r.height) +
                 " q" + std::to_string(r.quality));
    CDibImage image;
    // Noise and not TestPixels: an image that compresses well could end far below the budget and
    // miss the lower bound.
    LoadTopDown(&image, NoisePixels(r.width, r.height, r.channels), r.width, r.height, r.channels);
    std::vector<uint8_t> out;
    ASSERT_EQ(Write(r.writer, image, r.quality, dir, &out), 1);
    // Worked for 64 x 47 grey at 36: 3008 x 0.36 = 1082.88, so at most 1082 bytes, and at least
    // 1082 x 97 / 100 = 1049.
    const auto target =
        static_cast<size_t>(r.quality / 100.0 * static_cast<double>(r.width) * r.height * r.channels);
    EXPECT_LE(out.size(), target);
    EXPECT_GE(out.size(), target * 97 / 100);
  }
}

TEST(Jpeg2000Writers, FingerprintCodingOptionsSeenByOpjDump) {
  if (!HaveTool("opj_dump")) GTEST_SKIP() << "opj_dump not installed";
  TempDir dir;
  CDibImage image;
  LoadTopDown(&image, TestPixels(300, 400, 1), 300, 400, 1);
  for (Writer w : {Writer::FingerprintFile, Writer::FingerprintMemory}) {
    SCOPED_TRACE(NameOf(w));
    std::vector<uint8_t> out;
    // Quality 60 keeps clear of the layer-rate rejection, so both writers must succeed.
    ASSERT_EQ(Write(w, image, 60, dir, &out), 1);
    WriteBytes(dir.File("fp.jp2"), out);
    ASSERT_EQ(RunTool("opj_dump -i " + dir.File("fp.jp2"), dir.File("dump.txt")), 0);
    const std::vector<uint8_t> dump = ReadBytes(dir.File("dump.txt"));
    // Progression 2 is RPCL and qmfbid=0 the irreversible wavelet. The nine layers are the eight
    // listed layer rates plus the overall rate. Each fact must occur exactly once in the dump.
    for (const char* fact : {"prg=0x2", "numlayers=9", "numresolutions=7", "cblkw=2^6", "cblkh=2^6", "qmfbid=0",
                             "numcomps=1", "tw=1, th=1", "numgbits=2"})
      EXPECT_EQ(CountOf(dump, fact), 1) << fact;
  }
}

// The limit counts pixels, not sides: 1500 x 1500 is exactly 2250000 and stays in one piece, 1501
// x 1500 is split. The tile counts follow from 512 x 512 tiles: 1536 = 3 x 512, so 1537 columns
// need a fourth tile, and 230000 rows need 450.
TEST(Jpeg2000Writers, LosslessTilesAbove2250000Pixels) {
  if (!HaveTool("opj_dump")) GTEST_SKIP() << "opj_dump not installed";
  TempDir dir;
  // The library's level limit is on the nominal tile size, so narrow last
  // tiles and images narrower than a tile keep the default 6 levels.
  struct Row {
    int width, height, quality;
    const char* tiles;
  } rows[] = {{1500, 1500, 100, "tw=1, th=1"}, {1501, 1500, 100, "tw=3, th=3"}, {1501, 1500, 250, "tw=3, th=3"},
              {1537, 1500, 100, "tw=4, th=3"}, {10, 230000, 100, "tw=1, th=450"}};
  for (const Row& r : rows) {
    CDibImage image;
    LoadTopDown(&image, TestPixels(r.width, r.height, 1), r.width, r.height, 1);
    std::vector<uint8_t> out;
    ASSERT_EQ(Write(Writer::GeneralFile, image, r.quality, dir, &out), 1);
    WriteBytes(dir.File("big.jp2"), out);
    ASSERT_EQ(RunTool("opj_dump -i " + dir.File("big.jp2"), dir.File("dump.txt")), 0);
    const std::vector<uint8_t> dump = ReadBytes(dir.File("dump.txt"));
    EXPECT_EQ(CountOf(dump, r.tiles), 1) << r.width << "x" << r.height;
    EXPECT_EQ(CountOf(dump, "numresolutions=6"), 1) << r.width << "x" << r.height;
    CDibImage back;
    ASSERT_EQ(back.ReadJpeg2000Memory(out.data(), static_cast<int32_t>(out.size())), 1);
    // Quality 100 and above is lossless, so tiling must not change a single pixel.
    EXPECT_EQ(TopDown(back), TopDown(image));
  }
}

// Every writer's output decodes with OpenJPEG's tool and with Pillow: the
// lossless ones to the pixels written, the lossy ones close to them.
TEST(Jpeg2000Writers, PeersDecodeWhatWeWrite) {
  if (!HaveTool("opj_decompress")) GTEST_SKIP() << "opj_decompress not installed";
  // Pillow is optional and its absence only drops one comparison, while a missing opj_decompress
  // skips the test.
  const bool pillow = HavePillow();
  if (!pillow) std::printf("Pillow missing: checking with opj_decompress only\n");
  TempDir dir;
  struct Row {
    Writer writer;
    int width, height, channels, quality;
    int tolerance;  // largest difference allowed
  } rows[] = {
      {Writer::GeneralMemory, 97, 61, 3, 100, 0}, {Writer::GeneralFile, 97, 61, 1, 100, 0},
      {Writer::GeneralFile, 200, 150, 3, 60, 24}, {Writer::GeneralMemory, 200, 150, 1, 40, 24},
      {Writer::FingerprintFile, 256, 300, 1, 70, 24}, {Writer::FingerprintMemory, 256, 300, 1, 45, 24},
      {Writer::GeneralFile, 17, 5, 3, 100, 0},    {Writer::FingerprintFile, 40, 30, 1, 99, 24},
      {Writer::GeneralMemory, 1, 1, 1, 100, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(NameOf(r.writer)) + " " + std::to_string(r.width) + "x" + std::to_string(r.height) +
                 " q" + std::to_string(r.quality));
    // Kept in top-down R, G, B order, the order both peers return, so no comparison has to swap
    // channels.
    const std::vector<uint8_t> pixels = TestPixels(r.width, r.height, r.channels);
    CDibImage image;
    LoadTopDown(&image, pixels, r.width, r.height, r.channels);
    std::vector<uint8_t> out;
    ASSERT_EQ(Write(r.writer, image, r.quality, dir, &out), 1);
    // One file on disk serves both peers and is overwritten for each row.
    const std::string file = dir.File("peer.jp2");
    WriteBytes(file, out);
    Pnm decoded;
    ASSERT_TRUE(DecodeWithOpenJpeg(file, dir, r.channels, &decoded));
    EXPECT_EQ(decoded.width, r.width);
    EXPECT_EQ(decoded.height, r.height);
    EXPECT_LE(MaxDifference(decoded.pixels, pixels), r.tolerance);
    // Our reader and the peer use one decoder: the same bytes.
    CDibImage back;
    ASSERT_EQ(back.ReadJpeg2000Memory(out.data(), static_cast<int32_t>(out.size())), 1);
    EXPECT_EQ(TopDown(back), decoded.pixels);
    if (pillow) {
      std::vector<uint8_t> viaPillow;
      ASSERT_TRUE(DecodeWithPillow(file, dir, &viaPillow));
      EXPECT_LE(MaxDifference(viaPillow, pixels), r.tolerance);
    }
  }
}

// An image of the given depth with pixels set by fill(row bytes, y).
void MakeImage(CDibImage* image, int width, int height, int bits, const std::function<void(uint8_t*, int)>& fill) {
  // ASSERT macros need a void function, so the image comes back through the pointer. A failure
  // leaves this helper, not the calling test.
  ASSERT_EQ(image->Create(width, height, bits, 1), 1);
  // Rows are passed in storage order, Stride() bytes apart; fill writes the packed pixel bytes and
  // can leave the padding alone.
  for (int y = 0; y < height; ++y) fill(image->bits + static_cast<size_t>(y) * image->Stride(), y);
}

// Reads the component count in ihdr: jp2h starts at 32, ihdr at 40, its data at 48, and height and
// width take 8 bytes. The res box comes later, so the offset holds for marked files too.
uint16_t ComponentsOf(const std::vector<uint8_t>& file) { return static_cast<uint16_t>(file[56] << 8 | file[57]); }

// A general lossless write of an image of another depth than 8 or 24 bits
// holds three components and reads back as the image's 24-bit copy.
void ExpectWrittenThroughColourCopy(CDibImage& image, const TempDir& dir) {
  std::vector<uint8_t> out;
  ASSERT_EQ(Write(Writer::GeneralMemory, image, 100, dir, &out), 1);
  EXPECT_EQ(ComponentsOf(out), 3);
  // Converts a copy, because callers go on using the image in its own depth.
  CDibImage copy(image);
  ASSERT_EQ(copy.ConvertTo(24), 1);
  CDibImage back;
  ASSERT_EQ(back.ReadJpeg2000Memory(out.data(), static_cast<int32_t>(out.size())), 1);
  EXPECT_EQ(TopDown(back), TopDown(copy));
}

TEST(Jpeg2000Writers, DepthsGoThroughColourOrGreyCopies) {
  TempDir dir;
  CDibImage wide;
  MakeImage(&wide, 20, 16, 32, [](uint8_t* row, int y) {
    for (int x = 0; x < 20; ++x) {
      row[4 * x] = static_cast<uint8_t>(x * 9);
      row[4 * x + 1] = static_cast<uint8_t>(y * 11);
      row[4 * x + 2] = 200;
    }
  });
  CDibImage high;
  MakeImage(&high, 20, 16, 16, [](uint8_t* row, int) {
    // 20 pixels of 16 bits are 40 bytes; the pattern is set per byte, without regard to colour
    // fields.
    for (int x = 0; x < 40; ++x) row[x] = static_cast<uint8_t>(x * 5);
  });
  for (CDibImage* image : {&wide, &high}) {
    ExpectWrittenThroughColourCopy(*image, dir);
    std::vector<uint8_t> out;
    for (Writer w : {Writer::FingerprintMemory, Writer::FingerprintFile}) {
      // 99 is the highest quality used for fingerprint writes, as these writers refuse 100. On 320
      // pixels it leaves 316 - 111 = 205 bytes, enough for the layer-rate check.
      ASSERT_EQ(Write(w, *image, 99, dir, &out), 1);
      EXPECT_EQ(ComponentsOf(out), 1);
    }
  }
  EXPECT_EQ(wide.GetBitCount(), 32);  // the writers leave the image as it was
}

TEST(Jpeg2000Writers, PalettesOfEightBitsAreNotApplied) {
  TempDir dir;
  CDibImage indexed;
  MakeImage(&indexed, 24, 10, 8, [](uint8_t* row, int y) {
    for (int x = 0; x < 24; ++x) row[x] = static_cast<uint8_t>(x + 10 * y);
  });
  // A palette far from a grey ramp, so that applying it would change the pixels and break the
  // comparison below.
  for (int i = 0; i < 256; ++i) indexed.palette[i] = RGBQUAD{0, static_cast<BYTE>(255 - i), 40, 0};
  std::vector<uint8_t> out;
  ASSERT_EQ(Write(Writer::GeneralFile, indexed, 100, dir, &out), 1);
  EXPECT_EQ(ComponentsOf(out), 1);
  CDibImage back;
  ASSERT_EQ(back.ReadJpeg2000Memory(out.data(), static_cast<int32_t>(out.size())), 1);
  EXPECT_EQ(TopDown(back), TopDown(indexed));  // the indices, not the colours
  ASSERT_EQ(Write(Writer::FingerprintFile, indexed, 99, dir, &out), 1);
}

TEST(Jpeg2000Writers, OneAndFourBitImagesAreWrittenWithTheirPalettes) {
  TempDir dir;
  CDibImage mono;
  // 13 pixels take 13 bits: all of the first byte and the top five bits of the second.
  MakeImage(&mono, 13, 6, 1, [](uint8_t* row, int y) {
    row[0] = static_cast<uint8_t>(0xA5 ^ y);
    row[1] = 0xF0;
  });
  mono.palette[0] = RGBQUAD{10, 20, 30, 0};
  mono.palette[1] = RGBQUAD{250, 128, 5, 0};
  CDibImage four;
  MakeImage(&four, 9, 4, 4, [](uint8_t* row, int y) {
    // Nine 4-bit pixels fill four and a half bytes, so the fifth byte is half padding.
    for (int i = 0; i < 5; ++i) row[i] = static_cast<uint8_t>(0x12 * (i + y));
  });
  for (int i = 0; i < 16; ++i) four.palette[i] = RGBQUAD{static_cast<BYTE>(i * 16), 7, static_cast<BYTE>(255 - i), 0};
  for (CDibImage* image : {&mono, &four}) ExpectWrittenThroughColourCopy(*image, dir);
}

TEST(Jpeg2000Writers, QualityZeroFailsEverywhereAndOneIsRateOnePercent) {
  TempDir dir;
  CDibImage image;
  LoadTopDown(&image, TestPixels(300, 300, 1), 300, 300, 1);
  std::vector<uint8_t> out;
  for (Writer w : {Writer::GeneralMemory, Writer::GeneralFile, Writer::FingerprintMemory, Writer::FingerprintFile}) {
    EXPECT_EQ(Write(w, image, 0, dir, &out), 0) << NameOf(w);
    EXPECT_EQ(Write(w, image, -5, dir, &out), 0) << NameOf(w);
  }
  // The general writers take 100 as lossless; the fingerprint writers fail on it.
  EXPECT_EQ(Write(Writer::FingerprintMemory, image, 100, dir, &out), 0);
  ASSERT_EQ(Write(Writer::GeneralMemory, image, 1, dir, &out), 1);
  // One percent of 300 x 300 bytes.
  EXPECT_LE(out.size(), 900u);
  std::vector<uint8_t> lossless, beyond;
  ASSERT_EQ(Write(Writer::GeneralMemory, image, 100, dir, &lossless), 1);
  ASSERT_EQ(Write(Writer::GeneralMemory, image, 250, dir, &beyond), 1);
  // Qualities above 100 count as 100, down to the same bytes.
  EXPECT_EQ(lossless, beyond);
}

// OpenJPEG refuses images smaller than the lowest resolution's grid; the
// writers use fewer levels for them.
TEST(Jpeg2000Writers, SmallImagesAreWritten) {
  TempDir dir;
  for (int size : {1, 2, 5, 20, 31, 33, 63}) {
    for (Writer w : {Writer::GeneralMemory, Writer::FingerprintFile}) {
      SCOPED_TRACE(std::string(NameOf(w)) + " " + std::to_string(size));
      CDibImage image;
      LoadTopDown(&image, TestPixels(size, size + 1, 1), size, size + 1, 1);
      std::vector<uint8_t> out;
      // Tiny fingerprint images fail the layer-rate check at any quality.
      const int32_t expected = w == Writer::FingerprintFile && size * (size + 1) < 180 ? 0 : 1;
      // The bound of 180 lies between the sizes tested: 5 x 6 = 30 pixels give a target of 29
      // bytes, less than the 111 of the boxes, while 20 x 21 = 420 give 415 - 111 = 304, or 0.72
      // per pixel.
      ASSERT_EQ(Write(w, image, w == Writer::GeneralMemory ? 100 : 99, dir, &out), expected);
      if (expected == 0) continue;
      CDibImage back;
      ASSERT_EQ(back.ReadJpeg2000Memory(out.data(), static_cast<int32_t>(out.size())), 1);
      EXPECT_EQ(back.GetWidth(), size);
      // Only the general write is lossless here, so the fingerprint output is checked by its width
      // alone.
      if (w == Writer::GeneralMemory) {
        EXPECT_EQ(TopDown(back), TopDown(image));
      }
    }
  }
}

// The pointer starts at a local variable instead of null, so that any write to it during a failure
// is noticed.
TEST(Jpeg2000Writers, MemoryWritersLeaveOutputAloneOnFailureAndLengthMayBeNull) {
  CDibImage image;
  LoadTopDown(&image, TestPixels(50, 40, 3), 50, 40, 3);
  uint8_t sentinel = 0;
  uint8_t* out = &sentinel;
  int32_t length = 77;
  // Fails on the rate: 0.20 is below the top layer rate.
  EXPECT_EQ(image.WriteFPJpeg2000Memory(&out, &length, 20), 0);
  EXPECT_EQ(out, &sentinel);
  EXPECT_EQ(length, 77);
  EXPECT_EQ(image.WriteJpeg2000Memory(&out, nullptr, 80), 1);
  ASSERT_NE(out, &sentinel);
  // Offset 4 holds the type of the signature box, which starts with 'j'.
  EXPECT_EQ(out[4], 'j');
  std::free(out);
  CDibImage empty;
  // The pointer was just freed; setting it back lets the last check cover both writes of the empty
  // image.
  out = &sentinel;
  EXPECT_EQ(empty.WriteJpeg2000Memory(&out, &length, 80), 0);
  EXPECT_EQ(empty.WriteFPJpeg2000Memory(&out, &length, 80), 0);
  EXPECT_EQ(out, &sentinel);
}

TEST(Jpeg2000Writers, FileWritersFailOnPathsThatCannotBeOpened) {
  CDibImage image;
  LoadTopDown(&image, TestPixels(50, 40, 1), 50, 40, 1);
  EXPECT_EQ(image.WriteJpeg2000File("/nonexistent-folder/x.jp2", 50), 0);
  EXPECT_EQ(image.WriteFPJpeg2000File("/nonexistent-folder/x.jp2", 50), 0);
  // A null path is reported as a failure like a folder that does not exist.
  EXPECT_EQ(image.WriteJpeg2000File(nullptr, 50), 0);
  EXPECT_EQ(image.WriteFPJpeg2000File(nullptr, 50), 0);
}

// The fingerprint file and memory writers code alike and differ in marks.
TEST(Jpeg2000Writers, FingerprintFileAndMemoryDifferOnlyInMarks) {
  TempDir dir;
  CDibImage image;
  LoadTopDown(&image, TestPixels(180, 220, 1), 180, 220, 1);
  std::vector<uint8_t> file, memory;
  ASSERT_EQ(Write(Writer::FingerprintFile, image, 55, dir, &file), 1);
  ASSERT_EQ(Write(Writer::FingerprintMemory, image, 55, dir, &memory), 1);
  // 111 and 85 are the code-stream offsets behind the marked and the plain prefix.
  const std::vector<Marker> a = MainHeaderMarkers(file, 111), b = MainHeaderMarkers(memory, 85);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].code == COD) {
      // COD is compared byte for byte, as it carries the coding options. SIZ and COM hold the
      // marks and must differ.
      EXPECT_TRUE(std::equal(file.begin() + a[i].offset, file.begin() + a[i].offset + a[i].bytes,
                             memory.begin() + b[i].offset));
    }
  CDibImage fromFile, fromMemory;
  ASSERT_EQ(fromFile.ReadJpeg2000Memory(file.data(), static_cast<int32_t>(file.size())), 1);
  ASSERT_EQ(fromMemory.ReadJpeg2000Memory(memory.data(), static_cast<int32_t>(memory.size())), 1);
  // A tolerance and not equality: both targets are 21780 bytes, but the file gives 26 more of them
  // to its boxes, so the coded data may differ.
  EXPECT_LE(MaxDifference(TopDown(fromFile), TopDown(fromMemory)), 24);
}

TEST(Jpeg2000Writers, NothingIsPrinted) {
  TempDir dir;
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  std::vector<uint8_t> out;
  for (int size : {1, 3, 40}) {
    CDibImage image;
    LoadTopDown(&image, TestPixels(size, size, 3), size, size, 3);
    // Results are ignored on purpose. The list mixes writes that succeed with ones that fail, such
    // as quality 35 or 100 for the fingerprint writers, so messages on the error paths would be
    // caught too.
    for (Writer w : {Writer::GeneralMemory, Writer::GeneralFile, Writer::FingerprintMemory, Writer::FingerprintFile})
      for (int q : {1, 20, 35, 60, 99, 100}) (void)Write(w, image, q, dir, &out);
  }
  // Fetching the text also ends the capture, so both calls are needed before the next test prints.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
