// Video handles, sources, enabling and the frame format (ordinals 101-113).
#include <cstring>
#include <memory>
#include <string>

#include "src/video/video_export_frame.h"

namespace {

// The fixed device name the enable exports pass; only tested for NULL.
constexpr const char* kDeviceName = "/dev/video";

using VideoGetter = HRESULT (ORV_COM_CALL IVideoCapture::*)(int32_t*);
enum class GetterResult { Ok, One, Value };

// The getter family: out pointer, handle, one getter, the value stored.
uint32_t GetVideoValue(HandleRecord* h, int32_t* out, VideoGetter getter, GetterResult result) {
  return GuardVideoExport([&]() -> uint32_t {
    if (out == nullptr) return StatusBadArgument;
    if (const uint32_t s = ValidateVideoHandle(h); IsFailure(s)) return s;
    int32_t value = 0;
    CheckHr((CaptureOf(h)->*getter)(&value));
    *out = value;
    switch (result) {
      case GetterResult::One:
        return 1;
      case GetterResult::Value:
        return static_cast<uint32_t>(value);
      default:
        return StatusOk;
    }
  });
}

struct BstrHolder {
  BSTR text = nullptr;
  BstrHolder() = default;
  BstrHolder(const BstrHolder&) = delete;
  BstrHolder& operator=(const BstrHolder&) = delete;
  ~BstrHolder() { SysFreeString(text); }
};

// The ANSI form of a source's name; a NULL name is the empty text. A failed
// conversion is a component failure.
std::string AnsiSourceName(IVideoCapture* capture, int32_t source) {
  BstrHolder name;
  CheckHr(capture->GetSourceName(source, &name.text));
  const UINT length = SysStringLen(name.text);
  if (length == 0) return std::string();
  if (length > static_cast<UINT>(INT32_MAX)) throw ComponentFailure(E_INVALIDARG);
  const int wideCount = static_cast<int>(length);
  const int bytes = WideCharToMultiByte(CP_ACP, 0, name.text, wideCount, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) throw ComponentFailure(E_FAIL);
  std::string ansi(static_cast<size_t>(bytes), '\0');
  if (WideCharToMultiByte(CP_ACP, 0, name.text, wideCount, &ansi[0], bytes, nullptr, nullptr) != bytes)
    throw ComponentFailure(E_FAIL);
  return ansi;
}

// Switches the mode (1 for vfwFlag 0, else 0), then enables the source in
// the requested format, or in the default one when any of the three is negative.
uint32_t EnableVideoSource(HandleRecord* h, const char* name, int32_t source, int32_t width, int32_t height,
                           int32_t bitCount, int32_t /*ignored*/, int32_t vfwFlag) {
  if (name == nullptr) return StatusBadArgument;
  if (const uint32_t s = ValidateVideoHandle(h); IsFailure(s)) return s;
  IVideoCapture* capture = CaptureOf(h);
  VARIANT_BOOL ok = VARIANT_FALSE;
  CheckHr(capture->SetMode(vfwFlag == 0 ? 1 : 0, &ok));
  if (ok == VARIANT_FALSE) return StatusModeRefused;
  ok = VARIANT_FALSE;
  if (width >= 0 && height >= 0 && bitCount >= 0)
    CheckHr(capture->EnableFormat(source, vfwFlag, width, height, bitCount, &ok));
  else
    CheckHr(capture->EnableDefault(source, vfwFlag, &ok));
  return ok == VARIANT_FALSE ? StatusEnableFailed : StatusOk;
}

// Enables the first source that the component accepts in its default
// format; a source whose enabling fails in any way is passed over.
uint32_t EnableAnySource(HandleRecord* h, int32_t vfwFlag) {
  if (const uint32_t s = ValidateVideoHandle(h); IsFailure(s)) return s;
  int32_t count = 0;
  (void)OrvGetVideoSourceCount(h, &count);  // a failure leaves count 0
  if (count < 1) return StatusNoVideoSource;
  for (int32_t source = 0; source < count; ++source)
    if (!IsFailure(OrvEnableVideoVFW(h, source, -1, -1, -1, vfwFlag))) return StatusOk;
  return StatusEnableFailed;
}

}  // namespace

extern "C" {

ORV_API uint32_t ORV_CALL OrvCreateVideoHandle(HandleRecord** out) {
  return GuardVideoExport([&]() -> uint32_t {
    if (out == nullptr) return StatusBadArgument;
    std::unique_ptr<HandleRecord, void (*)(HandleRecord*)> record(NewHandleRecord(HandleFamily::Video, nullptr),
                                                                  FreeHandleRecord);
    ComPtr<IVideoCapture> capture;
    if (FAILED(CreateComponentObject(CLSID_VideoCapture, IID_IVideoCapture, capture.Out())))
      return StatusVideoUnavailable;
    SetObject(record.get(), capture.Detach());
    *out = record.release();
    return StatusOk;
  });
}

ORV_API uint32_t ORV_CALL OrvDestroyVideoHandle(HandleRecord* h) {
  return GuardVideoExport([&]() -> uint32_t {
    if (const uint32_t s = ValidateVideoHandle(h); IsFailure(s)) return s;
    IVideoCapture* capture = CaptureOf(h);
    SetObject(h, nullptr);
    FreeHandleRecord(h);
    capture->Release();
    return StatusOk;
  });
}

ORV_API uint32_t ORV_CALL OrvGetVideoSourceCount(HandleRecord* h, int32_t* count) {
  return GetVideoValue(h, count, &IVideoCapture::GetSourceCount, GetterResult::One);
}

ORV_API uint32_t ORV_CALL OrvGetCurrentVideoSource(HandleRecord* h, int32_t* source) {
  return GetVideoValue(h, source, &IVideoCapture::GetCurrentSource, GetterResult::Value);
}

ORV_API uint32_t ORV_CALL OrvGetVideoWidth(HandleRecord* h, int32_t* width) {
  return GetVideoValue(h, width, &IVideoCapture::GetWidth, GetterResult::Ok);
}

ORV_API uint32_t ORV_CALL OrvGetVideoHeight(HandleRecord* h, int32_t* height) {
  return GetVideoValue(h, height, &IVideoCapture::GetHeight, GetterResult::Ok);
}

ORV_API uint32_t ORV_CALL OrvGetVideoBitCount(HandleRecord* h, int32_t* bitCount) {
  return GetVideoValue(h, bitCount, &IVideoCapture::GetBitCount, GetterResult::Ok);
}

ORV_API uint32_t ORV_CALL OrvGetVideoSourceNameA(HandleRecord* h, int32_t source, char* buffer, int32_t size) {
  return GuardVideoExport([&]() -> uint32_t {
    if (buffer == nullptr || size <= 0) return StatusBadArgument;
    if (const uint32_t s = ValidateVideoHandle(h); IsFailure(s)) return s;
    // Asked for once: measuring one answer and copying another could read
    // past the second when the name changes between the two requests.
    const std::string name = AnsiSourceName(CaptureOf(h), source);
    const size_t capacity = static_cast<size_t>(size);
    if (name.size() >= capacity)
      std::memcpy(buffer, name.data(), capacity);  // fills the buffer, no terminating zero
    else
      std::memcpy(buffer, name.c_str(), name.size() + 1);
    return 0;
  });
}

ORV_API uint32_t ORV_CALL OrvEnableVideo(HandleRecord* h, int32_t source, int32_t width, int32_t height,
                                         int32_t bitCount, int32_t ignored) {
  return GuardVideoExport(
      [&]() { return EnableVideoSource(h, kDeviceName, source, width, height, bitCount, ignored, 0); });
}

ORV_API uint32_t ORV_CALL OrvEnableVideoVFW(HandleRecord* h, int32_t source, int32_t width, int32_t height,
                                            int32_t bitCount, int32_t vfwFlag) {
  return GuardVideoExport(
      [&]() { return EnableVideoSource(h, kDeviceName, source, width, height, bitCount, 0, vfwFlag); });
}

ORV_API uint32_t ORV_CALL OrvEnableAnyVideo(HandleRecord* h) {
  return GuardVideoExport([&]() { return EnableAnySource(h, 0); });
}

ORV_API uint32_t ORV_CALL OrvEnableAnyVideoVFW(HandleRecord* h, int32_t vfwFlag) {
  return GuardVideoExport([&]() { return EnableAnySource(h, vfwFlag); });
}

ORV_API uint32_t ORV_CALL OrvDisableVideo(HandleRecord* h) {
  return GuardVideoExport([&]() -> uint32_t {
    if (const uint32_t s = ValidateVideoHandle(h); IsFailure(s)) return s;
    CheckHr(CaptureOf(h)->Disable());
    return StatusOk;
  });
}

}  // extern "C"
