// JPEG 2000 writing of a 1000 x 1000 grey image through our exports,
// beside OpenJPEG's own API coding the same pixels with the same options
// into memory: general lossy at quality 10, lossless, and the fingerprint
// profile at quality 50. The ratio shows what our layer (sample copy, box
// and header marks, blob copy) costs over the library alone.
#include <benchmark/benchmark.h>
#include <openjpeg.h>

#include <cstring>
#include <vector>

#include "bench/bench_images.h"
#include "include/orvimage.h"

namespace {

// Times JPEG 2000 writing through the exports and through OpenJPEG called directly, on one
// generated grey picture. Orv loads the picture once and then writes and releases a blob per pass.
// Peer builds the image, parameters, codec and stream anew in every pass, and the codec writes
// through the Sink callbacks into a growing buffer. The peer's options are set by hand beside each
// export's quality, so a change to either side must be matched on the other.
constexpr int kSide = 1000;

const std::vector<uint8_t>& Pixels() {
  static const std::vector<uint8_t> pixels = [] {
    std::vector<uint8_t> p(static_cast<size_t>(kSide) * kSide);
    // Two ramps plus a small texture, wrapped to a byte: x = 100, y = 10 gives 300 + 50 + 19 =
    // 369, stored as 113.
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x)
        p[static_cast<size_t>(y) * kSide + x] = static_cast<uint8_t>((x * 3 + y * 5 + ((x * 7) ^ (y * 11)) % 37) & 0xFF);
    return p;
  }();
  return pixels;
}

struct Loaded : LoadedImage {
  Loaded() : LoadedImage(Pixels(), kSide, kSide, 8) {}
};

void Orv(benchmark::State& state, uint32_t (*write)(HandleRecord*, DataBlob*, int32_t), int32_t quality) {
  Loaded image;
  for (auto _ : state) {
    DataBlob blob{0, nullptr};
    if (write(image.h, &blob, quality) != StatusOk) state.SkipWithError("write failed");
    benchmark::DoNotOptimize(blob.data);
    OrvBlobRelease(&blob);
  }
}

// An output file in memory. The position is kept apart from the vector's size, so after a seek
// back a write replaces bytes instead of appending them.
struct Sink {
  std::vector<uint8_t> bytes;
  size_t pos = 0;
};

OPJ_SIZE_T SinkWrite(void* p, OPJ_SIZE_T n, void* user) {
  auto* s = static_cast<Sink*>(user);
  // Grows only when the write passes the end: with 1000 bytes held, 20 bytes at 990 make it 1010,
  // while 20 bytes at 100 leave the size alone.
  if (s->pos + n > s->bytes.size()) s->bytes.resize(s->pos + n);
  std::memcpy(s->bytes.data() + s->pos, p, n);
  s->pos += n;
  return n;
}
OPJ_OFF_T SinkSkip(OPJ_OFF_T n, void* user) {
  auto* s = static_cast<Sink*>(user);
  s->pos += static_cast<size_t>(n);
  // Skipping past the end fills the gap with zeros. SinkSeek does not grow the buffer; a later
  // write does.
  if (s->pos > s->bytes.size()) s->bytes.resize(s->pos);
  return n;
}
OPJ_BOOL SinkSeek(OPJ_OFF_T n, void* user) {
  static_cast<Sink*>(user)->pos = static_cast<size_t>(n);
  return OPJ_TRUE;
}

struct PeerOptions {
  bool irreversible;
  int resolutions;
  OPJ_PROG_ORDER order;
  std::vector<float> ratios;  // empty: lossless
};

void Peer(benchmark::State& state, const PeerOptions& options) {
  for (auto _ : state) {
    opj_image_cmptparm_t parm;
    std::memset(&parm, 0, sizeof parm);
    parm.dx = parm.dy = 1;
    parm.w = parm.h = kSide;
    parm.prec = 8;
    opj_image_t* image = opj_image_create(1, &parm, OPJ_CLRSPC_GRAY);
    // opj_image_create sizes the components but leaves the image's own extent to the caller, and
    // the encoder works from that extent.
    image->x1 = image->y1 = kSide;
    for (size_t i = 0; i < Pixels().size(); ++i) image->comps[0].data[i] = Pixels()[i];
    opj_cparameters_t p;
    // The defaults overwrite the whole struct, so they must be set before the fields below.
    opj_set_default_encoder_parameters(&p);
    p.irreversible = options.irreversible ? 1 : 0;
    p.numresolution = options.resolutions;
    p.prog_order = options.order;
    p.cp_disto_alloc = 1;
    // Without ratios there is one layer whose rate stays at the default 0, which OpenJPEG takes as
    // no size limit. Together with the reversible transform that makes the result lossless.
    p.tcp_numlayers = options.ratios.empty() ? 1 : static_cast<int>(options.ratios.size());
    for (size_t i = 0; i < options.ratios.size(); ++i) p.tcp_rates[i] = options.ratios[i];
    opj_codec_t* codec = opj_create_compress(OPJ_CODEC_J2K);
    opj_setup_encoder(codec, &p, image);
    Sink sink;
    opj_stream_t* stream = opj_stream_create(1 << 16, OPJ_FALSE);
    // The null free function leaves the sink with this scope, so destroying the stream does not
    // touch it.
    opj_stream_set_user_data(stream, &sink, nullptr);
    opj_stream_set_write_function(stream, SinkWrite);
    opj_stream_set_skip_function(stream, SinkSkip);
    opj_stream_set_seek_function(stream, SinkSeek);
    const bool ok = opj_start_compress(codec, image, stream) && opj_encode(codec, stream) &&
                    opj_end_compress(codec, stream);
    if (!ok) state.SkipWithError("encode failed");
    benchmark::DoNotOptimize(sink.bytes.data());
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
  }
}

void BM_Jp2WriteLossy_orv(benchmark::State& state) { Orv(state, OrvWriteJpeg2000Memory, 10); }
void BM_Jp2WriteLossy_peer(benchmark::State& state) { Peer(state, {false, 6, OPJ_LRCP, {10.0f}}); }
void BM_Jp2WriteLossless_orv(benchmark::State& state) { Orv(state, OrvWriteJpeg2000Memory, 100); }
void BM_Jp2WriteLossless_peer(benchmark::State& state) { Peer(state, {false, 6, OPJ_LRCP, {}}); }
void BM_Jp2WriteFingerprint_orv(benchmark::State& state) { Orv(state, OrvWriteFPJpeg2000Memory, 50); }
void BM_Jp2WriteFingerprint_peer(benchmark::State& state) {
  // Nine quality layers, their ratios falling so that each adds data to the one before. For
  // 1,000,000 bytes of pixels, 66.7 aims at about 15,000 bytes and 2.0 at about 500,000.
  Peer(state, {true, 7, OPJ_RPCL, {66.7f, 40.0f, 25.0f, 16.7f, 10.0f, 6.67f, 4.0f, 2.86f, 2.0f}});
}

BENCHMARK(BM_Jp2WriteLossy_orv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jp2WriteLossy_peer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jp2WriteLossless_orv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jp2WriteLossless_peer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jp2WriteFingerprint_orv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jp2WriteFingerprint_peer)->Unit(benchmark::kMillisecond);

}  // namespace
