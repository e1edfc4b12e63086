// TokenFaceMaker: fills a token image from a source along a TokenFace. The
// library instantiates TokenFaceMaker<unsigned char, unsigned char> only:
// 8-bit grey or packed 24-bit (B, G, R) sources, tokens of the same depth.
#pragma once

#include <cstdint>

#include "src/image/pixel3.h"
#include "src/token/token_face.h"

template <typename SourceSample, typename TokenSample>
class TokenFaceMaker {
 public:
  TokenFaceMaker() = default;
  TokenFaceMaker(const TokenFaceMaker&) = delete;
  TokenFaceMaker& operator=(const TokenFaceMaker&) = delete;
  virtual ~TokenFaceMaker();

  void FreeTokenPixels();

  // Writes the token into out, which holds width x height x channels bytes,
  // packed top-down rows. Returns 1, or 0 (out untouched) when that size is
  // not the face's token size at the maker's channels, or when the face's
  // source size is not the maker's. fill0 is the grey fill; fill0..fill2
  // are bytes 0..2 of the colour fill. Allocation failures throw.
  int32_t Make(const TokenFace& face, uint8_t* out, int32_t width, int32_t height, int32_t channels, uint8_t fill0,
               uint8_t fill1, uint8_t fill2);

  // Set by the caller after construction: the source's top row, borrowed for
  // the maker's lifetime, and the samples from one top-down row to the next
  // (0: packed rows, width x channels; negative for rows stored bottom-up).
  const SourceSample* sourcePixels = nullptr;
  int32_t sourceWidth = 0;
  int32_t sourceHeight = 0;
  int32_t channels = 0;  // 1 or 3
  int64_t sourceStride = 0;

 private:
  // Three-channel work arrays, kept while their counts do not change: the
  // part of the source the token can reach, and the token. Their elements
  // are left unset until written.
  Pixel3* sourceCopy = nullptr;
  int32_t sourceCopyCount = 0;
  Pixel3* tokenPixels = nullptr;
  int32_t tokenPixelCount = 0;
};

extern template class TokenFaceMaker<unsigned char, unsigned char>;
