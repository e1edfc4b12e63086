#include "tests/support/hostile_jpeg2000.h"

#include <cstddef>

namespace hostile_jpeg2000 {
namespace {

void Put16(std::vector<uint8_t>* out, uint32_t v) {
  out->push_back(static_cast<uint8_t>(v >> 8));
  out->push_back(static_cast<uint8_t>(v));
}

void Put32(std::vector<uint8_t>* out, uint32_t v) {
  Put16(out, v >> 16);
  Put16(out, v & 0xFFFF);
}

uint32_t Get16(const std::vector<uint8_t>& s, size_t at) { return uint32_t{s[at]} << 8 | s[at + 1]; }
uint32_t Get32(const std::vector<uint8_t>& s, size_t at) { return Get16(s, at) << 16 | Get16(s, at + 2); }

void Append(std::vector<uint8_t>* out, const std::vector<uint8_t>& s, size_t from, size_t to) {
  out->insert(out->end(), s.begin() + static_cast<std::ptrdiff_t>(from), s.begin() + static_cast<std::ptrdiff_t>(to));
}

// SOC, SIZ of one 8-bit grey component in one size x size tile, COD with
// five decomposition levels and the same precinct byte at every
// resolution, reversible QCD, and one tile-part of dataBytes zero bytes
// (empty packets), then EOC. With the style in a tile-part COD or COC, the
// main COD has 64 x 64 code-blocks and no precincts.
std::vector<uint8_t> GreyStream(uint32_t size, uint16_t layers, uint8_t codeBlock, uint8_t precinct, size_t dataBytes,
                                StylePlace place = StylePlace::kMainHeader) {
  std::vector<uint8_t> spcod{5, codeBlock, codeBlock, 0, 1};  // levels, code-block, style, reversible
  spcod.insert(spcod.end(), 6, precinct);
  std::vector<uint8_t> s{0xFF, 0x4F, 0xFF, 0x51};
  Put16(&s, 41);
  Put16(&s, 0);
  for (uint32_t v : {size, size, 0u, 0u, size, size, 0u, 0u}) Put32(&s, v);
  s.insert(s.end(), {0, 1, 7, 1, 1});
  std::vector<uint8_t> cod{0xFF, 0x52, 0, 18, 1, 0};  // precincts given, LRCP
  Put16(&cod, layers);
  cod.push_back(0);  // no colour transform
  cod.insert(cod.end(), spcod.begin(), spcod.end());
  std::vector<uint8_t> tilePart;  // its header's segment
  if (place == StylePlace::kMainHeader) {
    s.insert(s.end(), cod.begin(), cod.end());
  } else {
    s.insert(s.end(), {0xFF, 0x52, 0, 12, 0, 0, 0, 1, 0, 5, 4, 4, 0, 1});
    tilePart = cod;
    if (place == StylePlace::kTilePartCoc) {
      tilePart = {0xFF, 0x53, 0, 15, 0, 1};  // component 0, precincts given
      tilePart.insert(tilePart.end(), spcod.begin(), spcod.end());
    }
  }
  s.insert(s.end(), {0xFF, 0x5C, 0, 19, 0x40});  // no quantisation, 2 guard bits
  s.insert(s.end(), 16, 0x48);
  s.insert(s.end(), {0xFF, 0x90, 0, 10, 0, 0});
  Put32(&s, static_cast<uint32_t>(14 + tilePart.size() + dataBytes));
  s.insert(s.end(), {0, 1});
  s.insert(s.end(), tilePart.begin(), tilePart.end());
  s.insert(s.end(), {0xFF, 0x93});
  s.insert(s.end(), dataBytes, 0);
  s.insert(s.end(), {0xFF, 0xD9});
  return s;
}

}  // namespace

std::vector<uint8_t> PrecinctBomb(uint32_t size, StylePlace place) {
  return GreyStream(size, 1, 0, 0x11, 48, place);
}

std::vector<uint8_t> LayerBomb(uint16_t layers) { return GreyStream(2048, layers, 4, 0x55, 64); }

std::vector<uint8_t> HideHighThroughput(const std::vector<uint8_t>& ht, HtHiding how) {
  // The main-header segments, by a plain walk: this stream is well formed.
  size_t siz = 0, cod = 0, codBytes = 0, pos = 2;
  std::vector<uint8_t> others;  // main-header segments but SIZ, CAP and COD
  while (pos + 4 <= ht.size() && Get16(ht, pos) != 0xFF90) {
    const size_t bytes = 2 + Get16(ht, pos + 2);
    const uint32_t marker = Get16(ht, pos);
    if (marker == 0xFF51) siz = pos;
    if (marker == 0xFF52) cod = pos, codBytes = bytes;
    if (marker != 0xFF51 && marker != 0xFF50 && marker != 0xFF52) Append(&others, ht, pos, pos + bytes);
    pos += bytes;
  }
  const size_t sot = pos;
  const bool inTilePart = how == HtHiding::kTilePartCod || how == HtHiding::kTilePartCoc;

  std::vector<uint8_t> out;
  out.reserve(ht.size() + 64);
  out.insert(out.end(), {0xFF, 0x4F});
  Append(&out, ht, siz, siz + 2 + Get16(ht, siz + 2));
  out[4 + 2] &= 0xBF;  // Rsiz without the high-throughput bit
  if (how == HtHiding::kBareUnknownMarker) out.insert(out.end(), {0xFF, 0x30});
  if (how == HtHiding::kUnknownSegmentOverCod) {
    out.insert(out.end(), {0xFF, 0x30});
    Put16(&out, static_cast<uint32_t>(2 + codBytes));
  }
  const size_t mainCod = out.size();
  Append(&out, ht, cod, cod + codBytes);
  if (inTilePart) out[mainCod + 12] &= 0xBF;  // code-block style
  out.insert(out.end(), others.begin(), others.end());

  // The tile-part header segment that carries the style instead.
  std::vector<uint8_t> carrier;
  if (how == HtHiding::kTilePartCod) Append(&carrier, ht, cod, cod + codBytes);
  if (how == HtHiding::kTilePartCoc) {
    const size_t spcod = cod + 9;  // after Lcod, Scod, progression, layers, MCT
    carrier = {0xFF, 0x53};
    Put16(&carrier, static_cast<uint32_t>(4 + (cod + codBytes - spcod)));
    carrier.insert(carrier.end(), {0, static_cast<uint8_t>(ht[cod + 4] & 1)});
    Append(&carrier, ht, spcod, cod + codBytes);
  }
  const size_t outSot = out.size();
  Append(&out, ht, sot, sot + 12);
  const uint32_t psot = Get32(ht, sot + 6);
  if (psot != 0) {
    const uint32_t grown = psot + static_cast<uint32_t>(carrier.size());
    for (int i = 0; i < 4; ++i) out[outSot + 6 + i] = static_cast<uint8_t>(grown >> (24 - 8 * i));
  }
  out.insert(out.end(), carrier.begin(), carrier.end());
  Append(&out, ht, sot + 12, ht.size());
  return out;
}

std::vector<uint8_t> WrapInJp2(const std::vector<uint8_t>& codeStream) {
  // SIZ right after SOC: width, height and component count.
  const uint32_t width = Get32(codeStream, 8) - Get32(codeStream, 16);
  const uint32_t height = Get32(codeStream, 12) - Get32(codeStream, 20);
  const uint32_t components = Get16(codeStream, 40);
  std::vector<uint8_t> f{0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
  f.insert(f.end(), {0, 0, 0, 20, 'f', 't', 'y', 'p', 'j', 'p', '2', ' ', 0, 0, 0, 0, 'j', 'p', '2', ' '});
  f.insert(f.end(), {0, 0, 0, 45, 'j', 'p', '2', 'h', 0, 0, 0, 22, 'i', 'h', 'd', 'r'});
  Put32(&f, height);
  Put32(&f, width);
  Put16(&f, components);
  f.insert(f.end(), {7, 7, 0, 0, 0, 0, 0, 15, 'c', 'o', 'l', 'r', 1, 0, 0, 0, 0, 0});
  f.push_back(components >= 3 ? 16 : 17);
  Put32(&f, static_cast<uint32_t>(8 + codeStream.size()));
  f.insert(f.end(), {'j', 'p', '2', 'c'});
  f.insert(f.end(), codeStream.begin(), codeStream.end());
  return f;
}

}  // namespace hostile_jpeg2000
