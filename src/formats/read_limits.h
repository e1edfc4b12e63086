// Bounds that readers apply to sizes declared by their input before they
// allocate for it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "src/image/dib_image.h"

// Largest pixel store a reader creates, and most pixels an image it reads
// may declare. Fuzzing builds use far smaller bounds, which also cap the WSQ
// and JPEG 2000 decoders there: a header declaring a huge picture would only
// exhaust the fuzzer's memory and slow its search down.
//
// The JPEG 2000 decoder refuses images declaring more than
// kMaxDecodedSamples samples, summed over all components, before OpenJPEG
// allocates anything for them (it holds every sample as 32 bits); the WSQ
// decoder refuses frames of more than kWsqMaxDecodePixels pixels.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
constexpr int64_t kMaxReadStoreBytes = int64_t{1} << 28;
constexpr int64_t kMaxReadPixels = int64_t{1} << 22;
constexpr uint64_t kMaxDecodedSamples = kMaxReadPixels;
constexpr int64_t kWsqMaxDecodePixels = kMaxReadPixels;
#else
constexpr int64_t kMaxReadStoreBytes = INT32_MAX;
constexpr int64_t kMaxReadPixels = int64_t{INT32_MAX} * INT32_MAX;  // only the store bounds it
constexpr uint64_t kMaxDecodedSamples = uint64_t{1} << 27;
constexpr int64_t kWsqMaxDecodePixels = int64_t{1} << 27;
#endif

// Largest file read whole (ReadWholeFile): the largest memory input, whose
// length is an int32_t.
constexpr size_t kMaxWholeFileBytes = INT32_MAX;

// True when a width x height image of this bit count has at most
// kMaxReadPixels pixels and a store of at most kMaxReadStoreBytes; width and
// height must be at least 1.
[[nodiscard]] inline bool StoreFits(int64_t width, int64_t height, int32_t bitCount) {
  if (width < 1 || height < 1 || width > INT32_MAX || height > INT32_MAX) return false;
  if (width * height > kMaxReadPixels) return false;
  const int64_t stride = StrideFor(width, bitCount);  // at most 4 x 2^31 + 3
  return stride <= kMaxReadStoreBytes / height;
}
