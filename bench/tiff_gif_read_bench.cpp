// Reading a 4000 x 3000 RGB LZW TIFF and a 2000 x 2000 GIF from memory,
// each beside a peer doing the same job on the same bytes: libtiff's
// TIFFReadRGBAImage (and, as the floor, its plain strip decoding), and
// giflib's DGifSlurp with its colour map applied.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "src/formats/tiff/tiff_client.h"
#include "src/image/dib_image.h"

#if defined(ORV_HAVE_GIFLIB)
#include <gif_lib.h>
#endif

namespace {

// A picture with smooth areas and some noise, so that LZW has work to do.
uint8_t Sample(uint32_t x, uint32_t y, uint32_t channel, uint32_t* noise) {
  *noise = *noise * 1103515245u + 12345u;
  // The sum is meant to wrap at 256. For x = 160, y = 320 and channel 1 the ramps give 20 + 20,
  // and the noise adds 0 to 7. The channel must not exceed 3, or the unsigned 3 - channel wraps
  // round.
  return static_cast<uint8_t>(((x * (channel + 1)) >> 4) + ((y * (3 - channel)) >> 5) + ((*noise >> 16) & 7));
}

constexpr uint32_t kTiffWidth = 4000;
constexpr uint32_t kTiffHeight = 3000;

// Builds the TIFF once, through a temporary file, and keeps its bytes for all the TIFF benchmarks.
// They fetch it before their timed loops, so the encoding is not measured.
const std::vector<uint8_t>& TiffBytes() {
  static const std::vector<uint8_t> bytes = [] {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "orv-bench-lzw.tif";
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kTiffWidth);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kTiffHeight);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // 16 rows a strip makes 188 strips for 3000 rows, the last one holding 8.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
    std::vector<uint8_t> row(kTiffWidth * 3);
    // A fixed seed, carried from sample to sample, gives the same picture in every run.
    uint32_t noise = 1;
    for (uint32_t y = 0; y < kTiffHeight; ++y) {
      for (uint32_t x = 0; x < kTiffWidth; ++x)
        for (uint32_t c = 0; c < 3; ++c) row[x * 3 + c] = Sample(x, y, c, &noise);
      TIFFWriteScanline(tif, row.data(), y, 0);
    }
    // Closing writes out the last strip and the directory, so the file must be closed before it is
    // read back.
    TIFFClose(tif);
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    return data;
  }();
  return bytes;
}

void BM_TiffRead_orv(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = TiffBytes();
  for (auto _ : state) {
    // A fresh image per pass, so its allocation and release are part of the time.
    CDibImage image;
    if (image.ReadTiff(nullptr, nullptr, bytes.data(), static_cast<int32_t>(bytes.size())) != 1)
      state.SkipWithError("read failed");
    benchmark::DoNotOptimize(image.bits);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kTiffWidth * kTiffHeight);
}

// The peers open the bytes through the same memory client as ours and,
// like ours, make a new output for every read.
void BM_TiffRead_peer(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = TiffBytes();
  for (auto _ : state) {
    // new without an initialiser leaves the raster unset, so no time goes into zeroing 12 million
    // pixels that the decoder writes anyway.
    std::unique_ptr<uint32_t[]> raster(new uint32_t[static_cast<size_t>(kTiffWidth) * kTiffHeight]);
    TIFF* tif = TiffMemoryOpen(bytes.data(), static_cast<uint32_t>(bytes.size()), "r");
    // The last argument 0 tells libtiff not to stop at the first decoding error. The null test
    // comes first because a failed open leaves nothing to read or close.
    if (tif == nullptr || TIFFReadRGBAImage(tif, kTiffWidth, kTiffHeight, raster.get(), 0) != 1)
      state.SkipWithError("peer read failed");
    if (tif != nullptr) TIFFClose(tif);
    benchmark::DoNotOptimize(raster.get());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kTiffWidth * kTiffHeight);
}

// The floor: it decodes the strips one after another and leaves the samples as stored, without
// building a raster of packed pixels.
void BM_TiffRead_strips(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = TiffBytes();
  for (auto _ : state) {
    TIFF* tif = TiffMemoryOpen(bytes.data(), static_cast<uint32_t>(bytes.size()), "r");
    if (tif == nullptr) {
      state.SkipWithError("peer open failed");
      // SkipWithError does not leave the loop body by itself, so the break keeps the null handle
      // from being used.
      break;
    }
    const tmsize_t stripSize = TIFFStripSize(tif);
    const uint32_t count = TIFFNumberOfStrips(tif);
    // Room for full strips throughout: 188 x 192,000 bytes, slightly more than the 36,000,000 of
    // the image, because the last strip is half full.
    std::unique_ptr<uint8_t[]> strips(new uint8_t[static_cast<size_t>(stripSize) * count]);
    // The size -1 asks for the whole strip, and each one goes to its own slot at s x stripSize.
    for (uint32_t s = 0; s < count; ++s)
      TIFFReadEncodedStrip(tif, s, strips.get() + static_cast<size_t>(s) * static_cast<size_t>(stripSize), -1);
    TIFFClose(tif);
    benchmark::DoNotOptimize(strips.get());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kTiffWidth * kTiffHeight);
}

#if defined(ORV_HAVE_GIFLIB)

constexpr int kGifSide = 2000;

// Read position in a byte vector that it borrows; the vector must outlive the decoder.
struct MemoryCursor {
  const std::vector<uint8_t>* bytes;
  size_t at;
};

int ReadFromMemory(GifFileType* gif, GifByteType* out, int n) {
  auto* cursor = static_cast<MemoryCursor*>(gif->UserData);
  // The position never passes the size, so the subtraction cannot wrap. Near the end fewer than n
  // bytes are returned, and then 0, which giflib sees as the end of its input.
  const size_t take = std::min(static_cast<size_t>(n), cursor->bytes->size() - cursor->at);
  std::memcpy(out, cursor->bytes->data() + cursor->at, take);
  cursor->at += take;
  return static_cast<int>(take);
}

// Appends to the vector that was passed to EGifOpen. Returning n reports that every byte was
// taken.
int WriteToMemory(GifFileType* gif, const GifByteType* in, int n) {
  static_cast<std::vector<uint8_t>*>(gif->UserData)->insert(
      static_cast<std::vector<uint8_t>*>(gif->UserData)->end(), in, in + n);
  return n;
}

// Made with giflib's encoder: a 256-colour picture of one image.
const std::vector<uint8_t>& GifBytes() {
  static const std::vector<uint8_t> bytes = [] {
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, WriteToMemory, &error);
    GifColorType colours[256];
    // Index 10 becomes red 10, green 245, blue 70.
    for (int i = 0; i < 256; ++i)
      colours[i] = GifColorType{static_cast<GifByteType>(i), static_cast<GifByteType>(255 - i),
                                static_cast<GifByteType>((i * 7) & 255)};
    ColorMapObject* map = GifMakeMapObject(256, colours);
    EGifPutScreenDesc(gif, kGifSide, kGifSide, 8, 0, map);
    // No local colour map and no interlacing: the picture uses the screen's map, which is why the
    // peer below looks its colours up in SColorMap.
    EGifPutImageDesc(gif, 0, 0, kGifSide, kGifSide, false, nullptr);
    std::vector<GifPixelType> row(kGifSide);
    uint32_t noise = 7;
    for (int y = 0; y < kGifSide; ++y) {
      for (int x = 0; x < kGifSide; ++x)
        row[static_cast<size_t>(x)] = Sample(static_cast<uint32_t>(x), static_cast<uint32_t>(y), 1, &noise);
      EGifPutLine(gif, row.data(), kGifSide);
    }
    // Closing writes the GIF trailer through the callback, so the bytes are complete only after
    // this call.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
  }();
  return bytes;
}

void BM_GifRead_orv(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = GifBytes();
  for (auto _ : state) {
    CDibImage image;
    if (image.ReadGifImage(nullptr, bytes.data(), static_cast<uint32_t>(bytes.size())) != 1)
      state.SkipWithError("read failed");
    benchmark::DoNotOptimize(image.bits);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kGifSide * kGifSide);
}

// Decodes the indices and maps them through the colour map into 24-bit
// pixels, the work our reader does.
void BM_GifRead_peer(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = GifBytes();
  for (auto _ : state) {
    std::unique_ptr<uint8_t[]> pixels(new uint8_t[static_cast<size_t>(kGifSide) * kGifSide * 3]);
    // A new cursor at 0 for each pass; a used one would stand at the end of the data.
    MemoryCursor cursor{&bytes, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&cursor, ReadFromMemory, &error);
    if (gif == nullptr || DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1) {
      state.SkipWithError("peer read failed");
      if (gif != nullptr) DGifCloseFile(gif, &error);
      break;
    }
    const GifColorType* map = gif->SColorMap->Colors;
    const GifByteType* indices = gif->SavedImages[0].RasterBits;
    for (size_t i = 0; i < static_cast<size_t>(kGifSide) * kGifSide; ++i) {
      // The index is a byte and the map has 256 entries, so every index finds a colour.
      const GifColorType& c = map[indices[i]];
      pixels[i * 3] = c.Blue;
      pixels[i * 3 + 1] = c.Green;
      pixels[i * 3 + 2] = c.Red;
    }
    // The map and the indices belong to gif and are freed here, so the conversion has to be
    // finished first.
    DGifCloseFile(gif, &error);
    benchmark::DoNotOptimize(pixels.get());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kGifSide * kGifSide);
}

#endif

}  // namespace

// The ratio printer pairs BM_TiffRead_orv with both the _peer and the _strips benchmark, since
// each shares the BM_TiffRead_ prefix. All use the same time unit, which the ratios depend on.
BENCHMARK(BM_TiffRead_orv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TiffRead_peer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TiffRead_strips)->Unit(benchmark::kMillisecond);
#if defined(ORV_HAVE_GIFLIB)
// The GIF functions exist only when giflib is available, so their registration needs the same
// condition.
BENCHMARK(BM_GifRead_orv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifRead_peer)->Unit(benchmark::kMillisecond);
#endif
