#include <gtest/gtest.h>

#include <cstdlib>

#include "src/platform/win32.h"

namespace {

SAFEARRAY* MakeBytes(ULONG count, LONG lower = 0) {
  SAFEARRAYBOUND bound{count, lower};
  return SafeArrayCreate(VT_UI1, 1, &bound);
}

}  // namespace

TEST(SafeArray, NewArrayIsZeroedWithBoundsAndElementSize) {
  SAFEARRAY* a = MakeBytes(16, 3);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(SafeArrayGetDim(a), 1u);
  EXPECT_EQ(SafeArrayGetElemsize(a), 1u);
  LONG lower = 0, upper = 0;
  EXPECT_EQ(SafeArrayGetLBound(a, 1, &lower), S_OK);
  EXPECT_EQ(SafeArrayGetUBound(a, 1, &upper), S_OK);
  EXPECT_EQ(lower, 3);
  EXPECT_EQ(upper, 18);
  EXPECT_EQ(SafeArrayGetLBound(a, 2, &lower), DISP_E_BADINDEX);
  EXPECT_EQ(SafeArrayGetLBound(a, 0, &lower), DISP_E_BADINDEX);
  void* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(a, &data), S_OK);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(static_cast<uint8_t*>(data)[i], 0);
  EXPECT_EQ(SafeArrayUnaccessData(a), S_OK);
  EXPECT_EQ(SafeArrayDestroy(a), S_OK);
}

TEST(SafeArray, LockedArrayRefusesDestructionUntilUnlocked) {
  SAFEARRAY* a = MakeBytes(4);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(SafeArrayLock(a), S_OK);
  EXPECT_EQ(SafeArrayLock(a), S_OK);
  EXPECT_EQ(a->cLocks, 2u);
  EXPECT_EQ(SafeArrayDestroy(a), DISP_E_ARRAYISLOCKED);
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ARRAY | VT_UI1;
  v.parray = a;
  EXPECT_EQ(VariantClear(&v), DISP_E_ARRAYISLOCKED);
#if !defined(_WIN32)
  EXPECT_EQ(v.vt, VT_ARRAY | VT_UI1);  // the stand-in leaves it unchanged; Wine's empties it
#endif
  EXPECT_EQ(SafeArrayUnlock(a), S_OK);
  EXPECT_EQ(SafeArrayUnlock(a), S_OK);
  EXPECT_EQ(SafeArrayUnlock(a), E_UNEXPECTED);
  v.vt = VT_ARRAY | VT_UI1;
  v.parray = a;
  EXPECT_EQ(VariantClear(&v), S_OK);
  EXPECT_EQ(v.vt, VT_EMPTY);
}

TEST(SafeArray, RefusesBadCreateArguments) {
  SAFEARRAYBOUND bound{4, 0};
  EXPECT_EQ(SafeArrayCreate(VT_UI1, 0, &bound), nullptr);
  EXPECT_EQ(SafeArrayCreate(VT_UI1, 1, nullptr), nullptr);
  EXPECT_EQ(SafeArrayCreate(VT_EMPTY, 1, &bound), nullptr);
#if !defined(_WIN32)
  // A byte size beyond memory: the stand-in refuses it (Wine's SafeArrayCreate
  // wraps it around; the library checks its sizes before it asks).
  SAFEARRAYBOUND huge{0xFFFFFFFFu, 0};
  SAFEARRAYBOUND huge2[2] = {huge, huge};
  EXPECT_EQ(SafeArrayCreate(VT_VARIANT, 2, huge2), nullptr);
#endif
}

TEST(SafeArray, ArrayOfStringsFreesThemOnDestroy) {
  SAFEARRAYBOUND bound{2, 0};
  SAFEARRAY* a = SafeArrayCreate(VT_BSTR, 1, &bound);
  ASSERT_NE(a, nullptr);
  static_cast<BSTR*>(a->pvData)[0] = SysAllocString(OLESTR("front"));
  EXPECT_EQ(SafeArrayDestroy(a), S_OK);  // the sanitizer build reports a leak otherwise
}

#if !defined(_WIN32)
// Arrays made as include/orvcapture.h tells a provider: a malloc descriptor
// whose data is the provider's own buffer. Destroying the array frees the
// descriptor and leaves the buffer as it was (freeing it would abort, or be
// reported by the sanitizer build); data without a borrowing flag is freed.
TEST(SafeArray, DestroyLeavesBorrowedDataAlone) {
  for (const USHORT features : {FADF_STATIC, FADF_AUTO, FADF_EMBEDDED, static_cast<USHORT>(FADF_STATIC | FADF_FIXEDSIZE)}) {
    SCOPED_TRACE(features);
    uint8_t buffer[6] = {1, 2, 3, 4, 5, 6};
    auto* a = static_cast<SAFEARRAY*>(std::calloc(1, sizeof(SAFEARRAY)));
    ASSERT_NE(a, nullptr);
    a->cDims = 1;
    a->fFeatures = features;
    a->cbElements = 1;
    a->pvData = buffer;
    a->rgsabound[0] = SAFEARRAYBOUND{sizeof buffer, 0};
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ARRAY | VT_UI1;
    v.parray = a;
    EXPECT_EQ(VariantClear(&v), S_OK);
    EXPECT_EQ(v.vt, VT_EMPTY);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(buffer[i], i + 1);
  }
  auto* owned = static_cast<SAFEARRAY*>(std::calloc(1, sizeof(SAFEARRAY)));
  ASSERT_NE(owned, nullptr);
  owned->cDims = 1;
  owned->cbElements = 1;
  owned->pvData = std::malloc(6);
  owned->rgsabound[0] = SAFEARRAYBOUND{6, 0};
  EXPECT_EQ(SafeArrayDestroy(owned), S_OK);  // the sanitizer build reports a leak if pvData stays
}
#endif

TEST(Bstr, LengthPrefixedAndTerminated) {
  BSTR s = SysAllocString(OLESTR("camera 1"));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SysStringLen(s), 8u);
  EXPECT_EQ(s[8], 0);
  SysFreeString(s);
  BSTR blank = SysAllocStringLen(nullptr, 3);
  EXPECT_EQ(SysStringLen(blank), 3u);
  EXPECT_EQ(blank[0], 0);
  SysFreeString(blank);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  SysFreeString(nullptr);
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(OLESTR("x"));
  EXPECT_EQ(VariantClear(&v), S_OK);
}
