// Brightness and contrast change of a 4000 x 3000 colour image, each beside a
// plain per-pixel BT.601 round trip (RGB to Y, Cb, Cr and back, luma scaled),
// the floor of the colour conversion work.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench/bench_images.h"
#include "include/orvimage.h"

namespace {

// Times the library's brightness and contrast exports against a hand-written colour round trip on
// the same shared pixels. Orv loads a source handle once and calls the given export repeatedly
// into one target handle, while RoundTrip writes into one buffer allocated before timing. Both
// changes are measured against the same loop.
constexpr int kWidth = kPhotoWidth;
constexpr int kHeight = kPhotoHeight;

const std::vector<uint8_t>& Pixels() { return PhotoPixels(3); }

void Orv(benchmark::State& state, uint32_t (*set)(HandleRecord*, HandleRecord*, float)) {
  HandleRecord* source = nullptr;
  HandleRecord* target = nullptr;
  OrvCreateImageHandle(&source);
  OrvCreateImageHandle(&target);
  OrvLoadRaw(source, Pixels().data(), kWidth, kHeight, 24);
  for (auto _ : state)
    if (set(source, target, 0.4f) != StatusOk) state.SkipWithError("export failed");
  OrvDestroyImageHandle(target);
  OrvDestroyImageHandle(source);
}

void RoundTrip(benchmark::State& state) {
  const std::vector<uint8_t>& src = Pixels();
  std::vector<uint8_t> dst(src.size());
  for (auto _ : state) {
    for (size_t i = 0; i < src.size(); i += 3) {
      const float b = src[i];
      const float g = src[i + 1];
      const float r = src[i + 2];
      const float y = (65.738f * r + 129.057f * g + 25.064f * b) / 256 + 16;
      // Chroma stays signed, without the usual offset of 128, because the lines below feed it
      // straight back into the inverse conversion.
      const float cb = (-37.945f * r - 74.494f * g + 112.439f * b) / 256;
      const float cr = (112.439f * r - 94.154f * g - 18.285f * b) / 256;
      // Luma is scaled with its offset of 16 still in it and then held to 16 to 235. Black has y =
      // 16, which scales to 19.2, so ys is 3.2 and all three channels come out as 3.
      const float ys = std::min(235.0f, std::max(16.0f, y * 1.2f)) - 16;
      const float a = 298.082f * ys;
      // The clamp must come before the cast, since converting a float outside 0 to 255 to uint8_t
      // is undefined.
      dst[i] = static_cast<uint8_t>(std::clamp((a + 516.411f * cb) / 256, 0.0f, 255.0f));
      dst[i + 1] = static_cast<uint8_t>(std::clamp((a - 100.291f * cb - 208.120f * cr) / 256, 0.0f, 255.0f));
      dst[i + 2] = static_cast<uint8_t>(std::clamp((a + 408.583f * cr) / 256, 0.0f, 255.0f));
    }
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
}

void BM_Brightness24_orv(benchmark::State& state) { Orv(state, OrvSetBrightnessImage); }
void BM_Brightness24_peer(benchmark::State& state) { RoundTrip(state); }
void BM_Contrast24_orv(benchmark::State& state) { Orv(state, OrvSetContrastImage); }
void BM_Contrast24_peer(benchmark::State& state) { RoundTrip(state); }

}  // namespace

BENCHMARK(BM_Brightness24_orv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Brightness24_peer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Contrast24_orv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Contrast24_peer)->Unit(benchmark::kMillisecond);
