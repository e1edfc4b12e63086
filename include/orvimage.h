/*
 * orvimage: still images of faces and fingerprints behind a flat C interface.
 *
 * Every function returns a 32-bit status code. A result is a failure exactly
 * when (code & 0xC0000000) == 0xC0000000; StatusOk is the success value.
 * Handles are created and destroyed by the caller; every other resource a
 * call makes is released before the call returns, except the memory of an
 * output DataBlob, which comes from OrvBlobAllocate and passes to the caller.
 *
 * Calling convention: __stdcall on 32-bit Windows (ORV_CALL), the platform's
 * default C convention elsewhere.
 */
#ifndef ORVIMAGE_H
#define ORVIMAGE_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#  include <windows.h>
#  define ORV_CALL __stdcall
#  if defined(ORV_BUILDING_LIBRARY)
#    define ORV_API __declspec(dllexport)
#  else
#    define ORV_API __declspec(dllimport)
#  endif
#else
#  define ORV_CALL
#  define ORV_API __attribute__((visibility("default")))
/* Device context handle of the drawing functions (a memory device context
 * of the library's GDI stand-in on this platform). */
typedef struct HDC__* HDC;
#endif

#ifndef ORV_HAVE_HDRAWDIB
#  define ORV_HAVE_HDRAWDIB
#  if defined(_WIN32)
typedef HANDLE HDRAWDIB;
#  else
typedef struct HDRAWDIB__* HDRAWDIB;
#  endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Status codes ------------------------------------------------------ */
#define StatusOk                  ((uint32_t)0x01010000u) /* success */
#define StatusException           ((uint32_t)0xC1010000u) /* exception (allocation failure above all) caught at an image export */
#define StatusReadFailed          ((uint32_t)0xC1010002u) /* data or file of no known format, or not decodable */
#define StatusBadArgument         ((uint32_t)0xC1010003u) /* NULL handle or pointer, or a size, bit count or quality out of range */
#define StatusBadHandle           ((uint32_t)0xC1010005u) /* wrong tag, kind or family, or no object */
#define StatusComponentError      ((uint32_t)0xC1010006u) /* video: a call into the capture component failed */
#define StatusStoreFailed         ((uint32_t)0xC3010001u) /* loading result pixels into the target image failed */
#define StatusJpegFailed          ((uint32_t)0xC3010002u)
#define StatusBitmapFailed        ((uint32_t)0xC3010003u)
#define StatusBrightnessFailed    ((uint32_t)0xC3010004u)
#define StatusContrastFailed      ((uint32_t)0xC3010005u)
#define StatusExposureTokenFailed ((uint32_t)0xC3010006u)
#define StatusNoImage             ((uint32_t)0xC3010007u) /* drawing found no header or no pixels */
#define StatusJpeg2000Failed      ((uint32_t)0xC3010008u)
#define StatusRoiTokenFailed      ((uint32_t)0xC3010009u)
#define StatusTokenImageFailed    ((uint32_t)0xC301000Au)
#define StatusScaleFailed         ((uint32_t)0xC301000Bu)
#define StatusRotateFailed        ((uint32_t)0xC301000Cu)
#define StatusWsqFailed           ((uint32_t)0xC301000Du)
#define StatusNoSize              ((uint32_t)0xC301000Fu) /* no width or height, no pixel store or no grey copy */
#define StatusCropFailed          ((uint32_t)0xC3010010u)
#define StatusVideoUnavailable    ((uint32_t)0xC3020001u)
#define StatusEnableFailed        ((uint32_t)0xC3020003u)
#define StatusNoFrame             ((uint32_t)0xC302000Bu)
#define StatusNoVideoSource       ((uint32_t)0xC302000Cu)
#define StatusExposureRangeFailed ((uint32_t)0xC302000Du)
#define StatusExposureStepFailed  ((uint32_t)0xC302000Eu)
#define StatusExposureSetFailed   ((uint32_t)0xC302000Fu)
#define StatusModeRefused         ((uint32_t)0xC3020010u)

#define OrvIsFailure(code) ((((uint32_t)(code)) & 0xC0000000u) == 0xC0000000u)

/* ---- Records ----------------------------------------------------------- */

/* One item of a handle record. On 32-bit targets both values are 32 bits and
 * the record is 24 bytes; on 64-bit targets they are pointer-sized so that
 * the object pointer fits. */
typedef struct HandleItem {
  uint16_t tag;     /* 0 */
  uint16_t one;     /* 1 */
  uintptr_t first;  /* item 0: the kind (2) */
  uintptr_t second; /* item 0: the handle's family mark; item 1: the object */
} HandleItem;

/* The record behind every image and video handle. The library allocates it
 * in the create call and frees it in the destroy call. */
typedef struct HandleRecord {
  HandleItem item[2];
} HandleRecord;

/* Caller's block for memory input and output. As output, the memory comes
 * from OrvBlobAllocate and belongs to the caller afterwards (release it with
 * OrvBlobRelease). */
typedef struct DataBlob {
  int32_t length;
  uint8_t* data;
} DataBlob;

#if defined(__cplusplus)
static_assert(sizeof(uintptr_t) != 4 || sizeof(HandleRecord) == 24, "32-bit HandleRecord is 24 bytes");
static_assert(sizeof(uintptr_t) != 8 || sizeof(HandleRecord) == 48, "64-bit HandleRecord is 48 bytes");
static_assert(offsetof(HandleItem, first) == (sizeof(uintptr_t) == 4 ? 4 : 8), "HandleItem value offset");
#else
_Static_assert(sizeof(uintptr_t) != 4 || sizeof(HandleRecord) == 24, "32-bit HandleRecord is 24 bytes");
_Static_assert(sizeof(uintptr_t) != 8 || sizeof(HandleRecord) == 48, "64-bit HandleRecord is 48 bytes");
#endif

/* ---- OrvCommon: blob memory (liborvcommon) ------------------------------ */

/* Gives blob a new block of size bytes (blob->data) and sets blob->length to
 * size. What the blob held before is not released (release it first). */
ORV_API uint32_t ORV_CALL OrvBlobAllocate(DataBlob* blob, uint32_t size);
/* Releases the block the blob holds and empties it. */
ORV_API uint32_t ORV_CALL OrvBlobRelease(DataBlob* blob);

/* ---- Image handles ------------------------------------------------------ */
ORV_API uint32_t ORV_CALL OrvCreateImageHandle(HandleRecord** out);
ORV_API uint32_t ORV_CALL OrvDestroyImageHandle(HandleRecord* h);
/* Replaces target's image by a copy of source's; source may be target. */
ORV_API uint32_t ORV_CALL OrvCopyImage(HandleRecord* source, HandleRecord* target);

/* ---- Image input -------------------------------------------------------- */
/* Loads width x height pixels given as top-down rows without padding:
 * bitCount 8 (grey indices) or 24 (R, G, B). */
ORV_API uint32_t ORV_CALL OrvLoadRaw(HandleRecord* h, const uint8_t* pixels, int32_t width, int32_t height,
                                     int32_t bitCount);

/* ---- Image properties and pixels --------------------------------------- */
ORV_API uint32_t ORV_CALL OrvGetImageWidth(HandleRecord* h, uint32_t* width);
ORV_API uint32_t ORV_CALL OrvGetImageHeight(HandleRecord* h, uint32_t* height);
ORV_API uint32_t ORV_CALL OrvGetImageBitCount(HandleRecord* h, uint32_t* bitCount);
/* The pixels as top-down rows without padding; 24-bit pixels as R, G, B,
 * other depths as stored. */
ORV_API uint32_t ORV_CALL OrvGetImageBuffer(HandleRecord* h, DataBlob* output);
/* The 8-bit grey copy, top-down rows without padding. Needs two rows. */
ORV_API uint32_t ORV_CALL OrvGetGrayscaleBuffer(HandleRecord* h, DataBlob* output);

/* ---- Derived images ----------------------------------------------------
 * Each replaces target's image by a new one made from source's (8 or 24
 * bits; the result keeps the source's bit count). source may be target; a
 * refused call leaves the target as it was. Fill colours are given as r, g, b;
 * 8-bit results take the fill's grey value. */

/* source scaled by scale and centred in a width x height image: larger
 * scaled sources are cut around their centre, smaller ones surrounded by
 * the fill. With width or height below 1 the target is the scaled size of
 * the whole source. Bilinear, without averaging when reducing. */
ORV_API uint32_t ORV_CALL OrvGetScaledImage(HandleRecord* source, HandleRecord* target, int32_t width,
                                            int32_t height, float scale, uint8_t r, uint8_t g, uint8_t b);
/* source turned by degrees about its centre, clockwise as displayed for
 * positive angles, in the bounding box of the turned image with the fill in
 * the corners. 0 is a copy; within 0.3 degree of +-90 an exact quarter turn
 * (also of 16- and 32-bit images). */
ORV_API uint32_t ORV_CALL OrvGetRotatedImage(HandleRecord* source, HandleRecord* target, float degrees, uint8_t r,
                                             uint8_t g, uint8_t b);
/* The inclusive rectangle (left, top)-(right, bottom) of source, y counted
 * from the top; parts outside the source are light grey (220, 220, 220). */
ORV_API uint32_t ORV_CALL OrvGetCroppedImage(HandleRecord* source, int32_t left, int32_t top, int32_t right,
                                             int32_t bottom, HandleRecord* target);

/* ---- Drawing -----------------------------------------------------------
 * Draws the source rectangle of the image (inclusive edges, y counted from
 * the top row) stretched onto the destination rectangle (inclusive edges) of
 * dc. The source is clamped to the image. StatusNoImage for an image without
 * pixels. OrvDraw goes through GDI (nearest neighbour, the image's palette
 * realised on palette devices); OrvDrawDib through DrawDib, with the
 * caller's DrawDib handle or, when drawDib is NULL, one the image opens on
 * first use and closes when it is destroyed. */
ORV_API uint32_t ORV_CALL OrvDraw(HandleRecord* h, HDC dc, int32_t dstLeft, int32_t dstTop, int32_t dstRight,
                                  int32_t dstBottom, int32_t srcLeft, int32_t srcTop, int32_t srcRight,
                                  int32_t srcBottom);
ORV_API uint32_t ORV_CALL OrvDrawDib(HandleRecord* h, HDC dc, int32_t dstLeft, int32_t dstTop, int32_t dstRight,
                                     int32_t dstBottom, int32_t srcLeft, int32_t srcTop, int32_t srcRight,
                                     int32_t srcBottom, HDRAWDIB drawDib);

#if !defined(_WIN32)
/* ---- Memory device contexts (platforms without GDI only) ----------------
 * A device context with a black 24-bit surface of width x height pixels to
 * draw into. Destroy it with OrvDestroyMemoryDC. StatusBadArgument for a
 * size below 1 or a surface above 2^31 - 1 bytes. */
ORV_API uint32_t ORV_CALL OrvCreateMemoryDC(int32_t width, int32_t height, HDC* dc);
ORV_API uint32_t ORV_CALL OrvDestroyMemoryDC(HDC dc);
/* The surface as top-down rows of R, G, B without padding, width x height x
 * 3 bytes from OrvBlobAllocate: the layout OrvLoadRaw takes. */
ORV_API uint32_t ORV_CALL OrvGetMemoryDCPixels(HDC dc, DataBlob* output);
#endif

#ifdef __cplusplus
}
#endif

#endif /* ORVIMAGE_H */
