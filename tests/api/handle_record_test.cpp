#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "include/orvimage.h"

// The record is two items {u16 tag, u16 one, value, value}. On a 32-bit
// target, such as the Windows DLL, the values are 32 bits, the record is 24
// bytes and the kind and object stand at bytes 4 and 20; on a 64-bit target
// the values are pointer-sized.
TEST(HandleRecord, LayoutOfThisTarget) {
  const size_t value = sizeof(void*);
  ASSERT_TRUE(value == 4 || value == 8);
  EXPECT_EQ(offsetof(HandleItem, tag), 0u);
  EXPECT_EQ(offsetof(HandleItem, one), 2u);
  EXPECT_EQ(offsetof(HandleItem, first), value);
  EXPECT_EQ(offsetof(HandleItem, second), 2 * value);
  EXPECT_EQ(sizeof(HandleRecord), value == 4 ? 24u : 48u);
#if defined(_WIN32)
  EXPECT_EQ(value, 4u) << "the Windows DLL is 32-bit";
#endif

  HandleRecord* h = nullptr;
  ASSERT_EQ(OrvCreateImageHandle(&h), StatusOk);
  unsigned char bytes[sizeof(HandleRecord)];
  std::memcpy(bytes, h, sizeof bytes);
  uintptr_t kind = 0, object = 0;
  std::memcpy(&kind, bytes + value, value);
  std::memcpy(&object, bytes + 5 * value, value);
  EXPECT_EQ(kind, 2u);
  EXPECT_EQ(object, h->item[1].second);
  EXPECT_NE(object, 0u);
  EXPECT_EQ(OrvDestroyImageHandle(h), StatusOk);
}
