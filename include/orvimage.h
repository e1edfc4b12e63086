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
/* The module-definition files list the exports with their ordinals. */
#    define ORV_API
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
/* ---- JPEG 2000 output ---------------------------------------------------- */
/* General JP2 (grey for 8-bit images, their stored values; sRGB otherwise):
 * quality 1..99 is lossy at quality/100 of the raw size, 100 and above is
 * lossless. */
ORV_API uint32_t ORV_CALL OrvWriteJpeg2000Memory(HandleRecord* h, DataBlob* output, int32_t quality);
ORV_API uint32_t ORV_CALL OrvWriteJpeg2000FileA(HandleRecord* h, const char* path, int32_t quality);
/* Fingerprint-profile JP2 of the grey image, quality 1..99 (9/7, 7
 * resolution levels, RPCL, 9 layers); qualities of 34 and below always
 * fail. The file carries the fingerprint marks (Rsiz 2, encoder comment,
 * 1000 ppi capture resolution), the memory output the general ones. */
ORV_API uint32_t ORV_CALL OrvWriteFPJpeg2000Memory(HandleRecord* h, DataBlob* output, int32_t quality);
ORV_API uint32_t ORV_CALL OrvWriteFPJpeg2000FileA(HandleRecord* h, const char* path, int32_t quality);
/* ---- Derived images ----------------------------------------------------- */
/* Token-face image: target becomes a 4e x trunc(16e/3 + 0.5) portrait (e =
 * eyeDistance) of the 8- or 24-bit source, turned and scaled so that the eyes
 * lie on one row e pixels apart. eyes holds first eye x, y, second eye x, y
 * in source pixels, y from the top; the eye with the smaller x is the left
 * one (the second on equal x). mode 1: no fill, parts beyond the source
 * repeat its edge; any other mode fills them with (r, g, b), an 8-bit source
 * with the grey level r. Source may be target; on failure the target is
 * unchanged (StatusTokenImageFailed, also for e < 1 or a token too large). */
ORV_API uint32_t ORV_CALL OrvGetTokenImage(HandleRecord* source, const int32_t* eyes, HandleRecord* target,
                                           int32_t eyeDistance, uint8_t r, uint8_t g, uint8_t b, int32_t mode);
/* ---- Video family ------------------------------------------------------ */
/* The video functions drive the capture component (class CLSID_VideoCapture,
 * see orvcapture.h) through COM. The library never initialises COM: on
 * Windows the calling thread must have done so. A video handle holds the
 * component's capture interface from create to destroy. Every call that
 * reaches the component returns StatusComponentError when a component call
 * fails; an image handle passed as a video handle gives StatusBadHandle. */

/* New video handle on a new capture object; StatusVideoUnavailable when the
 * component cannot be created. */
ORV_API uint32_t ORV_CALL OrvCreateVideoHandle(HandleRecord** out);
ORV_API uint32_t ORV_CALL OrvDestroyVideoHandle(HandleRecord* handle);
/* Returns 1 (not StatusOk) on success; *count is the number of sources. */
ORV_API uint32_t ORV_CALL OrvGetVideoSourceCount(HandleRecord* handle, int32_t* count);
/* Returns the current source index itself on success (0 for the first). */
ORV_API uint32_t ORV_CALL OrvGetCurrentVideoSource(HandleRecord* handle, int32_t* source);
/* Copies the source's name into buffer, never more than size bytes, and
 * returns 0 on success. A name of size bytes or more fills the buffer with
 * its first size bytes and NO terminating zero; a shorter name is copied with
 * its zero. The name is UTF-8 on Linux, the ANSI code page on Windows. */
ORV_API uint32_t ORV_CALL OrvGetVideoSourceNameA(HandleRecord* handle, int32_t source, char* buffer, int32_t size);
/* Enables source in width x height x bitCount, or in the component's default
 * format when any of the three is negative; the sixth argument has no effect.
 * StatusModeRefused or StatusEnableFailed when the component refuses. */
ORV_API uint32_t ORV_CALL OrvEnableVideo(HandleRecord* handle, int32_t source, int32_t width, int32_t height,
                                         int32_t bitCount, int32_t ignored);
/* Enables the first source that accepts its default format;
 * StatusNoVideoSource without sources, StatusEnableFailed when all refuse. */
ORV_API uint32_t ORV_CALL OrvEnableAnyVideo(HandleRecord* handle);
/* As OrvEnableVideo, passing the caller's Video for Windows flag on. */
ORV_API uint32_t ORV_CALL OrvEnableVideoVFW(HandleRecord* handle, int32_t source, int32_t width, int32_t height,
                                            int32_t bitCount, int32_t vfwFlag);
/* As OrvEnableAnyVideo, passing the caller's Video for Windows flag on. */
ORV_API uint32_t ORV_CALL OrvEnableAnyVideoVFW(HandleRecord* handle, int32_t vfwFlag);
ORV_API uint32_t ORV_CALL OrvDisableVideo(HandleRecord* handle);
/* The enabled frame format as the component reports it. */
ORV_API uint32_t ORV_CALL OrvGetVideoWidth(HandleRecord* handle, int32_t* width);
ORV_API uint32_t ORV_CALL OrvGetVideoHeight(HandleRecord* handle, int32_t* height);
ORV_API uint32_t ORV_CALL OrvGetVideoBitCount(HandleRecord* handle, int32_t* bitCount);
/* Captures one frame into the image handle's image (re-created when its size
 * or depth differs). StatusNoFrame when the component delivers none,
 * StatusStoreFailed when the pixels cannot be stored; the image is unchanged
 * on every failure before the pixels are stored. */
ORV_API uint32_t ORV_CALL OrvCaptureImage(HandleRecord* video, HandleRecord* image);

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

/* Brightness and contrast. The level selects the work: below -2 measure
 * only (the target gets the pixels back as they were, a 24-bit image
 * through its Y, Cb, Cr conversion), -2 up to -1 report the automatic
 * level, -1 up to 0 apply it, 0 and above apply the given level (brightness
 * capped at 10, contrast at 5). A measured level given back is neutral. An
 * 8-bit image is changed through its grey copy (the target gets the grey
 * ramp palette), a 24-bit image through its luma; other depths, images
 * without pixels and a level that is not a number fail. Source may be
 * target; on failure the target is unchanged. */
ORV_API uint32_t ORV_CALL OrvSetBrightnessImage(HandleRecord* source, HandleRecord* target, float level);
ORV_API uint32_t ORV_CALL OrvSetContrastImage(HandleRecord* source, HandleRecord* target, float level);
/* The measured level of an image, -1.0 when it cannot be measured (no image,
 * an 8-bit image of one row). Depths other than 8 and 24 are measured
 * through their 24-bit copy. */
ORV_API uint32_t ORV_CALL OrvGetBrightnessImage(HandleRecord* h, float* level);
ORV_API uint32_t ORV_CALL OrvGetContrastImage(HandleRecord* h, float* level);
/* Sets the camera's exposure. Without eye positions (eyes NULL, or both x
 * equal): automatic when autoFlag is not 0, else manualValue, manually. With
 * eyes (x1, y1, x2, y2 in pixels of image, y from the top; the first pair is
 * the left eye): measures the face window of the eye-aligned token of the
 * image and moves the exposure by up to +2 (dark) to -3 (bright) steps within
 * the camera's range; the step is the camera's when autoFlag is not 0, else
 * stepOverride. StatusExposureTokenFailed when no token can be made from the
 * image, StatusExposureStepFailed for step 0 or a refused set. */
ORV_API uint32_t ORV_CALL OrvAutoAdjustExposure(HandleRecord* video, HandleRecord* image, const int32_t* eyes,
                                                int32_t stepOverride, int32_t manualValue, int32_t autoFlag);
/* WSQ fingerprint stream of the image at compression ratio 1.0..50.0 (target
 * bit rate 11.25 / ratio bits a pixel); width and height 65..5000. Images
 * that are not 8-bit are written as their 8-bit grey copy; 8-bit images as
 * their stored values. StatusWsqFailed when the image cannot be encoded. */
ORV_API uint32_t ORV_CALL OrvWriteWsqMemory(HandleRecord* h, DataBlob* output, float ratio);
ORV_API uint32_t ORV_CALL OrvWriteWsqFileA(HandleRecord* h, const char* path, float ratio);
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
