// The quality searches of the region-of-interest token, apart from the
// codec: a search decides which qualities to encode next from whether the
// last encode fitted the budget. SearchPasses does the encoding and the
// measuring (memory or file, whole image or regions).
#pragma once

#include <cstdint>

// Qualities of one encode; the whole-image search uses face only, the
// two-region search background and face.
struct SearchQualities {
  int32_t background;
  int32_t middle;
  int32_t face;
};

class SearchPasses {
 public:
  // Encodes at q; false when the encoder failed, which ends the search with 0.
  [[nodiscard]] virtual bool Encode(const SearchQualities& q) = 0;
  // Whether the output of the last encode fits the budget.
  [[nodiscard]] virtual bool Fits() = 0;

 protected:
  ~SearchPasses() = default;
};

// Budget classes 0..5 for a token of this block unit (a quarter of its
// width): the budget counts (120 / unit)^2 times its kilobytes.
[[nodiscard]] int32_t WholeBudgetClass(int32_t blockUnit, int32_t budget);
[[nodiscard]] int32_t RoiBudgetClass(int32_t blockUnit, int32_t budget);

// One quality for the whole image from its class's start: down in growing
// steps until it fits (1 at least), then up by 1 while it fits (100 at
// most). Returns the quality of the final encode, 0 after an encoder failure.
[[nodiscard]] int32_t SearchWhole(int32_t cls, SearchPasses& passes);

// Background, (middle,) face qualities from the class's start values:
// raised in stages while the token fits, lowered (face first, down to the
// class's face minimum, then the background to its floor) until it fits.
// regions is 2 or 3; fileForm selects the file forms' raise rule for the
// middle quality. Returns the face quality of the final encode, 0 after an
// encoder failure.
[[nodiscard]] int32_t SearchRegions(int32_t cls, int32_t regions, bool fileForm, SearchPasses& passes);

// Start values of the region searches.
[[nodiscard]] SearchQualities RoiStartQualities(int32_t cls);
