// A capture component as an outside provider writes it: from the installed
// orvcapture.h alone, built and linked outside the library's tree (see
// scripts/check-provider). Its objects are reference counted and deleted at
// their last Release, its frames and source names are allocated as the
// header says, so a leak or a wrong free shows under LeakSanitizer and
// AddressSanitizer.
#pragma once

#include <orvcapture.h>

#include <cstdint>
#include <string>
#include <vector>

// How the next frame's array is handed out and taken back.
enum class FrameLending {
  MallocLeftToLibrary,   // malloc'd descriptor and data; the library destroys both
  MallocTakenBack,       // malloc'd descriptor and data; ReleaseData frees them
  StaticLeftToLibrary,   // the provider's own FADF_STATIC buffer; the library frees only the descriptor
};

struct ProviderFrame {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitCount = 0;
  std::vector<uint8_t> rows;  // height rows of bitCount / 8 x width bytes, bottom row first
  FrameLending lending = FrameLending::MallocLeftToLibrary;
};

// What the component was asked, and the camera's exposure state.
struct ProviderState {
  std::vector<std::u16string> names{u"Outside camera", u"Kamera \u00fc2"};
  int32_t enabledSource = -1;
  ProviderFrame frame;
  // The buffer lent with FrameLending::StaticLeftToLibrary: not from malloc,
  // so a free of it is reported.
  uint8_t staticBuffer[256] = {};
  int32_t exposureValue = 100;
  int32_t exposureFlags = 2;
  int32_t exposureMin = 0, exposureMax = 400, exposureStep = 5;
  int32_t runs = 0;             // IRunnableObject::Run calls
  int32_t dataHandedOut = 0;    // GetData calls
  int32_t dataReleased = 0;     // ReleaseData calls
  int32_t liveObjects = 0;      // component objects not yet deleted
};

// Registers the component's two classes for the lifetime of the object.
class OutsideProvider {
 public:
  OutsideProvider();
  ~OutsideProvider();
  OutsideProvider(const OutsideProvider&) = delete;
  OutsideProvider& operator=(const OutsideProvider&) = delete;

  bool Registered() const { return captureCookie_ != 0 && frameCookie_ != 0; }
  ProviderState state;

 private:
  IClassFactory* captureFactory_ = nullptr;
  IClassFactory* frameFactory_ = nullptr;
  DWORD captureCookie_ = 0;
  DWORD frameCookie_ = 0;
};
