// JPEG 2000 reader against hostile code streams (tests/support/
// hostile_jpeg2000.h): high-throughput signalling hidden from a header
// walk, which must not reach OpenJPEG's high-throughput decoder (it aborts
// the process on damaged data), and small streams that make OpenJPEG build
// or walk huge structures, raw and JP2-wrapped.
#include <gtest/gtest.h>
#if defined(__linux__)
#include <sys/wait.h>
#endif

#include <algorithm>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "include/orvimage.h"
#include "src/formats/jpeg2000/jpeg2000_glue.h"
#include "src/formats/jpeg2000/jpeg2000_limits.h"
#include "tests/formats/jpeg2000_test_support.h"
#include "tests/support/hostile_jpeg2000.h"

using namespace jp2test;
using namespace hostile_jpeg2000;

namespace {

// The damaged high-throughput stream that once aborted the process.
std::vector<uint8_t> HighThroughputStream() {
  return ReadBytes(std::string(ORV_TEST_DATA_DIR) + "/crashers/jpeg2000_ht_mel_assert.j2k");
}

uint32_t ReadStatus(const std::vector<uint8_t>& bytes) {
  HandleRecord* h = nullptr;
  EXPECT_EQ(OrvCreateImageHandle(&h), StatusOk);
  std::vector<uint8_t> copy(bytes);  // exactly the bytes, so ASan sees a read past them
  const DataBlob input{static_cast<int32_t>(copy.size()), copy.data()};
  const uint32_t status = OrvReadImageMemory(h, &input);
  OrvDestroyImageHandle(h);
  return status;
}

struct Hiding {
  const char* name;
  HtHiding how;
};
constexpr Hiding kHidings[] = {
    {"style in the main COD only", HtHiding::kNone},
    {"bare unknown marker before COD", HtHiding::kBareUnknownMarker},
    {"unknown segment whose length covers COD", HtHiding::kUnknownSegmentOverCod},
    {"style in a tile-part COD", HtHiding::kTilePartCod},
    {"style in a tile-part COC", HtHiding::kTilePartCoc},
};

// Every way of hiding the style still fails as an unsupported feature,
// raw and in a JP2 file, and the process lives.
TEST(Jpeg2000Hostile, HiddenHighThroughputIsRefused) {
  const std::vector<uint8_t> ht = HighThroughputStream();
  ASSERT_FALSE(ht.empty());
  for (const Hiding& h : kHidings) {
    const std::vector<uint8_t> raw = HideHighThroughput(ht, h.how);
    EXPECT_EQ(ReadStatus(raw), StatusReadFailed) << h.name;
    EXPECT_EQ(ReadStatus(WrapInJp2(raw)), StatusReadFailed) << h.name << " (JP2)";
  }
}

// The shapes are real: OpenJPEG's own tool, which has no such check,
// reaches the high-throughput decoder with each of them and aborts.
TEST(Jpeg2000Hostile, HidingShapesReachTheHighThroughputDecoderOfThePeer) {
#if !defined(__linux__)
  ORV_SKIP_UNLESS_LINUX("the peer's exit status through the shell");
#else
  if (!HaveTool("opj_decompress")) GTEST_SKIP() << "opj_decompress not installed";
  const std::vector<uint8_t> ht = HighThroughputStream();
  TempDir dir;
  for (const Hiding& h : kHidings) {
    const std::string path = dir.File("hidden.j2k");
    WriteBytes(path, HideHighThroughput(ht, h.how));
    const int status = RunTool("opj_decompress -i " + path + " -o " + dir.File("out.pgm"));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGABRT) << h.name;  // the shell's report
  }
#endif
}

// A classic stream whose unknown segment sits where the hiding shapes put
// theirs still reads: only the style itself is refused.
TEST(Jpeg2000Hostile, UnknownSegmentsAloneAreNotRefused) {
  std::vector<uint8_t> s = PrecinctBomb(64);
  const std::vector<uint8_t> unknown{0xFF, 0x30, 0xFF, 0x30, 0, 4, 1, 2};  // bare, then with a length
  s.insert(s.begin() + 45, unknown.begin(), unknown.end());                   // after SOC and SIZ
  EXPECT_EQ(ReadStatus(s), StatusOk);
  EXPECT_EQ(ReadStatus(WrapInJp2(s)), StatusOk);
}

struct Bomb {
  const char* name;
  std::vector<uint8_t> bytes;
};

std::vector<Bomb> Bombs() {
  std::vector<Bomb> bombs{{"4096 x 4096, 2 x 2 precincts", PrecinctBomb(4096)},
                          {"8192 x 8192, 2 x 2 precincts", PrecinctBomb(8192)},
                          {"the 4096 one's style in a tile-part COD", PrecinctBomb(4096, StylePlace::kTilePartCod)},
                          {"the 4096 one's style in a tile-part COC", PrecinctBomb(4096, StylePlace::kTilePartCoc)},
                          {"65535 layers", LayerBomb()}};
  for (size_t i = 0, n = bombs.size(); i < n; ++i)
    bombs.push_back({bombs[i].name, WrapInJp2(bombs[i].bytes)});
  return bombs;
}

// Over the bounds: fails as an undecodable stream does. The same shapes
// within them read.
TEST(Jpeg2000Hostile, StructureAndPacketBombsFail) {
  for (const Bomb& b : Bombs()) EXPECT_EQ(ReadStatus(b.bytes), StatusReadFailed) << b.name;
  EXPECT_EQ(PrecinctBomb(4096).size(), 150u);
  EXPECT_EQ(LayerBomb().size(), 166u);
  for (const std::vector<uint8_t>& fine : {PrecinctBomb(512), PrecinctBomb(512, StylePlace::kTilePartCod),
                                           PrecinctBomb(512, StylePlace::kTilePartCoc), LayerBomb(20),
                                           WrapInJp2(LayerBomb(20))})
    EXPECT_EQ(ReadStatus(fine), StatusOk);
}

// The bounds sit where the figures say: the precinct shape is refused from
// 800 x 800 (its layout estimated at more than kMaxTileStructureBytes), the
// layer shape from 3100 layers (more than kMaxPacketSteps packet steps).
TEST(Jpeg2000Hostile, BoundsLieBetweenNeighbouringShapes) {
  struct Case {
    std::vector<uint8_t> bytes;
    uint32_t status;
  } cases[] = {
      {PrecinctBomb(700), StatusOk},
      {PrecinctBomb(800), StatusReadFailed},
      {LayerBomb(3000), StatusOk},
      {LayerBomb(3100), StatusReadFailed},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadStatus(c.bytes), c.status) << c.bytes.size();
}

// Decodes a raw code stream up to the verdict, as the reader does.
StreamVerdict Verdict(const std::vector<uint8_t>& bytes) {
  struct Source {
    const std::vector<uint8_t>* bytes;
    size_t pos;
  } source{&bytes, 0};
  opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_J2K);
  opj_set_error_handler(codec, [](const char*, void*) {}, nullptr);
  opj_set_warning_handler(codec, [](const char*, void*) {}, nullptr);
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  opj_setup_decoder(codec, &parameters);
  opj_stream_t* stream = opj_stream_create(1 << 16, OPJ_TRUE);
  opj_stream_set_user_data(stream, &source, nullptr);
  opj_stream_set_user_data_length(stream, bytes.size());
  opj_stream_set_read_function(stream, [](void* buffer, OPJ_SIZE_T n, void* user) -> OPJ_SIZE_T {
    auto* s = static_cast<Source*>(user);
    if (s->pos >= s->bytes->size()) return static_cast<OPJ_SIZE_T>(-1);
    const size_t k = std::min<size_t>(n, s->bytes->size() - s->pos);
    std::memcpy(buffer, s->bytes->data() + s->pos, k);
    s->pos += k;
    return k;
  });
  opj_image_t* header = nullptr;
  StreamVerdict verdict = StreamVerdict::kTooLarge;
  if (opj_read_header(stream, codec, &header)) verdict = JudgeCodeStream(codec, *header, bytes.data(), bytes.size());
  opj_image_destroy(header);
  opj_stream_destroy(stream);
  opj_destroy_codec(codec);
  return verdict;
}

// Each shape is refused for its own reason.
TEST(Jpeg2000Hostile, VerdictsNameTheReason) {
  const std::vector<uint8_t> ht = HighThroughputStream();
  for (const Hiding& h : kHidings)
    EXPECT_EQ(Verdict(HideHighThroughput(ht, h.how)), StreamVerdict::kHighThroughput) << h.name;
  EXPECT_EQ(Verdict(PrecinctBomb(4096)), StreamVerdict::kTooLarge);
  EXPECT_EQ(Verdict(LayerBomb()), StreamVerdict::kTooLarge);
  EXPECT_EQ(Verdict(LayerBomb(20)), StreamVerdict::kDecodable);
}

// The main-header walk takes an unknown marker's following words as
// OpenJPEG does: the first marker it knows comes next, whatever length the
// unknown one seems to have.
TEST(Jpeg2000Hostile, MainHeaderWalkFollowsOpenJpeg) {
  std::vector<uint8_t> s = PrecinctBomb(64);
  const std::vector<uint8_t> junk{0xFF, 0x30, 0, 40, 0xFF, 0x93, 0x12, 0x34};  // SOD is unknown there too
  s.insert(s.begin() + 45, junk.begin(), junk.end());
  std::vector<std::pair<uint32_t, size_t>> seen;
  ForEachMainHeaderSegment(s.data(), s.size(), [&](uint32_t marker, size_t at, size_t) {
    seen.emplace_back(marker, at);
    return true;
  });
  const std::vector<std::pair<uint32_t, size_t>> expected{{0xFF51, 2}, {0xFF52, 53}, {0xFF5C, 73}};
  EXPECT_EQ(seen, expected);
}

// The bombs end within the read's memory bound: read under a 3 GB
// address-space limit, each is refused before OpenJPEG lays anything out
// and the process never holds 256 MB (unbounded, the 4096 x 4096 one takes
// 9 GB and the layer one 3 GB).
TEST(Jpeg2000Hostile, BombsStayWithinTheMemoryBound) {
  ORV_SKIP_UNLESS_ADDRESS_LIMIT();
#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(orvtest::ExitUnderAddressLimit(uint64_t{3} << 30,
                                             [] {
                                               bool failed = true;
                                               for (const Bomb& b : Bombs())
                                                 failed = failed && ReadStatus(b.bytes) == StatusReadFailed;
                                               return failed && orvtest::PeakResidentBytes() < (uint64_t{256} << 20);
                                             }),
              ::testing::ExitedWithCode(0), "");
#endif
}

}  // namespace
