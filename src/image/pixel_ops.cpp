#include "src/image/pixel_ops.h"

#include <algorithm>
#include <cstring>

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif

namespace {

void SwapRedBluePlain(uint8_t* dst, const uint8_t* src, size_t count) {
  const uint8_t* end = src + 3 * count;
  for (; src != end; src += 3, dst += 3) {
    const uint8_t first = src[0];
    dst[0] = src[2];
    dst[1] = src[1];
    dst[2] = first;
  }
}

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#define ORV_HAVE_SIMD_SWAP 1

typedef uint8_t Bytes16 __attribute__((vector_size(16)));

// Sixteen pixels (48 bytes, three vectors) a step: every output vector is
// gathered from the one or two input vectors its bytes come from, so every
// byte is loaded and stored once. kStream: the stores bypass the caches
// (for images much larger than them), from the first pixel whose output is
// 16-byte aligned on. The same body is compiled for SSSE3 and for AVX2,
// whose three-operand forms save the register copies.
template <bool kStream>
__attribute__((always_inline)) inline void SwapRedBlue16(uint8_t* dst, const uint8_t* src, size_t count) {
  size_t i = 0;
  if (kStream) {
    // 3 x 11 = 1 (mod 16): the pixels to skip so that 3i + dst = 0 (mod 16).
    const size_t misalignment = (16 - (reinterpret_cast<uintptr_t>(dst) & 15)) & 15;
    i = std::min(count, misalignment * 11 % 16);
    SwapRedBluePlain(dst, src, i);
  }
  for (; i + 16 <= count; i += 16) {
    const uint8_t* s = src + 3 * i;
    uint8_t* d = dst + 3 * i;
    Bytes16 v0, v1, v2;
    std::memcpy(&v0, s, 16);
    std::memcpy(&v1, s + 16, 16);
    std::memcpy(&v2, s + 32, 16);
    const Bytes16 o0 = __builtin_shufflevector(v0, v1, 2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 17);
    const Bytes16 a = __builtin_shufflevector(v0, v1, 16, 15, 20, 19, 18, 23, 22, 21, 26, 25, 24, 29, 28, 27, 0, 31);
    const Bytes16 o1 = __builtin_shufflevector(a, v2, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 15);
    const Bytes16 o2 = __builtin_shufflevector(v1, v2, 14, 19, 18, 17, 22, 21, 20, 25, 24, 23, 28, 27, 26, 31, 30, 29);
    if (kStream) {
      _mm_stream_si128(reinterpret_cast<__m128i*>(d), reinterpret_cast<const __m128i&>(o0));
      _mm_stream_si128(reinterpret_cast<__m128i*>(d + 16), reinterpret_cast<const __m128i&>(o1));
      _mm_stream_si128(reinterpret_cast<__m128i*>(d + 32), reinterpret_cast<const __m128i&>(o2));
    } else {
      std::memcpy(d, &o0, 16);
      std::memcpy(d + 16, &o1, 16);
      std::memcpy(d + 32, &o2, 16);
    }
  }
  SwapRedBluePlain(dst + 3 * i, src + 3 * i, count - i);
}

__attribute__((target("ssse3"))) void SwapRedBlueSsse3(uint8_t* dst, const uint8_t* src, size_t count, bool stream) {
  if (stream) {
    SwapRedBlue16<true>(dst, src, count);
  } else {
    SwapRedBlue16<false>(dst, src, count);
  }
}

__attribute__((target("avx2"))) void SwapRedBlueAvx2(uint8_t* dst, const uint8_t* src, size_t count, bool stream) {
  if (stream) {
    SwapRedBlue16<true>(dst, src, count);
  } else {
    SwapRedBlue16<false>(dst, src, count);
  }
}

void FinishStreaming() { _mm_sfence(); }

#endif

void SwapRedBluePlainForm(uint8_t* dst, const uint8_t* src, size_t count, bool) { SwapRedBluePlain(dst, src, count); }

#ifndef ORV_HAVE_SIMD_SWAP
void FinishStreaming() {}
#endif

using SwapFunction = void (*)(uint8_t*, const uint8_t*, size_t, bool);

SwapFunction ChooseSwap() {
#ifdef ORV_HAVE_SIMD_SWAP
  if (__builtin_cpu_supports("avx2")) return SwapRedBlueAvx2;
  if (__builtin_cpu_supports("ssse3")) return SwapRedBlueSsse3;
#endif
  return SwapRedBluePlainForm;
}

// Above this many bytes a copy runs past the caches, and its stores are
// better made straight to memory.
constexpr size_t kStreamBytes = size_t{8} << 20;

}  // namespace

void SwapRedBlueRows(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* src, ptrdiff_t srcStride, size_t count,
                     size_t rows, bool streamLarge) {
  static const SwapFunction swap = ChooseSwap();
  const bool stream = streamLarge && 3 * count * rows > kStreamBytes;
  for (size_t r = 0; r < rows; ++r)
    swap(dst + static_cast<ptrdiff_t>(r) * dstStride, src + static_cast<ptrdiff_t>(r) * srcStride, count, stream);
  if (stream) FinishStreaming();
}

void CopyTopDownRows(uint8_t* dst, const uint8_t* store, size_t count, size_t rows, size_t bytesPerPixel) {
  const size_t rowBytes = bytesPerPixel * count;
  const size_t stride = (rowBytes + 3) / 4 * 4;
  if (rowBytes == 0 || rows == 0) return;
  const uint8_t* bottom = store + (rows - 1) * stride;  // the top row
  if (bytesPerPixel == 3) {
    SwapRedBlueRows(dst, static_cast<ptrdiff_t>(rowBytes), bottom, -static_cast<ptrdiff_t>(stride), count, rows, false);
    return;
  }
  for (size_t i = 0; i < rows; ++i) std::memcpy(dst + i * rowBytes, bottom - i * stride, rowBytes);
}

std::vector<SwapRedBlueKernel> SwapRedBlueKernels() {
  std::vector<SwapRedBlueKernel> kernels{{"plain", SwapRedBluePlainForm}};
#ifdef ORV_HAVE_SIMD_SWAP
  if (__builtin_cpu_supports("ssse3")) kernels.push_back({"ssse3", SwapRedBlueSsse3});
  if (__builtin_cpu_supports("avx2")) kernels.push_back({"avx2", SwapRedBlueAvx2});
#endif
  return kernels;
}
