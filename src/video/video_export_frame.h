// The export frame of the video family: video handles, the guard that turns every
// exception into StatusComponentError, and the creation of component objects.
#pragma once

#include <cstdint>
#include <exception>

#include "include/orvcapture.h"
#include "src/api/export_frame.h"
#include "src/platform/com.h"

// A failed HRESULT, or an interface missing at a call, of the capture component.
struct ComponentFailure : std::exception {
  explicit ComponentFailure(HRESULT code) : hr(code) {}
  const char* what() const noexcept override { return "capture component call failed"; }
  HRESULT hr;
};

inline void CheckHr(HRESULT hr) {
  if (FAILED(hr)) throw ComponentFailure(hr);
}

template <typename T>
T* Required(T* pointer) {
  if (pointer == nullptr) throw ComponentFailure(E_POINTER);
  return pointer;
}

// Runs a video export's body; any exception becomes StatusComponentError.
template <typename Body>
uint32_t GuardVideoExport(Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return StatusComponentError;
  }
}

inline uint32_t ValidateVideoHandle(const HandleRecord* h) { return ValidateHandle(h, HandleFamily::Video); }
// The handle's IVideoCapture (borrowed: the handle keeps its one reference).
inline IVideoCapture* CaptureOf(const HandleRecord* h) { return static_cast<IVideoCapture*>(ObjectOf(h)); }

// Makes an object of clsid the component's way: CoCreateInstance for
// IUnknown (in-process, handler or local server), OleRun, QueryInterface for
// iid, Release of the IUnknown. On success *object holds the iid interface
// with one reference; on failure it is NULL and the failing step's code is
// returned: E_POINTER when creation gave no object, E_NOINTERFACE when the
// interface query gave none although it succeeded.
HRESULT CreateComponentObject(REFCLSID clsid, REFIID iid, void** object);

// Camera property of the exposure, and the camera-control flags.
constexpr int32_t ExposureProperty = 4;
constexpr int32_t ExposureFlagAuto = 1;
constexpr int32_t ExposureFlagManual = 2;
