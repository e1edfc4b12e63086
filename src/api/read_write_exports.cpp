// Reading exports (format recognised from the data) and the BMP and JPEG
// writer exports.
#include "src/api/export_frame.h"
#include "src/image/dib_image.h"

extern "C" {

ORV_API uint32_t ORV_CALL OrvReadImageMemory(HandleRecord* h, const DataBlob* input) {
  return GuardImageExport([&]() -> uint32_t {
    // The input pointer is tested first because the other two tests read through it. The length is
    // signed, so a negative one is refused along with 0.
    if (input == nullptr || input->length < 1 || input->data == nullptr) return StatusBadArgument;
    if (const uint32_t s = ValidateImageHandle(h); IsFailure(s)) return s;
    // Any non-zero result from ReadMemory is success. The input blob is only read and stays the
    // caller's.
    return ImageOf(h)->ReadMemory(input->data, input->length) != 0 ? StatusOk : StatusReadFailed;
  });
}

ORV_API uint32_t ORV_CALL OrvReadImageFileA(HandleRecord* h, const char* path) {
  return GuardImageExport([&]() -> uint32_t {
    if (path == nullptr) return StatusBadArgument;
    if (const uint32_t s = ValidateImageHandle(h); IsFailure(s)) return s;
    // The file reader is judged differently from the memory reader: a negative result counts as
    // failure here.
    return ImageOf(h)->ReadFile(path) > 0 ? StatusOk : StatusReadFailed;
  });
}

// On success the blob's pointer is overwritten without freeing what it held, so a caller reusing a
// blob must release it first. The new block is then the caller's to give back through
// OrvBlobRelease.
ORV_API uint32_t ORV_CALL OrvWriteBitmapMemory(HandleRecord* h, DataBlob* output) {
  return GuardImageExport([&]() -> uint32_t {
    if (output == nullptr) return StatusBadArgument;
    if (const uint32_t s = ValidateImageHandle(h); IsFailure(s)) return s;
    return WriteToBlob(output, StatusBitmapFailed,
                       [&](uint8_t** buffer, int32_t* size) { return ImageOf(h)->WriteBmpMemory(buffer, size); });
  });
}

ORV_API uint32_t ORV_CALL OrvWriteBitmapFileA(HandleRecord* h, const char* path) {
  return GuardImageExport([&]() -> uint32_t {
    if (path == nullptr) return StatusBadArgument;
    if (const uint32_t s = ValidateImageHandle(h); IsFailure(s)) return s;
    // WriteToFile casts the result to int32_t and accepts only values above 0.
    return WriteToFile(StatusBitmapFailed, [&]() { return ImageOf(h)->WriteBmpFile(path); });
  });
}

ORV_API uint32_t ORV_CALL OrvWriteJpegMemory(HandleRecord* h, DataBlob* output, int32_t quality) {
  return GuardImageExport([&]() -> uint32_t {
    if (output == nullptr) return StatusBadArgument;
    if (const uint32_t s = ValidateImageHandle(h); IsFailure(s)) return s;
    // When the writer reports failure, the blob ends up with NULL data and length 0, and the
    // caller gets StatusJpegFailed.
    return WriteToBlob(output, StatusJpegFailed, [&](uint8_t** buffer, int32_t* size) {
      return ImageOf(h)->WriteJpegMemory(buffer, size, quality);
    });
  });
}

ORV_API uint32_t ORV_CALL OrvWriteJpegFileA(HandleRecord* h, const char* path, int32_t quality) {
  return GuardImageExport([&]() -> uint32_t {
    if (path == nullptr) return StatusBadArgument;
    if (const uint32_t s = ValidateImageHandle(h); IsFailure(s)) return s;
    // Path and handle were checked above; the quality is left to the writer.
    return WriteToFile(StatusJpegFailed, [&]() { return ImageOf(h)->WriteJpegFile(path, quality); });
  });
}

}  // extern "C"
