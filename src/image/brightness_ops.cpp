// Brightness and contrast of a CDibImage: an 8-bit image is worked on through
// its grey copy with the full range 0..255, a colour image through a packed
// 24-bit copy whose luma changes within 16..235. The result is a new
// top-down packed array; the image itself is only read.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "src/image/brightness_engine.h"
#include "src/image/dib_image.h"

namespace {

constexpr float kFailed = -1.0f;
constexpr float kMeasure = -3.0f;

using EngineEntry = float (ImageEnhancer::*)(const uint8_t*, int32_t, int32_t, int32_t, uint8_t**, float, uint8_t,
                                             uint8_t, int32_t, int32_t, int32_t, int32_t);

struct FreeDeleter {
  void operator()(uint8_t* p) const { std::free(p); }
};

// Runs the engine over the image's grey copy (grey true) or packed colour
// copy. *buffer as ImageEnhancer takes it: NULL lets the engine allocate.
float RunOnCopy(CDibImage& image, EngineEntry entry, bool grey, uint8_t** buffer, float level) {
  const int32_t width = image.GetWidth();
  const int32_t height = image.GetHeight();
  ImageEnhancer enhancer;
  if (grey) {
    VARIANT copy;
    VariantInit(&copy);
    if (image.GetGrayCopy(&copy) == 0) return kFailed;
    struct GiveBack {
      CDibImage& image;
      VARIANT* v;
      ~GiveBack() { image.ReleaseGrayCopy(v); }
    } giveBack{image, &copy};
    return (enhancer.*entry)(static_cast<const uint8_t*>(copy.parray->pvData), width, height, 1, buffer, level, 255, 0,
                             -1, -1, -1, -1);
  }
  uint8_t* rows = nullptr;
  if (image.GetPackedRgb(&rows) == 0) return kFailed;
  const std::unique_ptr<uint8_t, FreeDeleter> packed(rows);
  return (enhancer.*entry)(rows, width, height, 3, buffer, level, 255, 0, -1, -1, -1, -1);
}

float Apply(CDibImage& image, EngineEntry entry, SafeArrayBuffer* out, int32_t bitCount, float level) {
  // A level that is not a number asks for nothing the engine can do.
  if (out == nullptr || (bitCount != 8 && bitCount != 24) || std::isnan(level)) return kFailed;
  const int64_t bytes = static_cast<int64_t>(image.GetWidth()) * image.GetHeight() * (bitCount / 8);
  if (bytes < 1 || bytes > INT32_MAX) return kFailed;
  SafeArrayBuffer result;
  result.CreateOneDim(VT_UI1, static_cast<UINT>(bytes), nullptr, 0);
  if (!result.HasArray()) return kFailed;
  void* data = nullptr;
  result.AccessData(&data);
  auto* buffer = static_cast<uint8_t*>(data);
  const float r = RunOnCopy(image, entry, bitCount == 8, &buffer, level);
  result.UnaccessData();
  if (r != kFailed) {
    out->Clear();
    result.Detach(&out->value);
  }
  return r;
}

float Measure(CDibImage& image, EngineEntry entry) {
  uint8_t* buffer = nullptr;  // the engine allocates and owns its work buffer
  // Depths other than 8 (and an image without a header) go through the
  // packed copy, which converts them to 24 bits or fails.
  return RunOnCopy(image, entry, image.Is8Bit(), &buffer, kMeasure);
}

}  // namespace

float CDibImage::ApplyBrightness(SafeArrayBuffer* out, int32_t bitCount, float level) {
  return Apply(*this, &ImageEnhancer::Brightness, out, bitCount, level);
}

float CDibImage::ApplyContrast(SafeArrayBuffer* out, int32_t bitCount, float level) {
  return Apply(*this, &ImageEnhancer::Contrast, out, bitCount, level);
}

float CDibImage::MeasureBrightness() { return Measure(*this, &ImageEnhancer::Brightness); }

float CDibImage::MeasureContrast() { return Measure(*this, &ImageEnhancer::Contrast); }
