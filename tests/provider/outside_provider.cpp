// The component of outside_provider.h: IVideoCapture (runnable),
// IVideoCameraControl, ICaptureImage and their class factories.
#include "outside_provider.h"

#include <cstdlib>
#include <cstring>

namespace {

// Reference counting shared by every object; the object is deleted at its
// last Release and counted in ProviderState::liveObjects while it lives.
class Counted {
 public:
  // The state is shared by pointer and written again in the destructor, so it must outlive every
  // object made with it.
  explicit Counted(ProviderState* state) : state_(state) { ++state_->liveObjects; }
  // Virtual because ReleaseCount deletes through a Counted pointer; the derived part, such as a
  // held frame, must be destroyed too.
  virtual ~Counted() { --state_->liveObjects; }
  ULONG AddRefCount() { return ++refs_; }
  ULONG ReleaseCount() {
    // The count is copied first because refs_ no longer exists after the delete.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  ProviderState* state_;

 private:
  // A new object already carries one reference, which belongs to whoever created it.
  ULONG refs_ = 1;
};

// A source name the way the library frees it: a malloc block of a four-byte
// byte length, the UTF-16 text and a zero; the BSTR points at the text.
BSTR NewName(const std::u16string& text) {
  // The length in bytes, without the terminator. "Kamera ü2" has 9 UTF-16 units, so 18 bytes of
  // text in a block of 4 + 18 + 2 = 24.
  const size_t bytes = text.size() * sizeof(OLECHAR);
  auto* block = static_cast<uint8_t*>(std::malloc(4 + bytes + sizeof(OLECHAR)));
  if (block == nullptr) return nullptr;
  const auto length = static_cast<uint32_t>(bytes);
  std::memcpy(block, &length, 4);
  auto* chars = reinterpret_cast<OLECHAR*>(block + 4);
  std::memcpy(chars, text.data(), bytes);
  chars[text.size()] = 0;
  // This points four bytes into the block, so freeing it means going back to the length prefix
  // first.
  return chars;
}

// A one-dimensional byte array descriptor from malloc, as the header says.
SAFEARRAY* NewDescriptor(void* data, ULONG count, USHORT features) {
  // calloc zeroes whatever is not set below. When this fails the data still belongs to the caller,
  // which has to free it if it came from malloc.
  auto* array = static_cast<SAFEARRAY*>(std::calloc(1, sizeof(SAFEARRAY)));
  if (array == nullptr) return nullptr;
  array->cDims = 1;
  array->fFeatures = features;
  array->cbElements = 1;
  array->cLocks = 0;
  array->pvData = data;
  array->rgsabound[0].cElements = count;
  array->rgsabound[0].lLbound = 0;
  return array;
}

// QueryInterface of an object whose only interface besides IUnknown is I.
template <typename I>
HRESULT QueryOne(I* self, REFIID iid, REFIID own, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  // The result was cleared before this test, so a refused query leaves a null pointer and no added
  // reference.
  if (iid != IID_IUnknown && iid != own) return E_NOINTERFACE;
  *object = self;
  // The caller receives a reference of its own and must release it.
  self->AddRef();
  return S_OK;
}

// A getter's answer.
HRESULT Report(int32_t value, int32_t* out) {
  if (out == nullptr) return E_POINTER;
  *out = value;
  return S_OK;
}

// A frame object keeps its own copy of the frame. Changes to ProviderState::frame therefore reach
// it only at the next Fill, and the lending mode used by GetData and ReleaseData is the one in
// force at the capture.
class CaptureImage final : public ICaptureImage, Counted {
 public:
  explicit CaptureImage(ProviderState* state) : Counted(state) {}
  HRESULT QueryInterface(REFIID iid, void** object) override {
    return QueryOne<ICaptureImage>(this, iid, IID_ICaptureImage, object);
  }
  ULONG AddRef() override { return AddRefCount(); }
  ULONG Release() override { return ReleaseCount(); }
  HRESULT GetWidth(int32_t* width) override { return Report(frame_.width, width); }
  HRESULT GetHeight(int32_t* height) override { return Report(frame_.height, height); }
  HRESULT GetBitCount(int32_t* bitCount) override { return Report(frame_.bitCount, bitCount); }
  HRESULT GetData(VARIANT* data) override {
    // Only an empty VARIANT is accepted, so an array it already holds is never overwritten and
    // lost.
    if (data == nullptr || data->vt != VT_EMPTY) return E_INVALIDARG;
    const auto count = static_cast<ULONG>(frame_.rows.size());
    SAFEARRAY* array = nullptr;
    if (frame_.lending == FrameLending::StaticLeftToLibrary) {
      // The shared buffer holds 256 bytes; a 6 x 4 frame of 24 bits needs 72.
      if (count > sizeof state_->staticBuffer) return E_OUTOFMEMORY;
      std::memcpy(state_->staticBuffer, frame_.rows.data(), count);
      // FADF_STATIC marks the data as not to be freed with the array; the descriptor itself still
      // comes from the heap.
      array = NewDescriptor(state_->staticBuffer, count, FADF_STATIC | FADF_FIXEDSIZE);
    } else {
      // Both malloc modes are handed out alike and differ only in who frees the block, which
      // ReleaseData settles.
      void* block = std::malloc(count);
      if (block == nullptr) return E_OUTOFMEMORY;
      std::memcpy(block, frame_.rows.data(), count);
      array = NewDescriptor(block, count, 0);
      // Without a descriptor nobody else knows of the block, so it is freed here.
      if (array == nullptr) std::free(block);
    }
    if (array == nullptr) return E_OUTOFMEMORY;
    // The VARIANT is filled in only after both allocations succeeded; on an error it stays empty
    // and the hand-out is not counted.
    data->vt = VT_ARRAY | VT_UI1;
    data->parray = array;
    ++state_->dataHandedOut;
    return S_OK;
  }
  HRESULT ReleaseData(VARIANT* data) override {
    if (data == nullptr) return E_POINTER;
    // Counted for each lending mode, also when the array is left to the library, so that hand-outs
    // and returns can be compared.
    ++state_->dataReleased;
    if (frame_.lending == FrameLending::MallocTakenBack && data->vt == (VT_ARRAY | VT_UI1)) {
      // The data goes before the descriptor, since pvData is read from the descriptor. Marking the
      // VARIANT empty afterwards keeps the caller from freeing the array a second time.
      std::free(data->parray->pvData);
      std::free(data->parray);
      data->vt = VT_EMPTY;
      data->parray = nullptr;
    }
    return S_OK;
  }
  // Called by the capture object: the frame this object now holds.
  void Fill(const ProviderFrame& frame) { frame_ = frame; }

 private:
  ProviderFrame frame_;
};

// The exposure lives in ProviderState and not in this object, so settings survive when one control
// is released and another is created.
class CameraControl final : public IVideoCameraControl, Counted {
 public:
  explicit CameraControl(ProviderState* state) : Counted(state) {}
  HRESULT QueryInterface(REFIID iid, void** object) override {
    return QueryOne<IVideoCameraControl>(this, iid, IID_IVideoCameraControl, object);
  }
  ULONG AddRef() override { return AddRefCount(); }
  ULONG Release() override { return ReleaseCount(); }
  // Property 4 is the one supported. Support is reported through ok while the HRESULT stays S_OK,
  // so callers have to look at both.
  HRESULT Get(int32_t property, int32_t* value, int32_t* flags, VARIANT_BOOL* ok) override {
    *ok = property == 4 ? VARIANT_TRUE : VARIANT_FALSE;
    *value = state_->exposureValue;
    *flags = state_->exposureFlags;
    return S_OK;
  }
  HRESULT Set(int32_t property, int32_t value, int32_t flags, VARIANT_BOOL* ok) override {
    *ok = property == 4 ? VARIANT_TRUE : VARIANT_FALSE;
    // A Set of another property leaves the exposure untouched.
    if (property == 4) {
      state_->exposureValue = value;
      state_->exposureFlags = flags;
    }
    return S_OK;
  }
  HRESULT GetRange(int32_t property, int32_t* min, int32_t* max, int32_t* step, int32_t* defaultValue,
                   int32_t* caps, VARIANT_BOOL* ok) override {
    *ok = property == 4 ? VARIANT_TRUE : VARIANT_FALSE;
    *min = state_->exposureMin;
    *max = state_->exposureMax;
    *step = state_->exposureStep;
    *defaultValue = 100;
    *caps = 3;
    return S_OK;
  }
};

// Both interfaces derive from IUnknown, so the object has two IUnknown bases. The AddRef and
// Release overrides serve both and share the single count in Counted.
class VideoCapture final : public IVideoCapture, public IRunnableObject, Counted {
 public:
  explicit VideoCapture(ProviderState* state) : Counted(state) {}
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    // IUnknown is answered with the IVideoCapture pointer each time, because COM compares IUnknown
    // pointers to tell whether two interfaces belong to one object. The cast also picks one of the
    // two IUnknown bases.
    if (iid == IID_IUnknown || iid == IID_IVideoCapture) {
      *object = static_cast<IVideoCapture*>(this);
    } else if (iid == IID_IRunnableObject) {
      *object = static_cast<IRunnableObject*>(this);
    } else if (iid == IID_IVideoCameraControl) {
      *object = static_cast<IVideoCameraControl*>(new CameraControl(state_));
      return S_OK;  // born with its one reference
    } else {
      return E_NOINTERFACE;
    }
    // Reached only for interfaces of this object; the camera control is a separate object with its
    // own count and has returned already.
    AddRefCount();
    return S_OK;
  }
  ULONG AddRef() override { return AddRefCount(); }
  ULONG Release() override { return ReleaseCount(); }

  // IRunnableObject: the library runs the object once after creating it.
  HRESULT GetRunningClass(CLSID* clsid) override {
    if (clsid == nullptr) return E_INVALIDARG;
    *clsid = CLSID_VideoCapture;
    return S_OK;
  }
  HRESULT Run(IBindCtx*) override {
    ++state_->runs;
    return S_OK;
  }
  BOOL IsRunning() override { return state_->runs > 0 ? 1 : 0; }
  HRESULT LockRunning(BOOL, BOOL) override { return S_OK; }
  HRESULT SetContainedObject(BOOL) override { return S_OK; }

  // The format arguments of both enabling calls are ignored; the frame's size and depth come from
  // ProviderState::frame.
  HRESULT EnableDefault(int32_t source, int32_t, VARIANT_BOOL* ok) override { return Enable(source, ok); }
  HRESULT EnableFormat(int32_t source, int32_t, int32_t, int32_t, int32_t, VARIANT_BOOL* ok) override {
    return Enable(source, ok);
  }
  HRESULT Disable() override {
    state_->enabledSource = -1;
    return S_OK;
  }
  HRESULT Capture(ICaptureImage* frame, VARIANT_BOOL* ok) override {
    *ok = VARIANT_FALSE;
    // A missing frame is no COM error: the HRESULT is S_OK and ok stays false. A source of -1
    // means that none is enabled.
    if (frame == nullptr || state_->enabledSource < 0) return S_OK;
    // The frame object is one of this component's own.
    static_cast<CaptureImage*>(frame)->Fill(state_->frame);
    *ok = VARIANT_TRUE;
    return S_OK;
  }
  HRESULT GetWidth(int32_t* width) override { return Report(state_->frame.width, width); }
  HRESULT GetHeight(int32_t* height) override { return Report(state_->frame.height, height); }
  HRESULT GetBitCount(int32_t* bitCount) override { return Report(state_->frame.bitCount, bitCount); }
  HRESULT GetSourceCount(int32_t* count) override {
    return Report(static_cast<int32_t>(state_->names.size()), count);
  }
  HRESULT GetCurrentSource(int32_t* source) override { return Report(state_->enabledSource, source); }
  HRESULT GetSourceName(int32_t source, BSTR* name) override {
    if (name == nullptr) return E_POINTER;
    *name = nullptr;
    // The negative test comes before the cast, which would turn -1 into a huge unsigned index.
    if (source < 0 || static_cast<size_t>(source) >= state_->names.size()) return E_INVALIDARG;
    *name = NewName(state_->names[static_cast<size_t>(source)]);
    return *name != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT SetMode(int32_t, VARIANT_BOOL* ok) override {
    *ok = VARIANT_TRUE;
    return S_OK;
  }

 private:
  HRESULT Enable(int32_t source, VARIANT_BOOL* ok) {
    // With the two default names, sources 0 and 1 are known. An unknown one sets ok to false and
    // leaves the source enabled before in place.
    const bool known = source >= 0 && static_cast<size_t>(source) < state_->names.size();
    if (known) state_->enabledSource = source;
    *ok = known ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
};

// Makes VideoCapture or CaptureImage objects.
class Factory final : public IClassFactory, Counted {
 public:
  // The flag selects the product: true makes CaptureImage objects, false VideoCapture objects.
  Factory(ProviderState* state, bool frames) : Counted(state), frames_(frames) {}
  HRESULT QueryInterface(REFIID iid, void** object) override {
    return QueryOne<IClassFactory>(this, iid, IID_IClassFactory, object);
  }
  ULONG AddRef() override { return AddRefCount(); }
  ULONG Release() override { return ReleaseCount(); }
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    // Aggregation is refused, since these objects do not delegate their IUnknown to an outer one.
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    // The inner casts choose the interface first, because a direct cast from VideoCapture to
    // IUnknown would be ambiguous.
    IUnknown* made = frames_ ? static_cast<IUnknown*>(static_cast<ICaptureImage*>(new CaptureImage(state_)))
                             : static_cast<IUnknown*>(static_cast<IVideoCapture*>(new VideoCapture(state_)));
    // On success the count goes from 1 to 2 and back to 1 after the release below. For an
    // unsupported interface that release drops it to 0 and deletes the object.
    const HRESULT hr = made->QueryInterface(iid, object);
    made->Release();  // the creation reference; *object holds its own
    return hr;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }

 private:
  bool frames_;
};

}  // namespace

// Each factory starts with the one reference this object owns. They may take the address of state
// here because it is declared, and so constructed, before the factory pointers.
OutsideProvider::OutsideProvider()
    : captureFactory_(new Factory(&state, false)), frameFactory_(new Factory(&state, true)) {
  // A cookie of 0 stands for a failed registration: Registered then returns false and the
  // destructor skips the revoke.
  if (FAILED(CoRegisterClassObject(CLSID_VideoCapture, captureFactory_, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                   &captureCookie_)))
    captureCookie_ = 0;
  if (FAILED(CoRegisterClassObject(CLSID_CaptureImage, frameFactory_, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                   &frameCookie_)))
    frameCookie_ = 0;
}

// Revoking gives up the registry's references before the provider's own are released. Both happen
// in the destructor body while state still exists, as a dying factory counts itself out there.
OutsideProvider::~OutsideProvider() {
  if (captureCookie_ != 0) CoRevokeClassObject(captureCookie_);
  if (frameCookie_ != 0) CoRevokeClassObject(frameCookie_);
  captureFactory_->Release();
  frameFactory_->Release();
}
