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
#include <stddef.h>

#define ORV_COM_CALL

// ---- Base types, with their Windows names and sizes ---------------------
typedef int32_t HRESULT;
typedef int32_t BOOL;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef uint32_t DWORD;
typedef uint16_t USHORT;
typedef uint16_t WORD;
typedef uint8_t BYTE;
typedef int16_t VARIANT_BOOL;
typedef uint16_t VARTYPE;
typedef char16_t OLECHAR;
typedef OLECHAR* BSTR;

constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);

// Values of CoRegisterClassObject's context and flags (accepted, ignored).
constexpr DWORD CLSCTX_INPROC_SERVER = 1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 4;
constexpr DWORD REGCLS_SINGLEUSE = 0;
constexpr DWORD REGCLS_MULTIPLEUSE = 1;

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

// ---- OLE Automation: the frame's array and the source names -------------
// Element types (VARTYPE) and their modifiers.
enum VARENUM : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_INT = 22,
  VT_UINT = 23,
  VT_VECTOR = 0x1000,
  VT_ARRAY = 0x2000,
  VT_BYREF = 0x4000,
};

// SAFEARRAY::fFeatures bits. FADF_AUTO, FADF_STATIC and FADF_EMBEDDED say
// that pvData belongs to someone else: destroying the array leaves it alone.
// FADF_BSTR, FADF_UNKNOWN, FADF_DISPATCH and FADF_VARIANT say what the
// elements are, so that destroying the array frees or releases them.
constexpr USHORT FADF_AUTO = 0x0001;
constexpr USHORT FADF_STATIC = 0x0002;
constexpr USHORT FADF_EMBEDDED = 0x0004;
constexpr USHORT FADF_FIXEDSIZE = 0x0010;
constexpr USHORT FADF_BSTR = 0x0100;
constexpr USHORT FADF_UNKNOWN = 0x0200;
constexpr USHORT FADF_DISPATCH = 0x0400;
constexpr USHORT FADF_VARIANT = 0x0800;

struct SAFEARRAYBOUND {
  ULONG cElements;
  LONG lLbound;
};

// A one-dimensional array has exactly this size; each further dimension
// adds one SAFEARRAYBOUND. rgsabound lists the dimensions last one first.
struct SAFEARRAY {
  USHORT cDims;
  USHORT fFeatures;
  ULONG cbElements;
  ULONG cLocks;
  void* pvData;
  SAFEARRAYBOUND rgsabound[1];
};

struct IUnknown;

// The library reads vt and, for vt = VT_ARRAY | VT_UI1, parray (and bstrVal
// or punkVal when it clears a VARIANT of that type).
struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    int64_t llVal;
    LONG lVal;
    BYTE bVal;
    int16_t iVal;
    float fltVal;
    double dblVal;
    VARIANT_BOOL boolVal;
    HRESULT scode;
    BSTR bstrVal;
    IUnknown* punkVal;
    SAFEARRAY* parray;
    BYTE* pbVal;
    VARIANT* pvarVal;
    void* byref;
    ULONG ulVal;
    int32_t intVal;
    uint32_t uintVal;
    struct {
      void* pvRecord;
      void* pRecInfo;
    } record;
  };
};

static_assert(sizeof(SAFEARRAYBOUND) == 8, "SAFEARRAYBOUND is 8 bytes");
static_assert(offsetof(SAFEARRAY, cbElements) == 4 && offsetof(SAFEARRAY, cLocks) == 8,
              "SAFEARRAY counts at bytes 4 and 8");
static_assert(offsetof(SAFEARRAY, pvData) == (sizeof(void*) == 8 ? 16 : 12), "SAFEARRAY::pvData as on Windows");
static_assert(sizeof(SAFEARRAY) == (sizeof(void*) == 8 ? 32 : 24), "a one-dimensional SAFEARRAY as on Windows");
static_assert(offsetof(VARIANT, parray) == 8 && offsetof(VARIANT, bstrVal) == 8, "VARIANT value at byte 8");
static_assert(sizeof(VARIANT) == (sizeof(void*) == 8 ? 24 : 16), "VARIANT as on Windows");

// Allocation on this platform. The library's OLE Automation services are its
// own and are not exported; what a provider hands to the library must be
// allocated so that they can free it:
//
//  - The frame's array (ICaptureImage::GetData): data->vt = VT_ARRAY | VT_UI1
//    and data->parray a descriptor allocated with malloc (or calloc) of
//    sizeof(SAFEARRAY) bytes: cDims 1, cbElements 1, cLocks 0,
//    rgsabound[0] = {byte count, 0}. pvData is either a block allocated with
//    malloc and fFeatures 0, which passes to the array, or a buffer of the
//    provider's own with fFeatures FADF_STATIC (or FADF_AUTO, FADF_EMBEDDED),
//    which the library never frees and which must stay valid until
//    ReleaseData has been called.
//  - Ownership of the frame's array: the library reads the rows, then calls
//    ReleaseData with the same VARIANT. There the provider may take the array
//    back (free or keep it, and set data->vt = VT_EMPTY), or leave it in the
//    VARIANT. Then, and on every failure path after GetData, the library
//    clears the VARIANT: an array still there and not locked (cLocks 0) is
//    destroyed, the descriptor with free(), and pvData with free() unless an
//    FADF_AUTO, FADF_STATIC or FADF_EMBEDDED flag is set. A locked array is
//    not destroyed and stays the provider's.
//  - A source name (IVideoCapture::GetSourceName): a BSTR, that is a block
//    allocated with malloc of 4 + 2 x n + 2 bytes: a uint32_t holding the
//    text's length in bytes (2 x n, without the terminating zero), the n
//    UTF-16 code units, and a zero OLECHAR. *name points at the text, four
//    bytes into the block. NULL is the empty name. The name passes to the
//    library, which reads the length from the prefix and frees the block
//    with free() (at the text minus four bytes) before the call returns.
//
// On Windows all of this is the system's: SafeArrayCreate, SysAllocString
// and the rest of oleaut32.

// ---- COM ----------------------------------------------------------------
// {00000000-0000-0000-C000-000000000046}
constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {00000001-0000-0000-C000-000000000046}
constexpr IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {00000126-0000-0000-C000-000000000046}
constexpr IID IID_IRunnableObject = {0x00000126, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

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
  virtual HRESULT LockServer(BOOL lock) = 0;

 protected:
  ~IClassFactory() = default;
};

struct IBindCtx;

// Optional. After creating an object the library asks it for
// IID_IRunnableObject; when it answers, the library calls Run(NULL) and a
// failed result ends the creation. An object without it is used as made.
// The library calls no other method of this interface.
struct IRunnableObject : IUnknown {
  virtual HRESULT GetRunningClass(CLSID* clsid) = 0;
  virtual HRESULT Run(IBindCtx* bindContext) = 0;
  virtual BOOL IsRunning() = 0;
  virtual HRESULT LockRunning(BOOL lock, BOOL lastUnlockCloses) = 0;
  virtual HRESULT SetContainedObject(BOOL contained) = 0;

 protected:
  ~IRunnableObject() = default;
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
  virtual HRESULT ORV_COM_CALL Reserved##n() { return E_NOTIMPL; }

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
