/*
 * Checks the video exports for handle life, sources, enabling and format: the status they return,
 * what they write to the caller and which calls reach the capture component. The plain tests
 * create and destroy their own handles, while the VideoExports tests use the shared fixture with
 * one live handle. Failures are scripted in the fake, either as a failing HRESULT or as a refusal,
 * and its call log shows the order and arguments of the calls. Log and call counts grow throughout
 * a test, so tests that loop over cases compare with a count taken beforehand.
 */
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/video/video_fixture.h"

namespace {

using VideoCall = std::function<uint32_t(HandleRecord*)>;

// One export reduced to a call that takes only the handle, with a name for failure messages.
struct NamedCall {
  const char* name;
  VideoCall call;
};

// Every export of handles, sources, enabling and format, with valid arguments.
std::vector<NamedCall> HandleExports() {
  // Static, because the lambdas capture nothing and run after this function has returned. The
  // calls share these two and their contents are not checked.
  static int32_t value;
  static char buffer[16];
  return {
      {"SourceCount", [](HandleRecord* h) { return OrvGetVideoSourceCount(h, &value); }},
      {"CurrentSource", [](HandleRecord* h) { return OrvGetCurrentVideoSource(h, &value); }},
      {"SourceName", [](HandleRecord* h) { return OrvGetVideoSourceNameA(h, 0, buffer, sizeof buffer); }},
      {"Enable", [](HandleRecord* h) { return OrvEnableVideo(h, 0, -1, -1, -1, 0); }},
      {"EnableAny", [](HandleRecord* h) { return OrvEnableAnyVideo(h); }},
      {"EnableVFW", [](HandleRecord* h) { return OrvEnableVideoVFW(h, 0, 320, 240, 24, 1); }},
      {"EnableAnyVFW", [](HandleRecord* h) { return OrvEnableAnyVideoVFW(h, 1); }},
      {"Disable", [](HandleRecord* h) { return OrvDisableVideo(h); }},
      {"Width", [](HandleRecord* h) { return OrvGetVideoWidth(h, &value); }},
      {"Height", [](HandleRecord* h) { return OrvGetVideoHeight(h, &value); }},
      {"BitCount", [](HandleRecord* h) { return OrvGetVideoBitCount(h, &value); }},
      {"Destroy", [](HandleRecord* h) { return OrvDestroyVideoHandle(h); }},
  };
}

}  // namespace

TEST(VideoHandle, CreationFailuresGiveVideoUnavailableAndReleaseWhatWasObtained) {
  const struct {
    FakeStep step;
    HRESULT hr;
  } cases[] = {
      {FakeStep::CreateCapture, E_OUTOFMEMORY},
      {FakeStep::RunCapture, E_FAIL},
      {FakeStep::QueryCapture, E_NOINTERFACE},
  };
  for (const auto& c : cases) {
    // A new fake for each case starts with no references and no scripted failure from the case
    // before.
    FakeCaptureComponent fake;
    fake.script.Fail(c.step, c.hr);
    // A marker address that is never dereferenced. It shows that a failed creation leaves the
    // caller's pointer as it was instead of setting it to null.
    HandleRecord* h = reinterpret_cast<HandleRecord*>(0x1);
    EXPECT_EQ(OrvCreateVideoHandle(&h), StatusVideoUnavailable) << static_cast<int>(c.step);
    EXPECT_EQ(h, reinterpret_cast<HandleRecord*>(0x1));
    // Zero also for the later steps, where an object had already been obtained when the failure
    // came.
    EXPECT_EQ(fake.CaptureRefs(), 0);
    EXPECT_TRUE(fake.Errors().empty());
  }
  // The fakes of the loop have gone out of scope, so no component answers this creation.
  HandleRecord* h = nullptr;
  EXPECT_EQ(OrvCreateVideoHandle(&h), StatusVideoUnavailable);  // no component registered
  EXPECT_EQ(OrvCreateVideoHandle(nullptr), StatusBadArgument);
}

TEST(VideoHandle, CreateHoldsOneReferenceOnTheCaptureInterfaceUntilDestroyed) {
  FakeCaptureComponent fake;
  HandleRecord* h = nullptr;
  ASSERT_EQ(OrvCreateVideoHandle(&h), StatusOk);
  // Creation obtains an object and then asks it for the capture interface, yet a single reference
  // may remain: the one the handle holds.
  EXPECT_EQ(fake.CaptureRefs(), 1);
  EXPECT_EQ(fake.Calls(FakeStep::CreateCapture), 1);
  EXPECT_EQ(fake.Calls(FakeStep::RunCapture), 1);
  EXPECT_EQ(fake.Calls(FakeStep::QueryCapture), 1);
  EXPECT_EQ(OrvDestroyVideoHandle(h), StatusOk);
  EXPECT_EQ(fake.CaptureRefs(), 0);
}

TEST(VideoHandle, EveryExportRefusesNullAndForeignHandlesBeforeCallingTheComponent) {
  FakeCaptureComponent fake;
  HandleRecord* image = nullptr;
  ASSERT_EQ(OrvCreateImageHandle(&image), StatusOk);
  HandleRecord* video = nullptr;
  ASSERT_EQ(OrvCreateVideoHandle(&video), StatusOk);
  // Each copy of the live record differs from it in one field, so that field alone can be the
  // ground for refusal. The copies live on the stack and must never be accepted, least of all by
  // the destroy export.
  HandleRecord badTag = *video;
  badTag.item[1].tag = 1;
  HandleRecord badKind = *video;
  badKind.item[0].first = 3;
  HandleRecord noObject = *video;
  noObject.item[1].second = 0;
  // Taken after the handles are created, so that the comparison below covers only the refused
  // calls.
  const size_t callsBefore = fake.Log().size();
  for (const NamedCall& e : HandleExports()) {
    EXPECT_EQ(e.call(nullptr), StatusBadArgument) << e.name;
    EXPECT_EQ(e.call(image), StatusBadHandle) << e.name;
    EXPECT_EQ(e.call(&badTag), StatusBadHandle) << e.name;
    EXPECT_EQ(e.call(&badKind), StatusBadHandle) << e.name;
    EXPECT_EQ(e.call(&noObject), StatusBadHandle) << e.name;
  }
  EXPECT_EQ(fake.Log().size(), callsBefore);
  // The copies refer to the same object as the live record, so a destroy that accepted one would
  // have dropped this reference.
  EXPECT_EQ(fake.CaptureRefs(), 1);
  // And the image family refuses the video handle.
  uint32_t width = 0;
  EXPECT_EQ(OrvGetImageWidth(video, &width), StatusBadHandle);
  EXPECT_EQ(OrvDestroyImageHandle(video), StatusBadHandle);
  // Success here shows that none of the refused destroy calls had ended the handle.
  EXPECT_EQ(OrvDestroyVideoHandle(video), StatusOk);
  EXPECT_EQ(OrvDestroyImageHandle(image), StatusOk);
}

// The handle is bad in every call, so StatusBadArgument can only come from the other arguments. A
// name buffer of size 0 or -1 counts as a bad argument just like a null one, and with a usable
// buffer the handle is finally reported.
TEST(VideoHandle, NullOutPointerIsReportedBeforeTheHandle) {
  HandleRecord bad{};
  bad.item[0].tag = 7;
  EXPECT_EQ(OrvGetVideoSourceCount(&bad, nullptr), StatusBadArgument);
  EXPECT_EQ(OrvGetCurrentVideoSource(&bad, nullptr), StatusBadArgument);
  EXPECT_EQ(OrvGetVideoWidth(&bad, nullptr), StatusBadArgument);
  EXPECT_EQ(OrvGetVideoHeight(&bad, nullptr), StatusBadArgument);
  EXPECT_EQ(OrvGetVideoBitCount(&bad, nullptr), StatusBadArgument);
  EXPECT_EQ(OrvGetVideoSourceNameA(&bad, 0, nullptr, 4), StatusBadArgument);
  char buffer[4];
  EXPECT_EQ(OrvGetVideoSourceNameA(&bad, 0, buffer, 0), StatusBadArgument);
  EXPECT_EQ(OrvGetVideoSourceNameA(&bad, 0, buffer, -1), StatusBadArgument);
  EXPECT_EQ(OrvGetVideoSourceNameA(&bad, 0, buffer, 4), StatusBadHandle);
}

using VideoExports = VideoFixture;

// The return value differs between the getters. The source count getter returns 1 on success
// whatever the count, the current source getter returns the source index itself, and the three
// format getters return StatusOk.
TEST_F(VideoExports, GettersStoreTheComponentsValueAndReturnTheirOwnSuccessValue) {
  fake.script.currentSource = 3;
  fake.script.width = 320;
  fake.script.height = 240;
  fake.script.bitCount = 8;
  const struct {
    const char* name;
    // The calling convention is part of the pointer type and has to match that of the exports.
    uint32_t(ORV_CALL* get)(HandleRecord*, int32_t*);
    FakeStep step;
    int32_t value;
    uint32_t result;
  } cases[] = {
      {"SourceCount", OrvGetVideoSourceCount, FakeStep::GetSourceCount, 2, 1},
      {"CurrentSource", OrvGetCurrentVideoSource, FakeStep::GetCurrentSource, 3, 3},
      {"Width", OrvGetVideoWidth, FakeStep::GetWidth, 320, StatusOk},
      {"Height", OrvGetVideoHeight, FakeStep::GetHeight, 240, StatusOk},
      {"BitCount", OrvGetVideoBitCount, FakeStep::GetBitCount, 8, StatusOk},
  };
  for (const auto& c : cases) {
    // -99 is a value the script does not hold, so it tells a written result from an untouched
    // variable, both on success and after the failure below.
    int32_t value = -99;
    EXPECT_EQ(c.get(video, &value), c.result) << c.name;
    EXPECT_EQ(value, c.value) << c.name;
    // The failure stays scripted for the following cases, which does no harm as each case uses
    // another step.
    fake.script.Fail(c.step, E_FAIL);
    value = -99;
    EXPECT_EQ(c.get(video, &value), StatusComponentError) << c.name;
    EXPECT_EQ(value, -99) << c.name;
    EXPECT_EQ(fake.CaptureRefs(), 1) << c.name;
  }
  // Removes the failures gathered in the loop; otherwise the current source could not be read
  // again.
  fake.script.failWith = {};
  fake.script.currentSource = 0;
  int32_t value = -1;
  EXPECT_EQ(OrvGetCurrentVideoSource(video, &value), 0u);  // the first source gives 0
}

// The name is cut to the buffer size, and the closing zero is written only if there is room after
// the last character. A caller whose buffer is filled completely therefore gets text without a
// terminator.
TEST_F(VideoExports, SourceNamesAreCutAtTheBufferSizeAndNeverWrittenPast) {
  fake.script.names = {u"Camera A", std::nullopt, u"K\u00e4mera \U0001F4F7"};
  const struct {
    int32_t source;
    int32_t size;
    // Strings built with an explicit length include the literal's own zero: "Camera A" with length
    // 9 is eight characters and the terminator.
    std::string expected;  // bytes written, with the zero when there is one
  } cases[] = {
      {0, 1, "C"},
      {0, 7, "Camera "},
      {0, 8, "Camera A"},                             // exactly size characters: no zero
      {0, 9, std::string("Camera A", 9)},             // one more: with its zero
      {0, 20, std::string("Camera A", 9)},
      {1, 5, std::string("", 1)},                     // a NULL name is the empty text
#if !defined(_WIN32)  // the stand-in's ANSI code page is UTF-8; the system's depends on its settings
      {2, 32, std::string("K\xC3\xA4mera \xF0\x9F\x93\xB7", 13)},  // UTF-8
      {2, 3, "K\xC3\xA4"},
#endif
  };
  for (const auto& c : cases) {
    // The buffer is larger than any size passed, so there are marked bytes behind the stated end
    // as well.
    std::vector<char> buffer(40, '\x7F');
    EXPECT_EQ(OrvGetVideoSourceNameA(video, c.source, buffer.data(), c.size), 0u) << c.size;
    EXPECT_EQ(std::string(buffer.data(), c.expected.size()), c.expected) << c.source << " " << c.size;
    // Checks from the end of the expected text, not from the size: for size 20 only 9 bytes may
    // change, so the rest of the buffer is not padded with zeros.
    for (size_t i = c.expected.size(); i < buffer.size(); ++i) ASSERT_EQ(buffer[i], '\x7F') << c.size << " at " << i;
    EXPECT_EQ(fake.Last(FakeStep::GetSourceName).args, std::vector<int32_t>{c.source});
  }
  // Neither of the two failures below may touch this text.
  char buffer[8] = "xxxxxxx";
  EXPECT_EQ(OrvGetVideoSourceNameA(video, -1, buffer, 8), StatusComponentError);  // the component refuses -1
  fake.script.Fail(FakeStep::GetSourceName, E_FAIL);
  EXPECT_EQ(OrvGetVideoSourceNameA(video, 0, buffer, 8), StatusComponentError);
  EXPECT_STREQ(buffer, "xxxxxxx");
}

// One negative value among width, height and bit count is enough to choose the default format,
// while zeros still count as a format. The mode is 1 for flag 0 and 0 for any other flag tried,
// and the flag itself goes to the component unchanged, as with 7.
TEST_F(VideoExports, EnableChoosesFormatOrDefaultAndTheModeFromTheVfwFlag) {
  const struct {
    int32_t width, height, bitCount, vfwFlag;
    bool vfwExport;
    FakeStep enable;
    int32_t mode;
  } cases[] = {
      {320, 240, 24, 0, false, FakeStep::EnableFormat, 1},
      {0, 0, 0, 0, false, FakeStep::EnableFormat, 1},
      {-1, -1, -1, 0, false, FakeStep::EnableDefault, 1},
      {320, -1, 24, 0, false, FakeStep::EnableDefault, 1},
      {320, 240, -5, 0, true, FakeStep::EnableDefault, 1},
      {640, 480, 8, 1, true, FakeStep::EnableFormat, 0},
      {-1, 480, 8, 7, true, FakeStep::EnableDefault, 0},
  };
  for (const auto& c : cases) {
    // OrvEnableVideo gets 12345 as its last argument, and the expected flag 0 shows that this
    // value does not reach the component.
    const uint32_t r = c.vfwExport ? OrvEnableVideoVFW(video, 1, c.width, c.height, c.bitCount, c.vfwFlag)
                                   : OrvEnableVideo(video, 1, c.width, c.height, c.bitCount, 12345);
    EXPECT_EQ(r, StatusOk);
    EXPECT_EQ(fake.Last(FakeStep::SetMode).args, std::vector<int32_t>{c.mode});
    // The enabling call has to be the last one logged, so the mode is set before it.
    EXPECT_EQ(fake.Log().back().step, c.enable);
    if (c.enable == FakeStep::EnableFormat)
      EXPECT_EQ(fake.Log().back().args, (std::vector<int32_t>{1, c.vfwFlag, c.width, c.height, c.bitCount}));
    else
      EXPECT_EQ(fake.Log().back().args, (std::vector<int32_t>{1, c.vfwFlag}));
  }
}

// A refusal and a failing HRESULT are told apart: a refusal has a code for its step,
// StatusModeRefused or StatusEnableFailed, while a failing call gives StatusComponentError in both
// steps.
TEST_F(VideoExports, EnableFailuresHaveTheirOwnCodes) {
  const struct {
    const char* name;
    FakeStep step;
    bool refuse;
    uint32_t expected;
  } cases[] = {
      {"mode refused", FakeStep::SetMode, true, StatusModeRefused},
      {"mode fails", FakeStep::SetMode, false, StatusComponentError},
      {"enable refused", FakeStep::EnableDefault, true, StatusEnableFailed},
      {"enable fails", FakeStep::EnableDefault, false, StatusComponentError},
  };
  for (const auto& c : cases) {
    fake.script = FakeScript{};
    if (c.refuse)
      fake.script.Refuse(c.step);
    else
      fake.script.Fail(c.step, E_FAIL);
    // Calls are counted over the whole test, so the check below needs the number before this case.
    const int enablesBefore = fake.Calls(FakeStep::EnableDefault);
    EXPECT_EQ(OrvEnableVideo(video, 0, -1, -1, -1, 0), c.expected) << c.name;
    // Without an accepted mode the source must not be enabled at all.
    if (c.step == FakeStep::SetMode) {
      EXPECT_EQ(fake.Calls(FakeStep::EnableDefault), enablesBefore) << c.name;
    }
    EXPECT_EQ(fake.CaptureRefs(), 1);
  }
}

// Sources are tried from 0 upwards until one enables. A component error on one source is treated
// like a refusal and the next is tried, so the final code is StatusEnableFailed. A failing count
// is reported as no source, not as a component error.
TEST_F(VideoExports, EnableAnyStopsAtTheFirstSourceThatEnables) {
  const struct {
    const char* name;
    std::optional<int32_t> count;
    std::vector<int32_t> refused;
    // FakeStep::Count serves as "no step" here, which works because it is not a call that the
    // component receives.
    FakeStep failingStep;  // FakeStep::Count: none
    uint32_t expected;
    int enableCalls;
  } cases[] = {
      {"no source", 0, {}, FakeStep::Count, StatusNoVideoSource, 0},
      {"negative count", -3, {}, FakeStep::Count, StatusNoVideoSource, 0},
      {"count fails", std::nullopt, {}, FakeStep::GetSourceCount, StatusNoVideoSource, 0},
      {"first enables", 3, {}, FakeStep::Count, StatusOk, 1},
      {"second enables", 3, {0}, FakeStep::Count, StatusOk, 2},
      {"all refuse", 3, {0, 1, 2}, FakeStep::Count, StatusEnableFailed, 3},
      {"component errors pass over sources", 3, {}, FakeStep::EnableDefault, StatusEnableFailed, 3},
  };
  for (bool vfw : {false, true}) {
    for (const auto& c : cases) {
      fake.script = FakeScript{};
      fake.script.sourceCount = c.count;
      fake.script.refusedSources = c.refused;
      if (c.failingStep != FakeStep::Count) fake.script.Fail(c.failingStep, E_FAIL);
      const int before = fake.Calls(FakeStep::EnableDefault);
      EXPECT_EQ(vfw ? OrvEnableAnyVideoVFW(video, 5) : OrvEnableAnyVideo(video), c.expected) << c.name;
      EXPECT_EQ(fake.Calls(FakeStep::EnableDefault) - before, c.enableCalls) << c.name;
      // The search uses the default format only.
      EXPECT_EQ(fake.Calls(FakeStep::EnableFormat), 0);
      if (c.enableCalls > 0) {
        // The last source tried is one less than the number of calls: in "second enables" two
        // calls were made and the last names source 1. The flag 5 is passed on as it is, and the
        // export without a flag sends 0.
        EXPECT_EQ(fake.Last(FakeStep::EnableDefault).args,
                  (std::vector<int32_t>{c.enableCalls - 1, vfw ? 5 : 0}))
            << c.name;
        EXPECT_EQ(fake.Last(FakeStep::SetMode).args, std::vector<int32_t>{vfw ? 0 : 1});
      }
    }
  }
}

TEST_F(VideoExports, DisableCallsTheComponent) {
  EXPECT_EQ(OrvDisableVideo(video), StatusOk);
  EXPECT_EQ(fake.Calls(FakeStep::Disable), 1);
  // A failing component call is passed on as StatusComponentError, although the one before it
  // succeeded on the same handle.
  fake.script.Fail(FakeStep::Disable, E_FAIL);
  EXPECT_EQ(OrvDisableVideo(video), StatusComponentError);
}
