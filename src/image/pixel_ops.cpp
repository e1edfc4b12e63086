#include "src/image/pixel_ops.h"

#include <cstring>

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
#define ORV_HAVE_SSSE3_SWAP 1

typedef uint8_t Bytes16 __attribute__((vector_size(16)));

// Five pixels (15 bytes) of every 16 loaded, through one byte shuffle.
__attribute__((target("ssse3"))) void SwapRedBlueSsse3(uint8_t* dst, const uint8_t* src, size_t count) {
  size_t i = 0;
  // Each step reads 16 bytes and writes 16, of which the last belongs to the next
  // pixel and is rewritten by the next step; stop while 16 bytes remain on both sides.
  for (; i + 6 <= count; i += 5) {
    Bytes16 v;
    std::memcpy(&v, src + 3 * i, 16);
    const Bytes16 out = __builtin_shufflevector(v, v, 2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    std::memcpy(dst + 3 * i, &out, 16);
  }
  SwapRedBluePlain(dst + 3 * i, src + 3 * i, count - i);
}

#endif

}  // namespace

void SwapRedBlueRow(uint8_t* dst, const uint8_t* src, size_t count) {
#ifdef ORV_HAVE_SSSE3_SWAP
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  if (ssse3) {
    SwapRedBlueSsse3(dst, src, count);
    return;
  }
#endif
  SwapRedBluePlain(dst, src, count);
}
