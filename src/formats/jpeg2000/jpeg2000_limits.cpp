#include "src/formats/jpeg2000/jpeg2000_limits.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "src/formats/byte_order.h"

namespace {

constexpr uint32_t kMaxResolutions = 33;
constexpr uint32_t kHighThroughputStyle = 0x40;
constexpr uint32_t kRsizHighThroughput = 0x4000;

// Distinct coding styles the COD and COC segments may bring; real streams
// have one or two.
constexpr size_t kMaxStyles = 16;

// Bytes OpenJPEG 2.5 spends on a precinct of a band (its record, its two
// tag trees, the allocation of its code-blocks) and on a code-block (its
// record, ten segment records, its tag-tree nodes), allocator overhead
// included.
constexpr uint64_t kPrecinctBytes = 200;
constexpr uint64_t kCodeBlockBytes = 400;

constexpr uint32_t kCap = 0xFF50, kSiz = 0xFF51, kCod = 0xFF52, kCoc = 0xFF53, kPoc = 0xFF5F, kSot = 0xFF90,
                   kSod = 0xFF93;


// Segments OpenJPEG reads in a tile-part header; any other marker there
// (SOT, main-header-only or unknown ones) makes its read fail.
bool ReadInTilePartHeader(uint32_t marker) {
  switch (marker) {
    case 0xFF52:  // COD
    case 0xFF53:  // COC
    case 0xFF5C:  // QCD
    case 0xFF5D:  // QCC
    case 0xFF5E:  // RGN
    case 0xFF5F:  // POC
    case 0xFF58:  // PLT
    case 0xFF61:  // PPT
    case 0xFF64:  // COM
    case 0xFF74:  // MCT
    case 0xFF75:  // MCC
    case 0xFF77:  // MCO
      return true;
    default:
      return false;
  }
}

// Markers in OpenJPEG's table of main-header and tile-part-header segments.
bool KnownToMainHeaderReader(uint32_t marker) {
  switch (marker) {
    case 0xFF90:  // SOT
    case 0xFF51:  // SIZ
    case 0xFF55:  // TLM
    case 0xFF57:  // PLM
    case 0xFF60:  // PPM
    case 0xFF91:  // SOP
    case 0xFF63:  // CRG
    case 0xFF78:  // CBD
    case 0xFF50:  // CAP
    case 0xFF59:  // CPF
      return true;
    default:
      return ReadInTilePartHeader(marker);
  }
}

// Coding style of a tile-component as OpenJPEG keeps it.
struct Style {
  uint32_t resolutions = 0;
  uint32_t blockWidth = 0, blockHeight = 0;  // exponents
  uint8_t precinctWidth[kMaxResolutions] = {}, precinctHeight[kMaxResolutions] = {};

  bool operator==(const Style& o) const {
    return resolutions == o.resolutions && blockWidth == o.blockWidth && blockHeight == o.blockHeight &&
           std::memcmp(precinctWidth, o.precinctWidth, sizeof precinctWidth) == 0 &&
           std::memcmp(precinctHeight, o.precinctHeight, sizeof precinctHeight) == 0;
  }
};

// The SPcod or SPcoc fields at p (n bytes); false where OpenJPEG refuses
// them, which fails its decode.
bool ParseStyle(const uint8_t* p, size_t n, bool precinctsGiven, Style* s) {
  if (n < 5) return false;
  s->resolutions = p[0] + 1u;
  s->blockWidth = p[1] + 2u;
  s->blockHeight = p[2] + 2u;
  if (s->resolutions > kMaxResolutions || s->blockWidth > 10 || s->blockHeight > 10 ||
      s->blockWidth + s->blockHeight > 12)
    return false;
  if (precinctsGiven && n < 5 + size_t{s->resolutions}) return false;
  for (uint32_t r = 0; r < s->resolutions; ++r) {
    s->precinctWidth[r] = precinctsGiven ? p[5 + r] & 15 : 15;
    s->precinctHeight[r] = precinctsGiven ? p[5 + r] >> 4 : 15;
  }
  return true;
}

// What the main header and the tile-part headers OpenJPEG can reach hold.
struct Findings {
  bool highThroughput = false;
  bool tooManyStyles = false;
  std::vector<Style> codStyles;  // for all components
  std::vector<Style> cocStyles;  // for the components marked in cocComponents
  std::vector<std::vector<bool>> cocComponents;
  uint32_t mostLayers = 0;
  uint32_t progressions = 0;  // POC entries
  std::vector<bool> tiles;    // those with a tile-part

  // Index of style in styles, added when new; kNoIndex when that would
  // make more than kMaxStyles.
  static constexpr size_t kNoIndex = SIZE_MAX;
  size_t Add(std::vector<Style>* styles, const Style& style) {
    const size_t index = static_cast<size_t>(std::find(styles->begin(), styles->end(), style) - styles->begin());
    if (index < styles->size()) return index;
    if (codStyles.size() + cocStyles.size() >= kMaxStyles) {
      tooManyStyles = true;
      return kNoIndex;
    }
    styles->push_back(style);
    return index;
  }
};

// Bytes of a component index in COC and POC segments.
size_t ComponentBytes(uint32_t components) { return components <= 256 ? 1 : 2; }

// Notes one segment: p at its marker, bytes long.
void NoteSegment(const uint8_t* p, size_t bytes, uint32_t components, Findings* found) {
  const uint32_t marker = LoadBe16(p);
  const size_t room = ComponentBytes(components);
  Style style;
  if (marker == kSot && bytes >= 6) {
    const uint32_t tile = LoadBe16(p + 4);
    if (tile < found->tiles.size()) found->tiles[tile] = true;
  } else if (marker == kCod && bytes > 12) {
    if ((p[12] & kHighThroughputStyle) != 0) found->highThroughput = true;
    found->mostLayers = std::max<uint32_t>(found->mostLayers, LoadBe16(p + 6));
    if (ParseStyle(p + 9, bytes - 9, (p[4] & 1) != 0, &style)) found->Add(&found->codStyles, style);
  } else if (marker == kCoc && bytes > 8 + room) {
    const uint8_t* scoc = p + 4 + room;
    if ((scoc[4] & kHighThroughputStyle) != 0) found->highThroughput = true;
    const uint32_t component = room == 1 ? p[4] : LoadBe16(p + 4);
    if (!ParseStyle(scoc + 1, bytes - 5 - room, (scoc[0] & 1) != 0, &style)) return;
    const size_t index = found->Add(&found->cocStyles, style);
    if (index == Findings::kNoIndex) return;
    found->cocComponents.resize(found->cocStyles.size(), std::vector<bool>(components));
    if (component < components) found->cocComponents[index][component] = true;
  } else if (marker == kPoc) {
    found->progressions += static_cast<uint32_t>((bytes - 4) / (5 + 2 * room));
  }
}

// Follows every FF 90 of the stream as OpenJPEG follows a tile-part
// header: the SOT segment, then segment after segment by their lengths
// while their markers are ones it reads there, up to SOD. A segment
// reached a second time has been followed already.
void FollowTilePartHeaders(const uint8_t* data, size_t size, uint32_t components, Findings* found) {
  std::vector<bool> followed(size);
  for (size_t start = 0; start + 4 <= size; ++start) {
    if (data[start] != 0xFF || data[start + 1] != 0x90) continue;
    for (size_t at = start; at + 4 <= size;) {
      const uint32_t marker = LoadBe16(data + at);
      if (at != start && (marker == kSod || !ReadInTilePartHeader(marker) || followed[at])) break;
      followed[at] = true;
      const size_t bytes = 2 + size_t{LoadBe16(data + at + 2)};
      if (bytes < 4 || bytes > size - at) break;
      NoteSegment(data + at, bytes, components, found);
      at += bytes;
    }
  }
}

// a x b, or UINT64_MAX where that overflows.
uint64_t Times(uint64_t a, uint64_t b) {
  uint64_t product;
  return __builtin_mul_overflow(a, b, &product) ? UINT64_MAX : product;
}

uint64_t Plus(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

int64_t CeilShift(int64_t a, uint32_t e) { return (a + (int64_t{1} << e) - 1) >> e; }
int64_t FloorShift(int64_t a, uint32_t e) { return a >> e; }
int64_t CeilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }

// What OpenJPEG lays out for one tile-component.
struct Layout {
  uint64_t precincts = 0;      // over the resolutions: packets per layer
  uint64_t bandPrecincts = 0;  // over the bands
  uint64_t codeBlocks = 0;
  uint64_t mostPrecincts = 0;  // of one resolution
  uint32_t resolutions = 0;

  void Widen(const Layout& o) {
    precincts = std::max(precincts, o.precincts);
    bandPrecincts = std::max(bandPrecincts, o.bandPrecincts);
    codeBlocks = std::max(codeBlocks, o.codeBlocks);
    mostPrecincts = std::max(mostPrecincts, o.mostPrecincts);
    resolutions = std::max(resolutions, o.resolutions);
  }
};

// The layout of a tile-component [x0, x1) x [y0, y1) (component samples)
// in the style, computed as OpenJPEG computes it; code-blocks are counted
// over each band's code-block grid, plus one per precinct for the ones cut
// by band edges.
Layout LayoutOf(const Style& s, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  Layout out;
  out.resolutions = s.resolutions;
  for (uint32_t r = 0; r < s.resolutions; ++r) {
    const uint32_t level = s.resolutions - 1 - r;
    const int64_t rx0 = CeilShift(x0, level), ry0 = CeilShift(y0, level);
    const int64_t rx1 = CeilShift(x1, level), ry1 = CeilShift(y1, level);
    const uint32_t pdx = s.precinctWidth[r], pdy = s.precinctHeight[r];
    const uint64_t pw = rx0 == rx1 ? 0 : static_cast<uint64_t>(CeilShift(rx1, pdx) - FloorShift(rx0, pdx));
    const uint64_t ph = ry0 == ry1 ? 0 : static_cast<uint64_t>(CeilShift(ry1, pdy) - FloorShift(ry0, pdy));
    const uint64_t precincts = pw * ph;
    const uint32_t bands = r == 0 ? 1 : 3;
    out.precincts += precincts;
    out.bandPrecincts += precincts * bands;
    out.mostPrecincts = std::max(out.mostPrecincts, precincts);
    const uint32_t groupWidth = r == 0 ? pdx : std::max(pdx, 1u) - 1;
    const uint32_t groupHeight = r == 0 ? pdy : std::max(pdy, 1u) - 1;
    const uint32_t ew = std::min(s.blockWidth, groupWidth), eh = std::min(s.blockHeight, groupHeight);
    for (uint32_t b = r == 0 ? 0 : 1; b <= (r == 0 ? 0 : 3u); ++b) {
      int64_t bx0 = rx0, by0 = ry0, bx1 = rx1, by1 = ry1;
      if (r > 0) {
        const int64_t ox = int64_t{b & 1} << level, oy = int64_t{b >> 1} << level;
        bx0 = CeilShift(x0 - ox, level + 1);
        by0 = CeilShift(y0 - oy, level + 1);
        bx1 = CeilShift(x1 - ox, level + 1);
        by1 = CeilShift(y1 - oy, level + 1);
      }
      if (bx0 >= bx1 || by0 >= by1) continue;
      const uint64_t across = static_cast<uint64_t>(CeilShift(bx1, ew) - FloorShift(bx0, ew));
      const uint64_t down = static_cast<uint64_t>(CeilShift(by1, eh) - FloorShift(by0, eh));
      out.codeBlocks += across * down + precincts;
    }
  }
  return out;
}

struct TileCost {
  uint64_t structureBytes = 0;
  uint64_t packetSteps = 0;
};

// Smallest step of the position-driven progressions along one axis:
// OpenJPEG steps to the next multiple of the smallest precinct of any
// resolution and component on the reference grid (of any candidate style).
uint64_t PositionStep(const opj_image_t& image, const std::vector<std::vector<Style>>& candidates, bool horizontal) {
  uint64_t step = UINT64_MAX;
  for (uint32_t c = 0; c < image.numcomps; ++c) {
    for (const Style& s : candidates[c]) {
      for (uint32_t r = 0; r < s.resolutions; ++r) {
        const uint32_t shift = (horizontal ? s.precinctWidth[r] : s.precinctHeight[r]) + s.resolutions - 1 - r;
        if (shift < 32) step = std::min(step, uint64_t{horizontal ? image.comps[c].dx : image.comps[c].dy} << shift);
      }
    }
  }
  return step == UINT64_MAX ? 1 : step;
}

// Positions a position-driven progression visits in [from, to).
uint64_t Positions(int64_t from, int64_t to, uint64_t step) {
  const auto s = static_cast<int64_t>(step);
  return static_cast<uint64_t>(CeilDiv(to, s) - from / s);
}

struct CstrInfoDeleter {
  void operator()(opj_codestream_info_v2_t* p) const noexcept { opj_destroy_cstr_info(&p); }
};

}  // namespace

void ForEachMainHeaderSegment(const uint8_t* data, size_t size,
                              const std::function<bool(uint32_t marker, size_t at, size_t bytes)>& note) {
  for (size_t at = 2; at + 4 <= size;) {
    uint32_t marker = LoadBe16(data + at);
    if (marker < 0xFF00) return;
    if (!KnownToMainHeaderReader(marker)) {
      do at += 2;
      while (at + 4 <= size && !KnownToMainHeaderReader(LoadBe16(data + at)));
      if (at + 4 > size) return;
      marker = LoadBe16(data + at);
    }
    const size_t bytes = 2 + size_t{LoadBe16(data + at + 2)};
    if (marker == kSot || bytes < 4 || bytes > size - at || !note(marker, at, bytes)) return;
    at += bytes;
  }
}

StreamVerdict JudgeCodeStream(opj_codec_t* codec, const opj_image_t& header, const uint8_t* data, size_t size) {
  const std::unique_ptr<opj_codestream_info_v2_t, CstrInfoDeleter> info(opj_get_cstr_info(codec));
  if (info == nullptr || info->nbcomps != header.numcomps || header.numcomps == 0) return StreamVerdict::kTooLarge;
  const uint32_t components = header.numcomps;
  const opj_tile_info_v2_t& defaults = info->m_default_tile_info;

  // The high-throughput style as OpenJPEG keeps it for the main header;
  // the main header's segments as its reader took them (OpenJPEG 2.5 does
  // not give its precinct sizes back whole).
  for (uint32_t c = 0; c < components; ++c)
    if ((defaults.tccp_info[c].cblksty & kHighThroughputStyle) != 0) return StreamVerdict::kHighThroughput;
  bool signalled = false;
  const uint64_t tiles = uint64_t{info->tw} * info->th;
  Findings found;
  found.tiles.assign(tiles, false);
  ForEachMainHeaderSegment(data, size, [&](uint32_t marker, size_t at, size_t bytes) {
    if (marker == kCap) signalled = true;
    if (marker == kSiz && bytes >= 6 && (LoadBe16(data + at + 4) & kRsizHighThroughput) != 0) signalled = true;
    NoteSegment(data + at, bytes, components, &found);
    return true;
  });
  FollowTilePartHeaders(data, size, components, &found);
  if (signalled || found.highThroughput) return StreamVerdict::kHighThroughput;
  if (found.tooManyStyles || found.codStyles.empty()) return StreamVerdict::kTooLarge;

  // Each component's candidate styles: every COD's and its own COCs'. Each
  // tile is costed with the widest layout of them.
  std::vector<std::vector<Style>> candidates(components, found.codStyles);
  for (size_t i = 0; i < found.cocStyles.size(); ++i)
    for (uint32_t c = 0; c < components; ++c)
      if (found.cocComponents[i][c]) candidates[c].push_back(found.cocStyles[i]);
  const uint64_t layers = std::max<uint64_t>(defaults.numlayers, found.mostLayers);
  const uint64_t walks = 1 + std::min<uint64_t>(found.progressions, 32);
  const uint64_t stepX = PositionStep(header, candidates, true), stepY = PositionStep(header, candidates, false);

  uint64_t packetSteps = 0, structureBytes = 0;
  for (uint64_t t = 0; t < tiles; ++t) {
    if (!found.tiles[t]) continue;
    const int64_t p = static_cast<int64_t>(t % info->tw), q = static_cast<int64_t>(t / info->tw);
    const int64_t tx0 = std::max<int64_t>(info->tx0 + p * info->tdx, header.x0);
    const int64_t ty0 = std::max<int64_t>(info->ty0 + q * info->tdy, header.y0);
    const int64_t tx1 = std::min<int64_t>(info->tx0 + (p + 1) * int64_t{info->tdx}, header.x1);
    const int64_t ty1 = std::min<int64_t>(info->ty0 + (q + 1) * int64_t{info->tdy}, header.y1);
    if (tx1 <= tx0 || ty1 <= ty0) continue;
    Layout tile;  // precincts summed over the components; the most precincts and resolutions of any
    uint64_t bytes = 0;
    for (uint32_t c = 0; c < components; ++c) {
      const int64_t dx = header.comps[c].dx, dy = header.comps[c].dy;
      Layout widest;
      for (const Style& s : candidates[c])
        widest.Widen(LayoutOf(s, CeilDiv(tx0, dx), CeilDiv(ty0, dy), CeilDiv(tx1, dx), CeilDiv(ty1, dy)));
      tile.precincts += widest.precincts;
      tile.mostPrecincts = std::max(tile.mostPrecincts, widest.mostPrecincts);
      tile.resolutions = std::max(tile.resolutions, widest.resolutions);
      bytes += widest.bandPrecincts * kPrecinctBytes + widest.codeBlocks * kCodeBlockBytes;
    }
    // The packet iterator's inclusion table: 2 bytes per layer (one more),
    // resolution, component and precinct of the largest resolution.
    bytes = Plus(bytes, Times(Times(layers + 1, tile.resolutions * uint64_t{components}), tile.mostPrecincts * 2));
    structureBytes = Plus(structureBytes, bytes);
    if (bytes > kMaxTileStructureBytes || structureBytes > kMaxStreamStructureBytes) return StreamVerdict::kTooLarge;
    const uint64_t positions = Times(Positions(tx0, tx1, stepX), Positions(ty0, ty1, stepY));
    const uint64_t steps = Plus(Times(layers, tile.precincts), Times(positions, tile.resolutions * uint64_t{components}));
    packetSteps = Plus(packetSteps, Times(walks, steps));
    if (packetSteps > kMaxPacketSteps) return StreamVerdict::kTooLarge;
  }
  return StreamVerdict::kDecodable;
}
