// JPEG 2000 reader: the public corpus, hand-made JP2 files and code
// streams around OpenJPEG-coded components (colour spaces, channel
// definitions, palettes, depths, capture-resolution boxes) and damaged
// input.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "src/formats/jpeg2000/jpeg2000_glue.h"
#include "tests/formats/jpeg2000_test_support.h"

// After the platform header: lcms2 defines TRUE and FALSE as macros.
#include <lcms2.h>

using namespace jp2test;

namespace {

// One plane as CodeStream encodes it. w and h count the plane's own samples, not the picture's
// pixels: a 4 x 3 plane with dx and dy of 2 covers 8 x 6 pixels. The defaults give an unsigned
// 8-bit plane at full resolution.
struct ComponentSpec {
  uint32_t w, h;
  uint32_t precision = 8;
  bool sgnd = false;
  uint32_t dx = 1, dy = 1;
  // Must be set before CodeStream runs, since calling an empty std::function throws. It is called
  // with positions in the plane's own grid, x below w and y below h, and for a signed plane it may
  // return negative values.
  std::function<int32_t(uint32_t x, uint32_t y)> sample;
};

// A lossless raw code stream of the components (image area from the first
// component's sampling).
std::vector<uint8_t> CodeStream(const std::vector<ComponentSpec>& specs, int tileSize = 0) {
  std::vector<opj_image_cmptparm_t> parms(specs.size());
  for (size_t i = 0; i < specs.size(); ++i) {
    // Fields not set below, such as the plane's offsets x0 and y0, stay zero, so each plane starts
    // at the picture's origin.
    std::memset(&parms[i], 0, sizeof parms[i]);
    parms[i].w = specs[i].w;
    parms[i].h = specs[i].h;
    parms[i].dx = specs[i].dx;
    parms[i].dy = specs[i].dy;
    parms[i].prec = specs[i].precision;
    parms[i].sgnd = specs[i].sgnd ? 1 : 0;
  }
  // The stream itself names no colour space. A test states one in a 'colr' box, or passes the bare
  // stream and so checks what the reader concludes from the number of components.
  OpjImage image(opj_image_create(static_cast<OPJ_UINT32>(specs.size()), parms.data(), OPJ_CLRSPC_UNSPECIFIED));
  image->x0 = image->y0 = 0;
  // The first spec fixes the picture's area, so the list must not be empty and the other planes
  // have to cover the same area with their own steps. In the subsampled sYCC test the first plane
  // is 8 x 6 at step 1, giving 8 x 6 pixels, and the 4 x 3 chroma planes at step 2 match it.
  image->x1 = specs[0].w * specs[0].dx;
  image->y1 = specs[0].h * specs[0].dy;
  // Samples are stored row by row with the plane's own width as the row length. Using the
  // picture's width here would write past a subsampled plane.
  for (size_t i = 0; i < specs.size(); ++i)
    for (uint32_t y = 0; y < specs[i].h; ++y)
      for (uint32_t x = 0; x < specs[i].w; ++x) image->comps[i].data[y * specs[i].w + x] = specs[i].sample(x, y);
  opj_cparameters_t p;
  opj_set_default_encoder_parameters(&p);
  // Two resolutions mean a single wavelet split, which suits planes of only a few samples, such as
  // the 2 x 2 one in ChannelRules.
  p.numresolution = 2;
  p.tcp_numlayers = 1;
  // With the encoder's default rate of 0 and its default reversible transform, the single layer
  // keeps the full data. The samples therefore come back exactly, and the tests' equality checks
  // depend on that.
  p.cp_disto_alloc = 1;
  if (tileSize > 0) {
    // OpenJPEG uses the tile size only when this flag is set; otherwise the picture is one tile. A
    // 16 x 8 plane with a tile size of 8 gives two tiles.
    p.tile_size_on = OPJ_TRUE;
    p.cp_tdx = p.cp_tdy = tileSize;
  }
  std::vector<uint8_t> out;
  // EXPECT is used because ASSERT returns without a value and so works only in void functions.
  // After a failed encoding the caller still gets whatever out holds, and the test is already
  // marked as failed.
  EXPECT_TRUE(EncodeCodeStream(image.get(), &p, -1, &out));
  return out;
}

// Appends the most significant byte first, the order of numbers in both JP2 boxes and code
// streams: 0x01020304 becomes 1, 2, 3, 4.
void Put32(std::vector<uint8_t>* b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b->push_back(static_cast<uint8_t>(v >> s));
}
// Takes a 32-bit value so that callers can pass sums and sizes without a cast, but keeps only its
// low 16 bits. A segment length of 38 + 3 * 16 = 86 is written as 0x00, 0x56.
void Put16(std::vector<uint8_t>* b, uint32_t v) {
  b->push_back(static_cast<uint8_t>(v >> 8));
  b->push_back(static_cast<uint8_t>(v));
}

// Wraps contents in a box whose length field counts its own 8 header bytes too, so an empty box
// has length 8 and the 14-byte contents of 'ihdr' give 22. The type must have four characters,
// which is why the resolution box is named with a trailing space. Boxes nest by passing one as the
// contents of another.
std::vector<uint8_t> Box(const char* type, const std::vector<uint8_t>& contents) {
  std::vector<uint8_t> b(8 + contents.size());
  const uint32_t size = static_cast<uint32_t>(b.size());
  for (int i = 0; i < 4; ++i) {
    b[i] = static_cast<uint8_t>(size >> (24 - 8 * i));
    b[4 + i] = static_cast<uint8_t>(type[i]);
  }
  std::copy(contents.begin(), contents.end(), b.begin() + 8);
  return b;
}

std::vector<uint8_t> ImageHeader(uint32_t w, uint32_t h, uint16_t nc) {
  std::vector<uint8_t> c;
  // The box stores height before width, the reverse of the parameter order.
  Put32(&c, h);
  Put32(&c, w);
  Put16(&c, nc);
  c.insert(c.end(), {7, 7, 0, 0});
  return Box("ihdr", c);
}

// The first content byte selects how the colour is described, and 1 means by the number that
// follows. Tests pass 12 for CMYK, 16 for sRGB, 17 for grey and 18 for sYCC. Another method keeps
// the same layout, so a test can show that the method byte alone makes a file fail.
std::vector<uint8_t> EnumeratedColour(uint32_t space, uint8_t method = 1) {
  std::vector<uint8_t> c{method, 0, 0};
  Put32(&c, space);
  return Box("colr", c);
}

// Each entry is channel index, channel type and the colour it belongs to. Type 0 is a colour
// channel and type 1 opacity; colours count from 1, and 0 ties the channel to the whole picture.
// So {0, 0, 3} says that channel 0 carries the third colour, blue in an RGB file.
std::vector<uint8_t> Definitions(const std::vector<std::array<uint16_t, 3>>& entries) {
  std::vector<uint8_t> c;
  Put16(&c, static_cast<uint32_t>(entries.size()));
  for (const auto& e : entries)
    for (uint16_t v : e) Put16(&c, v);
  return Box("cdef", c);
}

// A JP2 file: signature, file type, 'jp2h' holding the given boxes, then
// the code stream in a 'jp2c' box of length 0.
std::vector<uint8_t> Jp2(const std::vector<std::vector<uint8_t>>& headerBoxes, const std::vector<uint8_t>& stream) {
  std::vector<uint8_t> f{0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
  const std::vector<uint8_t> ftyp = Box("ftyp", {'j', 'p', '2', ' ', 0, 0, 0, 0, 'j', 'p', '2', ' '});
  f.insert(f.end(), ftyp.begin(), ftyp.end());
  std::vector<uint8_t> header;
  // The boxes go in exactly as given, in the given order and without any check. This lets tests
  // leave out 'ihdr' or 'colr', or describe channels that do not exist.
  for (const auto& b : headerBoxes) header.insert(header.end(), b.begin(), b.end());
  const std::vector<uint8_t> jp2h = Box("jp2h", header);
  f.insert(f.end(), jp2h.begin(), jp2h.end());
  // A length of 0 means that the box runs to the end of the file, so nothing may be appended after
  // the stream.
  f.insert(f.end(), {0, 0, 0, 0, 'j', 'p', '2', 'c'});
  f.insert(f.end(), stream.begin(), stream.end());
  return f;
}

// The result is an unsigned 8-bit plane at step 1. Callers change precision, sign or steps on the
// returned value before they encode it.
ComponentSpec Plane(uint32_t w, uint32_t h, std::function<int32_t(uint32_t, uint32_t)> f) {
  ComponentSpec s;
  s.w = w;
  s.h = h;
  s.sample = std::move(f);
  return s;
}

ComponentSpec Constant(uint32_t w, uint32_t h, int32_t v) {
  return Plane(w, h, [v](uint32_t, uint32_t) { return v; });
}

// Passes on the reader's own result, 1 when a picture was read and 0 when not. The size goes
// through int32_t because that is what the reader takes.
int32_t ReadMemory(CDibImage* image, const std::vector<uint8_t>& bytes) {
  return image->ReadJpeg2000Memory(bytes.data(), static_cast<int32_t>(bytes.size()));
}

// The CMYK rule computed step by step: k and each channel in single
// precision, the rest in double, truncated.
std::array<uint8_t, 3> ReferenceCmykToRgb(int c, int m, int y, int k) {
  // Single precision matters here because the result is truncated. For k = 51 the float nearest to
  // 0.2 lies slightly above it, so with no ink (1 - kf) * 255 comes out just under 204 and gives
  // 203. Computing in double throughout could give 204 and disagree with the expected rows of the
  // CMYK test.
  const float kf = static_cast<float>(k) / 255.0f;
  std::array<uint8_t, 3> rgb{};
  const int in[3] = {c, m, y};
  for (int i = 0; i < 3; ++i) {
    const float xf = static_cast<float>(in[i]) / 255.0f;
    // The order of inputs maps cyan to red, magenta to green and yellow to blue. For c = 128 and k
    // = 0 the float quotient is rounded up a little, so the product falls just below 127 and
    // truncates to 126.
    rgb[i] = static_cast<uint8_t>(std::trunc((1.0 - double{xf} * (1.0 - double{kf}) - double{kf}) * 255.0));
  }
  return rgb;
}

// sYCC to sRGB on [0, 1] samples, centre 0.5, truncated.
std::array<uint8_t, 3> ReferenceYccToRgb(int y, int cb, int cr) {
  // The centre is 0.5 and not 128 / 255, so a chroma sample of 128 is half a step above neutral.
  // With y = 100 and both chroma samples 128 the sums are about 100.7, 99.5 and 100.9, which
  // truncate to 100, 99 and 100 instead of an even grey.
  const double l = y / 255.0, b = cb / 255.0 - 0.5, r = cr / 255.0 - 0.5;
  const double out[3] = {l + 1.402 * r, l - 0.34413 * b - 0.71414 * r, l + 1.772 * b};
  std::array<uint8_t, 3> rgb{};
  // Clamping comes before the scaling, because converting a value outside 0 to 255 to uint8_t is
  // undefined for a floating-point source. An input of exactly 1.0 gives 255.
  for (int i = 0; i < 3; ++i) rgb[i] = static_cast<uint8_t>(255.0 * std::min(1.0, std::max(0.0, out[i])));
  return rgb;
}

// The decoded components of a corpus file: the code stream after 'jp2c'
// (or the whole file) decoded by OpenJPEG.
OpjImage RawComponents(const std::vector<uint8_t>& file) {
  size_t start = 0;
  const std::string tag = "jp2c";
  const auto it = std::search(file.begin(), file.end(), tag.begin(), tag.end());
  // A file that opens with the start marker of a code stream is decoded whole, since the four
  // letters could occur by chance in its coded data. Otherwise the stream starts right after the
  // box type, which holds for boxes with the ordinary 4-byte length. If the tag is absent, start
  // stays 0.
  if (file.size() > 2 && !(file[0] == 0xFF && file[1] == 0x4F) && it != file.end())
    start = static_cast<size_t>(it - file.begin()) + 4;
  return DecodeCodeStream(file.data() + start, file.size() - start);
}

// A row with result 0 has no picture, so its bit count and size are not compared. Its colour space
// is still checked unless it is -1, because the reader can report one, or kColorSpaceUnknown, on a
// file it refuses.
struct CorpusCase {
  const char* file;
  int32_t result;
  int bitCount;
  int width, height;
  int colorSpace;  // -1: not checked
};

// What the notes of the corpus README ask, and the plain facts of the
// files that read; damaged files must only fail cleanly.
const CorpusCase kCorpus[] = {
    {"libbiomeval/img.jp2", 1, 8, 908, 1007, kColorSpaceGray},
    {"openjpeg-data/conformance/a1_mono.j2c", 1, 8, 303, 179, kColorSpaceGray},
    {"openjpeg-data/conformance/a2_colr.j2c", 1, 24, 256, 149, kColorSpaceRgb},
    {"openjpeg-data/conformance/a6_mono_colr.j2c", 0, 0, 0, 0, kColorSpaceUnknown},
    {"openjpeg-data/conformance/b1_mono.j2c", 1, 8, 303, 179, kColorSpaceGray},
    {"openjpeg-data/conformance/c1_mono.j2c", 1, 8, 303, 179, kColorSpaceGray},
    {"openjpeg-data/conformance/d1_colr.j2c", 1, 24, 256, 149, kColorSpaceRgb},
    {"openjpeg-data/conformance/file3.jp2", 1, 24, 480, 640, kColorSpaceYCbCr},
    {"openjpeg-data/conformance/file4.jp2", 1, 8, 768, 512, kColorSpaceGray},
    {"openjpeg-data/conformance/file8.jp2", 1, 8, 700, 400, kColorSpaceGray},
    {"openjpeg-data/conformance/p0_01.j2k", 1, 8, 128, 128, kColorSpaceGray},
    {"openjpeg-data/conformance/p0_02.j2k", 1, 8, 64, 126, kColorSpaceGray},
    {"openjpeg-data/conformance/p0_03.j2k", 1, 8, 256, 256, kColorSpaceGray},
    {"openjpeg-data/conformance/p0_09.j2k", 1, 8, 17, 37, kColorSpaceGray},
    {"openjpeg-data/conformance/p0_10.j2k", 1, 24, 64, 64, kColorSpaceRgb},
    {"openjpeg-data/conformance/p0_11.j2k", 1, 8, 128, 1, kColorSpaceGray},
    {"openjpeg-data/conformance/p0_12.j2k", 1, 8, 3, 5, kColorSpaceGray},
    {"openjpeg-data/conformance/p0_13.j2k", 1, 24, 1, 1, kColorSpaceRgb},
    {"openjpeg-data/conformance/p0_14.j2k", 1, 24, 49, 49, kColorSpaceRgb},
    {"openjpeg-data/conformance/p0_16.j2k", 1, 8, 128, 128, kColorSpaceGray},
    {"openjpeg-data/conformance/p1_01.j2k", 1, 8, 61, 99, kColorSpaceGray},
    {"openjpeg-data/conformance/p1_06.j2k", 1, 24, 12, 12, kColorSpaceRgb},
    {"openjpeg-data/conformance/p1_07.j2k", 1, 8, 2, 12, kColorSpaceGray},
    {"openjpeg-data/nonregression/basn6a08.jp2", 1, 24, 32, 32, kColorSpaceRgb},
    {"openjpeg-data/nonregression/broken.jpc", 0, 0, 0, 0, -1},
    {"openjpeg-data/nonregression/broken1.jp2", 0, 0, 0, 0, -1},
    {"openjpeg-data/nonregression/broken2.jp2", 0, 0, 0, 0, -1},
    {"openjpeg-data/nonregression/cthead1.j2k", 1, 8, 256, 256, kColorSpaceGray},
    {"openjpeg-data/nonregression/dwt_interleave_h.gsr105.jp2", 1, 24, 34, 34, kColorSpaceRgb},
    {"openjpeg-data/nonregression/gdal_fuzzer_check_comp_dx_dy.jp2", 0, 0, 0, 0, -1},
    {"openjpeg-data/nonregression/huge-tile-size.jp2", 0, 0, 0, 0, -1},
    {"openjpeg-data/nonregression/htj2k/byte.jph", 0, 0, 0, 0, -1},
    {"openjpeg-data/nonregression/htj2k/byte_causal.jhc", 0, 0, 0, 0, -1},
    {"openjpeg-data/nonregression/issue1438.j2k", 0, 0, 0, 0, -1},
    {"openjpeg-data/nonregression/issue188_beach_64bitsbox.jp2", 1, 24, 200, 200, kColorSpaceRgb},
    {"openjpeg-data/nonregression/issue205.jp2", 1, 24, 540, 785, kColorSpaceUnknown},
    {"openjpeg-data/nonregression/issue206_image-000.jp2", 1, 24, 431, 326, kColorSpaceRgb},
    {"openjpeg-data/nonregression/issue362-2866.jp2", 0, 0, 0, 0, -1},
    {"openjpeg-data/nonregression/issue411-ycc420.jp2", 1, 24, 33, 33, kColorSpaceYCbCr},
    {"openjpeg-data/nonregression/issue411-ycc422.jp2", 1, 24, 33, 33, kColorSpaceYCbCr},
    {"openjpeg-data/nonregression/issue411-ycc444.jp2", 1, 24, 33, 33, kColorSpaceYCbCr},
    {"openjpeg-data/nonregression/issue412.jp2", 1, 24, 256, 100, kColorSpaceRgb},
    {"openjpeg-data/nonregression/issue414.jp2", 1, 24, 128, 128, kColorSpaceRgb},
    {"openjpeg-data/nonregression/issue427-null-image-size.jp2", 0, 0, 0, 0, -1},
    {"openjpeg-data/nonregression/issue559-eci-091-CIELab.jp2", 0, 0, 0, 0, kColorSpaceUnknown},
    {"openjpeg-data/nonregression/j2k32.j2k", 1, 24, 256, 256, kColorSpaceRgb},
    {"openjpeg-data/nonregression/merged.jp2", 1, 24, 766, 576, kColorSpaceYCbCr},
    {"openjpeg-data/nonregression/orb-blue10-lin-j2k.j2k", 1, 24, 117, 117, kColorSpaceUnknown},
    {"openjpeg-data/nonregression/relax.jp2", 1, 24, 400, 300, kColorSpaceRgb},
    {"openjpeg-data/nonregression/v4dwt_interleave_h.gsr105.j2k", 0, 0, 0, 0, -1},
    {"pillow/16bit.cropped.jp2", 1, 8, 64, 64, kColorSpaceGray},
    {"pillow/9bit.j2k", 1, 8, 128, 128, kColorSpaceGray},
    {"pillow/balloon_eciRGBv2_aware.jp2", 0, 0, 0, 0, -1},
    {"pillow/comment.jp2", 1, 8, 1, 1, kColorSpaceGray},
    {"pillow/rgb_trns_ycbc.jp2", 1, 24, 64, 64, kColorSpaceRgb},
    {"pillow/test-card-lossy-tiled.jp2", 1, 24, 640, 480, kColorSpaceRgb},
    {"pillow/unbound_variable.jp2", 0, 0, 0, 0, -1},
    {"pillow/zero_height.j2k", 0, 0, 0, 0, -1},
};

TEST(Jpeg2000Corpus, EveryFileGivesItsResult) {
  if (!HaveCorpus()) GTEST_SKIP() << "corpus not found at " << CorpusDir();
  for (const CorpusCase& c : kCorpus) {
    SCOPED_TRACE(c.file);
    const std::string path = CorpusDir() + "/" + c.file;
    const std::vector<uint8_t> bytes = ReadBytes(path);
    // Guards against a file that is missing from the folder. Without it, an absent file would
    // satisfy any row that expects a failure.
    ASSERT_FALSE(bytes.empty());
    CDibImage fromMemory, fromFile;
    EXPECT_EQ(ReadMemory(&fromMemory, bytes), c.result);
    EXPECT_EQ(fromFile.ReadJpeg2000File(path.c_str()), c.result);
    // Comes before the check of the result so that it also covers files that are refused.
    if (c.colorSpace >= 0) {
      EXPECT_EQ(fromMemory.sourceColorSpace, c.colorSpace);
    }
    if (c.result != 1) continue;
    EXPECT_EQ(fromMemory.GetBitCount(), c.bitCount);
    EXPECT_EQ(fromMemory.GetWidth(), c.width);
    EXPECT_EQ(fromMemory.GetHeight(), c.height);
    // The memory and file entry points must give the same pixels. The rows are put in top-down
    // order first, so the comparison does not depend on how the picture is stored.
    EXPECT_EQ(TopDown(fromMemory), TopDown(fromFile));
  }
}

// Every other file of the folder (and every file of the table) reads or
// fails without a fault; ASan and UBSan watch the reads.
TEST(Jpeg2000Corpus, NoFileCrashes) {
  if (!HaveCorpus()) GTEST_SKIP() << "corpus not found at " << CorpusDir();
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(CorpusDir())) {
    if (!entry.is_regular_file()) continue;
    const std::vector<uint8_t> bytes = ReadBytes(entry.path().string());
    // A fresh image per file, so no state left by one damaged file can affect the next read.
    CDibImage image;
    (void)ReadMemory(&image, bytes);
    ++files;
  }
  // Without a lower limit the test would pass on a folder that exists but holds almost nothing.
  EXPECT_GT(files, 60);
}

// Plain 8-bit grey and RGB files against opj_decompress.
TEST(Jpeg2000Corpus, PlainFilesMatchOpjDecompress) {
  if (!HaveCorpus()) GTEST_SKIP() << "corpus not found at " << CorpusDir();
  if (!HaveTool("opj_decompress")) GTEST_SKIP() << "opj_decompress not installed";
  TempDir dir;
  for (const char* file : {"libbiomeval/img.jp2", "openjpeg-data/conformance/file4.jp2",
                           "openjpeg-data/conformance/a2_colr.j2c",
                           "openjpeg-data/nonregression/relax.jp2", "pillow/test-card-lossy-tiled.jp2"}) {
    SCOPED_TRACE(file);
    const std::string path = CorpusDir() + "/" + file;
    CDibImage image;
    ASSERT_EQ(image.ReadJpeg2000File(path.c_str()), 1);
    // 8 bits give 1 channel and 24 bits give 3, which tells the helper what kind of peer output to
    // expect.
    const int channels = image.GetBitCount() / 8;
    Pnm peer;
    ASSERT_TRUE(DecodeWithOpenJpeg(path, dir, channels, &peer));
    // The pixels must match exactly, including the lossy files: both sides decode the same
    // coefficients, and no colour conversion is allowed to change the values.
    EXPECT_EQ(TopDown(image), peer.pixels);
  }
}

TEST(Jpeg2000Corpus, SignedSamplesAreOffsetBy128) {
  if (!HaveCorpus()) GTEST_SKIP() << "corpus not found at " << CorpusDir();
  const std::vector<uint8_t> bytes = ReadBytes(CorpusDir() + "/openjpeg-data/nonregression/j2k32.j2k");
  CDibImage image;
  ASSERT_EQ(ReadMemory(&image, bytes), 1);
  const OpjImage raw = RawComponents(bytes);
  ASSERT_NE(raw, nullptr);
  // If the file's samples were unsigned, the offset of 128 below would prove nothing, so the
  // premise is checked first.
  ASSERT_EQ(raw->comps[0].sgnd, 1u);
  const std::vector<uint8_t> ours = TopDown(image);
  // The output interleaves three channels, so byte i belongs to component i % 3 and pixel i / 3;
  // byte 7 is the second component of pixel 2. A sample of -128 becomes 0 and 127 becomes 255.
  for (size_t i = 0; i < ours.size(); ++i) ASSERT_EQ(ours[i], raw->comps[i % 3].data[i / 3] + 128) << i;
}

TEST(Jpeg2000Corpus, SixteenBitsKeepTheirTopByteAsPillowReadsThem) {
  if (!HaveCorpus()) GTEST_SKIP() << "corpus not found at " << CorpusDir();
  if (!HavePillow()) GTEST_SKIP() << "Pillow not installed";
  TempDir dir;
  const std::string path = CorpusDir() + "/pillow/16bit.cropped.jp2";
  std::vector<uint8_t> wide;
  ASSERT_TRUE(DecodeWithPillow(path, dir, &wide));  // I;16, little-endian
  CDibImage image;
  ASSERT_EQ(image.ReadJpeg2000File(path.c_str()), 1);
  const std::vector<uint8_t> ours = TopDown(image);
  ASSERT_EQ(wide.size(), ours.size() * 2);
  // In little-endian order the high byte of sample i is at 2 * i + 1. A sample of 0xFEDC is stored
  // as DC, FE and must be read as FE, without rounding.
  for (size_t i = 0; i < ours.size(); ++i) ASSERT_EQ(ours[i], wide[2 * i + 1]) << i;
}

TEST(Jpeg2000Corpus, CmykFilesFollowTheCmykRule) {
  if (!HaveCorpus()) GTEST_SKIP() << "corpus not found at " << CorpusDir();
  for (const char* file : {"openjpeg-data/nonregression/issue205.jp2",
                           "openjpeg-data/nonregression/orb-blue10-lin-j2k.j2k"}) {
    SCOPED_TRACE(file);
    const std::vector<uint8_t> bytes = ReadBytes(CorpusDir() + "/" + file);
    CDibImage image;
    ASSERT_EQ(ReadMemory(&image, bytes), 1);
    const OpjImage raw = RawComponents(bytes);
    ASSERT_NE(raw, nullptr);
    // The second file is a bare code stream with no box to name its colours, so having four
    // components is what selects the CMYK rule. The loop below reads the four planes at the same
    // index and needs them to be as large as the picture.
    ASSERT_EQ(raw->numcomps, 4u);
    const std::vector<uint8_t> ours = TopDown(image);
    const size_t pixels = static_cast<size_t>(image.GetWidth()) * image.GetHeight();
    for (size_t i = 0; i < pixels; ++i) {
      const auto rgb = ReferenceCmykToRgb(raw->comps[0].data[i], raw->comps[1].data[i], raw->comps[2].data[i],
                                          raw->comps[3].data[i]);
      ASSERT_EQ(ours[3 * i], rgb[0]) << i;
      ASSERT_EQ(ours[3 * i + 1], rgb[1]) << i;
      ASSERT_EQ(ours[3 * i + 2], rgb[2]) << i;
    }
  }
}

// sYCC files, 4:4:4, 4:2:2 and 4:2:0, against the matrix on raw samples,
// chroma taken from the nearest sample.
TEST(Jpeg2000Corpus, SyccFilesAreConvertedToSrgb) {
  if (!HaveCorpus()) GTEST_SKIP() << "corpus not found at " << CorpusDir();
  for (const char* file : {"openjpeg-data/nonregression/issue411-ycc444.jp2",
                           "openjpeg-data/nonregression/issue411-ycc422.jp2",
                           "openjpeg-data/nonregression/issue411-ycc420.jp2", "openjpeg-data/conformance/file3.jp2"}) {
    SCOPED_TRACE(file);
    const std::vector<uint8_t> bytes = ReadBytes(CorpusDir() + "/" + file);
    CDibImage image;
    ASSERT_EQ(ReadMemory(&image, bytes), 1);
    const OpjImage raw = RawComponents(bytes);
    ASSERT_NE(raw, nullptr);
    const std::vector<uint8_t> ours = TopDown(image);
    const int width = image.GetWidth(), height = image.GetHeight();
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        int v[3];
        for (int k = 0; k < 3; ++k) {
          const opj_image_comp_t& c = raw->comps[k];
          // Integer division picks the chroma sample that covers the pixel: with dx = 2, columns 4
          // and 5 both use sample 2. The minimum keeps the last columns inside a plane that has
          // fewer samples than the division would reach.
          const uint32_t cx = std::min<uint32_t>(static_cast<uint32_t>(x) / c.dx, c.w - 1);
          const uint32_t cy = std::min<uint32_t>(static_cast<uint32_t>(y) / c.dy, c.h - 1);
          v[k] = c.data[cy * c.w + cx];
        }
        const auto rgb = ReferenceYccToRgb(v[0], v[1], v[2]);
        const size_t i = (static_cast<size_t>(y) * width + x) * 3;
        ASSERT_EQ(ours[i], rgb[0]) << x << "," << y;
        ASSERT_EQ(ours[i + 1], rgb[1]) << x << "," << y;
        ASSERT_EQ(ours[i + 2], rgb[2]) << x << "," << y;
      }
    }
  }
}

TEST(Jpeg2000Reader, SrgbKeepsTheSamplesAndChannelDefinitionsOrderThem) {
  const uint32_t w = 7, h = 5;
  auto red = [](uint32_t x, uint32_t y) { return static_cast<int32_t>(10 * x + y); };
  auto green = [](uint32_t x, uint32_t y) { return static_cast<int32_t>(100 + x * y); };
  auto blue = [](uint32_t x, uint32_t) { return static_cast<int32_t>(250 - x); };
  const std::vector<uint8_t> rgb = CodeStream({Plane(w, h, red), Plane(w, h, green), Plane(w, h, blue)});
  const std::vector<uint8_t> bgr = CodeStream({Plane(w, h, blue), Plane(w, h, green), Plane(w, h, red)});
  const std::vector<uint8_t> plain = Jp2({ImageHeader(w, h, 3), EnumeratedColour(16)}, rgb);
  // The planes are stored blue, green, red, and the definitions say so. A reader that ignored them
  // would swap red and blue and fail the pixel checks below. The bare RGB stream in the loop has
  // no boxes and must give the same picture.
  const std::vector<uint8_t> reordered =
      Jp2({ImageHeader(w, h, 3), EnumeratedColour(16), Definitions({{0, 0, 3}, {1, 0, 2}, {2, 0, 1}})}, bgr);
  for (const auto* file : {&plain, &reordered, &rgb}) {
    CDibImage image;
    ASSERT_EQ(ReadMemory(&image, *file), 1);
    EXPECT_EQ(image.GetBitCount(), 24);
    EXPECT_EQ(image.sourceColorSpace, kColorSpaceRgb);
    // Rows are stored bottom-up, so the top row is the last one in memory. At x = 2, y = 0 the
    // three formulas give red 20, green 100 and blue 248, found in the order 248, 100, 20.
    const uint8_t* top = image.bits + (h - 1) * image.Stride();  // stored B, G, R
    EXPECT_EQ(top[3 * 2], 248);
    EXPECT_EQ(top[3 * 2 + 1], 100);
    EXPECT_EQ(top[3 * 2 + 2], 20);
  }
}

TEST(Jpeg2000Reader, CmykRuleOnHandMadeFiles) {
  struct Row {
    int c, m, y, k;
    std::array<uint8_t, 3> bgr;
  } rows[] = {{0, 0, 0, 0, {0xFF, 0xFF, 0xFF}}, {0, 0, 0, 255, {0, 0, 0}},    {255, 0, 0, 0, {0xFF, 0xFF, 0x00}},
              {0, 0, 0, 51, {203, 203, 203}},   {128, 0, 0, 0, {255, 255, 126}}, {30, 60, 90, 120, {0, 0, 0}}};
  TempDir dir;
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.c) + "," + std::to_string(r.m) + "," + std::to_string(r.y) + "," + std::to_string(r.k));
    const std::vector<uint8_t> stream =
        CodeStream({Constant(3, 2, r.c), Constant(3, 2, r.m), Constant(3, 2, r.y), Constant(3, 2, r.k)});
    const std::vector<uint8_t> jp2 = Jp2({ImageHeader(3, 2, 4), EnumeratedColour(12)}, stream);
    std::array<uint8_t, 3> expected = r.bgr;
    // This row takes its expected value from the reference, turned from R, G, B into B, G, R; the
    // others are written out. For 30, 60, 90, 120 the rule gives red 119, green 103 and blue 87
    // after truncation.
    if (r.k == 120) {
      const auto rgb = ReferenceCmykToRgb(r.c, r.m, r.y, r.k);
      expected = {rgb[2], rgb[1], rgb[0]};
    }
    // The bare stream has only its component count to go by, while the JP2 file declares its
    // colour space. Both must end in the same conversion, through memory and through a file.
    for (const auto* file : {&stream, &jp2}) {
      CDibImage fromMemory, fromFile;
      ASSERT_EQ(ReadMemory(&fromMemory, *file), 1);
      WriteBytes(dir.File("cmyk.jp2"), *file);
      ASSERT_EQ(fromFile.ReadJpeg2000File(dir.File("cmyk.jp2").c_str()), 1);
      EXPECT_EQ(fromMemory.sourceColorSpace, kColorSpaceUnknown);
      ASSERT_EQ(fromMemory.GetBitCount(), 24);
      // Compares only the first stored pixel, which is enough because each plane is constant.
      EXPECT_EQ(std::vector<uint8_t>(fromMemory.bits, fromMemory.bits + 3),
                std::vector<uint8_t>(expected.begin(), expected.end()));
      EXPECT_EQ(TopDown(fromMemory), TopDown(fromFile));
    }
  }
}

TEST(Jpeg2000Reader, CodeStreamComponentCounts) {
  auto ramp = [](int base) { return [base](uint32_t x, uint32_t) { return static_cast<int32_t>(base + x); }; };
  const std::vector<uint8_t> two = CodeStream({Plane(4, 3, ramp(10)), Plane(4, 3, ramp(200))});
  CDibImage grey;
  ASSERT_EQ(ReadMemory(&grey, two), 1);
  EXPECT_EQ(grey.GetBitCount(), 8);
  // Two components read as grey from the first one: 10 + 3 = 13 at x = 3. A value near 200 would
  // mean that the second plane was used.
  EXPECT_EQ(grey.bits[3], 13);
  const std::vector<uint8_t> five = CodeStream({Plane(4, 3, ramp(10)), Plane(4, 3, ramp(50)), Plane(4, 3, ramp(90)),
                                                Plane(4, 3, ramp(130)), Plane(4, 3, ramp(170))});
  CDibImage colour;
  ASSERT_EQ(ReadMemory(&colour, five), 1);
  EXPECT_EQ(colour.GetBitCount(), 24);
  EXPECT_EQ(colour.sourceColorSpace, kColorSpaceRgb);
  // With five components the first three are taken as red, green and blue and the rest are
  // ignored, unlike four, which select the CMYK rule. At x = 0 the planes hold 10, 50 and 90,
  // stored in reverse.
  EXPECT_EQ(std::vector<uint8_t>(colour.bits, colour.bits + 3), (std::vector<uint8_t>{90, 50, 10}));
}

TEST(Jpeg2000Reader, DepthsAndSignedSamples) {
  struct Row {
    uint32_t precision;
    bool sgnd;
    int32_t sample;
    // Samples are shifted to 8 bits, not stretched. Deeper ones lose low bits, 0xABC >> 4 = 0xAB,
    // and shallower ones move up, so a 1-bit 1 gives 128 and a 4-bit 15 gives 0xF0 instead of 255.
    // Signed samples first gain half their range: a 12-bit -1 becomes 2047, or 0x7FF, and then
    // 0x7F.
    uint8_t expected;
  } rows[] = {{12, false, 0xABC, 0xAB}, {16, false, 0xFEDC, 0xFE}, {8, true, -128, 0},  {8, true, 127, 255},
              {8, true, 0, 128},        {1, false, 1, 128},        {4, false, 15, 0xF0}, {12, true, -1, 0x7F}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.precision) + (r.sgnd ? "s " : "u ") + std::to_string(r.sample));
    ComponentSpec spec = Constant(5, 4, r.sample);
    spec.precision = r.precision;
    spec.sgnd = r.sgnd;
    CDibImage image;
    ASSERT_EQ(ReadMemory(&image, CodeStream({spec})), 1);
    EXPECT_EQ(image.bits[0], r.expected);
    EXPECT_EQ(image.palette[200].rgbRed, 200);  // grey ramp
  }
}

TEST(Jpeg2000Reader, ColourSpacesThatFailOrConvert) {
  const std::vector<uint8_t> grey = CodeStream({Constant(6, 6, 77)});
  const std::vector<uint8_t> rgb = CodeStream({Constant(6, 6, 1), Constant(6, 6, 2), Constant(6, 6, 3)});
  // The grey and sYCC rows use the same streams as the failing rows, so a failure there comes from
  // the boxes and not from the coded data.
  struct Row {
    const char* name;
    std::vector<uint8_t> file;
    int32_t result;
    int32_t colorSpace;
  } rows[] = {
      {"EnumCS 14 (Lab)", Jp2({ImageHeader(6, 6, 3), EnumeratedColour(14)}, rgb), 0, kColorSpaceUnknown},
      {"EnumCS 24 (e-sYCC)", Jp2({ImageHeader(6, 6, 3), EnumeratedColour(24)}, rgb), 0, kColorSpaceUnknown},
      {"method 3", Jp2({ImageHeader(6, 6, 1), EnumeratedColour(17, 3)}, grey), 0, kColorSpaceUnknown},
      {"grey", Jp2({ImageHeader(6, 6, 1), EnumeratedColour(17)}, grey), 1, kColorSpaceGray},
      {"no colr", Jp2({ImageHeader(6, 6, 1)}, grey), 0, kColorSpaceUnknown},
      {"no ihdr", Jp2({EnumeratedColour(17)}, grey), 0, kColorSpaceUnknown},
      {"sYCC", Jp2({ImageHeader(6, 6, 3), EnumeratedColour(18)}, rgb), 1, kColorSpaceYCbCr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CDibImage image;
    EXPECT_EQ(ReadMemory(&image, r.file), r.result);
    EXPECT_EQ(image.sourceColorSpace, r.colorSpace);
  }
}

// A 'colr' box holding an ICC profile made by lcms2; kind: the colour
// space written into its header.
std::vector<uint8_t> ProfileColour(cmsHPROFILE profile, cmsColorSpaceSignature kind, size_t keep = SIZE_MAX) {
  // Changes only the colour space named in the profile's header; its curves and matrix stay as
  // they were. This is how an sRGB profile can present itself as YCbCr.
  cmsSetColorSpace(profile, kind);
  cmsUInt32Number n = 0;
  // The first call, with no buffer, only reports the size needed. The second one fills a buffer of
  // that size.
  cmsSaveProfileToMem(profile, nullptr, &n);
  std::vector<uint8_t> contents{2, 0, 0};
  std::vector<uint8_t> bytes(n);
  cmsSaveProfileToMem(profile, bytes.data(), &n);
  // The function closes the profile it is given, so callers pass a newly created one and must not
  // use it afterwards.
  cmsCloseProfile(profile);
  // The default for keep leaves the profile whole. A keep of 100 cuts it inside the 128-byte ICC
  // header, while the box length still matches the shortened contents, so the damage is in the
  // profile alone.
  bytes.resize(std::min(bytes.size(), keep));
  contents.insert(contents.end(), bytes.begin(), bytes.end());
  return Box("colr", contents);
}

// ICC-described images: grey and RGB profiles are kept as they are, a
// YCbCr profile converts to sRGB through the profile (here the sRGB curves
// and matrix relabelled as YCbCr, so the samples come back nearly as they
// are), other kinds and damaged profiles fail.
TEST(Jpeg2000Reader, IccProfiles) {
  const std::vector<uint8_t> grey = CodeStream({Constant(5, 3, 77)});
  const std::vector<uint8_t> three = CodeStream({Constant(5, 3, 200), Constant(5, 3, 100), Constant(5, 3, 50)});
  cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
  struct Row {
    const char* name;
    std::vector<uint8_t> file;
    int32_t result, colorSpace, bitCount;
    int tolerance;
  } rows[] = {
      {"grey profile", Jp2({ImageHeader(5, 3, 1), ProfileColour(cmsCreateGrayProfile(cmsD50_xyY(), gamma), cmsSigGrayData)},
                           grey), 1, kColorSpaceGray, 8, 0},
      {"RGB profile", Jp2({ImageHeader(5, 3, 3), ProfileColour(cmsCreate_sRGBProfile(), cmsSigRgbData)}, three), 1,
       kColorSpaceRgb, 24, 0},
      {"YCbCr profile", Jp2({ImageHeader(5, 3, 3), ProfileColour(cmsCreate_sRGBProfile(), cmsSigYCbCrData)}, three),
       1, kColorSpaceYCbCr, 24, 3},
      {"Lab profile", Jp2({ImageHeader(5, 3, 3), ProfileColour(cmsCreateLab4Profile(nullptr), cmsSigLabData)}, three),
       0, kColorSpaceUnknown, 0, 0},
      {"cut profile", Jp2({ImageHeader(5, 3, 3), ProfileColour(cmsCreate_sRGBProfile(), cmsSigRgbData, 100)}, three),
       0, kColorSpaceUnknown, 0, 0},
  };
  // The curve has to live until the rows are built, because the grey profile is created from it
  // there. By now that profile has been saved to bytes and closed.
  cmsFreeToneCurve(gamma);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CDibImage image;
    ASSERT_EQ(ReadMemory(&image, r.file), r.result);
    EXPECT_EQ(image.sourceColorSpace, r.colorSpace);
    if (r.result == 0) continue;
    ASSERT_EQ(image.GetBitCount(), r.bitCount);
    const std::vector<uint8_t> expected = r.bitCount == 8 ? std::vector<uint8_t>{77} : std::vector<uint8_t>{50, 100, 200};
    // Expected values are in storage order, blue first: planes of 200, 100 and 50 give 50, 100,
    // 200. Only the YCbCr row has a tolerance, since its samples pass through a profile transform
    // and pick up rounding; the others must be exact.
    EXPECT_LE(MaxDifference(std::vector<uint8_t>(image.bits, image.bits + expected.size()), expected), r.tolerance);
  }
}

TEST(Jpeg2000Reader, SubsampledSyccIsResampledAndConverted) {
  ComponentSpec y = Plane(8, 6, [](uint32_t x, uint32_t yy) { return static_cast<int32_t>(30 * x + yy); });
  ComponentSpec cb = Plane(4, 3, [](uint32_t x, uint32_t) { return static_cast<int32_t>(60 + 40 * x); });
  ComponentSpec cr = Plane(4, 3, [](uint32_t, uint32_t yy) { return static_cast<int32_t>(200 - 50 * yy); });
  // Only the chroma planes are halved, so their 4 x 3 samples cover the 8 x 6 luma plane.
  cb.dx = cb.dy = cr.dx = cr.dy = 2;
  const std::vector<uint8_t> file = Jp2({ImageHeader(8, 6, 3), EnumeratedColour(18)}, CodeStream({y, cb, cr}));
  CDibImage image;
  ASSERT_EQ(ReadMemory(&image, file), 1);
  ASSERT_EQ(image.GetWidth(), 8);
  ASSERT_EQ(image.GetHeight(), 6);
  const std::vector<uint8_t> ours = TopDown(image);
  for (uint32_t row = 0; row < 6; ++row)
    for (uint32_t x = 0; x < 8; ++x) {
      // Halving the coordinates expects each chroma sample to be repeated over 2 x 2 pixels, with
      // no interpolation. At x = 5, row = 3 luma is 153 and the chroma sample at (2, 1) holds 140
      // and 150, which convert to 184, 132, 175.
      const auto rgb = ReferenceYccToRgb(y.sample(x, row), cb.sample(x / 2, row / 2), cr.sample(x / 2, row / 2));
      const size_t i = (row * 8 + x) * 3;
      EXPECT_EQ((std::array<uint8_t, 3>{ours[i], ours[i + 1], ours[i + 2]}), rgb) << x << "," << row;
    }
}

TEST(Jpeg2000Reader, ChannelRules) {
  const std::vector<uint8_t> greyAlpha = CodeStream({Constant(4, 4, 90), Constant(4, 4, 255)});
  const std::vector<uint8_t> rgba =
      CodeStream({Constant(4, 4, 10), Constant(4, 4, 20), Constant(4, 4, 30), Constant(4, 4, 255)});
  ComponentSpec small = Constant(2, 2, 30);
  // With a step of 2 the 2 x 2 plane covers the same 4 x 4 area, so the stream itself is valid.
  // Under sRGB the reader must refuse the unequal planes, although it resamples them for sYCC.
  small.dx = small.dy = 2;
  const std::vector<uint8_t> uneven = CodeStream({Constant(4, 4, 10), Constant(4, 4, 20), small});
  struct Row {
    const char* name;
    std::vector<uint8_t> file;
    int32_t result;
  } rows[] = {
      {"grey then opacity", Jp2({ImageHeader(4, 4, 2), EnumeratedColour(17), Definitions({{0, 0, 1}, {1, 1, 0}})},
                                greyAlpha), 1},
      {"opacity then grey", Jp2({ImageHeader(4, 4, 2), EnumeratedColour(17), Definitions({{0, 1, 0}, {1, 0, 1}})},
                                greyAlpha), 0},
      {"RGBA without cdef", Jp2({ImageHeader(4, 4, 4), EnumeratedColour(16)}, rgba), 1},
      {"RGBA with cdef", Jp2({ImageHeader(4, 4, 4), EnumeratedColour(16),
                              Definitions({{0, 0, 1}, {1, 0, 2}, {2, 0, 3}, {3, 1, 0}})}, rgba), 1},
      {"components of unequal size", Jp2({ImageHeader(4, 4, 3), EnumeratedColour(16)}, uneven), 0},
      {"cdef channel out of range", Jp2({ImageHeader(4, 4, 2), EnumeratedColour(17), Definitions({{5, 0, 1}})},
                                        greyAlpha), 0},
      {"RGB with two colour channels", Jp2({ImageHeader(4, 4, 2), EnumeratedColour(16)}, greyAlpha), 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CDibImage image;
    EXPECT_EQ(ReadMemory(&image, r.file), r.result);
    // Checks the colours of the RGBA rows: opacity is dropped, with or without channel
    // definitions, and does not alter the samples. The grey row is 8-bit and is judged by its
    // result alone.
    if (r.result == 1 && image.GetBitCount() == 24) {
      EXPECT_EQ(std::vector<uint8_t>(image.bits, image.bits + 3), (std::vector<uint8_t>{30, 20, 10}));
    }
  }
}

TEST(Jpeg2000Reader, PaletteIsExpanded) {
  std::vector<uint8_t> pclr{0, 4, 3, 7, 7, 7};  // 4 entries, 3 columns of 8 bits
  // Entry e is (60 * e, 255 - e, e), so the three columns differ and a mix-up of columns or
  // entries would show.
  for (int e = 0; e < 4; ++e) pclr.insert(pclr.end(), {uint8_t(e * 60), uint8_t(255 - e), uint8_t(e)});
  // Four bytes per output channel: the component to read as two bytes, 1 for a lookup through the
  // palette, and the palette column. The three groups send component 0 through columns 0, 1 and 2.
  const std::vector<uint8_t> cmap{0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 1, 2};
  const std::vector<uint8_t> indices = CodeStream({Plane(5, 2, [](uint32_t x, uint32_t) { return int32_t(x); })});
  const std::vector<uint8_t> file =
      Jp2({ImageHeader(5, 2, 1), EnumeratedColour(16), Box("pclr", pclr), Box("cmap", cmap)}, indices);
  CDibImage image;
  ASSERT_EQ(ReadMemory(&image, file), 1);
  ASSERT_EQ(image.GetBitCount(), 24);
  const std::vector<uint8_t> ours = TopDown(image);
  // Index 4 lies past the palette and takes its last entry.
  const std::vector<uint8_t> expected{0, 255, 0, 60, 254, 1, 120, 253, 2, 180, 252, 3, 180, 252, 3};
  EXPECT_EQ(std::vector<uint8_t>(ours.begin(), ours.begin() + 15), expected);

  // A palette without its mapping is ignored: one grey-valued RGB channel.
  CDibImage unmapped;
  // Without the mapping the file has one channel where sRGB needs three, so it is refused and not
  // shown as grey.
  EXPECT_EQ(ReadMemory(&unmapped, Jp2({ImageHeader(5, 2, 1), EnumeratedColour(16), Box("pclr", pclr)}, indices)), 0);
  CDibImage badMapping;
  // Names column 9 of a palette that has three. The lookup must be refused before it reads outside
  // the table.
  const std::vector<uint8_t> wrongColumn{0, 0, 1, 9};
  EXPECT_EQ(ReadMemory(&badMapping, Jp2({ImageHeader(5, 2, 1), EnumeratedColour(16), Box("pclr", pclr),
                                         Box("cmap", wrongColumn)}, indices)),
            0);
}

// A mapping box may name one palette column any number of times; the
// channels it makes are held within the decoder's own sample limit.
TEST(Jpeg2000Reader, PaletteExpansionIsBounded) {
  const std::vector<uint8_t> pclr{0, 1, 1, 7, 99};  // 1 entry, 1 column
  const std::vector<uint8_t> indices = CodeStream({Constant(1024, 1024, 0)});
  // Repeats one mapping, so each channel costs four bytes in the file but a full plane of 1024 x
  // 1024 samples in memory. That is why the amount has to be checked before the planes are made.
  auto withChannels = [&](size_t channels) {
    std::vector<uint8_t> cmap;
    for (size_t i = 0; i < channels; ++i) cmap.insert(cmap.end(), {0, 0, 1, 0});
    return Jp2({ImageHeader(1024, 1024, 1), EnumeratedColour(16), Box("pclr", pclr), Box("cmap", cmap)}, indices);
  };
  CDibImage three;
  ASSERT_EQ(ReadMemory(&three, withChannels(3)), 1);
  EXPECT_EQ(TopDown(three)[0], 99);
  // 129 channels of 2^20 samples: more than 2^27 samples.
  CDibImage many;
  // 128 channels would come to exactly 2^27 samples, so 129 is the first count above that figure.
  EXPECT_EQ(ReadMemory(&many, withChannels(129)), 0);
}

TEST(Jpeg2000Reader, CaptureResolutionBoxes) {
  const std::vector<uint8_t> grey = CodeStream({Constant(6, 4, 50)});
  auto withResc = [&](size_t dataBytes) {
    std::vector<uint8_t> resc{0x99, 0xCA, 0, 1, 0x99, 0xCA, 0, 1, 0, 0, 0xAA, 0xBB};
    // Shortens the data before it is boxed. Both box lengths stay consistent with the contents, so
    // the reader meets a well-formed box that holds too little.
    resc.resize(dataBytes);
    return Jp2({ImageHeader(6, 4, 1), EnumeratedColour(17), Box("res ", Box("resc", resc))}, grey);
  };
  for (size_t bytes : {0u, 8u, 9u}) {
    CDibImage image;
    EXPECT_EQ(ReadMemory(&image, withResc(bytes)), 0) << bytes;
  }
  // Ten bytes are enough, and the last two of the full box may be absent. Together with the
  // failing sizes this places the limit between 9 and 10.
  for (size_t bytes : {10u, 12u}) {
    CDibImage image;
    EXPECT_EQ(ReadMemory(&image, withResc(bytes)), 1) << bytes;
    EXPECT_EQ(image.GetWidth(), 6);
  }
  // Our marked fingerprint file reads like any other.
  CDibImage source;
  LoadTopDown(&source, TestPixels(120, 90, 1), 120, 90, 1);
  TempDir dir;
  ASSERT_EQ(source.WriteFPJpeg2000File(dir.File("fp.jp2").c_str(), 80), 1);
  CDibImage image;
  ASSERT_EQ(image.ReadJpeg2000File(dir.File("fp.jp2").c_str()), 1);
  EXPECT_EQ(image.GetWidth(), 120);
  EXPECT_EQ(image.GetBitCount(), 8);
  EXPECT_EQ(image.sourceColorSpace, kColorSpaceGray);
}

TEST(Jpeg2000Reader, BadArgumentsFailBeforeDecoding) {
  CDibImage image;
  // A single byte behind a valid pointer, so a read that ignored the size of 0 or -3 would leave
  // the object.
  const uint8_t byte = 0xFF;
  EXPECT_EQ(image.ReadJpeg2000Memory(nullptr, 10), 0);
  EXPECT_EQ(image.ReadJpeg2000Memory(&byte, 0), 0);
  EXPECT_EQ(image.ReadJpeg2000Memory(&byte, -3), 0);
  EXPECT_EQ(image.ReadJpeg2000File(nullptr), 0);
  EXPECT_EQ(image.ReadJpeg2000File("/nonexistent/file.jp2"), 0);
}

// Cut, corrupted and hostile data fails; nothing is read past the data
// (ASan), and a huge declared size is refused before decoding.
TEST(Jpeg2000Reader, DamagedDataFails) {
  CDibImage source;
  LoadTopDown(&source, TestPixels(40, 30, 3), 40, 30, 3);
  uint8_t* buffer = nullptr;
  int32_t size = 0;
  ASSERT_EQ(source.WriteJpeg2000Memory(&buffer, &size, 100), 1);
  const std::vector<uint8_t> good(buffer, buffer + size);
  std::free(buffer);
  // The cuts fall in the boxes, around the start of the code stream at offset 85, and in the coded
  // data. The last one drops only the final two bytes, so even a nearly complete file must fail.
  for (size_t cut : {size_t{1}, size_t{8}, size_t{15}, size_t{16}, size_t{40}, size_t{84}, size_t{85}, size_t{90},
                     size_t{200}, good.size() / 2, good.size() - 2}) {
    // Copies of exactly the cut length, so ASan sees any read past them.
    std::vector<uint8_t> part(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
    CDibImage image;
    EXPECT_EQ(ReadMemory(&image, part), 0) << cut;
  }
  // Each patch overwrites bytes of a good file in place, so its length stays the same and only the
  // named field is wrong. Offsets written as 85 + n count from the start of the code stream: its
  // SIZ marker is at 2, the width at 8 and the component count at 40. The huge image declares 2^20
  // x 2^20 pixels.
  struct Patch {
    const char* name;
    size_t offset;
    std::vector<uint8_t> bytes;
  } patches[] = {
      {"signature", 8, {0, 0, 0, 0}},
      {"ftyp length past the end", 12, {0x7F, 0xFF, 0xFF, 0xFF}},
      {"jp2h child length past the end", 40, {0x7F, 0, 0, 0}},
      {"box length 3", 62, {0, 0, 0, 3}},
      {"ihdr length 0", 40, {0, 0, 0, 0}},
      {"huge width", 85 + 8, {0x7F, 0xFF, 0xFF, 0xFF}},
      {"huge image", 85 + 8, {0x00, 0x10, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00}},
      {"zero components", 85 + 40, {0, 0}},
      {"no SIZ", 85 + 2, {0xFF, 0x52}},
  };
  for (const Patch& p : patches) {
    std::vector<uint8_t> bad = good;
    std::copy(p.bytes.begin(), p.bytes.end(), bad.begin() + static_cast<std::ptrdiff_t>(p.offset));
    CDibImage image;
    EXPECT_EQ(ReadMemory(&image, bad), 0) << p.name;
  }
  // Every byte of the boxes flipped in turn: read or fail, never a fault.
  for (size_t i = 0; i < 120; ++i) {
    std::vector<uint8_t> bad = good;
    // The mask is not zero, so the byte is certain to change. The range covers the 85 bytes of
    // boxes and the first 35 of the code stream; no particular result is expected.
    bad[i] ^= 0xA5;
    CDibImage image;
    (void)ReadMemory(&image, bad);
  }
}

// A code stream of a main header only: SOC, SIZ for width x height cut
// into tiles of tile x tile with the given number of 8-bit components, a
// COD and QCD without decomposition, one empty tile-part, EOC.
std::vector<uint8_t> DeclaredCodeStream(uint32_t width, uint32_t height, uint32_t tile, uint16_t components) {
  std::vector<uint8_t> s{0xFF, 0x4F, 0xFF, 0x51};
  // The length counts itself, the fixed fields and three bytes per component, but not the marker:
  // 38 + 3 * 16 = 86 for 16 components. It has to agree with what is written below, or the next
  // marker would be looked for in the wrong place.
  Put16(&s, 38 + 3u * components);
  Put16(&s, 0);
  // In order: picture size, picture offset, tile size, tile offset. A width of 65535 with a height
  // and tile size of 1 therefore declares 65535 tiles.
  for (uint32_t v : {width, height, 0u, 0u, tile, tile, 0u, 0u}) Put32(&s, v);
  Put16(&s, components);
  for (uint16_t c = 0; c < components; ++c) s.insert(s.end(), {7, 1, 1});
  s.insert(s.end(), {0xFF, 0x52, 0, 12, 0, 0, 0, 1, 0, 0, 4, 4, 0, 1, 0xFF, 0x5C, 0, 4, 0x40, 0x40});
  // The tile-part length of 14 is just its 12-byte header and the 2-byte data marker, so no coded
  // data follows. Only this one tile-part is present, however many tiles are declared.
  s.insert(s.end(), {0xFF, 0x90, 0, 10, 0, 0, 0, 0, 0, 14, 0, 1, 0xFF, 0x93, 0xFF, 0xD9});
  return s;
}

#if defined(__linux__)
// Reads a 65535-tile code stream of 16 components (a 70-byte main header
// that OpenJPEG lays out in 1.7 GB), as it is and with an unknown marker
// before SIZ (OpenJPEG skips to SIZ); exits 0 when both failed without the
// process ever holding 600 MB.
[[noreturn]] void ReadManyTileComponents() {
  // 65535 tiles of 16 components make 1048560 tile components from a very short file, which is the
  // amount the reader must refuse in advance.
  const std::vector<uint8_t> plain = DeclaredCodeStream(65535, 1, 1, 16);
  std::vector<uint8_t> hidden = plain;
  // Offset 2 is right after the start marker. A check that expected SIZ there would miss the
  // declared size, while OpenJPEG would still find it.
  hidden.insert(hidden.begin() + 2, {0xFF, 0x30});
  CDibImage image;
  const bool failed = ReadMemory(&image, plain) == 0 && ReadMemory(&image, hidden) == 0;
  // Ends the child at once, without destructors or exit handlers, so the exit code carries only
  // this verdict. Peak memory is used because a large block that was already freed would not show
  // in the current figure.
  std::_Exit(failed && orvtest::PeakResidentBytes() < (uint64_t{600} << 20) ? 0 : 1);
}
#endif

// Declared sizes are checked on the main header before OpenJPEG reads it:
// it lays out every tile and every component of every tile up front.
TEST(Jpeg2000Reader, DeclaredTileComponentsAreBounded) {
#if defined(__linux__)
  // This style starts the test program anew for the child, so memory used by earlier tests does
  // not count towards its peak.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ReadManyTileComponents(), ::testing::ExitedWithCode(0), "");
#else
  ORV_SKIP_UNLESS_LINUX("the process's peak memory from /proc");
#endif
}

// A tile-part whose data runs past the length its SOT announces gives the
// one warning the reader prints.
TEST(Jpeg2000Reader, ShortTilePartLengthIsReported) {
  const std::vector<uint8_t> good =
      CodeStream({Plane(16, 8, [](uint32_t x, uint32_t y) { return static_cast<int32_t>(x * 9 + y * 5); })}, 8);
  const std::vector<Marker> header = MainHeaderMarkers(good, 0);
  // The first byte after the last main-header segment is where the first tile-part begins. The
  // assertion below confirms it before any byte is changed at a fixed distance from it.
  const size_t sot = header.back().offset + header.back().bytes;
  ASSERT_EQ(good[sot + 1], 0x90);
  std::vector<uint8_t> bad = good;
  // The length field follows the marker, its segment length and the tile index, so its lowest byte
  // is at 9. Taking 5 off makes the announced data end 5 bytes early, the number the warning must
  // give. The low byte has to be at least 5, or the subtraction would wrap and lengthen the part.
  bad[sot + 9] = static_cast<uint8_t>(bad[sot + 9] - 5);  // Psot, low byte
  ::testing::internal::CaptureStderr();
  CDibImage image;
  (void)ReadMemory(&image, bad);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "warning: not enough tile data (5 bytes)\n");
  ::testing::internal::CaptureStderr();
  // The unchanged stream must read without a message, which shows that the warning comes from the
  // shortened length. It goes into the same image object, so a read after a damaged one is covered
  // too.
  EXPECT_EQ(ReadMemory(&image, good), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(Jpeg2000Reader, NothingIsPrinted) {
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  // The test does not skip when the corpus is absent, so the short damaged stream below is still
  // checked.
  if (HaveCorpus()) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(CorpusDir())) {
      if (!entry.is_regular_file()) continue;
      CDibImage image;
      (void)image.ReadJpeg2000File(entry.path().string().c_str());
    }
  }
  CDibImage image;
  // Begins like the stream of DeclaredCodeStream but announces a SIZ segment of only 2 bytes, too
  // short for the fields it must hold. The failure has to reach the caller as a result and not as
  // text on either output.
  const std::vector<uint8_t> junk{0xFF, 0x4F, 0xFF, 0x51, 0, 2, 0, 0};
  (void)ReadMemory(&image, junk);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
