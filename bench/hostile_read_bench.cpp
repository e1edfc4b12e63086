// One read of each hostile shape (tests/support/hostile_inputs.h and
// hostile_jpeg2000.h) at full
// size, for bench/measure-hostile-shapes, which runs each in a process of
// its own to take its time and peak memory. No peer: the figures are the
// bounds themselves (about 10 s, under 3 GB).
#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

#include "include/orvimage.h"
// The makers are the tests' own; the benchmark builds them in.
#include "tests/support/hostile_inputs.h"
#include "tests/support/hostile_jpeg2000.h"

namespace {

void ReadOnce(benchmark::State& state, const std::function<std::vector<uint8_t>()>& make) {
  std::vector<uint8_t> bytes = make();
  HandleRecord* h = nullptr;
  OrvCreateImageHandle(&h);
  uint32_t status = 0;
  for (auto _ : state) {
    DataBlob in{static_cast<int32_t>(bytes.size()), bytes.data()};
    status = OrvReadImageMemory(h, &in);
    benchmark::DoNotOptimize(status);
  }
  OrvDestroyImageHandle(h);
  state.counters["ok"] = status == StatusOk ? 1 : 0;
  state.counters["input_bytes"] = static_cast<double>(bytes.size());
}

using namespace orvtest;
using namespace hostile_jpeg2000;

#define ORV_HOSTILE(name, ...)                                                                       \
  BENCHMARK_CAPTURE(ReadOnce, name, [] { return __VA_ARGS__; })->Iterations(1)->Unit(benchmark::kMillisecond)

ORV_HOSTILE(jpeg_progressive_grey_46340, JpegProgressiveGrey(46340, 46340));
ORV_HOSTILE(jpeg_baseline_one_component_scan_26754, JpegBaselineOneComponentScan(26754, 26754));
ORV_HOSTILE(jpeg_2000_empty_scans_of_16384, JpegEmptyScans(16384, 16384, 2000));
ORV_HOSTILE(tiff_deflate_strip_46340, TiffDeflateZeros(46340, 46340));
ORV_HOSTILE(tiff_4000_tags_on_1mb_blob, TiffTagsOnOneBlob(4000, 1000000));
ORV_HOSTILE(gif_two_65535_images_on_1x1_screen, GifLongRuns(1, 1, 65535, 65535, 2));
ORV_HOSTILE(j2k_precinct_bomb_4096, PrecinctBomb(4096));
ORV_HOSTILE(j2k_precinct_bomb_8192, PrecinctBomb(8192));
ORV_HOSTILE(jp2_precinct_bomb_8192, WrapInJp2(PrecinctBomb(8192)));
ORV_HOSTILE(j2k_tile_part_coc_precinct_bomb_8192, PrecinctBomb(8192, StylePlace::kTilePartCoc));
ORV_HOSTILE(j2k_65535_layers, LayerBomb(65535));
ORV_HOSTILE(jp2_65535_layers, WrapInJp2(LayerBomb(65535)));

}  // namespace
