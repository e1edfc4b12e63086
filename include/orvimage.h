/*
 * orvimage: still images of faces and fingerprints behind a flat C interface.
 *
 * The sections below follow the order in which a program meets things:
 * status codes, records and blobs, handles, reading, properties and pixels,
 * the writers, derived images, brightness and contrast, drawing, and the
 * video family with exposure control.
 *
 * Conventions:
 *  - Every function returns a 32-bit status code (three video functions
 *    return a count, an index or 0 on success, as they say). A result is a
 *    failure exactly when OrvIsFailure(result) is true.
 *  - Arguments are checked first: a NULL handle or a NULL pointer the call
 *    needs gives StatusBadArgument, a damaged record or a handle of the other
 *    family StatusBadHandle.
 *  - Eye positions are four integers: first eye x, y, second eye x, y, in
 *    pixels of the source image, y counted from the top row.
 *  - Fill colours are given as r, g, b; an 8-bit result takes the fill's
 *    grey value (19595 r + 38470 g + 7471 b) >> 16 unless a function says
 *    otherwise.
 *  - Calling convention: __stdcall on 32-bit Windows (ORV_CALL), the
 *    platform's C convention elsewhere.
 *
 * The library keeps no log and starts no threads. Where a function prints
 * something (the WSQ encoder's error lines, a few reader and token
 * messages), it says so below.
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
 * of the library's own on this platform, see OrvCreateMemoryDC). */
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

/* ==== Status codes ======================================================
 * Bits 31-30 are 3 on failure; bits 29-24 are 0x01 for an error of the call
 * itself (argument, handle, input data, exception) and 0x03 for a failed
 * operation; bits 23-16 are 0x01 for the image family, 0x02 for the video
 * family. After each code: its meaning, then the functions that return it. */

/* Success. Every function, except OrvGetVideoSourceCount (returns 1),
 * OrvGetCurrentVideoSource (the source index) and OrvGetVideoSourceNameA
 * (0). */
#define StatusOk                  ((uint32_t)0x01010000u)
/* An exception, an allocation failure above all, caught inside the call.
 * Every image-family function, OrvBlobAllocate and OrvCreateMemoryDC. */
#define StatusException           ((uint32_t)0xC1010000u)
/* The data or file is of no known format, cannot be opened or cannot be
 * decoded, or is beyond a reader's limits (see "Reading").
 * OrvReadImageMemory, OrvReadImageFileA. */
#define StatusReadFailed          ((uint32_t)0xC1010002u)
/* A NULL handle or required pointer, or a size, bit count, quality or
 * buffer size out of the range the function checks itself. Every function. */
#define StatusBadArgument         ((uint32_t)0xC1010003u)
/* A handle record with a wrong tag or kind, without an object, or of the
 * other family. Every function that takes a handle. */
#define StatusBadHandle           ((uint32_t)0xC1010005u)
/* A call into the capture component failed or threw. Every video function
 * that calls the component. */
#define StatusComponentError      ((uint32_t)0xC1010006u)
/* The result pixels could not be loaded into the target image.
 * OrvLoadRaw, OrvGetScaledImage, OrvGetRotatedImage, OrvGetCroppedImage,
 * OrvGetTokenImage, OrvSetBrightnessImage, OrvSetContrastImage,
 * OrvCaptureImage. */
#define StatusStoreFailed         ((uint32_t)0xC3010001u)
/* JPEG writing failed. OrvWriteJpegMemory, OrvWriteJpegFileA. */
#define StatusJpegFailed          ((uint32_t)0xC3010002u)
/* BMP writing failed. OrvWriteBitmapMemory, OrvWriteBitmapFileA. */
#define StatusBitmapFailed        ((uint32_t)0xC3010003u)
/* The brightness change failed. OrvSetBrightnessImage. */
#define StatusBrightnessFailed    ((uint32_t)0xC3010004u)
/* The contrast change failed. OrvSetContrastImage. */
#define StatusContrastFailed      ((uint32_t)0xC3010005u)
/* No face token could be made from the image for exposure control.
 * OrvAutoAdjustExposure. */
#define StatusExposureTokenFailed ((uint32_t)0xC3010006u)
/* The image to draw has no header or no pixels. OrvDraw, OrvDrawDib. */
#define StatusNoImage             ((uint32_t)0xC3010007u)
/* JPEG 2000 writing failed. OrvWriteJpeg2000Memory, OrvWriteJpeg2000FileA,
 * OrvWriteFPJpeg2000Memory, OrvWriteFPJpeg2000FileA. */
#define StatusJpeg2000Failed      ((uint32_t)0xC3010008u)
/* The region-of-interest token failed. OrvWriteJpegROITokenMemory,
 * OrvWriteJpegROITokenFileA. */
#define StatusRoiTokenFailed      ((uint32_t)0xC3010009u)
/* The token-face image failed. OrvGetTokenImage. */
#define StatusTokenImageFailed    ((uint32_t)0xC301000Au)
/* Scaling failed. OrvGetScaledImage. */
#define StatusScaleFailed         ((uint32_t)0xC301000Bu)
/* Rotation failed. OrvGetRotatedImage. */
#define StatusRotateFailed        ((uint32_t)0xC301000Cu)
/* WSQ writing failed. OrvWriteWsqMemory, OrvWriteWsqFileA. */
#define StatusWsqFailed           ((uint32_t)0xC301000Du)
/* The image has no width or height, no pixel store or no grey copy.
 * OrvGetImageBuffer, OrvGetGrayscaleBuffer (also for an image of one row),
 * and for an empty source OrvGetScaledImage, OrvGetRotatedImage,
 * OrvGetCroppedImage, OrvGetTokenImage. */
#define StatusNoSize              ((uint32_t)0xC301000Fu)
/* Cropping failed. OrvGetCroppedImage. */
#define StatusCropFailed          ((uint32_t)0xC3010010u)
/* The capture component, or its camera control, is not available.
 * OrvCreateVideoHandle, OrvAutoAdjustExposure. */
#define StatusVideoUnavailable    ((uint32_t)0xC3020001u)
/* No video source could be enabled. OrvEnableVideo, OrvEnableVideoVFW,
 * OrvEnableAnyVideo, OrvEnableAnyVideoVFW. */
#define StatusEnableFailed        ((uint32_t)0xC3020003u)
/* The component delivered no frame. OrvCaptureImage. */
#define StatusNoFrame             ((uint32_t)0xC302000Bu)
/* The component reports no source. OrvEnableAnyVideo, OrvEnableAnyVideoVFW. */
#define StatusNoVideoSource       ((uint32_t)0xC302000Cu)
/* The camera's exposure range could not be read. OrvAutoAdjustExposure. */
#define StatusExposureRangeFailed ((uint32_t)0xC302000Du)
/* The camera's exposure step is 0, or setting the stepped exposure failed.
 * OrvAutoAdjustExposure. */
#define StatusExposureStepFailed  ((uint32_t)0xC302000Eu)
/* Setting automatic or manual exposure failed. OrvAutoAdjustExposure. */
#define StatusExposureSetFailed   ((uint32_t)0xC302000Fu)
/* The component refused the capture-mode switch. OrvEnableVideo,
 * OrvEnableVideoVFW. */
#define StatusModeRefused         ((uint32_t)0xC3020010u)

/* True for a failure code. */
#define OrvIsFailure(code) ((((uint32_t)(code)) & 0xC0000000u) == 0xC0000000u)

/* ==== Records and blobs ================================================= */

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
 * in the create call and frees it in the destroy call; the caller only
 * passes its address back. */
typedef struct HandleRecord {
  HandleItem item[2];
} HandleRecord;

/* A block of bytes: the input of OrvReadImageMemory, and the output of
 * every function that takes a DataBlob* output.
 *
 * Output contract:
 *  - Pass a blob that holds nothing: DataBlob out = {0, NULL}.
 *  - On success the call gives the blob a new block from OrvBlobAllocate
 *    (data, and length in bytes); the block is then the caller's, to be
 *    given back with OrvBlobRelease. A block the blob already held is NOT
 *    released: reusing a blob without OrvBlobRelease first leaks the old
 *    block.
 *  - When a writer fails (StatusJpegFailed and the other writer codes), it
 *    calls OrvBlobRelease on the blob, which frees whatever data points at
 *    and leaves {0, NULL}: a blob that was never initialised is freed as
 *    garbage. Other failures (a bad argument or handle, StatusNoSize, a
 *    failing OrvBlobAllocate, whose code is returned unchanged) leave the
 *    blob as it was. */
typedef struct DataBlob {
  int32_t length;
  uint8_t* data;
} DataBlob;

#if defined(__cplusplus) && __cplusplus >= 201103L
static_assert(sizeof(uintptr_t) != 4 || sizeof(HandleRecord) == 24, "32-bit HandleRecord is 24 bytes");
static_assert(sizeof(uintptr_t) != 8 || sizeof(HandleRecord) == 48, "64-bit HandleRecord is 48 bytes");
static_assert(offsetof(HandleItem, first) == (sizeof(uintptr_t) == 4 ? 4 : 8), "HandleItem value offset");
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
_Static_assert(sizeof(uintptr_t) != 4 || sizeof(HandleRecord) == 24, "32-bit HandleRecord is 24 bytes");
_Static_assert(sizeof(uintptr_t) != 8 || sizeof(HandleRecord) == 48, "64-bit HandleRecord is 48 bytes");
#else
/* Before C11: an array of negative size when a layout is wrong. */
typedef char OrvHandleRecordLayoutCheck[(sizeof(uintptr_t) != 4 || sizeof(HandleRecord) == 24) &&
                                                (sizeof(uintptr_t) != 8 || sizeof(HandleRecord) == 48)
                                            ? 1
                                            : -1];
#endif

/* ---- OrvCommon: blob memory (liborvcommon, orvcommon.dll) -------------- */

/* Gives blob a new block of size bytes (blob->data) and sets blob->length
 * to size. What the blob held before is neither read nor released.
 * StatusBadArgument for a NULL blob or a size above 2^31 - 1,
 * StatusException when the memory cannot be had. */
ORV_API uint32_t ORV_CALL OrvBlobAllocate(DataBlob* blob, uint32_t size);
/* Frees the block the blob holds (data may be NULL) and leaves {0, NULL}.
 * StatusBadArgument for a NULL blob. */
ORV_API uint32_t ORV_CALL OrvBlobRelease(DataBlob* blob);

/* ==== Image handles =====================================================
 * A handle holds one image (empty when created) from its create call to its
 * destroy call. After OrvDestroyImageHandle the handle is gone: passing it
 * again reads freed memory, and since a later handle may get the same
 * address, a call may even act on that newer image. Set your copy to NULL.
 *
 * Concurrency: the library starts no threads and takes no locks. Calls on
 * different handles may run at the same time on different threads; one
 * handle must not be used by two calls at once (a derived-image call uses
 * both its source and its target). */

/* A new handle with an empty image in *out. */
ORV_API uint32_t ORV_CALL OrvCreateImageHandle(HandleRecord** out);
/* Destroys the handle and its image. StatusBadHandle (and nothing freed)
 * for a damaged record. */
ORV_API uint32_t ORV_CALL OrvDestroyImageHandle(HandleRecord* h);
/* Replaces target's image by a copy of source's; source may be target. On
 * failure the target keeps its image. */
ORV_API uint32_t ORV_CALL OrvCopyImage(HandleRecord* source, HandleRecord* target);

/* ==== Reading ===========================================================
 * A read replaces the handle's image. The format is recognised from the
 * first bytes: JPEG, BMP, GIF, TIFF, JPEG 2000 (JP2 file or raw code
 * stream), WSQ. A failed read gives StatusReadFailed and leaves the image
 * empty, unless the reader failed after creating it: the image then keeps
 * the size it declared.
 *
 * What each reader accepts and makes:
 *  - BMP: uncompressed (BI_RGB) files of 1, 4, 8, 15, 16, 24 or 32 bits,
 *    kept at their bit count with their palette.
 *  - JPEG: 8-bit samples only (no 12-bit, no CMYK); grey files give 8-bit
 *    images, colour files 24-bit. libjpeg's working memory is capped at
 *    768 MiB: progressive files above about 400 million grey, 270 million
 *    4:2:0 colour or 134 million 4:4:4 colour pixels, and baseline files
 *    whose scans leave components for later at similar sizes, fail with
 *    StatusReadFailed. At most 100 scans are decoded: the data of a file
 *    with more is treated as ending there, and the image is what the first
 *    100 scans made, with StatusOk. Damaged data decodes
 *    as far as it can.
 *  - GIF 87a and 89a: every image of the stream is drawn onto one picture
 *    of the logical screen's size (8 bits with the colour table); the data
 *    of an image that can no longer land on the screen is skipped.
 *  - TIFF: 8-bit grey, palette and RGB images in strips only (8 or 24
 *    bits). A read takes the store and at most a 64 MiB strip buffer:
 *    larger strips are decoded into the store itself. A first directory
 *    whose tag values (the strip offsets and byte counts aside) add up to
 *    more than 16 MiB, or that has more than 65535 entries, is refused.
 *  - JPEG 2000: grey gives 8 bits, RGB and four-component CMYK 24 bits
 *    (CMYK turned into RGB), other colour spaces are converted to sRGB;
 *    deeper samples keep their top 8 bits, signed ones are offset to
 *    unsigned. High-throughput (HTJ2K) streams are refused wherever they
 *    are signalled: Rsiz, CAP, or the code-block style in the main header
 *    or any tile-part header. At most 2^27 (134,217,728) samples over all
 *    components and 2^18 tiles x components. Also refused, before any tile
 *    is decoded: more than 512 MiB of precinct and code-block structures
 *    in one tile or 1 GiB over all tiles, more than 2^24 packet steps
 *    (layers x precincts plus the position steps of each progression), or
 *    more than 16 distinct coding styles. All of these fail with
 *    StatusReadFailed, as an undecodable stream does. The decoder prints
 *    "warning: not enough tile data (%lu bytes)" on standard error for a
 *    short tile-part.
 *  - WSQ: 8-bit grey, at most 2^27 pixels. When the decoded size disagrees
 *    with the frame header, "Width x Height is not the same as the image
 *    size" is printed on standard output and the read goes on.
 * Every reader refuses an image whose pixel store would exceed 2^31 - 1
 * bytes; every read stays within 3 GB of memory in all (the store plus the
 * decoder's working memory). */

/* Reads an image from input->length bytes at input->data (length at least
 * 1); the input is only read. */
ORV_API uint32_t ORV_CALL OrvReadImageMemory(HandleRecord* h, const DataBlob* input);
/* The same from the file at path. */
ORV_API uint32_t ORV_CALL OrvReadImageFileA(HandleRecord* h, const char* path);
/* Loads width x height pixels given as top-down rows without padding:
 * bitCount 8 (grey values, the grey palette) or 24 (R, G, B). Anything else
 * is StatusBadArgument. */
ORV_API uint32_t ORV_CALL OrvLoadRaw(HandleRecord* h, const uint8_t* pixels, int32_t width, int32_t height,
                                     int32_t bitCount);

/* ==== Properties and pixels ============================================= */

/* Width, height and bit count of the image; 0 with StatusOk for an empty
 * image. */
ORV_API uint32_t ORV_CALL OrvGetImageWidth(HandleRecord* h, uint32_t* width);
ORV_API uint32_t ORV_CALL OrvGetImageHeight(HandleRecord* h, uint32_t* height);
ORV_API uint32_t ORV_CALL OrvGetImageBitCount(HandleRecord* h, uint32_t* bitCount);
/* The pixels into output (see DataBlob) as top-down rows without padding:
 * 24-bit pixels as R, G, B, other depths as stored (8-bit palette indices,
 * 16-bit words, 32-bit B, G, R, X); 0 bytes for images below 8 bits.
 * StatusNoSize for an empty image. */
ORV_API uint32_t ORV_CALL OrvGetImageBuffer(HandleRecord* h, DataBlob* output);
/* The 8-bit grey copy into output, width x height bytes, top-down rows:
 * stored values for 8-bit images, (19595 R + 38470 G + 7471 B) >> 16 for
 * colour. StatusNoSize for an empty image or one of a single row. */
ORV_API uint32_t ORV_CALL OrvGetGrayscaleBuffer(HandleRecord* h, DataBlob* output);

/* ==== Writing ===========================================================
 * Memory writers fill output as the DataBlob contract says; file writers
 * create or truncate the file at path. A write never changes the image.
 * Every writer fails for an empty image without touching any file. */

/* ---- JPEG ---- */
/* A JFIF file followed by an APP5 segment holding "Velkora". 8-bit images
 * as grey (stored values: the palette is not applied), 24-bit as YCbCr
 * colour, other depths through a 24-bit copy. quality is clamped to
 * 1..100; at 23 and below the frame is extended sequential (16-bit
 * quantisation tables). StatusJpegFailed for an empty image
 * or an encoder failure. */
ORV_API uint32_t ORV_CALL OrvWriteJpegMemory(HandleRecord* h, DataBlob* output, int32_t quality);
/* The same into the file at path; StatusJpegFailed also when it cannot be
 * written (what was written stays). */
ORV_API uint32_t ORV_CALL OrvWriteJpegFileA(HandleRecord* h, const char* path, int32_t quality);

/* ---- BMP ---- */
/* An uncompressed BMP of the image at its bit count (bottom-up rows, its
 * palette for 1, 4 and 8 bits). StatusBitmapFailed for an empty image. */
ORV_API uint32_t ORV_CALL OrvWriteBitmapMemory(HandleRecord* h, DataBlob* output);
/* The same into the file at path; StatusBitmapFailed also when it cannot be
 * written. */
ORV_API uint32_t ORV_CALL OrvWriteBitmapFileA(HandleRecord* h, const char* path);

/* ---- JPEG 2000, general ---- */
/* A JP2 file: grey for 8-bit images (their stored values), sRGB for the
 * others. quality 1..99 is lossy: the file holds at most trunc(quality /
 * 100 x raw size) bytes, or, where that is less, the smallest file the
 * encoder makes (a few hundred bytes of boxes and headers); 100 and above is
 * lossless; below 1 fails. The code
 * stream carries the comment "Velkora Vision Devices" and Rsiz 0.
 * StatusJpeg2000Failed for an empty image, a quality below 1 or an encoder
 * failure. */
ORV_API uint32_t ORV_CALL OrvWriteJpeg2000Memory(HandleRecord* h, DataBlob* output, int32_t quality);
/* The same into the file at path. The file is created before coding: a
 * failed encode may leave a file holding only the JP2 boxes. */
ORV_API uint32_t ORV_CALL OrvWriteJpeg2000FileA(HandleRecord* h, const char* path, int32_t quality);

/* ---- JPEG 2000, fingerprint profile ----
 * The grey image (colour through its grey copy) with the profile's coding
 * options: 9/7 wavelet, 7 resolution levels, RPCL order, 9 layers whose
 * first 8 have the fixed rates 0.015 to 0.35 of the raw size and whose last
 * takes quality / 100 of it. quality 100 and above is StatusBadArgument.
 * The fixed layers must fit below the last, so a quality is accepted only
 * when
 *     trunc(quality x w x h / 100) - B >= w x h x 2867 / 8192
 * (w x h the pixel count, B = 111 for the file writer, 85 for the memory
 * writer); otherwise the writer gives StatusJpeg2000Failed. Quality 34 and
 * below always fails. Above it, images below the first count fail, images
 * from the second on are written, and between the two the rounding of the
 * rule decides (pixels, file writer | memory writer):
 *     35: 4,546,560 - 4,585,458 | 3,481,600 - 3,520,498
 *     36:    11,075 -    11,162 |     8,489 -     8,562
 *     37:     5,546 -     5,590 |     4,246 -     4,290
 *     40:     2,220 -     2,233 |     1,700 -     1,713
 *     50:       740 -       744 |       568 -       570
 *     99:       174             |       134
 * Other qualities lie between their neighbours. */

/* In memory: the general marks (comment "Velkora Vision Devices", Rsiz 0,
 * no resolution box). */
ORV_API uint32_t ORV_CALL OrvWriteFPJpeg2000Memory(HandleRecord* h, DataBlob* output, int32_t quality);
/* Into the file at path, with the fingerprint marks: Rsiz 2, the comment
 * "EncID:1 Velkor" and a capture-resolution box of 1000 pixels per inch.
 * A refused quality leaves a file holding only the JP2 boxes. */
ORV_API uint32_t ORV_CALL OrvWriteFPJpeg2000FileA(HandleRecord* h, const char* path, int32_t quality);

/* ---- WSQ ----
 * A WSQ fingerprint stream of the image: 8-bit images as their stored
 * values, others as their grey copy. width and height 65..5000, ratio
 * 1.0..50.0 (a target of 11.25 / ratio bits a pixel). The stream must not
 * be larger than width x height bytes: ratios up to 1.4 (8 bits a pixel or
 * more) fail for every image, and ratios below about 2 can fail on small or
 * smooth images. A failure in the encoder gives StatusWsqFailed and prints
 * the encoder's line on standard error, for example
 * "ERROR : putc_bytes : buffer overflow : alloc = 250000, oindex = 98941,
 * count = 160662". */
ORV_API uint32_t ORV_CALL OrvWriteWsqMemory(HandleRecord* h, DataBlob* output, float ratio);
/* The same into the file at path (opened only once the stream is made);
 * StatusWsqFailed also when the file cannot be opened or written. */
ORV_API uint32_t ORV_CALL OrvWriteWsqFileA(HandleRecord* h, const char* path, float ratio);

/* ---- Region-of-interest JPEG token ---- */
/* A baseline JPEG of a portrait token image (8 or 24 bits, height
 * round(4 x width / 3), width at least 4) whose qualities are searched to
 * fit byteBudget: mode 1 one quality for the whole image, 2 a sharper face
 * region on a coarse background, 3 face, middle and background regions,
 * 0 chooses by the budget. The memory form's token stays below the budget.
 * A budget that cannot be met still gives a token and StatusOk: the search
 * ends at its lowest qualities and the token then exceeds the budget.
 * StatusRoiTokenFailed for another shape or depth, a mode outside 0..3 or
 * an encoder failure. */
ORV_API uint32_t ORV_CALL OrvWriteJpegROITokenMemory(HandleRecord* h, DataBlob* output, int32_t byteBudget,
                                                     int32_t mode);
/* The same token into the file at path, which is written, measured and
 * rewritten during the search (modes 1 to 3; mode 0 searches in memory and
 * writes once). The file's token holds at most byteBudget bytes, or
 * exceeds it as above when the budget cannot be met. When a file cannot be
 * opened, "can't open <path>" is printed on standard error; when reading it
 * back fails, "Read error" through perror. */
ORV_API uint32_t ORV_CALL OrvWriteJpegROITokenFileA(HandleRecord* h, const char* path, int32_t byteBudget,
                                                    int32_t mode);

/* ==== Derived images ====================================================
 * Each replaces target's image by a new one made from source's (8 or 24
 * bits; the result keeps the source's bit count unless said otherwise).
 * The result is made completely before the target is touched: source may
 * be target, and a failure leaves the target as it was. An empty source is
 * StatusNoSize. */

/* Token-face image: target becomes a 4e x trunc(16e/3 + 0.5) portrait (e =
 * eyeDistance) of the source, turned and scaled so that the eyes lie on one
 * row e pixels apart. The eye with the smaller x is the left one (the
 * second pair on equal x). mode 1: no fill, parts beyond the source repeat
 * its edge; any other mode fills them with (r, g, b), an 8-bit source with
 * the grey level r. Eyes at one point give StatusOk and a
 * token of one colour: the fill, or with mode 1 the source's pixel (2, 2).
 * StatusTokenImageFailed for e < 1 or a token too large; StatusBadArgument
 * for NULL eyes. */
ORV_API uint32_t ORV_CALL OrvGetTokenImage(HandleRecord* source, const int32_t* eyes, HandleRecord* target,
                                           int32_t eyeDistance, uint8_t r, uint8_t g, uint8_t b, int32_t mode);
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

/* ==== Brightness and contrast ===========================================
 * The level selects the work:
 *   below -2     measure only: the target gets the pixels back as they were
 *                (a 24-bit image through its Y, Cb, Cr conversion);
 *   -2 up to -1  report the automatic level, leaving the pixels;
 *   -1 up to 0   apply the automatic level;
 *   0 and above  apply the given level (brightness capped at 10, contrast
 *                at 5); a measured level given back is neutral.
 * An 8-bit image is changed through its grey copy (the target gets the grey
 * palette), a 24-bit image through its luma. Other depths, images without
 * pixels and a level that is not a number fail (StatusBrightnessFailed,
 * StatusContrastFailed). Source may be target; on failure the target is
 * unchanged. */
ORV_API uint32_t ORV_CALL OrvSetBrightnessImage(HandleRecord* source, HandleRecord* target, float level);
ORV_API uint32_t ORV_CALL OrvSetContrastImage(HandleRecord* source, HandleRecord* target, float level);
/* The measured level of an image, -1.0 (with StatusOk) when it cannot be
 * measured: no image, an 8-bit image of one row. Depths other than 8 and 24
 * are measured through their 24-bit copy. */
ORV_API uint32_t ORV_CALL OrvGetBrightnessImage(HandleRecord* h, float* level);
ORV_API uint32_t ORV_CALL OrvGetContrastImage(HandleRecord* h, float* level);

/* ==== Drawing ===========================================================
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
 * draw into; destroy it with OrvDestroyMemoryDC. StatusBadArgument for a
 * size below 1 or a surface above 2^31 - 1 bytes, StatusException when the
 * memory cannot be had. */
ORV_API uint32_t ORV_CALL OrvCreateMemoryDC(int32_t width, int32_t height, HDC* dc);
/* StatusBadArgument for a value that is not a live memory device context. */
ORV_API uint32_t ORV_CALL OrvDestroyMemoryDC(HDC dc);
/* The surface into output (see DataBlob) as top-down rows of R, G, B
 * without padding, width x height x 3 bytes: the layout OrvLoadRaw takes.
 * StatusBadArgument for a NULL output or an unknown dc. */
ORV_API uint32_t ORV_CALL OrvGetMemoryDCPixels(HDC dc, DataBlob* output);
#endif

/* ==== Video family ======================================================
 * The video functions drive the capture component (class CLSID_VideoCapture,
 * see orvcapture.h) through COM. The library never initialises COM: on
 * Windows the calling thread must have done so. A video handle holds the
 * component's capture interface from create to destroy; the handle rules
 * of image handles (no use after destroy, one call at a time) hold for it
 * too. Every call that reaches the component returns StatusComponentError
 * when a component call fails; an image handle passed as a video handle,
 * or the reverse, gives StatusBadHandle. */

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
 * its zero. The name is UTF-8 on Linux, the ANSI code page on Windows.
 * StatusBadArgument for a NULL buffer or a size below 1. */
ORV_API uint32_t ORV_CALL OrvGetVideoSourceNameA(HandleRecord* handle, int32_t source, char* buffer, int32_t size);
/* Enables source in width x height x bitCount, or in the component's default
 * format when any of the three is negative; the sixth argument has no effect.
 * StatusModeRefused or StatusEnableFailed when the component refuses. */
ORV_API uint32_t ORV_CALL OrvEnableVideo(HandleRecord* handle, int32_t source, int32_t width, int32_t height,
                                         int32_t bitCount, int32_t ignored);
/* As OrvEnableVideo, passing the caller's Video for Windows flag on. */
ORV_API uint32_t ORV_CALL OrvEnableVideoVFW(HandleRecord* handle, int32_t source, int32_t width, int32_t height,
                                            int32_t bitCount, int32_t vfwFlag);
/* Enables the first source that accepts its default format;
 * StatusNoVideoSource without sources, StatusEnableFailed when all refuse. */
ORV_API uint32_t ORV_CALL OrvEnableAnyVideo(HandleRecord* handle);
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

/* ---- Exposure ----
 * Sets the camera's exposure. Without eye positions (eyes NULL, or both x
 * equal): automatic when autoFlag is not 0, else manualValue, manually
 * (StatusExposureSetFailed when refused). With eyes (x1, y1, x2, y2 in
 * pixels of image, y from the top; the first pair is the left eye):
 * measures the face window of the eye-aligned grey token of the image and
 * moves the exposure by up to +2 (dark) to -3 (bright) steps within the
 * camera's range; the step is the camera's when autoFlag is not 0, else
 * stepOverride. StatusVideoUnavailable without camera control,
 * StatusExposureRangeFailed when the range cannot be read,
 * StatusExposureTokenFailed when no token can be made from the image,
 * StatusExposureStepFailed for step 0 or a refused set. */
ORV_API uint32_t ORV_CALL OrvAutoAdjustExposure(HandleRecord* video, HandleRecord* image, const int32_t* eyes,
                                                int32_t stepOverride, int32_t manualValue, int32_t autoFlag);

#ifdef __cplusplus
}
#endif

#endif /* ORVIMAGE_H */
