// Hostile JPEG 2000 inputs for the reader's tests and for measuring tools:
// code streams whose high-throughput signalling is hidden from a header
// walk that parses differently from OpenJPEG, and small streams that make
// OpenJPEG build or walk huge structures. Each function returns the bytes.
#pragma once

#include <cstdint>
#include <vector>

namespace hostile_jpeg2000 {

// A grey code stream of size x size in one tile, 5 decomposition levels,
// 2 x 2 precincts and 4 x 4 code-blocks, whose one tile-part carries a few
// bytes: OpenJPEG lays out a precinct, code-block and tag trees per sample
// or so before it reads any data (150 bytes at 4096 x 4096).
// With place, the coding style stands in the tile-part header instead,
// and the main header's is a harmless one.
enum class StylePlace { kMainHeader, kTilePartCod, kTilePartCoc };
std::vector<uint8_t> PrecinctBomb(uint32_t size, StylePlace place = StylePlace::kMainHeader);

// A grey 2048 x 2048 code stream in one tile with `layers` quality layers
// and 32 x 32 precincts, 5461 of them (166 bytes): OpenJPEG walks every
// layer of every precinct, each an empty packet; 65535 layers make 358
// million packets.
std::vector<uint8_t> LayerBomb(uint16_t layers = 65535);

// Ways to hide the high-throughput code-block style of a code stream whose
// main header is SOC, SIZ, CAP, COD, QCD followed by one tile-part (as the
// damaged high-throughput stream of tests/data/crashers). The Rsiz bit
// and the CAP segment are removed in all of them; then:
enum class HtHiding {
  kNone,                  // nothing more: the COD segment says it
  kBareUnknownMarker,     // FF 30 alone before COD: no length of its own
  kUnknownSegmentOverCod, // an unknown segment whose length covers COD
  kTilePartCod,           // main COD classic, a COD in the tile-part header
  kTilePartCoc,           // main COD classic, a COC in the tile-part header
};
std::vector<uint8_t> HideHighThroughput(const std::vector<uint8_t>& htStream, HtHiding how);

// The code stream in a minimal JP2 file (signature, file type, header with
// an image header and an enumerated grey or sRGB colour box, code stream).
std::vector<uint8_t> WrapInJp2(const std::vector<uint8_t>& codeStream);

}  // namespace hostile_jpeg2000
