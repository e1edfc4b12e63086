#include "src/image/safe_array_buffer.h"

#include <cstring>

namespace {

// Create refuses these and keeps what the buffer held.
bool CreateRefuses(VARTYPE vt, UINT dims, const SAFEARRAYBOUND* bounds) {
  return dims == 0 || bounds == nullptr || (vt & 0x7000) != 0 || vt == VT_EMPTY || vt == VT_NULL;
}

}  // namespace

SafeArrayBuffer::SafeArrayBuffer() { VariantInit(&value); }

SafeArrayBuffer::~SafeArrayBuffer() {
  UnlockCompletely();
  VariantClear(&value);
}

HRESULT SafeArrayBuffer::Clear() { return VariantClear(&value); }

VARIANT* SafeArrayBuffer::Detach(VARIANT* out) {
  if (out == nullptr) return nullptr;
  *out = value;
  VariantInit(&value);
  return out;
}

void SafeArrayBuffer::Create(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds) {
  if (CreateRefuses(vt, dims, bounds)) return;
  UnlockCompletely();
  Clear();
  SAFEARRAY* array = SafeArrayCreate(vt, dims, bounds);
  if (array == nullptr) return;
  value.vt = static_cast<VARTYPE>(vt | VT_ARRAY);
  value.parray = array;
}

void SafeArrayBuffer::CreateOneDim(VARTYPE vt, UINT count, const void* source, LONG lowerBound) {
  if (count == 0) return;
  SAFEARRAYBOUND bound{count, lowerBound};
  // A refused Create keeps the old array, which is no place for the source.
  if (CreateRefuses(vt, 1, &bound)) return;
  Create(vt, 1, &bound);
  if (!HasArray() || source == nullptr) return;
  void* data = nullptr;
  AccessData(&data);
  if (data != nullptr) std::memcpy(data, source, static_cast<size_t>(count) * GetElemSize());
  UnaccessData();
}

UINT SafeArrayBuffer::GetOneDimCount() {
  if (!HasArray() || GetDim() != 1) return 0;
  LONG lower = 0;
  LONG upper = -1;
  if (FAILED(GetLBound(1, &lower)) || FAILED(GetUBound(1, &upper))) return 0;
  return static_cast<UINT>(static_cast<int64_t>(upper) - lower + 1);
}

void SafeArrayBuffer::Lock() { SafeArrayLock(value.parray); }
void SafeArrayBuffer::Unlock() { SafeArrayUnlock(value.parray); }
void SafeArrayBuffer::AccessData(void** data) { SafeArrayAccessData(value.parray, data); }
HRESULT SafeArrayBuffer::UnaccessData() { return SafeArrayUnaccessData(value.parray); }
UINT SafeArrayBuffer::GetDim() { return SafeArrayGetDim(value.parray); }
UINT SafeArrayBuffer::GetElemSize() { return SafeArrayGetElemsize(value.parray); }
HRESULT SafeArrayBuffer::GetLBound(UINT dim, LONG* bound) { return SafeArrayGetLBound(value.parray, dim, bound); }
HRESULT SafeArrayBuffer::GetUBound(UINT dim, LONG* bound) { return SafeArrayGetUBound(value.parray, dim, bound); }

void SafeArrayBuffer::UnlockCompletely() {
  if (!HasArray()) return;
  while (value.parray->cLocks > 0)
    if (FAILED(SafeArrayUnlock(value.parray))) break;
}
