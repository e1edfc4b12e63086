// Writing a region-of-interest token of a 480 x 640 face-sized image to a
// 12 000-byte budget (each mode), beside one plain JPEG encode of the same
// image: the ratio is the cost of the search. The "passes" counter gives
// the number of qualities the search tried (an exact repeat of an earlier
// encode counts, though the memory forms reuse its bytes). The machine is
// shared: run with --benchmark_repetitions=15
// --benchmark_enable_random_interleaving=true on one core (taskset) and
// take the ratio of the medians.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "include/orvimage.h"
#include "src/formats/roi/jpu.h"

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 640;
constexpr int kBudget = 12000;

const std::vector<uint8_t>& FaceRgb() {
  static const std::vector<uint8_t> pixels = [] {
    std::vector<uint8_t> p(static_cast<size_t>(kWidth) * kHeight * 3);
    uint32_t noise = 7;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        noise = noise * 1664525u + 1013904223u;
        const int dx = x - kWidth / 2, dy = y - kHeight / 2;
        const bool face = dx * dx * 4 + dy * dy * 2 < 200 * 200 * 3;
        for (int c = 0; c < 3; ++c)
          p[(static_cast<size_t>(y) * kWidth + x) * 3 + c] =
              static_cast<uint8_t>((face ? 150 + 30 * c : 60 + (x + y) / 8) + static_cast<int>((noise >> 26) % 16));
      }
    return p;
  }();
  return pixels;
}

void BM_RoiToken_orv(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  HandleRecord* h = nullptr;
  OrvCreateImageHandle(&h);
  OrvLoadRaw(h, FaceRgb().data(), kWidth, kHeight, 24);
  int32_t bytes = 0;
  for (auto _ : state) {
    DataBlob blob{0, nullptr};
    OrvWriteJpegROITokenMemory(h, &blob, kBudget, mode);
    bytes = blob.length;
    OrvBlobRelease(&blob);
  }
  OrvDestroyImageHandle(h);
  // The passes of one search, counted through the JPU's trace on B, G, R
  // bottom-up rows as the writer hands them over.
  std::vector<uint8_t> rows(FaceRgb().size());
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      for (int c = 0; c < 3; ++c)
        rows[(static_cast<size_t>(kHeight - 1 - y) * kWidth + x) * 3 + c] =
            FaceRgb()[(static_cast<size_t>(y) * kWidth + x) * 3 + 2 - c];
  JPU jpu;
  QualityTrace trace;
  jpu.trace = &trace;
  jpu.SetImage(rows.data(), kWidth, kHeight, 3);
  uint8_t* out = nullptr;
  uint32_t size = 0;
  switch (mode) {
    case 1: jpu.FitWholeMemory(&out, &size, kBudget); break;
    case 2: jpu.FitRoi2Memory(&out, &size, kBudget); break;
    case 3: jpu.FitRoi3Memory(&out, &size, kBudget); break;
    default: jpu.FitAutoMemory(&out, &size, kBudget); break;
  }
  std::free(out);
  state.counters["passes"] = static_cast<double>(trace.size());
  state.counters["bytes"] = bytes;
}

void BM_RoiToken_peer(benchmark::State& state) {
  HandleRecord* h = nullptr;
  OrvCreateImageHandle(&h);
  OrvLoadRaw(h, FaceRgb().data(), kWidth, kHeight, 24);
  for (auto _ : state) {
    DataBlob blob{0, nullptr};
    OrvWriteJpegMemory(h, &blob, 75);
    OrvBlobRelease(&blob);
  }
  OrvDestroyImageHandle(h);
}

}  // namespace

BENCHMARK(BM_RoiToken_orv)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
// The same single encode under each mode's name, so that each mode gets its ratio.
BENCHMARK(BM_RoiToken_peer)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
