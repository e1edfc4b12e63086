/* Makes a small colour image, loads it into an image handle and prints what
 * the library reports about it. */
#include <stdio.h>
#include <stdlib.h>

#include "orvimage.h"

static int check(const char* what, uint32_t status) {
  if (OrvIsFailure(status)) {
    fprintf(stderr, "%s failed: 0x%08X\n", what, (unsigned)status);
    return 0;
  }
  return 1;
}

int main(void) {
  enum { W = 320, H = 240 };
  static uint8_t rgb[W * H * 3];
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      uint8_t* p = rgb + (y * W + x) * 3;
      p[0] = (uint8_t)(x * 255 / (W - 1));
      p[1] = (uint8_t)(y * 255 / (H - 1));
      p[2] = (uint8_t)((x + y) & 0xFF);
    }

  HandleRecord* image = NULL;
  if (!check("OrvCreateImageHandle", OrvCreateImageHandle(&image))) return 1;
  if (!check("OrvLoadRaw", OrvLoadRaw(image, rgb, W, H, 24))) return 1;

  uint32_t width = 0, height = 0, bitCount = 0;
  OrvGetImageWidth(image, &width);
  OrvGetImageHeight(image, &height);
  OrvGetImageBitCount(image, &bitCount);

  DataBlob grey = {0, NULL};
  if (!check("OrvGetGrayscaleBuffer", OrvGetGrayscaleBuffer(image, &grey))) return 1;
  uint32_t sum = 0;
  for (int32_t i = 0; i < grey.length; ++i) sum = sum * 31u + grey.data[i];
  printf("raw image: %ux%u, %u bits, grey copy %d bytes, checksum %08X\n", (unsigned)width, (unsigned)height,
         (unsigned)bitCount, (int)grey.length, (unsigned)sum);
  OrvBlobRelease(&grey);
  OrvDestroyImageHandle(image);
  return 0;
}
