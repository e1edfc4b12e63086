// Entropy coding of quantised coefficients: the symbol alphabet, Huffman
// tables built from symbol counts (the JPEG procedure with its 16-bit length
// limit), and the packed, byte-stuffed block data.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "src/formats/wsq/wsq.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int kSymbols = MAX_HUFFCOUNTS_WSQ + 1;  // 256 real symbols and a reserved one
constexpr int kMaxCodeSize = 32;

// Index of the first non-zero coefficient of sip[i .. count), or count.
int NextNonZero(const int16_t* sip, int i, int count) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; i + 8 <= count; i += 8) {
    const int zeros = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sip + i)), zero));
    if (zeros != 0xFFFF) return i + __builtin_ctz(~zeros & 0xFFFF) / 2;
  }
#endif
  while (i < count && sip[i] == 0) ++i;
  return i;
}

// Calls emit(symbol, extra, extraBits) for the symbols of a block: zero runs
// (1..100 plain, 105/106 with 8/16 extra bits), coefficients within
// 1 - maxCoeff .. maxCoeff as 180 + value, larger ones as 101..104 escapes.
template <typename Emit>
void ForEachSymbol(const int16_t* sip, int count, int maxCoeff, int maxZRun, Emit&& emit) {
  const int loMaxCoeff = 1 - maxCoeff;
  auto run = [&](int r) {
    if (r <= maxZRun)
      emit(r, 0u, 0);
    else if (r <= 0xFF)
      emit(105, static_cast<unsigned>(r), 8);
    else
      emit(106, static_cast<unsigned>(r), 16);
  };
  int zeros = 0;
  for (int i = 0; i < count; ++i) {
    const int pix = sip[i];
    if (pix == 0) {
      // The whole run at once; a run longer than 0xFFFF goes out in pieces of 0xFFFF.
      const int end = NextNonZero(sip, i, count);
      for (int left = end - i; left > 0;) {
        if (zeros == 0xFFFF) {
          run(zeros);
          zeros = 0;
        }
        const int take = std::min(left, 0xFFFF - zeros);
        zeros += take;
        left -= take;
      }
      i = end - 1;
      continue;
    }
    if (zeros > 0) {
      run(zeros);
      zeros = 0;
    }
    if (pix > maxCoeff)
      emit(pix > 255 ? 103 : 101, static_cast<unsigned>(pix), pix > 255 ? 16 : 8);
    else if (pix < loMaxCoeff)
      emit(pix < -255 ? 104 : 102, static_cast<unsigned>(-pix), pix < -255 ? 16 : 8);
    else
      emit(180 + pix, 0u, 0);
  }
  if (zeros > 0) run(zeros);
}

// Code sizes by repeatedly merging the two least frequent entries (ties go to
// the larger symbol); each merge lengthens every code of both chains.
void FindHuffSizes(int* codesize, int* freq) {
  int others[kSymbols];
  for (int i = 0; i < kSymbols; ++i) {
    others[i] = -1;
    codesize[i] = 0;
  }
  for (;;) {
    int v1 = -1;
    int v2 = -1;
    int f1 = 0x7FFFFFFF;
    int f2 = 0x7FFFFFFF;
    for (int i = 0; i < kSymbols; ++i) {
      if (freq[i] == 0) continue;
      if (freq[i] <= f1) {
        f2 = f1;
        v2 = v1;
        f1 = freq[i];
        v1 = i;
      } else if (freq[i] <= f2) {
        f2 = freq[i];
        v2 = i;
      }
    }
    if (v2 == -1) return;
    freq[v1] += freq[v2];
    freq[v2] = 0;
    for (++codesize[v1]; others[v1] != -1;) ++codesize[v1 = others[v1]];
    others[v1] = v2;
    for (++codesize[v2]; others[v2] != -1;) ++codesize[v2 = others[v2]];
  }
}

// Limits code lengths to 16 bits (JPEG Annex K.3). bits[l - 1] counts the
// real symbols with length l; the reserved symbol is not among them, which
// the last two steps make up for, keeping the all-ones code unused.
void SortHuffBits(int* bits) {
  int i = kMaxCodeSize - 1;
  for (; i > MAX_HUFFBITS - 1; --i) {
    while (bits[i] > 0) {
      int j = i - 2;
      while (j > 0 && bits[j] == 0) --j;
      bits[i] -= 2;
      bits[i - 1] += 1;
      bits[j + 1] += 2;
      bits[j] -= 1;
    }
    bits[i] = 0;
  }
  while (i > 0 && bits[i] == 0) --i;
  bits[i] -= 1;
}

}  // namespace

int gen_hufftable_wsq(HUFFCODE** ohufftable, uint8_t** ohuffbits, uint8_t** ohuffvalues, const int16_t* sip,
                      const int* block_sizes, int num_sizes) {
  int freq[kSymbols] = {};
  freq[MAX_HUFFCOUNTS_WSQ] = 1;
  const int16_t* block = sip;
  for (int b = 0; b < num_sizes; ++b) {
    ForEachSymbol(block, block_sizes[b], MAX_HUFFCOEFF, MAX_HUFFZRUN,
                  [&](int symbol, unsigned, int) { ++freq[symbol]; });
    block += block_sizes[b];
  }
  int codesize[kSymbols];
  FindHuffSizes(codesize, freq);
  int bits[kMaxCodeSize] = {};
  bool adjust = false;
  for (int s = 0; s < MAX_HUFFCOUNTS_WSQ; ++s) {
    if (codesize[s] == 0) continue;
    ++bits[codesize[s] - 1];
    adjust = adjust || codesize[s] > MAX_HUFFBITS;
  }
  if (adjust) SortHuffBits(bits);
  // Values by their unlimited code size, then by value; sizes and canonical
  // codes from the limited counts.
  int total = 0;
  for (int l = 0; l < MAX_HUFFBITS; ++l) total += bits[l];
  auto* huffbits = static_cast<uint8_t*>(std::malloc(MAX_HUFFBITS));
  auto* huffvalues = static_cast<uint8_t*>(std::malloc(kSymbols));
  auto* table = static_cast<HUFFCODE*>(std::calloc(kSymbols, sizeof(HUFFCODE)));
  if (huffbits == nullptr || huffvalues == nullptr || table == nullptr) {
    std::free(huffbits);
    std::free(huffvalues);
    std::free(table);
    std::fprintf(stderr, "ERROR : gen_hufftable_wsq : malloc\n");
    return -2;
  }
  for (int l = 0; l < MAX_HUFFBITS; ++l) huffbits[l] = static_cast<uint8_t>(bits[l]);
  int k = 0;
  for (int size = 1; size <= kMaxCodeSize; ++size)
    for (int s = 0; s < MAX_HUFFCOUNTS_WSQ && k < total; ++s)
      if (codesize[s] == size) huffvalues[k++] = static_cast<uint8_t>(s);
  unsigned code = 0;
  k = 0;
  for (int size = 1; size <= MAX_HUFFBITS; ++size, code <<= 1) {
    for (int i = 0; i < bits[size - 1]; ++i, ++code, ++k) {
      if (code == (1u << size) - 1) {
        std::fprintf(stderr, "ERROR : gen_hufftable_wsq : all-ones code of length %d\n", size);
        std::free(huffbits);
        std::free(huffvalues);
        std::free(table);
        return -3;
      }
      table[huffvalues[k]] = {size, code};
    }
  }
  *ohufftable = table;
  *ohuffbits = huffbits;
  *ohuffvalues = huffvalues;
  return 0;
}

int compress_block(uint8_t* outbuf, int outalloc, int* obytes, const int16_t* sip, int sip_siz, int MaxCoeff,
                   int MaxZRun, const HUFFCODE* codes) {
  if (MaxCoeff < 1 || MaxCoeff > MAX_HUFFCOEFF || MaxZRun < 1 || MaxZRun > MAX_HUFFZRUN) return -1;
  int length = 0;
  bool overflow = false;
  bool missing = false;
  uint32_t acc = 0;
  int pending = 0;
  auto putByte = [&](uint8_t b) {
    if (length >= outalloc) {
      overflow = true;
      return;
    }
    outbuf[length++] = b;
  };
  // Most significant bit first; a completed 0xFF byte is followed by a stuffed 0x00.
  auto putBits = [&](uint32_t value, int size) {
    acc = (acc << size) | (value & ((1u << size) - 1));
    pending += size;
    while (pending >= 8) {
      pending -= 8;
      const auto b = static_cast<uint8_t>(acc >> pending);
      acc &= (1u << pending) - 1;
      putByte(b);
      if (b == 0xFF) putByte(0x00);
    }
  };
  ForEachSymbol(sip, sip_siz, MaxCoeff, MaxZRun, [&](int symbol, unsigned extra, int extraBits) {
    const HUFFCODE& c = codes[symbol];
    if (c.size == 0) missing = true;
    if (missing || overflow) return;
    putBits(c.code, c.size);
    if (extraBits > 0) putBits(extra, extraBits);
  });
  if (pending > 0) putBits((1u << (8 - pending)) - 1, 8 - pending);  // pad the last byte with ones
  if (missing) {
    std::fprintf(stderr, "ERROR : compress_block : symbol without a code\n");
    return -1;
  }
  if (overflow) {
    std::fprintf(stderr, "ERROR : compress_block : buffer overflow : alloc = %d\n", outalloc);
    return -32;
  }
  *obytes = length;
  return 0;
}
