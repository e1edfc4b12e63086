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
/* Reads an image from input->length bytes at input->data, the format (JPEG,
 * BMP, GIF, TIFF, JPEG 2000, WSQ) recognised from the first bytes. A failed
 * read leaves the image empty; StatusReadFailed for data of no known format
 * or that cannot be decoded. */
ORV_API uint32_t ORV_CALL OrvReadImageMemory(HandleRecord* h, const DataBlob* input);
/* The same from the file at path. */
ORV_API uint32_t ORV_CALL OrvReadImageFileA(HandleRecord* h, const char* path);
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

/* ---- Image output ------------------------------------------------------- */
/* The image as a JPEG (JFIF, then an APP5 segment holding "Velkora") into
 * output, whose block comes from OrvBlobAllocate. Grey for 8-bit images
 * (stored values, the palette is not applied), YCbCr colour otherwise (other
 * depths through a 24-bit copy). quality is limited to 1..100; at 23 and
 * below the frame is extended sequential (16-bit quantisation tables).
 * StatusJpegFailed for an image without pixels or an encoder failure. */
ORV_API uint32_t ORV_CALL OrvWriteJpegMemory(HandleRecord* h, DataBlob* output, int32_t quality);
/* The same JPEG file at path; StatusJpegFailed also when it cannot be
 * written. */
ORV_API uint32_t ORV_CALL OrvWriteJpegFileA(HandleRecord* h, const char* path, int32_t quality);
/* The image as an uncompressed BMP file (bottom-up rows, its palette for 1,
 * 4 and 8 bits) into output, whose block comes from OrvBlobAllocate;
 * StatusBitmapFailed for an image without pixels. */
ORV_API uint32_t ORV_CALL OrvWriteBitmapMemory(HandleRecord* h, DataBlob* output);
/* The same BMP file at path; StatusBitmapFailed also when it cannot be
 * written. */
ORV_API uint32_t ORV_CALL OrvWriteBitmapFileA(HandleRecord* h, const char* path);
/* A baseline JPEG of a portrait token image (8 or 24 bits, height
 * round(4 x width / 3), width at least 4) whose qualities are searched to
 * fit byteBudget: mode 1 one quality for the whole image, 2 a sharper face
 * region on a coarse background, 3 face, middle and background regions,
 * 0 chooses by the budget. The memory form's token stays below the budget.
 * A budget that cannot be met still gives a token and StatusOk: the search
 * ends at its lowest qualities and the token then exceeds the budget.
 * StatusRoiTokenFailed for another shape or depth, a mode outside 0..3 or an
 * encoder failure. */
ORV_API uint32_t ORV_CALL OrvWriteJpegROITokenMemory(HandleRecord* h, DataBlob* output, int32_t byteBudget,
                                                     int32_t mode);
/* The same token into the file at path, which is written, measured and
 * rewritten during the search (modes 1 to 3; mode 0 searches in memory and
 * writes once). The file's token holds at most byteBudget bytes, or exceeds
 * it as above when the budget cannot be met. */
ORV_API uint32_t ORV_CALL OrvWriteJpegROITokenFileA(HandleRecord* h, const char* path, int32_t byteBudget,
                                                    int32_t mode);

#ifdef __cplusplus
}
#endif

#endif /* ORVIMAGE_H */
