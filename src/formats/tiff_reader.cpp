// TIFF reading: 8-bit grey, palette and RGB images in strips, through
// libtiff over the client layer of tiff_client.h.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "src/formats/read_limits.h"
#include "src/formats/tiff_client.h"
#include "src/image/dib_image.h"
#include "src/platform/file_descriptor.h"

namespace {

struct TiffCloser {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};

struct FreeDeleter {
  void operator()(uint8_t* p) const { std::free(p); }
};

// Samples a pixel has for the photometric interpretations the reader shows,
// 0 for the others: 1 for WhiteIsZero, BlackIsZero and Palette, 3 for RGB.
uint16_t SamplesFor(uint16_t photometric) {
  if (photometric <= PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_PALETTE) return 1;
  if (photometric == PHOTOMETRIC_RGB) return 3;
  return 0;
}

}  // namespace

int32_t CDibImage::ReadTiffFile(FILE* file, const char* path) { return ReadTiff(file, path, nullptr, 0); }

int32_t CDibImage::ReadTiff(FILE* file, const char* name, const uint8_t* data, int32_t size) {
  if (file == nullptr && (data == nullptr || size <= 0)) return 0;
  TIFF* opened = nullptr;
  if (file != nullptr) {
    // libtiff reads the header from the descriptor's current position,
    // which the FILE's buffering may have moved away from the start.
    const int fd = FileDescriptorOf(file);
    if (fd < 0 || DescriptorSeek(fd, 0, SEEK_SET) != 0) return 0;
    opened = TiffDescriptorOpen(fd, name, "r");
  } else {
    opened = TiffMemoryOpen(data, static_cast<uint32_t>(size), "r");
  }
  if (opened == nullptr) return 0;
  const std::unique_ptr<TIFF, TiffCloser> tif(opened);

  uint32_t width = 0;
  uint32_t height = 0;
  uint16_t photometric = PHOTOMETRIC_MINISBLACK;
  TIFFGetField(opened, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(opened, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetField(opened, TIFFTAG_PHOTOMETRIC, &photometric);

  // The strips are taken as 8-bit interleaved samples, one a pixel for grey
  // and palette, three for RGB: anything else (other depths, extra samples,
  // separate planes, tiles) is refused rather than misread.
  const uint16_t samples = SamplesFor(photometric);
  uint16_t bitsPerSample = 1;
  uint16_t samplesPerPixel = 1;
  uint16_t planar = PLANARCONFIG_CONTIG;
  TIFFGetFieldDefaulted(opened, TIFFTAG_BITSPERSAMPLE, &bitsPerSample);
  TIFFGetFieldDefaulted(opened, TIFFTAG_SAMPLESPERPIXEL, &samplesPerPixel);
  TIFFGetFieldDefaulted(opened, TIFFTAG_PLANARCONFIG, &planar);
  if (samples == 0 || bitsPerSample != 8 || samplesPerPixel != samples) return 0;
  if ((samples > 1 && planar != PLANARCONFIG_CONTIG) || TIFFIsTiled(opened) != 0) return 0;
  if (!StoreFits(width, height, samples == 3 ? 24 : 8)) return 0;

  const uint64_t rowBytes = static_cast<uint64_t>(width) * samples;
  const uint64_t stripSize = TIFFStripSize64(opened);
  const uint64_t stripCount = TIFFNumberOfStrips(opened);
  // The strips together are no larger than the image's store may be.
  const auto maxStripBytes = static_cast<uint64_t>(kMaxReadStoreBytes);
  if (stripSize == 0 || stripCount == 0 || stripSize > maxStripBytes / stripCount) return 0;
  // Strips of whole rows that together hold the image (8-bit contiguous
  // samples always give that; anything else is not read).
  const uint64_t rowsPerStrip = stripSize / rowBytes;
  if (stripSize % rowBytes != 0 || rowsPerStrip * stripCount < height) return 0;

  // Each strip is decoded into one strip buffer and its rows go straight
  // to the image: the image is made first and emptied again on a failure.
  // Zeroed, so a strip that decodes short leaves zeros rather than garbage.
  const std::unique_ptr<uint8_t, FreeDeleter> strip(static_cast<uint8_t*>(std::calloc(stripSize, 1)));
  if (strip == nullptr) throw std::bad_alloc();
  const auto w = static_cast<int32_t>(width);
  const auto h = static_cast<int32_t>(height);
  Create(w, h, samples == 3 ? 24 : 8, 1);
  if (bits == nullptr) {
    Reset();
    return 0;
  }
  const size_t stride = static_cast<size_t>(Stride());
  for (uint64_t s = 0; s < stripCount; ++s) {
    if (TIFFReadEncodedStrip(opened, static_cast<uint32_t>(s), strip.get(), static_cast<tmsize_t>(-1)) < 0) {
      Reset();
      return 0;
    }
    const uint64_t first = s * rowsPerStrip;
    const uint64_t last = std::min<uint64_t>(height, first + rowsPerStrip);
    for (uint64_t k = first; k < last; ++k) {
      const uint8_t* in = strip.get() + (k - first) * rowBytes;
      uint8_t* out = bits + (height - 1 - k) * stride;
      if (samples == 3) {
        for (int32_t x = 0; x < w; ++x, in += 3, out += 3) {
          out[0] = in[2];
          out[1] = in[1];
          out[2] = in[0];
        }
      } else if (photometric == PHOTOMETRIC_MINISWHITE) {
        for (int32_t x = 0; x < w; ++x) out[x] = static_cast<uint8_t>(255 - in[x]);
      } else {
        std::memcpy(out, in, static_cast<size_t>(w));
      }
    }
  }
  // Create gave 8-bit images the grey ramp: palette images show their indices.
  return 1;
}
