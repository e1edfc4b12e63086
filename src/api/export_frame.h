// The export frame: handle records, their validation, the guard that turns
// exceptions into status codes, and the memory-writer and file-writer
// patterns that every writer export runs on.
#pragma once

#include <cstdint>
#include <exception>
#include <new>

#include "include/orvimage.h"

class CDibImage;
class SafeArrayBuffer;

constexpr bool IsFailure(uint32_t code) { return (code & 0xC0000000u) == 0xC0000000u; }

// Family marks kept in the first item's second value, so that each family's
// validation refuses the other family's handles.
enum class HandleFamily : uintptr_t { Image = 0x494D4147u, Video = 0x56494445u };

constexpr uintptr_t kHandleKind = 2;

// A new record with tags 0, ones 1, kind 2, the family mark and object.
// Throws std::bad_alloc.
HandleRecord* NewHandleRecord(HandleFamily family, void* object);
void FreeHandleRecord(HandleRecord* h);

// StatusBadArgument for NULL, StatusBadHandle for a wrong tag, kind, family
// or (when requireObject) a NULL object, else StatusOk.
uint32_t ValidateHandle(const HandleRecord* h, HandleFamily family, bool requireObject = true);
inline uint32_t ValidateImageHandle(const HandleRecord* h) { return ValidateHandle(h, HandleFamily::Image); }

inline void* ObjectOf(const HandleRecord* h) { return reinterpret_cast<void*>(h->item[1].second); }
inline CDibImage* ImageOf(const HandleRecord* h) { return static_cast<CDibImage*>(ObjectOf(h)); }
inline void SetObject(HandleRecord* h, void* object) { h->item[1].second = reinterpret_cast<uintptr_t>(object); }

// Loads a derived image, built completely in pixels (width x height at
// bitCount, top row first) before the target is touched, into the target's
// image; so the source may be the target, and a refused operation leaves the
// target as it was. The derived pixels arrive through a SafeArrayBuffer.
// Recreate makes the target a new image first (scaled, rotated and cropped
// copies); KeepWhenSameShape keeps its header and properties when width,
// height and bit count match (brightness, contrast, token). StatusOk, or
// StatusStoreFailed when the load fails.
enum class DerivedTarget { Recreate, KeepWhenSameShape };
uint32_t LoadDerivedImage(HandleRecord* target, SafeArrayBuffer& pixels, int32_t width, int32_t height,
                          int32_t bitCount, DerivedTarget mode);

// Runs an image export's body; any exception becomes StatusException.
template <typename Body>
uint32_t GuardImageExport(Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return StatusException;
  }
}

// Memory-writer pattern. write(uint8_t** buffer, int32_t* size) returns
// non-zero on success with a std::malloc buffer of size bytes. On failure the
// blob is released once through OrvBlobRelease and failureCode returned; a
// failing OrvBlobAllocate's code is returned unchanged.
uint32_t CopyToBlob(DataBlob* output, const uint8_t* buffer, int32_t size);
void ReleaseWriterBuffer(uint8_t* buffer);

template <typename Write>
uint32_t WriteToBlob(DataBlob* output, uint32_t failureCode, Write&& write) {
  uint8_t* buffer = nullptr;
  int32_t size = 0;
  int32_t ok = 0;
  try {
    ok = write(&buffer, &size) ? 1 : 0;
  } catch (...) {
    ReleaseWriterBuffer(buffer);
    throw;
  }
  if (ok == 0 || size < 0) {
    ReleaseWriterBuffer(buffer);
    OrvBlobRelease(output);
    return failureCode;
  }
  const uint32_t r = CopyToBlob(output, buffer, size);
  ReleaseWriterBuffer(buffer);
  return r;
}

// File-writer pattern: a result > 0 is success.
template <typename Write>
uint32_t WriteToFile(uint32_t failureCode, Write&& write) {
  return static_cast<int32_t>(write()) > 0 ? StatusOk : failureCode;
}
