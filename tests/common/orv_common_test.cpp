/*
 * Checks the blob allocator on its own: a block with its length, the emptied state after release,
 * and failure on bad arguments.
 */
#include <gtest/gtest.h>

#include "include/orvimage.h"

TEST(OrvCommon, AllocateGivesBlockAndLengthReleaseEmpties) {
  DataBlob blob{0, nullptr};
  ASSERT_EQ(OrvBlobAllocate(&blob, 100), StatusOk);
  ASSERT_NE(blob.data, nullptr);
  EXPECT_EQ(blob.length, 100);
  blob.data[99] = 7;
  EXPECT_EQ(OrvBlobRelease(&blob), StatusOk);
  EXPECT_EQ(blob.data, nullptr);
  EXPECT_EQ(blob.length, 0);
}

TEST(OrvCommon, ZeroBytesIsABlockBadArgumentsFail) {
  DataBlob blob{0, nullptr};
  ASSERT_EQ(OrvBlobAllocate(&blob, 0), StatusOk);
  EXPECT_NE(blob.data, nullptr);
  EXPECT_EQ(blob.length, 0);
  OrvBlobRelease(&blob);
  EXPECT_TRUE(OrvIsFailure(OrvBlobAllocate(nullptr, 4)));
  // 0x80000000 is 2147483648, one more than the signed 32-bit length field can hold.
  EXPECT_TRUE(OrvIsFailure(OrvBlobAllocate(&blob, 0x80000000u)));
  EXPECT_TRUE(OrvIsFailure(OrvBlobRelease(nullptr)));
}
