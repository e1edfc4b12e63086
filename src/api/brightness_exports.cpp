// Brightness and contrast exports. No empty-image check here: an image
// without a header fails inside the operation.
#include "src/api/export_frame.h"
#include "src/image/dib_image.h"

namespace {

using ApplyOperation = float (CDibImage::*)(SafeArrayBuffer*, int32_t, float);
using MeasureOperation = float (CDibImage::*)();

// Runs one level operation from source to target. The operation writes into the local result
// buffer and the target is loaded only afterwards, so source and target may be the same handle.
uint32_t SetLevel(HandleRecord* source, HandleRecord* target, float level, ApplyOperation apply, uint32_t failure) {
  if (const uint32_t s = ValidateImageHandle(source); IsFailure(s)) return s;
  if (const uint32_t s = ValidateImageHandle(target); IsFailure(s)) return s;
  CDibImage* image = ImageOf(source);
  // The shape is read from the source up front because it describes the result buffer to
  // LoadDerivedImage: the operation changes pixel values, not size or depth.
  const int32_t bitCount = image->GetBitCount();
  const int32_t width = image->GetWidth();
  const int32_t height = image->GetHeight();
  SafeArrayBuffer result;
  // Exactly -1.0f means refusal; any other value, 0 included, counts as success. On refusal the
  // target has not been touched.
  if ((image->*apply)(&result, bitCount, level) == -1.0f) return failure;
  return LoadDerivedImage(target, result, width, height, bitCount, DerivedTarget::KeepWhenSameShape);
}

// A NULL level is refused before the handle is looked at. An image that cannot be measured still
// gives StatusOk, so a caller has to compare the stored value with -1.0 as well as check the
// status.
uint32_t GetLevel(HandleRecord* h, float* level, MeasureOperation measure) {
  if (level == nullptr) return StatusBadArgument;
  if (const uint32_t s = ValidateImageHandle(h); IsFailure(s)) return s;
  *level = (ImageOf(h)->*measure)();  // -1.0 when the image cannot be measured
  return StatusOk;
}

}  // namespace

extern "C" {

ORV_API uint32_t ORV_CALL OrvSetBrightnessImage(HandleRecord* source, HandleRecord* target, float level) {
  return GuardImageExport(
      [&]() { return SetLevel(source, target, level, &CDibImage::ApplyBrightness, StatusBrightnessFailed); });
}

ORV_API uint32_t ORV_CALL OrvSetContrastImage(HandleRecord* source, HandleRecord* target, float level) {
  return GuardImageExport(
      [&]() { return SetLevel(source, target, level, &CDibImage::ApplyContrast, StatusContrastFailed); });
}

ORV_API uint32_t ORV_CALL OrvGetBrightnessImage(HandleRecord* h, float* level) {
  return GuardImageExport([&]() { return GetLevel(h, level, &CDibImage::MeasureBrightness); });
}

ORV_API uint32_t ORV_CALL OrvGetContrastImage(HandleRecord* h, float* level) {
  return GuardImageExport([&]() { return GetLevel(h, level, &CDibImage::MeasureContrast); });
}

}  // extern "C"
