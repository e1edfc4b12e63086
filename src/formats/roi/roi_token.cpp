// The region-of-interest token: region set-ups, the multi-pass region
// encoding, the byte-budget searches over JPU and the CDibImage writers.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "src/formats/roi/jpu.h"
#include "src/formats/roi/roi_search.h"
#include "src/image/dib_image.h"

namespace {

// A region's bound from its value for a 480-wide token: v x s - 1,
// truncated (s = blockUnit / 120 in single precision).
int32_t Scaled(double v, float s) { return static_cast<int32_t>(std::trunc(v * static_cast<double>(s) - 1.0)); }

// Puts a region on the 8-pixel grid of the JPEG blocks.
void OnGrid(JROI<int>& r) {
  r.left = r.left < 8 ? 0 : r.left & ~7;
  r.top = r.top < 8 ? 0 : r.top & ~7;
  r.right = ((r.right + 4) & ~7) - 1;
  r.bottom = ((r.bottom + 4) & ~7) - 1;
}

void SetRegion(JROI<int>& r, float s, double left, double top, double right, double bottom) {
  r.left = Scaled(left, s);
  r.top = Scaled(top, s);
  r.right = Scaled(right, s);
  r.bottom = Scaled(bottom, s);
  OnGrid(r);
}

// ---- Search passes -----------------------------------------------------------------

// Shared part of the passes: the trace hook.
class TracedPasses : public SearchPasses {
 public:
  TracedPasses(JPU& jpu, int32_t regions) : jpu_(jpu), regions_(regions) {}
  bool Encode(const SearchQualities& q) final {
    if (jpu_.trace != nullptr) {
      if (regions_ == 1) jpu_.trace->push_back({q.face});
      if (regions_ == 2) jpu_.trace->push_back({q.background, q.face});
      if (regions_ == 3) jpu_.trace->push_back({q.background, q.middle, q.face});
    }
    if (regions_ == 2) jpu_.SetRoiQualities2(q.background, q.face);
    if (regions_ == 3) jpu_.SetRoiQualities3(q.background, q.middle, q.face);
    return EncodeAt(q);
  }

 protected:
  ~TracedPasses() = default;
  virtual bool EncodeAt(const SearchQualities& q) = 0;
  JPU& jpu_;
  const int32_t regions_;  // 1: whole image
};

bool SameQualities(const SearchQualities& a, const SearchQualities& b) {
  return a.background == b.background && a.middle == b.middle && a.face == b.face;
}

// Memory passes: each encode makes a new block, releasing the one before;
// an output fits when it is below the budget. Within one search the image
// and the regions stay the same, so an encode at qualities already encoded
// gives the same bytes: the searches encode again the last fitting
// qualities after a raise that did not fit, and those bytes are kept.
class MemoryPasses final : public TracedPasses {
 public:
  MemoryPasses(JPU& jpu, int32_t regions, int32_t budget, uint8_t* block)
      : TracedPasses(jpu, regions), budget_(budget), block_(block) {}
  ~MemoryPasses() { std::free(block_); }
  MemoryPasses(const MemoryPasses&) = delete;
  MemoryPasses& operator=(const MemoryPasses&) = delete;
  bool Fits() override { return static_cast<int64_t>(size_) < budget_; }
  // Hands the last block to the caller.
  void HandOut(uint8_t** out, uint32_t* outSize) {
    *out = block_;
    if (outSize != nullptr) *outSize = size_;
    block_ = nullptr;
  }

 private:
  // The outputs of the last encodes, newest first.
  struct Made {
    SearchQualities q;
    std::vector<uint8_t> bytes;
  };
  static constexpr size_t kKept = 2;

  bool EncodeAt(const SearchQualities& q) override {
    for (const Made& made : made_)
      if (SameQualities(made.q, q)) return Reuse(made.bytes);
    const bool ok =
        regions_ == 1 ? jpu_.WriteMemory(&block_, &size_, q.face) != 0 : jpu_.EncodeRoiMemory(&block_, &size_);
    if (!ok) return false;
    if (made_.size() == kKept) made_.pop_back();
    made_.insert(made_.begin(), Made{q, std::vector<uint8_t>(block_, block_ + size_)});
    return true;
  }
  // A new block with bytes, in place of the last one, as an encode makes.
  bool Reuse(const std::vector<uint8_t>& bytes) {
    std::free(block_);
    block_ = static_cast<uint8_t*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
    size_ = 0;
    if (block_ == nullptr) return false;
    if (!bytes.empty()) std::memcpy(block_, bytes.data(), bytes.size());
    size_ = static_cast<uint32_t>(bytes.size());
    return true;
  }
  const int32_t budget_;
  uint8_t* block_;
  uint32_t size_ = 0;
  std::vector<Made> made_;
};

// File passes: each encode rewrites the path; an output fits when the file
// holds at most the budget.
class FilePasses final : public TracedPasses {
 public:
  FilePasses(JPU& jpu, int32_t regions, int32_t budget, const char* path)
      : TracedPasses(jpu, regions), budget_(budget), path_(path) {}
  bool Fits() override { return FileFitsBudget(path_, budget_); }

 private:
  bool EncodeAt(const SearchQualities& q) override {
    return regions_ == 1 ? jpu_.WriteFile(path_, q.face) != 0 : jpu_.EncodeRoiFile(path_);
  }
  const int32_t budget_;
  const char* path_;
};

// The preparation every search shares: the block unit from the width, the
// depth check and a top-down copy of the bottom-up rows in pixels for the
// encoders; the caller's pixels come back at the end. The region searches
// also get the copy's 2 x 2 mosaic, which every region encoding starts from.
class TopDownImage {
 public:
  TopDownImage(JPU& jpu, int32_t regions) : jpu_(jpu), kept_(jpu.pixels) {
    if (!jpu.SetBlockUnit(jpu.width >> 2) || (jpu.components != 1 && jpu.components != 3) || kept_ == nullptr)
      return;
    if (jpu.components == 1)
      FlipRowsGray(kept_, jpu.width, jpu.height, &copy_);
    else
      FlipRowsRgb(kept_, jpu.width, jpu.height, &copy_);
    jpu.pixels = copy_;
    if (regions > 1) {
      try {
        BlockAverage(copy_, jpu.width, jpu.height, jpu.components, &mosaic_, 2);
      } catch (...) {
        Release();
        throw;
      }
      jpu.searchMosaic = mosaic_;
    }
  }
  ~TopDownImage() { Release(); }
  TopDownImage(const TopDownImage&) = delete;
  TopDownImage& operator=(const TopDownImage&) = delete;
  bool Ready() const { return copy_ != nullptr; }

 private:
  JPU& jpu_;
  uint8_t* kept_;
  void Release() {
    jpu_.pixels = kept_;
    jpu_.searchMosaic = nullptr;
    std::free(copy_);
    std::free(mosaic_);
    copy_ = mosaic_ = nullptr;
  }
  uint8_t* copy_ = nullptr;
  uint8_t* mosaic_ = nullptr;
};

template <typename Search>
int32_t RunMemorySearch(JPU& jpu, int32_t regions, uint8_t** out, uint32_t* outSize, int32_t budget,
                        Search&& search) {
  if (out == nullptr) return 0;
  TopDownImage image(jpu, regions);
  if (!image.Ready()) return 0;
  MemoryPasses passes(jpu, regions, budget, *out);
  *out = nullptr;
  const int32_t quality = search(passes);
  passes.HandOut(out, outSize);
  return quality;
}

template <typename Search>
int32_t RunFileSearch(JPU& jpu, int32_t regions, const char* path, int32_t budget, Search&& search) {
  if (path == nullptr) return 0;
  TopDownImage image(jpu, regions);
  if (!image.Ready()) return 0;
  FilePasses passes(jpu, regions, budget, path);
  return search(passes);
}

// Writes a memory search's final block to path: the ToFile forms.
int32_t WriteBlockToFile(int32_t quality, uint8_t* block, uint32_t size, const char* path) {
  if (block == nullptr || size == 0 || quality == 0) {
    std::free(block);
    return 0;
  }
  FILE* file = std::fopen(path, "wb");
  if (file == nullptr) {
    std::free(block);
    return 0;
  }
  const bool written = std::fwrite(block, 1, size, file) == size;
  const bool closed = std::fclose(file) == 0;
  std::free(block);
  return written && closed ? quality : 0;
}

// Mode 0: the whole image for large budgets, three regions for small ones.
int32_t ChooseMethod(int32_t blockUnit, int32_t budget) {
  const float unit = static_cast<float>(blockUnit);
  const auto t = static_cast<int64_t>(std::trunc(static_cast<double>(unit) * (3.555556058883667 * unit)));
  if (budget > t) return 1;
  if (budget <= (t >> 1)) return 3;
  return 2;
}

}  // namespace

// ---- Regions and their encoding -----------------------------------------------------

void JPU::SetupRois2(int32_t background, int32_t face) {
  if (roisAllocated != 0) FreeRois();
  AllocRois(2);
  SetRoiQualities2(background, face);
  const float s = static_cast<float>(blockUnit / 120.0);
  SetRegion(rois[1], s, 49, 49, 432, 528);
}

void JPU::SetupRois3(int32_t background, int32_t middle, int32_t face) {
  if (roisAllocated != 0) FreeRois();
  AllocRois(3);
  SetRoiQualities3(background, middle, face);
  const float s = static_cast<float>(blockUnit / 120.0);
  SetRegion(rois[1], s, 49, 49, 432, 528);
  SetRegion(rois[2], s, 113, 161, 368, 432);
}

namespace {

// The passes of a region encoding: the 2 x 2 mosaic at the background
// quality, then each region pasted into the decoded last pass and the whole
// encoded again at that region's quality (the face from the unaltered image,
// the middle from the mosaic). encode(quality, base) writes a pass, decode()
// reads the last one into the output references. Returns false when a pass
// fails.
template <typename EncodePass, typename DecodeLast>
bool EncodeRegionPasses(JPU& jpu, EncodePass&& encode, DecodeLast&& decode) {
  if (jpu.components != 1 && jpu.components != 3) return false;
  uint8_t** keptPixels = jpu.outPixels;
  int32_t* keptWidth = jpu.outWidth;
  int32_t* keptHeight = jpu.outHeight;
  int32_t* keptComponents = jpu.outComponents;
  uint8_t* const image = jpu.pixels;
  const int32_t width = jpu.width, height = jpu.height, components = jpu.components;
  const int32_t last = jpu.roiCount - 1;
  const int32_t base = jpu.roiQualities[last];

  uint8_t* mosaic = nullptr;
  uint8_t* decoded = nullptr;
  uint8_t* crop = nullptr;
  int32_t decodedWidth = 0, decodedHeight = 0, decodedComponents = 0;
  int32_t cropWidth = 0, cropHeight = 0, cropComponents = 0;
  struct Release {
    uint8_t** blocks[3];
    ~Release() {
      for (uint8_t** b : blocks) std::free(*b);
    }
  } release{{&mosaic, &decoded, &crop}};

  // Within a search the image is the search's own, whose mosaic is made.
  const uint8_t* searchMosaic = jpu.searchMosaic;
  if (searchMosaic == nullptr) BlockAverage(image, width, height, components, &mosaic, 2);
  const uint8_t* const averaged = searchMosaic != nullptr ? searchMosaic : mosaic;
  jpu.SetImage(const_cast<uint8_t*>(averaged), width, height, components);
  bool ok = encode(jpu.roiQualities[0], base);
  for (int32_t i = 1; ok && i <= last; ++i) {
    jpu.SetOutput(&decoded, &decodedWidth, &decodedHeight, &decodedComponents);
    ok = decode() && decodedWidth == width && decodedHeight == height && decodedComponents == components;
    if (!ok) break;
    CropRect(i == last ? image : averaged, width, height, components, &jpu.rois[i], &crop, &cropWidth, &cropHeight,
             &cropComponents);
    PasteRect(decoded, width, height, components, &jpu.rois[i], crop);
    jpu.SetImage(decoded, width, height, components);
    ok = encode(jpu.roiQualities[i], base);
  }
  jpu.SetOutput(keptPixels, keptWidth, keptHeight, keptComponents);
  jpu.SetImage(image, width, height, components);
  return ok;
}

}  // namespace

bool JPU::EncodeRoiMemory(uint8_t** out, uint32_t* outSize) {
  if (out == nullptr) return false;
  uint32_t size = 0;
  const bool ok = EncodeRegionPasses(
      *this, [&](int32_t quality, int32_t base) { return WriteMemoryAligned(out, &size, quality, base) != 0; },
      [&]() { return ReadMemory(*out, size) != 0; });
  if (outSize != nullptr) *outSize = size;
  return ok;
}

bool JPU::EncodeRoiFile(const char* path) {
  return EncodeRegionPasses(
      *this, [&](int32_t quality, int32_t base) { return WriteFileAligned(path, quality, base) != 0; },
      [&]() { return ReadFile(path) != 0; });
}

// ---- Searches ---------------------------------------------------------------------------

int32_t JPU::FitWholeMemory(uint8_t** out, uint32_t* outSize, int32_t budget) {
  return RunMemorySearch(*this, 1, out, outSize, budget, [&](SearchPasses& passes) {
    return SearchWhole(WholeBudgetClass(blockUnit, budget), passes);
  });
}

int32_t JPU::FitWholeFile(const char* path, int32_t budget) {
  return RunFileSearch(*this, 1, path, budget, [&](SearchPasses& passes) {
    return SearchWhole(WholeBudgetClass(blockUnit, budget), passes);
  });
}

namespace {

// Sets up the regions with the class's start qualities, then searches.
template <typename Setup>
int32_t SearchWithRegions(JPU& jpu, int32_t regions, bool fileForm, int32_t budget, SearchPasses& passes,
                          Setup&& setup) {
  const int32_t cls = RoiBudgetClass(jpu.blockUnit, budget);
  setup(RoiStartQualities(cls));
  return SearchRegions(cls, regions, fileForm, passes);
}

}  // namespace

int32_t JPU::FitRoi2Memory(uint8_t** out, uint32_t* outSize, int32_t budget) {
  return RunMemorySearch(*this, 2, out, outSize, budget, [&](SearchPasses& passes) {
    return SearchWithRegions(*this, 2, false, budget, passes,
                             [&](const SearchQualities& q) { SetupRois2(q.background, q.face); });
  });
}

int32_t JPU::FitRoi3Memory(uint8_t** out, uint32_t* outSize, int32_t budget) {
  return RunMemorySearch(*this, 3, out, outSize, budget, [&](SearchPasses& passes) {
    return SearchWithRegions(*this, 3, false, budget, passes,
                             [&](const SearchQualities& q) { SetupRois3(q.background, q.middle, q.face); });
  });
}

int32_t JPU::FitRoi2File(const char* path, int32_t budget) {
  return RunFileSearch(*this, 2, path, budget, [&](SearchPasses& passes) {
    return SearchWithRegions(*this, 2, true, budget, passes,
                             [&](const SearchQualities& q) { SetupRois2(q.background, q.face); });
  });
}

int32_t JPU::FitRoi3File(const char* path, int32_t budget) {
  return RunFileSearch(*this, 3, path, budget, [&](SearchPasses& passes) {
    return SearchWithRegions(*this, 3, true, budget, passes,
                             [&](const SearchQualities& q) { SetupRois3(q.background, q.middle, q.face); });
  });
}

int32_t JPU::FitAutoMemory(uint8_t** out, uint32_t* outSize, int32_t budget) {
  method = ChooseMethod(blockUnit, budget);
  if (method == 1) return FitWholeMemory(out, outSize, budget);
  if (method == 3) return FitRoi3Memory(out, outSize, budget);
  return FitRoi2Memory(out, outSize, budget);
}

int32_t JPU::FitAutoFile(const char* path, int32_t budget) {
  method = ChooseMethod(blockUnit, budget);
  if (method == 1) return FitWholeToFile(path, budget);
  if (method == 3) return FitRoi3ToFile(path, budget);
  return FitRoi2ToFile(path, budget);
}

int32_t JPU::FitWholeToFile(const char* path, int32_t budget) {
  uint8_t* block = nullptr;
  uint32_t size = 0;
  const int32_t quality = FitWholeMemory(&block, &size, budget);
  return WriteBlockToFile(quality, block, size, path);
}

int32_t JPU::FitRoi2ToFile(const char* path, int32_t budget) {
  uint8_t* block = nullptr;
  uint32_t size = 0;
  const int32_t quality = FitRoi2Memory(&block, &size, budget);
  return WriteBlockToFile(quality, block, size, path);
}

int32_t JPU::FitRoi3ToFile(const char* path, int32_t budget) {
  uint8_t* block = nullptr;
  uint32_t size = 0;
  const int32_t quality = FitRoi3Memory(&block, &size, budget);
  return WriteBlockToFile(quality, block, size, path);
}

// ---- CDibImage writers ------------------------------------------------------------------------

namespace {

// Runs the token's search of `mode` over the image's rows. The image must be
// a portrait of height round(4 x width / 3) at 8 or 24 bits.
template <typename Run>
int32_t WithTokenJpu(const CDibImage& image, int32_t mode, Run&& run) {
  const int32_t width = image.GetWidth();
  const int32_t height = image.GetHeight();
  const int32_t bitCount = image.GetBitCount();
  if (image.bits == nullptr || width < 1) return 0;
  if (height != static_cast<int32_t>(std::trunc(width * 4.0 / 3.0 + 0.5)) || mode < 0 || mode > 3) return 0;
  // Other depths give components the searches refuse.
  if (bitCount != 8 && bitCount != 24) return 0;
  const int32_t components = bitCount / 8;
  const size_t rowBytes = static_cast<size_t>(width) * components;
  // Packed rows in stored order: bottom image row first.
  std::vector<uint8_t> rows(rowBytes * static_cast<size_t>(height));
  const size_t stride = static_cast<size_t>(image.Stride());
  for (int32_t r = 0; r < height; ++r) std::memcpy(&rows[r * rowBytes], image.bits + r * stride, rowBytes);
  JPU jpu;
  jpu.SetImage(rows.data(), width, height, components);
  return run(jpu);
}

}  // namespace

int32_t CDibImage::WriteRoiTokenMemory(uint8_t** out, int32_t* outSize, int32_t budget, int32_t mode) {
  if (out == nullptr) return 0;
  return WithTokenJpu(*this, mode, [&](JPU& jpu) {
    uint32_t size = 0;
    int32_t quality = 0;
    switch (mode) {
      case 0: quality = jpu.FitAutoMemory(out, &size, budget); break;
      case 1: quality = jpu.FitWholeMemory(out, &size, budget); break;
      case 2: quality = jpu.FitRoi2Memory(out, &size, budget); break;
      default: quality = jpu.FitRoi3Memory(out, &size, budget); break;
    }
    if (outSize != nullptr) *outSize = static_cast<int32_t>(size);
    return quality;
  });
}

int32_t CDibImage::WriteRoiTokenFile(const char* path, int32_t budget, int32_t mode) {
  if (path == nullptr) return 0;
  return WithTokenJpu(*this, mode, [&](JPU& jpu) {
    switch (mode) {
      case 0: return jpu.FitAutoFile(path, budget);
      case 1: return jpu.FitWholeFile(path, budget);
      case 2: return jpu.FitRoi2File(path, budget);
      default: return jpu.FitRoi3File(path, budget);
    }
  });
}
