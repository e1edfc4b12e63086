// JPEG 2000 reader: JP2 files and raw code streams, grey, RGB, sYCC
// (converted to sRGB) and CMYK (turned into RGB). The JP2 boxes are walked
// here, the code stream is decoded by OpenJPEG's J2K codec, and the colour
// space, component types, palette and channel rules are applied to the
// decoded components by this file.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "src/formats/byte_order.h"
#include "src/formats/jpeg2000/jpeg2000_glue.h"
#include "src/formats/jpeg2000/jpeg2000_marks.h"
#include "src/formats/whole_file.h"
#include "src/image/dib_image.h"

// After the platform header: lcms2 defines TRUE and FALSE as macros.
#include <lcms2.h>

namespace {

// Colour spaces in JasPer's numbering: family << 8 | member; a generic
// space (member 0) comes from an ICC profile.
constexpr int kSpaceGreyGeneric = 0x300;
constexpr int kSpaceGrey = 0x301;
constexpr int kSpaceRgbGeneric = 0x400;
constexpr int kSpaceSrgb = 0x401;
constexpr int kSpaceYccGeneric = 0x500;
constexpr int kSpaceSycc = 0x501;
constexpr int kSpaceCmyk = 0x601;
constexpr int kSpaceUnknown = 0x4000;

constexpr int kFamilyGrey = 3;
constexpr int kFamilyRgb = 4;
constexpr int kFamilyYcc = 5;
constexpr int kFamilyCmyk = 6;

// Component types: colour channel n is type n.
constexpr int kTypeOpacity = 0x8000;
constexpr int kTypeNone = -1;


uint32_t BoxType(const char (&name)[5]) {
  return static_cast<uint32_t>(name[0]) << 24 | static_cast<uint32_t>(name[1]) << 16 |
         static_cast<uint32_t>(name[2]) << 8 | static_cast<uint32_t>(name[3]);
}

struct ChannelDefinition {
  uint16_t channel, type, association;
};

struct PaletteMapping {
  uint16_t component;
  uint8_t type;  // 0 direct, 1 palette
  uint8_t column;
};

struct Palette {
  uint16_t entries = 0;
  std::vector<uint8_t> depths;   // per column: precision - 1, bit 7 signed
  std::vector<int32_t> values;   // entries x columns
};

struct Jp2Header {
  bool hasHeader = false, hasColour = false, hasDefinitions = false, hasPalette = false, hasMapping = false;
  uint8_t compression = 0;
  uint8_t method = 0;
  uint32_t enumerated = 0;
  const uint8_t* profile = nullptr;
  size_t profileBytes = 0;
  std::vector<ChannelDefinition> definitions;
  Palette palette;
  std::vector<PaletteMapping> mappings;
  size_t codeStream = 0;  // offset of the 'jp2c' contents
};

bool ParseHeaderBox(const uint8_t* p, size_t n, Jp2Header* h) {
  if (n < 14) return false;
  h->compression = p[11];
  h->hasHeader = true;
  return true;
}

bool ParseColourBox(const uint8_t* p, size_t n, Jp2Header* h) {
  if (n < 3) return false;
  h->method = p[0];
  if (h->method == 1) {
    if (n < 7) return false;
    h->enumerated = LoadBe32(p + 3);
  } else if (h->method == 2) {
    h->profile = p + 3;
    h->profileBytes = n - 3;
  }
  h->hasColour = true;
  return true;
}

bool ParseDefinitionBox(const uint8_t* p, size_t n, Jp2Header* h) {
  if (n < 2) return false;
  const size_t count = LoadBe16(p);
  if (n < 2 + 6 * count) return false;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = p + 2 + 6 * i;
    h->definitions.push_back({LoadBe16(e), LoadBe16(e + 2), LoadBe16(e + 4)});
  }
  h->hasDefinitions = true;
  return true;
}

bool ParsePaletteBox(const uint8_t* p, size_t n, Jp2Header* h) {
  if (n < 3) return false;
  Palette& palette = h->palette;
  palette.entries = LoadBe16(p);
  const size_t columns = p[2];
  if (palette.entries == 0 || columns == 0 || n < 3 + columns) return false;
  palette.depths.assign(p + 3, p + 3 + columns);
  size_t pos = 3 + columns;
  palette.values.reserve(static_cast<size_t>(palette.entries) * columns);
  for (size_t e = 0; e < palette.entries; ++e) {
    for (size_t c = 0; c < columns; ++c) {
      const int bits = (palette.depths[c] & 0x7F) + 1;
      const size_t bytes = static_cast<size_t>(bits + 7) / 8;
      if (bits > 31 || pos + bytes > n) return false;
      uint64_t v = 0;
      for (size_t b = 0; b < bytes; ++b) v = v << 8 | p[pos + b];
      pos += bytes;
      v &= (uint64_t{1} << bits) - 1;
      int64_t value = static_cast<int64_t>(v);
      if ((palette.depths[c] & 0x80) != 0 && (v >> (bits - 1)) != 0) value -= int64_t{1} << bits;
      palette.values.push_back(static_cast<int32_t>(value));
    }
  }
  h->hasPalette = true;
  return true;
}

bool ParseMappingBox(const uint8_t* p, size_t n, Jp2Header* h) {
  for (size_t i = 0; i + 4 <= n; i += 4) h->mappings.push_back({LoadBe16(p + i), p[i + 2], p[i + 3]});
  h->hasMapping = true;
  return true;
}

// Walks the boxes up to the contiguous code-stream box: the signature box
// first, the file type box second; super boxes ('jp2h', 'res ', 'uinf') are
// entered, their children read as the boxes that follow; of each header box
// type only the first is kept. False for damaged boxes, a short 'resc' box
// or no code-stream box.
bool WalkBoxes(const uint8_t* data, size_t size, Jp2Header* h) {
  size_t pos = 0;
  for (int index = 0;; ++index) {
    if (size - pos < 8) return false;
    const uint64_t lbox = LoadBe32(data + pos);
    const uint32_t type = LoadBe32(data + pos + 4);
    size_t headerBytes = 8;
    uint64_t length = lbox;
    if (lbox == 1) {
      if (size - pos < 16) return false;
      headerBytes = 16;
      length = std::min<uint64_t>(LoadBe64(data + pos + 8), UINT32_MAX);
    }
    if (type == BoxType("jp2c")) {
      if (index < 2) return false;
      h->codeStream = pos + headerBytes;
      return true;
    }
    const bool super = type == BoxType("jp2h") || type == BoxType("res ") || type == BoxType("uinf");
    if (super) {
      if (index < 2) return false;
      pos += headerBytes;
      continue;
    }
    if (length < headerBytes || length > size - pos) return false;  // LBox 0 and 2..7 included
    const uint8_t* contents = data + pos + headerBytes;
    const size_t n = static_cast<size_t>(length) - headerBytes;
    bool ok = true;
    if (index == 0) {
      ok = type == BoxType("jP  ") && n >= 4 && LoadBe32(contents) == 0x0D0A870Au;
    } else if (index == 1) {
      ok = type == BoxType("ftyp") && n >= 8 && (n - 8) / 4 <= 32;
    } else if (type == BoxType("ihdr")) {
      ok = h->hasHeader || ParseHeaderBox(contents, n, h);
    } else if (type == BoxType("colr")) {
      ok = h->hasColour || ParseColourBox(contents, n, h);
    } else if (type == BoxType("cdef")) {
      ok = h->hasDefinitions || ParseDefinitionBox(contents, n, h);
    } else if (type == BoxType("pclr")) {
      ok = h->hasPalette || ParsePaletteBox(contents, n, h);
    } else if (type == BoxType("cmap")) {
      ok = h->hasMapping || ParseMappingBox(contents, n, h);
    } else if (type == BoxType("resc")) {
      CaptureResolution ignored;
      ok = ParseCaptureResolution(contents, n, &ignored);
    }
    if (!ok) return false;
    pos += static_cast<size_t>(length);
  }
}

// One component: OpenJPEG's samples, or samples of our own (palette
// expansion, colour conversion).
struct Component {
  Component() = default;
  Component(Component&&) = default;
  Component& operator=(Component&&) = default;
  Component(const Component&) = delete;  // data may point into own
  Component& operator=(const Component&) = delete;

  const OPJ_INT32* data = nullptr;
  std::vector<int32_t> own;
  uint32_t w = 0, h = 0, dx = 1, dy = 1, x0 = 0, y0 = 0;
  uint32_t precision = 8;
  bool sgnd = false;
  int type = kTypeNone;
};

struct Picture {
  OpjImage image;
  std::vector<Component> components;
  int space = kSpaceUnknown;
};

Component FromOpenJpeg(const opj_image_comp_t& c) {
  Component out;
  out.data = c.data;
  out.w = c.w;
  out.h = c.h;
  out.dx = c.dx;
  out.dy = c.dy;
  out.x0 = c.x0;
  out.y0 = c.y0;
  out.precision = c.prec;
  out.sgnd = c.sgnd != 0;
  return out;
}

// Space of a whole profile, from its colour-space signature.
int SpaceOfProfile(const uint8_t* profile) {
  const uint32_t signature = LoadBe32(profile + 16);
  if (signature == BoxType("GRAY")) return kSpaceGreyGeneric;
  if (signature == BoxType("RGB ")) return kSpaceRgbGeneric;
  if (signature == BoxType("YCbr")) return kSpaceYccGeneric;
  return kSpaceUnknown;
}

// An ICC profile is usable when its 128-byte header and tag table are there.
bool ProfileIsWhole(const uint8_t* profile, size_t bytes) {
  if (bytes < 132) return false;
  const uint64_t tags = LoadBe32(profile + 128);
  return 132 + 12 * tags <= bytes;
}

int SpaceOfColourBox(const Jp2Header& h) {
  if (h.method == 1) {
    switch (h.enumerated) {
      case 16:
        return kSpaceSrgb;
      case 17:
        return kSpaceGrey;
      case 18:
        return kSpaceSycc;
      case 12:
        return kSpaceCmyk;
      default:
        return kSpaceUnknown;
    }
  }
  if (h.method == 2) return SpaceOfProfile(h.profile);
  return kSpaceUnknown;
}

// Type of a channel from its channel definition, by colour family.
int TypeOfDefinition(int family, uint16_t type, uint16_t association) {
  if (type == 1 && association == 0) return kTypeOpacity;
  if (type != 0 || association == 0 || association == 0xFFFF) return kTypeNone;
  int colours = 0;  // colour channels the family has; 0: any
  if (family == kFamilyCmyk) colours = 4;
  if (family == kFamilyRgb || family == kFamilyYcc) colours = 3;
  if (family == kFamilyGrey) colours = 1;
  if (colours != 0 && association > colours) return kTypeNone;
  return association - 1;
}

// New component of the palette column's values indexed by source's samples
// (indices clamped to the palette).
Component Depalettize(const Component& source, const Palette& palette, size_t column) {
  Component out;
  out.w = source.w;
  out.h = source.h;
  out.dx = source.dx;
  out.dy = source.dy;
  out.x0 = source.x0;
  out.y0 = source.y0;
  const size_t count = static_cast<size_t>(source.w) * source.h;
  out.own.resize(count);
  const size_t columns = palette.depths.size();
  for (size_t i = 0; i < count; ++i) {
    const int32_t index = std::clamp<int32_t>(source.data[i], 0, palette.entries - 1);
    out.own[i] = palette.values[static_cast<size_t>(index) * columns + column];
  }
  out.data = out.own.data();
  out.precision = static_cast<uint32_t>((palette.depths[column] & 0x7F) + 1);
  out.sgnd = (palette.depths[column] & 0x80) != 0;
  return out;
}

// A JP2 header needs its image header box (compression type 7) and a
// colour specification, with a whole profile when it names one.
bool HeaderIsUsable(const Jp2Header& h) {
  if (!h.hasHeader || h.compression != 7 || !h.hasColour) return false;
  return h.method != 2 || ProfileIsWhole(h.profile, h.profileBytes);
}

// Applies the JP2 header to the decoded components: colour space, palette,
// component types, and removal of the components without a type.
bool ApplyJp2Header(const Jp2Header& h, Picture* picture) {
  picture->space = SpaceOfColourBox(h);
  std::vector<Component>& comps = picture->components;
  const bool mapped = h.hasPalette && h.hasMapping;  // either alone is ignored
  const size_t decoded = comps.size();
  std::vector<size_t> channelComponent;
  if (mapped) {
    // The mapping may name palette columns any number of times: the
    // samples it makes stay within the decoder's own limit.
    uint64_t expanded = 0;
    for (const PaletteMapping& m : h.mappings) {
      if (m.component >= decoded || m.column >= h.palette.depths.size()) return false;
      if (m.type == 1) {
        expanded += uint64_t{comps[m.component].w} * comps[m.component].h;
        if (expanded > kMaxDecodedSamples) return false;
        comps.push_back(Depalettize(comps[m.component], h.palette, m.column));
        channelComponent.push_back(comps.size() - 1);
      } else {
        channelComponent.push_back(m.component);
      }
    }
  } else {
    for (size_t i = 0; i < decoded; ++i) channelComponent.push_back(i);
  }
  for (Component& c : comps) c.type = kTypeNone;
  const int family = picture->space >> 8;
  if (h.hasDefinitions) {
    for (const ChannelDefinition& d : h.definitions) {
      if (d.channel >= channelComponent.size()) return false;
      comps[channelComponent[d.channel]].type = TypeOfDefinition(family, d.type, d.association);
    }
  } else {
    for (size_t i = 0; i < channelComponent.size(); ++i) comps[channelComponent[i]].type = static_cast<int>(i);
  }
  comps.erase(std::remove_if(comps.begin(), comps.end(), [](const Component& c) { return c.type == kTypeNone; }),
              comps.end());
  return true;
}

// A raw code stream: 4 components are CMYK, 3 or 5 and more sRGB, 1 or 2 grey.
void ApplyCodeStreamDefaults(Picture* picture) {
  std::vector<Component>& comps = picture->components;
  const size_t n = comps.size();
  picture->space = n == 4 ? kSpaceCmyk : n >= 3 ? kSpaceSrgb : kSpaceGrey;
  const size_t typed = n == 4 ? 4 : n >= 3 ? 3 : 1;
  for (size_t i = 0; i < typed; ++i) comps[i].type = static_cast<int>(i);
}

const Component* ComponentOfType(const Picture& picture, int type) {
  for (const Component& c : picture.components)
    if (c.type == type) return &c;
  return nullptr;
}

// Sample in [0, 1] of component c at reference grid point (x, y), nearest
// sample.
double UnitSample(const Component& c, uint64_t x, uint64_t y) {
  const uint64_t cx = std::min<uint64_t>(x / c.dx - std::min<uint64_t>(x / c.dx, c.x0), c.w - 1);
  const uint64_t cy = std::min<uint64_t>(y / c.dy - std::min<uint64_t>(y / c.dy, c.y0), c.h - 1);
  int64_t v = c.data[cy * c.w + cx];
  if (c.sgnd) v += int64_t{1} << (c.precision - 1);
  const double max = static_cast<double>((uint64_t{1} << c.precision) - 1);
  return std::clamp(static_cast<double>(v) / max, 0.0, 1.0);
}

uint8_t UnitToByte(double v) { return static_cast<uint8_t>(255.0 * std::clamp(v, 0.0, 1.0)); }

// Colour conversion of a Y, Cb, Cr image (types 0, 1, 2) to three 8-bit
// sRGB components: sub-sampled components are resampled by nearest sample
// onto the finest grid, each row handed to convert(units, count, rgb) as
// count triples of samples in [0, 1], which fills count R, G, B bytes.
template <typename Convert>
bool ConvertYccImage(const opj_image_t& image, Picture* picture, Convert&& convert) {
  const Component* y = ComponentOfType(*picture, 0);
  const Component* cb = ComponentOfType(*picture, 1);
  const Component* cr = ComponentOfType(*picture, 2);
  if (y == nullptr || cb == nullptr || cr == nullptr) return false;
  const uint32_t stepX = std::min({y->dx, cb->dx, cr->dx});
  const uint32_t stepY = std::min({y->dy, cb->dy, cr->dy});
  const uint64_t x0 = (image.x0 + stepX - 1) / stepX, y0 = (image.y0 + stepY - 1) / stepY;
  const uint64_t w = (image.x1 + stepX - 1) / stepX - x0, h = (image.y1 + stepY - 1) / stepY - y0;
  if (w == 0 || h == 0 || w * h > kMaxDecodedSamples) return false;
  std::vector<Component> rgb(3);
  for (int k = 0; k < 3; ++k) {
    rgb[k].own.resize(w * h);
    rgb[k].w = static_cast<uint32_t>(w);
    rgb[k].h = static_cast<uint32_t>(h);
    rgb[k].dx = stepX;
    rgb[k].dy = stepY;
    rgb[k].type = k;
  }
  std::vector<double> units(3 * w);
  std::vector<uint8_t> bytes(3 * w);
  for (uint64_t row = 0; row < h; ++row) {
    const uint64_t gy = (y0 + row) * stepY;
    for (uint64_t col = 0; col < w; ++col) {
      const uint64_t gx = (x0 + col) * stepX;
      units[3 * col] = UnitSample(*y, gx, gy);
      units[3 * col + 1] = UnitSample(*cb, gx, gy);
      units[3 * col + 2] = UnitSample(*cr, gx, gy);
    }
    if (!convert(units.data(), static_cast<size_t>(w), bytes.data())) return false;
    for (uint64_t col = 0; col < w; ++col)
      for (int k = 0; k < 3; ++k) rgb[k].own[row * w + col] = bytes[3 * col + k];
  }
  for (Component& c : rgb) c.data = c.own.data();
  picture->components = std::move(rgb);
  picture->space = kSpaceSrgb;
  return true;
}

// sYCC: the sYCC matrix, chroma centred on 0.5.
bool ConvertSyccToRgb(const opj_image_t& image, Picture* picture) {
  return ConvertYccImage(image, picture, [](const double* units, size_t count, uint8_t* rgb) {
    for (size_t i = 0; i < count; ++i) {
      const double luma = units[3 * i], blue = units[3 * i + 1] - 0.5, red = units[3 * i + 2] - 0.5;
      rgb[3 * i] = UnitToByte(luma + 1.402 * red);
      rgb[3 * i + 1] = UnitToByte(luma - 0.34413 * blue - 0.71414 * red);
      rgb[3 * i + 2] = UnitToByte(luma + 1.772 * blue);
    }
    return true;
  });
}

// A YCbCr image described by an ICC profile: through the profile to sRGB,
// perceptual intent, with a colour-management context of the call's own.
bool ConvertProfileYccToRgb(const opj_image_t& image, const uint8_t* profile, size_t bytes, Picture* picture) {
  struct Context {
    cmsContext context = cmsCreateContext(nullptr, nullptr);
    cmsHPROFILE in = nullptr, out = nullptr;
    cmsHTRANSFORM transform = nullptr;
    ~Context() {
      if (transform != nullptr) cmsDeleteTransform(transform);
      if (in != nullptr) cmsCloseProfile(in);
      if (out != nullptr) cmsCloseProfile(out);
      if (context != nullptr) cmsDeleteContext(context);
    }
  } c;
  if (c.context == nullptr || bytes > UINT32_MAX) return false;
  c.in = cmsOpenProfileFromMemTHR(c.context, profile, static_cast<cmsUInt32Number>(bytes));
  c.out = cmsCreate_sRGBProfileTHR(c.context);
  if (c.in == nullptr || c.out == nullptr || cmsGetColorSpace(c.in) != cmsSigYCbCrData) return false;
  constexpr cmsUInt32Number kYccDouble = FLOAT_SH(1) | COLORSPACE_SH(PT_YCbCr) | CHANNELS_SH(3) | BYTES_SH(0);
  c.transform = cmsCreateTransformTHR(c.context, c.in, kYccDouble, c.out, TYPE_RGB_DBL, INTENT_PERCEPTUAL, 0);
  if (c.transform == nullptr) return false;
  std::vector<double> out;
  return ConvertYccImage(image, picture, [&](const double* units, size_t count, uint8_t* rgb) {
    out.resize(3 * count);
    cmsDoTransform(c.transform, units, out.data(), static_cast<cmsUInt32Number>(count));
    for (size_t i = 0; i < 3 * count; ++i) rgb[i] = UnitToByte(out[i]);
    return true;
  });
}

// Sample to 8 bits: signed samples offset by 2^(p-1), then the top 8 bits
// of p > 8, or shifted up for p < 8.
uint8_t ToByte(int32_t sample, uint32_t precision, bool sgnd) {
  int64_t v = sample;
  if (sgnd) v += int64_t{1} << (precision - 1);
  if (precision > 8) return static_cast<uint8_t>(v >> (precision - 8));
  return static_cast<uint8_t>(static_cast<uint64_t>(v) << (8 - precision));
}

// CMYK to the B, G, R bytes of one pixel, with k and each channel held in
// single precision as the colour rule wants.
void CmykToBgr(uint8_t c, uint8_t m, uint8_t y, uint8_t k, uint8_t* bgr) {
  const float kf = static_cast<float>(k / 255.0);
  const double t = 1.0 - static_cast<double>(kf);
  const uint8_t channels[3] = {y, m, c};
  for (int i = 0; i < 3; ++i) {
    const float xf = static_cast<float>(channels[i] / 255.0);
    const double v = (1.0 - static_cast<double>(xf) * t - static_cast<double>(kf)) * 255.0;
    bgr[i] = static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
  }
}

// Picks the channels of the family: grey Y (component 0), R, G, B or
// C, M, Y, K by type, else the first components in order.
bool SelectChannels(const Picture& picture, int family, std::vector<const Component*>* channels) {
  const std::vector<Component>& comps = picture.components;
  if (family == kFamilyGrey) {
    if (comps[0].type != 0) return false;
    channels->push_back(&comps[0]);
    return true;
  }
  const size_t wanted = family == kFamilyCmyk ? 4 : 3;
  if (comps.size() < wanted) return false;
  for (size_t i = 0; i < wanted; ++i) channels->push_back(ComponentOfType(picture, static_cast<int>(i)));
  if (std::find(channels->begin(), channels->end(), nullptr) != channels->end())
    for (size_t i = 0; i < wanted; ++i) (*channels)[i] = &comps[i];
  return true;
}

int32_t SourceColorSpaceOf(int family) {
  switch (family) {
    case kFamilyGrey:
      return kColorSpaceGray;
    case kFamilyRgb:
      return kColorSpaceRgb;
    case kFamilyYcc:
      return kColorSpaceYCbCr;
    default:
      return kColorSpaceUnknown;
  }
}

// The one message of the reader. JasPer's decoder reads a tile-part's
// packets up to the next SOT or EOC marker and warns when that lies beyond
// the end its SOT segment announced (Psot); that marker is found here by a
// scan, as no other FF 90 or FF D9 pair occurs in tile data.
void WarnAboutShortTileParts(const uint8_t* data, size_t size) {
  size_t pos = 2;  // after SOC
  while (pos + 4 <= size && data[pos] == 0xFF && data[pos + 1] != 0x90) pos += 2 + LoadBe16(data + pos + 2);
  while (pos + 12 <= size && data[pos] == 0xFF && data[pos + 1] == 0x90) {
    const uint64_t end = pos + uint64_t{LoadBe32(data + pos + 6)};
    if (end == pos) return;  // Psot 0: the last tile-part runs to EOC
    size_t at = pos + 2 + LoadBe16(data + pos + 2);
    while (at + 4 <= size && data[at] == 0xFF && data[at + 1] != 0x93) at += 2 + LoadBe16(data + at + 2);
    if (at + 2 > size || data[at] != 0xFF || data[at + 1] != 0x93) return;
    size_t next = at + 2;
    while (next + 1 < size && !(data[next] == 0xFF && (data[next + 1] == 0x90 || data[next + 1] == 0xD9))) ++next;
    if (next + 1 >= size) return;
    if (next > end) {
      std::fprintf(stderr, "warning: not enough tile data (%lu bytes)\n", static_cast<unsigned long>(next - end));
      pos = next;
    } else {
      pos = static_cast<size_t>(end);
    }
  }
}

bool IsJp2(const uint8_t* data, size_t size) { return size >= 16 && std::memcmp(data + 4, "jP  ", 4) == 0; }
bool IsCodeStream(const uint8_t* data, size_t size) { return size >= 2 && data[0] == 0xFF && data[1] == 0x4F; }

int32_t ReadJpeg2000Data(CDibImage& target, const uint8_t* data, size_t size) {
  Jp2Header header;
  const bool jp2 = IsJp2(data, size);
  if (!jp2 && !IsCodeStream(data, size)) return 0;
  if (jp2 && (!WalkBoxes(data, size, &header) || !HeaderIsUsable(header))) return 0;
  WarnAboutShortTileParts(data + header.codeStream, size - header.codeStream);
  Picture picture;
  picture.image = DecodeCodeStream(data + header.codeStream, size - header.codeStream);
  if (picture.image == nullptr) return 0;
  for (OPJ_UINT32 c = 0; c < picture.image->numcomps; ++c)
    picture.components.push_back(FromOpenJpeg(picture.image->comps[c]));
  for (const Component& c : picture.components)
    if (c.w == 0 || c.h == 0 || c.precision < 1 || c.precision > 31) return 0;
  if (jp2) {
    if (!ApplyJp2Header(header, &picture)) return 0;
  } else {
    ApplyCodeStreamDefaults(&picture);
  }

  const int family = picture.space >> 8;
  target.sourceColorSpace = SourceColorSpaceOf(family);
  if (family != kFamilyGrey && family != kFamilyRgb && family != kFamilyCmyk) {
    // sYCC and ICC-described YCbCr convert to sRGB; Lab, XYZ, other ICC
    // spaces and unknown ones have no conversion and fail.
    bool converted = false;
    if (picture.space == kSpaceSycc) converted = ConvertSyccToRgb(*picture.image, &picture);
    if (picture.space == kSpaceYccGeneric)
      converted = ConvertProfileYccToRgb(*picture.image, header.profile, header.profileBytes, &picture);
    if (!converted) return 0;
  }
  if (picture.components.empty()) return 0;
  std::vector<const Component*> channels;
  if (!SelectChannels(picture, picture.space >> 8, &channels)) return 0;
  const uint32_t width = channels[0]->w, height = channels[0]->h;
  for (const Component* c : channels)
    if (c->w != width || c->h != height) return 0;
  if (width > INT32_MAX || height > INT32_MAX) return 0;

  const bool grey = channels.size() == 1;
  target.Create(static_cast<int32_t>(width), static_cast<int32_t>(height), grey ? 8 : 24, 1);
  target.SetPalette(nullptr);
  uint8_t* bits = target.bits;
  if (bits == nullptr) return 0;
  const size_t stride = static_cast<size_t>(target.Stride());
  uint8_t value[4];
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* row = bits + static_cast<size_t>(height - 1 - y) * stride;
    const size_t at = static_cast<size_t>(y) * width;
    for (uint32_t x = 0; x < width; ++x) {
      for (size_t k = 0; k < channels.size(); ++k)
        value[k] = ToByte(channels[k]->data[at + x], channels[k]->precision, channels[k]->sgnd);
      if (grey) {
        row[x] = value[0];
      } else if (channels.size() == 4) {
        CmykToBgr(value[0], value[1], value[2], value[3], row + 3 * static_cast<size_t>(x));
      } else {
        row[3 * static_cast<size_t>(x)] = value[2];
        row[3 * static_cast<size_t>(x) + 1] = value[1];
        row[3 * static_cast<size_t>(x) + 2] = value[0];
      }
    }
  }
  return 1;
}

struct FileCloser {
  void operator()(FILE* f) const noexcept { std::fclose(f); }
};

}  // namespace

int32_t CDibImage::ReadJpeg2000Memory(const uint8_t* data, int32_t length) {
  if (data == nullptr || length < 1) return 0;
  return ReadJpeg2000Data(*this, data, static_cast<size_t>(length));
}

int32_t CDibImage::ReadJpeg2000File(const char* path) {
  if (path == nullptr) return 0;
  std::unique_ptr<FILE, FileCloser> file(std::fopen(path, "rb"));
  if (file == nullptr) return 0;
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(file.get(), &bytes)) return 0;
  return ReadJpeg2000Data(*this, bytes.data(), bytes.size());
}
