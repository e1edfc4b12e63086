/*
 * Turns an option string into OpenJPEG parameters whose layer ratios meet byte budgets.
 * ParseJpeg2000Options only collects values, through Apply, and does not check their ranges;
 * SetEncoderParameters does that before it writes to its outputs. LayerRatesAccepted is a separate
 * check that SetEncoderParameters does not make itself. The ratios are computed last, because the
 * header size they allow for depends on the transform, precinct flag and level count already
 * stored in the parameters.
 */
#include "src/formats/jpeg2000/jpeg2000_options.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Tile-part header of every tile-part we write: SOT (12) and SOD (2).
constexpr int64_t kTilePartHeaderBytes = 14;

// OpenJPEG's rate allocation ends up to this many bytes past its target;
// the last layer's target leaves room for it, so that a file stays within
// its byte budget.
constexpr int64_t kAllocatorOvershootBytes = 2;

// Rounds down to a power of two's exponent: 64 and 100 both give 6. Zero and negative values give
// -1, which the range checks in SetEncoderParameters refuse.
int FloorLog2(int value) {
  int e = -1;
  while (value > 0) {
    value >>= 1;
    ++e;
  }
  return e;
}

// The cast matters: isspace and isalnum are undefined for negative char values other than EOF.
bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool IsTagChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// Empty entries are skipped, so "0.1,,0.2" gives two rates; an entry that is not a number counts
// as 0.
std::vector<double> ParseRateList(const std::string& value) {
  std::vector<double> rates;
  size_t pos = 0;
  while (pos < value.size()) {
    const size_t end = std::min(value.find(',', pos), value.size());
    if (end > pos) rates.push_back(std::atof(value.substr(pos, end - pos).c_str()));
    pos = end + 1;
  }
  return rates;
}

// A repeated tag overrides the earlier one. Text that is not a number reads as 0, while an unknown
// "prg" or "mode" value leaves the setting as it was.
void Apply(Jpeg2000Options* o, const std::string& tag, const std::string& value) {
  const int number = std::atoi(value.c_str());
  if (tag == "rate") {
    o->hasRate = true;
    o->rate = std::atof(value.c_str());
  } else if (tag == "ilyrrates") {
    o->layerRates = ParseRateList(value);
  } else if (tag == "numrlvls") {
    o->resolutions = number;
  } else if (tag == "prg") {
    static const struct {
      const char* name;
      OPJ_PROG_ORDER order;
    } kOrders[] = {{"lrcp", OPJ_LRCP}, {"rlcp", OPJ_RLCP}, {"rpcl", OPJ_RPCL}, {"pcrl", OPJ_PCRL}, {"cprl", OPJ_CPRL}};
    for (const auto& entry : kOrders)
      if (value == entry.name) o->order = entry.order;
  } else if (tag == "mode") {
    if (value == "real") o->real = true;
    if (value == "int") o->real = false;
  } else if (tag == "cblkwidth") {
    o->codeBlockWidth = number;
  } else if (tag == "cblkheight") {
    o->codeBlockHeight = number;
  } else if (tag == "tilewidth") {
    o->tileWidth = number;
  } else if (tag == "tileheight") {
    o->tileHeight = number;
  } else if (tag == "tilegrdtlx") {
    o->tileGridX = number;
  } else if (tag == "tilegrdtly") {
    o->tileGridY = number;
  } else if (tag == "imgareatlx") {
    o->imageAreaX = number;
  } else if (tag == "imgareatly") {
    o->imageAreaY = number;
  } else if (tag == "prcwidth") {
    o->precinctWidth = number;
  } else if (tag == "prcheight") {
    o->precinctHeight = number;
  } else if (tag == "numgbits") {
    o->guardBits = number;
  }
}

// Smaller side of the nominal tile of a width x height image (the whole
// image when untiled): the library's limit on the level count is set by
// it, whatever the sizes of the tiles cut at the image's edges.
int SmallestTileSide(const Jpeg2000Options& o, int width, int height) {
  const int tw = o.tileWidth > 0 ? o.tileWidth : width;
  const int th = o.tileHeight > 0 ? o.tileHeight : height;
  return std::min(tw, th);
}

// What OpenJPEG writes before the first tile-part: SOC, SIZ, COD, QCD, COM.
int64_t OpenJpegMainHeaderBytes(const opj_cparameters_t& p, int components, size_t commentBytes) {
  // Three bands for each level above the lowest resolution, plus the lowest itself: 6 resolutions
  // give 16.
  const int64_t bands = 3 * (p.numresolution - 1) + 1;
  const int64_t siz = 2 + 38 + 3 * components;
  // With precincts given (csty bit 0), COD carries one more byte per resolution.
  const int64_t cod = 2 + 12 + ((p.csty & 1) != 0 ? p.numresolution : 0);
  const int64_t qcd = 2 + 3 + bands * (p.irreversible != 0 ? 2 : 1);
  const int64_t com = 2 + 4 + static_cast<int64_t>(commentBytes);
  // Example: 3 components, 6 resolutions, reversible, no precincts, 22-character comment: 2 + 49 +
  // 14 + 21 + 28 = 114 bytes.
  return 2 + siz + cod + qcd + com;
}

// OpenJPEG aims layer i at raw / ratio_i bytes less the main header; a
// ratio for a packet budget of bytes leaves half a byte of room against
// its single-precision arithmetic, and never goes below 1 byte.
float RatioFor(uint64_t rawBytes, int64_t budgetPlusHeader) {
  // A budget of 1000 divides by 999.5; a zero or negative one divides by 1, so the ratio stays
  // finite and positive.
  const double bytes = std::max(static_cast<double>(budgetPlusHeader) - 0.5, 1.0);
  return static_cast<float>(static_cast<double>(rawBytes) / bytes);
}

}  // namespace

Jpeg2000Options ParseJpeg2000Options(const char* text) {
  Jpeg2000Options o;
  if (text == nullptr) return o;
  const char* p = text;
  for (;;) {
    while (*p != '\0' && IsSpace(*p)) ++p;
    if (*p == '\0') break;
    if (!IsTagChar(*p)) break;
    const char* tagStart = p;
    while (IsTagChar(*p)) ++p;
    std::string tag(tagStart, p);
    std::string value;
    // The '=' must touch the tag, and the value runs to the next white space: in
    // "rate=0.5,numrlvls=7" the second setting is lost in the value of the first.
    if (*p == '=') {
      const char* valueStart = ++p;
      while (*p != '\0' && !IsSpace(*p)) ++p;
      value.assign(valueStart, p);
    } else if (*p != '\0' && !IsSpace(*p)) {
      // Leaves before Apply, so the tag of a malformed token has no effect.
      break;
    }
    Apply(&o, tag, value);
  }
  return o;
}

int32_t FixedPointRate(double value) { return static_cast<int32_t>(value * 8192.0); }

bool LayerRatesAccepted(const Jpeg2000Options& o, uint64_t rawBytes, size_t boxBytes) {
  // Compared after truncation, so rates that differ too little are refused: 0.5 and 0.50005 both
  // become 4096.
  for (size_t i = 1; i < o.layerRates.size(); ++i)
    if (FixedPointRate(o.layerRates[i - 1]) >= FixedPointRate(o.layerRates[i])) return false;
  if (!o.hasRate || rawBytes == 0) return true;
  const auto target = static_cast<uint32_t>(o.rate * static_cast<double>(rawBytes));
  // Clamped because the subtraction is unsigned and would wrap for a target smaller than the
  // boxes.
  const uint64_t left = target > boxBytes ? target - boxBytes : 0;
  const double overall = static_cast<double>(left) / static_cast<double>(rawBytes);
  // Example: 921600 raw bytes, rate 0.1, 85 box bytes leave 92075 / 921600 = 0.09991. A layer rate
  // of 0.1 is 819 / 8192 = 0.09998 and is refused.
  for (double rate : o.layerRates)
    if (static_cast<double>(FixedPointRate(rate)) / 8192.0 > overall) return false;
  return true;
}

bool SetEncoderParameters(const Jpeg2000Options& o, int width, int height, int components, Jp2Form form,
                          char* comment, opj_cparameters_t* p) {
  if (width < 1 || height < 1 || components < 1) return false;
  if (o.real && !o.hasRate) return false;  // irreversible coding cannot be lossless
  // tcp_rates has 100 entries, and the last layer takes one besides those listed in layerRates.
  if (o.resolutions < 1 || o.resolutions > 32 || o.layerRates.size() + 1 > 100) return false;
  const int cbw = FloorLog2(o.codeBlockWidth), cbh = FloorLog2(o.codeBlockHeight);
  // Sides of at least 4 and at most 4096 samples in all: 64 x 64 gives 6 + 6 = 12 and passes, 128
  // x 64 does not. Together the two limits also hold each side to 1024.
  if (cbw < 2 || cbh < 2 || cbw + cbh > 12) return false;
  const int prw = FloorLog2(o.precinctWidth), prh = FloorLog2(o.precinctHeight);
  if (prw < 0 || prh < 0 || prw > 15 || prh > 15) return false;
  if (o.guardBits > 7) return false;

  p->irreversible = o.real ? 1 : 0;
  p->tcp_mct = components == 3 ? 1 : 0;
  p->prog_order = o.order;
  p->cblockw_init = 1 << cbw;
  p->cblockh_init = 1 << cbh;
  // 15 both ways is the default maximum precinct size and needs no entry in COD. Otherwise each
  // array slot gets the same size, whatever level count is chosen below.
  if (prw != 15 || prh != 15) {
    p->csty |= 0x01;
    p->res_spec = OPJ_J2K_MAXRLVLS;
    for (int i = 0; i < OPJ_J2K_MAXRLVLS; ++i) {
      p->prcw_init[i] = 1 << prw;
      p->prch_init[i] = 1 << prh;
    }
  }
  // When just one tile side is given, the other takes the image's full extent.
  if (o.tileWidth > 0 || o.tileHeight > 0) {
    p->tile_size_on = OPJ_TRUE;
    p->cp_tdx = o.tileWidth > 0 ? o.tileWidth : width;
    p->cp_tdy = o.tileHeight > 0 ? o.tileHeight : height;
    p->cp_tx0 = o.tileGridX;
    p->cp_ty0 = o.tileGridY;
  }
  // The library refuses tiles smaller than the lowest resolution's grid.
  p->numresolution = std::min(o.resolutions, FloorLog2(SmallestTileSide(o, width, height)) + 1);

  const char* text = FormComment(form);
  std::strcpy(comment, text);
  p->cp_comment = comment;

  p->cp_disto_alloc = 1;
  p->tcp_numlayers = static_cast<int>(o.layerRates.size()) + 1;
  // Widened before multiplying: 50000 x 50000 x 3 does not fit in 32 bits.
  const uint64_t raw = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * static_cast<uint64_t>(components);
  // Reads irreversible, csty and numresolution from p, so it has to stay after their assignments.
  const int64_t header = OpenJpegMainHeaderBytes(*p, components, std::strlen(text));
  // A listed rate covers packets and tile-part header, not the main header, which is added back
  // because OpenJPEG subtracts it. With 921600 raw bytes, rate 0.01 is 81 in fixed point: 9112
  // bytes, less 14 = 9098 for packets.
  for (size_t i = 0; i < o.layerRates.size(); ++i) {
    const int64_t budget =
        static_cast<int64_t>(raw * static_cast<uint64_t>(std::max(FixedPointRate(o.layerRates[i]), 0)) / 8192) -
        kTilePartHeaderBytes;
    p->tcp_rates[i] = RatioFor(raw, budget + header);
  }
  float& last = p->tcp_rates[o.layerRates.size()];
  if (!o.hasRate) {
    last = 0.0f;  // lossless
  } else {
    // Must match the QCD size in OpenJpegMainHeaderBytes, as the QCC copies are sized from it.
    const size_t qcdBytes = static_cast<size_t>(2 + 3 + (3 * (p->numresolution - 1) + 1) * (o.real ? 2 : 1));
    const auto target = static_cast<int64_t>(static_cast<uint32_t>(o.rate * static_cast<double>(raw)));
    const int64_t added = static_cast<int64_t>(AddedQccBytes(form, components, qcdBytes));
    // The overall rate covers the entire file, so the main header is not added here. Example:
    // 921600 raw bytes, rate 0.125, unmarked, 3 components, real, 6 resolutions: 115200 - 85 - 14
    // - 76 - 2 = 115023.
    last = RatioFor(raw, target - static_cast<int64_t>(FormBoxBytes(form)) - kTilePartHeaderBytes - added -
                             kAllocatorOvershootBytes);
  }
  return true;
}
