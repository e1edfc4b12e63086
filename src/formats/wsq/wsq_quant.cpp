// Subband variances, bit allocation, the scalar quantiser, block sizes and
// dequantisation. The arithmetic keeps the single-precision roundings of the
// reference encoder at each step, so that bin widths agree with it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "src/formats/wsq/wsq.h"
#include "src/platform/large_block.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define WSQ_AVX2_QUANTISER 1
#endif

static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<double>::is_iec559,
              "the bit allocation relies on IEEE infinities and not-a-numbers");

namespace {

constexpr float kVarianceThreshold = 1.01f;
constexpr double kZeroBinRatio = 1.2;  // in double, as the reference encoder multiplies

// Weights A_k of the bit allocation (1 below subband 52).
float Weight(int k) {
  static const float kHigh[8] = {1.32f, 1.08f, 1.42f, 1.08f, 1.32f, 1.42f, 1.08f, 1.08f};
  return k >= 52 && k < 60 ? kHigh[k - 52] : 1.0f;
}

// Fraction of the image a subband covers, 1 / m_k.
float AreaFraction(int k) { return k < 4 ? 1.0f / 1024.0f : k < 51 ? 1.0f / 256.0f : 1.0f / 16.0f; }

// Unbiased sample variance over a window of fip. Fewer than two samples give
// 0 / 0 in the reference encoder, not-a-number here too.
float WindowVariance(const float* fip, int width, int x0, int y0, int lenx, int leny) {
  const int n = lenx * leny;
  if (lenx < 1 || leny < 1 || n < 2) return std::numeric_limits<float>::quiet_NaN();
  float s = 0.0f;
  float ss = 0.0f;
  for (int y = y0; y < y0 + leny; ++y) {
    const float* row = fip + static_cast<size_t>(y) * width;
    for (int x = x0; x < x0 + lenx; ++x) {
      s += row[x];
      ss += row[x] * row[x];
    }
  }
  const float s2 = (s * s) / static_cast<float>(n);
  return static_cast<float>(static_cast<double>(ss - s2) / (static_cast<double>(n) - 1.0));
}

// The central window the variance is normally taken over (fingerprint cards
// have blank borders).
float CroppedVariance(const float* fip, int width, const Q_TREE& q) {
  return WindowVariance(fip, width, q.x + q.lenx / 8, q.y + (9 * q.leny) / 32, (3 * q.lenx) / 4, (7 * q.leny) / 16);
}

// Quantiser index of a; out-of-range values saturate (16-bit coefficients).
int16_t QuantIndex(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<int16_t>(std::clamp(v, -32767.0, 32767.0));
}

// The indices of n samples with zero-bin half-width zb and bin width bin:
// 0 within [-zb, zb], else (a -+ zb) / bin in float, then +-1 in double.
void QuantiseScalar(const float* a, int n, float zb, float bin, int16_t* out) {
  for (int i = 0; i < n; ++i) {
    const float v = a[i];
    if (-zb <= v && v <= zb)
      out[i] = 0;
    else if (v > zb)
      out[i] = QuantIndex(static_cast<double>((v - zb) / bin) + 1.0);
    else
      out[i] = QuantIndex(static_cast<double>((v + zb) / bin) - 1.0);
  }
}

#if defined(__SSE2__)
// Both branches for four samples, then the choice: the same roundings as
// QuantiseScalar (float quotient, double sum, clamp, truncation toward zero).
// Four indices as 32-bit integers.
inline __m128i QuantiseFour(__m128 v, __m128 zb, __m128 nzb, __m128 bin) {
  const __m128 zero = _mm_and_ps(_mm_cmple_ps(nzb, v), _mm_cmple_ps(v, zb));
  const __m128 above = _mm_cmpgt_ps(v, zb);
  const __m128 up = _mm_div_ps(_mm_sub_ps(v, zb), bin);
  const __m128 down = _mm_div_ps(_mm_add_ps(v, zb), bin);
  const __m128d one = _mm_set1_pd(1.0);
  const __m128d lo = _mm_set1_pd(-32767.0);
  const __m128d hi = _mm_set1_pd(32767.0);
  auto pick = [&](__m128 u, __m128 d, __m128 a) {
    const __m128d pu = _mm_add_pd(_mm_cvtps_pd(u), one);
    const __m128d pd = _mm_sub_pd(_mm_cvtps_pd(d), one);
    const __m128d am = _mm_castsi128_pd(_mm_unpacklo_epi32(_mm_castps_si128(a), _mm_castps_si128(a)));
    __m128d r = _mm_or_pd(_mm_and_pd(am, pu), _mm_andnot_pd(am, pd));
    r = _mm_and_pd(r, _mm_cmpord_pd(r, r));  // not-a-number gives 0
    return _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(r, lo), hi));
  };
  const __m128i low = pick(up, down, above);
  const __m128i high = pick(_mm_movehl_ps(up, up), _mm_movehl_ps(down, down), _mm_movehl_ps(above, above));
  const __m128i both = _mm_unpacklo_epi64(low, high);
  return _mm_andnot_si128(_mm_castps_si128(zero), both);
}

void QuantiseSse2(const float* a, int n, float zb, float bin, int16_t* out) {
  const __m128 z = _mm_set1_ps(zb);
  const __m128 nz = _mm_set1_ps(-zb);
  const __m128 b = _mm_set1_ps(bin);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i first = QuantiseFour(_mm_loadu_ps(a + i), z, nz, b);
    const __m128i second = QuantiseFour(_mm_loadu_ps(a + i + 4), z, nz, b);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(first, second));
  }
  QuantiseScalar(a + i, n - i, zb, bin, out + i);
}
#endif

#if defined(WSQ_AVX2_QUANTISER)
// QuantiseSse2 with eight samples an instruction, sixteen a step.
__attribute__((target("avx2"))) void QuantiseAvx2(const float* a, int n, float zb, float bin, int16_t* out) {
  const __m256 z = _mm256_set1_ps(zb);
  const __m256 nz = _mm256_set1_ps(-zb);
  const __m256 b = _mm256_set1_ps(bin);
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d lo = _mm256_set1_pd(-32767.0);
  const __m256d hi = _mm256_set1_pd(32767.0);
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    __m256i indices[2];
    for (int g = 0; g < 2; ++g) {
      const __m256 v = _mm256_loadu_ps(a + i + 8 * g);
      const __m256 zero = _mm256_and_ps(_mm256_cmp_ps(nz, v, _CMP_LE_OQ), _mm256_cmp_ps(v, z, _CMP_LE_OQ));
      const __m256 above = _mm256_cmp_ps(v, z, _CMP_GT_OQ);
      const __m256 up = _mm256_div_ps(_mm256_sub_ps(v, z), b);
      const __m256 down = _mm256_div_ps(_mm256_add_ps(v, z), b);
      __m128i half[2];
      for (int h = 0; h < 2; ++h) {
        const __m128 u = h == 0 ? _mm256_castps256_ps128(up) : _mm256_extractf128_ps(up, 1);
        const __m128 d = h == 0 ? _mm256_castps256_ps128(down) : _mm256_extractf128_ps(down, 1);
        const __m128 m = h == 0 ? _mm256_castps256_ps128(above) : _mm256_extractf128_ps(above, 1);
        const __m256d pu = _mm256_add_pd(_mm256_cvtps_pd(u), one);
        const __m256d pd = _mm256_sub_pd(_mm256_cvtps_pd(d), one);
        __m256d r = _mm256_blendv_pd(pd, pu, _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm_castps_si128(m))));
        r = _mm256_and_pd(r, _mm256_cmp_pd(r, r, _CMP_ORD_Q));  // not-a-number gives 0
        half[h] = _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(r, lo), hi));
      }
      const __m256i both = _mm256_inserti128_si256(_mm256_castsi128_si256(half[0]), half[1], 1);
      indices[g] = _mm256_andnot_si256(_mm256_castps_si256(zero), both);
    }
    // packs works within 128-bit halves; the permute puts the lanes back in order.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                        _mm256_permute4x64_epi64(_mm256_packs_epi32(indices[0], indices[1]), 0xD8));
  }
  QuantiseScalar(a + i, n - i, zb, bin, out + i);
}
#endif

using QuantiseRow = void (*)(const float*, int, float, float, int16_t*);

QuantiseRow QuantiserFor(WsqKernels kernels) {
  switch (wsq_resolve_kernels(kernels)) {
#if defined(WSQ_AVX2_QUANTISER)
    case WsqKernels::Avx2:
      return QuantiseAvx2;
#endif
#if defined(__SSE2__)
    case WsqKernels::Sse2:
      return QuantiseSse2;
#endif
    default:
      return QuantiseScalar;
  }
}

}  // namespace

void variance(QUANT_VALS* quant_vals, const Q_TREE* q_tree, int q_treelen, const float* fip, int width, int) {
  if (q_treelen < Q_TREELEN) return;
  float vsum = 0.0f;
  for (int k = 0; k < 4; ++k) {
    quant_vals->var[k] = CroppedVariance(fip, width, q_tree[k]);
    vsum += quant_vals->var[k];
  }
  // A not-a-number sum fails this test, as it does in the reference encoder.
  const bool whole = vsum < 20000.0f;
  for (int k = whole ? 0 : 4; k < NUM_SUBBANDS; ++k) {
    const Q_TREE& q = q_tree[k];
    quant_vals->var[k] = whole ? WindowVariance(fip, width, q.x, q.y, q.lenx, q.leny) : CroppedVariance(fip, width, q);
  }
}

int wsq_quantize(int16_t** osip, int* ocmp_siz, QUANT_VALS* quant_vals, const Q_TREE* q_tree, int q_treelen,
                 const float* fip, int width, int height) {
  return wsq_quantize_using(WsqKernels::Best, osip, ocmp_siz, quant_vals, q_tree, q_treelen, fip, width, height);
}

int wsq_quantize_using(WsqKernels kernels, int16_t** osip, int* ocmp_siz, QUANT_VALS* quant_vals, const Q_TREE* q_tree,
                       int q_treelen, const float* fip, int width, int height) {
  if (q_treelen < Q_TREELEN) return -1;
  QUANT_VALS& qv = *quant_vals;
  // K0: the subbands whose variance reaches the threshold (a not-a-number
  // variance does not), with their relative bin widths Q'.
  bool inK0[NUM_SUBBANDS] = {};
  bool inK[NUM_SUBBANDS] = {};
  float sigma[NUM_SUBBANDS] = {};
  for (int k = 0; k < Q_TREELEN; ++k) qv.qbss_t[k] = qv.qbss[k] = qv.qzbs[k] = 0.0f;
  for (int k = 0; k < NUM_SUBBANDS; ++k) {
    if (!(qv.var[k] >= kVarianceThreshold)) continue;
    inK0[k] = inK[k] = true;
    qv.qbss_t[k] = k < 4 ? 1.0f
                         : static_cast<float>(10.0 / static_cast<double>(
                                                         Weight(k) * static_cast<float>(std::log(static_cast<double>(qv.var[k])))));
    sigma[k] = static_cast<float>(std::sqrt(static_cast<double>(qv.var[k])));
  }
  // Drop the subbands that would get a non-positive bit rate until none is
  // left; an empty set gives an infinite level (every bin width 0).
  float q = std::numeric_limits<float>::infinity();
  for (;;) {
    float s = 0.0f;
    float p = 1.0f;
    for (int k = 0; k < NUM_SUBBANDS; ++k) {
      if (!inK[k]) continue;
      s += AreaFraction(k);
      p = static_cast<float>(static_cast<double>(p) * std::pow(static_cast<double>(sigma[k] / qv.qbss_t[k]),
                                                               static_cast<double>(AreaFraction(k))));
    }
    if (s == 0.0f) {
      q = std::numeric_limits<float>::infinity();
      break;
    }
    q = static_cast<float>((std::pow(2.0, static_cast<double>(qv.r / s) - 1.0) / 2.5) /
                           std::pow(static_cast<double>(p), 1.0 / static_cast<double>(s)));
    bool dropped = false;
    for (int k = 0; k < NUM_SUBBANDS; ++k) {
      if (inK[k] && static_cast<double>(qv.qbss_t[k] / q) >= 5.0 * static_cast<double>(sigma[k])) {
        inK[k] = false;
        dropped = true;
      }
    }
    if (!dropped) break;
  }
  qv.q = q;
  // Every subband of K0 keeps a width from the final level, also those dropped.
  int count = 0;
  for (int k = 0; k < NUM_SUBBANDS; ++k) {
    if (!inK0[k] || std::isinf(q)) continue;
    qv.qbss[k] = qv.qbss_t[k] / q;
    qv.qzbs[k] = static_cast<float>(kZeroBinRatio * static_cast<double>(qv.qbss[k]));
    if (qv.qbss[k] != 0.0f) count += q_tree[k].lenx * q_tree[k].leny;
  }
  const size_t sipSize = sizeof(int16_t) * std::max<size_t>(1, static_cast<size_t>(width) * height);
  auto* sip = static_cast<int16_t*>(AllocateLargeBlock(sipSize));
  if (sip == nullptr) {
    std::fprintf(stderr, "ERROR : wsq_quantize : malloc : sip\n");
    return -90;
  }
  const QuantiseRow quantise = QuantiserFor(kernels);
  int16_t* out = sip;
  for (int k = 0; k < NUM_SUBBANDS; ++k) {
    const float bin = qv.qbss[k];
    if (bin == 0.0f) continue;
    const float zb = static_cast<float>(static_cast<double>(qv.qzbs[k]) / 2.0);
    const Q_TREE& t = q_tree[k];
    if (t.lenx < 1) continue;
    for (int y = t.y; y < t.y + t.leny; ++y) {
      quantise(fip + static_cast<size_t>(y) * width + t.x, t.lenx, zb, bin, out);
      out += t.lenx;
    }
  }
  *osip = sip;
  *ocmp_siz = count;
  return 0;
}

void quant_block_sizes(int* oqsize1, int* oqsize2, int* oqsize3, const QUANT_VALS* quant_vals,
                       const W_TREE* w_tree, int w_treelen, const Q_TREE* q_tree, int q_treelen) {
  if (w_treelen < W_TREELEN || q_treelen < Q_TREELEN) return;
  int size1 = w_tree[14].lenx * w_tree[14].leny;
  int size2 = w_tree[5].leny * w_tree[1].lenx + w_tree[4].lenx * w_tree[4].leny;
  int size3 = w_tree[2].lenx * w_tree[2].leny + w_tree[3].lenx * w_tree[3].leny;
  for (int k = 0; k < NUM_SUBBANDS; ++k) {
    if (quant_vals->qbss[k] != 0.0f) continue;
    const int area = q_tree[k].lenx * q_tree[k].leny;
    (k < STRT_SUBBAND_2 ? size1 : k < STRT_SUBBAND_3 ? size2 : size3) -= area;
  }
  *oqsize1 = size1;
  *oqsize2 = size2;
  *oqsize3 = size3;
}

int unquantize(float* fip, const DQT_TABLE* dqt, const Q_TREE* q_tree, int q_treelen, const int16_t* sip,
               int count, int width, int height) {
  if (dqt == nullptr || dqt->defined == 0) {
    std::fprintf(stderr, "ERROR: unquantize : quantization table parameters not defined!\n");
    return -92;
  }
  if (q_treelen < Q_TREELEN) return -92;
  std::fill(fip, fip + static_cast<size_t>(width) * height, 0.0f);
  const float c = dqt->bin_center;
  int used = 0;
  for (int k = 0; k < NUM_SUBBANDS; ++k) {
    const float bin = dqt->q_bin[k];
    if (bin == 0.0f) continue;
    const double halfZero = static_cast<double>(dqt->z_bin[k]) / 2.0;
    const Q_TREE& t = q_tree[k];
    for (int y = t.y; y < t.y + t.leny; ++y) {
      float* row = fip + static_cast<size_t>(y) * width;
      for (int x = t.x; x < t.x + t.lenx; ++x) {
        // Coefficients the stream did not carry count as 0.
        const int p = used < count ? sip[used] : 0;
        ++used;
        if (p > 0)
          row[x] = static_cast<float>(static_cast<double>(bin * (static_cast<float>(p) - c)) + halfZero);
        else if (p < 0)
          row[x] = static_cast<float>(static_cast<double>(bin * (static_cast<float>(p) + c)) - halfZero);
      }
    }
  }
  return 0;
}
