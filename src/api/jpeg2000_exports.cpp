// JPEG 2000 writer exports: general and fingerprint profile, to memory
// blobs and files.
#include "src/api/export_frame.h"
#include "src/image/dib_image.h"

extern "C" {

// The quality goes to the writer as given. A NULL output or a bad handle returns before the blob
// is touched.
ORV_API uint32_t ORV_CALL OrvWriteJpeg2000Memory(HandleRecord* h, DataBlob* output, int32_t quality) {
  return GuardImageExport([&]() -> uint32_t {
    if (output == nullptr) return StatusBadArgument;
    if (const uint32_t s = ValidateImageHandle(h); IsFailure(s)) return s;
    // The lambda only fills in buffer and size. WriteToBlob copies the bytes into the blob and
    // frees the writer's buffer on success, on failure and when the writer throws.
    return WriteToBlob(output, StatusJpeg2000Failed, [&](uint8_t** buffer, int32_t* size) {
      return ImageOf(h)->WriteJpeg2000Memory(buffer, size, quality);
    });
  });
}

ORV_API uint32_t ORV_CALL OrvWriteJpeg2000FileA(HandleRecord* h, const char* path, int32_t quality) {
  return GuardImageExport([&]() -> uint32_t {
    if (path == nullptr) return StatusBadArgument;
    if (const uint32_t s = ValidateImageHandle(h); IsFailure(s)) return s;
    // No blob is involved: the writer's result alone decides, and 0 or less becomes
    // StatusJpeg2000Failed.
    return WriteToFile(StatusJpeg2000Failed, [&] { return ImageOf(h)->WriteJpeg2000File(path, quality); });
  });
}

ORV_API uint32_t ORV_CALL OrvWriteFPJpeg2000Memory(HandleRecord* h, DataBlob* output, int32_t quality) {
  return GuardImageExport([&]() -> uint32_t {
    // The fingerprint profile has an upper limit that the general one lacks: 99 goes on to the
    // writer, 100 is refused. Zero and negative values are not stopped here.
    if (output == nullptr || quality >= 100) return StatusBadArgument;
    if (const uint32_t s = ValidateImageHandle(h); IsFailure(s)) return s;
    return WriteToBlob(output, StatusJpeg2000Failed, [&](uint8_t** buffer, int32_t* size) {
      return ImageOf(h)->WriteFPJpeg2000Memory(buffer, size, quality);
    });
  });
}

ORV_API uint32_t ORV_CALL OrvWriteFPJpeg2000FileA(HandleRecord* h, const char* path, int32_t quality) {
  return GuardImageExport([&]() -> uint32_t {
    // Keep this limit equal to the one in the memory export, so that both accept the same
    // qualities.
    if (path == nullptr || quality >= 100) return StatusBadArgument;
    if (const uint32_t s = ValidateImageHandle(h); IsFailure(s)) return s;
    return WriteToFile(StatusJpeg2000Failed, [&] { return ImageOf(h)->WriteFPJpeg2000File(path, quality); });
  });
}

}  // extern "C"
