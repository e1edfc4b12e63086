// Derived-image exports: scaled, rotated and cropped copies.
#include <memory>

#include "src/api/export_frame.h"
#include "src/image/dib_image.h"
#include "src/image/geometry.h"

namespace {

// The low three bytes are all 220, a light grey, so the order of the colour channels makes no
// difference.
constexpr uint32_t kCropFill = 0x00DCDCDCu;

// Both handles valid and a source with pixels to derive from.
uint32_t CheckPair(HandleRecord* source, HandleRecord* target) {
  if (const uint32_t s = ValidateImageHandle(source); IsFailure(s)) return s;
  if (const uint32_t s = ValidateImageHandle(target); IsFailure(s)) return s;
  const CDibImage* image = ImageOf(source);
  return image->GetWidth() < 1 || image->GetHeight() < 1 ? StatusNoSize : StatusOk;
}

// Warps the source into a local buffer of the planned size and loads that into the target. Both
// handles must have passed CheckPair, since nothing is validated here. When Warp returns 0 the
// caller's failure code goes back and the target is unchanged.
uint32_t WarpInto(HandleRecord* source, HandleRecord* target, const WarpPlan& plan, uint32_t fill,
                  uint32_t failure) {
  CDibImage* image = ImageOf(source);
  const int32_t bitCount = image->GetBitCount();
  SafeArrayBuffer result;
  if (image->Warp(&result, plan.width, plan.height, bitCount, plan.p1x, plan.p1y, plan.p2x, plan.p2y, plan.q1x,
                  plan.q1y, plan.q2x, plan.q2y, fill) == 0)
    return failure;
  return LoadDerivedImage(target, result, plan.width, plan.height, bitCount, DerivedTarget::Recreate);
}

}  // namespace

extern "C" {

ORV_API uint32_t ORV_CALL OrvGetScaledImage(HandleRecord* source, HandleRecord* target, int32_t width,
                                            int32_t height, float scale, uint8_t r, uint8_t g, uint8_t b) {
  return GuardImageExport([&]() -> uint32_t {
    if (const uint32_t s = CheckPair(source, target); IsFailure(s)) return s;
    CDibImage* image = ImageOf(source);
    // If either side is below 1, both are recomputed from scale and the other one given is
    // dropped. A 640 x 480 source with width 0, height 300 and scale 0.5 gives 320 x 240.
    if (width < 1 || height < 1) {
      width = TruncToInt32(image->GetWidth() * static_cast<double>(scale));
      height = TruncToInt32(image->GetHeight() * static_cast<double>(scale));
    }
    // The scale is handed on as a ratio of integers: 0.5 becomes 100000 to 50000. It is passed
    // even when width and height were given, so scale matters in both cases.
    const int32_t den = TruncToInt32(scale * 100000.0);
    const int32_t bitCount = image->GetBitCount();
    SafeArrayBuffer result;
    if (!image->Scale(&result, width, height, bitCount, 100000, den, PackFill(r, g, b))) return StatusScaleFailed;
    return LoadDerivedImage(target, result, width, height, bitCount, DerivedTarget::Recreate);
  });
}

ORV_API uint32_t ORV_CALL OrvGetRotatedImage(HandleRecord* source, HandleRecord* target, float degrees, uint8_t r,
                                             uint8_t g, uint8_t b) {
  return GuardImageExport([&]() -> uint32_t {
    if (const uint32_t s = CheckPair(source, target); IsFailure(s)) return s;
    const float a = ReduceRotationAngle(degrees);
    // No turn is left after reduction, so the target simply gets a copy of the source and the fill
    // colour plays no part.
    if (a == 0) return OrvCopyImage(source, target);
    // Quarter turns go through the image's own rotation instead of the warp, so they need no fill
    // colour. The sign of the reduced angle picks the direction.
    if (IsQuarterTurn(a)) {
      // Turned in a copy, so that a refused turn leaves the target as it was.
      auto copy = std::make_unique<CDibImage>(*ImageOf(source));
      if ((a > 0 ? copy->Rotate90() : copy->RotateMinus90()) == 0) return StatusRotateFailed;
      // The old object is deleted only once the turned copy is complete. This also makes source
      // and target being the same handle work, because the copy no longer depends on the source.
      delete ImageOf(target);
      SetObject(target, copy.release());
      return StatusOk;
    }
    const CDibImage* image = ImageOf(source);
    WarpPlan plan;
    // Other angles are planned from the source size; the plan sets the size of the result as well
    // as the points to warp between.
    if (!PlanRotation(image->GetWidth(), image->GetHeight(), a, &plan)) return StatusRotateFailed;
    return WarpInto(source, target, plan, PackFill(r, g, b), StatusRotateFailed);
  });
}

ORV_API uint32_t ORV_CALL OrvGetCroppedImage(HandleRecord* source, int32_t left, int32_t top, int32_t right,
                                             int32_t bottom, HandleRecord* target) {
  return GuardImageExport([&]() -> uint32_t {
    if (const uint32_t s = CheckPair(source, target); IsFailure(s)) return s;
    WarpPlan plan;
    // The plan is made from the rectangle alone, without the image size. A rectangle that PlanCrop
    // refuses ends here, before the target is touched.
    if (!PlanCrop(left, top, right, bottom, &plan)) return StatusCropFailed;
    return WarpInto(source, target, plan, kCropFill, StatusCropFailed);
  });
}

}  // extern "C"
