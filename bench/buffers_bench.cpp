// Loading and reading back a 4000 x 3000 colour image, each beside its floor:
// a memcpy of the same byte count for the load, a malloc + memcpy + free for
// the read-back (which hands out a new buffer). The ratio is orv / floor.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/bench_images.h"
#include "include/orvimage.h"

namespace {

constexpr int kWidth = kPhotoWidth;
constexpr int kHeight = kPhotoHeight;

const std::vector<uint8_t>& Pixels() { return PhotoPixels(3); }

struct Loaded : LoadedImage {
  Loaded() : LoadedImage(Pixels(), kWidth, kHeight, 24) {}
};

void CopyFloor(benchmark::State& state, size_t bytes) {
  std::vector<uint8_t> dst(bytes);
  for (auto _ : state) {
    std::memcpy(dst.data(), Pixels().data(), bytes);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

// Loading into a handle that already holds an image of this size, as a
// capture loop does: the store is kept, so this is the copy and the swap.
void BM_LoadRaw_orv(benchmark::State& state) {
  Loaded image;
  for (auto _ : state) OrvLoadRaw(image.h, Pixels().data(), kWidth, kHeight, 24);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * 3);
}

void BM_LoadRaw_memcpy(benchmark::State& state) { CopyFloor(state, static_cast<size_t>(kWidth) * kHeight * 3); }

// Calls an export that fills a blob, as a caller would: allocate, read, release.
void ReadBack(benchmark::State& state, uint32_t(ORV_CALL* read)(HandleRecord*, DataBlob*), int64_t bytes) {
  Loaded image;
  for (auto _ : state) {
    DataBlob blob{0, nullptr};
    read(image.h, &blob);
    benchmark::DoNotOptimize(blob.data);
    OrvBlobRelease(&blob);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
}

void BM_GetImageBuffer_orv(benchmark::State& state) { ReadBack(state, OrvGetImageBuffer, int64_t{kWidth} * kHeight * 3); }

// What a caller's own copy of the pixels would cost: a new buffer, the copy
// and its release.
void BM_GetImageBuffer_malloc(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(kWidth) * kHeight * 3;
  for (auto _ : state) {
    auto* dst = static_cast<uint8_t*>(std::malloc(bytes));
    std::memcpy(dst, Pixels().data(), bytes);
    benchmark::DoNotOptimize(dst);
    benchmark::ClobberMemory();
    std::free(dst);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

// The grey copy is cached after the first call, so this measures the cached
// path (a copy of width x height bytes) beside its floor.
void BM_GetGrayscaleBuffer_orv(benchmark::State& state) { ReadBack(state, OrvGetGrayscaleBuffer, int64_t{kWidth} * kHeight); }

void BM_GetGrayscaleBuffer_memcpy(benchmark::State& state) { CopyFloor(state, static_cast<size_t>(kWidth) * kHeight); }

}  // namespace

BENCHMARK(BM_LoadRaw_orv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadRaw_memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetImageBuffer_orv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetImageBuffer_malloc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetGrayscaleBuffer_orv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetGrayscaleBuffer_memcpy)->Unit(benchmark::kMillisecond);
