// OrvCommon: gives data blobs their memory and takes it back.
#include <cstdlib>

#include "include/orvimage.h"

extern "C" {

ORV_API uint32_t ORV_CALL OrvBlobAllocate(DataBlob* blob, uint32_t size) {
  if (blob == nullptr || size > 0x7FFFFFFFu) return StatusBadArgument;
  // What the blob held before is not touched: callers may pass a blob that
  // was never initialised.
  // One byte more than asked, so that a zero-byte block is still a block.
  auto* block = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size) + 1));
  if (block == nullptr) return StatusException;
  blob->data = block;
  blob->length = static_cast<int32_t>(size);
  return StatusOk;
}

ORV_API uint32_t ORV_CALL OrvBlobRelease(DataBlob* blob) {
  if (blob == nullptr) return StatusBadArgument;
  std::free(blob->data);
  blob->data = nullptr;
  blob->length = 0;
  return StatusOk;
}

}  // extern "C"
