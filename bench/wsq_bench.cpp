// WSQ encode (ratio 15) and decode through the kit's entries, beside
// libjpeg-turbo's grey quality-75 encode and decode of the same print-like
// image, at three sizes; compare each pair: orv / peer. The cost-per-megapixel
// series runs the same encode and decode over 0.3 to 19 megapixels and reports
// milliseconds a megapixel (counter ms_per_MP), which should not depend on the
// width.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

// The Win32 stand-ins (through wsq.h) declare TRUE and FALSE as constants,
// which jpeglib.h's macros must not rename: they come first.
#include "src/formats/wsq/wsq.h"

#include <jpeglib.h>

namespace {

constexpr float kRatio = 15.0f;
constexpr int kJpegQuality = 75;

// Rings of ridges about 9 pixels apart with varying depth on a light
// background, plus small noise: compresses like a scanned print.
const std::vector<uint8_t>& Print(int width, int height) {
  // One image is kept per size for the life of the process. References into a std::map stay valid
  // as other sizes are added, so callers may hold the result. There is no lock, so calls must come
  // from one thread.
  static std::map<std::pair<int, int>, std::vector<uint8_t>> made;
  std::vector<uint8_t>& p = made[{width, height}];
  if (!p.empty()) return p;
  p.resize(static_cast<size_t>(width) * height);
  uint32_t seed = 7;
  const int64_t cx = width / 2;
  const int64_t cy = height / 2;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int64_t dx = x - cx;
      const int64_t dy = y - cy;
      // The x term weighs 5/4, so the rings are ellipses: 9 pixels a ridge down the centre column,
      // about 8 along the centre row.
      const auto r = static_cast<int64_t>(std::sqrt(static_cast<double>(5 * dx * dx + 4 * dy * dy) / 4.0));
      // The x >> 5 term moves the phase on by one every 32 columns, which breaks the symmetry of
      // the rings.
      const int phase = static_cast<int>((r + (x >> 5)) % 9);
      // Phases 0 to 4 climb 0, 20, 40, 60, 80; phases 5 to 8 fall 100, 75, 50, 25.
      const int ridge = phase < 5 ? phase * 20 : (9 - phase) * 25;
      // The fixed start value and the wrapping 32-bit product give the same noise on every run.
      // Four of the top five bits are used, as the low bits of such a generator repeat quickly.
      seed = seed * 1664525u + 1013904223u;
      // The depth is 40 to 100 percent and the noise -8 to 7, so v runs from 215 - 100 - 8 = 107
      // to 222, inside the clamp.
      const int v = 215 - ridge * (40 + (x * 7 + y * 3) % 61) / 100 + static_cast<int>((seed >> 27) & 15) - 8;
      p[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
  return p;
}

// The encoder reads the pixels only (freeInput 0).
std::vector<uint8_t> WsqEncode(int width, int height) {
  auto* pixels = const_cast<uint8_t*>(Print(width, height).data());
  uint8_t* out = nullptr;
  int length = 0;
  float achieved = 0.0f;
  // Height goes before width here, the reverse of this function's own parameters.
  if (wsq_encode_1(pixels, 0, height, width, kRatio, 0, 255, &out, &length, &achieved, nullptr) != 0) {
    std::fprintf(stderr, "WSQ encode of %d x %d failed\n", width, height);
    std::abort();
  }
  // The copy and the free are part of the timed encode; JpegEncode ends the same way, so the pair
  // stays comparable.
  std::vector<uint8_t> stream(out, out + length);
  std::free(out);
  return stream;
}

void WsqDecode(const std::vector<uint8_t>& stream) {
  int width = 0, height = 0, count = 0;
  uint8_t black = 0, white = 0;
  uint8_t* pixels = nullptr;
  if (wsq_decode_mem(stream.data(), static_cast<int>(stream.size()), 1, &height, &width, &black, &white, &count,
                     &pixels, nullptr) != 0)
    std::abort();
  benchmark::DoNotOptimize(pixels);
  std::free(pixels);
}

std::vector<uint8_t> JpegEncode(const std::vector<uint8_t>& pixels, int width, int height) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  // The standard handler ends the process on a fatal error, which is why no libjpeg call below is
  // checked.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  // A null buffer makes jpeg_mem_dest allocate one with malloc. The pointer and size are final
  // only after jpeg_finish_compress, and destroying the compressor leaves the buffer to the
  // caller.
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 1;
  info.in_color_space = JCS_GRAYSCALE;
  // The defaults depend on in_color_space, so it is set first; they also reset the quality, so
  // that is set after.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, kJpegQuality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW rows[16];
    // Rows go in batches of 16 with a shorter last one: 750 rows make 46 full batches and one of
    // 14.
    const int n = static_cast<int>(std::min<JDIMENSION>(16, info.image_height - info.next_scanline));
    for (int i = 0; i < n; ++i)
      rows[i] = const_cast<JSAMPROW>(&pixels[static_cast<size_t>(info.next_scanline + i) * width]);
    jpeg_write_scanlines(&info, rows, static_cast<JDIMENSION>(n));
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<uint8_t> bytes(out, out + size);
  std::free(out);
  return bytes;
}

void JpegDecode(const std::vector<uint8_t>& jpeg, std::vector<uint8_t>& pixels) {
  jpeg_decompress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&info, TRUE);
  jpeg_start_decompress(&info);
  // The output size is known only after jpeg_start_decompress. One byte a pixel is enough because
  // JpegEncode writes grey streams.
  pixels.resize(static_cast<size_t>(info.output_width) * info.output_height);
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[16];
    // Near the bottom the spare pointers repeat the last row, so none leaves the buffer. A call
    // may return fewer than 16 rows; the loop goes by output_scanline.
    for (int i = 0; i < 16; ++i)
      rows[i] = &pixels[static_cast<size_t>(std::min<JDIMENSION>(info.output_scanline + i, info.output_height - 1)) *
                        info.output_width];
    jpeg_read_scanlines(&info, rows, 16);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
}

int WidthOf(const benchmark::State& state) { return static_cast<int>(state.range(0)); }
int HeightOf(const benchmark::State& state) { return static_cast<int>(state.range(1)); }

void BM_WsqEncode_orv(benchmark::State& state) {
  const int width = WidthOf(state);
  const int height = HeightOf(state);
  // Makes the image before timing starts, so that the first iteration does not pay for it.
  Print(width, height);
  for (auto _ : state) benchmark::DoNotOptimize(WsqEncode(width, height));
}

void BM_WsqEncode_peer(benchmark::State& state) {
  const std::vector<uint8_t>& pixels = Print(WidthOf(state), HeightOf(state));
  for (auto _ : state) benchmark::DoNotOptimize(JpegEncode(pixels, WidthOf(state), HeightOf(state)));
}

void BM_WsqDecode_orv(benchmark::State& state) {
  // Encoded once, outside the timed loop.
  const std::vector<uint8_t> stream = WsqEncode(WidthOf(state), HeightOf(state));
  for (auto _ : state) WsqDecode(stream);
}

void BM_WsqDecode_peer(benchmark::State& state) {
  const std::vector<uint8_t> jpeg = JpegEncode(Print(WidthOf(state), HeightOf(state)), WidthOf(state), HeightOf(state));
  // Kept across iterations, so only the first decode allocates it.
  std::vector<uint8_t> pixels;
  for (auto _ : state) {
    JpegDecode(jpeg, pixels);
    benchmark::DoNotOptimize(pixels.data());
  }
}

// Milliseconds a megapixel.
void SetCostPerMegapixel(benchmark::State& state) {
  const double megapixels = static_cast<double>(WidthOf(state)) * HeightOf(state) / 1e6;
  // The inverted rate is seconds / (iterations * value). With the value in thousandths of a
  // megapixel this gives milliseconds: 1 MP at 20 ms an iteration is 0.02 / 0.001 = 20.
  state.counters["ms_per_MP"] =
      benchmark::Counter(megapixels / 1e3, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_WsqEncodeCost(benchmark::State& state) {
  BM_WsqEncode_orv(state);
  SetCostPerMegapixel(state);
}

void BM_WsqDecodeCost(benchmark::State& state) {
  BM_WsqDecode_orv(state);
  SetCostPerMegapixel(state);
}

void PeerSizes(benchmark::internal::Benchmark* b) {
  // Each size has four times the pixels of the one before: 0.6, 2.4 and 9.6 MP.
  for (const auto& [w, h] : std::vector<std::pair<int, int>>{{800, 750}, {1600, 1500}, {3200, 3000}}) b->Args({w, h});
}

// 0.3 to 19 megapixels, narrow and wide.
void CostSizes(benchmark::internal::Benchmark* b) {
  // The transposed pairs, such as 2048 x 1024 and 1024 x 2048, hold the pixel count fixed while
  // the width changes.
  for (const auto& [w, h] : std::vector<std::pair<int, int>>{
           {640, 480}, {480, 640}, {1000, 1000}, {2048, 1024}, {1024, 2048}, {3000, 3000}, {5000, 3800}, {3800, 5000}})
    b->Args({w, h});
}

}  // namespace

BENCHMARK(BM_WsqEncode_orv)->Apply(PeerSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WsqEncode_peer)->Apply(PeerSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WsqDecode_orv)->Apply(PeerSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WsqDecode_peer)->Apply(PeerSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WsqEncodeCost)->Apply(CostSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WsqDecodeCost)->Apply(CostSizes)->Unit(benchmark::kMillisecond);
