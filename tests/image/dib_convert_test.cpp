/*
 * Checks the CDibImage conversions that read pixels of different depths: the cached grey copy, the
 * R, G, B planes, the in-place changes to 24 and 16 bits, and the packed B, G, R buffer. The store
 * keeps the bottom row first, while the copies handed out start with the top row. Grey copies and
 * planes are lent in a VARIANT and given back through the matching release call; the packed buffer
 * is freed by the caller. The grey copy is reused until the dirty flag is set, so tests that write
 * the palette directly set it themselves.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "src/image/dib_image.h"

namespace {

// Grey copy of image as a vector, given back to the image afterwards.
std::vector<uint8_t> Grey(CDibImage& image) {
  VARIANT v;
  VariantInit(&v);
  if (image.GetGrayCopy(&v) == 0) return {};
  const auto* data = static_cast<const uint8_t*>(v.parray->pvData);
  // The bytes are copied out before the release, since data points into the array lent by the
  // image. That array has one dimension, so its first bound is the pixel count.
  std::vector<uint8_t> out(data, data + v.parray->rgsabound[0].cElements);
  EXPECT_EQ(image.ReleaseGrayCopy(&v), 1);
  return out;
}

// An image of width x 2 pixels of the given depth whose stored rows are all the bytes given.
CDibImage Filled(int32_t width, int32_t bitCount, std::vector<uint8_t> pixel) {
  CDibImage image;
  image.Create(width, 2, bitCount, 1);
  // pixel must hold exactly the stored bytes of one pixel, so this suits only depths of 8 bits and
  // more. Writing to bits directly works because Create has already marked the image dirty.
  for (int32_t r = 0; r < 2; ++r)
    for (int32_t x = 0; x < width; ++x)
      std::memcpy(image.bits + r * image.Stride() + x * pixel.size(), pixel.data(), pixel.size());
  return image;
}

}  // namespace

TEST(GreyCopy, WeightsOfColourPixels) {
  struct Case {
    int32_t bitCount;
    std::vector<uint8_t> pixel;  // stored bytes
    uint8_t grey;
  };
  // A 16-bit channel has five bits, shifted up by three: red 31 becomes 248, and 0.299 * 248 =
  // 74.2 gives 74, not the 76 of a 24-bit red. White therefore ends at 248.
  const Case cases[] = {
      {24, {0, 0, 255}, 76},         {24, {255, 255, 255}, 255}, {24, {255, 0, 0}, 29},
      {24, {0, 255, 0}, 149},        {32, {0, 0, 255, 99}, 76},  {16, {0x00, 0x7C}, 74},
      {16, {0x1F, 0x00}, 28},        {16, {0xFF, 0x7F}, 248},    {15, {0x00, 0x7C}, 74},
      {16, {0xFF, 0xFF}, 248},  // bit 15 is ignored
  };
  for (const Case& c : cases) {
    CDibImage image = Filled(3, c.bitCount, c.pixel);
    const std::vector<uint8_t> grey = Grey(image);
    ASSERT_EQ(grey.size(), 6u) << c.bitCount;
    for (uint8_t g : grey) EXPECT_EQ(g, c.grey) << c.bitCount << " bits";
  }
}

TEST(GreyCopy, EightBitUsesThePaletteAndRowsAreTopDown) {
  CDibImage image;
  const uint8_t rows[6] = {0, 1, 2, 200, 201, 255};
  image.LoadPixels(rows, 3, 2, 8, 1);
  // Rows of 3 are stored 4 bytes apart, bottom row first; the grey copy drops the padding and
  // starts with the top row.
  EXPECT_EQ(Grey(image), std::vector<uint8_t>(rows, rows + 6));  // the ramp keeps indices
  image.palette[1] = RGBQUAD{0, 0, 255, 0};  // red
  image.dirty = 1;
  EXPECT_EQ(Grey(image)[1], 76);
}

TEST(GreyCopy, NeedsTwoRowsAndAKnownDepth) {
  CDibImage oneRow;
  oneRow.Create(5, 1, 24, 1);
  VARIANT v;
  VariantInit(&v);
  EXPECT_EQ(oneRow.GetGrayCopy(&v), 0);
  EXPECT_EQ(oneRow.GetRgbPlanes(&v), 1);  // planes need one row only
  oneRow.ReleaseRgbPlanes(&v);
  CDibImage zero;
  zero.Create(0, 0, 24, 1);
  EXPECT_EQ(zero.GetGrayCopy(&v), 0);
  EXPECT_EQ(zero.GetRgbPlanes(&v), 0);
  CDibImage four;
  four.Create(4, 4, 4, 1);
  EXPECT_EQ(four.GetGrayCopy(&v), 0);
  // Asked twice, because a failed first request must not leave a half-built array that a second
  // one would hand out.
  EXPECT_EQ(four.GetGrayCopy(&v), 0);
  EXPECT_FALSE(four.grayCache.HasArray());
  CDibImage empty;
  EXPECT_EQ(empty.GetGrayCopy(&v), 0);
  EXPECT_EQ(empty.GetRgbPlanes(&v), 0);
}

TEST(GreyCopy, CachedUntilThePixelsChange) {
  CDibImage image = Filled(4, 24, {10, 20, 30});
  VARIANT first;
  VARIANT second;
  VariantInit(&first);
  VariantInit(&second);
  ASSERT_EQ(image.GetGrayCopy(&first), 1);
  image.ReleaseGrayCopy(&first);
  SAFEARRAY* cached = image.grayCache.Array();
  ASSERT_EQ(image.GetGrayCopy(&second), 1);
  // The same array is lent again, not a rebuilt one. The lock count of 0 below shows that lends
  // and releases balance.
  EXPECT_EQ(second.parray, cached);
  image.ReleaseGrayCopy(&second);
  EXPECT_EQ(image.grayCache.Array()->cLocks, 0u);
  const std::vector<uint8_t> black(4 * 2 * 3, 0);
  image.LoadPixels(black.data(), 4, 2, 24, 1);
  EXPECT_EQ(Grey(image), std::vector<uint8_t>(8, 0));
  // Create marks the image dirty: the next request rebuilds.
  image.Create(4, 2, 24, 1);
  // memset does not go through the image and sets no flag; the rebuild rests on the mark left by
  // Create.
  std::memset(image.bits, 255, image.header->biSizeImage);
  EXPECT_EQ(Grey(image), std::vector<uint8_t>(8, 255));
  EXPECT_EQ(image.ReleaseGrayCopy(nullptr), 0);
}

TEST(RgbPlanes, SplitsChannelsTopDown) {
  CDibImage image;
  const uint8_t rows[4] = {1, 2, 3, 4};
  image.LoadPixels(rows, 2, 2, 8, 1);
  image.palette[1] = RGBQUAD{11, 12, 13, 0};
  image.palette[2] = RGBQUAD{21, 22, 23, 0};
  image.dirty = 1;
  VARIANT v;
  VariantInit(&v);
  ASSERT_EQ(image.GetRgbPlanes(&v), 1);
  const auto* planes = static_cast<const uint8_t*>(v.parray->pvData);
  // Each plane has width * height = 4 bytes: red fills 0..3, green 4..7 and blue 8..11. Palette
  // entries list blue first, so entry {11, 12, 13} gives red 13.
  EXPECT_EQ(planes[0], 13);     // red of index 1
  EXPECT_EQ(planes[1], 23);     // red of index 2
  EXPECT_EQ(planes[4], 12);     // green of index 1
  EXPECT_EQ(planes[8 + 1], 21); // blue of index 2
  EXPECT_EQ(planes[2], 3);      // ramp entry
  image.ReleaseRgbPlanes(&v);

  CDibImage colour = Filled(1, 24, {1, 2, 3});
  ASSERT_EQ(colour.GetRgbPlanes(&v), 1);
  planes = static_cast<const uint8_t*>(v.parray->pvData);
  EXPECT_EQ(planes[0], 3);
  EXPECT_EQ(planes[2], 2);
  EXPECT_EQ(planes[4], 1);
  colour.ReleaseRgbPlanes(&v);

  CDibImage words = Filled(1, 16, {0x1F, 0x7C});  // red 31, blue 31
  ASSERT_EQ(words.GetRgbPlanes(&v), 1);
  planes = static_cast<const uint8_t*>(v.parray->pvData);
  EXPECT_EQ(planes[0], 248);
  EXPECT_EQ(planes[2], 0);
  EXPECT_EQ(planes[4], 248);
  words.ReleaseRgbPlanes(&v);
}

TEST(ConvertTo24, PalettedRowsOfOddWidths) {
  // 4-bit, width 3: indices 1, 2, 3 packed high nibble first.
  CDibImage four;
  four.Create(3, 2, 4, 1);
  for (int i = 0; i < 16; ++i) four.palette[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i + 100), 7, 0};
  for (int r = 0; r < 2; ++r) {
    // StrideFor(3, 4) is 3, so the rows lie 3 bytes apart although two bytes hold the three
    // nibbles. The low nibble of 0x30 lies beyond the width and is not a pixel.
    four.bits[r * 3] = 0x12;
    four.bits[r * 3 + 1] = 0x30;
  }
  ASSERT_EQ(four.ConvertTo24(), 1);
  ASSERT_EQ(four.GetBitCount(), 24);
  ASSERT_EQ(four.Stride(), 12);
  // Three pixels of blue i, green i + 100 and red 7 fill 9 bytes; three zero bytes pad the row to
  // 12.
  const uint8_t expected[12] = {1, 101, 7, 2, 102, 7, 3, 103, 7, 0, 0, 0};
  for (int r = 0; r < 2; ++r) EXPECT_EQ(std::memcmp(four.bits + 12 * r, expected, 12), 0) << r;
  EXPECT_EQ(four.paletteCount, 0);

  // 1-bit, width 10: highest bit first.
  CDibImage one;
  one.Create(10, 2, 1, 1);
  one.SetPalette(nullptr);
  one.bits[0] = 0xA0;  // pixels 0 and 2 set
  one.bits[1] = 0x40;  // pixel 9 set
  ASSERT_EQ(one.ConvertTo24(), 1);
  const int white[] = {0, 2, 9};
  for (int k = 0; k < 10; ++k) {
    const bool set = k == white[0] || k == white[1] || k == white[2];
    EXPECT_EQ(one.bits[3 * k], set ? 255 : 0) << k;
  }
}

TEST(ConvertTo24, FromWordsAndFromThirtyTwoBits) {
  CDibImage words = Filled(3, 16, {0x1F, 0x7C});
  ASSERT_EQ(words.ConvertTo(24), 1);
  EXPECT_EQ(words.bits[0], 248);
  EXPECT_EQ(words.bits[1], 0);
  EXPECT_EQ(words.bits[2], 248);
  CDibImage wide = Filled(3, 32, {1, 2, 3, 4});
  ASSERT_EQ(wide.ConvertTo24(), 1);
  EXPECT_EQ(std::memcmp(wide.bits, "\x01\x02\x03\x01\x02\x03\x01\x02\x03", 9), 0);
  EXPECT_EQ(wide.bits[9], 0);  // padding
  CDibImage same = Filled(3, 24, {5, 6, 7});
  // An image that already has 24 bits keeps its store, so pointers into it stay valid.
  uint8_t* before = same.bits;
  EXPECT_EQ(same.ConvertTo24(), 1);
  EXPECT_EQ(same.bits, before);
}

TEST(ConvertTo24, UnknownDepthGivesZeroedImageAndFailure) {
  CDibImage odd;
  odd.Create(3, 2, 2, 1);
  // The return value reports the failure, yet the image has already been replaced by a 24-bit one
  // of the same width; a caller cannot fall back on the old pixels.
  EXPECT_EQ(odd.ConvertTo24(), 0);
  EXPECT_EQ(odd.GetBitCount(), 24);
  EXPECT_EQ(odd.GetWidth(), 3);
  CDibImage empty;
  EXPECT_EQ(empty.ConvertTo24(), 0);
  EXPECT_EQ(empty.ConvertTo(12), 0);
  EXPECT_EQ(empty.ConvertTo(8), 0);
}

TEST(ConvertTo16, FromPaletteAndFromColour) {
  CDibImage grey;
  const uint8_t rows[4] = {255, 8, 16, 0};
  grey.LoadPixels(rows, 2, 2, 8, 1);
  ASSERT_EQ(grey.ConvertTo16(), 1);
  ASSERT_EQ(grey.GetBitCount(), 16);
  // Memory row 1 is the top row: 255 -> 0x7FFF, 8 -> 1 | 1 << 5 | 1 << 10.
  const uint8_t* top = grey.bits + grey.Stride();
  EXPECT_EQ(top[0] | top[1] << 8, 0x7FFF);
  EXPECT_EQ(top[2] | top[3] << 8, 0x0421);
  CDibImage colour = Filled(1, 24, {0xFF, 0, 0x80});
  ASSERT_EQ(colour.ConvertTo16(), 1);
  EXPECT_EQ(colour.bits[0] | colour.bits[1] << 8, 31 | 16 << 10);
  CDibImage wide = Filled(1, 32, {1, 2, 3, 4});
  // The change from 32 to 16 bits is refused, but as with an unknown depth above, the image has
  // taken on the new format by then.
  EXPECT_EQ(wide.ConvertTo16(), 0);
  EXPECT_EQ(wide.GetBitCount(), 16);
}

TEST(PackedRgb, TopDownBgrOfAnyDepth) {
  CDibImage colour;
  const uint8_t rows[2 * 2 * 3] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  colour.LoadPixels(rows, 2, 2, 24, 1);
  // Has to start as null: the method frees the buffer that the pointer already holds, so an
  // uninitialised value would be passed to free. For the same reason it is set back to null after
  // each std::free, before the next call.
  uint8_t* packed = nullptr;
  ASSERT_EQ(colour.GetPackedRgb(&packed), 12u);
  EXPECT_EQ(std::memcmp(packed, rows, 12), 0);
  ASSERT_EQ(colour.GetPackedRgb(&packed), 12u);  // the earlier buffer is freed
  std::free(packed);
  packed = nullptr;

  CDibImage grey;
  const uint8_t indices[4] = {0, 50, 100, 255};
  grey.LoadPixels(indices, 2, 2, 8, 1);
  ASSERT_EQ(grey.GetPackedRgb(&packed), 12u);
  EXPECT_EQ(packed[3], 50);
  EXPECT_EQ(packed[11], 255);
  EXPECT_EQ(grey.GetBitCount(), 8);  // the image itself is not converted
  std::free(packed);

  packed = nullptr;
  CDibImage empty;
  EXPECT_EQ(empty.GetPackedRgb(&packed), 0u);
  EXPECT_EQ(packed, nullptr);
}
