// A token face of eye distance 90 (360 x 480), 24-bit and 8-bit, each beside
// a plain affine bilinear warp of the same output over the same source (the
// floor of the sampling work), from sources of 0.75, 12 and 19 MP (the
// argument is the source width; its height is three quarters of it). The
// Spline pairs put the eyes 270 source pixels apart at a slight tilt (scale
// 3, the B-spline range), the Bilinear pairs 112.5 apart (scale 1.25).
//
// The SourceSize pairs make a token from the 12 MP source beside the same
// token from the 0.75 MP one (_small): the cost should follow the token, not
// the source. Their eye distance is 40 (160 x 213), so that the token lies
// inside the smaller source at scale 3 too.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "include/orvimage.h"

namespace {

constexpr int32_t kEyeDistance = 90;
constexpr int kTokenWidth = 360;
constexpr int kTokenHeight = 480;
// Right eye minus left eye, in source pixels.
constexpr int32_t kSplineEyeStep[2] = {269, 23};    // 270.0 apart: scale 3.0
constexpr int32_t kBilinearEyeStep[2] = {112, 10};  // 112.45 apart: scale 1.249
constexpr int32_t kSmallEyeDistance = 40;
constexpr int32_t kSmallSplineEyeStep[2] = {119, 10};   // scale 2.99
constexpr int32_t kSmallBilinearEyeStep[2] = {50, 4};   // scale 1.25

// A source of width w and height 3w / 4 with the benchmarks' usual pattern.
const std::vector<uint8_t>& Source(int w, int channels) {
  static std::map<std::pair<int, int>, std::vector<uint8_t>> made;
  std::vector<uint8_t>& p = made[{w, channels}];
  if (p.empty()) {
    p.resize(static_cast<size_t>(w) * (w * 3 / 4) * channels);
    for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
  }
  return p;
}

// The left eye a little up and left of the source's centre.
void Eyes(int w, const int32_t* step, int32_t* eyes) {
  eyes[0] = w * 45 / 100;
  eyes[1] = (w * 3 / 4) * 47 / 100;
  eyes[2] = eyes[0] + step[0];
  eyes[3] = eyes[1] + step[1];
}

void TokenOrv(benchmark::State& state, int w, int bitCount, const int32_t* step, int32_t eyeDistance = kEyeDistance) {
  HandleRecord* source = nullptr;
  HandleRecord* target = nullptr;
  OrvCreateImageHandle(&source);
  OrvCreateImageHandle(&target);
  OrvLoadRaw(source, Source(w, bitCount / 8).data(), w, w * 3 / 4, bitCount);
  int32_t eyes[4];
  Eyes(w, step, eyes);
  for (auto _ : state) {
    const uint32_t s = OrvGetTokenImage(source, eyes, target, eyeDistance, 0, 0, 0, 0);
    if (s != StatusOk) state.SkipWithError("OrvGetTokenImage failed");
  }
  OrvDestroyImageHandle(target);
  OrvDestroyImageHandle(source);
}

// The straightforward affine bilinear warp: each token pixel's source point
// computed afresh, four neighbours weighted, fill outside.
void WarpPeer(benchmark::State& state, int w, int channels, const int32_t* step) {
  const std::vector<uint8_t>& src = Source(w, channels);
  const int h = w * 3 / 4;
  int32_t eyes[4];
  Eyes(w, step, eyes);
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
        if (ix < 0 || iy < 0 || ix + 1 >= w || iy + 1 >= h) {
          for (int c = 0; c < channels; ++c) out[c] = 0;
          continue;
        }
        const double fx = sx - ix;
        const double fy = sy - iy;
        const uint8_t* p = &src[(static_cast<size_t>(iy) * w + ix) * channels];
        const uint8_t* q = p + static_cast<size_t>(w) * channels;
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

constexpr int kSmall = 1000;  // 1000 x 750
constexpr int kLarge = 4000;  // 4000 x 3000

// The SourceSize pairs' token, eye distance 40.
void SizeOrv(benchmark::State& state, int w, int bitCount, const int32_t* step) {
  TokenOrv(state, w, bitCount, step, kSmallEyeDistance);
}

int Width(const benchmark::State& state) { return static_cast<int>(state.range(0)); }

void BM_TokenSpline24_orv(benchmark::State& state) { TokenOrv(state, Width(state), 24, kSplineEyeStep); }
void BM_TokenSpline24_peer(benchmark::State& state) { WarpPeer(state, Width(state), 3, kSplineEyeStep); }
void BM_TokenSpline8_orv(benchmark::State& state) { TokenOrv(state, Width(state), 8, kSplineEyeStep); }
void BM_TokenSpline8_peer(benchmark::State& state) { WarpPeer(state, Width(state), 1, kSplineEyeStep); }
void BM_TokenBilinear24_orv(benchmark::State& state) { TokenOrv(state, Width(state), 24, kBilinearEyeStep); }
void BM_TokenBilinear24_peer(benchmark::State& state) { WarpPeer(state, Width(state), 3, kBilinearEyeStep); }
void BM_TokenBilinear8_orv(benchmark::State& state) { TokenOrv(state, Width(state), 8, kBilinearEyeStep); }
void BM_TokenBilinear8_peer(benchmark::State& state) { WarpPeer(state, Width(state), 1, kBilinearEyeStep); }

void BM_TokenSourceSizeSpline24_orv(benchmark::State& state) { SizeOrv(state, kLarge, 24, kSmallSplineEyeStep); }
void BM_TokenSourceSizeSpline24_small(benchmark::State& state) { SizeOrv(state, kSmall, 24, kSmallSplineEyeStep); }
void BM_TokenSourceSizeBilinear24_orv(benchmark::State& state) { SizeOrv(state, kLarge, 24, kSmallBilinearEyeStep); }
void BM_TokenSourceSizeBilinear24_small(benchmark::State& state) { SizeOrv(state, kSmall, 24, kSmallBilinearEyeStep); }
void BM_TokenSourceSizeSpline8_orv(benchmark::State& state) { SizeOrv(state, kLarge, 8, kSmallSplineEyeStep); }
void BM_TokenSourceSizeSpline8_small(benchmark::State& state) { SizeOrv(state, kSmall, 8, kSmallSplineEyeStep); }
void BM_TokenSourceSizeBilinear8_orv(benchmark::State& state) { SizeOrv(state, kLarge, 8, kSmallBilinearEyeStep); }
void BM_TokenSourceSizeBilinear8_small(benchmark::State& state) { SizeOrv(state, kSmall, 8, kSmallBilinearEyeStep); }

}  // namespace

#define TOKEN_PAIR(name) \
  BENCHMARK(name)->Arg(kSmall)->Arg(kLarge)->Arg(5000)->Unit(benchmark::kMillisecond)
TOKEN_PAIR(BM_TokenSpline24_orv);
TOKEN_PAIR(BM_TokenSpline24_peer);
TOKEN_PAIR(BM_TokenSpline8_orv);
TOKEN_PAIR(BM_TokenSpline8_peer);
TOKEN_PAIR(BM_TokenBilinear24_orv);
TOKEN_PAIR(BM_TokenBilinear24_peer);
TOKEN_PAIR(BM_TokenBilinear8_orv);
TOKEN_PAIR(BM_TokenBilinear8_peer);
#undef TOKEN_PAIR

BENCHMARK(BM_TokenSourceSizeSpline24_orv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TokenSourceSizeSpline24_small)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TokenSourceSizeBilinear24_orv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TokenSourceSizeBilinear24_small)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TokenSourceSizeSpline8_orv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TokenSourceSizeSpline8_small)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TokenSourceSizeBilinear8_orv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TokenSourceSizeBilinear8_small)->Unit(benchmark::kMillisecond);
