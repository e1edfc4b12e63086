// WSQ writer exports.
#include "src/api/export_frame.h"
#include "src/image/dib_image.h"

extern "C" {

// The ratio is handed to the writer unchecked. As in the other memory writers, the finished bytes
// are copied into a block owned by the blob.
ORV_API uint32_t ORV_CALL OrvWriteWsqMemory(HandleRecord* h, DataBlob* output, float ratio) {
  return GuardImageExport([&]() -> uint32_t {
    if (output == nullptr) return StatusBadArgument;
    if (const uint32_t s = ValidateImageHandle(h); IsFailure(s)) return s;
    return WriteToBlob(output, StatusWsqFailed, [&](uint8_t** buffer, int32_t* size) {
      return ImageOf(h)->WriteWsqMemory(buffer, size, ratio);
    });
  });
}

ORV_API uint32_t ORV_CALL OrvWriteWsqFileA(HandleRecord* h, const char* path, float ratio) {
  return GuardImageExport([&]() -> uint32_t {
    if (path == nullptr) return StatusBadArgument;
    if (const uint32_t s = ValidateImageHandle(h); IsFailure(s)) return s;
    // A result of 0 or below becomes StatusWsqFailed; the writer's own value is not passed on.
    return WriteToFile(StatusWsqFailed, [&]() { return ImageOf(h)->WriteWsqFile(path, ratio); });
  });
}

}  // extern "C"
