// OrvAutoAdjustExposure (ordinal 115) and its exposure step.
#include "src/video/exposure_control.h"

#include "src/image/dib_image.h"
#include "src/image/safe_array_buffer.h"
#include "src/token/exposure_token.h"
#include "src/video/video_export_frame.h"

namespace {

// Change of the exposure, in steps, for each sixteenth of the grey range.
constexpr int32_t kStepsForBucket[16] = {2, 1, 1, 1, 1, 0, 0, 0, 0, -1, -1, -1, -1, -2, -2, -3};

// The 80 x 100 grey token the exposure is measured on.
constexpr int32_t kExposureTokenType = 1;

}  // namespace

// Null is tested first, since eyes[0] cannot be read through it. Only x is compared, so (40, 50)
// and (40, 90) count as no eyes.
int32_t NoEyePositions(const int32_t* eyes) { return eyes == nullptr || eyes[0] == eyes[2] ? 1 : 0; }

// Window bounds are inclusive: 11 x 10 plus 20 x 40 gives 910 pixels of equal weight, so the
// larger window dominates. The token must reach byte 75 * 80 + 60 = 6060.
int32_t ExposureWindowMean(const uint8_t* token) {
  constexpr int32_t kWidth = 80;
  const struct {
    int32_t top, bottom, left, right;
  } windows[] = {{45, 55, 36, 45}, {56, 75, 21, 60}};
  float sum = 0;  // exact: at most 910 x 255
  int32_t count = 0;
  for (const auto& w : windows) {
    for (int32_t y = w.top; y <= w.bottom; ++y) {
      for (int32_t x = w.left; x <= w.right; ++x) {
        sum += token[y * kWidth + x];
        ++count;
      }
    }
  }
  // Drops the fraction; byte samples keep the result in 0..255, so mean / 16 stays within the 16
  // entries of kStepsForBucket.
  return static_cast<int32_t>(sum / static_cast<float>(count));
}

uint32_t AdjustExposureStep(IVideoCameraControl* control, CDibImage* image, int32_t x1, int32_t y1, int32_t x2,
                            int32_t y2, int32_t min, int32_t max, int32_t step, int32_t* newValue) {
  if (control == nullptr || image == nullptr) return StatusBadArgument;
  // Gives its reference back on every exit, including a throw from CheckHr.
  const ComPtr<IVideoCameraControl> held(control);
  SafeArrayBuffer token;
  if (MakeExposureToken(*image, &token, 8, x1, y1, x2, y2, 0, kExposureTokenType) == 0)
    return StatusExposureTokenFailed;
  const int32_t mean = ExposureWindowMean(static_cast<const uint8_t*>(token.value.parray->pvData));
  // Tested after the token is made, so a token failure is reported ahead of a zero step.
  if (step == 0) return StatusExposureStepFailed;
  int32_t value = 0;
  int32_t flags = 0;
  VARIANT_BOOL ok = VARIANT_FALSE;
  CheckHr(control->Get(ExposureProperty, &value, &flags, &ok));
  if (ok == VARIANT_FALSE) return StatusVideoUnavailable;
  // In 64 bits: a large step may carry the value past the i32 range before clamping.
  int64_t next = static_cast<int64_t>(value) + static_cast<int64_t>(kStepsForBucket[mean / 16]) * step;
  // Value -5, step 1 and mean 250 use entry 15, giving -5 - 3 = -8; a min of -7 then raises it to
  // -7.
  if (next > max) next = max;
  if (next < min) next = min;
  // A zero table entry can still change the value when the current one is out of range: 12 with a
  // max of 10 becomes 10.
  if (next == value) return StatusOk;
  // Cleared so that the VARIANT_TRUE left by Get cannot pass for Set's answer.
  ok = VARIANT_FALSE;
  CheckHr(control->Set(ExposureProperty, static_cast<int32_t>(next), ExposureFlagManual, &ok));
  if (ok == VARIANT_FALSE) return StatusExposureStepFailed;
  if (newValue != nullptr) *newValue = static_cast<int32_t>(next);
  return StatusOk;
}

extern "C" ORV_API uint32_t ORV_CALL OrvAutoAdjustExposure(HandleRecord* video, HandleRecord* image,
                                                           const int32_t* eyes, int32_t stepOverride,
                                                           int32_t manualValue, int32_t autoFlag) {
  return GuardVideoExport([&]() -> uint32_t {
    if (const uint32_t s = ValidateVideoHandle(video); IsFailure(s)) return s;
    if (const uint32_t s = ValidateImageHandle(image); IsFailure(s)) return s;
    ComPtr<IVideoCameraControl> control;
    if (FAILED(CaptureOf(video)->QueryInterface(IID_IVideoCameraControl, control.Out())) || !control)
      return StatusVideoUnavailable;
    int32_t min = -1, max = -1, step = -1, defaultValue = -1, caps = -1;
    VARIANT_BOOL ok = VARIANT_FALSE;
    // Queried before the branch, so a refused range also stops the plain settings, which do not
    // use it.
    CheckHr(control->GetRange(ExposureProperty, &min, &max, &step, &defaultValue, &caps, &ok));
    if (ok == VARIANT_FALSE) return StatusExposureRangeFailed;
    // Past this branch eyes is non-null, which the reads of eyes[0] to eyes[3] rely on.
    if (NoEyePositions(eyes) != 0) {
      ok = VARIANT_FALSE;
      if (autoFlag != 0)
        CheckHr(control->Set(ExposureProperty, 0, ExposureFlagAuto, &ok));
      else
        CheckHr(control->Set(ExposureProperty, manualValue, ExposureFlagManual, &ok));
      return ok != VARIANT_FALSE ? StatusOk : StatusExposureSetFailed;
    }
    int32_t newValue = 0;  // not reported to the caller
    return AdjustExposureStep(control.Get(), ImageOf(image), eyes[0], eyes[1], eyes[2], eyes[3], min, max,
                              autoFlag != 0 ? step : stepOverride, &newValue);
  });
}
