// Pixels to floats, and the 9/7 analysis and synthesis filter banks over the
// wavelet tree.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "src/formats/wsq/wsq.h"
#include "src/platform/large_block.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define WSQ_AVX2_KERNELS 1
#endif

const double kWsqLowPass[9] = {0.03782845550699546,  -0.02384946501938000, -0.11062440441842342,
                               0.37740285561265380,  0.85269867900940344,  0.37740285561265380,
                               -0.11062440441842342, -0.02384946501938000, 0.03782845550699546};
const double kWsqHighPass[7] = {0.06453888262893845,  -0.04068941760955844, -0.41809227322221221,
                                0.78848561640566439,  -0.41809227322221221, -0.04068941760955844,
                                0.06453888262893845};

namespace {

constexpr int kPad = 4;  // samples of extension on each side of a line

// Symmetric extensions of a line of n samples at either end: whole-sample
// (x[-1] = x[1]) or half-sample (x[-1] = x[0]).
enum class Ext { Whole, Half };

int MirrorIndex(int q, int n, Ext left, Ext right) {
  if (n == 1) return 0;
  while (q < 0 || q >= n) {
    if (q < 0)
      q = left == Ext::Whole ? -q : -1 - q;
    else
      q = right == Ext::Whole ? 2 * (n - 1) - q : 2 * n - 1 - q;
  }
  return q;
}

constexpr int kLanes = 16;  // lines filtered together, one lane each

// Strip layout: sample j of lane l at [j * kLanes + l]. An extended strip
// holds samples -kPad .. n - 1 + kPad of its lines, rows of kLanes.

// Per-lane arithmetic of the analysis: each output accumulates its products
// from the leftmost tap on in double, rounding the sum to float after every
// step. Plain C++, one lane at a time.
struct ScalarKernels {
  // count outputs: output i from the rows at p + 2 i rows into out + i rows.
  template <int Taps>
  static void AnalyseBand(const double* p, int count, const double* taps, float* out) {
    for (int i = 0; i < count; ++i) AnalyseRow<Taps>(p + 2 * i * kLanes, taps, out + i * kLanes);
  }
  template <int Taps>
  static void AnalyseRow(const double* p, const double* taps, float* out) {
    for (int l = 0; l < kLanes; ++l) {
      float acc = static_cast<float>(taps[0] * p[l]);
      for (int k = 1; k < Taps; ++k) acc = static_cast<float>(acc + taps[k] * p[k * kLanes + l]);
      out[l] = acc;
    }
  }
  // out = sum of taps[2j] * p[j] in float, the first product alone, the others
  // added in order; then, when more is set, the high products the same way.
  static void SynthesiseRow(const float* low, const float* g0, int lowTaps, const float* high, const float* g1,
                            int highTaps, float* out) {
    for (int l = 0; l < kLanes; ++l) {
      float acc = g0[0] * low[l];
      for (int j = 1; j < lowTaps; ++j) acc += g0[2 * j] * low[j * kLanes + l];
      for (int j = 0; j < highTaps; ++j) acc += g1[2 * j] * high[j * kLanes + l];
      out[l] = acc;
    }
  }

  // Column passes, one output row at a time from whole input rows (in
  // double for the analysis): column c of out from column c of rows[k], the
  // steps of AnalyseRow and SynthesiseRow per column.
  template <int Taps>
  static void AnalyseColumns(const double* const* rows, const double* taps, float* out, int count) {
    for (int c = 0; c < count; ++c) out[c] = AnalyseColumn<Taps>(rows, taps, c);
  }
  template <int Taps>
  static float AnalyseColumn(const double* const* rows, const double* taps, int c) {
    float acc = static_cast<float>(taps[0] * rows[0][c]);
    for (int k = 1; k < Taps; ++k) acc = static_cast<float>(acc + taps[k] * rows[k][c]);
    return acc;
  }
  // to[c] = from[c] in double, for the analysis rows.
  static void Widen(const float* from, double* to, int count) {
    for (int c = 0; c < count; ++c) to[c] = from[c];
  }
  static void SynthesiseColumns(const float* const* low, const float* g0, int lowTaps, const float* const* high,
                                const float* g1, int highTaps, float* out, int count) {
    for (int c = 0; c < count; ++c) out[c] = SynthesiseColumn(low, g0, lowTaps, high, g1, highTaps, c);
  }
  static float SynthesiseColumn(const float* const* low, const float* g0, int lowTaps, const float* const* high,
                                const float* g1, int highTaps, int c) {
    float acc = g0[0] * low[0][c];
    for (int j = 1; j < lowTaps; ++j) acc += g0[2 * j] * low[j][c];
    for (int j = 0; j < highTaps; ++j) acc += g1[2 * j] * high[j][c];
    return acc;
  }
};

#if defined(__SSE2__)
// The same operations in the same order with SSE2: two double lanes or four
// float lanes an instruction, so every lane rounds exactly as ScalarKernels.
struct SimdKernels {
  static constexpr int kPairs = kLanes / 2;
  // count outputs: output i from the rows at p + 2 i rows into out + i rows.
  template <int Taps>
  static void AnalyseBand(const double* p, int count, const double* taps, float* out) {
    for (int i = 0; i < count; ++i) AnalyseRow<Taps>(p + 2 * i * kLanes, taps, out + i * kLanes);
  }
  template <int Taps>
  static void AnalyseRow(const double* p, const double* taps, float* out) {
    __m128d acc[kPairs];
    const __m128d t0 = _mm_set1_pd(taps[0]);
    for (int g = 0; g < kPairs; ++g) acc[g] = _mm_cvtps_pd(_mm_cvtpd_ps(_mm_mul_pd(t0, _mm_loadu_pd(p + 2 * g))));
    for (int k = 1; k < Taps; ++k) {
      const __m128d t = _mm_set1_pd(taps[k]);
      const double* row = p + k * kLanes;
      for (int g = 0; g < kPairs; ++g)
        acc[g] = _mm_cvtps_pd(_mm_cvtpd_ps(_mm_add_pd(acc[g], _mm_mul_pd(t, _mm_loadu_pd(row + 2 * g)))));
    }
    for (int g = 0; g < kPairs; g += 2)
      _mm_storeu_ps(out + 2 * g, _mm_movelh_ps(_mm_cvtpd_ps(acc[g]), _mm_cvtpd_ps(acc[g + 1])));
  }
  static void SynthesiseRow(const float* low, const float* g0, int lowTaps, const float* high, const float* g1,
                            int highTaps, float* out) {
    constexpr int kQuads = kLanes / 4;
    __m128 acc[kQuads];
    const __m128 t0 = _mm_set1_ps(g0[0]);
    for (int g = 0; g < kQuads; ++g) acc[g] = _mm_mul_ps(t0, _mm_loadu_ps(low + 4 * g));
    for (int j = 1; j < lowTaps; ++j) {
      const __m128 t = _mm_set1_ps(g0[2 * j]);
      for (int g = 0; g < kQuads; ++g) acc[g] = _mm_add_ps(acc[g], _mm_mul_ps(t, _mm_loadu_ps(low + j * kLanes + 4 * g)));
    }
    for (int j = 0; j < highTaps; ++j) {
      const __m128 t = _mm_set1_ps(g1[2 * j]);
      for (int g = 0; g < kQuads; ++g)
        acc[g] = _mm_add_ps(acc[g], _mm_mul_ps(t, _mm_loadu_ps(high + j * kLanes + 4 * g)));
    }
    for (int g = 0; g < kQuads; ++g) _mm_storeu_ps(out + 4 * g, acc[g]);
  }

  // Column passes: Pairs (analysis) or Quads (synthesis) registers of
  // columns from c on, wide blocks first, the last columns as ScalarKernels.
  template <int Taps, int Pairs>
  static void AnalyseColumnBlock(const double* const* rows, const double* taps, float* out, int c) {
    __m128d acc[Pairs];
    const __m128d t0 = _mm_set1_pd(taps[0]);
    for (int g = 0; g < Pairs; ++g) acc[g] = _mm_cvtps_pd(_mm_cvtpd_ps(_mm_mul_pd(t0, _mm_loadu_pd(rows[0] + c + 2 * g))));
    for (int k = 1; k < Taps; ++k) {
      const __m128d t = _mm_set1_pd(taps[k]);
      const double* row = rows[k] + c;
      for (int g = 0; g < Pairs; ++g)
        acc[g] = _mm_cvtps_pd(_mm_cvtpd_ps(_mm_add_pd(acc[g], _mm_mul_pd(t, _mm_loadu_pd(row + 2 * g)))));
    }
    for (int g = 0; g < Pairs; ++g)
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + c + 2 * g), _mm_castps_si128(_mm_cvtpd_ps(acc[g])));
  }
  static void Widen(const float* from, double* to, int count) {
    int c = 0;
    for (; c + 4 <= count; c += 4) {
      const __m128 v = _mm_loadu_ps(from + c);
      _mm_storeu_pd(to + c, _mm_cvtps_pd(v));
      _mm_storeu_pd(to + c + 2, _mm_cvtps_pd(_mm_movehl_ps(v, v)));
    }
    for (; c < count; ++c) to[c] = from[c];
  }
  template <int Taps>
  static void AnalyseColumns(const double* const* rows, const double* taps, float* out, int count) {
    int c = 0;
    for (; c + 16 <= count; c += 16) AnalyseColumnBlock<Taps, 8>(rows, taps, out, c);
    for (; c + 2 <= count; c += 2) AnalyseColumnBlock<Taps, 1>(rows, taps, out, c);
    for (; c < count; ++c) out[c] = ScalarKernels::AnalyseColumn<Taps>(rows, taps, c);
  }
  template <int Quads>
  static void SynthesiseColumnBlock(const float* const* low, const float* g0, int lowTaps, const float* const* high,
                                    const float* g1, int highTaps, float* out, int c) {
    __m128 acc[Quads];
    const __m128 t0 = _mm_set1_ps(g0[0]);
    for (int g = 0; g < Quads; ++g) acc[g] = _mm_mul_ps(t0, _mm_loadu_ps(low[0] + c + 4 * g));
    for (int j = 1; j < lowTaps; ++j) {
      const __m128 t = _mm_set1_ps(g0[2 * j]);
      for (int g = 0; g < Quads; ++g) acc[g] = _mm_add_ps(acc[g], _mm_mul_ps(t, _mm_loadu_ps(low[j] + c + 4 * g)));
    }
    for (int j = 0; j < highTaps; ++j) {
      const __m128 t = _mm_set1_ps(g1[2 * j]);
      for (int g = 0; g < Quads; ++g) acc[g] = _mm_add_ps(acc[g], _mm_mul_ps(t, _mm_loadu_ps(high[j] + c + 4 * g)));
    }
    for (int g = 0; g < Quads; ++g) _mm_storeu_ps(out + c + 4 * g, acc[g]);
  }
  static void SynthesiseColumns(const float* const* low, const float* g0, int lowTaps, const float* const* high,
                                const float* g1, int highTaps, float* out, int count) {
    int c = 0;
    for (; c + 16 <= count; c += 16) SynthesiseColumnBlock<4>(low, g0, lowTaps, high, g1, highTaps, out, c);
    for (; c + 4 <= count; c += 4) SynthesiseColumnBlock<1>(low, g0, lowTaps, high, g1, highTaps, out, c);
    for (; c < count; ++c) out[c] = ScalarKernels::SynthesiseColumn(low, g0, lowTaps, high, g1, highTaps, c);
  }
};
#else
using SimdKernels = ScalarKernels;
#endif

#if defined(WSQ_AVX2_KERNELS)
// The same again with AVX2, chosen at run time where the processor has it:
// four double or eight float lanes an instruction.
struct Avx2Kernels {
  // Rows outputs at once (input rows 2 apart), so that enough independent
  // sums are in flight to cover the latency of each rounding step.
  template <int Taps, int Rows>
  __attribute__((target("avx2"))) static void AnalyseRows(const double* p, const double* taps, float* out) {
    constexpr int kQuads = kLanes / 4;
    __m256d acc[Rows][kQuads];
    const __m256d t0 = _mm256_set1_pd(taps[0]);
    for (int r = 0; r < Rows; ++r)
      for (int g = 0; g < kQuads; ++g)
        acc[r][g] = _mm256_cvtps_pd(_mm256_cvtpd_ps(_mm256_mul_pd(t0, _mm256_loadu_pd(p + 2 * r * kLanes + 4 * g))));
    for (int k = 1; k < Taps; ++k) {
      const __m256d t = _mm256_set1_pd(taps[k]);
      for (int r = 0; r < Rows; ++r) {
        const double* row = p + (2 * r + k) * kLanes;
        for (int g = 0; g < kQuads; ++g)
          acc[r][g] =
              _mm256_cvtps_pd(_mm256_cvtpd_ps(_mm256_add_pd(acc[r][g], _mm256_mul_pd(t, _mm256_loadu_pd(row + 4 * g)))));
      }
    }
    for (int r = 0; r < Rows; ++r)
      for (int g = 0; g < kQuads; ++g) _mm_storeu_ps(out + r * kLanes + 4 * g, _mm256_cvtpd_ps(acc[r][g]));
  }
  template <int Taps>
  __attribute__((target("avx2"))) static void AnalyseBand(const double* p, int count, const double* taps, float* out) {
    int i = 0;
    for (; i + 4 <= count; i += 4) AnalyseRows<Taps, 4>(p + 2 * i * kLanes, taps, out + i * kLanes);
    for (; i < count; ++i) AnalyseRows<Taps, 1>(p + 2 * i * kLanes, taps, out + i * kLanes);
  }
  __attribute__((target("avx2"))) static void SynthesiseRow(const float* low, const float* g0, int lowTaps,
                                                            const float* high, const float* g1, int highTaps,
                                                            float* out) {
    constexpr int kOctets = kLanes / 8;
    __m256 acc[kOctets];
    const __m256 t0 = _mm256_set1_ps(g0[0]);
    for (int g = 0; g < kOctets; ++g) acc[g] = _mm256_mul_ps(t0, _mm256_loadu_ps(low + 8 * g));
    for (int j = 1; j < lowTaps; ++j) {
      const __m256 t = _mm256_set1_ps(g0[2 * j]);
      for (int g = 0; g < kOctets; ++g)
        acc[g] = _mm256_add_ps(acc[g], _mm256_mul_ps(t, _mm256_loadu_ps(low + j * kLanes + 8 * g)));
    }
    for (int j = 0; j < highTaps; ++j) {
      const __m256 t = _mm256_set1_ps(g1[2 * j]);
      for (int g = 0; g < kOctets; ++g)
        acc[g] = _mm256_add_ps(acc[g], _mm256_mul_ps(t, _mm256_loadu_ps(high + j * kLanes + 8 * g)));
    }
    for (int g = 0; g < kOctets; ++g) _mm256_storeu_ps(out + 8 * g, acc[g]);
  }

  // Column passes: Quads (analysis) or Octets (synthesis) registers of
  // columns from c on, wide blocks first, the last columns as ScalarKernels.
  template <int Taps, int Quads>
  __attribute__((target("avx2"))) static void AnalyseColumnBlock(const double* const* rows, const double* taps,
                                                                 float* out, int c) {
    __m256d acc[Quads];
    const __m256d t0 = _mm256_set1_pd(taps[0]);
    for (int g = 0; g < Quads; ++g)
      acc[g] = _mm256_cvtps_pd(_mm256_cvtpd_ps(_mm256_mul_pd(t0, _mm256_loadu_pd(rows[0] + c + 4 * g))));
    for (int k = 1; k < Taps; ++k) {
      const __m256d t = _mm256_set1_pd(taps[k]);
      const double* row = rows[k] + c;
      for (int g = 0; g < Quads; ++g)
        acc[g] = _mm256_cvtps_pd(_mm256_cvtpd_ps(_mm256_add_pd(acc[g], _mm256_mul_pd(t, _mm256_loadu_pd(row + 4 * g)))));
    }
    for (int g = 0; g < Quads; ++g) _mm_storeu_ps(out + c + 4 * g, _mm256_cvtpd_ps(acc[g]));
  }
  __attribute__((target("avx2"))) static void Widen(const float* from, double* to, int count) {
    int c = 0;
    for (; c + 4 <= count; c += 4) _mm256_storeu_pd(to + c, _mm256_cvtps_pd(_mm_loadu_ps(from + c)));
    for (; c < count; ++c) to[c] = from[c];
  }
  template <int Taps>
  __attribute__((target("avx2"))) static void AnalyseColumns(const double* const* rows, const double* taps, float* out,
                                                             int count) {
    int c = 0;
    for (; c + 64 <= count; c += 64) AnalyseColumnBlock<Taps, 16>(rows, taps, out, c);
    for (; c + 4 <= count; c += 4) AnalyseColumnBlock<Taps, 1>(rows, taps, out, c);
    for (; c < count; ++c) out[c] = ScalarKernels::AnalyseColumn<Taps>(rows, taps, c);
  }
  template <int Octets>
  __attribute__((target("avx2"))) static void SynthesiseColumnBlock(const float* const* low, const float* g0,
                                                                    int lowTaps, const float* const* high,
                                                                    const float* g1, int highTaps, float* out, int c) {
    __m256 acc[Octets];
    const __m256 t0 = _mm256_set1_ps(g0[0]);
    for (int g = 0; g < Octets; ++g) acc[g] = _mm256_mul_ps(t0, _mm256_loadu_ps(low[0] + c + 8 * g));
    for (int j = 1; j < lowTaps; ++j) {
      const __m256 t = _mm256_set1_ps(g0[2 * j]);
      for (int g = 0; g < Octets; ++g)
        acc[g] = _mm256_add_ps(acc[g], _mm256_mul_ps(t, _mm256_loadu_ps(low[j] + c + 8 * g)));
    }
    for (int j = 0; j < highTaps; ++j) {
      const __m256 t = _mm256_set1_ps(g1[2 * j]);
      for (int g = 0; g < Octets; ++g)
        acc[g] = _mm256_add_ps(acc[g], _mm256_mul_ps(t, _mm256_loadu_ps(high[j] + c + 8 * g)));
    }
    for (int g = 0; g < Octets; ++g) _mm256_storeu_ps(out + c + 8 * g, acc[g]);
  }
  __attribute__((target("avx2"))) static void SynthesiseColumns(const float* const* low, const float* g0, int lowTaps,
                                                                const float* const* high, const float* g1,
                                                                int highTaps, float* out, int count) {
    int c = 0;
    for (; c + 32 <= count; c += 32) SynthesiseColumnBlock<4>(low, g0, lowTaps, high, g1, highTaps, out, c);
    for (; c + 8 <= count; c += 8) SynthesiseColumnBlock<1>(low, g0, lowTaps, high, g1, highTaps, out, c);
    for (; c < count; ++c) out[c] = ScalarKernels::SynthesiseColumn(low, g0, lowTaps, high, g1, highTaps, c);
  }
};
#endif

// A block of up to kLanes rows of a node's region, read from src and written
// to dst at the same place: sample j of lane l at [l * stride + j].
struct LineBlock {
  const float* src;
  float* dst;
  size_t stride;
  int lines;  // 1 .. kLanes; the other lanes are zero and never stored
  int n;      // samples a line

  // ext rows (n + 2 * kPad) from samples mirror(j) of part [offset, offset + len).
  template <typename T>
  void Extend(T* ext, int offset, int len, Ext left, Ext right) const {
    const int done = lines == kLanes ? ExtendRows(ext, offset, len) : 0;
    for (int j = -kPad; j < len + kPad; ++j) {
      if (j == 0 && done > 0) j = done;  // the inner samples are in place
      const int m = (j >= 0 && j < len) ? j : MirrorIndex(j, len, left, right);
      const float* from = src + offset + m;
      T* row = ext + static_cast<size_t>(j + kPad) * kLanes;
      for (int l = 0; l < lines; ++l) row[l] = static_cast<T>(from[l * stride]);
      for (int l = lines; l < kLanes; ++l) row[l] = 0;
    }
  }
  // Stores out (n rows of kLanes) into the lines of dst.
  void Store(const float* out) const {
    for (int j = lines == kLanes ? StoreRows(out) : 0; j < n; ++j) {
      const float* row = out + static_cast<size_t>(j) * kLanes;
      for (int l = 0; l < lines; ++l) dst[l * stride + j] = row[l];
    }
  }

#if defined(__SSE2__)
  // Full blocks: samples 0 .. 4 m - 1 of part [offset, offset + len) into
  // ext, four samples of four lines at a time turned into four ext rows.
  // Returns 4 m, the samples copied. Spans of kSpan samples, four lines at a
  // time across each: with a stride of a multiple of 4 KB all the lines map
  // to the same cache sets, and sixteen at once would evict each other.
  template <typename T>
  int ExtendRows(T* ext, int offset, int len) const {
    const int end = len & ~3;
    for (int span = 0; span < end; span += kSpan)
      for (int l = 0; l < kLanes; l += 4)
        for (int j = span; j < std::min(end, span + kSpan); j += 4) {
          T* row = ext + static_cast<size_t>(j + kPad) * kLanes;
          const float* from = src + static_cast<size_t>(l) * stride + offset + j;
          __m128 a = _mm_loadu_ps(from);
          __m128 b = _mm_loadu_ps(from + stride);
          __m128 c = _mm_loadu_ps(from + 2 * stride);
          __m128 d = _mm_loadu_ps(from + 3 * stride);
          _MM_TRANSPOSE4_PS(a, b, c, d);
          Put(row + l, a);
          Put(row + kLanes + l, b);
          Put(row + 2 * kLanes + l, c);
          Put(row + 3 * kLanes + l, d);
        }
    return end;
  }
  static void Put(float* to, __m128 v) { _mm_storeu_ps(to, v); }
  static void Put(double* to, __m128 v) {
    _mm_storeu_pd(to, _mm_cvtps_pd(v));
    _mm_storeu_pd(to + 2, _mm_cvtps_pd(_mm_movehl_ps(v, v)));
  }
  // The transpose of ExtendRows for Store: returns the samples stored.
  int StoreRows(const float* out) const {
    const int end = n & ~3;
    for (int span = 0; span < end; span += kSpan)
      for (int l = 0; l < kLanes; l += 4)
        for (int j = span; j < std::min(end, span + kSpan); j += 4) {
          const float* row = out + static_cast<size_t>(j) * kLanes;
          __m128 a = _mm_loadu_ps(row + l);
          __m128 b = _mm_loadu_ps(row + kLanes + l);
          __m128 c = _mm_loadu_ps(row + 2 * kLanes + l);
          __m128 d = _mm_loadu_ps(row + 3 * kLanes + l);
          _MM_TRANSPOSE4_PS(a, b, c, d);
          float* to = dst + static_cast<size_t>(l) * stride + j;
          _mm_storeu_ps(to, a);
          _mm_storeu_ps(to + stride, b);
          _mm_storeu_ps(to + 2 * stride, c);
          _mm_storeu_ps(to + 3 * stride, d);
        }
    return end;
  }
  static constexpr int kSpan = 128;  // samples a span of ExtendRows and StoreRows
#else
  template <typename T>
  int ExtendRows(T*, int, int) const {
    return 0;
  }
  int StoreRows(const float*) const { return 0; }
#endif
};

// Rows of a column analysis in double, each converted once: row r in slot
// r % kRingRows. The 9 rows an output needs are consecutive (mirrored rows
// repeat rows within them), and each output pair moves them on by two.
constexpr int kRingRows = 10;

// Buffers of the passes over a tree.
struct Strips {
  std::vector<double> ext;
  std::vector<float> extLow, extHigh, out;
  std::vector<double> ring;
  int ringRow[kRingRows];
  explicit Strips(int longest)  // samples of the longest row
      : ext(static_cast<size_t>(longest + 2 * kPad) * kLanes),
        extLow(static_cast<size_t>(longest + 2 * kPad) * kLanes),
        extHigh(static_cast<size_t>(longest + 2 * kPad) * kLanes),
        out(static_cast<size_t>(longest) * kLanes),
        ring(static_cast<size_t>(longest) * kRingRows),
        ringRow{} {}
};

// The lines of block into their low bands ((n + 1) / 2) and high bands
// (n / 2), the low band first unless inv.
template <typename Kernels>
void AnalyseBlock(const LineBlock& block, Strips& s, const double* lo, const double* hi, int inv) {
  const int n = block.n;
  const int nl = (n + 1) / 2;
  const int nh = n / 2;
  block.Extend(s.ext.data(), 0, n, Ext::Whole, Ext::Whole);
  const double* x = s.ext.data() + kPad * kLanes;
  float* low = s.out.data() + static_cast<size_t>(inv != 0 ? nh : 0) * kLanes;
  float* high = s.out.data() + static_cast<size_t>(inv != 0 ? 0 : nl) * kLanes;
  Kernels::template AnalyseBand<9>(x - 4 * kLanes, nl, lo, low);
  Kernels::template AnalyseBand<7>(x - 2 * kLanes, nh, hi, high);
  block.Store(s.out.data());
}

// Inverse of AnalyseBlock with synthesis taps g0 (7, low) and g1 (9, high),
// in float: the low products first, then the high ones, each in tap order.
template <typename Kernels>
void SynthesiseBlock(const LineBlock& block, Strips& s, const float* g0, const float* g1, int inv) {
  const int n = block.n;
  const int nl = (n + 1) / 2;
  const int nh = n / 2;
  const bool even = n % 2 == 0;
  block.Extend(s.extLow.data(), inv != 0 ? nh : 0, nl, Ext::Whole, even ? Ext::Half : Ext::Whole);
  if (nh > 0) block.Extend(s.extHigh.data(), inv != 0 ? 0 : nl, nh, Ext::Half, even ? Ext::Whole : Ext::Half);
  const float* low = s.extLow.data() + kPad * kLanes;
  const float* high = s.extHigh.data() + kPad * kLanes;
  for (int i = 0; i < n; ++i) {
    const int m = i / 2;
    const int t = i % 2 == 0 ? 1 : 0;  // first tap of each filter
    const int lowTaps = t == 1 ? 3 : 4;
    const int highTaps = nh == 0 ? 0 : t == 1 ? 4 : 5;
    Kernels::SynthesiseRow(low + static_cast<ptrdiff_t>(m - 1) * kLanes, g0 + t, lowTaps,
                           high + static_cast<ptrdiff_t>(m - 2) * kLanes, g1 + t, highTaps,
                           s.out.data() + static_cast<size_t>(i) * kLanes);
  }
  block.Store(s.out.data());
}

// Row r of a node's region in a plane whose rows are stride apart.
template <typename T>
T* RowOf(T* plane, size_t stride, const W_TREE& node, int r) {
  return plane + static_cast<size_t>(node.y + r) * stride + node.x;
}

// The columns of a node's region of src into their low bands ((n + 1) / 2
// rows) and high bands (n / 2 rows) in the same region of dst, the low band
// first unless inv. Each output row is made from the whole input rows it
// needs, so the pass streams through rows instead of striding down columns.
template <typename Kernels>
void AnalyseColumnsOf(const float* src, float* dst, size_t stride, const W_TREE& node, const double* lo,
                      const double* hi, int inv, Strips& s) {
  const int n = node.leny;
  const int width = node.lenx;
  if (n < 1 || width < 1) return;
  const int nl = (n + 1) / 2;
  const int nh = n / 2;
  std::fill(std::begin(s.ringRow), std::end(s.ringRow), -1);
  auto row = [&](int q) -> const double* {
    const int r = MirrorIndex(q, n, Ext::Whole, Ext::Whole);
    double* slot = s.ring.data() + static_cast<size_t>(r % kRingRows) * width;
    if (s.ringRow[r % kRingRows] != r) {
      Kernels::Widen(RowOf(src, stride, node, r), slot, width);
      s.ringRow[r % kRingRows] = r;
    }
    return slot;
  };
  const double* rows[9];
  for (int i = 0; i < nl; ++i) {
    for (int k = 0; k < 9; ++k) rows[k] = row(2 * i - 4 + k);
    Kernels::template AnalyseColumns<9>(rows, lo, RowOf(dst, stride, node, (inv != 0 ? nh : 0) + i), width);
    if (i >= nh) continue;
    for (int k = 0; k < 7; ++k) rows[k] = row(2 * i - 2 + k);
    Kernels::template AnalyseColumns<7>(rows, hi, RowOf(dst, stride, node, (inv != 0 ? 0 : nl) + i), width);
  }
}

// Inverse of AnalyseColumnsOf, with the taps and extensions of SynthesiseBlock.
template <typename Kernels>
void SynthesiseColumnsOf(const float* src, float* dst, size_t stride, const W_TREE& node, const float* g0,
                         const float* g1, int inv) {
  const int n = node.leny;
  if (n < 1 || node.lenx < 1) return;
  const int nl = (n + 1) / 2;
  const int nh = n / 2;
  const bool even = n % 2 == 0;
  const int lowAt = inv != 0 ? nh : 0;
  const int highAt = inv != 0 ? 0 : nl;
  const float* low[4];
  const float* high[5];
  for (int i = 0; i < n; ++i) {
    const int m = i / 2;
    const int t = i % 2 == 0 ? 1 : 0;  // first tap of each filter
    const int lowTaps = t == 1 ? 3 : 4;
    const int highTaps = nh == 0 ? 0 : t == 1 ? 4 : 5;
    for (int j = 0; j < lowTaps; ++j)
      low[j] = RowOf(src, stride, node, lowAt + MirrorIndex(m - 1 + j, nl, Ext::Whole, even ? Ext::Half : Ext::Whole));
    for (int j = 0; j < highTaps; ++j)
      high[j] = RowOf(src, stride, node, highAt + MirrorIndex(m - 2 + j, nh, Ext::Half, even ? Ext::Whole : Ext::Half));
    Kernels::SynthesiseColumns(low, g0 + t, lowTaps, high, g1 + t, highTaps, RowOf(dst, stride, node, i), node.lenx);
  }
}

// Runs op(block) over the rows of a node's region, kLanes at a time, from src
// into dst.
template <typename Op>
void ForEachRowBlock(const float* src, float* dst, size_t stride, const W_TREE& node, Op&& op) {
  if (node.lenx < 1) return;
  for (int i = 0; i < node.leny; i += kLanes) {
    const size_t at = static_cast<size_t>(node.y + i) * stride + node.x;
    op(LineBlock{src + at, dst + at, stride, std::min(kLanes, node.leny - i), node.lenx});
  }
}

// Runs both passes of every node, forward (analysis) nodes 0..19, rows then
// columns, backward nodes 19..0, columns then rows: rows(block, inv, strips)
// filters a block of rows, columns(src, dst, stride, node, inv, strips) a node's
// columns. The first pass of a node goes from fdata into a scratch plane of
// its size (the caller's, or one allocated here when it is null) and the
// second back, so that no pass reads what it has written. False when the
// buffers cannot be allocated.
template <typename RowOp, typename ColumnOp>
bool TransformTree(float* fdata, float* scratch, int width, int height, const W_TREE* w_tree, bool forward,
                   RowOp&& rows, ColumnOp&& columns) {
  std::unique_ptr<Strips> strips;
  try {
    strips = std::make_unique<Strips>(width);
  } catch (const std::bad_alloc&) {
    return false;
  }
  WsqMallocPtr<float> own;
  if (scratch == nullptr) {
    own.reset(static_cast<float*>(AllocateLargeBlock(wsq_plane_bytes(width, height))));
    if (own == nullptr) return false;
    scratch = own.get();
  }
  const auto stride = static_cast<size_t>(width);
  for (int i = 0; i < W_TREELEN; ++i) {
    const W_TREE& w = w_tree[forward ? i : W_TREELEN - 1 - i];
    for (int pass = 0; pass < 2; ++pass) {
      const float* src = pass == 0 ? fdata : scratch;
      float* dst = pass == 0 ? scratch : fdata;
      if ((pass == 0) == forward)
        ForEachRowBlock(src, dst, stride, w, [&](const LineBlock& block) { rows(block, w.inv_rw, *strips); });
      else
        columns(src, dst, stride, w, w.inv_cl, *strips);
    }
  }
  return true;
}

bool TreeFits(const W_TREE* w_tree, int w_treelen, int width, int height) {
  if (w_treelen < W_TREELEN || width < 1 || height < 1) return false;
  return w_tree[0].x == 0 && w_tree[0].y == 0 && w_tree[0].lenx == width && w_tree[0].leny == height;
}

}  // namespace

namespace {

template <typename Kernels>
int Decompose(float* fdata, float* scratch, int width, int height, const W_TREE* w_tree, int w_treelen, const double* hifilt, int hisz,
              const double* lofilt, int losz) {
  if (hisz != 7 || losz != 9 || !TreeFits(w_tree, w_treelen, width, height)) {
    std::fprintf(stderr, "ERROR : wsq_decompose : unsupported filters or tree\n");
    return -1;
  }
  const bool done = TransformTree(
      fdata, scratch, width, height, w_tree, true,
      [&](const LineBlock& block, int inv, Strips& s) { AnalyseBlock<Kernels>(block, s, lofilt, hifilt, inv); },
      [&](const float* src, float* dst, size_t stride, const W_TREE& node, int inv, Strips& s) {
        AnalyseColumnsOf<Kernels>(src, dst, stride, node, lofilt, hifilt, inv, s);
      });
  if (!done) {
    std::fprintf(stderr, "ERROR : wsq_decompose : malloc : line buffers\n");
    return -20;
  }
  return 0;
}

template <typename Kernels>
int Reconstruct(float* fdata, float* scratch, int width, int height, const W_TREE* w_tree, int w_treelen, const DTT_TABLE* dtt) {
  if (dtt == nullptr || dtt->defined == 0) {
    std::fprintf(stderr, "ERROR: wsq_reconstruct : Transform Table Not Defined\n");
    return -95;
  }
  if (!TreeFits(w_tree, w_treelen, width, height)) return -96;
  const bool done = TransformTree(
      fdata, scratch, width, height, w_tree, false,
      [&](const LineBlock& block, int inv, Strips& s) {
        SynthesiseBlock<Kernels>(block, s, dtt->lofilt, dtt->hifilt, inv);
      },
      [&](const float* src, float* dst, size_t stride, const W_TREE& node, int inv, Strips&) {
        SynthesiseColumnsOf<Kernels>(src, dst, stride, node, dtt->lofilt, dtt->hifilt, inv);
      });
  if (!done) {
    std::fprintf(stderr, "ERROR : wsq_reconstruct : malloc : line buffers\n");
    return -97;
  }
  return 0;
}

}  // namespace

bool wsq_kernels_available(WsqKernels kernels) {
  switch (kernels) {
    case WsqKernels::Best:
    case WsqKernels::Scalar:
      return true;
    case WsqKernels::Sse2:
#if defined(__SSE2__)
      return true;
#else
      return false;
#endif
    case WsqKernels::Avx2:
#if defined(WSQ_AVX2_KERNELS)
      return __builtin_cpu_supports("avx2") != 0;
#else
      return false;
#endif
  }
  return false;
}

WsqKernels wsq_resolve_kernels(WsqKernels kernels) {
  if (kernels == WsqKernels::Best) {
    if (wsq_kernels_available(WsqKernels::Avx2)) return WsqKernels::Avx2;
    return wsq_kernels_available(WsqKernels::Sse2) ? WsqKernels::Sse2 : WsqKernels::Scalar;
  }
  return wsq_kernels_available(kernels) ? kernels : WsqKernels::Scalar;
}

int wsq_decompose_using(WsqKernels kernels, float* fdata, int width, int height, const W_TREE* w_tree, int w_treelen,
                        const double* hifilt, int hisz, const double* lofilt, int losz, float* scratch) {
  switch (wsq_resolve_kernels(kernels)) {
#if defined(WSQ_AVX2_KERNELS)
    case WsqKernels::Avx2:
      return Decompose<Avx2Kernels>(fdata, scratch, width, height, w_tree, w_treelen, hifilt, hisz, lofilt, losz);
#endif
    case WsqKernels::Sse2:
      return Decompose<SimdKernels>(fdata, scratch, width, height, w_tree, w_treelen, hifilt, hisz, lofilt, losz);
    default:
      return Decompose<ScalarKernels>(fdata, scratch, width, height, w_tree, w_treelen, hifilt, hisz, lofilt, losz);
  }
}

int wsq_decompose(float* fdata, int width, int height, const W_TREE* w_tree, int w_treelen, const double* hifilt,
                  int hisz, const double* lofilt, int losz) {
  return wsq_decompose_using(WsqKernels::Best, fdata, width, height, w_tree, w_treelen, hifilt, hisz, lofilt, losz);
}

void build_synthesis_filters(DTT_TABLE* dtt, const float* lowHalf, const float* highHalf) {
  // The analysis low-pass taps become the 9-tap synthesis high-pass and the
  // analysis high-pass taps the 7-tap synthesis low-pass, with alternating signs.
  for (int c = 0; c < 5; ++c) {
    const float v = (c % 2 == 0 ? 1.0f : -1.0f) * lowHalf[c];
    dtt->hifilt[4 + c] = v;
    dtt->hifilt[4 - c] = v;
  }
  for (int c = 0; c < 4; ++c) {
    const float v = (c % 2 == 0 ? 1.0f : -1.0f) * highHalf[c];
    dtt->lofilt[3 + c] = v;
    dtt->lofilt[3 - c] = v;
  }
  dtt->hisz = 9;
  dtt->losz = 7;
}

int wsq_reconstruct_using(WsqKernels kernels, float* fdata, int width, int height, const W_TREE* w_tree,
                          int w_treelen, const DTT_TABLE* dtt, float* scratch) {
  switch (wsq_resolve_kernels(kernels)) {
#if defined(WSQ_AVX2_KERNELS)
    case WsqKernels::Avx2:
      return Reconstruct<Avx2Kernels>(fdata, scratch, width, height, w_tree, w_treelen, dtt);
#endif
    case WsqKernels::Sse2:
      return Reconstruct<SimdKernels>(fdata, scratch, width, height, w_tree, w_treelen, dtt);
    default:
      return Reconstruct<ScalarKernels>(fdata, scratch, width, height, w_tree, w_treelen, dtt);
  }
}

int wsq_reconstruct(float* fdata, int width, int height, const W_TREE* w_tree, int w_treelen,
                    const DTT_TABLE* dtt) {
  return wsq_reconstruct_using(WsqKernels::Best, fdata, width, height, w_tree, w_treelen, dtt);
}

namespace {

// Sum, least and greatest pixel.
struct PixelStats {
  uint64_t sum;  // wide: a 32-bit sum overflows above about 16.8 million pixels
  int low, high;
};

PixelStats StatsPlain(const uint8_t* data, int count) {
  PixelStats st{0, 255, 0};
  for (int i = 0; i < count; ++i) {
    st.sum += data[i];
    st.low = std::min<int>(st.low, data[i]);
    st.high = std::max<int>(st.high, data[i]);
  }
  return st;
}

void ConvertPlain(float* fip, const uint8_t* data, int count, float mean, float scale) {
  for (int i = 0; i < count; ++i) fip[i] = (static_cast<float>(data[i]) - mean) / scale;
}

#if defined(WSQ_AVX2_KERNELS)
// The same with AVX2: the integer results are exact, and each sample is one
// float subtraction and one division, as in ConvertPlain.
__attribute__((target("avx2"))) PixelStats StatsAvx2(const uint8_t* data, int count) {
  const __m256i zero = _mm256_setzero_si256();
  __m256i sums = zero;
  __m256i low = _mm256_set1_epi8(static_cast<char>(255));
  __m256i high = zero;
  int i = 0;
  for (; i + 32 <= count; i += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
    sums = _mm256_add_epi64(sums, _mm256_sad_epu8(v, zero));
    low = _mm256_min_epu8(low, v);
    high = _mm256_max_epu8(high, v);
  }
  alignas(32) uint64_t sumLanes[4];
  alignas(32) uint8_t lowLanes[32], highLanes[32];
  _mm256_store_si256(reinterpret_cast<__m256i*>(sumLanes), sums);
  _mm256_store_si256(reinterpret_cast<__m256i*>(lowLanes), low);
  _mm256_store_si256(reinterpret_cast<__m256i*>(highLanes), high);
  PixelStats st = StatsPlain(data + i, count - i);
  for (uint64_t lane : sumLanes) st.sum += lane;
  for (int l = 0; l < 32; ++l) {
    st.low = std::min<int>(st.low, lowLanes[l]);
    st.high = std::max<int>(st.high, highLanes[l]);
  }
  return st;
}

__attribute__((target("avx2"))) void ConvertAvx2(float* fip, const uint8_t* data, int count, float mean,
                                                 float scale) {
  const __m256 m = _mm256_set1_ps(mean);
  const __m256 s = _mm256_set1_ps(scale);
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i v = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(data + i)));
    _mm256_storeu_ps(fip + i, _mm256_div_ps(_mm256_sub_ps(_mm256_cvtepi32_ps(v), m), s));
  }
  ConvertPlain(fip + i, data + i, count - i, mean, scale);
}
#endif

}  // namespace

void conv_img_2_flt_using(WsqKernels kernels, float* fip, float* m_shift, float* r_scale, const uint8_t* data,
                          int num_pix) {
#if defined(WSQ_AVX2_KERNELS)
  const bool avx2 = wsq_resolve_kernels(kernels) == WsqKernels::Avx2;
  const PixelStats st = avx2 ? StatsAvx2(data, num_pix) : StatsPlain(data, num_pix);
#else
  static_cast<void>(kernels);
  const PixelStats st = StatsPlain(data, num_pix);
#endif
  const float mean = static_cast<float>(st.sum) / static_cast<float>(num_pix);
  const float lowDiff = mean - static_cast<float>(st.low);
  const float highDiff = static_cast<float>(st.high) - mean;
  const float scale = (lowDiff >= highDiff ? lowDiff : highDiff) / 128.0f;
  *m_shift = mean;
  *r_scale = scale;
  if (scale == 0.0f) {
    // A flat image: every sample is 0 / 0. The not-a-number samples make every
    // subband variance undefined, so no subband is coded.
    std::fill(fip, fip + num_pix, std::numeric_limits<float>::quiet_NaN());
    return;
  }
#if defined(WSQ_AVX2_KERNELS)
  if (avx2) return ConvertAvx2(fip, data, num_pix, mean, scale);
#endif
  ConvertPlain(fip, data, num_pix, mean, scale);
}

void conv_img_2_flt(float* fip, float* m_shift, float* r_scale, const uint8_t* data, int num_pix) {
  conv_img_2_flt_using(WsqKernels::Best, fip, m_shift, r_scale, data, num_pix);
}
