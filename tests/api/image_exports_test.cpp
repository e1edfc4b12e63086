/*
 * Drives the exported image functions through real handles and checks the status codes, the stored
 * pixels, the returned bytes and the lock counts. Pixels go in through OrvLoadRaw, lie bottom row
 * first in the CDibImage behind the handle, and come out through a DataBlob with the top row
 * first. ImageOf reaches that object, so a test can look at the store between the two steps or
 * prepare it by hand. The allocator counters and the forced failure live in the shared TestCommon,
 * which the fixture resets around each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "include/orvimage.h"
#include "src/api/export_frame.h"
#include "src/image/dib_image.h"
#include "tests/support/test_common.h"
#include "tests/support/test_image.h"

namespace {

using orvtest::Blob;
using orvtest::Handle;

class ImageExports : public ::testing::Test {
 protected:
  // failAllocationWith and the call counters are shared state; without the reset a failure forced
  // by an earlier test would hit the allocations of this one.
  void SetUp() override { ResetTestCommon(); }
  // Resets again on the way out, for tests in the same process that do not use this fixture.
  void TearDown() override { ResetTestCommon(); }
};

}  // namespace

TEST_F(ImageExports, CreateGivesARecordOfTheSpecifiedShape) {
  EXPECT_EQ(OrvCreateImageHandle(nullptr), StatusBadArgument);
  Handle image;
  ASSERT_NE(image.h, nullptr);
  for (const HandleItem& item : image.h->item) {
    EXPECT_EQ(item.tag, 0);
    EXPECT_EQ(item.one, 1);
  }
  // The kind sits in the first value of item 0 and the object in the second value of item 1. These
  // are the fields the refusal tests below spoil.
  EXPECT_EQ(image.h->item[0].first, 2u);
  EXPECT_NE(image.h->item[1].second, 0u);
}

TEST_F(ImageExports, BadRecordsAreRefused) {
  Handle image;
  // The cases change the live record in place, so this copy is what brings back tag, kind and
  // object. It copies the object's address, not the image itself.
  HandleRecord saved = *image.h;
  uint32_t width = 0;
  struct Case {
    const char* what;
    // The lambdas capture nothing, which is what lets them convert to a plain function pointer.
    void (*spoil)(HandleRecord&);
  };
  const Case cases[] = {
      {"first tag", [](HandleRecord& r) { r.item[0].tag = 1; }},
      {"second tag", [](HandleRecord& r) { r.item[1].tag = 1; }},
      {"kind 3", [](HandleRecord& r) { r.item[0].first = 3; }},
      {"no object", [](HandleRecord& r) { r.item[1].second = 0; }},
      {"video family", [](HandleRecord& r) { r.item[0].second = static_cast<uintptr_t>(HandleFamily::Video); }},
  };
  for (const Case& c : cases) {
    *image.h = saved;
    c.spoil(*image.h);
    EXPECT_EQ(OrvGetImageWidth(image.h, &width), StatusBadHandle) << c.what;
    // Source and target are the same spoiled record, so the refusal comes before anything is
    // copied.
    EXPECT_EQ(OrvCopyImage(image.h, image.h), StatusBadHandle) << c.what;
  }
  *image.h = saved;
  // A record whose "one" fields differ is still valid: they are never tested.
  image.h->item[1].one = 7;
  EXPECT_EQ(OrvGetImageWidth(image.h, &width), StatusOk);
  // Puts the field back before the handle goes out of scope.
  image.h->item[1].one = 1;
}

TEST_F(ImageExports, DestroyChecksTagsAndKindButNotTheObject) {
  EXPECT_EQ(OrvDestroyImageHandle(nullptr), StatusBadArgument);
  Handle image;
  image.h->item[0].tag = 1;
  // The refusal leaves the record alive, which is why it can be repaired and used on the next
  // lines.
  EXPECT_EQ(OrvDestroyImageHandle(image.h), StatusBadHandle);  // nothing freed
  image.h->item[0].tag = 0;
  // The object must be fetched before SetObject clears the field; afterwards the record no longer
  // leads to it and it could not be deleted.
  CDibImage* object = ImageOf(image.h);
  SetObject(image.h, nullptr);
  delete object;
  // Succeeds with a null object, although the same null makes OrvGetImageWidth answer
  // StatusBadHandle.
  EXPECT_EQ(OrvDestroyImageHandle(image.h), StatusOk);
  // The record is gone, so the wrapper must not keep its address.
  image.h = nullptr;
}

TEST_F(ImageExports, ChecksRunInOrder) {
  Handle image;
  HandleRecord bad = *image.h;
  // Kind 3 is refused as a bad handle. Pairing this record with a second bad argument shows which
  // check comes first, because the two give different codes.
  bad.item[0].first = 3;
  uint8_t pixel[3] = {0, 0, 0};
  uint32_t value = 0;
  Blob out;
  struct Case {
    const char* what;
    uint32_t got;
    uint32_t want;
  };
  // The calls run while this array is being filled, from top to bottom, so they are all done
  // before the first comparison. Most functions test their pointers before the handle, but
  // OrvCopyImage with a bad source and a null target gives StatusBadHandle: it looks at the source
  // first.
  const Case cases[] = {
      {"load: null pixels before bad handle", OrvLoadRaw(&bad, nullptr, 1, 1, 8), StatusBadArgument},
      {"load: width 0", OrvLoadRaw(&bad, pixel, 0, 1, 8), StatusBadArgument},
      {"load: height -1", OrvLoadRaw(&bad, pixel, 1, -1, 8), StatusBadArgument},
      {"load: bit count 0", OrvLoadRaw(&bad, pixel, 1, 1, 0), StatusBadArgument},
      {"load: bit count 16", OrvLoadRaw(image.h, pixel, 1, 1, 16), StatusBadArgument},
      {"load: null handle", OrvLoadRaw(nullptr, pixel, 1, 1, 8), StatusBadArgument},
      {"load: bad handle", OrvLoadRaw(&bad, pixel, 1, 1, 8), StatusBadHandle},
      {"width: null out before bad handle", OrvGetImageWidth(&bad, nullptr), StatusBadArgument},
      {"height: null out", OrvGetImageHeight(&bad, nullptr), StatusBadArgument},
      {"bit count: null out", OrvGetImageBitCount(&bad, nullptr), StatusBadArgument},
      {"height: bad handle", OrvGetImageHeight(&bad, &value), StatusBadHandle},
      {"bit count: null handle", OrvGetImageBitCount(nullptr, &value), StatusBadArgument},
      {"buffer: null out", OrvGetImageBuffer(&bad, nullptr), StatusBadArgument},
      {"buffer: bad handle", OrvGetImageBuffer(&bad, &out.b), StatusBadHandle},
      {"grey: null out", OrvGetGrayscaleBuffer(&bad, nullptr), StatusBadArgument},
      {"grey: bad handle", OrvGetGrayscaleBuffer(&bad, &out.b), StatusBadHandle},
      {"copy: bad source", OrvCopyImage(&bad, nullptr), StatusBadHandle},
      {"copy: null target", OrvCopyImage(image.h, nullptr), StatusBadArgument},
      {"buffer: empty image", OrvGetImageBuffer(image.h, &out.b), StatusNoSize},
      {"grey: empty image", OrvGetGrayscaleBuffer(image.h, &out.b), StatusNoSize},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  // Holds for the whole table, including the two empty-image rows: StatusNoSize is returned before
  // the allocator is asked.
  EXPECT_EQ(TestCommon().allocateCalls, 0);
}

TEST_F(ImageExports, PropertiesOfAFreshHandleAreZero) {
  Handle image;
  // Starting at 9 makes a getter that returns StatusOk without writing its output fail below.
  uint32_t width = 9, height = 9, bitCount = 9;
  EXPECT_EQ(OrvGetImageWidth(image.h, &width), StatusOk);
  EXPECT_EQ(OrvGetImageHeight(image.h, &height), StatusOk);
  EXPECT_EQ(OrvGetImageBitCount(image.h, &bitCount), StatusOk);
  EXPECT_EQ(width, 0u);
  EXPECT_EQ(height, 0u);
  EXPECT_EQ(bitCount, 0u);
}

TEST_F(ImageExports, ColourPixelsRoundTripTopRowFirst) {
  Handle image;
  // 3 x 2, rows top-down, R, G, B.
  const std::vector<uint8_t> rgb = {10, 20, 30, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16};
  ASSERT_EQ(OrvLoadRaw(image.h, rgb.data(), 3, 2, 24), StatusOk);
  CDibImage* object = ImageOf(image.h);
  // Stored bottom-up as B, G, R: the top row is memory row 1.
  const uint8_t* top = object->bits + object->Stride();
  // The first given pixel is 10, 20, 30 and is stored as 30, 20, 10.
  EXPECT_EQ(top[0], 30);
  EXPECT_EQ(top[1], 20);
  EXPECT_EQ(top[2], 10);
  uint32_t height = 0;
  OrvGetImageHeight(image.h, &height);
  EXPECT_EQ(height, 2u);
  Blob out;
  ASSERT_EQ(OrvGetImageBuffer(image.h, &out.b), StatusOk);
  // Equality with the 18 input bytes also shows that the padding is dropped: a stored row has 9
  // pixel bytes.
  EXPECT_EQ(out.Bytes(), rgb);
}

TEST_F(ImageExports, ColourRoundTripOfOddWidths) {
  // Rows take 3, 6, 12, 15, 21, 27 and 39 bytes, so rounding up to a multiple of 4 leaves paddings
  // of 1, 2, 0 and 3 bytes among them.
  for (int32_t width : {1, 2, 4, 5, 7, 9, 13}) {
    Handle image;
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * 3 * 3);
    // Neighbouring bytes differ by 13, so a swapped channel or a shifted pixel shows up.
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 13 + 1);
    ASSERT_EQ(OrvLoadRaw(image.h, rgb.data(), width, 3, 24), StatusOk);
    const CDibImage* object = ImageOf(image.h);
    for (int32_t x = 0; x < width; ++x) {  // bottom memory row = last given row, B, G, R
      const uint8_t* given = rgb.data() + (2 * width + x) * 3;
      const uint8_t* stored = object->bits + x * 3;
      EXPECT_EQ(stored[0], given[2]);
      EXPECT_EQ(stored[1], given[1]);
      EXPECT_EQ(stored[2], given[0]);
    }
    Blob out;
    ASSERT_EQ(OrvGetImageBuffer(image.h, &out.b), StatusOk);
    EXPECT_EQ(out.Bytes(), rgb) << "width " << width;
  }
}

TEST_F(ImageExports, GreyPixelsAndTheGreyBuffer) {
  Handle image;
  const std::vector<uint8_t> grey = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  ASSERT_EQ(OrvLoadRaw(image.h, grey.data(), 5, 2, 8), StatusOk);
  Blob pixels;
  ASSERT_EQ(OrvGetImageBuffer(image.h, &pixels.b), StatusOk);
  EXPECT_EQ(pixels.Bytes(), grey);
  Blob copy;
  ASSERT_EQ(OrvGetGrayscaleBuffer(image.h, &copy.b), StatusOk);
  EXPECT_EQ(copy.Bytes(), grey);
  // The lent grey copy was given back.
  EXPECT_EQ(ImageOf(image.h)->grayCache.Array()->cLocks, 0u);
  // The store keeps the one lock it has while the image holds its pixels; a count of 2 would mean
  // the export forgot to unlock.
  EXPECT_EQ(ImageOf(image.h)->store.Array()->cLocks, 1u);

  // Two equal rows of a blue and a white pixel, loaded into the handle that already made a grey
  // copy. A stale copy would return the old values.
  const std::vector<uint8_t> colour = {0, 0, 255, 255, 255, 255, 0, 0, 255, 255, 255, 255};
  ASSERT_EQ(OrvLoadRaw(image.h, colour.data(), 2, 2, 24), StatusOk);
  Blob weights;
  ASSERT_EQ(OrvGetGrayscaleBuffer(image.h, &weights.b), StatusOk);
  // 0.114 is the usual luma weight of blue and 0.114 x 255 is about 29. Read with red and blue
  // swapped, the pixel would give about 76.
  EXPECT_EQ(weights.Bytes(), (std::vector<uint8_t>{29, 255, 29, 255}));
}

TEST_F(ImageExports, OneRowHasPixelsButNoGreyCopy) {
  Handle image;
  const uint8_t row[4] = {1, 2, 3, 4};
  ASSERT_EQ(OrvLoadRaw(image.h, row, 4, 1, 8), StatusOk);
  Blob out;
  EXPECT_EQ(OrvGetGrayscaleBuffer(image.h, &out.b), StatusNoSize);
  ASSERT_EQ(OrvGetImageBuffer(image.h, &out.b), StatusOk);
  EXPECT_EQ(out.b.length, 4);
}

TEST_F(ImageExports, AllocatorFailureIsReturnedUnchangedAndNothingIsLeftLocked) {
  Handle image;
  const uint8_t grey[4] = {1, 2, 3, 4};
  ASSERT_EQ(OrvLoadRaw(image.h, grey, 2, 2, 8), StatusOk);
  TestCommon().failAllocationWith = 0xC4050001u;
  // The length of -5 is a marker that no successful call would leave behind.
  DataBlob out{-5, nullptr};
  EXPECT_EQ(OrvGetImageBuffer(image.h, &out), 0xC4050001u);
  EXPECT_EQ(OrvGetGrayscaleBuffer(image.h, &out), 0xC4050001u);
  EXPECT_EQ(out.length, -5);  // the blob is as the common library left it
  EXPECT_EQ(ImageOf(image.h)->store.Array()->cLocks, 1u);
  EXPECT_EQ(ImageOf(image.h)->grayCache.Array()->cLocks, 0u);
}

TEST_F(ImageExports, SizesBeyondMemoryGiveAStatus) {
  Handle image;
  const uint8_t pixel[3] = {1, 2, 3};
  // The pixel pointer is never read: the store cannot be made first.
  EXPECT_EQ(OrvLoadRaw(image.h, pixel, 0x7FFFFFFF, 0x7FFFFFFF, 24), StatusException);
  // 70000 x 70000 is 4,900,000,000 bytes, more than 32 bits can count, while the array passed in
  // has 3.
  EXPECT_EQ(OrvLoadRaw(image.h, pixel, 70000, 70000, 8), StatusException);
  uint32_t width = 1;
  EXPECT_EQ(OrvGetImageWidth(image.h, &width), StatusOk);
  EXPECT_EQ(width, 0u);  // left empty
}

TEST_F(ImageExports, CopyReplacesTheTargetAndMayCopyOntoItself) {
  Handle source;
  Handle target;
  const uint8_t grey[6] = {9, 8, 7, 6, 5, 4};
  ASSERT_EQ(OrvLoadRaw(source.h, grey, 3, 2, 8), StatusOk);
  // Set by hand so that the copy is checked for more than size and pixels.
  ImageOf(source.h)->sourceFormat = kFormatBmp;
  ASSERT_EQ(OrvCopyImage(source.h, target.h), StatusOk);
  EXPECT_NE(ImageOf(target.h), ImageOf(source.h));
  EXPECT_EQ(ImageOf(target.h)->sourceFormat, kFormatBmp);
  Blob out;
  ASSERT_EQ(OrvGetImageBuffer(target.h, &out.b), StatusOk);
  EXPECT_EQ(out.Bytes(), std::vector<uint8_t>(grey, grey + 6));
  // A copy that emptied the target before reading the source would lose the image here.
  ASSERT_EQ(OrvCopyImage(source.h, source.h), StatusOk);
  Blob again;
  ASSERT_EQ(OrvGetImageBuffer(source.h, &again.b), StatusOk);
  EXPECT_EQ(again.Bytes(), out.Bytes());
}

TEST_F(ImageExports, MemoryWriterPattern) {
  DataBlob out{0, nullptr};
  // Success: the bytes are copied into the blob.
  uint32_t r = WriteToBlob(&out, StatusJpegFailed, [](uint8_t** buffer, int32_t* size) {
    *buffer = static_cast<uint8_t*>(std::malloc(3));
    // The lambda plays the encoder: it hands over a malloc block and does not free it, and a
    // return of 1 means success.
    std::memcpy(*buffer, "abc", 3);
    *size = 3;
    return 1;
  });
  EXPECT_EQ(r, StatusOk);
  ASSERT_EQ(out.length, 3);
  EXPECT_EQ(std::memcmp(out.data, "abc", 3), 0);
  EXPECT_EQ(TestCommon().releaseCalls, 0);
  // Encoder failure with a partial buffer: released once, the operation's code.
  r = WriteToBlob(&out, StatusJpegFailed, [](uint8_t** buffer, int32_t*) {
    *buffer = static_cast<uint8_t*>(std::malloc(10));
    return 0;
  });
  // The blob still held the block of the first case, so the null data below shows that the blob
  // itself was released.
  EXPECT_EQ(r, StatusJpegFailed);
  EXPECT_EQ(TestCommon().releaseCalls, 1);
  EXPECT_EQ(out.data, nullptr);
  // Allocation failure: the common library's code unchanged, no release.
  TestCommon().failAllocationWith = 0xC0000123u;
  r = WriteToBlob(&out, StatusJpegFailed, [](uint8_t** buffer, int32_t* size) {
    *buffer = static_cast<uint8_t*>(std::malloc(1));
    *size = 1;
    return 1;
  });
  EXPECT_EQ(r, 0xC0000123u);
  // The counter runs on from the case before, so 1 means that no further release took place.
  EXPECT_EQ(TestCommon().releaseCalls, 1);
}

TEST_F(ImageExports, FileWriterPattern) {
  EXPECT_EQ(WriteToFile(StatusBitmapFailed, [] { return 1; }), StatusOk);
  EXPECT_EQ(WriteToFile(StatusBitmapFailed, [] { return 0; }), StatusBitmapFailed);
  // -1 is refused as well, so a plain test for nonzero would not do.
  EXPECT_EQ(WriteToFile(StatusBitmapFailed, [] { return -1; }), StatusBitmapFailed);
}

TEST_F(ImageExports, ImageBufferRowsAndBytesOfEveryDepth) {
  struct Case {
    int32_t bitCount;
    int32_t bytesPerPixel;  // as handed out; 0 below 8 bits
    int32_t stride;         // of the store, width 3
  };
  const Case cases[] = {{1, 0, 3}, {4, 0, 3}, {8, 1, 4}, {15, 2, 8}, {16, 2, 8}, {24, 3, 12}, {32, 4, 12}};
  for (const Case& c : cases) {
    Handle image;
    CDibImage* object = ImageOf(image.h);
    ASSERT_EQ(object->Create(3, 2, c.bitCount, 1), 1);
    ASSERT_EQ(object->Stride(), c.stride);
    // Distinct values fill the padding too, so a padding byte in the output could not go
    // unnoticed.
    for (int32_t i = 0; i < 2 * c.stride; ++i) object->bits[i] = static_cast<uint8_t>(i + 1);
    // Top row first (memory row 1), no padding, 24-bit pixels turned to R, G, B.
    std::vector<uint8_t> expected;
    for (int32_t row = 1; row >= 0; --row) {
      const uint8_t* stored = object->bits + row * c.stride;
      for (int32_t x = 0; x < 3; ++x) {
        // With 0 bytes per pixel nothing is appended, so at 1 and 4 bits the expected result is
        // StatusOk with no bytes.
        const uint8_t* p = stored + x * c.bytesPerPixel;
        if (c.bytesPerPixel == 3) {
          expected.insert(expected.end(), {p[2], p[1], p[0]});
        } else {
          expected.insert(expected.end(), p, p + c.bytesPerPixel);
        }
      }
    }
    Blob out;
    ASSERT_EQ(OrvGetImageBuffer(image.h, &out.b), StatusOk) << c.bitCount;
    EXPECT_EQ(out.Bytes(), expected) << c.bitCount << " bits";
    EXPECT_EQ(object->store.Array()->cLocks, 1u) << c.bitCount;
  }
}
