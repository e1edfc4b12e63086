// Region-of-interest JPEG token exports.
#include "src/api/export_frame.h"
#include "src/image/dib_image.h"

extern "C" {

// The byte budget and mode are passed on untested, so limits on them are up to the image's writer.
// It has to return a std::malloc buffer, which WriteToBlob frees after copying.
ORV_API uint32_t ORV_CALL OrvWriteJpegROITokenMemory(HandleRecord* h, DataBlob* output, int32_t byteBudget,
                                                     int32_t mode) {
  return GuardImageExport([&]() -> uint32_t {
    if (output == nullptr) return StatusBadArgument;
    if (const uint32_t s = ValidateImageHandle(h); IsFailure(s)) return s;
    return WriteToBlob(output, StatusRoiTokenFailed, [&](uint8_t** buffer, int32_t* size) {
      return ImageOf(h)->WriteRoiTokenMemory(buffer, size, byteBudget, mode);
    });
  });
}

ORV_API uint32_t ORV_CALL OrvWriteJpegROITokenFileA(HandleRecord* h, const char* path, int32_t byteBudget,
                                                    int32_t mode) {
  return GuardImageExport([&]() -> uint32_t {
    if (path == nullptr) return StatusBadArgument;
    if (const uint32_t s = ValidateImageHandle(h); IsFailure(s)) return s;
    // Takes the same budget and mode as the memory export, but reports through the result alone:
    // above 0 is success, anything else StatusRoiTokenFailed.
    return WriteToFile(StatusRoiTokenFailed,
                       [&]() { return ImageOf(h)->WriteRoiTokenFile(path, byteBudget, mode); });
  });
}

}  // extern "C"
