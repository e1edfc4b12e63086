// orvcapture: what a video capture component provides to orvimage (C++).
//
// The video family of orvimage.h drives a COM component known only by the
// class and interface IDs below and by the positions of the methods in each
// interface's method table. A provider implements the three interfaces and
// registers a class factory (IClassFactory) for CLSID_VideoCapture and one
// for CLSID_CaptureImage:
//  - on Windows with the system's CoRegisterClassObject;
//  - elsewhere with CoRegisterClassObject below, which registers the factory
//    in the library's in-process class registry (CoRevokeClassObject undoes it).
//
// Every method returns an HRESULT; an ok result is a VARIANT_BOOL, true when
// not 0. Methods named ReservedN hold method-table positions the library never
// calls; they answer E_NOTIMPL unless a provider overrides them.
//
// Data conventions the library relies on:
//  - camera property 4 is the exposure; flags 1 mean automatic, 2 manual;
//  - ICaptureImage::GetData fills an empty VARIANT with a one-dimensional
//    byte SAFEARRAY (VT_ARRAY | VT_UI1) of height rows of
//    (bit count / 8) x width bytes, packed, the bottom image row first; the
//    library hands that VARIANT to ReleaseData and then clears it;
//  - IVideoCapture::GetSourceName returns a BSTR that the library frees.
#ifndef ORVCAPTURE_H
#define ORVCAPTURE_H

#include <stdint.h>

#include "orvimage.h"

#if defined(_WIN32)
#include <objbase.h>
#include <oaidl.h>
#define ORV_COM_CALL __stdcall
#else
#define ORV_COM_CALL

typedef int32_t HRESULT;
typedef uint32_t ULONG;
typedef uint32_t DWORD;
typedef int16_t VARIANT_BOOL;
typedef char16_t OLECHAR;
typedef OLECHAR* BSTR;
struct VARIANT;

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
typedef GUID IID;
typedef GUID CLSID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;

inline bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }
inline bool IsEqualGUID(const GUID& a, const GUID& b) { return a == b; }

// {00000000-0000-0000-C000-000000000046}
constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {00000001-0000-0000-C000-000000000046}
constexpr IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IUnknown {
  virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};

// Makes the component's objects: CreateInstance(outer (always NULL here),
// iid, object) stores an interface with one reference in *object.
struct IClassFactory : IUnknown {
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
  virtual HRESULT LockServer(int32_t lock) = 0;

 protected:
  ~IClassFactory() = default;
};

// Registers factory (an IUnknown that answers IID_IClassFactory) as the
// class object of clsid; the registry holds one reference until the class is
// revoked. context and flags are accepted and ignored. On success *cookie
// names the registration for CoRevokeClassObject. A second registration of
// one CLSID replaces the first for creation until it is revoked.
//
// Both have C linkage, as their Windows namesakes: a provider links to them
// whatever its own typedefs, and a C provider may declare them with
// const GUID* for the REFCLSID.
extern "C" ORV_API HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* factory, DWORD context, DWORD flags,
                                                 DWORD* cookie);
// Removes a registration and releases its factory; an unknown cookie gives
// E_INVALIDARG.
extern "C" ORV_API HRESULT CoRevokeClassObject(DWORD cookie);
#endif  // !_WIN32

// {453AB6E6-D972-417F-8CFD-7CF51B55D118}
constexpr CLSID CLSID_VideoCapture = {0x453AB6E6, 0xD972, 0x417F, {0x8C, 0xFD, 0x7C, 0xF5, 0x1B, 0x55, 0xD1, 0x18}};
// {A7495AB2-CA8C-4266-BBF9-2DE31A46DA60}
constexpr IID IID_IVideoCapture = {0xA7495AB2, 0xCA8C, 0x4266, {0xBB, 0xF9, 0x2D, 0xE3, 0x1A, 0x46, 0xDA, 0x60}};
// {DDE0A508-2828-4B22-B615-9EF068D99704}
constexpr IID IID_IVideoCameraControl = {0xDDE0A508, 0x2828, 0x4B22, {0xB6, 0x15, 0x9E, 0xF0, 0x68, 0xD9, 0x97, 0x04}};
// {7CA67281-8914-11D2-B814-00104BC60522}
constexpr CLSID CLSID_CaptureImage = {0x7CA67281, 0x8914, 0x11D2, {0xB8, 0x14, 0x00, 0x10, 0x4B, 0xC6, 0x05, 0x22}};
// {7CA67280-8914-11D2-B814-00104BC60522}
constexpr IID IID_ICaptureImage = {0x7CA67280, 0x8914, 0x11D2, {0xB8, 0x14, 0x00, 0x10, 0x4B, 0xC6, 0x05, 0x22}};

#define ORV_RESERVED_METHOD(n) \
  virtual HRESULT ORV_COM_CALL Reserved##n() { return static_cast<HRESULT>(0x80004001u); /* E_NOTIMPL */ }

// One frame: filled by IVideoCapture::Capture, then read by the library.
// Positions 33, 34, 37, 38, 39.
struct ICaptureImage : IUnknown {
  ORV_RESERVED_METHOD(3) ORV_RESERVED_METHOD(4) ORV_RESERVED_METHOD(5) ORV_RESERVED_METHOD(6)
  ORV_RESERVED_METHOD(7) ORV_RESERVED_METHOD(8) ORV_RESERVED_METHOD(9) ORV_RESERVED_METHOD(10)
  ORV_RESERVED_METHOD(11) ORV_RESERVED_METHOD(12) ORV_RESERVED_METHOD(13) ORV_RESERVED_METHOD(14)
  ORV_RESERVED_METHOD(15) ORV_RESERVED_METHOD(16) ORV_RESERVED_METHOD(17) ORV_RESERVED_METHOD(18)
  ORV_RESERVED_METHOD(19) ORV_RESERVED_METHOD(20) ORV_RESERVED_METHOD(21) ORV_RESERVED_METHOD(22)
  ORV_RESERVED_METHOD(23) ORV_RESERVED_METHOD(24) ORV_RESERVED_METHOD(25) ORV_RESERVED_METHOD(26)
  ORV_RESERVED_METHOD(27) ORV_RESERVED_METHOD(28) ORV_RESERVED_METHOD(29) ORV_RESERVED_METHOD(30)
  ORV_RESERVED_METHOD(31) ORV_RESERVED_METHOD(32)
  virtual HRESULT ORV_COM_CALL GetWidth(int32_t* width) = 0;
  virtual HRESULT ORV_COM_CALL GetHeight(int32_t* height) = 0;
  ORV_RESERVED_METHOD(35) ORV_RESERVED_METHOD(36)
  virtual HRESULT ORV_COM_CALL GetBitCount(int32_t* bitCount) = 0;
  // Fills *data (empty on entry) with the frame's byte SAFEARRAY.
  virtual HRESULT ORV_COM_CALL GetData(VARIANT* data) = 0;
  // Takes back the array GetData handed out; the library clears data afterwards.
  virtual HRESULT ORV_COM_CALL ReleaseData(VARIANT* data) = 0;

 protected:
  ~ICaptureImage() = default;
};

// The capture object, one per video handle. Positions 3 to 9, 13 to 15, 17.
struct IVideoCapture : IUnknown {
  virtual HRESULT ORV_COM_CALL EnableDefault(int32_t source, int32_t vfwFlag, VARIANT_BOOL* ok) = 0;
  virtual HRESULT ORV_COM_CALL EnableFormat(int32_t source, int32_t vfwFlag, int32_t width, int32_t height,
                                            int32_t bitCount, VARIANT_BOOL* ok) = 0;
  virtual HRESULT ORV_COM_CALL Disable() = 0;
  // frame may be NULL when the frame object offers no ICaptureImage.
  virtual HRESULT ORV_COM_CALL Capture(ICaptureImage* frame, VARIANT_BOOL* ok) = 0;
  virtual HRESULT ORV_COM_CALL GetWidth(int32_t* width) = 0;
  virtual HRESULT ORV_COM_CALL GetHeight(int32_t* height) = 0;
  virtual HRESULT ORV_COM_CALL GetBitCount(int32_t* bitCount) = 0;
  ORV_RESERVED_METHOD(10) ORV_RESERVED_METHOD(11) ORV_RESERVED_METHOD(12)
  virtual HRESULT ORV_COM_CALL GetSourceCount(int32_t* count) = 0;
  virtual HRESULT ORV_COM_CALL GetCurrentSource(int32_t* source) = 0;
  // *name: a new BSTR (or NULL for an empty name) that the caller frees.
  virtual HRESULT ORV_COM_CALL GetSourceName(int32_t source, BSTR* name) = 0;
  ORV_RESERVED_METHOD(16)
  // mode 1 when the library was given VFW flag 0, else mode 0.
  virtual HRESULT ORV_COM_CALL SetMode(int32_t mode, VARIANT_BOOL* ok) = 0;

 protected:
  ~IVideoCapture() = default;
};

// The camera's properties, from QueryInterface on IVideoCapture. Positions 3 to 5.
struct IVideoCameraControl : IUnknown {
  virtual HRESULT ORV_COM_CALL Get(int32_t property, int32_t* value, int32_t* flags, VARIANT_BOOL* ok) = 0;
  virtual HRESULT ORV_COM_CALL Set(int32_t property, int32_t value, int32_t flags, VARIANT_BOOL* ok) = 0;
  virtual HRESULT ORV_COM_CALL GetRange(int32_t property, int32_t* min, int32_t* max, int32_t* step,
                                        int32_t* defaultValue, int32_t* caps, VARIANT_BOOL* ok) = 0;

 protected:
  ~IVideoCameraControl() = default;
};

#undef ORV_RESERVED_METHOD

#endif  // ORVCAPTURE_H
