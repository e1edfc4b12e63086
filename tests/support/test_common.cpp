/*
 * Implements the blob calls on malloc and free, with one shared state that counts each call,
 * failed ones included, and can force allocation to fail. A reset clears the counters and the
 * forced failure but frees no blob.
 */
#include "tests/support/test_common.h"

#include <cstdlib>

#include "include/orvimage.h"

TestCommonState& TestCommon() {
  static TestCommonState state;
  return state;
}

void ResetTestCommon() { TestCommon() = TestCommonState{}; }

extern "C" {

uint32_t ORV_CALL OrvBlobAllocate(DataBlob* blob, uint32_t size) {
  ++TestCommon().allocateCalls;
  if (TestCommon().failAllocationWith != 0) return TestCommon().failAllocationWith;
  if (blob == nullptr) return StatusBadArgument;
  // The extra byte keeps a zero size from giving malloc(0), which may return NULL.
  blob->data = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size) + 1));
  if (blob->data == nullptr) return StatusException;
  blob->length = static_cast<int32_t>(size);
  return StatusOk;
}

uint32_t ORV_CALL OrvBlobRelease(DataBlob* blob) {
  ++TestCommon().releaseCalls;
  if (blob == nullptr) return StatusBadArgument;
  std::free(blob->data);
  blob->data = nullptr;
  blob->length = 0;
  return StatusOk;
}

}  // extern "C"
