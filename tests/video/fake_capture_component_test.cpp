// The scripted capture component of tests/video/fake_capture.h, and the
// tests of the class registry it is registered in.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/platform_skip.h"
#include "tests/video/fake_capture.h"

namespace {

// References of one fake object; a Release below zero is recorded.
class RefCount {
 public:
  // The count starts at 0 because the component owns the objects through unique_ptr; the first
  // reference is the one Hand adds for a caller.
  explicit RefCount(FakeCaptureComponent* owner) : owner_(owner) {}
  ULONG Add() { return static_cast<ULONG>(++refs_); }
  // Reaching 0 deletes nothing, so tests can still read the count after the last Release. An
  // excess Release leaves the count at 0, and later references are counted correctly.
  ULONG Drop() {
    if (refs_ <= 0) {
      owner_->Error("Release without a reference");
      return 0;
    }
    return static_cast<ULONG>(--refs_);
  }
  int Value() const { return refs_; }

 private:
  FakeCaptureComponent* owner_;
  int refs_ = 0;
};

// Hands out an interface pointer with a reference added for the caller, as COM requires of
// QueryInterface. The pointer is stored as void*, which keeps the address of exactly the type T.
// An object with several interface bases must therefore be cast to the wanted interface first, or
// the caller would use the wrong method table.
template <typename T>
HRESULT Hand(T* object, void** out) {
  object->AddRef();
  *out = object;
  return S_OK;
}

// A getter of the fake: counts the call, then answers value unless failing.
HRESULT Report(FakeCaptureComponent* owner, FakeStep step, int32_t value, int32_t* out) {
  // On an injected failure the output is left as the caller preset it.
  if (const HRESULT hr = owner->Enter(step); FAILED(hr)) return hr;
  *out = value;
  return S_OK;
}

// The running state of an object, for OleRun: Run answers the step's script.
class FakeRunnable : public IRunnableObject {
 public:
  // Leaves QueryInterface, AddRef and Release to the deriving class, whose overrides serve both of
  // its interface bases with one count.
  FakeRunnable(FakeCaptureComponent* owner, FakeStep step) : runOwner_(owner), runStep_(step) {}
  HRESULT ORV_COM_CALL GetRunningClass(CLSID*) override { return E_NOTIMPL; }
  // The call is counted under the step given at construction, so runs of the capture object and of
  // frames are told apart.
  HRESULT ORV_COM_CALL Run(IBindCtx*) override { return runOwner_->Enter(runStep_); }
  BOOL ORV_COM_CALL IsRunning() override { return TRUE; }
  HRESULT ORV_COM_CALL LockRunning(BOOL, BOOL) override { return S_OK; }
  HRESULT ORV_COM_CALL SetContainedObject(BOOL) override { return S_OK; }

 private:
  FakeCaptureComponent* runOwner_;
  FakeStep runStep_;
};

}  // namespace

// A separate object with its own count, although it is reached through QueryInterface of the
// capture object. A control reference that is not given back therefore shows in ControlRefs and
// not in CaptureRefs.
class FakeCameraControl : public IVideoCameraControl {
 public:
  explicit FakeCameraControl(FakeCaptureComponent* owner) : owner_(owner), refs_(owner) {}
  HRESULT ORV_COM_CALL QueryInterface(REFIID iid, void** object) override {
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IVideoCameraControl) return Hand(this, object);
    return E_NOINTERFACE;
  }
  ULONG ORV_COM_CALL AddRef() override { return refs_.Add(); }
  ULONG ORV_COM_CALL Release() override { return refs_.Drop(); }
  HRESULT ORV_COM_CALL Get(int32_t property, int32_t* value, int32_t* flags, VARIANT_BOOL* ok) override {
    // An injected failure returns before any output is written. A refusal is different: value and
    // flags are filled in, S_OK is returned and only ok says no.
    if (const HRESULT hr = owner_->Enter(FakeStep::ControlGet, {property}); FAILED(hr)) return hr;
    *value = owner_->script.exposureValue;
    *flags = owner_->script.exposureFlags;
    *ok = owner_->Answer(FakeStep::ControlGet);
    return S_OK;
  }
  HRESULT ORV_COM_CALL Set(int32_t property, int32_t value, int32_t flags, VARIANT_BOOL* ok) override {
    // The arguments are logged before the outcome is decided, so Last also shows a set that failed
    // or was refused.
    if (const HRESULT hr = owner_->Enter(FakeStep::ControlSet, {property, value, flags}); FAILED(hr)) return hr;
    *ok = owner_->Answer(FakeStep::ControlSet);
    // Only an accepted set changes the script. Tests read the result there, and the next Get
    // reports it.
    if (*ok != VARIANT_FALSE) {
      owner_->script.exposureValue = value;
      owner_->script.exposureFlags = flags;
    }
    return S_OK;
  }
  HRESULT ORV_COM_CALL GetRange(int32_t property, int32_t* min, int32_t* max, int32_t* step, int32_t* defaultValue, int32_t* caps,
                   VARIANT_BOOL* ok) override {
    // Reads min, max and step before writing them, so the caller must have initialised them. The
    // log then shows the presets; the default value and caps are left out of it.
    if (const HRESULT hr = owner_->Enter(FakeStep::ControlGetRange, {property, *min, *max, *step}); FAILED(hr))
      return hr;
    const FakeScript& s = owner_->script;
    *min = s.exposureMin;
    *max = s.exposureMax;
    *step = s.exposureStep;
    *defaultValue = s.exposureDefault;
    *caps = s.exposureCaps;
    *ok = owner_->Answer(FakeStep::ControlGetRange);
    return S_OK;
  }
  int Refs() const { return refs_.Value(); }

 private:
  FakeCaptureComponent* owner_;
  RefCount refs_;
};

// Both bases derive from IUnknown, so the object has two method tables but a single reference
// count.
class FakeVideoCapture : public IVideoCapture, public FakeRunnable {
 public:
  explicit FakeVideoCapture(FakeCaptureComponent* owner)
      : FakeRunnable(owner, FakeStep::RunCapture), owner_(owner), refs_(owner) {}
  HRESULT ORV_COM_CALL QueryInterface(REFIID iid, void** object) override {
    *object = nullptr;
    // IUnknown is answered with the IVideoCapture pointer each time, since COM identifies an
    // object by its IUnknown address. Requests for IUnknown and IRunnableObject are not logged;
    // those for the other two known interfaces are steps that a test can make fail.
    if (iid == IID_IUnknown) return Hand(static_cast<IVideoCapture*>(this), object);
    if (iid == IID_IRunnableObject) return Hand(static_cast<IRunnableObject*>(this), object);
    if (iid == IID_IVideoCapture) {
      if (const HRESULT hr = owner_->Enter(FakeStep::QueryCapture); FAILED(hr)) return hr;
      return Hand(static_cast<IVideoCapture*>(this), object);
    }
    if (iid == IID_IVideoCameraControl) {
      if (const HRESULT hr = owner_->Enter(FakeStep::QueryControl); FAILED(hr)) return hr;
      // The reference is added to the control object; the count of the capture object does not
      // change.
      return Hand(owner_->Control(), object);
    }
    return E_NOINTERFACE;
  }
  ULONG ORV_COM_CALL AddRef() override { return refs_.Add(); }
  ULONG ORV_COM_CALL Release() override { return refs_.Drop(); }

  HRESULT ORV_COM_CALL EnableDefault(int32_t source, int32_t vfwFlag, VARIANT_BOOL* ok) override {
    return Enable(FakeStep::EnableDefault, {source, vfwFlag}, ok);
  }
  HRESULT ORV_COM_CALL EnableFormat(int32_t source, int32_t vfwFlag, int32_t width, int32_t height, int32_t bitCount,
                       VARIANT_BOOL* ok) override {
    return Enable(FakeStep::EnableFormat, {source, vfwFlag, width, height, bitCount}, ok);
  }
  HRESULT ORV_COM_CALL Disable() override { return owner_->Enter(FakeStep::Disable); }
  HRESULT ORV_COM_CALL Capture(ICaptureImage* frame, VARIANT_BOOL* ok) override {
    // Logs 1 for a frame and 0 for a null one. The frame itself is not touched: its size and data
    // come from the script when they are asked for.
    if (const HRESULT hr = owner_->Enter(FakeStep::Capture, {frame != nullptr ? 1 : 0}); FAILED(hr)) return hr;
    *ok = owner_->Answer(FakeStep::Capture);
    return S_OK;
  }
  HRESULT ORV_COM_CALL GetWidth(int32_t* v) override { return Report(owner_, FakeStep::GetWidth, owner_->script.width, v); }
  HRESULT ORV_COM_CALL GetHeight(int32_t* v) override { return Report(owner_, FakeStep::GetHeight, owner_->script.height, v); }
  HRESULT ORV_COM_CALL GetBitCount(int32_t* v) override { return Report(owner_, FakeStep::GetBitCount, owner_->script.bitCount, v); }
  HRESULT ORV_COM_CALL GetSourceCount(int32_t* v) override {
    const FakeScript& s = owner_->script;
    // sourceCount may differ from the number of names. With the two default names and a count of
    // 3, asking for the name of source 2 gives E_INVALIDARG.
    return Report(owner_, FakeStep::GetSourceCount, s.sourceCount.value_or(static_cast<int32_t>(s.names.size())), v);
  }
  HRESULT ORV_COM_CALL GetCurrentSource(int32_t* v) override {
    return Report(owner_, FakeStep::GetCurrentSource, owner_->script.currentSource, v);
  }
  HRESULT ORV_COM_CALL GetSourceName(int32_t source, BSTR* name) override {
    if (const HRESULT hr = owner_->Enter(FakeStep::GetSourceName, {source}); FAILED(hr)) return hr;
    const auto& names = owner_->script.names;
    if (source < 0 || static_cast<size_t>(source) >= names.size()) return E_INVALIDARG;
    // A missing name gives a NULL BSTR together with S_OK, while an empty string gives an
    // allocated BSTR of length 0. The caller owns the string it receives.
    const auto& text = names[static_cast<size_t>(source)];
    *name = text ? SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text->data()), static_cast<UINT>(text->size())) : nullptr;
    return S_OK;
  }
  HRESULT ORV_COM_CALL SetMode(int32_t mode, VARIANT_BOOL* ok) override {
    if (const HRESULT hr = owner_->Enter(FakeStep::SetMode, {mode}); FAILED(hr)) return hr;
    *ok = owner_->Answer(FakeStep::SetMode);
    return S_OK;
  }
  int Refs() const { return refs_.Value(); }

 private:
  // The common part of both enable calls, which differ in the step and in the arguments logged.
  HRESULT Enable(FakeStep step, std::vector<int32_t> args, VARIANT_BOOL* ok) {
    // Taken out first, because args is moved into the log on the next line.
    const int32_t source = args[0];
    if (const HRESULT hr = owner_->Enter(step, std::move(args)); FAILED(hr)) return hr;
    const auto& refused = owner_->script.refusedSources;
    // A source listed as refused answers false whatever the step's own setting is, which lets one
    // camera fail while another works. The return value is still S_OK.
    const bool refusedSource = std::find(refused.begin(), refused.end(), source) != refused.end();
    *ok = refusedSource ? VARIANT_FALSE : owner_->Answer(step);
    return S_OK;
  }
  FakeCaptureComponent* owner_;
  RefCount refs_;
};

// Holds no picture of its own. Size, bit count and data are read from the script at each call, so
// a change of the script also affects frames that already exist.
class FakeFrame : public ICaptureImage, public FakeRunnable {
 public:
  explicit FakeFrame(FakeCaptureComponent* owner) : FakeRunnable(owner, FakeStep::RunFrame), owner_(owner), refs_(owner) {}
  HRESULT ORV_COM_CALL QueryInterface(REFIID iid, void** object) override {
    *object = nullptr;
    if (iid == IID_IUnknown) return Hand(static_cast<ICaptureImage*>(this), object);
    if (iid == IID_IRunnableObject) return Hand(static_cast<IRunnableObject*>(this), object);
    if (iid == IID_ICaptureImage) {
      if (const HRESULT hr = owner_->Enter(FakeStep::QueryFrame); FAILED(hr)) return hr;
      return Hand(static_cast<ICaptureImage*>(this), object);
    }
    return E_NOINTERFACE;
  }
  ULONG ORV_COM_CALL AddRef() override { return refs_.Add(); }
  ULONG ORV_COM_CALL Release() override { return refs_.Drop(); }

  HRESULT ORV_COM_CALL GetWidth(int32_t* v) override { return Report(owner_, FakeStep::FrameGetWidth, owner_->script.frameWidth, v); }
  HRESULT ORV_COM_CALL GetHeight(int32_t* v) override { return Report(owner_, FakeStep::FrameGetHeight, owner_->script.frameHeight, v); }
  HRESULT ORV_COM_CALL GetBitCount(int32_t* v) override {
    return Report(owner_, FakeStep::FrameGetBitCount, owner_->script.frameBitCount, v);
  }
  HRESULT ORV_COM_CALL GetData(VARIANT* data) override {
    if (const HRESULT hr = owner_->Enter(FakeStep::GetData); FAILED(hr)) return hr;
    // Overwriting a filled VARIANT would lose what it held, so this is recorded as an error of the
    // caller; the call then goes on as usual.
    if (data->vt != VT_EMPTY) owner_->Error("GetData into a VARIANT that is not empty");
    const std::vector<uint8_t>& bytes = owner_->script.frameData;
    // One dimension with as many elements as there are bytes and a lower bound of 0.
    SAFEARRAYBOUND bound{static_cast<ULONG>(bytes.size()), 0};
    SAFEARRAY* array = SafeArrayCreate(VT_UI1, 1, &bound);
    if (array == nullptr) return E_OUTOFMEMORY;
    // An empty frame still gets an array, one with no elements, and the copy is skipped.
    if (!bytes.empty()) std::copy(bytes.begin(), bytes.end(), static_cast<uint8_t*>(array->pvData));
    // The type tag comes from the script while the array is made of bytes in any case, so a test
    // can present data under a type the library does not expect.
    data->vt = owner_->script.frameType;
    data->parray = array;
    owner_->DataHandedOut(array);
    return S_OK;
  }
  HRESULT ORV_COM_CALL ReleaseData(VARIANT* data) override {
    // The tag is tested first because parray has a meaning only when VT_ARRAY is set. The array is
    // struck off before the step is entered, so an injected failure of ReleaseData still counts it
    // as given back. The VARIANT is left unchanged.
    if ((data->vt & VT_ARRAY) == 0 || !owner_->DataTakenBack(data->parray))
      owner_->Error("ReleaseData of an array GetData did not hand out");
    return owner_->Enter(FakeStep::ReleaseData);
  }
  int Refs() const { return refs_.Value(); }

 private:
  FakeCaptureComponent* owner_;
  RefCount refs_;
};

// One class serves both registered class ids; the frames flag decides whether CreateInstance makes
// a frame or hands out the capture object.
class FakeFactory : public IClassFactory {
 public:
  FakeFactory(FakeCaptureComponent* owner, bool frames) : owner_(owner), frames_(frames), refs_(owner) {}
  HRESULT ORV_COM_CALL QueryInterface(REFIID iid, void** object) override {
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) return Hand(this, object);
    return E_NOINTERFACE;
  }
  ULONG ORV_COM_CALL AddRef() override { return refs_.Add(); }
  ULONG ORV_COM_CALL Release() override { return refs_.Drop(); }
  HRESULT ORV_COM_CALL CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    *object = nullptr;
    // An outer object would ask for aggregation, which the fake objects do not support.
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    return frames_ ? owner_->NewFrame(iid, object) : owner_->NewCapture(iid, object);
  }
  HRESULT ORV_COM_CALL LockServer(int32_t) override { return S_OK; }
  int Refs() const { return refs_.Value(); }

 private:
  FakeCaptureComponent* owner_;
  bool frames_;
  RefCount refs_;
};

// Defined after the four fake classes because make_unique and the unique_ptr members need their
// complete types. The objects only store the pointer to the component while it is being built, and
// call it later.
FakeCaptureComponent::FakeCaptureComponent()
    : capture_(std::make_unique<FakeVideoCapture>(this)),
      control_(std::make_unique<FakeCameraControl>(this)),
      captureFactory_(std::make_unique<FakeFactory>(this, false)),
      frameFactory_(std::make_unique<FakeFactory>(this, true)) {
  // The cookie identifies this registration and is needed to revoke it in the destructor.
  EXPECT_EQ(CoRegisterClassObject(CLSID_VideoCapture, captureFactory_.get(), CLSCTX_INPROC_SERVER,
                                  REGCLS_MULTIPLEUSE, &captureCookie_),
            S_OK);
  EXPECT_EQ(CoRegisterClassObject(CLSID_CaptureImage, frameFactory_.get(), CLSCTX_INPROC_SERVER,
                                  REGCLS_MULTIPLEUSE, &frameCookie_),
            S_OK);
}

FakeCaptureComponent::~FakeCaptureComponent() {
  // Revoking comes first: the registry gives back its references on the factories, and only then
  // can both counts be expected to be 0. The factories must outlive this, as they are destroyed
  // with the members afterwards.
  EXPECT_EQ(CoRevokeClassObject(captureCookie_), S_OK);
  EXPECT_EQ(CoRevokeClassObject(frameCookie_), S_OK);
  EXPECT_EQ(captureFactory_->Refs(), 0);
  EXPECT_EQ(frameFactory_->Refs(), 0);
}

// Each scripted method passes through here once per call. The call is counted and logged even when
// it is about to fail. Entries of failWith start as 0, which is S_OK, so a step succeeds until a
// test injects a failure.
HRESULT FakeCaptureComponent::Enter(FakeStep s, std::vector<int32_t> args) {
  ++calls_[static_cast<size_t>(s)];
  log_.push_back(FakeCall{s, std::move(args)});
  return script.failWith[static_cast<size_t>(s)];
}

// Counts nothing itself; methods call it after Enter has let the call through.
VARIANT_BOOL FakeCaptureComponent::Answer(FakeStep s) const {
  return script.refuse[static_cast<size_t>(s)] ? VARIANT_FALSE : VARIANT_TRUE;
}

FakeCall FakeCaptureComponent::Last(FakeStep s) const {
  // Searches from the newest entry backwards and returns a copy, which stays valid when later
  // calls make the log grow.
  for (auto it = log_.rbegin(); it != log_.rend(); ++it)
    if (it->step == s) return *it;
  // A function that returns a value cannot use the fatal ASSERT macros. The failure is recorded,
  // and the empty argument list lets the caller go on.
  ADD_FAILURE() << "no call of step " << static_cast<int>(s);
  return FakeCall{s, {}};
}

int FakeCaptureComponent::CaptureRefs() const { return capture_->Refs(); }
int FakeCaptureComponent::ControlRefs() const { return control_->Refs(); }
int FakeCaptureComponent::FrameRefs() const {
  int refs = 0;
  // Released frames stay in the list with a count of 0, so the sum covers every frame created.
  for (const auto& f : frames_) refs += f->Refs();
  return refs;
}

HRESULT FakeCaptureComponent::NewCapture(REFIID iid, void** object) {
  if (const HRESULT hr = Enter(FakeStep::CreateCapture); FAILED(hr)) return hr;
  // There is one capture object per component, so creating it twice gives the same object with two
  // references. A request for IID_IVideoCapture also passes through the QueryCapture step.
  return capture_->QueryInterface(iid, object);
}

HRESULT FakeCaptureComponent::NewFrame(REFIID iid, void** object) {
  if (const HRESULT hr = Enter(FakeStep::CreateFrame); FAILED(hr)) return hr;
  // CreateInstance has already set the output to null, so the caller sees success without an
  // object.
  if (script.nullFrame) return S_OK;
  // The list holds pointers, so frames keep their addresses when it grows. A frame stays in it,
  // and in FramesCreated, even if the query below fails.
  frames_.push_back(std::make_unique<FakeFrame>(this));
  return frames_.back()->QueryInterface(iid, object);
}

bool FakeCaptureComponent::DataTakenBack(SAFEARRAY* a) {
  const auto it = std::find(handedOut_.begin(), handedOut_.end(), a);
  if (it == handedOut_.end()) return false;
  // Once struck off, the same array is no longer found, so giving it back a second time is
  // reported as an error.
  handedOut_.erase(it);
  --dataOutstanding_;
  return true;
}

// ---- The class registry ------------------------------------------------------

TEST(ClassRegistry, CreationFailsWithClassNotRegisteredWhenNothingIsRegistered) {
  // Starts as a non-null value to show that a failed creation clears the output.
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(CoCreateInstance(CLSID_VideoCapture, nullptr, 7, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(CoRevokeClassObject(12345), E_INVALIDARG);
}

TEST(ClassRegistry, CreatesThroughTheFactoryUntilRevoked) {
  // Held by pointer so that the component can be destroyed in the middle of the test.
  auto fake = std::make_unique<FakeCaptureComponent>();
  IUnknown* unknown = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_VideoCapture, nullptr, 7, IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  ASSERT_NE(unknown, nullptr);
  // Exactly one reference, the caller's: creating the object must leave none behind in the
  // registry.
  EXPECT_EQ(fake->CaptureRefs(), 1);
  EXPECT_EQ(OleRun(unknown), S_OK);
  EXPECT_EQ(fake->Calls(FakeStep::RunCapture), 1);
  // The script is read at each call, so the failure applies to an object that already exists.
  fake->script.Fail(FakeStep::RunCapture, E_FAIL);
  EXPECT_EQ(OleRun(unknown), E_FAIL);
#if !defined(_WIN32)
  EXPECT_EQ(OleRun(nullptr), E_INVALIDARG);  // the stand-in's check; the system's OleRun has none
#endif
  unknown->Release();
  EXPECT_EQ(fake->CaptureRefs(), 0);

  // The factory's own error must reach the caller unchanged, not turn into a registration error.
  fake->script.Fail(FakeStep::CreateCapture, E_OUTOFMEMORY);
  void* object = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_VideoCapture, nullptr, 7, IID_IUnknown, &object), E_OUTOFMEMORY);
  EXPECT_EQ(object, nullptr);
  // The capture class was used above; the check that follows asks for the frame class, to show
  // that its registration is gone too.
  fake.reset();  // revokes both classes
  EXPECT_EQ(CoCreateInstance(CLSID_CaptureImage, nullptr, 7, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);
}

TEST(ClassRegistry, LaterRegistrationWinsUntilRevoked) {
  ORV_SKIP_UNLESS_LINUX("the stand-in registry's rule for a class registered twice");
  FakeCaptureComponent first;
  {
    // Registers the same two class ids while the first component is still registered.
    FakeCaptureComponent second;
    void* object = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_VideoCapture, nullptr, 7, IID_IUnknown, &object), S_OK);
    EXPECT_EQ(second.CaptureRefs(), 1);
    EXPECT_EQ(first.CaptureRefs(), 0);
    // Must come before the end of the block, because second owns the object behind the pointer.
    static_cast<IUnknown*>(object)->Release();
  }
  void* object = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_VideoCapture, nullptr, 7, IID_IUnknown, &object), S_OK);
  // The first registration was only covered, not replaced, and answers again once the second is
  // revoked.
  EXPECT_EQ(first.CaptureRefs(), 1);
  static_cast<IUnknown*>(object)->Release();
}
