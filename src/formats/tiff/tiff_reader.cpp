// TIFF reading: 8-bit grey, palette and RGB images in strips, through
// libtiff over the client layer of tiff_client.h.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "src/formats/read_limits.h"
#include "src/formats/tiff/tiff_client.h"
#include "src/image/dib_image.h"
#include "src/image/pixel_ops.h"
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

// Largest strip decoded into a strip buffer of its own; larger strips are
// decoded straight into the image's store, so that a read never needs much
// more than the store.
constexpr uint64_t kMaxTiffStripBuffer = uint64_t{64} << 20;

// A TIFF row turned in place into a stored row: B, G, R from R, G, B, or
// the grey values inverted (palette and BlackIsZero rows stay as they are).
void TurnRow(uint8_t* row, uint32_t width, uint16_t samples, uint16_t photometric) {
  if (samples == 3) {
    for (uint32_t x = 0; x < width; ++x, row += 3) std::swap(row[0], row[2]);
  } else if (photometric == PHOTOMETRIC_MINISWHITE) {
    for (uint32_t x = 0; x < width; ++x) row[x] = static_cast<uint8_t>(255 - row[x]);
  }
}

// A strip of count rows decoded as packed rows at the start of region, the
// stored rows it ends in (bottom-up: its first row is the region's last),
// is spread to the store's stride, put in stored order and turned.
void ArrangeStripInPlace(uint8_t* region, uint64_t count, size_t rowBytes, size_t stride, uint32_t width,
                         uint16_t samples, uint16_t photometric) {
  if (stride != rowBytes) {
    for (uint64_t r = count; r-- > 0;) {
      std::memmove(region + r * stride, region + r * rowBytes, rowBytes);
      std::memset(region + r * stride + rowBytes, 0, stride - rowBytes);
    }
  }
  for (uint64_t r = 0; r < count / 2; ++r)
    std::swap_ranges(region + r * stride, region + r * stride + rowBytes, region + (count - 1 - r) * stride);
  for (uint64_t r = 0; r < count; ++r) TurnRow(region + r * stride, width, samples, photometric);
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
  // Strips too large for a buffer of their own are decoded into the store.
  const bool intoStore = stripSize > kMaxTiffStripBuffer;
  std::unique_ptr<uint8_t, FreeDeleter> strip;
  if (!intoStore) {
    strip.reset(static_cast<uint8_t*>(std::calloc(stripSize, 1)));
    if (strip == nullptr) throw std::bad_alloc();
  }
  Create(static_cast<int32_t>(width), static_cast<int32_t>(height), samples == 3 ? 24 : 8, 1);
  if (bits == nullptr) {
    Reset();
    return 0;
  }
  const size_t stride = static_cast<size_t>(Stride());
  for (uint64_t s = 0; s < stripCount; ++s) {
    const uint64_t first = s * rowsPerStrip;
    const uint64_t last = std::min<uint64_t>(height, first + rowsPerStrip);
    // Strips start above the image's last row: first < height <= last.
    // In the store, the strip's packed rows start at its last image row's
    // stored row and are bounded by the room its rows take there.
    uint8_t* region = bits + (height - last) * stride;
    const auto decoded = intoStore ? static_cast<tmsize_t>((last - first) * rowBytes) : static_cast<tmsize_t>(-1);
    if (TIFFReadEncodedStrip(opened, static_cast<uint32_t>(s), intoStore ? region : strip.get(), decoded) < 0) {
      Reset();
      return 0;
    }
    if (intoStore) {
      ArrangeStripInPlace(region, last - first, rowBytes, stride, width, samples, photometric);
      continue;
    }
    // The strip's rows go to the store in one pass each, turned on the way.
    uint8_t* top = bits + (height - 1 - first) * stride;
    if (samples == 3) {
      SwapRedBlueRows(top, -static_cast<ptrdiff_t>(stride), strip.get(), static_cast<ptrdiff_t>(rowBytes), width,
                      last - first, false);
      continue;
    }
    for (uint64_t k = first; k < last; ++k) {
      const uint8_t* in = strip.get() + (k - first) * rowBytes;
      uint8_t* out = top - (k - first) * stride;
      if (photometric == PHOTOMETRIC_MINISWHITE) {
        for (uint32_t x = 0; x < width; ++x) out[x] = static_cast<uint8_t>(255 - in[x]);
      } else {
        std::memcpy(out, in, rowBytes);
      }
    }
  }
  // Create gave 8-bit images the grey ramp: palette images show their indices.
  return 1;
}
