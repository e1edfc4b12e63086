#include "tests/support/hostile_inputs.h"

#include <algorithm>
#include <cstddef>

namespace orvtest {
namespace {

// ---- Byte and bit writers ----------------------------------------------------

void Put16Be(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

void PutLe(std::vector<uint8_t>& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Bits least significant first, as Deflate and GIF's LZW pack them.
class LsbBits {
 public:
  void Put(uint32_t value, int bits) {
    for (int i = 0; i < bits; ++i) PutBit((value >> i) & 1);
  }
  // A Huffman code, its most significant bit first.
  void PutCode(uint32_t code, int bits) {
    for (int i = bits - 1; i >= 0; --i) PutBit((code >> i) & 1);
  }
  void PutZeros(uint64_t bits) {
    count_ += bits;
    bytes_.resize((count_ + 7) / 8, 0);
  }
  std::vector<uint8_t> Bytes() const { return bytes_; }

 private:
  void PutBit(uint32_t bit) {
    if (count_ % 8 == 0) bytes_.push_back(0);
    bytes_.back() |= static_cast<uint8_t>(bit << (count_ % 8));
    ++count_;
  }
  std::vector<uint8_t> bytes_;
  uint64_t count_ = 0;
};

// ---- JPEG --------------------------------------------------------------------

void Segment(std::vector<uint8_t>& out, uint8_t marker, const std::vector<uint8_t>& payload) {
  out.push_back(0xFF);
  out.push_back(marker);
  Put16Be(out, static_cast<uint32_t>(payload.size() + 2));
  out.insert(out.end(), payload.begin(), payload.end());
}

// SOI, a quantisation table of 1s (its DC entry dcQuant), the frame header
// and Huffman tables of one code each (DC difference 0, AC end of block).
std::vector<uint8_t> JpegHead(uint8_t sof, uint16_t width, uint16_t height, int components, uint8_t dcQuant = 1) {
  std::vector<uint8_t> out = {0xFF, 0xD8};
  std::vector<uint8_t> dqt(65, 1);
  dqt[0] = 0;
  dqt[1] = dcQuant;
  Segment(out, 0xDB, dqt);
  std::vector<uint8_t> frame = {8};
  Put16Be(frame, height);
  Put16Be(frame, width);
  frame.push_back(static_cast<uint8_t>(components));
  for (int c = 1; c <= components; ++c) frame.insert(frame.end(), {static_cast<uint8_t>(c), 0x11, 0});
  Segment(out, sof, frame);
  std::vector<uint8_t> dht;
  for (uint8_t tableClass : {0x00, 0x10}) {
    dht.push_back(tableClass);
    dht.push_back(1);  // one code of length 1
    dht.insert(dht.end(), 15, 0);
    dht.push_back(0);  // its symbol
  }
  Segment(out, 0xC4, dht);
  return out;
}

void Scan(std::vector<uint8_t>& out, int components, uint8_t ss, uint8_t se, uint8_t ah, uint8_t al) {
  std::vector<uint8_t> sos = {static_cast<uint8_t>(components)};
  for (int c = 1; c <= components; ++c) sos.insert(sos.end(), {static_cast<uint8_t>(c), 0x00});
  sos.insert(sos.end(), {ss, se, static_cast<uint8_t>(ah << 4 | al)});
  Segment(out, 0xDA, sos);
}

void EndOfImage(std::vector<uint8_t>& out) { out.insert(out.end(), {0xFF, 0xD9}); }

// ---- TIFF --------------------------------------------------------------------

struct TiffEntry {
  uint16_t tag;
  uint16_t type;
  uint64_t count;
  std::vector<uint8_t> value;  // count values of the type, little-endian
};

constexpr uint16_t kShort = 3;
constexpr uint16_t kLong = 4;
constexpr uint16_t kUndefined = 7;

TiffEntry Short(uint16_t tag, std::vector<uint16_t> values) {
  TiffEntry e{tag, kShort, values.size(), {}};
  for (uint16_t v : values) PutLe(e.value, v, 2);
  return e;
}

TiffEntry Long(uint16_t tag, std::vector<uint32_t> values) {
  TiffEntry e{tag, kLong, values.size(), {}};
  for (uint32_t v : values) PutLe(e.value, v, 4);
  return e;
}

// A TIFF of one directory holding entries (sorted by tag) plus strip
// offsets and byte counts of strips, which follow the directory's values;
// values too long for an entry follow the directory. An entry whose value
// is empty but whose count is not points at `shared` (placed once).
std::vector<uint8_t> BuildTiff(std::vector<TiffEntry> entries, const std::vector<std::vector<uint8_t>>& strips,
                               bool big = false, const std::vector<uint8_t>& shared = {}) {
  std::vector<uint32_t> offsets(strips.size());
  std::vector<uint32_t> counts(strips.size());
  for (size_t i = 0; i < strips.size(); ++i) counts[i] = static_cast<uint32_t>(strips[i].size());
  entries.push_back(Long(273, offsets));
  entries.push_back(Long(279, counts));
  std::sort(entries.begin(), entries.end(), [](const TiffEntry& a, const TiffEntry& b) { return a.tag < b.tag; });
  const uint64_t headerBytes = big ? 16 : 8;
  const uint64_t entryBytes = big ? 20 : 12;
  const uint64_t inlineBytes = big ? 8 : 4;
  const uint64_t directoryBytes = (big ? 8 : 2) + entries.size() * entryBytes + (big ? 8 : 4);
  // Where each value goes: inline, or in the area after the directory.
  uint64_t at = headerBytes + directoryBytes;
  const uint64_t sharedAt = at;
  at += shared.size();
  std::vector<uint64_t> valueAt(entries.size(), 0);
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].value.size() > inlineBytes) {
      valueAt[i] = at;
      at += entries[i].value.size();
    }
  }
  for (size_t i = 0; i < strips.size(); ++i) {
    offsets[i] = static_cast<uint32_t>(at);
    at += strips[i].size();
  }
  for (TiffEntry& e : entries) {
    if (e.tag == 273) e = Long(273, offsets);
  }
  std::vector<uint8_t> out = {'I', 'I'};
  if (big) {
    PutLe(out, 43, 2);
    PutLe(out, 8, 2);
    PutLe(out, 0, 2);
    PutLe(out, headerBytes, 8);
    PutLe(out, entries.size(), 8);
  } else {
    PutLe(out, 42, 2);
    PutLe(out, headerBytes, 4);
    PutLe(out, entries.size(), 2);
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    const TiffEntry& e = entries[i];
    PutLe(out, e.tag, 2);
    PutLe(out, e.type, 2);
    PutLe(out, e.count, big ? 8 : 4);
    std::vector<uint8_t> field = e.value;
    if (e.value.empty() && e.count > 0) {
      field.clear();
      PutLe(field, sharedAt, static_cast<int>(inlineBytes));
    } else if (e.value.size() > inlineBytes) {
      field.clear();
      PutLe(field, valueAt[i], static_cast<int>(inlineBytes));
    }
    field.resize(inlineBytes, 0);
    out.insert(out.end(), field.begin(), field.end());
  }
  PutLe(out, 0, big ? 8 : 4);  // no next directory
  out.insert(out.end(), shared.begin(), shared.end());
  for (size_t i = 0; i < entries.size(); ++i)
    if (valueAt[i] != 0) out.insert(out.end(), entries[i].value.begin(), entries[i].value.end());
  for (const auto& strip : strips) out.insert(out.end(), strip.begin(), strip.end());
  return out;
}

std::vector<TiffEntry> ImageEntries(uint32_t width, uint32_t height, uint16_t photometric, uint16_t samples,
                                    uint16_t compression, uint32_t rowsPerStrip) {
  return {Long(256, {width}),
          Long(257, {height}),
          Short(258, std::vector<uint16_t>(samples, 8)),
          Short(259, {compression}),
          Short(262, {photometric}),
          Short(277, {samples}),
          Long(278, {rowsPerStrip}),
          Short(284, {1})};
}

void PackBits(std::vector<uint8_t>& out, const std::vector<uint8_t>& row) {
  size_t i = 0;
  while (i < row.size()) {
    size_t run = 1;
    while (i + run < row.size() && run < 128 && row[i + run] == row[i]) ++run;
    if (run >= 2) {
      out.push_back(static_cast<uint8_t>(257 - run));
      out.push_back(row[i]);
      i += run;
      continue;
    }
    size_t literal = 1;
    while (i + literal < row.size() && literal < 128 &&
           !(i + literal + 1 < row.size() && row[i + literal] == row[i + literal + 1]))
      ++literal;
    out.push_back(static_cast<uint8_t>(literal - 1));
    out.insert(out.end(), row.begin() + static_cast<ptrdiff_t>(i), row.begin() + static_cast<ptrdiff_t>(i + literal));
    i += literal;
  }
}

// A zlib stream of at least `bytes` zeros in one dynamic-Huffman block: a
// literal 0, then matches of 258 at distance 1 of two bits each.
std::vector<uint8_t> DeflateZeros(uint64_t bytes) {
  LsbBits bits;
  bits.Put(1, 1);   // final block
  bits.Put(2, 2);   // dynamic Huffman codes
  bits.Put(29, 5);  // 286 literal/length codes
  bits.Put(0, 5);   // 1 distance code
  bits.Put(14, 4);  // 18 code length codes
  // Code length code lengths in their order 16 17 18 0 8 7 9 6 10 5 11 4 12 3 13 2 14 1:
  // 18 (runs of zeros) 1 bit, 2 and 1 two bits each.
  const int lengths[18] = {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2};
  for (int l : lengths) bits.Put(static_cast<uint32_t>(l), 3);
  // Their codes: 18 -> 0, 1 -> 10, 2 -> 11.
  const auto length2 = [&] { bits.PutCode(3, 2); };
  const auto length1 = [&] { bits.PutCode(2, 2); };
  const auto zeros = [&](uint32_t n) {
    bits.PutCode(0, 1);
    bits.Put(n - 11, 7);
  };
  length2();  // literal 0
  zeros(138);
  zeros(117);  // literals 1..255
  length2();   // end of block
  zeros(28);   // lengths 257..284
  length1();   // length 258
  length1();   // distance 1
  // Literal/length codes: 285 -> 0, 0 -> 10, 256 -> 11; distance 1 -> 0.
  bits.PutCode(2, 2);
  const uint64_t matches = bytes > 1 ? (bytes - 1 + 257) / 258 : 0;
  bits.PutZeros(2 * matches);
  bits.PutCode(3, 2);
  std::vector<uint8_t> out = {0x78, 0x01};
  const std::vector<uint8_t> body = bits.Bytes();
  out.insert(out.end(), body.begin(), body.end());
  const uint64_t total = 1 + 258 * matches;  // Adler-32 of that many zeros
  Put16Be(out, static_cast<uint32_t>(total % 65521));
  Put16Be(out, 1);
  return out;
}

}  // namespace

std::vector<uint8_t> JpegProgressiveGrey(uint16_t width, uint16_t height) {
  std::vector<uint8_t> out = JpegHead(0xC2, width, height, 1);
  Scan(out, 1, 0, 0, 0, 0);
  EndOfImage(out);
  return out;
}

std::vector<uint8_t> JpegBaselineOneComponentScan(uint16_t width, uint16_t height) {
  std::vector<uint8_t> out = JpegHead(0xC0, width, height, 3);
  Scan(out, 1, 0, 63, 0, 0);
  EndOfImage(out);
  return out;
}

std::vector<uint8_t> JpegEmptyScans(uint16_t width, uint16_t height, int acScans) {
  std::vector<uint8_t> out = JpegHead(0xC2, width, height, 1);
  Scan(out, 1, 0, 0, 0, 0);
  for (int i = 0; i < acScans; ++i) Scan(out, 1, 1, 63, 0, 0);
  EndOfImage(out);
  return out;
}

std::vector<uint8_t> JpegLastScanCounts(int scans) {
  std::vector<uint8_t> out = JpegHead(0xC2, 8, 8, 1, 255);
  Scan(out, 1, 0, 0, 0, 1);  // DC in steps of 2: no data, so 0
  for (int i = 0; i < scans - 2; ++i) Scan(out, 1, 1, 63, 0, 0);
  Scan(out, 1, 0, 0, 1, 0);  // DC refinement: bit 1 makes the DC 1 x 255
  out.insert(out.end(), {0xFF, 0x00});
  EndOfImage(out);
  return out;
}

std::vector<uint8_t> TiffPackBitsStrips(uint32_t width, uint32_t height, uint16_t photometric, uint16_t samples,
                                        uint32_t rowsPerStrip,
                                        const std::function<std::vector<uint8_t>(uint32_t)>& row) {
  std::vector<std::vector<uint8_t>> strips;
  for (uint32_t y = 0; y < height; ++y) {
    if (y % rowsPerStrip == 0) strips.emplace_back();
    PackBits(strips.back(), row(y));
  }
  return BuildTiff(ImageEntries(width, height, photometric, samples, 32773, rowsPerStrip), strips);
}

std::vector<uint8_t> TiffDeflateZeros(uint32_t width, uint32_t height, bool whiteIsZero) {
  return BuildTiff(ImageEntries(width, height, whiteIsZero ? 0 : 1, 1, 8, height),
                   {DeflateZeros(uint64_t{width} * height)});
}

std::vector<uint8_t> TiffTagsOnOneBlob(uint32_t tags, uint32_t blobBytes, bool bigTiff) {
  std::vector<TiffEntry> entries = ImageEntries(1, 1, 1, 1, 1, 1);
  for (uint32_t i = 0; i < tags; ++i) entries.push_back(TiffEntry{static_cast<uint16_t>(40000 + i), kUndefined, blobBytes, {}});
  return BuildTiff(entries, {{0x80}}, bigTiff, std::vector<uint8_t>(blobBytes, 0x5A));
}

std::vector<uint8_t> GifLongRuns(uint16_t screenWidth, uint16_t screenHeight, uint16_t imageWidth,
                                 uint16_t imageHeight, int images) {
  std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
  PutLe(out, screenWidth, 2);
  PutLe(out, screenHeight, 2);
  out.insert(out.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255});
  const uint64_t pixels = uint64_t{imageWidth} * imageHeight;
  for (int image = 0; image < images; ++image) {
    out.push_back(',');
    PutLe(out, 0, 4);
    PutLe(out, imageWidth, 2);
    PutLe(out, imageHeight, 2);
    out.push_back(0);
    out.push_back(2);  // minimum code size: clear 4, end 5, first entry 6
    LsbBits codes;
    codes.Put(4, 3);
    codes.Put(1, 3);
    uint64_t produced = 1;
    int codeSize = 3;
    int next = 6;  // the next free entry, as the decoder counts it
    int growAt = 8;
    while (produced < pixels) {
      // Each new code names the entry being made (the previous string plus
      // its first value), until the table is full; then the longest one.
      const int code = next < 4096 ? next : 4095;
      codes.Put(static_cast<uint32_t>(code), codeSize);
      produced += static_cast<uint64_t>(code - 4);
      if (next < 4096 && ++next >= growAt && growAt < 4096) {
        growAt *= 2;
        ++codeSize;
      }
    }
    codes.Put(5, codeSize);
    const std::vector<uint8_t> data = codes.Bytes();
    for (size_t at = 0; at < data.size(); at += 255) {
      const size_t n = std::min<size_t>(255, data.size() - at);
      out.push_back(static_cast<uint8_t>(n));
      out.insert(out.end(), data.begin() + static_cast<ptrdiff_t>(at), data.begin() + static_cast<ptrdiff_t>(at + n));
    }
    out.push_back(0);
  }
  out.push_back(';');
  return out;
}

}  // namespace orvtest
