#include "src/token/token_grey_spline.h"

#include <cstring>

#include "src/token/token_kernels.h"

namespace {

constexpr int kLanes = GreySplineBatch::kLanes;

// One sample at a time, as the formula reads.
void GreySplinePlain(const GreySplineBatch& b) {
  for (int k = 0; k < kLanes; ++k) {
    float wx[4];
    float wy[4];
    for (int t = 0; t < 4; ++t) {
      wx[t] = CubicBSplineWeight(b.fx[k] - static_cast<float>(t - 1));
      wy[t] = CubicBSplineWeight(static_cast<float>(t - 1) - b.fy[k]);
    }
    float sum = 0.0f;
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i)
        sum = static_cast<float>(sum + static_cast<double>(wy[j] * wx[i]) * b.corner[k][j * b.stride + i]);
    *b.out[k] = static_cast<uint8_t>(TruncToInt32(sum));
  }
}

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#define ORV_HAVE_SIMD_SPLINE 1

// The helpers below pass eight-lane vectors by value; they are always
// inlined, so the calling convention the warning is about never applies.
#pragma GCC diagnostic ignored "-Wpsabi"

// The eight samples side by side, one in each lane: the same operations in
// the same order, so the same roundings, as the plain form.
typedef float F8 __attribute__((vector_size(32)));
typedef double D8 __attribute__((vector_size(64)));
typedef uint32_t U8 __attribute__((vector_size(32)));

__attribute__((always_inline)) inline D8 Wide(F8 v) { return __builtin_convertvector(v, D8); }

__attribute__((always_inline)) inline F8 Cube(F8 t) {
  const F8 zero = {};
  return t > zero ? t * (t * t) : zero;
}

__attribute__((always_inline)) inline F8 Weight(F8 x) {
  const D8 sum = Wide(Cube(x + 2.0f)) - 4.0 * Wide(Cube(x + 1.0f)) + 6.0 * Wide(Cube(x)) - 4.0 * Wide(Cube(x - 1.0f));
  return __builtin_convertvector(sum * static_cast<double>(1.0f / 6.0f), F8);
}

__attribute__((always_inline)) inline void GreySplineLanes(const GreySplineBatch& b) {
  F8 fx;
  F8 fy;
  std::memcpy(&fx, b.fx, sizeof fx);
  std::memcpy(&fy, b.fy, sizeof fy);
  F8 wx[4];
  F8 wy[4];
  for (int t = 0; t < 4; ++t) {
    wx[t] = Weight(fx - static_cast<float>(t - 1));
    wy[t] = Weight(static_cast<float>(t - 1) - fy);
  }
  F8 sum = {};
  for (int j = 0; j < 4; ++j) {
    // The four pixels of row j of each sample, one little-endian word a lane.
    U8 row;
    for (int k = 0; k < kLanes; ++k) {
      uint32_t v;
      std::memcpy(&v, b.corner[k] + j * b.stride, 4);
      row[k] = v;
    }
    for (int i = 0; i < 4; ++i) {
      const D8 px = __builtin_convertvector((row >> (8 * i)) & 255u, D8);
      sum = __builtin_convertvector(Wide(sum) + Wide(wy[j] * wx[i]) * px, F8);
    }
  }
  for (int k = 0; k < kLanes; ++k) *b.out[k] = static_cast<uint8_t>(TruncToInt32(sum[k]));
}

void GreySplineSse2(const GreySplineBatch& b) { GreySplineLanes(b); }

__attribute__((target("avx2"))) void GreySplineAvx2(const GreySplineBatch& b) { GreySplineLanes(b); }

#endif

}  // namespace

GreySplineFunction ChosenGreySpline() {
#ifdef ORV_HAVE_SIMD_SPLINE
  static const GreySplineFunction chosen = __builtin_cpu_supports("avx2") ? GreySplineAvx2 : GreySplineSse2;
  return chosen;
#else
  return GreySplinePlain;
#endif
}

std::vector<GreySplineForm> GreySplineForms() {
  std::vector<GreySplineForm> forms{{"plain", GreySplinePlain}};
#ifdef ORV_HAVE_SIMD_SPLINE
  forms.push_back({"sse2", GreySplineSse2});
  if (__builtin_cpu_supports("avx2")) forms.push_back({"avx2", GreySplineAvx2});
#endif
  return forms;
}
