/* A C program against the public header and the shared library: create a
 * handle, load raw pixels and read them back. */
#include <stdio.h>
#include <string.h>

#include "orvimage.h"

/* Prints the failed condition and returns 1 from main, so the process exit code reports the
   failure. The do/while (0) makes the macro a single statement that takes a semicolon. */
#define EXPECT(cond)                                         \
  do {                                                       \
    if (!(cond)) {                                           \
      fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #cond); \
      return 1;                                              \
    }                                                        \
  } while (0)

int main(void) {
  /* Two rows of two R, G, B pixels, 12 bytes without padding, which is also the exact length
     expected back. */
  const uint8_t rgb[2 * 2 * 3] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
  HandleRecord* h = NULL;
  EXPECT(OrvCreateImageHandle(&h) == StatusOk);
  EXPECT(OrvLoadRaw(h, rgb, 2, 2, 24) == StatusOk);
  uint32_t w = 0, hh = 0, bits = 0;
  EXPECT(OrvGetImageWidth(h, &w) == StatusOk && w == 2);
  EXPECT(OrvGetImageHeight(h, &hh) == StatusOk && hh == 2);
  EXPECT(OrvGetImageBitCount(h, &bits) == StatusOk && bits == 24);
  DataBlob out = {0, NULL};
  EXPECT(OrvGetImageBuffer(h, &out) == StatusOk);
  EXPECT(out.length == (int32_t)sizeof rgb && memcmp(out.data, rgb, sizeof rgb) == 0);
  EXPECT(OrvBlobRelease(&out) == StatusOk);
  /* A depth of 16 is refused even though the handle and pixels are good. */
  EXPECT(OrvIsFailure(OrvLoadRaw(h, rgb, 2, 2, 16)));
  EXPECT(OrvDestroyImageHandle(h) == StatusOk);
  printf("c api: ok\n");
  return 0;
}
