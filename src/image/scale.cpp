// CDibImage::Scale: the source scaled by num / den and centred in a target
// size, done plane by plane.
#include <algorithm>
#include <limits>
#include <vector>

#include "src/image/dib_image.h"
#include "src/image/geometry.h"
#include "src/image/plane_ops.h"

namespace {

// A cached copy (grey copy or colour planes) lent by the image, given back
// through its release operation on every path.
struct LentCopy {
  CDibImage& image;
  int32_t (CDibImage::*release)(VARIANT*);
  VARIANT v;
  LentCopy(CDibImage& owner, int32_t (CDibImage::*giveBack)(VARIANT*)) : image(owner), release(giveBack) {
    VariantInit(&v);
  }
  ~LentCopy() { (image.*release)(&v); }
  uint8_t* Data() const { return static_cast<uint8_t*>(v.parray->pvData); }
};

}  // namespace

bool CDibImage::Scale(SafeArrayBuffer* out, int32_t width, int32_t height, int32_t bitCount, int32_t num, int32_t den,
                      uint32_t fill) {
  if (out == nullptr || (bitCount != 8 && bitCount != 24) || width < 1 || height < 1) return false;
  // The output is at most 2^31 - 1 bits, as its byte count is formed in 32
  // bits from width x height x bitCount. Compared without forming the
  // product, which can pass 64 bits.
  if (static_cast<int64_t>(width) * height > INT32_MAX / bitCount) return false;
  const int64_t w = GetWidth();
  const int64_t h = GetHeight();
  if (w < 1 || h < 1 || bits == nullptr) return false;

  // Source pixels per target pixel, held in single precision. It must be
  // positive: a negative or NaN ratio (a NaN scale, or one so large that its
  // denominator overflowed) would otherwise pass as an empty, filled image.
  // An infinite ratio (a scale below the step of the denominator) leaves
  // only the fill.
  const float f = den != 0 ? static_cast<float>(static_cast<double>(num) / den)
                           : (num > 0 ? std::numeric_limits<float>::infinity() : 0.0f);
  if (!(f > 0)) return false;

  // The part of the source that fills the target at this scale, centred and
  // no larger than the source; compared on the full products.
  const double fullWidth = width * static_cast<double>(f);
  const double fullHeight = height * static_cast<double>(f);
  const int64_t sw = fullWidth > w ? w : TruncToInt32(fullWidth);
  const int64_t sh = fullHeight > h ? h : TruncToInt32(fullHeight);
  if (sw < 0 || sh < 0) return false;
  const PlaneRect sourceRect{static_cast<int32_t>((w - sw) / 2), static_cast<int32_t>((h - sh) / 2),
                             static_cast<int32_t>(sw), static_cast<int32_t>(sh)};
  // Its scaled size, centred in the target.
  const int64_t dw = TruncToInt32(sw / static_cast<double>(f));
  const int64_t dh = TruncToInt32(sh / static_cast<double>(f));
  const PlaneRect destRect{static_cast<int32_t>(std::max<int64_t>((width - dw) / 2, 0)),
                           static_cast<int32_t>(std::max<int64_t>((height - dh) / 2, 0)),
                           static_cast<int32_t>(dw), static_cast<int32_t>(dh)};
  const PlaneSize targetSize{width, height};

  const size_t planeBytes = static_cast<size_t>(width) * static_cast<size_t>(height);
  SafeArrayBuffer result;
  result.CreateOneDim(VT_UI1, static_cast<UINT>(planeBytes * static_cast<size_t>(bitCount / 8)), nullptr, 0);
  if (!result.HasArray()) return false;
  auto* pixels = static_cast<uint8_t*>(result.value.parray->pvData);

  if (bitCount == 8) {
    LentCopy grey(*this, &CDibImage::ReleaseGrayCopy);
    if (GetGrayCopy(&grey.v) == 0) return false;
    const PlaneDesc plane{static_cast<uint32_t>(w), static_cast<uint32_t>(h), grey.Data()};
    if (CropScalePlace(&plane, pixels, &sourceRect, &targetSize, &destRect, FillGrey(fill)) != 0) return false;
  } else {
    LentCopy planes(*this, &CDibImage::ReleaseRgbPlanes);
    if (GetRgbPlanes(&planes.v) == 0) return false;
    std::vector<uint8_t> scaled(planeBytes * 3);
    const size_t sourcePlane = static_cast<size_t>(w) * static_cast<size_t>(h);
    for (int k = 0; k < 3; ++k) {
      const PlaneDesc plane{static_cast<uint32_t>(w), static_cast<uint32_t>(h), planes.Data() + k * sourcePlane};
      const auto fillByte = static_cast<uint8_t>(fill >> (16 - 8 * k));  // r, g, b
      if (CropScalePlace(&plane, scaled.data() + k * planeBytes, &sourceRect, &targetSize, &destRect, fillByte) != 0)
        return false;
    }
    const uint8_t* red = scaled.data();
    const uint8_t* green = red + planeBytes;
    const uint8_t* blue = green + planeBytes;
    for (size_t i = 0; i < planeBytes; ++i) {
      pixels[3 * i] = blue[i];
      pixels[3 * i + 1] = green[i];
      pixels[3 * i + 2] = red[i];
    }
  }
  out->UnlockCompletely();
  out->Clear();
  result.Detach(&out->value);
  return true;
}
