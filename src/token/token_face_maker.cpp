#include "src/token/token_face_maker.h"

#include <cstring>
#include <limits>

#include "src/token/token_kernels.h"

namespace {

// Room for count pixels that the caller writes in full before reading them,
// so not set to zero first (Pixel3's constructor would). Throws on failure.
Pixel3* NewPixels(int64_t count) {
  return static_cast<Pixel3*>(::operator new[](static_cast<size_t>(count) * sizeof(Pixel3)));
}

void DeletePixels(Pixel3* p) { ::operator delete[](p); }

}  // namespace

template <typename SourceSample, typename TokenSample>
TokenFaceMaker<SourceSample, TokenSample>::~TokenFaceMaker() {
  DeletePixels(sourceCopy);
  sourceCopy = nullptr;
  sourceCopyCount = 0;
  FreeTokenPixels();
}

template <typename SourceSample, typename TokenSample>
void TokenFaceMaker<SourceSample, TokenSample>::FreeTokenPixels() {
  DeletePixels(tokenPixels);
  tokenPixels = nullptr;
  tokenPixelCount = 0;
}

template <typename SourceSample, typename TokenSample>
int32_t TokenFaceMaker<SourceSample, TokenSample>::Make(const TokenFace& face, uint8_t* out, int32_t width,
                                                        int32_t height, int32_t channelsOut, uint8_t fill0,
                                                        uint8_t fill1, uint8_t fill2) {
  const int64_t tokenWidth = face.tokenWidth;
  const int64_t tokenHeight = face.tokenHeight;
  if (tokenWidth < 0 || tokenHeight < 0) return 0;
  const int64_t n = tokenWidth * tokenHeight;
  if (static_cast<int64_t>(width) * height * channelsOut != n * channels) return 0;
  if (channels != 1 && channels != 3) return 0;
  // The kernels read the maker's source at the face's size: both must agree.
  if (sourcePixels == nullptr || sourceWidth < 1 || sourceHeight < 1 || face.sourceWidth != sourceWidth ||
      face.sourceHeight != sourceHeight)
    return 0;
  const int64_t k = static_cast<int64_t>(sourceWidth) * sourceHeight;
  if (n > std::numeric_limits<int32_t>::max() || k > std::numeric_limits<int32_t>::max()) return 0;
  if (n == 0) return 1;

  // The extent of the token as if it were not turned decides whether the
  // in-bounds kernel is needed; the no-fill flag always takes it.
  const double s = face.scale;
  const int64_t left = TruncToInt32(face.originX);
  const int64_t top = TruncToInt32(face.originY);
  const bool inBounds = face.noFill || (left >= 0 && top >= 0 && TruncToInt32(tokenWidth * s + left + 0.5) < sourceWidth &&
                                        TruncToInt32(tokenHeight * s + top + 0.5) < sourceHeight);
  const auto w = static_cast<int32_t>(tokenWidth);
  const auto h = static_cast<int32_t>(tokenHeight);

  const int64_t stride = sourceStride != 0 ? sourceStride : static_cast<int64_t>(sourceWidth) * channels;
  if (channels == 1) {
    TokenKernelGrayRows(sourcePixels, stride, sourceWidth, sourceHeight, out, w, h, face.originX, face.originY,
                        face.scale, face.angle, inBounds ? nullptr : &fill0);
    return 1;
  }

  // The colour kernels work on a packed copy of the part of the source that
  // the token can reach, read in whole-source coordinates.
  const TokenSourceRect reach =
      TokenSourceReach(sourceWidth, sourceHeight, w, h, face.originX, face.originY, face.scale, face.angle);
  const int64_t copyCount = static_cast<int64_t>(reach.width) * reach.height;
  if (sourceCopyCount != copyCount) {
    DeletePixels(sourceCopy);
    sourceCopy = nullptr;
    sourceCopyCount = 0;
    sourceCopy = NewPixels(copyCount);
    sourceCopyCount = static_cast<int32_t>(copyCount);
  }
  for (int32_t r = 0; r < reach.height; ++r)
    std::memcpy(sourceCopy + static_cast<int64_t>(r) * reach.width,
                sourcePixels + (reach.top + r) * stride + static_cast<int64_t>(reach.left) * 3,
                static_cast<size_t>(reach.width) * sizeof(Pixel3));
  if (tokenPixelCount != n) {
    FreeTokenPixels();
    tokenPixels = NewPixels(n);
    tokenPixelCount = static_cast<int32_t>(n);
  }
  Pixel3 fill;
  fill.byte0 = fill0;
  fill.byte1 = fill1;
  fill.byte2 = fill2;
  TokenKernelRgbWindow(sourceCopy, reach, sourceWidth, sourceHeight, tokenPixels, w, h, face.originX, face.originY,
                       face.scale, face.angle, inBounds ? nullptr : &fill);
  std::memcpy(out, tokenPixels, static_cast<size_t>(n) * sizeof(Pixel3));
  return 1;
}

template class TokenFaceMaker<unsigned char, unsigned char>;
