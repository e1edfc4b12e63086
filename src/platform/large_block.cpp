#include "src/platform/large_block.h"

#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

void* AllocateLargeBlock(size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr size_t kHugePage = size_t{2} << 20;
  // Smaller blocks come from the heap, which keeps them mapped from one call
  // to the next; bigger ones the C library maps afresh every time.
  constexpr size_t kFreshlyMapped = size_t{32} << 20;
  if (bytes >= kFreshlyMapped && bytes <= SIZE_MAX - kHugePage) {
    const size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    if (void* p = std::aligned_alloc(kHugePage, rounded)) {
      madvise(p, rounded, MADV_HUGEPAGE);  // only advice: the block works without it
      return p;
    }
    return nullptr;
  }
#endif
  return std::malloc(bytes);
}
