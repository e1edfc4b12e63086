// Rotating a 4000 x 3000 colour image by 7 degrees and scaling it to
// 1000 x 750, each beside a straightforward bilinear loop doing the same
// work on the same pixels (the peer): one pass over the output, four
// neighbours per pixel, into a new buffer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bench/bench_images.h"
#include "include/orvimage.h"

namespace {

// Times rotation and downscaling through the exports against loops that compute every output pixel
// by bilinear sampling. The export runs keep one source and one target handle for the whole
// benchmark, while the peers allocate their output inside the timed loop. Both peers go through
// Bilinear, which relies on them to pass coordinates inside the source.
constexpr int kWidth = kPhotoWidth;
constexpr int kHeight = kPhotoHeight;

const std::vector<uint8_t>& Pixels() { return PhotoPixels(3); }

struct Handles {
  HandleRecord* source = nullptr;
  HandleRecord* target = nullptr;
  Handles() {
    OrvCreateImageHandle(&source);
    OrvCreateImageHandle(&target);
    OrvLoadRaw(source, Pixels().data(), kWidth, kHeight, 24);
  }
  ~Handles() {
    OrvDestroyImageHandle(source);
    OrvDestroyImageHandle(target);
  }
};

// Bilinear sample of channel k at (x, y), neighbours clamped to the image.
inline uint8_t Bilinear(const uint8_t* src, double x, double y, int k) {
  // The cast truncates toward zero, which equals the floor only for coordinates of 0 or more.
  // Callers must also keep x below kWidth and y below kHeight, as only the right and lower
  // neighbours are clamped.
  const int ix = static_cast<int>(x), iy = static_cast<int>(y);
  const double fx = x - ix, fy = y - iy;
  const int ix1 = std::min(ix + 1, kWidth - 1), iy1 = std::min(iy + 1, kHeight - 1);
  const auto at = [&](int px, int py) { return src[3 * (static_cast<size_t>(py) * kWidth + px) + k]; };
  // The four weights add up to 1, so v stays within 0 to 255 and adding 0.5 rounds it without
  // overflow. With fx = 0.25, fy = 0 and neighbours 100 and 200, v is 125.
  const double v = (1 - fx) * (1 - fy) * at(ix, iy) + fx * (1 - fy) * at(ix1, iy) + (1 - fx) * fy * at(ix, iy1) +
                   fx * fy * at(ix1, iy1);
  return static_cast<uint8_t>(v + 0.5);
}

void BM_Rotate7Degrees_orv(benchmark::State& state) {
  Handles h;
  for (auto _ : state) OrvGetRotatedImage(h.source, h.target, 7.0f, 0, 0, 0);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight);
}

void BM_Rotate7Degrees_peer(benchmark::State& state) {
  const double rad = 7.0 * M_PI / 180.0, c = std::cos(rad), s = std::sin(rad);
  // Size of the box that encloses the rotated picture, rounded: 4335.79 by 3465.12 gives 4336 x
  // 3465. The formula needs sine and cosine both positive, as they are at 7 degrees.
  const int w = static_cast<int>(kWidth * c + kHeight * s + 0.5), h = static_cast<int>(kWidth * s + kHeight * c + 0.5);
  const uint8_t* src = Pixels().data();
  for (auto _ : state) {
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 3);
    uint8_t* o = out.data();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x, o += 3) {
        const double dx = x - w / 2.0, dy = y - h / 2.0;
        // Maps the output pixel back to the source by rotating about the two centres, so every
        // output pixel is filled once and no holes appear. Output (0, 0) lands at sx of about -363
        // and turns black.
        const double sx = c * dx + s * dy + kWidth / 2.0, sy = -s * dx + c * dy + kHeight / 2.0;
        if (sx < 0 || sy < 0 || sx >= kWidth || sy >= kHeight) {
          o[0] = o[1] = o[2] = 0;
          continue;
        }
        for (int k = 0; k < 3; ++k) o[k] = Bilinear(src, sx, sy, k);
      }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight);
}

void BM_ScaleTo1000x750_orv(benchmark::State& state) {
  Handles h;
  for (auto _ : state) OrvGetScaledImage(h.source, h.target, 1000, 750, 0.25f, 0, 0, 0);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1000 * 750);
}

void BM_ScaleTo1000x750_peer(benchmark::State& state) {
  const uint8_t* src = Pixels().data();
  for (auto _ : state) {
    std::vector<uint8_t> out(1000 * 750 * 3);
    uint8_t* o = out.data();
    for (int j = 0; j < 750; ++j)
      for (int i = 0; i < 1000; ++i, o += 3)
        for (int k = 0; k < 3; ++k) o[k] = Bilinear(src, i * 4.0, j * 4.0, k);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1000 * 750);
}

}  // namespace

BENCHMARK(BM_Rotate7Degrees_orv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rotate7Degrees_peer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScaleTo1000x750_orv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScaleTo1000x750_peer)->Unit(benchmark::kMillisecond);
