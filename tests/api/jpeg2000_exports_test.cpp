// Exports 12, 15, 118 and 119: argument checks in their order, the
// memory-writer and file-writer patterns, and the status codes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "include/orvimage.h"
#include "tests/formats/jpeg2000_test_support.h"
#include "tests/support/test_common.h"
#include "tests/support/test_image.h"

using namespace jp2test;

namespace {

using orvtest::Handle;

// Returns void because ASSERT_EQ needs it. A failure here ends the helper but not the calling
// test.
void LoadGrey(HandleRecord* h, int width, int height) {
  const std::vector<uint8_t> pixels = TestPixels(width, height, 1);
  ASSERT_EQ(OrvLoadRaw(h, pixels.data(), width, height, 8), StatusOk);
}

using MemoryExport = uint32_t(ORV_CALL*)(HandleRecord*, DataBlob*, int32_t);
using FileExport = uint32_t(ORV_CALL*)(HandleRecord*, const char*, int32_t);

TEST(Jpeg2000Exports, MemoryWritersFillTheBlobOrReleaseIt) {
  Handle image;
  LoadGrey(image.h, 300, 200);
  for (MemoryExport write : {OrvWriteJpeg2000Memory, OrvWriteFPJpeg2000Memory}) {
    // The counters add up over calls, so they are reset before each part; the counts below then
    // belong to a single write.
    ResetTestCommon();
    DataBlob blob{0, nullptr};
    ASSERT_EQ(write(image.h, &blob, 60), StatusOk);
    ASSERT_NE(blob.data, nullptr);
    EXPECT_GT(blob.length, 85);
    // A JP2 file starts with a 4-byte box length followed by the box type, whose first letter is
    // j. A bare codestream would fail here.
    EXPECT_EQ(blob.data[4], 'j');
    CDibImage back;
    EXPECT_EQ(back.ReadJpeg2000Memory(blob.data, blob.length), 1);
    EXPECT_EQ(TestCommon().allocateCalls, 1);
    // Gives the block back before the failing write below, which therefore starts with an empty
    // blob.
    OrvBlobRelease(&blob);

    // A failing writer: the blob is released once, nothing allocated.
    ResetTestCommon();
    // Quality 0 makes the writer fail after the arguments have been accepted, so the code is the
    // writer's own and not StatusBadArgument.
    EXPECT_EQ(write(image.h, &blob, 0), StatusJpeg2000Failed);
    EXPECT_EQ(TestCommon().allocateCalls, 0);
    EXPECT_EQ(TestCommon().releaseCalls, 1);

    // A failing allocation's code comes back unchanged.
    ResetTestCommon();
    TestCommon().failAllocationWith = 0xC1010099u;
    // The same image and quality succeeded above, so the forced allocation failure is the one
    // thing that differs.
    EXPECT_EQ(write(image.h, &blob, 60), 0xC1010099u);
    ResetTestCommon();
  }
}

TEST(Jpeg2000Exports, ArgumentChecksInOrder) {
  Handle image;
  LoadGrey(image.h, 64, 64);
  HandleRecord bad{};  // tags fine, kind 0
  DataBlob blob{0, nullptr};
  struct Row {
    const char* name;
    // Filled while the array is being built, so the exports have all run before the loop compares.
    // Rows with two faults at once, such as quality 100 with a bad handle, show which check comes
    // first.
    uint32_t got;
    uint32_t expected;
  } rows[] = {
      {"general memory, NULL output", OrvWriteJpeg2000Memory(image.h, nullptr, 50), StatusBadArgument},
      {"general memory, NULL handle", OrvWriteJpeg2000Memory(nullptr, &blob, 50), StatusBadArgument},
      {"general memory, bad handle", OrvWriteJpeg2000Memory(&bad, &blob, 50), StatusBadHandle},
      {"general file, NULL path", OrvWriteJpeg2000FileA(image.h, nullptr, 50), StatusBadArgument},
      {"general file, bad handle", OrvWriteJpeg2000FileA(&bad, "x.jp2", 50), StatusBadHandle},
      {"fp memory, quality 100 before the handle", OrvWriteFPJpeg2000Memory(&bad, &blob, 100), StatusBadArgument},
      {"fp memory, NULL output", OrvWriteFPJpeg2000Memory(image.h, nullptr, 50), StatusBadArgument},
      {"fp memory, bad handle", OrvWriteFPJpeg2000Memory(&bad, &blob, 50), StatusBadHandle},
      {"fp memory, quality 0 reaches the writer", OrvWriteFPJpeg2000Memory(image.h, &blob, 0), StatusJpeg2000Failed},
      {"fp file, quality 100 before the handle", OrvWriteFPJpeg2000FileA(&bad, "x.jp2", 100), StatusBadArgument},
      {"fp file, NULL path", OrvWriteFPJpeg2000FileA(image.h, nullptr, 50), StatusBadArgument},
      {"fp file, bad handle", OrvWriteFPJpeg2000FileA(&bad, "x.jp2", 50), StatusBadHandle},
  };
  for (const Row& r : rows) EXPECT_EQ(r.got, r.expected) << r.name;
}

TEST(Jpeg2000Exports, FileWritersReportTheWritersResult) {
  Handle image;
  LoadGrey(image.h, 200, 200);
  TempDir dir;
  const std::string path = dir.File("out.jp2");
  for (FileExport write : {OrvWriteJpeg2000FileA, OrvWriteFPJpeg2000FileA}) {
    EXPECT_EQ(write(image.h, path.c_str(), 70), StatusOk);
    // 111 bytes is the size of the boxes alone, as pinned at the end of this test, so more than
    // that means image data was written.
    EXPECT_GT(ReadBytes(path).size(), 111u);
    EXPECT_EQ(write(image.h, path.c_str(), 0), StatusJpeg2000Failed);
    // The folder does not exist. The export reports this with the same status as a refused
    // quality.
    EXPECT_EQ(write(image.h, "/nonexistent-folder/out.jp2", 70), StatusJpeg2000Failed);
  }
  // A rejected fingerprint quality leaves the 111 box bytes.
  EXPECT_EQ(OrvWriteFPJpeg2000FileA(image.h, path.c_str(), 35), StatusJpeg2000Failed);
  // The path still held a full image from the loop, so the exact size also shows that the file was
  // emptied first.
  EXPECT_EQ(ReadBytes(path).size(), 111u);
}

// The writers' own allocations failing (the coder's copy of the samples
// here) is a writer failure like any other, not an exception: a 3000 x 3000
// grey image written losslessly with 24 MB of address space to spare, too
// little for the coder's 36 MB of 32-bit samples.
TEST(Jpeg2000Exports, FailedAllocationIsAWriterFailure) {
  // Address space cannot be limited in every build; the test is skipped where it cannot.
  ORV_SKIP_UNLESS_ADDRESS_LIMIT();
#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
  // In this style the child process starts the test program afresh and runs this test up to
  // EXPECT_EXIT, instead of going on from a fork of a process that may have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Handle image;
  // Loaded before the limit applies, so the image's own memory does not count against the spare
  // space.
  LoadGrey(image.h, 3000, 3000);
  // 24u << 20 is 25,165,824 bytes, while 3000 x 3000 samples of 4 bytes need 36,000,000. The limit
  // holds in the child process and leaves the other tests alone.
  EXPECT_EXIT(orvtest::ExitUnderAddressLimit(24u << 20,
                                             [&] {
                                               DataBlob blob{0, nullptr};
                                               // Quality 100 is accepted by the general writer,
                                               // unlike the fingerprint writer, which refuses it as
                                               // an argument.
                                               return OrvWriteJpeg2000Memory(image.h, &blob, 100) ==
                                                      StatusJpeg2000Failed;
                                             }),
              ::testing::ExitedWithCode(0), "");
#endif
}

TEST(Jpeg2000Exports, EmptyImageFails) {
  // A fresh handle is valid but has no pixels, so the failure comes from the writer and not from
  // the handle check.
  Handle empty;
  DataBlob blob{0, nullptr};
  EXPECT_EQ(OrvWriteJpeg2000Memory(empty.h, &blob, 50), StatusJpeg2000Failed);
  EXPECT_EQ(OrvWriteFPJpeg2000Memory(empty.h, &blob, 50), StatusJpeg2000Failed);
}

}  // namespace
