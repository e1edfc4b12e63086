// Makers of hostile inputs: small files that declare huge pictures or make a
// reader repeat its work, each the shape of a known attack on a reader.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace orvtest {

// ---- JPEG ------------------------------------------------------------------

// Progressive grey width x height whose only scan (DC) carries no data: the
// library needs whole-image coefficient arrays of 2 bytes a sample.
std::vector<uint8_t> JpegProgressiveGrey(uint16_t width, uint16_t height);

// Baseline (SOF0) three-component 4:4:4 width x height whose first scan
// carries one component: multi-scan mode with whole-image arrays as well.
std::vector<uint8_t> JpegBaselineOneComponentScan(uint16_t width, uint16_t height);

// Progressive grey width x height: a DC scan, then acScans AC scans, none
// carrying data; each scan passes over the whole image.
std::vector<uint8_t> JpegEmptyScans(uint16_t width, uint16_t height, int acScans);

// An 8 x 8 grey progressive file of `scans` scans whose last one (a DC
// refinement) is the only one that changes the picture: all 160 when it is
// decoded, all 128 when it is not.
std::vector<uint8_t> JpegLastScanCounts(int scans);

// ---- TIFF ------------------------------------------------------------------

// Little-endian TIFF of 8-bit samples (1 a pixel, or 3 for RGB) in strips of
// rowsPerStrip rows, PackBits-coded; row(y) gives the width x samples bytes
// of row y.
std::vector<uint8_t> TiffPackBitsStrips(uint32_t width, uint32_t height, uint16_t photometric, uint16_t samples,
                                        uint32_t rowsPerStrip,
                                        const std::function<std::vector<uint8_t>(uint32_t)>& row);

// One Deflate strip of width x height grey zeros (BlackIsZero, or
// WhiteIsZero when asked): about 1 KB of data per MB of pixels.
std::vector<uint8_t> TiffDeflateZeros(uint32_t width, uint32_t height, bool whiteIsZero = false);

// A 1 x 1 grey TIFF whose first directory also holds `tags` unknown tags,
// each pointing at the same blob of blobBytes bytes; BigTIFF when asked.
std::vector<uint8_t> TiffTagsOnOneBlob(uint32_t tags, uint32_t blobBytes, bool bigTiff = false);

// ---- GIF -------------------------------------------------------------------

// A GIF89a screen of screenWidth x screenHeight (two colours, black and
// white) with `images` images of imageWidth x imageHeight, each coded as the
// longest LZW runs of index 1 (about 4090 pixels a 12-bit code), enough
// codes for every pixel, then the end code. The whole first row of each
// image is index 1.
std::vector<uint8_t> GifLongRuns(uint16_t screenWidth, uint16_t screenHeight, uint16_t imageWidth,
                                 uint16_t imageHeight, int images);

}  // namespace orvtest
