#include "src/image/safe_array_buffer.h"

#include <gtest/gtest.h>

TEST(SafeArrayBuffer, CreateOneDimGivesZeroedBytesAndReplacesTheOldArray) {
  SafeArrayBuffer buffer;
  EXPECT_FALSE(buffer.HasArray());
  buffer.CreateOneDim(VT_UI1, 12, nullptr, 0);
  ASSERT_TRUE(buffer.HasArray());
  EXPECT_EQ(buffer.value.vt, VT_UI1 | VT_ARRAY);
  EXPECT_EQ(buffer.GetOneDimCount(), 12u);
  EXPECT_EQ(buffer.GetElemSize(), 1u);
  const auto* bytes = static_cast<const uint8_t*>(buffer.value.parray->pvData);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(bytes[i], 0);
  const uint8_t source[3] = {7, 8, 9};
  buffer.CreateOneDim(VT_UI1, 3, source, 0);  // the first array is destroyed (the leak checker sees it)
  EXPECT_EQ(buffer.GetOneDimCount(), 3u);
  EXPECT_EQ(static_cast<const uint8_t*>(buffer.value.parray->pvData)[2], 9);
  buffer.CreateOneDim(VT_UI1, 0, nullptr, 0);  // count 0 does nothing
  EXPECT_EQ(buffer.GetOneDimCount(), 3u);
}

TEST(SafeArrayBuffer, RefusedCreateKeepsTheOldArray) {
  SafeArrayBuffer buffer;
  buffer.CreateOneDim(VT_UI1, 4, nullptr, 0);
  SAFEARRAY* before = buffer.Array();
  SAFEARRAYBOUND bound{8, 0};
  for (VARTYPE vt : {static_cast<VARTYPE>(VT_UI1 | VT_ARRAY), static_cast<VARTYPE>(VT_UI1 | VT_BYREF),
                     static_cast<VARTYPE>(VT_UI1 | VT_VECTOR), static_cast<VARTYPE>(VT_EMPTY),
                     static_cast<VARTYPE>(VT_NULL)}) {
    buffer.Create(vt, 1, &bound);
    EXPECT_EQ(buffer.Array(), before) << "vt " << vt;
  }
  buffer.Create(VT_UI1, 0, &bound);
  buffer.Create(VT_UI1, 1, nullptr);
  EXPECT_EQ(buffer.Array(), before);
  EXPECT_EQ(buffer.GetOneDimCount(), 4u);
}

TEST(SafeArrayBuffer, DetachLeavesBufferEmptyAndTheArrayAlive) {
  SafeArrayBuffer buffer;
  buffer.CreateOneDim(VT_UI1, 5, nullptr, 2);
  LONG lower = 0;
  EXPECT_EQ(buffer.GetLBound(1, &lower), S_OK);
  EXPECT_EQ(lower, 2);
  VARIANT out;
  VariantInit(&out);
  EXPECT_EQ(buffer.Detach(&out), &out);
  EXPECT_FALSE(buffer.HasArray());
  EXPECT_EQ(buffer.value.vt, VT_EMPTY);
  EXPECT_EQ(buffer.Clear(), S_OK);
  ASSERT_NE(out.parray, nullptr);
  static_cast<uint8_t*>(out.parray->pvData)[4] = 1;  // still valid
  EXPECT_EQ(VariantClear(&out), S_OK);
}

TEST(SafeArrayBuffer, LockedArrayIsStillFreedByTheDestructor) {
  auto* buffer = new SafeArrayBuffer;
  buffer->CreateOneDim(VT_UI1, 4, nullptr, 0);
  buffer->Lock();
  buffer->Lock();
  EXPECT_EQ(buffer->value.parray->cLocks, 2u);
  delete buffer;  // the leak checker of the sanitizer build catches a kept array
}

TEST(SafeArrayBuffer, RefusedCreateOneDimCopiesNothingIntoTheOldArray) {
  // A refused type keeps the old array; the source must not be copied into it.
  const uint8_t source[4] = {1, 2, 3, 4};
  for (VARTYPE vt : {static_cast<VARTYPE>(VT_EMPTY), static_cast<VARTYPE>(VT_NULL),
                     static_cast<VARTYPE>(VT_UI1 | VT_ARRAY), static_cast<VARTYPE>(VT_UI1 | VT_BYREF)}) {
    SafeArrayBuffer buffer;
    buffer.CreateOneDim(VT_UI1, 8, nullptr, 0);
    SAFEARRAY* before = buffer.Array();
    buffer.CreateOneDim(vt, 4, source, 0);
    ASSERT_EQ(buffer.Array(), before) << "vt " << vt;
    const auto* bytes = static_cast<const uint8_t*>(buffer.value.parray->pvData);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(bytes[i], 0) << "vt " << vt << " byte " << i;
    EXPECT_EQ(buffer.value.parray->cLocks, 0u);
  }
}
