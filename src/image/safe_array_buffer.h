// A VARIANT that owns a one-dimensional OLE Automation SAFEARRAY: the byte
// buffer the image side hands around (pixel stores, caches, derived pixels).
#pragma once

#include "src/platform/win32.h"

class SafeArrayBuffer {
 public:
  SafeArrayBuffer();
  ~SafeArrayBuffer();
  SafeArrayBuffer(const SafeArrayBuffer&) = delete;
  SafeArrayBuffer& operator=(const SafeArrayBuffer&) = delete;

  // Destroys the array (VariantClear) and leaves the buffer VT_EMPTY.
  HRESULT Clear();
  // Moves the VARIANT into *out and leaves the buffer empty; destroys nothing.
  VARIANT* Detach(VARIANT* out);
  // Replaces the content by a new zeroed array. Refused (content kept) for
  // dims 0, NULL bounds, vt with VT_VECTOR/VT_ARRAY/VT_BYREF, VT_EMPTY or VT_NULL.
  void Create(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds);
  // One-dimensional array of count elements, filled from source when given.
  // count 0 does nothing.
  void CreateOneDim(VARTYPE vt, UINT count, const void* source, LONG lowerBound);
  // Element count of a one-dimensional array, 0 otherwise.
  UINT GetOneDimCount();

  // These act on the held array without looking at vt: test HasArray first.
  void Lock();
  void Unlock();
  void AccessData(void** data);
  HRESULT UnaccessData();
  UINT GetDim();
  UINT GetElemSize();
  HRESULT GetLBound(UINT dim, LONG* bound);
  HRESULT GetUBound(UINT dim, LONG* bound);

  bool HasArray() const { return (value.vt & VT_ARRAY) != 0 && value.parray != nullptr; }
  SAFEARRAY* Array() const { return HasArray() ? value.parray : nullptr; }
  // Unlocks the held array until its lock count is 0.
  void UnlockCompletely();

  VARIANT value;
};
