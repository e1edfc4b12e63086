/*
 * Builds, checks and frees the handle records that the exports work on, and carries finished
 * results out to a blob or into a target image. An export validates its handle first; only then
 * may ObjectOf or ImageOf be used on it.
 */
#include "src/api/export_frame.h"

#include <cstdlib>
#include <cstring>

#include "src/image/dib_image.h"
#include "src/image/safe_array_buffer.h"

HandleRecord* NewHandleRecord(HandleFamily family, void* object) {
  auto* h = new HandleRecord{};
  for (HandleItem& item : h->item) {
    item.tag = 0;
    item.one = 1;
  }
  h->item[0].first = kHandleKind;
  h->item[0].second = static_cast<uintptr_t>(family);
  SetObject(h, object);
  return h;
}

void FreeHandleRecord(HandleRecord* h) { delete h; }

uint32_t ValidateHandle(const HandleRecord* h, HandleFamily family, bool requireObject) {
  if (h == nullptr) return StatusBadArgument;
  if (h->item[0].tag != 0 || h->item[1].tag != 0 || h->item[0].first != kHandleKind ||
      h->item[0].second != static_cast<uintptr_t>(family))
    return StatusBadHandle;
  // With requireObject false, a record whose object is NULL still passes, which lets it be
  // destroyed.
  if (requireObject && ObjectOf(h) == nullptr) return StatusBadHandle;
  return StatusOk;
}

uint32_t CopyToBlob(DataBlob* output, const uint8_t* buffer, int32_t size) {
  // A negative size turns into a value above 0x7FFFFFFF in the cast, so OrvBlobAllocate refuses it
  // with StatusBadArgument.
  const uint32_t r = OrvBlobAllocate(output, static_cast<uint32_t>(size));
  if (IsFailure(r)) return r;
  if (size > 0 && buffer != nullptr) std::memcpy(output->data, buffer, static_cast<size_t>(size));
  return StatusOk;
}

// Pairs with the std::malloc the writers use; NULL is accepted.
void ReleaseWriterBuffer(uint8_t* buffer) { std::free(buffer); }

uint32_t LoadDerivedImage(HandleRecord* target, SafeArrayBuffer& pixels, int32_t width, int32_t height,
                          int32_t bitCount, DerivedTarget mode) {
  CDibImage* image = ImageOf(target);
  if (mode == DerivedTarget::Recreate) image->Create(width, height, bitCount, 1);
  void* data = nullptr;
  pixels.AccessData(&data);
  // The data pointer may be used only between AccessData and UnaccessData, so the load has to
  // finish in between.
  const int32_t loaded = image->LoadPixels(static_cast<const uint8_t*>(data), width, height, bitCount, 1);
  pixels.UnaccessData();
  return loaded != 0 ? StatusOk : StatusStoreFailed;
}
