/*
 * Runs OpenJPEG over memory blocks: one path appends an encoded raw code stream to a byte vector,
 * the other decodes one from a borrowed block. The library moves its bytes through callbacks that
 * share a small position record, passed as user data and living in the frame of the coding
 * function. Decoding is a row of gates, each before the work it bounds: the declared sizes are
 * checked on the raw bytes, then the header is read, its values and the cost of the stream are
 * judged, and only then are samples decoded.
 */
#include "src/formats/jpeg2000/jpeg2000_glue.h"

#include "src/formats/byte_order.h"
#include "src/formats/jpeg2000/jpeg2000_limits.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

void discard_message(const char*, void*) noexcept {}

// A codec that never prints and never starts worker threads.
struct Codec {
  opj_codec_t* codec;
  explicit Codec(opj_codec_t* c) : codec(c) {
    if (codec == nullptr) return;
    opj_set_info_handler(codec, discard_message, nullptr);
    opj_set_warning_handler(codec, discard_message, nullptr);
    opj_set_error_handler(codec, discard_message, nullptr);
  }
  ~Codec() {
    if (codec != nullptr) opj_destroy_codec(codec);
  }
  Codec(const Codec&) = delete;
  Codec& operator=(const Codec&) = delete;
};

// Declare it after the sink or source it uses: locals are destroyed in reverse order, so the
// stream goes before the record its user data points to.
struct Stream {
  opj_stream_t* stream;
  explicit Stream(opj_stream_t* s) : stream(s) {}
  ~Stream() {
    if (stream != nullptr) opj_stream_destroy(stream);
  }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
};

// Positions count from start, so the library sees a stream beginning at 0 while bytes already in
// the vector stay untouched. With 85 bytes present, position 0 is index 85.
struct memory_sink {
  std::vector<uint8_t>* bytes;
  size_t start;  // where the code stream begins in bytes
  size_t pos;    // relative to start
};

// Growing may throw, and an exception must not unwind through the library's C frames, so it
// becomes a plain failure. The vector never shrinks here: after a step back, bytes further on
// remain.
bool sink_reserve(memory_sink* s, size_t end) noexcept {
  try {
    if (s->start + end > s->bytes->size()) s->bytes->resize(s->start + end);
    return true;
  } catch (...) {
    return false;
  }
}

OPJ_SIZE_T sink_write(void* buffer, OPJ_SIZE_T n, void* user) noexcept {
  auto* s = static_cast<memory_sink*>(user);
  if (!sink_reserve(s, s->pos + n)) return static_cast<OPJ_SIZE_T>(-1);
  // The address is taken after the reserve, since a resize can move the storage.
  std::memcpy(s->bytes->data() + s->start + s->pos, buffer, n);
  s->pos += n;
  return n;
}

OPJ_OFF_T sink_skip(OPJ_OFF_T n, void* user) noexcept {
  auto* s = static_cast<memory_sink*>(user);
  if (n < 0 && static_cast<size_t>(-n) > s->pos) return -1;
  // A negative n converts to a huge unsigned value and the sum wraps to the right place: position
  // 10 and n = -4 give 6. The check above keeps the result from passing below 0.
  const size_t to = s->pos + static_cast<size_t>(n);
  if (!sink_reserve(s, to)) return -1;
  s->pos = to;
  return n;
}

OPJ_BOOL sink_seek(OPJ_OFF_T n, void* user) noexcept {
  auto* s = static_cast<memory_sink*>(user);
  if (n < 0 || !sink_reserve(s, static_cast<size_t>(n))) return OPJ_FALSE;
  s->pos = static_cast<size_t>(n);
  return OPJ_TRUE;
}

struct memory_source {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

OPJ_SIZE_T source_read(void* buffer, OPJ_SIZE_T n, void* user) noexcept {
  auto* s = static_cast<memory_source*>(user);
  // OpenJPEG takes -1, not 0, as the end of the stream.
  if (s->pos >= s->size) return static_cast<OPJ_SIZE_T>(-1);
  const size_t k = std::min<size_t>(n, s->size - s->pos);
  std::memcpy(buffer, s->data + s->pos, k);
  s->pos += k;
  return k;
}

OPJ_OFF_T source_skip(OPJ_OFF_T n, void* user) noexcept {
  auto* s = static_cast<memory_source*>(user);
  if (n < 0) {
    if (static_cast<size_t>(-n) > s->pos) return -1;
    s->pos -= static_cast<size_t>(-n);
    return n;
  }
  // A forward skip stops at the end and reports the distance really moved: at 90 of 100 bytes, a
  // skip of 20 returns 10.
  const size_t k = std::min<size_t>(static_cast<size_t>(n), s->size - std::min(s->pos, s->size));
  s->pos += k;
  return static_cast<OPJ_OFF_T>(k);
}

OPJ_BOOL source_seek(OPJ_OFF_T n, void* user) noexcept {
  auto* s = static_cast<memory_source*>(user);
  // Seeking to exactly size is allowed; the next read then reports the end.
  if (n < 0 || static_cast<uint64_t>(n) > s->size) return OPJ_FALSE;
  s->pos = static_cast<size_t>(n);
  return OPJ_TRUE;
}

constexpr OPJ_SIZE_T kChunk = 1 << 16;

uint64_t CeilDiv(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

// Samples the header declares, summed over the components.
uint64_t DeclaredSamples(const opj_image_t& image) {
  uint64_t total = 0;
  for (OPJ_UINT32 c = 0; c < image.numcomps; ++c) {
    const opj_image_comp_t& comp = image.comps[c];
    // The largest value makes the caller refuse the image and avoids a division by zero below.
    if (comp.dx == 0 || comp.dy == 0) return UINT64_MAX;
    // Counts the multiples of dx in [x0, x1): for 1 to 8 with dx = 2 that is 4 - 1 = 3, the
    // samples at 2, 4 and 6.
    const uint64_t w = CeilDiv(image.x1, comp.dx) - CeilDiv(image.x0, comp.dx);
    const uint64_t h = CeilDiv(image.y1, comp.dy) - CeilDiv(image.y0, comp.dy);
    total += w * h;
    if (total > kMaxDecodedSamples) return total;
  }
  return total;
}


// Offset of the SIZ segment OpenJPEG reads first, 0 when that first
// segment is not SIZ (OpenJPEG then fails).
size_t SizOffset(const uint8_t* data, size_t size) {
  // Zero can mean "none" because the segment walk starts at offset 2.
  size_t siz = 0;
  ForEachMainHeaderSegment(data, size, [&](uint32_t marker, size_t at, size_t) {
    if (marker == 0xFF51) siz = at;
    return false;
  });
  return siz;
}

// Whether the SIZ segment OpenJPEG reads declares more samples or more
// tile-components than a decode may hold, checked before OpenJPEG reads
// the header and lays out its tiles. A SIZ segment OpenJPEG itself
// refuses (short, zero or inverted sizes, zero sub-sampling) is left to it.
bool DeclaresTooMuch(const uint8_t* data, size_t size) {
  const size_t at = SizOffset(data, size);
  if (at == 0 || size - at < 42) return false;
  const uint8_t* siz = data + at + 2;  // Lsiz
  const uint32_t x1 = LoadBe32(siz + 4), y1 = LoadBe32(siz + 8), x0 = LoadBe32(siz + 12), y0 = LoadBe32(siz + 16);
  const uint32_t tw = LoadBe32(siz + 20), th = LoadBe32(siz + 24), tx0 = LoadBe32(siz + 28), ty0 = LoadBe32(siz + 32);
  const uint32_t components = LoadBe16(siz + 36);
  // The length must cover 38 fixed bytes and 3 per component, 47 for three components; this keeps
  // the sub-sampling reads below inside the block.
  if (LoadBe16(siz) < 38 + 3 * components || at + 2 + size_t{LoadBe16(siz)} > size) return false;
  // Past this line x1 > x0 >= tx0, and likewise for y, so the unsigned subtractions below cannot
  // wrap.
  if (x1 <= x0 || y1 <= y0 || tw == 0 || th == 0 || tx0 > x0 || ty0 > y0) return false;
  const uint64_t tiles = CeilDiv(x1 - tx0, tw) * CeilDiv(y1 - ty0, th);
  // Dividing the bound avoids an overflowing product. For three components 262144 / 3 gives 87381,
  // so 87382 tiles are refused.
  if (components > 0 && tiles > kMaxDeclaredTileComponents / components) return true;
  uint64_t samples = 0;
  for (uint32_t c = 0; c < components; ++c) {
    const uint32_t dx = siz[39 + 3 * c], dy = siz[40 + 3 * c];
    if (dx == 0 || dy == 0) return false;
    samples += (CeilDiv(x1, dx) - CeilDiv(x0, dx)) * (CeilDiv(y1, dy) - CeilDiv(y0, dy));
    if (samples > kMaxDecodedSamples) return true;
  }
  return false;
}

}  // namespace

// Bytes go straight into out, so a failure during coding can leave part of a stream after the
// earlier contents.
bool EncodeCodeStream(opj_image_t* image, opj_cparameters_t* params, int guardBits, std::vector<uint8_t>* out) {
  Codec codec(opj_create_compress(OPJ_CODEC_J2K));
  if (codec.codec == nullptr) return false;
  if (!opj_setup_encoder(codec.codec, params, image)) return false;
  // Zero overrides the thread count OpenJPEG may take from the OPJ_NUM_THREADS environment
  // variable. The call belongs between setup and the start of coding.
  opj_codec_set_threads(codec.codec, 0);
  if (guardBits >= 0) {
    char option[32];
    std::snprintf(option, sizeof option, "GUARD_BITS=%d", guardBits);
    const char* const options[] = {option, nullptr};
    if (!opj_encoder_set_extra_options(codec.codec, options)) return false;
  }
  memory_sink sink{out, out->size(), 0};
  Stream stream(opj_stream_create(kChunk, OPJ_FALSE));
  if (stream.stream == nullptr) return false;
  opj_stream_set_user_data(stream.stream, &sink, nullptr);
  opj_stream_set_write_function(stream.stream, sink_write);
  opj_stream_set_skip_function(stream.stream, sink_skip);
  opj_stream_set_seek_function(stream.stream, sink_seek);
  return opj_start_compress(codec.codec, image, stream.stream) && opj_encode(codec.codec, stream.stream) &&
         opj_end_compress(codec.codec, stream.stream);
}

OpjImage DecodeCodeStream(const uint8_t* data, size_t size) {
  if (data == nullptr || size == 0 || DeclaresTooMuch(data, size)) return nullptr;
  Codec codec(opj_create_decompress(OPJ_CODEC_J2K));
  if (codec.codec == nullptr) return nullptr;
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  if (!opj_setup_decoder(codec.codec, &parameters)) return nullptr;
  opj_codec_set_threads(codec.codec, 0);
  memory_source source{data, size, 0};
  Stream stream(opj_stream_create(kChunk, OPJ_TRUE));
  if (stream.stream == nullptr) return nullptr;
  opj_stream_set_user_data(stream.stream, &source, nullptr);
  // The library works out the bytes left from this length, so it must match the source's size.
  opj_stream_set_user_data_length(stream.stream, size);
  opj_stream_set_read_function(stream.stream, source_read);
  opj_stream_set_skip_function(stream.stream, source_skip);
  opj_stream_set_seek_function(stream.stream, source_seek);
  opj_image_t* header = nullptr;
  if (!opj_read_header(stream.stream, codec.codec, &header)) {
    opj_image_destroy(header);
    return nullptr;
  }
  OpjImage image(header);
  if (image->numcomps == 0 || DeclaredSamples(*image) > kMaxDecodedSamples) return nullptr;
  // Needs the codec's parsed header, so it follows opj_read_header; it must precede opj_decode,
  // which allocates the structures being judged.
  if (JudgeCodeStream(codec.codec, *image, data, size) != StreamVerdict::kDecodable) return nullptr;
  if (!opj_decode(codec.codec, stream.stream, image.get()) || !opj_end_decompress(codec.codec, stream.stream))
    return nullptr;
  // Callers get samples for every component or no image at all.
  for (OPJ_UINT32 c = 0; c < image->numcomps; ++c)
    if (image->comps[c].data == nullptr) return nullptr;
  return image;
}
