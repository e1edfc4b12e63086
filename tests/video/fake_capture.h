// A scripted capture component for the video tests. Constructing a
// FakeCaptureComponent registers class factories for CLSID_VideoCapture and
// CLSID_CaptureImage; destroying it revokes them. Every method counts its
// calls, honours an injected failed HRESULT or refused ok flag, and each
// object counts its references, so that tests can check what the library
// holds and gives back.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "include/orvcapture.h"
#include "src/platform/com.h"

enum class FakeStep {
  CreateCapture,  // the factory's CreateInstance for CLSID_VideoCapture
  RunCapture,     // IRunnableObject::Run (OleRun)
  QueryCapture,   // QueryInterface for IID_IVideoCapture
  EnableDefault,
  EnableFormat,
  Disable,
  Capture,
  GetWidth,
  GetHeight,
  GetBitCount,
  GetSourceCount,
  GetCurrentSource,
  GetSourceName,
  SetMode,
  CreateFrame,  // the factory's CreateInstance for CLSID_CaptureImage
  RunFrame,
  QueryFrame,  // QueryInterface for IID_ICaptureImage
  FrameGetWidth,
  FrameGetHeight,
  FrameGetBitCount,
  GetData,
  ReleaseData,
  QueryControl,  // QueryInterface of IVideoCapture for IID_IVideoCameraControl
  ControlGet,
  ControlSet,
  ControlGetRange,
  Count
};
constexpr size_t kFakeStepCount = static_cast<size_t>(FakeStep::Count);

// Arguments the library passed to one call (in order; out pointers left out).
struct FakeCall {
  FakeStep step;
  std::vector<int32_t> args;
};

struct FakeScript {
  // Sources: count is names.size() unless sourceCount is set.
  std::vector<std::optional<std::u16string>> names{u"Camera A", u"Camera B"};  // nullopt: a NULL BSTR
  std::optional<int32_t> sourceCount;
  int32_t currentSource = 0;
  std::vector<int32_t> refusedSources;  // sources whose enable answers ok false
  // Frame format the capture object reports.
  int32_t width = 640, height = 480, bitCount = 24;
  // The frame GetData delivers: rows bottom first, as the component sends them.
  int32_t frameWidth = 2, frameHeight = 2, frameBitCount = 24;
  std::vector<uint8_t> frameData = std::vector<uint8_t>(12, 0);
  VARTYPE frameType = VT_ARRAY | VT_UI1;
  // Camera control: the exposure.
  int32_t exposureMin = -10, exposureMax = 10, exposureStep = 1, exposureDefault = 0, exposureCaps = 3;
  int32_t exposureValue = 0, exposureFlags = 2;

  // Injection per step: a failed HRESULT returned, or ok answered false.
  std::array<HRESULT, kFakeStepCount> failWith{};
  std::array<bool, kFakeStepCount> refuse{};
  // The factory of CLSID_CaptureImage answers with a NULL object (and S_OK).
  bool nullFrame = false;

  void Fail(FakeStep s, HRESULT hr) { failWith[static_cast<size_t>(s)] = hr; }
  void Refuse(FakeStep s) { refuse[static_cast<size_t>(s)] = true; }
};

class FakeVideoCapture;
class FakeFrame;
class FakeCameraControl;
class FakeFactory;

class FakeCaptureComponent {
 public:
  FakeCaptureComponent();
  ~FakeCaptureComponent();
  FakeCaptureComponent(const FakeCaptureComponent&) = delete;
  FakeCaptureComponent& operator=(const FakeCaptureComponent&) = delete;

  FakeScript script;

  int Calls(FakeStep s) const { return calls_[static_cast<size_t>(s)]; }
  const std::vector<FakeCall>& Log() const { return log_; }
  // The last logged call of step s (fails the test when there is none).
  FakeCall Last(FakeStep s) const;

  // References held on the capture object (all its interfaces), on the
  // camera-control object, and on all frame objects together.
  int CaptureRefs() const;
  int ControlRefs() const;
  int FrameRefs() const;
  int FramesCreated() const { return static_cast<int>(frames_.size()); }
  // Data arrays handed out by GetData and not yet taken back by ReleaseData.
  int DataOutstanding() const { return dataOutstanding_; }
  // A Release below zero, a ReleaseData of an array not handed out, and so on.
  const std::vector<std::string>& Errors() const { return errors_; }

  // Used by the fake objects.
  HRESULT Enter(FakeStep s, std::vector<int32_t> args = {});
  VARIANT_BOOL Answer(FakeStep s) const;
  void Error(std::string text) { errors_.push_back(std::move(text)); }
  HRESULT NewCapture(REFIID iid, void** object);
  HRESULT NewFrame(REFIID iid, void** object);
  FakeCameraControl* Control() { return control_.get(); }
  void DataHandedOut(SAFEARRAY* a) { handedOut_.push_back(a); ++dataOutstanding_; }
  bool DataTakenBack(SAFEARRAY* a);

 private:
  std::array<int, kFakeStepCount> calls_{};
  std::vector<FakeCall> log_;
  std::vector<std::string> errors_;
  std::unique_ptr<FakeVideoCapture> capture_;
  std::unique_ptr<FakeCameraControl> control_;
  std::vector<std::unique_ptr<FakeFrame>> frames_;
  std::unique_ptr<FakeFactory> captureFactory_, frameFactory_;
  std::vector<SAFEARRAY*> handedOut_;
  int dataOutstanding_ = 0;
  DWORD captureCookie_ = 0, frameCookie_ = 0;
};
