#include "src/formats/jpeg/jpeg_glue.h"

#include <cstdlib>
#include <cstring>

#include <jerror.h>

namespace {

// ---- Error manager -------------------------------------------------------

[[noreturn]] void unwinding_error_exit(j_common_ptr cinfo) noexcept {
  std::longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1);
}

void silent_output_message(j_common_ptr) noexcept {}

// Warnings (corrupt data, premature end) are ignored so that damaged data
// decodes as far as the library can take it; nothing is printed.
void silent_emit_message(j_common_ptr cinfo, int msg_level) noexcept {
  if (msg_level < 0) cinfo->err->num_warnings++;
}

// ---- Memory source ---------------------------------------------------------

constexpr size_t kStagingBytes = 4096;

struct memory_source_mgr {
  jpeg_source_mgr pub;
  const uint8_t* data;  // the caller's block, borrowed
  uint32_t length;
  JOCTET* buffer;       // kStagingBytes from the permanent pool
  uint32_t position;    // bytes of the block already consumed
};

void init_memory_source(j_decompress_ptr cinfo) noexcept {
  reinterpret_cast<memory_source_mgr*>(cinfo->src)->position = 0;
}

boolean fill_memory_input_buffer(j_decompress_ptr cinfo) noexcept {
  auto* src = reinterpret_cast<memory_source_mgr*>(cinfo->src);
  if (src->position < src->length) {
    const uint32_t left = src->length - src->position;
    const size_t count = left < kStagingBytes ? left : kStagingBytes;
    std::memcpy(src->buffer, src->data + src->position, count);
    src->position += static_cast<uint32_t>(count);
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = count;
    return TRUE;
  }
  // The block is used up: end the data with an EOI marker.
  WARNMS(cinfo, JWRN_JPEG_EOF);
  src->buffer[0] = 0xFF;
  src->buffer[1] = JPEG_EOI;
  if (src->position <= UINT32_MAX - 2) src->position += 2;
  src->pub.next_input_byte = src->buffer;
  src->pub.bytes_in_buffer = 2;
  return TRUE;
}

void skip_memory_input_data(j_decompress_ptr cinfo, long num_bytes) noexcept {
  if (num_bytes <= 0) return;
  jpeg_source_mgr* src = cinfo->src;
  while (num_bytes > static_cast<long>(src->bytes_in_buffer)) {
    num_bytes -= static_cast<long>(src->bytes_in_buffer);
    if (!fill_memory_input_buffer(cinfo)) return;
  }
  src->next_input_byte += num_bytes;
  src->bytes_in_buffer -= static_cast<size_t>(num_bytes);
}

void term_memory_source(j_decompress_ptr) noexcept {}

// ---- Decode limits -------------------------------------------------------

// The input after the scan limit: an EOI marker, every time it is asked for,
// so that the scan in progress ends as one cut short by the end of the data.
boolean fill_ended_input(j_decompress_ptr cinfo) noexcept {
  static const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};
  WARNMS(cinfo, JWRN_JPEG_EOF);
  cinfo->src->next_input_byte = kEndOfImage;
  cinfo->src->bytes_in_buffer = sizeof(kEndOfImage);
  return TRUE;
}

void skip_ended_input(j_decompress_ptr cinfo, long num_bytes) noexcept {
  jpeg_source_mgr* src = cinfo->src;
  while (num_bytes > static_cast<long>(src->bytes_in_buffer)) {
    num_bytes -= static_cast<long>(src->bytes_in_buffer);
    fill_ended_input(cinfo);
  }
  if (num_bytes <= 0) return;
  src->next_input_byte += num_bytes;
  src->bytes_in_buffer -= static_cast<size_t>(num_bytes);
}

// Called before every step of input the library takes; its sources never
// suspend, so a step reads whole marker segments and the input stands either
// between segments or inside a scan's coded data.
void limit_scans(j_common_ptr cinfo) noexcept {
  auto* limit = reinterpret_cast<JpegDecodeLimit*>(cinfo->progress);
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (limit->inputEnded || d->input_scan_number <= limit->maxScans) return;
  limit->inputEnded = true;
  d->src->bytes_in_buffer = 0;
  d->src->fill_input_buffer = fill_ended_input;
  d->src->skip_input_data = skip_ended_input;
}

// ---- Memory destination --------------------------------------------------

constexpr size_t kFirstBlockBytes = 16384;

struct memory_destination_mgr {
  jpeg_destination_mgr pub;
  uint8_t** outbuffer;
  uint32_t* outsize;
  size_t capacity;  // bytes of *outbuffer; the library writes into it directly
};

void init_memory_destination(j_compress_ptr cinfo) noexcept {
  auto* dest = reinterpret_cast<memory_destination_mgr*>(cinfo->dest);
  std::free(*dest->outbuffer);
  *dest->outsize = 0;
  *dest->outbuffer = static_cast<uint8_t*>(std::malloc(kFirstBlockBytes));
  if (*dest->outbuffer == nullptr) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 1);
  dest->capacity = kFirstBlockBytes;
  dest->pub.next_output_byte = *dest->outbuffer;
  dest->pub.free_in_buffer = dest->capacity;
}

// The block is full: double it. Geometric growth keeps the copying of a
// large image's output linear.
boolean empty_memory_output_buffer(j_compress_ptr cinfo) noexcept {
  auto* dest = reinterpret_cast<memory_destination_mgr*>(cinfo->dest);
  *dest->outsize = static_cast<uint32_t>(dest->capacity);
  if (dest->capacity >= kMaxJpegOutputBytes) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 2);
  size_t grown = dest->capacity * 2;
  if (grown > kMaxJpegOutputBytes) grown = kMaxJpegOutputBytes;
  auto* block = static_cast<uint8_t*>(std::realloc(*dest->outbuffer, grown));
  if (block == nullptr) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 3);
  *dest->outbuffer = block;
  dest->pub.next_output_byte = block + dest->capacity;
  dest->pub.free_in_buffer = grown - dest->capacity;
  dest->capacity = grown;
  return TRUE;
}

void term_memory_destination(j_compress_ptr cinfo) noexcept {
  auto* dest = reinterpret_cast<memory_destination_mgr*>(cinfo->dest);
  const size_t used = dest->capacity - dest->pub.free_in_buffer;
  *dest->outsize = static_cast<uint32_t>(used);
  // Give back the unused tail; keep the larger block if that fails.
  if (used > 0 && used < dest->capacity) {
    if (auto* block = static_cast<uint8_t*>(std::realloc(*dest->outbuffer, used)); block != nullptr) {
      *dest->outbuffer = block;
      dest->capacity = used;
    }
  }
}

// The library calls of an encode. Locals are plain data: error_exit jumps
// over this frame back to jpeg_encode_rows.
int encode_steps(JpegCompressor& c, const JpegEncodeJob& job) {
  jpeg_compress_struct* info = &c.info;
  jpeg_create_compress(info);
  if (job.file != nullptr)
    jpeg_stdio_dest(info, job.file);
  else
    jpeg_memory_dest(info, job.block, job.size);
  info->image_width = job.width;
  info->image_height = job.height;
  info->input_components = job.components;
  // B, G, R samples go in as they are; the library converts from them (a
  // colour image is coded as YCbCr).
  info->in_color_space = job.components == 1 ? JCS_GRAYSCALE : JCS_EXT_BGR;
  jpeg_set_defaults(info);
  job.setQuality(info, job.context);
  jpeg_start_compress(info, TRUE);
  if (job.velkoraMarker)
    jpeg_write_marker(info, kVelkoraMarker, reinterpret_cast<const JOCTET*>(kVelkoraText), kVelkoraLength);
  while (info->next_scanline < info->image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(job.topRow + static_cast<ptrdiff_t>(info->next_scanline) * job.rowStep);
    if (jpeg_write_scanlines(info, &row, 1) != 1) return 0;
  }
  jpeg_finish_compress(info);
  return 1;
}

}  // namespace

int jpeg_encode_rows(JpegCompressor& c, const JpegEncodeJob& job) {
  if (setjmp(c.errors.jump) != 0) return 0;
  return encode_steps(c, job);
}

jpeg_error_mgr* jpeg_silent_errors(JpegErrorManager* errors) {
  jpeg_std_error(&errors->pub);
  errors->pub.error_exit = unwinding_error_exit;
  errors->pub.output_message = silent_output_message;
  errors->pub.emit_message = silent_emit_message;
  return &errors->pub;
}

void jpeg_memory_src(j_decompress_ptr cinfo, const uint8_t* data, uint32_t length) {
  if (cinfo->src == nullptr) {
    auto* src = static_cast<memory_source_mgr*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(memory_source_mgr)));
    src->buffer = static_cast<JOCTET*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, kStagingBytes));
    cinfo->src = &src->pub;
  }
  auto* src = reinterpret_cast<memory_source_mgr*>(cinfo->src);
  src->pub.init_source = init_memory_source;
  src->pub.fill_input_buffer = fill_memory_input_buffer;
  src->pub.skip_input_data = skip_memory_input_data;
  src->pub.resync_to_restart = jpeg_resync_to_restart;
  src->pub.term_source = term_memory_source;
  src->data = data;
  src->length = length;
  src->position = 0;
  src->pub.next_input_byte = nullptr;
  src->pub.bytes_in_buffer = 0;
}

void jpeg_memory_dest(j_compress_ptr cinfo, uint8_t** outbuffer, uint32_t* outsize) {
  if (cinfo->dest == nullptr) {
    cinfo->dest = static_cast<jpeg_destination_mgr*>((*cinfo->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(memory_destination_mgr)));
  }
  auto* dest = reinterpret_cast<memory_destination_mgr*>(cinfo->dest);
  dest->pub.init_destination = init_memory_destination;
  dest->pub.empty_output_buffer = empty_memory_output_buffer;
  dest->pub.term_destination = term_memory_destination;
  dest->outbuffer = outbuffer;
  dest->outsize = outsize;
  dest->capacity = 0;
}

void jpeg_limit_decode(j_decompress_ptr cinfo, JpegDecodeLimit* limit) {
  cinfo->mem->max_memory_to_use = kMaxJpegWorkingMemory;
  *limit = JpegDecodeLimit{};
  limit->pub.progress_monitor = limit_scans;
  limit->maxScans = kMaxJpegScans;
  cinfo->progress = &limit->pub;
}
