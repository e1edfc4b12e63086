// JPEG encode and decode of a 4000 x 3000 photo-like colour image through the
// exports, beside libjpeg-turbo's own API doing the same work directly
// (jpeg_mem_dest/jpeg_mem_src, RGB rows, 16 rows a call); BMP write and read
// beside a memcpy of the same bytes into a fresh block. The BMP memory writer
// fills its own buffer and the frame copies it into the blob, so its floor is
// two such copies. Compare each pair: orv / peer.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>

#include "bench/bench_images.h"
#include "include/orvimage.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kQuality = 90;

// Smooth shapes with some texture: compresses like a photo (about 1 bit a
// pixel at quality 90), unlike noise or flat colour.
const std::vector<uint8_t>& PhotoRgb() {
  static const std::vector<uint8_t> pixels = [] {
    std::vector<uint8_t> p(static_cast<size_t>(kWidth) * kHeight * 3);
    uint32_t noise = 12345;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        noise = noise * 1103515245u + 12345u;
        const double shade = 0.5 + 0.5 * std::sin(x * 0.004) * std::cos(y * 0.006);
        const int grain = static_cast<int>((noise >> 16) & 15) - 8;
        uint8_t* px = &p[(static_cast<size_t>(y) * kWidth + x) * 3];
        for (int c = 0; c < 3; ++c) {
          const int v = static_cast<int>(255 * shade * (0.6 + 0.2 * c)) + ((x / 97 + y / 83 + c) % 3) * 20 + grain;
          px[c] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
        }
      }
    return p;
  }();
  return pixels;
}

struct Loaded : LoadedImage {
  Loaded() : LoadedImage(PhotoRgb(), kWidth, kHeight, 24) {}
};

std::vector<uint8_t> EncodedBy(uint32_t (*write)(HandleRecord*, DataBlob*, int32_t)) {
  Loaded image;
  DataBlob blob{0, nullptr};
  write(image.h, &blob, kQuality);
  std::vector<uint8_t> bytes(blob.data, blob.data + blob.length);
  OrvBlobRelease(&blob);
  return bytes;
}

const std::vector<uint8_t>& Jpeg() {
  static const std::vector<uint8_t> bytes = EncodedBy(OrvWriteJpegMemory);
  return bytes;
}

const std::vector<uint8_t>& Bmp() {
  static const std::vector<uint8_t> bytes = EncodedBy([](HandleRecord* h, DataBlob* b, int32_t) {
    return OrvWriteBitmapMemory(h, b);
  });
  return bytes;
}

void BM_JpegEncode_orv(benchmark::State& state) {
  Loaded image;
  for (auto _ : state) {
    DataBlob blob{0, nullptr};
    OrvWriteJpegMemory(image.h, &blob, kQuality);
    benchmark::DoNotOptimize(blob.data);
    OrvBlobRelease(&blob);
  }
}

void BM_JpegEncode_peer(benchmark::State& state) {
  const std::vector<uint8_t>& rgb = PhotoRgb();
  for (auto _ : state) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = kWidth;
    info.image_height = kHeight;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, kQuality, FALSE);
    jpeg_start_compress(&info, TRUE);
    JSAMPROW rows[16];
    while (info.next_scanline < info.image_height) {
      const JDIMENSION n = std::min<JDIMENSION>(16, info.image_height - info.next_scanline);
      for (JDIMENSION i = 0; i < n; ++i)
        rows[i] = const_cast<JSAMPROW>(&rgb[static_cast<size_t>(info.next_scanline + i) * kWidth * 3]);
      jpeg_write_scanlines(&info, rows, n);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    benchmark::DoNotOptimize(out);
    std::free(out);
  }
}

void BM_JpegDecode_orv(benchmark::State& state) {
  const std::vector<uint8_t>& jpeg = Jpeg();
  HandleRecord* h = nullptr;
  OrvCreateImageHandle(&h);
  DataBlob input{static_cast<int32_t>(jpeg.size()), const_cast<uint8_t*>(jpeg.data())};
  for (auto _ : state) OrvReadImageMemory(h, &input);
  OrvDestroyImageHandle(h);
  state.counters["bytes"] = static_cast<double>(jpeg.size());
}

void BM_JpegDecode_peer(benchmark::State& state) {
  const std::vector<uint8_t>& jpeg = Jpeg();
  for (auto _ : state) {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), jpeg.size());
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    std::vector<uint8_t> pixels(static_cast<size_t>(info.output_width) * info.output_height * 3);
    JSAMPROW rows[16];
    while (info.output_scanline < info.output_height) {
      for (int i = 0; i < 16; ++i)
        rows[i] = &pixels[static_cast<size_t>(std::min<JDIMENSION>(info.output_scanline + i, info.output_height - 1)) *
                          info.output_width * 3];
      jpeg_read_scanlines(&info, rows, 16);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    benchmark::DoNotOptimize(pixels.data());
  }
}

// The floor of a BMP read or write: the same bytes copied into a fresh block
// (a new image or blob is fresh memory too, so its page faults count).
void CopyFloor(benchmark::State& state, const std::vector<uint8_t>& bytes) {
  for (auto _ : state) {
    auto* dst = static_cast<uint8_t*>(std::malloc(bytes.size()));
    std::memcpy(dst, bytes.data(), bytes.size());
    benchmark::DoNotOptimize(dst);
    benchmark::ClobberMemory();
    std::free(dst);
  }
}

void BM_BmpWrite_orv(benchmark::State& state) {
  Loaded image;
  for (auto _ : state) {
    DataBlob blob{0, nullptr};
    OrvWriteBitmapMemory(image.h, &blob);
    benchmark::DoNotOptimize(blob.data);
    OrvBlobRelease(&blob);
  }
}

void BM_BmpWrite_memcpy(benchmark::State& state) { CopyFloor(state, Bmp()); }

void BM_BmpRead_orv(benchmark::State& state) {
  const std::vector<uint8_t>& bmp = Bmp();
  HandleRecord* h = nullptr;
  OrvCreateImageHandle(&h);
  DataBlob input{static_cast<int32_t>(bmp.size()), const_cast<uint8_t*>(bmp.data())};
  for (auto _ : state) OrvReadImageMemory(h, &input);
  OrvDestroyImageHandle(h);
}

void BM_BmpRead_memcpy(benchmark::State& state) { CopyFloor(state, Bmp()); }

}  // namespace

BENCHMARK(BM_JpegEncode_orv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegEncode_peer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDecode_orv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDecode_peer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BmpWrite_orv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BmpWrite_memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BmpRead_orv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BmpRead_memcpy)->Unit(benchmark::kMillisecond);
