/*
 * Drives the automatic exposure adjustment against a scripted camera and checks the values it
 * sends and the status codes it returns. A grey image of one value fixes the mean brightness of
 * the face, the script fixes the camera's range, step and current value, and the call log shows
 * what reached the camera control. An accepted set is written back into the script, so a test that
 * adjusts repeatedly puts the exposure value back first. The call counters run on for the life of
 * the fixture, which is why several tests compare differences. The last test needs no camera and
 * checks the window mean on a hand-made token.
 */
#include <climits>
#include <vector>

#include "src/api/export_frame.h"
#include "src/image/dib_image.h"
#include "src/video/exposure_control.h"
#include "tests/video/video_fixture.h"

namespace {

// Adds an image handle to the video handle and the fake component that come from VideoFixture.
class Exposure : public VideoFixture {
 protected:
  void SetUp() override {
    VideoFixture::SetUp();
    ASSERT_EQ(OrvCreateImageHandle(&image), StatusOk);
    // A mean of 100 lies in the band that leaves the exposure alone, so a test that wants a change
    // loads another grey.
    Uniform(100);
    // Wide enough that the largest move in the step table, three steps of 5 down to -15, is not
    // clamped.
    fake.script.exposureMin = -100;
    fake.script.exposureMax = 100;
    fake.script.exposureStep = 3;
    fake.script.exposureValue = 0;
  }
  void TearDown() override {
    // The image handle goes first, before the base fixture takes down what it set up.
    EXPECT_EQ(OrvDestroyImageHandle(image), StatusOk);
    VideoFixture::TearDown();
  }
  // A grey image of one value, height rows of 200 pixels.
  void Uniform(uint8_t value, int height = 200) {
    std::vector<uint8_t> pixels(static_cast<size_t>(200 * height), value);
    ASSERT_EQ(OrvLoadRaw(image, pixels.data(), 200, height, 8), StatusOk);
  }
  // The face: eyes 25 pixels apart, the token one source pixel per pixel.
  uint32_t Adjust(int32_t stepOverride = 0, int32_t autoFlag = 1) {
    // The 0 after stepOverride is the plain exposure value, which matters when there are no eyes.
    // With autoFlag 1 the camera's own step is used and stepOverride has no effect.
    return OrvAutoAdjustExposure(video, image, kEyes, stepOverride, 0, autoFlag);
  }
  int Sets() const { return fake.Calls(FakeStep::ControlSet); }

  // Two points as x, y, x, y: (80, 100) and (105, 100).
  static constexpr int32_t kEyes[4] = {80, 100, 105, 100};
  HandleRecord* image = nullptr;
};

}  // namespace

TEST_F(Exposure, WithoutEyesTheExposureIsSetPlainly) {
  // Equal x counts as no eyes even though the y values lie 80 apart.
  const int32_t sameX[4] = {50, 10, 50, 90};
  const int32_t zeros[4] = {0, 0, 0, 0};
  // The cast gives all three list elements the type const int32_t*; a bare nullptr would make the
  // deduction of the list type fail.
  for (const int32_t* eyes : {static_cast<const int32_t*>(nullptr), sameX, zeros}) {
    EXPECT_EQ(OrvAutoAdjustExposure(video, image, eyes, 9, 42, 1), StatusOk);
    // With autoFlag 1 the caller's 42 is dropped and 0 is sent with flag 1; with autoFlag 0 the 42
    // goes out with flag 2. The step of 9 plays no part in either.
    EXPECT_EQ(fake.Last(FakeStep::ControlSet).args, (std::vector<int32_t>{4, 0, 1}));
    EXPECT_EQ(OrvAutoAdjustExposure(video, image, eyes, 9, 42, 0), StatusOk);
    EXPECT_EQ(fake.Last(FakeStep::ControlSet).args, (std::vector<int32_t>{4, 42, 2}));
  }
  EXPECT_EQ(fake.Calls(FakeStep::ControlGet), 0);  // no measuring
  // The range is read first, every output preset to -1.
  EXPECT_EQ(fake.Last(FakeStep::ControlGetRange).args, (std::vector<int32_t>{4, -1, -1, -1}));
  fake.script.Refuse(FakeStep::ControlSet);
  EXPECT_EQ(OrvAutoAdjustExposure(video, image, nullptr, 0, 42, 0), StatusExposureSetFailed);
  // The refusal is still in force here, but the fake returns a failed HRESULT before it fills in
  // ok, so the failure decides the code.
  fake.script.Fail(FakeStep::ControlSet, E_FAIL);
  EXPECT_EQ(OrvAutoAdjustExposure(video, image, nullptr, 0, 42, 0), StatusComponentError);
}

TEST_F(Exposure, TheWindowMeanChoosesTheNumberOfSteps) {
  // The greys sit on both sides of each band edge: up to 15 two steps up, 16 to 79 one up, 80 to
  // 143 none, 144 to 207 one down, 208 to 239 two down, from 240 three down. Grey 10 with step 3
  // thus gives 6, grey 250 with step 5 gives -15.
  const struct {
    uint8_t grey;
    int steps;
  } cases[] = {{0, 2},    {10, 2},  {15, 2},   {16, 1},   {50, 1},   {79, 1},   {80, 0},   {100, 0},
               {143, 0}, {144, -1}, {170, -1}, {207, -1}, {208, -2}, {220, -2}, {239, -2}, {240, -3},
               {250, -3}, {255, -3}};
  for (int32_t autoFlag : {1, 0}) {
    for (const auto& c : cases) {
      Uniform(c.grey);
      fake.script.exposureValue = 0;
      const int setsBefore = Sets();
      // The camera's step 3 when automatic, the caller's 5 otherwise.
      EXPECT_EQ(Adjust(5, autoFlag), StatusOk) << int(c.grey);
      const int32_t step = autoFlag != 0 ? 3 : 5;
      EXPECT_EQ(fake.script.exposureValue, c.steps * step) << int(c.grey);
      if (c.steps == 0) {
        EXPECT_EQ(Sets(), setsBefore) << "an unchanged value is not set";
      } else {
        // A stepped value goes out with flag 2 even when autoFlag is 1, unlike the plain setting
        // without eyes.
        EXPECT_EQ(fake.Last(FakeStep::ControlSet).args, (std::vector<int32_t>{4, c.steps * step, 2}));
      }
      EXPECT_EQ(fake.ControlRefs(), 0);
    }
  }
}

TEST_F(Exposure, SteppedValuesAreClampedToTheRangeWithMinWinning) {
  // Whether a set is sent depends on the clamped value differing from the current one, not on the
  // number of steps. In the first row 9 + 2 * 3 = 15 is cut to 10 and sent; in the third 10 + 6 is
  // cut back to 10 and nothing is sent; in the fourth the mean asks for no step, yet 0 is raised
  // to the minimum 5 and sent.
  const struct {
    uint8_t grey;
    int32_t min, max, step, value;
    int32_t expected;
    bool set;
  } cases[] = {
      {10, -10, 10, 3, 9, 10, true},         // +6 past max
      {250, -10, 10, 3, -9, -10, true},      // -9 past min
      {10, -10, 10, 3, 10, 10, false},       // clamped back to the current value
      {100, 5, 0, 3, 0, 5, true},            // min above max: min wins
      {10, 0, INT_MAX, INT_MAX, INT_MAX - 1, INT_MAX, true},  // no overflow on the way
      {250, INT_MIN, 0, INT_MAX, INT_MIN + 1, INT_MIN, true},
      {10, -10, 10, -2, 0, -4, true},        // a negative step is taken as given
  };
  for (const auto& c : cases) {
    Uniform(c.grey);
    fake.script.exposureMin = c.min;
    fake.script.exposureMax = c.max;
    fake.script.exposureStep = c.step;
    fake.script.exposureValue = c.value;
    const int setsBefore = Sets();
    EXPECT_EQ(Adjust(), StatusOk);
    EXPECT_EQ(fake.script.exposureValue, c.expected) << c.min << " " << c.max << " " << c.value;
    EXPECT_EQ(Sets() - setsBefore, c.set ? 1 : 0);
  }
}

TEST_F(Exposure, AFacePartlyOutsideTheImageCountsTheOutsideAsDark) {
  Uniform(150);  // fully inside: mean 150, one step down
  EXPECT_EQ(Adjust(), StatusOk);
  EXPECT_EQ(fake.script.exposureValue, -3);
  // 120 rows: token rows 70 to 75 of the lower window fall below the image,
  // 240 of the 910 pixels; the mean drops to 110 and nothing changes.
  Uniform(150, 120);
  // The first adjustment left -3 in the script. The mean is now 150 * 670 / 910, truncated to 110,
  // inside the band without a step.
  fake.script.exposureValue = 0;
  EXPECT_EQ(Adjust(), StatusOk);
  EXPECT_EQ(fake.script.exposureValue, 0);
  EXPECT_EQ(fake.Calls(FakeStep::ControlSet), 1);
}

TEST_F(Exposure, EachFailureHasItsCodeAndTheControlIsAlwaysGivenBack) {
  struct Case {
    const char* name;
    FakeStep step;
    HRESULT hr;  // 0: refuse instead
    uint32_t expected;
  };
  const Case cases[] = {
      {"no camera control", FakeStep::QueryControl, E_NOINTERFACE, StatusVideoUnavailable},
      {"range refused", FakeStep::ControlGetRange, 0, StatusExposureRangeFailed},
      {"range fails", FakeStep::ControlGetRange, E_FAIL, StatusComponentError},
      {"value refused", FakeStep::ControlGet, 0, StatusVideoUnavailable},
      {"value fails", FakeStep::ControlGet, E_FAIL, StatusComponentError},
      {"step refused", FakeStep::ControlSet, 0, StatusExposureStepFailed},
      {"step fails", FakeStep::ControlSet, E_FAIL, StatusComponentError},
  };
  for (const Case& c : cases) {
    // A fresh script drops the injection of the previous round. It also brings back a range of -10
    // to 10 with step 1.
    fake.script = FakeScript{};
    // Dark enough to ask for two steps up, so that the run gets as far as ControlSet.
    Uniform(10);
    if (c.hr != 0)
      fake.script.Fail(c.step, c.hr);
    else
      fake.script.Refuse(c.step);
    EXPECT_EQ(Adjust(), c.expected) << c.name;
    EXPECT_EQ(fake.ControlRefs(), 0) << c.name;
    // The one reference left is the one on the capture object that was there before the call.
    EXPECT_EQ(fake.CaptureRefs(), 1) << c.name;
  }
}

TEST_F(Exposure, ATokenThatCannotBeMadeFailsAfterTheRangeAndBeforeTheValue) {
  HandleRecord* empty = nullptr;
  ASSERT_EQ(OrvCreateImageHandle(&empty), StatusOk);
  // This handle was never loaded with pixels, so there is nothing to make a token from.
  EXPECT_EQ(OrvAutoAdjustExposure(video, empty, kEyes, 1, 0, 1), StatusExposureTokenFailed);
  EXPECT_EQ(OrvDestroyImageHandle(empty), StatusOk);
  EXPECT_EQ(fake.Calls(FakeStep::ControlGetRange), 1);
  EXPECT_EQ(fake.Calls(FakeStep::ControlGet), 0);
  // Step 0 is refused after the token was made, before the value is read.
  EXPECT_EQ(Adjust(0, 0), StatusExposureStepFailed);
  fake.script.exposureStep = 0;
  // With autoFlag 1 the camera's step of 0 counts, and the caller's 7 does not replace it.
  EXPECT_EQ(Adjust(7, 1), StatusExposureStepFailed);
  EXPECT_EQ(fake.Calls(FakeStep::ControlGet), 0);
  EXPECT_EQ(fake.ControlRefs(), 0);
}

TEST_F(Exposure, OddEyesAndTinyImagesStillGiveACode) {
  // The x values differ in every set, so none takes the path without eyes. The third set spans
  // more than an int32_t difference can hold, and the last has its first eye to the right of the
  // second.
  const int32_t eyeSets[][4] = {
      {5, 5, 6, 5}, {-500, -500, 2000, 3000}, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {0, 0, 1, 0}, {199, 0, 0, 199},
  };
  for (const int imageSize : {1, 2, 200}) {
    // Grey 128 alone asks for no step. Pixels outside the image count as dark and can only lower
    // the mean, so the exposure stays or rises.
    std::vector<uint8_t> pixels(static_cast<size_t>(imageSize * imageSize), 128);
    ASSERT_EQ(OrvLoadRaw(image, pixels.data(), imageSize, imageSize, 8), StatusOk);
    for (const auto& eyes : eyeSets) {
      fake.script.exposureValue = 0;
      EXPECT_EQ(OrvAutoAdjustExposure(video, image, eyes, 0, 0, 1), StatusOk);
      EXPECT_GE(fake.script.exposureValue, 0);  // dark or unchanged, never brighter than the face
    }
  }
}

TEST_F(Exposure, HandlesAreCheckedBeforeTheComponentIsAsked) {
  HandleRecord garbage{};
  garbage.item[1].tag = 4;
  // The null video handle is reported although the image handle beside it is not a proper one
  // either.
  EXPECT_EQ(OrvAutoAdjustExposure(nullptr, &garbage, kEyes, 0, 0, 1), StatusBadArgument);
  EXPECT_EQ(OrvAutoAdjustExposure(image, image, kEyes, 0, 0, 1), StatusBadHandle);
  EXPECT_EQ(OrvAutoAdjustExposure(video, nullptr, kEyes, 0, 0, 1), StatusBadArgument);
  EXPECT_EQ(OrvAutoAdjustExposure(video, video, kEyes, 0, 0, 1), StatusBadHandle);
  EXPECT_EQ(fake.Calls(FakeStep::QueryControl), 0);
  CDibImage dib;
  EXPECT_EQ(AdjustExposureStep(nullptr, &dib, 0, 0, 25, 0, 0, 10, 1, nullptr), StatusBadArgument);
}

TEST(ExposureWindow, MeanCoversExactlyTheTwoRectangles) {
  // The surroundings are brighter than the window, so a misplaced window shows: one row too low,
  // it would take in 40 pixels of 255 from row 76 and give 98 instead of 91.
  std::vector<uint8_t> token(80 * 100, 255);
  // 11 rows of 10 pixels here and 20 rows of 40 below make the 910 pixels of the mean.
  for (int y = 45; y <= 55; ++y)
    for (int x = 36; x <= 45; ++x) token[static_cast<size_t>(y * 80 + x)] = 91;
  for (int y = 56; y <= 75; ++y)
    for (int x = 21; x <= 60; ++x) token[static_cast<size_t>(y * 80 + x)] = 91;
  EXPECT_EQ(ExposureWindowMean(token.data()), 91);
  // The sum falls from 82810 to 82719, and 82719 / 910 is 90.9. The pixel is a corner of the upper
  // rectangle, so the change also shows that the corner is counted.
  token[45 * 80 + 36] = 0;  // one pixel less: the sum over 910 truncates down
  EXPECT_EQ(ExposureWindowMean(token.data()), 90);
  EXPECT_EQ(NoEyePositions(nullptr), 1);
  const int32_t eyes[4] = {3, 1, 3, 2};
  EXPECT_EQ(NoEyePositions(eyes), 1);
  // A difference of one pixel in x is enough to count as eyes.
  const int32_t apart[4] = {3, 1, 4, 1};
  EXPECT_EQ(NoEyePositions(apart), 0);
}
