// The memory decoder: marker segments in any order the FBI layout allows,
// Huffman-coded blocks, dequantisation, synthesis and the output pixels.
// Every read is bounded by the data; every size from the stream is checked
// before it sizes an allocation.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "src/formats/byte_order.h"
#include "src/formats/wsq/wsq.h"
#include "src/platform/large_block.h"

namespace {

// x / 10^exponent, divided down in float one step at a time like the
// reference decoder.
float DivideByTens(float x, int exponent) {
  for (int i = 0; i < exponent; ++i) x = static_cast<float>(static_cast<double>(x) / 10.0);
  return x;
}

// Bounded big-endian reader over the stream.
struct Reader {
  const uint8_t* data;
  int length;
  int pos = 0;

  int Byte(uint8_t* v) {
    if (pos >= length) {
      std::fprintf(stderr, "ERROR : getc_byte : premature End Of Buffer\n");
      return -39;
    }
    *v = data[pos++];
    return 0;
  }
  int Ushort(uint16_t* v) {
    if (length - pos < 2) {
      std::fprintf(stderr, "ERROR : getc_ushort : premature End Of Buffer\n");
      return -40;
    }
    *v = LoadBe16(data + pos);
    pos += 2;
    return 0;
  }
  int Uint(uint32_t* v) {
    if (length - pos < 4) {
      std::fprintf(stderr, "ERROR : getc_uint : premature End Of Buffer\n");
      return -40;
    }
    *v = LoadBe32(data + pos);
    pos += 4;
    return 0;
  }
  // A scaled value V / 10^E.
  int Scaled(float* v) {
    uint8_t exponent = 0;
    uint16_t value = 0;
    if (int r = Byte(&exponent); r != 0) return r;
    if (int r = Ushort(&value); r != 0) return r;
    *v = DivideByTens(value, exponent);
    return 0;
  }
};

int ReadMarker(Reader& in, uint16_t* marker) {
  uint16_t m = 0;
  if (int r = in.Ushort(&m); r != 0) return r;
  *marker = m;
  return 0;
}

bool IsTable(uint16_t m) { return m == DTT_WSQ || m == DQT_WSQ || m == DHT_WSQ || m == COM_WSQ; }

int ReadTransformTable(Reader& in, DTT_TABLE* dtt) {
  uint16_t length = 0;
  uint8_t first = 0;
  uint8_t second = 0;
  if (int r = in.Ushort(&length); r != 0) return r;
  if (int r = in.Byte(&first); r != 0) return r;
  if (int r = in.Byte(&second); r != 0) return r;
  // Only the 9/7 bank that every known encoder writes.
  if (first != 9 || second != 7) {
    std::fprintf(stderr, "ERROR : getc_transform_table : unsupported filter lengths %d/%d\n", first, second);
    return -94;
  }
  float taps[9];
  for (int i = 0; i < 9; ++i) {
    uint8_t sign = 0;
    uint8_t exponent = 0;
    uint32_t value = 0;
    if (int r = in.Byte(&sign); r != 0) return r;
    if (int r = in.Byte(&exponent); r != 0) return r;
    if (int r = in.Uint(&value); r != 0) return r;
    const float x = DivideByTens(static_cast<float>(value), exponent);
    taps[i] = sign != 0 ? -x : x;
  }
  build_synthesis_filters(dtt, taps, taps + 5);
  dtt->defined = 1;
  return 0;
}

int ReadQuantizationTable(Reader& in, DQT_TABLE* dqt) {
  uint16_t length = 0;
  if (int r = in.Ushort(&length); r != 0) return r;
  if (int r = in.Scaled(&dqt->bin_center); r != 0) return r;
  for (int k = 0; k < Q_TREELEN; ++k) {
    if (int r = in.Scaled(&dqt->q_bin[k]); r != 0) return r;
    if (int r = in.Scaled(&dqt->z_bin[k]); r != 0) return r;
  }
  dqt->defined = 1;
  return 0;
}

// Whether a table's code counts fit the code space (each length at most
// doubles what the shorter ones leave).
bool CountsFit(const uint8_t* bits) {
  uint32_t code = 0;
  for (int l = 1; l <= MAX_HUFFBITS; ++l) {
    code = (code << 1) + bits[l - 1];
    if (code > (1u << l)) return false;
  }
  return true;
}

// One or more Huffman tables. The first of a segment may redefine an id; a
// later one may not.
int ReadHuffmanTables(Reader& in, DHT_TABLE* dht) {
  uint16_t length = 0;
  if (int r = in.Ushort(&length); r != 0) return r;
  int left = length - 2;
  for (bool first = true; first || left > 0; first = false) {
    if (left <= 0) {
      std::fprintf(stderr, "ERROR : getc_huffman_table : no huffman table bytes remaining\n");
      return -2;
    }
    uint8_t id = 0;
    uint8_t bits[MAX_HUFFBITS];
    if (int r = in.Byte(&id); r != 0) return r;
    int count = 0;
    for (uint8_t& b : bits) {
      if (int r = in.Byte(&b); r != 0) return r;
      count += b;
    }
    if (id >= MAX_DHT_TABLES || (!first && dht[id].defined != 0)) {
      std::fprintf(stderr, "ERROR : getc_huffman_table_wsq : bad or repeated table id %d\n", id);
      return -2;
    }
    if (count > MAX_HUFFCOUNTS_WSQ + 1 || !CountsFit(bits)) {
      std::fprintf(stderr, "ERROR : getc_huffman_table : impossible code counts (%d values)\n", count);
      return -4;
    }
    DHT_TABLE& t = dht[id];
    std::memcpy(t.huffbits, bits, sizeof(bits));
    std::memset(t.huffvalues, 0, sizeof(t.huffvalues));
    for (int i = 0; i < count; ++i)
      if (int r = in.Byte(&t.huffvalues[i]); r != 0) return r;
    t.defined = 1;
    left -= 1 + MAX_HUFFBITS + count;
  }
  if (left < 0) {
    std::fprintf(stderr, "ERROR : getc_huffman_table : table length too short\n");
    return -2;
  }
  return 0;
}

// Skips a segment by its length field; *start is where its content begins.
int SkipSegment(Reader& in, int* start, int* size) {
  uint16_t length = 0;
  if (int r = in.Ushort(&length); r != 0) return r;
  if (length < 2 || length - 2 > in.length - in.pos) {
    std::fprintf(stderr, "ERROR : getc_skip_marker_segment : segment past the end of the data\n");
    return -40;
  }
  *start = in.pos;
  *size = length - 2;
  in.pos += length - 2;
  return 0;
}

int ReadTable(Reader& in, uint16_t marker, WsqDecodeContext* ctx) {
  int start = 0;
  int size = 0;
  switch (marker) {
    case DTT_WSQ:
      return ReadTransformTable(in, &ctx->dtt);
    case DQT_WSQ:
      return ReadQuantizationTable(in, &ctx->dqt);
    case DHT_WSQ:
      return ReadHuffmanTables(in, ctx->dht);
    case COM_WSQ:
      return SkipSegment(in, &start, &size);
    default:
      std::fprintf(stderr, "ERROR : getc_table_wsq : Invalid table defined -> {%u}\n", marker);
      return -93;
  }
}

// Whether a NIST_COM attribute list (text up to its first NUL) names PPI.
// Names end at a space or tab, values at a line feed.
bool NamesPpi(const uint8_t* text, int size) {
  const uint8_t* end = static_cast<const uint8_t*>(std::memchr(text, 0, static_cast<size_t>(size)));
  if (end == nullptr) end = text + size;
  const uint8_t* p = text;
  auto blank = [](uint8_t c) { return c == ' ' || c == '\t'; };
  while (p < end) {
    const uint8_t* name = p;
    while (p < end && !blank(*p)) ++p;
    const bool isPpi = p - name == 3 && std::memcmp(name, "PPI", 3) == 0;
    if (isPpi) return true;
    while (p < end && blank(*p)) ++p;
    while (p < end && *p != '\n') ++p;
    while (p < end && (blank(*p) || *p == '\n')) ++p;
  }
  return false;
}

// Scan resolution convention: the first comment before the first block that
// starts "NIST_COM" must carry a PPI entry. Streams without one decode.
int CheckNistComment(const uint8_t* data, int length) {
  Reader in{data, length};
  uint16_t marker = 0;
  if (int r = ReadMarker(in, &marker); r != 0) return r;
  for (;;) {
    if (int r = ReadMarker(in, &marker); r != 0) return r;
    if (marker == SOB_WSQ) return 0;
    if (marker < DTT_WSQ && marker != SOF_WSQ) {
      std::fprintf(stderr, "ERROR : getc_nistcom_wsq : unexpected marker {%u}\n", marker);
      return -88;
    }
    if (marker > COM_WSQ) {
      std::fprintf(stderr, "ERROR : getc_nistcom_wsq : not a WSQ marker {%u}\n", marker);
      return -88;
    }
    int start = 0;
    int size = 0;
    if (int r = SkipSegment(in, &start, &size); r != 0) return r;
    if (marker == COM_WSQ && size >= 8 && std::memcmp(data + start, "NIST_COM", 8) == 0) {
      if (NamesPpi(data + start, size)) return 0;
      std::fprintf(stderr, "ERROR : getc_ppi_wsq : PPI not found in NIST_COM\n");
      return -2;
    }
  }
}

constexpr int kLookupBits = 9;  // codes up to this long are found with one table look-up

// Decoding tables of a canonical Huffman code: per length the smallest and
// largest code and the index of its first value; and, for every
// kLookupBits-bit prefix, the length and symbol of the code it starts with
// (length 0 when that code is longer or the prefix starts none).
struct HuffDecoder {
  int maxcode[MAX_HUFFBITS + 1];
  int mincode[MAX_HUFFBITS + 1];
  int valptr[MAX_HUFFBITS + 1];
  int count = 0;
  const uint8_t* values = nullptr;
  uint8_t lookupLength[1 << kLookupBits];
  uint8_t lookupSymbol[1 << kLookupBits];

  explicit HuffDecoder(const DHT_TABLE& t) : values(t.huffvalues) {
    int code = 0;
    for (int l = 1; l <= MAX_HUFFBITS; ++l) {
      const int n = t.huffbits[l - 1];
      valptr[l] = count;
      mincode[l] = code;
      maxcode[l] = n > 0 ? code + n - 1 : -1;
      code = (code + n) << 1;
      count += n;
    }
    for (int prefix = 0; prefix < (1 << kLookupBits); ++prefix) {
      lookupLength[prefix] = 0;
      lookupSymbol[prefix] = 0;
      int l = 1;
      int c = prefix >> (kLookupBits - 1);
      while (c > maxcode[l] && l < kLookupBits) {
        ++l;
        c = (c << 1) | ((prefix >> (kLookupBits - l)) & 1);
      }
      const int index = valptr[l] + c - mincode[l];
      if (c <= maxcode[l] && index >= 0 && index < count) {
        lookupLength[prefix] = static_cast<uint8_t>(l);
        lookupSymbol[prefix] = values[index];
      }
    }
  }
};

// Bits of one block's coded data. A 0xFF byte followed by 0x00 is a data
// byte 0xFF; followed by anything else it is the marker that ends the block.
// Bytes are read ahead into a buffer that stops before such a marker or the
// end of the data; the marker or the end is acted on only when a bit beyond
// it is asked for, where a reader taking one byte at a time would meet it.
struct BitReader {
  Reader& in;
  uint64_t buffer = 0;  // unread bits from the top
  int count = 0;        // how many
  enum class Stop { None, Marker, End } stop = Stop::None;

  void Fill() {
    while (count <= 56 && stop == Stop::None) {
      if (in.pos >= in.length) {
        stop = Stop::End;
        break;
      }
      const uint8_t b = in.data[in.pos];
      if (b == 0xFF) {
        if (in.pos + 1 >= in.length) {
          stop = Stop::End;
          break;
        }
        if (in.data[in.pos + 1] != 0x00) {
          stop = Stop::Marker;
          break;
        }
        in.pos += 2;
      } else {
        in.pos += 1;
      }
      buffer |= static_cast<uint64_t>(b) << (56 - count);
      count += 8;
    }
  }
  // The next n (1..16) bits; count must be at least n.
  uint32_t Peek(int n) const { return static_cast<uint32_t>(buffer >> (64 - n)); }
  void Skip(int n) {
    buffer <<= n;
    count -= n;
  }
  // No bits left: the marker met (inCode: between the bits of a Huffman code,
  // where a marker ends the block; elsewhere it is an error) or the end.
  int Stopped(uint16_t* marker, bool inCode) {
    if (stop == Stop::End) {
      std::fprintf(stderr, "ERROR : getc_byte : premature End Of Buffer\n");
      return -39;
    }
    const uint8_t next = in.data[in.pos + 1];
    in.pos += 2;
    if (!inCode) {
      std::fprintf(stderr, "ERROR: nextbits_wsq : No stuffed zeros\n");
      return -41;
    }
    *marker = static_cast<uint16_t>(0xFF00 | next);
    return 0;
  }
  // One bit into *bit, or the marker met into *marker.
  int Bit(int* bit, uint16_t* marker, bool inCode) {
    if (count == 0) {
      Fill();
      if (count == 0) return Stopped(marker, inCode);
    }
    *bit = static_cast<int>(buffer >> 63);
    Skip(1);
    return 0;
  }
  int Bits(int n, uint32_t* value) {
    if (count < n) Fill();
    if (count >= n) {
      *value = Peek(n);
      Skip(n);
      return 0;
    }
    uint32_t v = 0;
    uint16_t marker = 0;
    for (int i = 0; i < n; ++i) {
      int bit = 0;
      if (int r = Bit(&bit, &marker, false); r != 0) return r;
      v = (v << 1) | static_cast<uint32_t>(bit);
    }
    *value = v;
    return 0;
  }
};

// One symbol into *symbol, or the marker that ends the block into *marker.
// With 16 bits at hand the code is looked up (and, when longer than the
// look-up, followed bit by bit within them); nearer a marker or the end it is
// read one bit at a time.
int DecodeSymbol(BitReader& bits, const HuffDecoder& huff, int* symbol, uint16_t* marker) {
  if (bits.count < MAX_HUFFBITS) bits.Fill();
  int code = 0;
  int l = 0;
  if (bits.count >= MAX_HUFFBITS) {
    const uint32_t next = bits.Peek(MAX_HUFFBITS);
    const uint32_t prefix = next >> (MAX_HUFFBITS - kLookupBits);
    if (huff.lookupLength[prefix] != 0) {
      bits.Skip(huff.lookupLength[prefix]);
      *symbol = huff.lookupSymbol[prefix];
      return 0;
    }
    code = static_cast<int>(next >> (MAX_HUFFBITS - 1));
    l = 1;
    while (code > huff.maxcode[l]) {
      if (++l > MAX_HUFFBITS) {
        std::fprintf(stderr, "ERROR : decode_data_mem : code longer than 16 bits\n");
        return -52;
      }
      code = (code << 1) | static_cast<int>((next >> (MAX_HUFFBITS - l)) & 1);
    }
    bits.Skip(l);
  } else {
    int bit = 0;
    if (int r = bits.Bit(&bit, marker, true); r != 0) return r;
    if (*marker != 0) return 0;
    code = bit;
    l = 1;
    while (code > huff.maxcode[l]) {
      if (++l > MAX_HUFFBITS) {
        std::fprintf(stderr, "ERROR : decode_data_mem : code longer than 16 bits\n");
        return -52;
      }
      if (int r = bits.Bit(&bit, marker, true); r != 0) return r;
      if (*marker != 0) return 0;
      code = (code << 1) + bit;
    }
  }
  const int index = huff.valptr[l] + code - huff.mincode[l];
  if (index < 0 || index >= huff.count) return -52;
  *symbol = huff.values[index];
  return 0;
}

// Decodes one block's symbols into qdata[*filled ..] until a marker, which
// goes to *marker. limit bounds the coefficients of all blocks.
int DecodeBlock(Reader& in, const HuffDecoder& huff, int16_t* qdata, int limit, int* filled, uint16_t* marker) {
  BitReader bits{in};
  int n = *filled;
  auto put = [&](int value, int repeat) -> int {
    if (repeat > limit - n) {
      std::fprintf(stderr, "ERROR : huffman_decode_data_mem : too many coefficients\n");
      return -51;
    }
    // 16-bit coefficients: an escape value above 32767 wraps as it does in the
    // reference decoder.
    for (int i = 0; i < repeat; ++i) qdata[n++] = static_cast<int16_t>(value);
    return 0;
  };
  for (;;) {
    *filled = n;
    *marker = 0;
    int symbol = 0;
    if (int r = DecodeSymbol(bits, huff, &symbol, marker); r != 0) return r;
    if (*marker != 0) return 0;
    uint32_t extra = 0;
    int r = 0;
    if (symbol > 0 && symbol <= 100) {
      r = put(0, symbol);
    } else if (symbol > 106 && symbol < 0xFF) {
      r = put(symbol - 180, 1);
    } else if (symbol >= 101 && symbol <= 106) {
      const int width = symbol == 103 || symbol == 104 || symbol == 106 ? 16 : 8;
      if ((r = bits.Bits(width, &extra)) != 0) return r;
      const int v = static_cast<int>(extra);
      r = symbol == 105 || symbol == 106 ? put(0, v) : put(symbol == 102 || symbol == 104 ? -v : v, 1);
    } else {
      std::fprintf(stderr, "ERROR : huffman_decode_data_mem : Invalid code %d\n", symbol);
      return -52;
    }
    if (r != 0) return r;
  }
}

// The blocks after the frame header: tables and comments, a block header, the
// coded data, until the end-of-image marker.
int DecodeBlocks(Reader& in, WsqDecodeContext* ctx, int width, int height, int16_t* qdata, int* filled) {
  const int pixels = width * height;
  int limit = pixels;
  bool limitSet = false;
  int blocks = 0;
  uint16_t marker = 0;
  if (int r = ReadMarker(in, &marker); r != 0) return r;
  if (marker != SOB_WSQ && !IsTable(marker)) {
    std::fprintf(stderr, "ERROR : getc_marker_wsq : No SOB or table marker found {%u}\n", marker);
    return -90;
  }
  while (marker != EOI_WSQ) {
    ++blocks;
    while (marker != SOB_WSQ) {
      if (int r = ReadTable(in, marker, ctx); r != 0) return r;
      if (int r = ReadMarker(in, &marker); r != 0) return r;
      if (marker != SOB_WSQ && !IsTable(marker)) {
        std::fprintf(stderr, "ERROR : getc_marker_wsq : No SOB or table marker found {%u}\n", marker);
        return -90;
      }
    }
    // The coefficients the subbands with a bin width hold, once a quantisation
    // table is known.
    if (ctx->dqt.defined != 0 && !limitSet) {
      for (int k = 0; k < Q_TREELEN; ++k)
        if (ctx->dqt.q_bin[k] == 0.0f) limit -= ctx->q_tree[k].lenx * ctx->q_tree[k].leny;
      limitSet = true;
    }
    uint16_t length = 0;
    uint8_t table = 0;
    if (int r = in.Ushort(&length); r != 0) return r;
    if (int r = in.Byte(&table); r != 0) return r;
    if (table >= MAX_DHT_TABLES || ctx->dht[table].defined == 0) {
      std::fprintf(stderr, "ERROR : huffman_decode_data_mem : huffman table {%d} undefined\n", table);
      return -51;
    }
    const HuffDecoder huff(ctx->dht[table]);
    if (int r = DecodeBlock(in, huff, qdata, limit, filled, &marker); r != 0) return r;
    // A comment may follow the third block before the end of the image.
    while (marker == COM_WSQ && blocks == 3) {
      if (int r = ReadTable(in, marker, ctx); r != 0) return r;
      if (int r = ReadMarker(in, &marker); r != 0) return r;
    }
    if (marker != EOI_WSQ && marker != SOB_WSQ && !IsTable(marker)) {
      std::fprintf(stderr, "ERROR : getc_table_wsq : Invalid table defined -> {%u}\n", marker);
      return -93;
    }
  }
  return 0;
}

int DecodeInto(const uint8_t* idata, int ilen, WsqDecodeContext* ctx, int* oheight, int* owidth, uint8_t* oblack,
               uint8_t* owhite, int* olen, uint8_t** odata) {
  Reader in{idata, ilen};
  uint16_t marker = 0;
  if (int r = ReadMarker(in, &marker); r != 0) return r;
  if (marker != SOI_WSQ) {
    std::fprintf(stderr, "ERROR : getc_marker_wsq : No SOI marker {%u}\n", marker);
    return -88;
  }
  for (;;) {
    if (int r = ReadMarker(in, &marker); r != 0) return r;
    if (marker == SOF_WSQ) break;
    if (!IsTable(marker)) {
      std::fprintf(stderr, "ERROR : getc_marker_wsq : No SOF, Table, or comment markers {%u}\n", marker);
      return -89;
    }
    if (int r = ReadTable(in, marker, ctx); r != 0) return r;
  }
  // Frame header: fixed layout after its length.
  uint16_t length = 0, height = 0, width = 0, software = 0;
  uint8_t black = 0, white = 0, encoder = 0;
  float shift = 0.0f, scale = 0.0f;
  if (int r = in.Ushort(&length); r != 0) return r;
  if (int r = in.Byte(&black); r != 0) return r;
  if (int r = in.Byte(&white); r != 0) return r;
  if (int r = in.Ushort(&height); r != 0) return r;
  if (int r = in.Ushort(&width); r != 0) return r;
  if (int r = in.Scaled(&shift); r != 0) return r;
  if (int r = in.Scaled(&scale); r != 0) return r;
  if (int r = in.Byte(&encoder); r != 0) return r;
  if (int r = in.Ushort(&software); r != 0) return r;
  const int64_t pixels = int64_t{width} * height;
  if (pixels < 1 || pixels > kWsqMaxDecodePixels) {
    std::fprintf(stderr, "ERROR : wsq_decode_mem : image size %d x %d not decodable\n", width, height);
    return -97;
  }
  if (int r = CheckNistComment(idata, ilen); r != 0) return r;
  build_wsq_trees(ctx->w_tree, W_TREELEN, ctx->q_tree, Q_TREELEN, width, height);

  const auto count = static_cast<size_t>(pixels);
  WsqMallocPtr<int16_t> qdata(static_cast<int16_t*>(AllocateLargeBlock(count * sizeof(int16_t))));
  if (qdata == nullptr) {
    std::fprintf(stderr, "ERROR : wsq_decode_mem : calloc : qdata\n");
    return -20;
  }
  std::memset(qdata.get(), 0, count * sizeof(int16_t));
  int filled = 0;
  if (int r = DecodeBlocks(in, ctx, width, height, qdata.get(), &filled); r != 0) return r;
  ctx->coefficient_count = filled;

  // The coefficients' plane and the filter bank's scratch plane.
  WsqMallocPtr<float> fdata(static_cast<float*>(AllocateLargeBlock(2 * wsq_plane_bytes(width, height))));
  if (fdata == nullptr) {
    std::fprintf(stderr, "ERROR : wsq_decode_mem : malloc : fdata\n");
    return -21;
  }
  if (int r = unquantize(fdata.get(), &ctx->dqt, ctx->q_tree, Q_TREELEN, qdata.get(), filled, width, height); r != 0)
    return r;
  if (ctx->coefficients_out != nullptr)
    *ctx->coefficients_out = qdata.release();
  else
    qdata.reset();
  if (int r = wsq_reconstruct_using(WsqKernels::Best, fdata.get(), width, height, ctx->w_tree, W_TREELEN, &ctx->dtt,
                                    fdata.get() + count);
      r != 0)
    return r;

  auto* out = static_cast<uint8_t*>(AllocateLargeBlock(count));
  if (out == nullptr) {
    std::fprintf(stderr, "ERROR : wsq_decode_mem : malloc : cdata\n");
    return -91;
  }
  const float* f = fdata.get();
  for (size_t i = 0; i < count; ++i) {
    float t = f[i] * scale + shift;
    t = static_cast<float>(static_cast<double>(t) + 0.5);
    // Not-a-number (from absurd tables) becomes 0, as x86 conversions give it.
    out[i] = !(t >= 0.0f) ? 0 : t > 255.0f ? 255 : static_cast<uint8_t>(t);
  }
  *oheight = height;
  *owidth = width;
  *oblack = black;
  *owhite = white;
  *olen = static_cast<int>(count);
  *odata = out;
  return 0;
}

}  // namespace

int wsq_decode_mem(const uint8_t* idata, int ilen, int scale, int* oheight, int* owidth, uint8_t* oblack,
                   uint8_t* owhite, int* olen, uint8_t** odata, WsqDecodeContext* context) {
  if (idata == nullptr || ilen < 0 || scale != 1) return -1;
  WsqDecodeContext local{};
  WsqDecodeContext* ctx = context != nullptr ? context : &local;
  int16_t** keep = ctx->coefficients_out;
  *ctx = WsqDecodeContext{};
  ctx->coefficients_out = keep;
  return DecodeInto(idata, ilen, ctx, oheight, owidth, oblack, owhite, olen, odata);
}
