// A token face of eye distance 90 (360 x 480) cut from a 4000 x 3000 photo,
// 24-bit and 8-bit, beside a plain affine bilinear warp of the same output
// size over the same source (the floor of the sampling work). The eyes lie
// 270 pixels apart at a slight tilt (scale 3, the B-spline range), or 135
// apart for the Bilinear pairs (scale 1.5).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "bench/bench_images.h"
#include "include/orvimage.h"

namespace {

constexpr int kWidth = kPhotoWidth;
constexpr int kHeight = kPhotoHeight;
constexpr int32_t kEyeDistance = 90;
constexpr int kTokenWidth = 360;
constexpr int kTokenHeight = 480;
const int32_t kSplineEyes[4] = {1800, 1400, 2069, 1423};
const int32_t kBilinearEyes[4] = {1800, 1400, 1934, 1412};

const std::vector<uint8_t>& Source(int channels) { return PhotoPixels(channels); }

void TokenOrv(benchmark::State& state, int bitCount, const int32_t* eyes) {
  HandleRecord* source = nullptr;
  HandleRecord* target = nullptr;
  OrvCreateImageHandle(&source);
  OrvCreateImageHandle(&target);
  OrvLoadRaw(source, Source(bitCount / 8).data(), kWidth, kHeight, bitCount);
  for (auto _ : state) {
    const uint32_t s = OrvGetTokenImage(source, eyes, target, kEyeDistance, 0, 0, 0, 0);
    if (s != StatusOk) state.SkipWithError("OrvGetTokenImage failed");
  }
  OrvDestroyImageHandle(target);
  OrvDestroyImageHandle(source);
}

// The straightforward affine bilinear warp: each token pixel's source point
// computed afresh, four neighbours weighted, fill outside.
void WarpPeer(benchmark::State& state, int channels, const int32_t* eyes) {
  const std::vector<uint8_t>& src = Source(channels);
  std::vector<uint8_t> dst(static_cast<size_t>(kTokenWidth) * kTokenHeight * channels);
  const double dx = eyes[2] - eyes[0];
  const double dy = eyes[3] - eyes[1];
  const double scale = std::sqrt(dx * dx + dy * dy) / kEyeDistance;
  const double angle = std::atan2(dy, dx);
  const double a = std::cos(angle) * scale;
  const double b = std::sin(angle) * scale;
  const double ox = eyes[0] - (a * 135 - b * 216);
  const double oy = eyes[1] - (b * 135 + a * 216);
  for (auto _ : state) {
    for (int v = 0; v < kTokenHeight; ++v)
      for (int u = 0; u < kTokenWidth; ++u) {
        const double sx = ox + u * a - v * b;
        const double sy = oy + u * b + v * a;
        const int ix = static_cast<int>(std::floor(sx));
        const int iy = static_cast<int>(std::floor(sy));
        uint8_t* out = &dst[(static_cast<size_t>(v) * kTokenWidth + u) * channels];
        if (ix < 0 || iy < 0 || ix + 1 >= kWidth || iy + 1 >= kHeight) {
          for (int c = 0; c < channels; ++c) out[c] = 0;
          continue;
        }
        const double fx = sx - ix;
        const double fy = sy - iy;
        const uint8_t* p = &src[(static_cast<size_t>(iy) * kWidth + ix) * channels];
        const uint8_t* q = p + static_cast<size_t>(kWidth) * channels;
        for (int c = 0; c < channels; ++c) {
          const double top = p[c] + fx * (p[c + channels] - p[c]);
          const double bottom = q[c] + fx * (q[c + channels] - q[c]);
          out[c] = static_cast<uint8_t>(top + fy * (bottom - top));
        }
      }
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
}

void BM_TokenFace24_orv(benchmark::State& state) { TokenOrv(state, 24, kSplineEyes); }
void BM_TokenFace24_peer(benchmark::State& state) { WarpPeer(state, 3, kSplineEyes); }
void BM_TokenFace8_orv(benchmark::State& state) { TokenOrv(state, 8, kSplineEyes); }
void BM_TokenFace8_peer(benchmark::State& state) { WarpPeer(state, 1, kSplineEyes); }
void BM_TokenFaceBilinear24_orv(benchmark::State& state) { TokenOrv(state, 24, kBilinearEyes); }
void BM_TokenFaceBilinear24_peer(benchmark::State& state) { WarpPeer(state, 3, kBilinearEyes); }
void BM_TokenFaceBilinear8_orv(benchmark::State& state) { TokenOrv(state, 8, kBilinearEyes); }
void BM_TokenFaceBilinear8_peer(benchmark::State& state) { WarpPeer(state, 1, kBilinearEyes); }

}  // namespace

BENCHMARK(BM_TokenFace24_orv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TokenFace24_peer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TokenFace8_orv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TokenFace8_peer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TokenFaceBilinear24_orv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TokenFaceBilinear24_peer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TokenFaceBilinear8_orv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TokenFaceBilinear8_peer)->Unit(benchmark::kMillisecond);
