// The minimal COM the video family uses: CoCreateInstance and OleRun over an
// in-process class registry (CoRegisterClassObject, in include/orvcapture.h),
// the HRESULT codes of creation, a reference-holding pointer, and the
// UTF-16 to ANSI conversion of component strings. On Windows the same names
// come from the system.
//
// The library never initialises COM. On Windows the calling thread must have
// done so; the stand-in registry needs no initialisation.
#pragma once

#include <utility>

#include "include/orvcapture.h"
#include "src/platform/win32.h"

#if defined(_WIN32)
#include <objbase.h>
#include <ole2.h>
#else

constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);

// The class registry behind the exported CoRegisterClassObject and
// CoRevokeClassObject (include/orvcapture.h). The library calls these, never
// the exported names, so that another library exporting those names cannot
// take the library's registrations.
HRESULT RegisterClassFactory(REFCLSID clsid, IUnknown* factory, DWORD* cookie);
HRESULT RevokeClassFactory(DWORD cookie);

// Creates an object of the registered class clsid through its factory and
// stores the iid interface in *object (NULL on failure). REGDB_E_CLASSNOTREG
// when nothing is registered for clsid; the factory's code when it fails.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);
// Runs an object that offers IRunnableObject (its Run result); S_OK for any
// other object, E_INVALIDARG for NULL.
HRESULT OleRun(IUnknown* object);

constexpr UINT CP_ACP = 0;
constexpr UINT CP_UTF8 = 65001;

// UTF-16 to multi-byte text. This platform's ANSI code page (CP_ACP) is
// UTF-8; unpaired surrogates become U+FFFD. wideCount -1 converts up to and
// including the terminating zero. outBytes 0 asks for the byte count only.
// Returns the bytes written (or needed), 0 on failure: another code page, a
// default character given, a bad count, or a buffer too small.
int WideCharToMultiByte(UINT codePage, DWORD flags, const OLECHAR* wide, int wideCount, char* out, int outBytes,
                        const char* defaultChar, BOOL* usedDefault);

#endif  // !_WIN32

// Holds one reference on a COM interface and gives it back when destroyed.
template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  // Takes a reference of its own on pointer (when not NULL).
  explicit ComPtr(T* pointer) : pointer_(pointer) {
    if (pointer_ != nullptr) pointer_->AddRef();
  }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ~ComPtr() { Reset(); }

  T* Get() const { return pointer_; }
  T* operator->() const { return pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }
  // Where a call that hands out a new reference stores it; releases the old one.
  void** Out() {
    Reset();
    return reinterpret_cast<void**>(&pointer_);
  }
  void Reset() {
    if (pointer_ != nullptr) std::exchange(pointer_, nullptr)->Release();
  }
  // Gives up the reference without releasing it.
  T* Detach() { return std::exchange(pointer_, nullptr); }

 private:
  T* pointer_ = nullptr;
};
