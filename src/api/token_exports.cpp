// The token-face image export.
#include "src/api/export_frame.h"
#include "src/image/dib_image.h"
#include "src/image/geometry.h"
#include "src/token/token_face.h"

extern "C" {

// The eyes pointer must lead to at least four integers, as eyes[0] to eyes[3] are read without a
// count to check against.
ORV_API uint32_t ORV_CALL OrvGetTokenImage(HandleRecord* source, const int32_t* eyes, HandleRecord* target,
                                           int32_t eyeDistance, uint8_t r, uint8_t g, uint8_t b, int32_t mode) {
  return GuardImageExport([&]() -> uint32_t {
    if (eyes == nullptr) return StatusBadArgument;
    if (const uint32_t s = ValidateImageHandle(source); IsFailure(s)) return s;
    if (const uint32_t s = ValidateImageHandle(target); IsFailure(s)) return s;
    CDibImage* image = ImageOf(source);
    if (image->GetWidth() < 1 || image->GetHeight() < 1) return StatusNoSize;
    const int32_t bitCount = image->GetBitCount();
    int32_t width = 0;
    int32_t height = 0;
    // The size comes from eyeDistance alone, not from the source. It later describes the token
    // buffer to LoadDerivedImage, so it must agree with the size the token is built at.
    TokenSizeFromEyes(&width, &height, eyeDistance);

    SafeArrayBuffer token;
    int32_t made = 0;
    // Mode 1 takes precedence over the colour and passes -1 where the grey level goes. Otherwise
    // 128, 128, 128 goes in as level 128, while 200, 10, 10 takes the colour call for a 24-bit
    // source.
    if (mode == 1) {
      made = image->MakeTokenImage(&token.value, bitCount, eyes[0], eyes[1], eyes[2], eyes[3], -1, eyeDistance);
    } else if ((r == g && g == b) || bitCount == 8) {
      // An 8-bit source takes the grey level r whatever g and b are.
      made = image->MakeTokenImage(&token.value, bitCount, eyes[0], eyes[1], eyes[2], eyes[3], r, eyeDistance);
    } else {
      made = image->MakeTokenImageColor(&token.value, bitCount, eyes[0], eyes[1], eyes[2], eyes[3],
                                        PackFill(r, g, b), eyeDistance);
    }
    if (made == 0) return StatusTokenImageFailed;
    return LoadDerivedImage(target, token, width, height, bitCount, DerivedTarget::KeepWhenSameShape);
  });
}

}  // extern "C"
