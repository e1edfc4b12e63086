// Glue between libjpeg (the 6b interface of libjpeg-turbo) and the codecs
// over it: a silent error manager that unwinds with longjmp, a data source
// over a memory block and a data destination into a growing memory block.
//
// libjpeg reports errors through error_exit, which must not return. Ours
// longjmps to JpegErrorManager::jump. A jump that passes a live C++
// destructor is undefined, so the libjpeg calls of an operation sit in a
// function whose locals are plain data, called right after the setjmp; the
// objects that own the libjpeg structs (JpegCompressor, JpegDecompressor)
// are built before the setjmp and destroy the structs on every path.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first

// The Win32 stand-ins declare TRUE and FALSE as constants, which the macros
// that jpeglib.h defines would break: they come first.
#include "src/platform/win32.h"

#include <jpeglib.h>

// Error manager: the library's standard one with silent messages and an
// error_exit that longjmps to jump. The layout (manager first, then the
// recovery point) lets an error_exit find jump from the manager pointer.
struct JpegErrorManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

// Fills errors with the standard manager, then makes it silent (no output,
// warnings ignored) and unwinding. Returns &errors->pub for cinfo->err.
jpeg_error_mgr* jpeg_silent_errors(JpegErrorManager* errors);

// Marker of every plain JPEG the library writes: APP5 holding "Velkora".
constexpr int kVelkoraMarker = JPEG_APP0 + 5;
constexpr char kVelkoraText[] = "Velkora";
constexpr unsigned int kVelkoraLength = 7;

// Installs the memory source: length bytes at data (borrowed, not copied;
// it must outlive the decode). Past the end of the block the source
// supplies an EOI marker after the library's premature-end warning, so a
// truncated block decodes as far as it goes.
void jpeg_memory_src(j_decompress_ptr cinfo, const uint8_t* data, uint32_t length);

// Bounds on what one decode may make the library do, whatever the file
// declares. Working memory: the whole-image coefficient arrays of files with
// several scans (progressive, or baseline files whose first scan leaves
// components for later) take 2 bytes a coefficient; with no backing store a
// request above the bound is a library error (JERR_NO_BACKING_STORE). With
// the largest pixel store that keeps a read within about 3 GB.
constexpr long kMaxJpegWorkingMemory = 768L << 20;
// Scans: each one passes over the whole image. Encoders write 10 or fewer
// (hand-made scripts stay well under 100); past the bound the input ends as
// a block cut short does, and the image is what the earlier scans made.
constexpr int kMaxJpegScans = 100;

// Progress monitor that ends the input once the decode reaches the scan
// after the last one allowed. Plain data: it lives beside the decompression
// object and is given to it by jpeg_limit_decode.
struct JpegDecodeLimit {
  jpeg_progress_mgr pub;
  int maxScans;
  bool inputEnded;  // the scan limit was passed and the input cut off
};

// Caps the working memory of cinfo and installs limit as its progress
// monitor (counting scans up to kMaxJpegScans). Call after creating the
// object and installing the source, before jpeg_start_decompress.
void jpeg_limit_decode(j_decompress_ptr cinfo, JpegDecodeLimit* limit);

// Largest output the memory destination makes; more is a library error
// (JERR_OUT_OF_MEMORY), so that sizes always fit the i32 of a data blob.
constexpr uint32_t kMaxJpegOutputBytes = INT32_MAX;

// Installs the memory destination. Starting the compression releases a block
// held in *outbuffer (std::free) and makes a new one; the block grows as the
// library writes, and after jpeg_finish_compress holds exactly *outsize
// bytes. The block belongs to the caller, who frees it with std::free, also
// after a failed compression (it then holds *outsize valid bytes or fewer).
void jpeg_memory_dest(j_compress_ptr cinfo, uint8_t** outbuffer, uint32_t* outsize);

// Owners of a compression or decompression object with its error manager.
// Create the library object after the setjmp (jpeg_create_compress can
// fail); the destructor destroys it, also when creation failed half-way.
struct JpegCompressor {
  jpeg_compress_struct info{};
  JpegErrorManager errors{};
  JpegCompressor() { info.err = jpeg_silent_errors(&errors); }
  ~JpegCompressor() { jpeg_destroy_compress(&info); }
  JpegCompressor(const JpegCompressor&) = delete;
  JpegCompressor& operator=(const JpegCompressor&) = delete;
};

struct JpegDecompressor {
  jpeg_decompress_struct info{};
  JpegErrorManager errors{};
  JpegDecompressor() { info.err = jpeg_silent_errors(&errors); }
  ~JpegDecompressor() { jpeg_destroy_decompress(&info); }
  JpegDecompressor(const JpegDecompressor&) = delete;
  JpegDecompressor& operator=(const JpegDecompressor&) = delete;
};

// One encode of 8-bit grey or B, G, R rows. The destination is file when
// it is not null, else the memory block of jpeg_memory_dest (*block, *size).
// setQuality(info, context) runs after jpeg_set_defaults and before
// jpeg_start_compress; the APP5 marker follows the JFIF segment when asked.
struct JpegEncodeJob {
  const uint8_t* topRow;  // the top image row
  ptrdiff_t rowStep;      // bytes from a row to the one below it (negative for bottom-up stores)
  uint32_t width;
  uint32_t height;
  int components;  // 1 or 3
  FILE* file;
  uint8_t** block;
  uint32_t* size;
  void (*setQuality)(jpeg_compress_struct* info, const void* context);
  const void* context;
  bool velkoraMarker;
};

// Creates the compression object of c and encodes; 1 written, 0 after a
// library error (c then still holds the object, which its destructor
// destroys; a memory block may hold part of the output).
[[nodiscard]] int jpeg_encode_rows(JpegCompressor& c, const JpegEncodeJob& job);
