// Drives the outside provider through the installed library: sources and
// their names, enabling, stills of 8 and 24 bits in each way of lending the
// frame's array, and exposure control. Prints each failed check and exits
// with 1 when there was one.
#include <orvimage.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "outside_provider.h"

namespace {

// Runs a fixed sequence against the installed library, with the provider's objects answering
// behind it, and compares results on both sides: what the library returns and what ProviderState
// recorded. A failed check is printed and counted but does not stop the run, so one run can show
// several. The order in Run matters: a source is enabled before the stills are taken, and
// capturing after the disable must find no frame. main reads the count of live objects while the
// provider still exists and turns the failures into the exit code.
int failures = 0;

void Check(bool ok, const char* what, long long got = 0, long long expected = 0) {
  if (ok) return;
  ++failures;
  std::fprintf(stderr, "FAILED: %s (got %lld, expected %lld)\n", what, got, expected);
}

void CheckEq(long long got, long long expected, const char* what) { Check(got == expected, what, got, expected); }

// Frame rows, bottom row first: distinct bytes so that any misplaced row or
// byte shows.
std::vector<uint8_t> FrameRows(int32_t width, int32_t height, int32_t bytesPerPixel, int seed) {
  // The first factor is widened to size_t, so the whole product is computed in that type.
  std::vector<uint8_t> rows(static_cast<size_t>(width) * height * bytesPerPixel);
  // As 7 is odd, values repeat only after 256 bytes, and the largest frame here has 72. The seed
  // changes with each frame, so pixels left from the one before do not match.
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<uint8_t>(i * 7 + seed);
  return rows;
}

// The image's pixels as the library hands them out: top-down rows, R, G, B.
std::vector<uint8_t> ImagePixels(HandleRecord* image) {
  DataBlob blob{0, nullptr};
  // A failure gives an empty vector, which cannot equal the expected pixels of a frame that has
  // any.
  if (OrvGetImageBuffer(image, &blob) != StatusOk) return {};
  // The bytes are copied out before the blob is released, as the data pointer must not be used
  // after that.
  std::vector<uint8_t> out(blob.data, blob.data + blob.length);
  OrvBlobRelease(&blob);
  return out;
}

// What OrvGetImageBuffer must give for delivered rows: the first delivered
// row is the bottom image row, and 24-bit pixels come back R, G, B.
std::vector<uint8_t> ExpectedPixels(const ProviderFrame& f) {
  const size_t rowBytes = static_cast<size_t>(f.width) * (f.bitCount / 8);
  std::vector<uint8_t> out;
  for (int32_t y = 0; y < f.height; ++y) {
    // With a height of 5, image row 0 is read from delivered row 4 and image row 4 from delivered
    // row 0.
    const uint8_t* row = f.rows.data() + static_cast<size_t>(f.height - 1 - y) * rowBytes;
    if (f.bitCount == 8) {
      out.insert(out.end(), row, row + rowBytes);
    } else {
      for (int32_t x = 0; x < f.width; ++x) out.insert(out.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
    }
  }
  return out;
}

void CaptureStills(OutsideProvider& provider, HandleRecord* video, HandleRecord* image) {
  // The rows take 7, 18, 15 and 9 bytes. None is a multiple of four, so row padding added or
  // assumed along the way would shift the pixels.
  const struct {
    int32_t width, height, bitCount;
    FrameLending lending;
    const char* name;
  } frames[] = {
      {7, 5, 8, FrameLending::MallocLeftToLibrary, "8-bit frame, malloc array left to the library"},
      {6, 4, 24, FrameLending::StaticLeftToLibrary, "24-bit frame, FADF_STATIC buffer"},
      {5, 3, 24, FrameLending::MallocTakenBack, "24-bit frame, array taken back in ReleaseData"},
      {9, 2, 8, FrameLending::StaticLeftToLibrary, "8-bit frame, FADF_STATIC buffer"},
  };
  int seed = 1;
  for (const auto& f : frames) {
    ProviderFrame& frame = provider.state.frame;
    frame.width = f.width;
    frame.height = f.height;
    frame.bitCount = f.bitCount;
    frame.rows = FrameRows(f.width, f.height, f.bitCount / 8, seed++);
    frame.lending = f.lending;
    // Remembered so that the check below measures this capture alone; the counter runs on over the
    // whole loop.
    const int32_t released = provider.state.dataReleased;
    CheckEq(OrvCaptureImage(video, image), StatusOk, f.name);
    CheckEq(provider.state.dataReleased, released + 1, "ReleaseData called once");
    uint32_t width = 0, height = 0, bitCount = 0;
    OrvGetImageWidth(image, &width);
    OrvGetImageHeight(image, &height);
    OrvGetImageBitCount(image, &bitCount);
    CheckEq(width, f.width, "captured width");
    CheckEq(height, f.height, "captured height");
    CheckEq(bitCount, f.bitCount, "captured bit count");
    Check(ImagePixels(image) == ExpectedPixels(frame), f.name);
    // The component copied the rows into its buffer before lending it. Equality afterwards shows
    // that the library did not reorder or convert the pixels in place.
    if (f.lending == FrameLending::StaticLeftToLibrary)
      Check(std::memcmp(provider.state.staticBuffer, frame.rows.data(), frame.rows.size()) == 0,
            "the static buffer is left as it was");
  }
  CheckEq(provider.state.dataHandedOut, provider.state.dataReleased, "every array handed out was handed back");
}

void ControlExposure(OutsideProvider& provider, HandleRecord* video) {
  ProviderState& s = provider.state;
  HandleRecord* image = nullptr;
  CheckEq(OrvCreateImageHandle(&image), StatusOk, "image handle for exposure");
  // The checks that follow read the component's own state, so they show what reached the camera
  // and not just what the call returned.
  CheckEq(OrvAutoAdjustExposure(video, image, nullptr, 0, 0, 1), StatusOk, "automatic exposure");
  CheckEq(s.exposureFlags, 1, "automatic flag");
  CheckEq(s.exposureValue, 0, "automatic value");
  // This also sets the starting point for the face step below, which counts from 120.
  CheckEq(OrvAutoAdjustExposure(video, image, nullptr, 0, 120, 0), StatusOk, "manual exposure");
  CheckEq(s.exposureFlags, 2, "manual flag");
  CheckEq(s.exposureValue, 120, "manual value");
  // A dark face (grey 10 everywhere) raises the exposure by two of the
  // camera's steps.
  const int32_t w = 120, h = 140;
  const std::vector<uint8_t> dark(static_cast<size_t>(w) * h, 10);
  CheckEq(OrvLoadRaw(image, dark.data(), w, h, 8), StatusOk, "dark face");
  const int32_t eyes[4] = {45, 60, 75, 60};
  CheckEq(OrvAutoAdjustExposure(video, image, eyes, 0, 0, 1), StatusOk, "exposure from the face");
  // With a step of 5 this is 120 + 2 * 5 = 130, well inside the range of 0 to 400.
  CheckEq(s.exposureValue, 120 + 2 * s.exposureStep, "stepped value");
  CheckEq(s.exposureFlags, 2, "stepped flag");
  CheckEq(OrvDestroyImageHandle(image), StatusOk, "destroy exposure image");
}

void Run(OutsideProvider& provider) {
  Check(provider.Registered(), "both classes registered");
  HandleRecord* video = nullptr;
  CheckEq(OrvCreateVideoHandle(&video), StatusOk, "video handle");
  // The calls below need the handle, so this failed check ends the run early.
  if (video == nullptr) return;
  CheckEq(provider.state.runs, 1, "the capture object was run once");
  int32_t count = 0;
  // The call's own result is expected to be 1, while the number of sources comes back through the
  // pointer.
  CheckEq(OrvGetVideoSourceCount(video, &count), 1, "source count result");
  CheckEq(count, 2, "source count");
  char name[64];
  CheckEq(OrvGetVideoSourceNameA(video, 0, name, sizeof name), 0, "first name");
  Check(std::strcmp(name, "Outside camera") == 0, "first name text");
  CheckEq(OrvGetVideoSourceNameA(video, 1, name, sizeof name), 0, "second name");
  // The literal is split because a hex escape takes in all hex digits that follow, so the 2 would
  // become part of \xBC.
  Check(std::strcmp(name, "Kamera \xC3\xBC" "2") == 0, "second name text, UTF-8");
  char shortBuffer[3];
  CheckEq(OrvGetVideoSourceNameA(video, 0, shortBuffer, sizeof shortBuffer), 0, "name cut short");
  // Three bytes hold "Out" and leave no room for a terminator, so the text is compared by length
  // and not with strcmp.
  Check(std::memcmp(shortBuffer, "Out", 3) == 0, "name cut short text");
  CheckEq(OrvEnableAnyVideo(video), StatusOk, "enable any source");
  CheckEq(OrvGetCurrentVideoSource(video, &count), 0, "current source");

  HandleRecord* image = nullptr;
  CheckEq(OrvCreateImageHandle(&image), StatusOk, "image handle");
  CaptureStills(provider, video, image);
  ControlExposure(provider, video);
  CheckEq(OrvDisableVideo(video), StatusOk, "disable");
  provider.state.frame.width = 4;
  CheckEq(OrvCaptureImage(video, image), StatusNoFrame, "no frame while disabled");
  CheckEq(OrvDestroyImageHandle(image), StatusOk, "destroy image");
  // The capture object has to be gone before main reads liveObjects, or it would be counted beside
  // the factories.
  CheckEq(OrvDestroyVideoHandle(video), StatusOk, "destroy video handle");
}

}  // namespace

int main() {
  int live = 0;
  {
    OutsideProvider provider;
    Run(provider);
    // Read inside the block because the state is destroyed together with the provider.
    live = provider.state.liveObjects;
  }
  // Each factory counts as a live object too, so 2 is the floor here; a higher number means that a
  // capture, frame or control object was not released.
  CheckEq(live, 2, "only the two factories live before revoking");
  if (failures != 0) return 1;
  std::puts("outside provider check passed");
  return 0;
}
