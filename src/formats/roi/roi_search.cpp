#include "src/formats/roi/roi_search.h"

#include <cmath>

namespace {

constexpr int32_t kWholeQualityStart[6] = {90, 94, 96, 98, 99, 100};
constexpr int32_t kRoiBackgroundQualityStart[6] = {6, 9, 12, 16, 17, 24};
constexpr int32_t kRoiMiddleQualityStart[6] = {16, 19, 22, 25, 27, 36};
constexpr int32_t kRoiFaceQualityStart[6] = {55, 55, 70, 75, 87, 90};
constexpr int32_t kRoiFaceQualityMin[6] = {50, 50, 60, 74, 80, 80};
constexpr int32_t kRoiQualityFloor[6] = {2, 2, 2, 2, 8, 18};

// Bounds every search loop. The searches end long before (qualities move
// by at least 1 towards a limit on each pass); this only guards against an
// endless loop.
constexpr int kMaxIterations = 1000;

int32_t LimitClass(double t) {
  if (t < 0) return 0;
  return t > 5 ? 5 : static_cast<int32_t>(t);
}

// (120 / unit)^2 x the budget's kilobytes, in the library's precisions.
double WeightedKilobytes(int32_t blockUnit, int32_t budget) {
  const float r = static_cast<float>(120.0 / blockUnit);
  const float r2 = r * r;
  return static_cast<double>(r2) * static_cast<double>(budget >> 10);
}

// Climbs from q (whose encode fitted, or 1 that did not) by 1 while the
// output fits; an encode that does not fit is followed by q - 1 again.
int32_t Climb(int32_t q, SearchPasses& passes) {
  for (int i = 0; i < kMaxIterations && q < 100; ++i) {
    ++q;
    if (!passes.Encode({0, 0, q})) return 0;
    if (!passes.Fits()) {
      --q;
      return passes.Encode({0, 0, q}) ? q : 0;
    }
  }
  return q;
}

}  // namespace

int32_t WholeBudgetClass(int32_t blockUnit, int32_t budget) {
  const double t = std::trunc(WeightedKilobytes(blockUnit, budget) - 50.0);
  return LimitClass(std::trunc(t / 20));
}

int32_t RoiBudgetClass(int32_t blockUnit, int32_t budget) {
  const double t = std::trunc(WeightedKilobytes(blockUnit, budget));
  return LimitClass(std::trunc(t / 5));
}

SearchQualities RoiStartQualities(int32_t cls) {
  return {kRoiBackgroundQualityStart[cls], kRoiMiddleQualityStart[cls], kRoiFaceQualityStart[cls]};
}

int32_t SearchWhole(int32_t cls, SearchPasses& passes) {
  int32_t q = kWholeQualityStart[cls];
  if (!passes.Encode({0, 0, q})) return 0;
  if (passes.Fits()) return Climb(q, passes);
  // Down by 3, 5, 7, ... until an encode fits or the step has taken q
  // below 1 (then 1 is encoded once more and the climb starts from it).
  int32_t step = 3;
  for (int i = 0; i < kMaxIterations; ++i) {
    q -= step;
    step += 2;
    const bool limited = q < 1;
    if (limited) q = 1;
    if (!passes.Encode({0, 0, q})) return 0;
    if (passes.Fits() || limited) break;
  }
  return Climb(q, passes);
}

namespace {

enum class Stage { Face, BackgroundAndMiddle, Background };

int32_t RaiseRegions(SearchQualities q, int32_t regions, bool fileForm, SearchPasses& passes) {
  Stage stage = Stage::Face;
  for (int i = 0; i < kMaxIterations; ++i) {
    const SearchQualities before = q;
    switch (stage) {
      case Stage::Face:
        q.face += 2;
        if (q.face > 100) {
          q.face -= 2;
          if (q.face < 100) {
            q.face = 98;  // the next raise tries 100
          } else {
            stage = regions == 3 ? Stage::BackgroundAndMiddle : Stage::Background;
          }
          continue;
        }
        break;
      case Stage::BackgroundAndMiddle:
        q.background += 2;
        q.middle += 2;
        if (q.middle > 100) {
          q.middle -= 2;
          if (q.middle < 100) {
            q.middle = 98;
            if (fileForm) q.background = before.background;
          } else {
            stage = Stage::Background;
          }
          continue;
        }
        break;
      case Stage::Background:
        q.background += 2;
        if (q.background > 100) {
          q.background -= 2;
          if (q.background == 100) return q.face;  // the last encode stands
          q.background = 98;
          continue;
        }
        break;
    }
    if (!passes.Encode(q)) return 0;
    if (!passes.Fits()) {
      // Take back this pass's raise and encode that again.
      return passes.Encode(before) ? before.face : 0;
    }
  }
  return q.face;
}

int32_t LowerRegions(SearchQualities q, int32_t cls, int32_t regions, SearchPasses& passes) {
  int32_t floor = kRoiQualityFloor[cls];
  int32_t step = 2;
  bool faceMinReached = false;
  bool floorHalved = false;
  int32_t encodedFace = q.face;
  for (int i = 0; i < kMaxIterations; ++i) {
    q.face -= step;
    if (faceMinReached && q.background > floor) {
      q.background -= step;
      if (q.background < floor) q.background = floor;
      if (regions == 3) q.middle -= step;
      q.face += step;
    }
    if (q.face < floor) {
      q.face += step;
      if (floorHalved) break;  // the last encode, over budget, stands
      floor >>= 1;
      floorHalved = true;
      continue;
    }
    if (!faceMinReached && q.face < kRoiFaceQualityMin[cls]) {
      faceMinReached = true;
      q.face += step;
      continue;
    }
    if (regions == 3 && q.face < q.middle) {
      q.face += step;
      q.middle = q.background;
      step = 1;
      continue;
    }
    if (!passes.Encode(q)) return 0;
    encodedFace = q.face;
    if (passes.Fits()) break;
  }
  return encodedFace;
}

}  // namespace

int32_t SearchRegions(int32_t cls, int32_t regions, bool fileForm, SearchPasses& passes) {
  const SearchQualities start = RoiStartQualities(cls);
  if (!passes.Encode(start)) return 0;
  return passes.Fits() ? RaiseRegions(start, regions, fileForm, passes) : LowerRegions(start, cls, regions, passes);
}
