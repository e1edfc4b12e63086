// OLE Automation stand-ins: SAFEARRAY, VARIANT and BSTR with the documented
// semantics the library relies on (lock counts, locked arrays refuse
// destruction, zero-filled new arrays, length-prefixed strings).
#include "src/platform/win32.h"

#if !defined(_WIN32)

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace {

// Element size for the element types the stand-in supports; 0 refuses the type.
ULONG ElementSize(VARTYPE vt) {
  switch (vt) {
    case VT_I1:
    case VT_UI1:
      return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
      return 2;
    case VT_I4:
    case VT_UI4:
    case VT_R4:
    case VT_INT:
    case VT_UINT:
    case VT_ERROR:
      return 4;
    case VT_R8:
    case VT_I8:
    case VT_UI8:
      return 8;
    case VT_BSTR:
      return sizeof(BSTR);
    case VT_UNKNOWN:
    case VT_DISPATCH:
      return sizeof(IUnknown*);
    case VT_VARIANT:
      return sizeof(VARIANT);
    default:
      return 0;
  }
}

// Data that belongs to someone else: destruction leaves the block alone.
constexpr USHORT kBorrowedData = FADF_AUTO | FADF_STATIC | FADF_EMBEDDED;

size_t ElementCount(const SAFEARRAY* array) {
  size_t count = 1;
  for (USHORT d = 0; d < array->cDims; ++d) count *= array->rgsabound[d].cElements;
  return count;
}

struct BstrHeader {
  uint32_t bytes;  // length in bytes, without the terminating zero
};

}  // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds) {
  const ULONG size = ElementSize(vt);
  if (dims == 0 || bounds == nullptr || size == 0 || dims > 64) return nullptr;
  size_t count = 1;
  for (UINT d = 0; d < dims; ++d) {
    const size_t n = bounds[d].cElements;
    if (n != 0 && count > std::numeric_limits<size_t>::max() / n) return nullptr;
    count *= n;
  }
  if (count != 0 && count > std::numeric_limits<size_t>::max() / size) return nullptr;
  const size_t descriptor = sizeof(SAFEARRAY) + (dims - 1) * sizeof(SAFEARRAYBOUND);
  auto* array = static_cast<SAFEARRAY*>(std::calloc(1, descriptor));
  if (array == nullptr) return nullptr;
  array->cDims = static_cast<USHORT>(dims);
  array->cbElements = size;
  if (vt == VT_BSTR) array->fFeatures = FADF_BSTR;
  if (vt == VT_UNKNOWN) array->fFeatures = FADF_UNKNOWN;
  if (vt == VT_DISPATCH) array->fFeatures = FADF_DISPATCH;
  if (vt == VT_VARIANT) array->fFeatures = FADF_VARIANT;
  // Windows stores the bounds in reverse order of the dimensions.
  for (UINT d = 0; d < dims; ++d) array->rgsabound[d] = bounds[dims - 1 - d];
  if (count > 0) {
    array->pvData = std::calloc(count, size);
    if (array->pvData == nullptr) {
      std::free(array);
      return nullptr;
    }
  }
  return array;
}

HRESULT SafeArrayDestroy(SAFEARRAY* array) {
  if (array == nullptr) return S_OK;
  if (array->cLocks > 0) return DISP_E_ARRAYISLOCKED;
  const size_t count = array->pvData != nullptr ? ElementCount(array) : 0;
  if (array->fFeatures & FADF_BSTR) {
    auto* items = static_cast<BSTR*>(array->pvData);
    for (size_t i = 0; i < count; ++i) SysFreeString(items[i]);
  } else if (array->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) {
    auto* items = static_cast<IUnknown**>(array->pvData);
    for (size_t i = 0; i < count; ++i)
      if (items[i] != nullptr) items[i]->Release();
  } else if (array->fFeatures & FADF_VARIANT) {
    auto* items = static_cast<VARIANT*>(array->pvData);
    for (size_t i = 0; i < count; ++i) VariantClear(&items[i]);
  }
  // The elements are released in any case; the block only when the array owns it.
  if ((array->fFeatures & kBorrowedData) == 0) std::free(array->pvData);
  std::free(array);
  return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* array) {
  if (array == nullptr) return E_INVALIDARG;
  if (array->cLocks == 0xFFFF) return E_UNEXPECTED;
  ++array->cLocks;
  return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* array) {
  if (array == nullptr) return E_INVALIDARG;
  if (array->cLocks == 0) return E_UNEXPECTED;
  --array->cLocks;
  return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) {
  if (array == nullptr || data == nullptr) return E_INVALIDARG;
  const HRESULT hr = SafeArrayLock(array);
  if (FAILED(hr)) return hr;
  *data = array->pvData;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array) { return SafeArrayUnlock(array); }

UINT SafeArrayGetDim(SAFEARRAY* array) { return array != nullptr ? array->cDims : 0; }

UINT SafeArrayGetElemsize(SAFEARRAY* array) { return array != nullptr ? array->cbElements : 0; }

HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound) {
  if (array == nullptr || bound == nullptr) return E_INVALIDARG;
  if (dim < 1 || dim > array->cDims) return DISP_E_BADINDEX;
  *bound = array->rgsabound[array->cDims - dim].lLbound;
  return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound) {
  if (array == nullptr || bound == nullptr) return E_INVALIDARG;
  if (dim < 1 || dim > array->cDims) return DISP_E_BADINDEX;
  const SAFEARRAYBOUND& b = array->rgsabound[array->cDims - dim];
  *bound = static_cast<LONG>(static_cast<int64_t>(b.lLbound) + static_cast<int64_t>(b.cElements) - 1);
  return S_OK;
}

void VariantInit(VARIANT* v) {
  if (v == nullptr) return;
  std::memset(v, 0, sizeof(*v));
  v->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* v) {
  if (v == nullptr) return E_INVALIDARG;
  if ((v->vt & VT_BYREF) == 0) {
    if (v->vt & VT_ARRAY) {
      const HRESULT hr = SafeArrayDestroy(v->parray);
      if (FAILED(hr)) return hr;
    } else if (v->vt == VT_BSTR) {
      SysFreeString(v->bstrVal);
    } else if (v->vt == VT_UNKNOWN || v->vt == VT_DISPATCH) {
      if (v->punkVal != nullptr) v->punkVal->Release();
    }
  }
  VariantInit(v);
  return S_OK;
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  if (length > (std::numeric_limits<uint32_t>::max() - sizeof(BstrHeader)) / sizeof(OLECHAR) - 1) return nullptr;
  const size_t bytes = static_cast<size_t>(length) * sizeof(OLECHAR);
  auto* block = static_cast<uint8_t*>(std::malloc(sizeof(BstrHeader) + bytes + sizeof(OLECHAR)));
  if (block == nullptr) return nullptr;
  reinterpret_cast<BstrHeader*>(block)->bytes = static_cast<uint32_t>(bytes);
  auto* chars = reinterpret_cast<OLECHAR*>(block + sizeof(BstrHeader));
  if (text != nullptr)
    std::memcpy(chars, text, bytes);
  else
    std::memset(chars, 0, bytes);
  chars[length] = 0;
  return chars;
}

BSTR SysAllocString(const OLECHAR* text) {
  if (text == nullptr) return nullptr;
  UINT length = 0;
  while (text[length] != 0) ++length;
  return SysAllocStringLen(text, length);
}

void SysFreeString(BSTR text) {
  if (text == nullptr) return;
  std::free(reinterpret_cast<uint8_t*>(text) - sizeof(BstrHeader));
}

UINT SysStringLen(BSTR text) {
  if (text == nullptr) return 0;
  const auto* header = reinterpret_cast<const BstrHeader*>(reinterpret_cast<const uint8_t*>(text) - sizeof(BstrHeader));
  return header->bytes / sizeof(OLECHAR);
}

#endif  // !_WIN32
