/*
 * Runs OrvCaptureImage against a scripted fake component and checks the status, the image and the
 * reference counts it leaves behind. Tests describe a frame or a failure in fake.script, call the
 * export, then read the result through OrvGetImageBuffer or directly from the CDibImage behind the
 * handle. The script stays in force until it is changed, so its state carries over between
 * captures within a test. The base fixture's teardown then checks that what the captures obtained
 * was given back.
 */
#include <cstring>
#include <vector>

#include "src/api/export_frame.h"
#include "src/image/dib_image.h"
#include "tests/video/video_fixture.h"

namespace {

// Adds an image handle to the inherited video handle. The image is created after the video and
// destroyed before the base teardown makes its reference checks.
class VideoCapture : public VideoFixture {
 protected:
  void SetUp() override {
    VideoFixture::SetUp();
    ASSERT_EQ(OrvCreateImageHandle(&image), StatusOk);
  }
  void TearDown() override {
    EXPECT_EQ(OrvDestroyImageHandle(image), StatusOk);
    VideoFixture::TearDown();
  }
  // Size, bit count and bytes are set independently, so a test can describe a frame whose array
  // does not match its stated format. Other script fields, such as frameType, keep their values.
  void SetFrame(int32_t width, int32_t height, int32_t bitCount, std::vector<uint8_t> data) {
    fake.script.frameWidth = width;
    fake.script.frameHeight = height;
    fake.script.frameBitCount = bitCount;
    fake.script.frameData = std::move(data);
  }
  // The image's pixels as OrvGetImageBuffer hands them out (top-down, R, G, B).
  std::vector<uint8_t> Buffer() {
    DataBlob blob{0, nullptr};
    EXPECT_EQ(OrvGetImageBuffer(image, &blob), StatusOk);
    // The bytes must be copied before OrvBlobRelease, since the blob's memory may not be used
    // afterwards.
    std::vector<uint8_t> bytes(blob.data, blob.data + blob.length);
    OrvBlobRelease(&blob);
    return bytes;
  }
  CDibImage* Dib() { return ImageOf(image); }

  HandleRecord* image = nullptr;
};

}  // namespace

TEST_F(VideoCapture, A24BitFrameBecomesTheImageWithItsFirstRowAtTheBottom) {
  // Two rows of three pixels, bottom row first, B, G, R.
  SetFrame(3, 2, 24, {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19});
  EXPECT_EQ(OrvCaptureImage(video, image), StatusOk);
  EXPECT_EQ(Dib()->GetWidth(), 3);
  EXPECT_EQ(Dib()->GetHeight(), 2);
  EXPECT_EQ(Dib()->GetBitCount(), 24);
  // The frame's second row, 11 to 19, comes out first because the buffer runs top-down, and each
  // B, G, R triple is turned round: 11, 12, 13 becomes 13, 12, 11.
  const std::vector<uint8_t> expected = {13, 12, 11, 16, 15, 14, 19, 18, 17, 3, 2, 1, 6, 5, 4, 9, 8, 7};
  EXPECT_EQ(Buffer(), expected);
  EXPECT_EQ(fake.FramesCreated(), 1);
  EXPECT_EQ(fake.DataOutstanding(), 0);
  // The logged argument tells whether a frame interface was passed: 1 here, 0 when the object does
  // not offer one.
  EXPECT_EQ(fake.Last(FakeStep::Capture).args, std::vector<int32_t>{1});
  // The frame format is read as bit count, height, width, between GetData and ReleaseData.
  std::vector<FakeStep> order;
  // The filter relies on the order of the FakeStep enumerators: it takes GetData and all that
  // follow it, plus the range from FrameGetWidth to FrameGetBitCount.
  for (const FakeCall& c : fake.Log())
    if (c.step >= FakeStep::GetData || (c.step >= FakeStep::FrameGetWidth && c.step <= FakeStep::FrameGetBitCount))
      order.push_back(c.step);
  EXPECT_EQ(order, (std::vector<FakeStep>{FakeStep::GetData, FakeStep::FrameGetBitCount, FakeStep::FrameGetHeight,
                                           FakeStep::FrameGetWidth, FakeStep::ReleaseData}));
}

TEST_F(VideoCapture, SameFormatKeepsTheStoreAndAnotherFormatRecreatesIt) {
  SetFrame(2, 2, 8, {10, 20, 30, 40});
  ASSERT_EQ(OrvCaptureImage(video, image), StatusOk);
  // Spoils one palette entry so that the next capture has to rewrite the palette even though it
  // keeps the pixel store.
  Dib()->palette[5] = RGBQUAD{1, 2, 3, 0};
  const uint8_t* store = Dib()->bits;
  SetFrame(2, 2, 8, {50, 60, 70, 80});
  ASSERT_EQ(OrvCaptureImage(video, image), StatusOk);
  // An equal pointer shows that a second 2 x 2, 8-bit frame was copied into the existing store.
  EXPECT_EQ(Dib()->bits, store);
  EXPECT_EQ(Dib()->palette[5].rgbRed, 5);  // the grey ramp again
  EXPECT_EQ(Buffer(), (std::vector<uint8_t>{70, 80, 50, 60}));
  SetFrame(3, 1, 24, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  ASSERT_EQ(OrvCaptureImage(video, image), StatusOk);
  EXPECT_EQ(Dib()->GetBitCount(), 24);
  EXPECT_EQ(Buffer(), (std::vector<uint8_t>{3, 2, 1, 6, 5, 4, 9, 8, 7}));
}

// Each case first captures the grey value 200, then tries 100 with one step failing. The value
// left in the buffer shows whether the failed call reached the image.
TEST_F(VideoCapture, FailuresLeaveTheImageAndGiveBackEverything) {
  struct Case {
    const char* name;
    FakeStep step;
    HRESULT hr;  // 0: refuse the ok flag instead
    uint32_t expected;
    // True just for ReleaseData: by then the pixels are already copied, so the call reports an
    // error although the new image is in place.
    bool imageReplaced;
  };
  const Case cases[] = {
      {"frame not created", FakeStep::CreateFrame, E_OUTOFMEMORY, StatusComponentError, false},
      {"frame does not run", FakeStep::RunFrame, E_FAIL, StatusComponentError, false},
      {"frame query fails", FakeStep::QueryFrame, E_FAIL, StatusComponentError, false},
      {"capture refused", FakeStep::Capture, 0, StatusNoFrame, false},
      {"capture fails", FakeStep::Capture, E_FAIL, StatusComponentError, false},
      {"no data", FakeStep::GetData, E_FAIL, StatusComponentError, false},
      {"no bit count", FakeStep::FrameGetBitCount, E_FAIL, StatusComponentError, false},
      {"no height", FakeStep::FrameGetHeight, E_FAIL, StatusComponentError, false},
      {"no width", FakeStep::FrameGetWidth, E_FAIL, StatusComponentError, false},
      {"data not taken back", FakeStep::ReleaseData, E_FAIL, StatusComponentError, true},
  };
  for (const Case& c : cases) {
    // Clears the failure of the previous case, which would otherwise break the baseline capture.
    fake.script = FakeScript{};
    SetFrame(1, 1, 8, {200});
    ASSERT_EQ(OrvCaptureImage(video, image), StatusOk);
    fake.script.frameData = {100};
    if (c.hr != 0)
      fake.script.Fail(c.step, c.hr);
    else
      fake.script.Refuse(c.step);
    EXPECT_EQ(OrvCaptureImage(video, image), c.expected) << c.name;
    EXPECT_EQ(Buffer(), std::vector<uint8_t>{static_cast<uint8_t>(c.imageReplaced ? 100 : 200)}) << c.name;
    // The one reference left is the video handle's own; the frame must have none.
    EXPECT_EQ(fake.CaptureRefs(), 1) << c.name;
    EXPECT_EQ(fake.FrameRefs(), 0) << c.name;
  }
}

TEST_F(VideoCapture, AFrameObjectWithoutTheFrameInterfaceIsCapturedIntoNull) {
  fake.script.Fail(FakeStep::QueryFrame, E_NOINTERFACE);
  EXPECT_EQ(OrvCaptureImage(video, image), StatusComponentError);  // the component said ok
  EXPECT_EQ(fake.Last(FakeStep::Capture).args, std::vector<int32_t>{0});
  // The failing frame query is still scripted, so this capture also gets a null frame. The refusal
  // now decides the status, whereas an accepted capture without a frame to read is a component
  // error.
  fake.script.Refuse(FakeStep::Capture);
  EXPECT_EQ(OrvCaptureImage(video, image), StatusNoFrame);
  EXPECT_EQ(fake.Calls(FakeStep::GetData), 0);
  EXPECT_EQ(Dib()->GetWidth(), 0);
}

TEST_F(VideoCapture, ACreationThatGivesNoObjectIsAComponentErrorBeforeAnyCapture) {
  // A factory answering S_OK with no object: there is nothing to run or ask
  // for the frame interface, so the component is never asked to capture.
  fake.script.nullFrame = true;
  // With the refusal scripted, a call that reached the component would give StatusNoFrame, so
  // StatusComponentError in both rounds shows that it stopped earlier.
  for (bool refuse : {false, true}) {
    if (refuse) fake.script.Refuse(FakeStep::Capture);
    EXPECT_EQ(OrvCaptureImage(video, image), StatusComponentError) << refuse;
    EXPECT_EQ(fake.Calls(FakeStep::Capture), 0) << refuse;
    EXPECT_EQ(Dib()->GetWidth(), 0) << refuse;
  }
}

TEST_F(VideoCapture, FramesThatDoNotHoldTheirRowsAreNeverRead) {
  // The first case needs 3 * 2 * 3 = 18 bytes and has 17. The "huge" one needs 65536 * 65536 * 4 =
  // 2^34 bytes, which is 0 in 32-bit arithmetic, so a size check done in 32 bits would accept its
  // 16 bytes.
  const struct {
    const char* name;
    int32_t width, height, bitCount;
    size_t bytes;
    VARTYPE type;
  } cases[] = {
      {"one byte short", 3, 2, 24, 17, VT_ARRAY | VT_UI1},
      {"empty array", 3, 2, 24, 0, VT_ARRAY | VT_UI1},
      {"not bytes", 2, 2, 8, 4, VT_ARRAY | VT_I2},
      {"width 0", 0, 2, 8, 4, VT_ARRAY | VT_UI1},
      {"negative height", 2, -2, 8, 4, VT_ARRAY | VT_UI1},
      {"4 bits", 2, 2, 4, 4, VT_ARRAY | VT_UI1},
      {"bit count 0", 2, 2, 0, 4, VT_ARRAY | VT_UI1},
      {"huge", 0x10000, 0x10000, 32, 16, VT_ARRAY | VT_UI1},
  };
  for (const auto& c : cases) {
    SetFrame(c.width, c.height, c.bitCount, std::vector<uint8_t>(c.bytes, 9));
    fake.script.frameType = c.type;
    EXPECT_EQ(OrvCaptureImage(video, image), StatusComponentError) << c.name;
    // Width 0 means the handle still holds no image. This works for every case because none before
    // it succeeds.
    EXPECT_EQ(Dib()->GetWidth(), 0) << c.name;
    EXPECT_EQ(fake.DataOutstanding(), 0) << c.name;  // handed back all the same
  }
  // A longer array than the rows need is fine.
  SetFrame(1, 2, 16, {1, 2, 3, 4, 5, 6});
  // SetFrame leaves frameType alone, so the type from the last case is set again here.
  fake.script.frameType = VT_ARRAY | VT_UI1;
  EXPECT_EQ(OrvCaptureImage(video, image), StatusOk);
  EXPECT_EQ(Dib()->GetBitCount(), 16);
  // One 16-bit pixel makes a packed row of 2 bytes, so the two rows use 4 of the 6 bytes given.
  // The frame's first row goes first in memory.
  EXPECT_EQ(Dib()->bits[0], 1);
  EXPECT_EQ(Dib()->bits[4], 3);  // second memory row, after the stride of 4
}

TEST_F(VideoCapture, HandlesAreCheckedVideoFirstAndBeforeAnyComponentCall) {
  HandleRecord garbage{};
  garbage.item[0].tag = 9;
  // Two bad arguments at once show the order of the checks: a null video is reported before the
  // bad image, and in the next call a bad video before the null image.
  EXPECT_EQ(OrvCaptureImage(nullptr, &garbage), StatusBadArgument);
  EXPECT_EQ(OrvCaptureImage(&garbage, nullptr), StatusBadHandle);
  EXPECT_EQ(OrvCaptureImage(video, nullptr), StatusBadArgument);
  EXPECT_EQ(OrvCaptureImage(video, &garbage), StatusBadHandle);
  // Both handles are live here, but a video handle in the image's place is refused by its kind,
  // and so is the reverse.
  EXPECT_EQ(OrvCaptureImage(video, video), StatusBadHandle);
  EXPECT_EQ(OrvCaptureImage(image, image), StatusBadHandle);
  EXPECT_EQ(fake.FramesCreated(), 0);
  EXPECT_EQ(fake.Calls(FakeStep::CreateFrame), 0);
}
