// Still capture into an image handle (ordinal 114).
#include "src/image/dib_image.h"
#include "src/video/video_export_frame.h"

namespace {

// The frame's data VARIANT, cleared on every exit.
struct FrameData {
  VARIANT value;
  FrameData() { VariantInit(&value); }
  FrameData(const FrameData&) = delete;
  FrameData& operator=(const FrameData&) = delete;
  ~FrameData() { VariantClear(&value); }
};

// The first byte of a frame's rows when data holds a one-dimensional byte
// array of at least height rows of bytesPerPixel x width bytes in a depth
// the image store knows; NULL for anything else, which is never read.
const uint8_t* FramePixels(const VARIANT& data, int32_t width, int32_t height, int32_t bitCount) {
  if (data.vt != (VT_ARRAY | VT_UI1) || data.parray == nullptr) return nullptr;
  const SAFEARRAY* array = data.parray;
  if (array->cDims != 1 || array->cbElements != 1 || array->pvData == nullptr) return nullptr;
  if (width < 1 || height < 1) return nullptr;
  if (bitCount != 8 && bitCount != 15 && bitCount != 16 && bitCount != 24 && bitCount != 32) return nullptr;
  const uint64_t needed = static_cast<uint64_t>(BytesPerPixel(bitCount)) * static_cast<uint64_t>(width) *
                          static_cast<uint64_t>(height);
  if (array->rgsabound[0].cElements < needed) return nullptr;
  return static_cast<const uint8_t*>(array->pvData);
}

}  // namespace

extern "C" ORV_API uint32_t ORV_CALL OrvCaptureImage(HandleRecord* video, HandleRecord* image) {
  return GuardVideoExport([&]() -> uint32_t {
    if (const uint32_t s = ValidateVideoHandle(video); IsFailure(s)) return s;
    if (const uint32_t s = ValidateImageHandle(image); IsFailure(s)) return s;
    // A frame object without ICaptureImage is not an error yet: the component
    // is asked to capture into NULL and may refuse.
    ComPtr<ICaptureImage> frame;
    if (const HRESULT hr = CreateComponentObject(CLSID_CaptureImage, IID_ICaptureImage, frame.Out());
        FAILED(hr) && hr != E_NOINTERFACE)
      throw ComponentFailure(hr);
    VARIANT_BOOL ok = VARIANT_FALSE;
    CheckHr(CaptureOf(video)->Capture(frame.Get(), &ok));
    if (ok == VARIANT_FALSE) return StatusNoFrame;
    ICaptureImage* captured = Required(frame.Get());
    FrameData data;
    CheckHr(captured->GetData(&data.value));
    int32_t bitCount = 0;
    int32_t height = 0;
    int32_t width = 0;
    CheckHr(captured->GetBitCount(&bitCount));
    CheckHr(captured->GetHeight(&height));
    CheckHr(captured->GetWidth(&width));
    // Frame data that does not hold the rows it announces is the component's
    // fault: the image stays as it was.
    uint32_t result = StatusComponentError;
    if (const uint8_t* rows = FramePixels(data.value, width, height, bitCount))
      result = ImageOf(image)->LoadPixels(rows, width, height, bitCount, 0) != 0 ? StatusOk : StatusStoreFailed;
    CheckHr(captured->ReleaseData(&data.value));
    return result;
  });
}
