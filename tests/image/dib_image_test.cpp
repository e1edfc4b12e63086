/*
 * Checks the storage side of CDibImage: header, palette, pixel store, copying and the lending of
 * the store. Create builds the header with the palette right behind it and allocates the store;
 * LoadPixels fills that store, reusing it when size and depth match, and Reset or a new Create
 * drops it. Pixel rows are kept bottom first, so top-down input is flipped on loading. An image
 * may have a header and yet no pixels, so the two are checked apart.
 */
#include "src/image/dib_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <vector>

TEST(DibImage, StrideByWidthAndDepth) {
  struct Case {
    int32_t width;
    int32_t bitCount;
    int32_t stride;
  };
  // From 8 bits up a row is rounded up to a multiple of 4 bytes: width 5 at 24 bits needs 15 and
  // gets 16, and 15 bits counts as two bytes per pixel. Below 8 bits the stride is one byte per
  // pixel without rounding, so width 10 at 1 bit gives 10.
  const Case cases[] = {{1, 8, 4}, {4, 8, 4}, {5, 24, 16}, {3, 16, 8}, {3, 15, 8}, {10, 1, 10},
                        {3, 4, 3}, {1, 24, 4}, {3, 32, 12}, {7, 8, 8}, {0, 24, 0}};
  for (const Case& c : cases) {
    CDibImage image;
    image.Create(c.width, 2, c.bitCount, 1);
    EXPECT_EQ(image.Stride(), c.stride) << c.width << " x " << c.bitCount;
    EXPECT_EQ(StrideFor(c.width, c.bitCount), c.stride);
  }
  CDibImage empty;
  EXPECT_EQ(empty.Stride(), 0);
  EXPECT_EQ(empty.GetHeight(), 0);
}

TEST(DibImage, CreateEightBitGivesHeaderRampAndZeroPixels) {
  CDibImage image;
  ASSERT_EQ(image.Create(3, 2, 8, 1), 1);
  ASSERT_NE(image.header, nullptr);
  EXPECT_EQ(image.header->biSize, 40u);
  EXPECT_EQ(image.header->biSizeImage, 8u);
  EXPECT_EQ(image.header->biClrUsed, 256u);
  EXPECT_EQ(image.header->biPlanes, 1);
  EXPECT_EQ(image.paletteCount, 256);
  // The palette shares the header's memory block, directly after its 40 bytes, so the palette
  // pointer lives only as long as the header.
  EXPECT_EQ(reinterpret_cast<uint8_t*>(image.palette), reinterpret_cast<uint8_t*>(image.header) + 40);
  const RGBQUAD& mid = image.palette[128];
  EXPECT_EQ(mid.rgbRed, 128);
  EXPECT_EQ(mid.rgbGreen, 128);
  EXPECT_EQ(mid.rgbBlue, 128);
  EXPECT_EQ(mid.rgbReserved, 0);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(image.palette[i].rgbRed, i);
  ASSERT_NE(image.bits, nullptr);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(image.bits[i], 0);
}

TEST(DibImage, GreyRampsOfSmallPalettes) {
  CDibImage four;
  four.Create(2, 2, 4, 1);
  ASSERT_EQ(four.paletteCount, 16);
  EXPECT_EQ(four.SetPalette(nullptr), 1);
  // Sixteen entries spread evenly over 0..255: a step of 17 puts entry 15 at 255.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(four.palette[i].rgbGreen, 17 * i);
  CDibImage one;
  one.Create(2, 2, 1, 1);
  ASSERT_EQ(one.SetPalette(nullptr), 1);
  EXPECT_EQ(one.palette[0].rgbBlue, 0);
  EXPECT_EQ(one.palette[1].rgbBlue, 255);
  CDibImage colour;
  colour.Create(2, 2, 24, 1);
  EXPECT_EQ(colour.paletteCount, 0);
  EXPECT_EQ(colour.SetPalette(nullptr), 0);
}

TEST(DibImage, LoadPixelsFlipsTopDownRows) {
  const uint8_t rows[4] = {1, 2, 3, 4};
  CDibImage image;
  ASSERT_EQ(image.LoadPixels(rows, 2, 2, 8, 1), 1);
  const int32_t stride = image.Stride();
  EXPECT_EQ(image.bits[0], 3);
  EXPECT_EQ(image.bits[1], 4);
  EXPECT_EQ(image.bits[stride], 1);
  EXPECT_EQ(image.bits[stride + 1], 2);
  // With a last argument of 0 the rows are taken as bottom first already and stored in the given
  // order.
  ASSERT_EQ(image.LoadPixels(rows, 2, 2, 8, 0), 1);
  EXPECT_EQ(image.bits[0], 1);
  EXPECT_EQ(image.bits[stride + 1], 4);
}

TEST(DibImage, LoadPixelsOfSameSizeKeepsStoreAndRestoresGreyRamp) {
  const uint8_t rows[4] = {1, 2, 3, 4};
  CDibImage image;
  image.Create(2, 2, 8, 1);
  image.palette[5] = RGBQUAD{1, 2, 3, 0};
  uint8_t* store = image.bits;
  ASSERT_EQ(image.LoadPixels(rows, 2, 2, 8, 1), 1);
  // At the same size and depth, pointers into the store survive the load, but the changed palette
  // entry does not.
  EXPECT_EQ(image.bits, store);
  EXPECT_EQ(image.palette[5].rgbBlue, 5);
  EXPECT_EQ(image.palette[5].rgbRed, 5);
  EXPECT_EQ(image.dirty, 1);
  // Another size or depth re-creates the image.
  const uint8_t wide[6] = {9, 9, 9, 9, 9, 9};
  ASSERT_EQ(image.LoadPixels(wide, 3, 2, 8, 1), 1);
  EXPECT_EQ(image.GetWidth(), 3);
}

TEST(DibImage, CopyKeepsPixelsPaletteAndSourceFields) {
  CDibImage empty;
  empty.sourceFormat = kFormatBmp;
  CDibImage emptyCopy(empty);
  EXPECT_EQ(emptyCopy.header, nullptr);
  EXPECT_EQ(emptyCopy.bits, nullptr);

  const uint8_t rows[6] = {10, 20, 30, 40, 50, 60};
  CDibImage image;
  image.LoadPixels(rows, 3, 2, 8, 1);
  image.palette[10] = RGBQUAD{1, 2, 3, 0};
  image.sourceFormat = kFormatJpeg;
  image.sourceSize = 1234;
  image.sourceColorSpace = kColorSpaceYCbCr;
  CDibImage copy(image);
  ASSERT_NE(copy.header, nullptr);
  EXPECT_NE(copy.header, image.header);
  EXPECT_NE(copy.bits, image.bits);
  EXPECT_EQ(std::memcmp(copy.bits, image.bits, image.header->biSizeImage), 0);
  EXPECT_EQ(copy.palette[10].rgbGreen, 2);
  EXPECT_EQ(copy.sourceFormat, kFormatJpeg);
  EXPECT_EQ(copy.sourceSize, 1234);
  EXPECT_EQ(copy.sourceColorSpace, kColorSpaceYCbCr);
  EXPECT_EQ(copy.jp2DecodeLevel, -1);
  // The palette handle is not carried over, so the two images never hold the same GDI object.
  EXPECT_EQ(copy.hPalette, nullptr);
}

TEST(DibImage, ResetEmptiesButKeepsSourceFields) {
  CDibImage image;
  image.Create(4, 4, 24, 1);
  image.sourceFormat = kFormatGif;
  ASSERT_EQ(image.CreatePalette(), 0);  // no palette at 24 bits
  image.Create(4, 4, 8, 1);
  ASSERT_EQ(image.CreatePalette(), 1);
  EXPECT_NE(image.hPalette, nullptr);
  image.Reset();
  EXPECT_EQ(image.header, nullptr);
  EXPECT_EQ(image.bits, nullptr);
  EXPECT_EQ(image.palette, nullptr);
  EXPECT_EQ(image.paletteCount, 0);
  EXPECT_EQ(image.hPalette, nullptr);
  EXPECT_EQ(image.dirty, 1);
  EXPECT_EQ(image.sourceFormat, kFormatGif);
  EXPECT_FALSE(image.store.HasArray());
}

TEST(DibImage, ImageWithoutPixelRowsHasHeaderButNoStore) {
  CDibImage image;
  image.Create(0, 5, 24, 1);
  EXPECT_NE(image.header, nullptr);
  EXPECT_EQ(image.bits, nullptr);
  // A width of 0 gives a stride of 0, so there is nothing to allocate even with five rows.
  EXPECT_EQ(image.AllocateStore(), 0);
}

TEST(DibImage, StoreTooLargeThrowsAndLeavesImageEmpty) {
  CDibImage image;
  image.Create(2, 2, 24, 1);
  // The image held 2 x 2 pixels before. The request for 30,000,000,000 bytes fails and the old
  // content is gone as well, so a caller that catches the exception has an empty image, not the
  // former one.
  EXPECT_THROW(image.Create(100000, 100000, 24, 1), std::bad_alloc);
  EXPECT_EQ(image.header, nullptr);
  EXPECT_EQ(image.bits, nullptr);
  // Here the size comes close to 2^64 bytes, beyond a signed 64-bit integer, and must still be
  // refused, not wrapped to a small number.
  EXPECT_THROW(image.Create(0x7FFFFFFF, 0x7FFFFFFF, 32, 1), std::bad_alloc);
}

TEST(DibImage, StoreIsLentAndGivenBack) {
  CDibImage image;
  image.Create(2, 2, 24, 1);
  VARIANT lent;
  VariantInit(&lent);
  EXPECT_EQ(image.LockStoreVariant(nullptr), 0);
  ASSERT_EQ(image.LockStoreVariant(&lent), 1);
  EXPECT_EQ(lent.parray, image.store.Array());
  EXPECT_EQ(image.store.Array()->cLocks, 2u);  // its own lock and the lend
  // Cleared so that the mark set by the release can be seen: the borrower may have written to the
  // pixels, so copies cached earlier no longer count.
  image.dirty = 0;
  image.ReleaseStoreVariant(&lent);
  EXPECT_EQ(lent.vt, VT_EMPTY);
  EXPECT_EQ(image.store.Array()->cLocks, 1u);
  EXPECT_EQ(image.dirty, 1);
  CDibImage empty;
  EXPECT_EQ(empty.LockStoreVariant(&lent), 0);
}
