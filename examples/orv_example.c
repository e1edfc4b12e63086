/* The main example: makes a portrait and a fingerprint-like pattern, writes
 * them, reads them back, derives a token face aligned on the eyes, and
 * writes it as JPEG, as a region-of-interest JPEG within a byte budget and as
 * JPEG 2000; the fingerprint goes out as fingerprint-profile JPEG 2000 and
 * as WSQ. Prints every file it made, and removes them again at the end
 * unless --keep is given.
 * Usage: orv_example [--keep] OUTPUT_FOLDER */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "orvimage.h"

static const char* folder = ".";

/* The files written so far, removed at the end unless they are kept. */
enum { MAX_FILES = 16 };
static char written[MAX_FILES][4096];
static int written_count = 0;

static int check(const char* what, uint32_t status) {
  if (OrvIsFailure(status)) {
    fprintf(stderr, "%s failed: 0x%08X\n", what, (unsigned)status);
    return 0;
  }
  return 1;
}

/* The path of a file of the output folder, remembered for the clean-up. */
static const char* path_of(const char* name) {
  static char path[4096];
  snprintf(path, sizeof path, "%s/%s", folder, name);
  int i = 0;
  while (i < written_count && strcmp(written[i], path) != 0) ++i;
  if (i == written_count && written_count < MAX_FILES) snprintf(written[written_count++], sizeof written[0], "%s", path);
  return path;
}

static void remove_written(void) {
  for (int i = 0; i < written_count; ++i) remove(written[i]);
}

/* Prints what a file holds, as the library reads it back. */
static int report(const char* name) {
  const char* path = path_of(name);
  FILE* f = fopen(path, "rb");
  long bytes = -1;
  if (f != NULL) {
    fseek(f, 0, SEEK_END);
    bytes = ftell(f);
    fclose(f);
  }
  HandleRecord* h = NULL;
  uint32_t width = 0, height = 0, bits = 0;
  if (!check("OrvCreateImageHandle", OrvCreateImageHandle(&h))) return 0;
  const uint32_t read = OrvReadImageFileA(h, path);
  OrvGetImageWidth(h, &width);
  OrvGetImageHeight(h, &height);
  OrvGetImageBitCount(h, &bits);
  OrvDestroyImageHandle(h);
  if (OrvIsFailure(read)) {
    fprintf(stderr, "%s: written (%ld bytes) but not readable: 0x%08X\n", path, bytes, (unsigned)read);
    return 0;
  }
  printf("%-28s %8ld bytes  %4ux%-4u %2u bits\n", name, bytes, (unsigned)width, (unsigned)height, (unsigned)bits);
  return 1;
}

/* A light portrait: a skin-coloured oval on a blue background with two dark eyes. */
static void make_portrait(uint8_t* rgb, int w, int h, const int32_t eyes[4]) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = rgb + (y * w + x) * 3;
      const double dx = (x - w / 2.0) / (w * 0.32), dy = (y - h * 0.45) / (h * 0.36);
      int r = 70, g = 110, b = 170;
      if (dx * dx + dy * dy < 1.0) {
        r = 225 - y / 8;
        g = 180 - y / 10;
        b = 150 - y / 12;
      }
      for (int e = 0; e < 2; ++e) {
        const int ex = eyes[2 * e] - x, ey = eyes[2 * e + 1] - y;
        if (ex * ex + ey * ey < 64) r = g = b = 30;
      }
      p[0] = (uint8_t)r;
      p[1] = (uint8_t)g;
      p[2] = (uint8_t)b;
    }
}

/* Grey ridges in a whorl, like a fingerprint. The angle term turns the
 * rings into a spiral; it goes through a whole number of ridge periods
 * around the centre, so the ridges meet without a seam where the angle
 * wraps from -pi to pi. */
static void make_fingerprint(uint8_t* grey, int w, int h) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double dx = x - w / 2.0, dy = (y - h / 2.0) * 0.8;
      const double ridge = sin(sqrt(dx * dx + dy * dy) * 0.6 + atan2(dy, dx));
      grey[y * w + x] = (uint8_t)(128 + 100 * ridge);
    }
}

int main(int argc, char** argv) {
  int keep = 0;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--keep") == 0)
      keep = 1;
    else
      folder = argv[i];
  }
  enum { PW = 480, PH = 600, FW = 400, FH = 500 };
  static uint8_t portrait[PW * PH * 3];
  static uint8_t fingerprint[FW * FH];
  const int32_t eyes[4] = {190, 250, 290, 252};
  make_portrait(portrait, PW, PH, eyes);
  make_fingerprint(fingerprint, FW, FH);

  HandleRecord* face = NULL;
  HandleRecord* token = NULL;
  HandleRecord* finger = NULL;
  if (!check("create", OrvCreateImageHandle(&face)) || !check("create", OrvCreateImageHandle(&token)) ||
      !check("create", OrvCreateImageHandle(&finger)))
    return 1;
  int ok = check("OrvLoadRaw portrait", OrvLoadRaw(face, portrait, PW, PH, 24)) &&
           check("OrvLoadRaw fingerprint", OrvLoadRaw(finger, fingerprint, FW, FH, 8));

  /* Through a file and back, so the rest works on an image read from disk. */
  ok = ok && check("OrvWriteBitmapFileA", OrvWriteBitmapFileA(face, path_of("portrait.bmp"))) &&
       check("OrvReadImageFileA", OrvReadImageFileA(face, path_of("portrait.bmp"))) && report("portrait.bmp");

  /* Token face: eyes 60 pixels apart, colour, filled with white where the portrait ends. */
  ok = ok && check("OrvGetTokenImage", OrvGetTokenImage(face, eyes, token, 60, 255, 255, 255, 0)) &&
       check("OrvWriteJpegFileA", OrvWriteJpegFileA(token, path_of("token.jpg"), 90)) && report("token.jpg") &&
       check("OrvWriteJpeg2000FileA", OrvWriteJpeg2000FileA(token, path_of("token.jp2"), 20)) &&
       report("token.jp2");
  ok = ok && check("OrvWriteJpegFileA", OrvWriteJpegFileA(face, path_of("portrait.jpg"), 85)) &&
       report("portrait.jpg");
  /* The token as a region-of-interest JPEG: the face sharper than the
     background, its qualities searched to fit 6000 bytes. */
  ok = ok && check("OrvWriteJpegROITokenFileA", OrvWriteJpegROITokenFileA(token, path_of("token-roi.jpg"), 6000, 0)) &&
       report("token-roi.jpg");

  /* Fingerprint: the fingerprint profile of JPEG 2000 at half the raw size
     (its fixed layers need a quality of 35 or more, and small images more:
     orvimage.h gives the sizes). */
  ok = ok && check("OrvWriteFPJpeg2000FileA", OrvWriteFPJpeg2000FileA(finger, path_of("finger.jp2"), 50)) &&
       report("finger.jp2");
  /* And as WSQ at a compression ratio of 15. */
  ok = ok && check("OrvWriteWsqFileA", OrvWriteWsqFileA(finger, path_of("finger.wsq"), 15.0f)) &&
       report("finger.wsq");

  OrvDestroyImageHandle(face);
  OrvDestroyImageHandle(token);
  OrvDestroyImageHandle(finger);
  if (keep) {
    printf("files kept in %s\n", folder);
  } else {
    remove_written();
  }
  return ok ? 0 : 1;
}
