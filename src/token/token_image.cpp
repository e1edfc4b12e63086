// Token-face images of a CDibImage: the source (its grey copy for 8 bits, its
// stored rows for 24), a TokenFace for the eyes and a TokenFaceMaker that
// samples the token into a new byte array.
#include <limits>
#include <new>

#include "src/image/dib_image.h"
#include "src/token/token_face.h"
#include "src/token/token_face_maker.h"

namespace {

// The pixel store lent for the length of one token, given back on every path.
struct LentStore {
  CDibImage& image;
  VARIANT v;
  explicit LentStore(CDibImage& i) : image(i) { VariantInit(&v); }
  ~LentStore() {
    if (v.vt != VT_EMPTY) image.ReleaseStoreVariant(&v);
  }
  LentStore(const LentStore&) = delete;
  LentStore& operator=(const LentStore&) = delete;
};

// Builds the token in its own array and moves it into *out only when it is
// complete; the image itself is only read. noFill: mode without a fill.
int32_t MakeToken(CDibImage& image, VARIANT* out, int32_t bitCount, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                  bool noFill, uint8_t fill0, uint8_t fill1, uint8_t fill2, int32_t eyeDistance) {
  if (out == nullptr || (bitCount != 8 && bitCount != 24)) return 0;
  int32_t width = 0;
  int32_t height = 0;
  TokenSizeFromEyes(&width, &height, eyeDistance);
  const int64_t bytes = static_cast<int64_t>(width) * height * (bitCount / 8);
  // No token for eye distances below 1; none either that could not be loaded
  // into an image afterwards (its store would pass 2 GiB).
  if (bytes < 1 || StrideFor(width, bitCount) * height > std::numeric_limits<int32_t>::max()) return 0;

  TokenFaceMaker<unsigned char, unsigned char> maker;
  TokenFace face(120, 0);
  SafeArrayBuffer token;
  token.CreateOneDim(VT_UI1, static_cast<UINT>(bytes), nullptr, 0);
  if (!token.HasArray()) throw std::bad_alloc();

  VARIANT grey;
  VariantInit(&grey);
  struct GiveBackGrey {
    CDibImage& image;
    VARIANT* v;
    ~GiveBackGrey() { image.ReleaseGrayCopy(v); }
  } giveBackGrey{image, &grey};
  LentStore store{image};
  if (bitCount == 8) {
    if (image.GetGrayCopy(&grey) == 0) return 0;
    maker.sourcePixels = static_cast<const uint8_t*>(grey.parray->pvData);
  } else {
    // The maker reads the stored rows in place, top row first (the last in
    // memory), and copies only what the token can reach.
    if (image.LockStoreVariant(&store.v) == 0) return 0;
    const int64_t stride = image.Stride();
    maker.sourcePixels = static_cast<const uint8_t*>(store.v.parray->pvData) + (image.GetHeight() - 1) * stride;
    maker.sourceStride = -stride;
  }
  maker.sourceWidth = image.GetWidth();
  maker.sourceHeight = image.GetHeight();
  maker.channels = bitCount / 8;

  face.SetEyeDistance(eyeDistance);
  // The eye with the smaller x is the left one; on equal x the second pair.
  if (x1 < x2) {
    face.SetEyes(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2), static_cast<float>(y2));
  } else {
    face.SetEyes(static_cast<float>(x2), static_cast<float>(y2), static_cast<float>(x1), static_cast<float>(y1));
  }
  face.sourceWidth = maker.sourceWidth;
  face.sourceHeight = maker.sourceHeight;
  face.noFill = noFill;

  void* data = nullptr;
  token.AccessData(&data);
  const int32_t made =
      maker.Make(face, static_cast<uint8_t*>(data), width, height, bitCount / 8, fill0, fill1, fill2);
  token.UnaccessData();
  if (made == 0) return 0;
  token.Detach(out);
  return 1;
}

}  // namespace

int32_t CDibImage::MakeTokenImage(VARIANT* out, int32_t bitCount, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                  int32_t fill, int32_t eyeDistance) {
  const auto f = static_cast<uint8_t>(fill & 0xFF);
  return MakeToken(*this, out, bitCount, x1, y1, x2, y2, fill < 0, f, f, f, eyeDistance);
}

int32_t CDibImage::MakeTokenImageColor(VARIANT* out, int32_t bitCount, int32_t x1, int32_t y1, int32_t x2,
                                       int32_t y2, uint32_t fillColour, int32_t eyeDistance) {
  return MakeToken(*this, out, bitCount, x1, y1, x2, y2, false, static_cast<uint8_t>(fillColour & 0xFF),
                   static_cast<uint8_t>((fillColour >> 8) & 0xFF), static_cast<uint8_t>((fillColour >> 16) & 0xFF),
                   eyeDistance);
}
