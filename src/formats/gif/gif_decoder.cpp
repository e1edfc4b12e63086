#include "src/formats/gif/gif_decoder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "src/formats/byte_order.h"
#include "src/formats/read_limits.h"
#include "src/image/dib_image.h"

namespace {

constexpr int32_t kMaxCodes = 4096;       // LZW table entries: codes of at most 12 bits
constexpr int32_t kStackSize = 8192;      // longer chains only come from a cyclic table
constexpr int32_t kMaxMinimumCodeSize = 11;

// The state of one read: input, code reader and LZW decoder.
struct GifContext {
  // Input: a file, or the memory block base..end with its cursor.
  bool isFile;
  bool isMemory;
  FILE* file;
  const uint8_t* base;
  const uint8_t* cursor;
  const uint8_t* end;

  uint8_t scratch[256];  // skipped sub-blocks

  // Code reader: the last two bytes of the previous sub-block, then the
  // current one (two spare zero bytes let a code be gathered three bytes at
  // a time). Bit positions count from the start of buffer.
  uint8_t buffer[2 + 255 + 2];
  int32_t bitPos;
  int32_t bitEnd;
  bool done;  // the sub-blocks have ended
  int32_t lastCount;

  // LZW decoder.
  bool fresh;
  int32_t codeSize;
  int32_t initialCodeSize;
  int32_t maxCode;      // next free table entry
  int32_t maxCodeSize;  // entry count at which codeSize grows
  int32_t firstCode;
  int32_t oldCode;
  int32_t clearCode;
  int32_t endCode;
  int32_t prefix[kMaxCodes];
  int32_t suffix[kMaxCodes];
  int32_t stack[kStackSize];
  int32_t stackTop;
  bool broken;  // a code chain overflowed the stack

  bool zeroBlock;  // the last sub-block count read was 0
};

bool GifRead(GifContext* ctx, uint8_t* buffer, size_t n) {
  if (ctx->isFile) return std::fread(buffer, 1, n, ctx->file) == n;
  if (!ctx->isMemory || static_cast<size_t>(ctx->end - ctx->cursor) < n) return false;
  std::memcpy(buffer, ctx->cursor, n);
  ctx->cursor += n;
  return true;
}

bool GifReadByte(GifContext* ctx, uint8_t* byte) { return GifRead(ctx, byte, 1); }

// Reads up to n bytes: fewer only where the data ends.
size_t GifReadAvailable(GifContext* ctx, uint8_t* buffer, size_t n) {
  if (ctx->isFile) return std::fread(buffer, 1, n, ctx->file);
  if (!ctx->isMemory) return 0;
  const size_t available = static_cast<size_t>(ctx->end - ctx->cursor);
  if (n > available) n = available;
  std::memcpy(buffer, ctx->cursor, n);
  ctx->cursor += n;
  return n;
}

bool GifReadColorMap(GifContext* ctx, int32_t count, GifImage* image) {
  for (int32_t i = 0; i < count; ++i) {
    uint8_t rgb[3];
    if (!GifRead(ctx, rgb, 3)) return false;
    image->red[i] = rgb[0];
    image->green[i] = rgb[1];
    image->blue[i] = rgb[2];
  }
  return true;
}

// The count of the sub-block read into buffer, 0 for the terminator, -1
// when the data ends. A sub-block cut short by the end of the data gives the
// bytes that are there, so a truncated image keeps every pixel it holds.
int32_t GifGetDataBlock(GifContext* ctx, uint8_t* buffer) {
  uint8_t count = 0;
  if (!GifReadByte(ctx, &count)) return -1;
  ctx->zeroBlock = count == 0;
  if (count == 0) return 0;
  const size_t got = GifReadAvailable(ctx, buffer, count);
  return got > 0 ? static_cast<int32_t>(got) : -1;
}

void GifSkipSubBlocks(GifContext* ctx) {
  while (GifGetDataBlock(ctx, ctx->scratch) > 0) {
  }
}

// The next codeSize-bit code, least significant bit first; -1 when the
// sub-blocks have ended. The buffer is refilled until the code fits (one
// refill is not enough when sub-blocks are shorter than a code), and the data
// ending is taken as the end of the sub-blocks.
int32_t GifGetCode(GifContext* ctx, int32_t codeSize) {
  while (ctx->bitPos + codeSize > ctx->bitEnd) {
    if (ctx->done) return -1;
    if (ctx->lastCount >= 2) {
      ctx->buffer[0] = ctx->buffer[ctx->lastCount - 2];
      ctx->buffer[1] = ctx->buffer[ctx->lastCount - 1];
    }
    int32_t count = GifGetDataBlock(ctx, ctx->buffer + 2);
    if (count <= 0) {
      ctx->done = true;
      count = 0;
    }
    ctx->lastCount = count + 2;
    ctx->bitPos = ctx->bitPos + 16 - ctx->bitEnd;
    ctx->bitEnd = ctx->lastCount * 8;
  }
  const int32_t at = ctx->bitPos >> 3;
  const uint32_t gathered = ctx->buffer[at] | static_cast<uint32_t>(ctx->buffer[at + 1]) << 8 |
                            static_cast<uint32_t>(ctx->buffer[at + 2]) << 16;
  ctx->bitPos += codeSize;
  return static_cast<int32_t>((gathered >> ((ctx->bitPos - codeSize) & 7)) & ((1u << codeSize) - 1));
}

void GifResetCodeReader(GifContext* ctx) {
  ctx->bitPos = 0;
  ctx->bitEnd = 0;
  ctx->done = false;
}

void GifResetTables(GifContext* ctx) {
  ctx->codeSize = ctx->initialCodeSize + 1;
  ctx->maxCodeSize = 2 * ctx->clearCode;
  ctx->maxCode = ctx->clearCode + 2;
  for (int32_t i = 0; i < ctx->clearCode; ++i) {
    ctx->prefix[i] = 0;
    ctx->suffix[i] = i;
  }
  for (int32_t i = ctx->clearCode; i < kMaxCodes; ++i) ctx->prefix[i] = ctx->suffix[i] = 0;
  ctx->stackTop = 0;
}

void GifLzwInit(GifContext* ctx, int32_t minimumCodeSize) {
  ctx->initialCodeSize = minimumCodeSize;
  ctx->clearCode = 1 << minimumCodeSize;
  ctx->endCode = ctx->clearCode + 1;
  GifResetCodeReader(ctx);
  ctx->fresh = true;
  ctx->broken = false;
  GifResetTables(ctx);
}

bool GifPush(GifContext* ctx, int32_t value) {
  if (ctx->stackTop >= kStackSize) {
    ctx->broken = true;
    return false;
  }
  ctx->stack[ctx->stackTop++] = value;
  return true;
}

// The next pixel value: -1 when the data ends (or the table is cyclic, which
// sets broken), -2 at the end code.
int32_t GifLzwReadByte(GifContext* ctx) {
  if (ctx->fresh) {
    ctx->fresh = false;
    int32_t code = 0;
    do {
      code = GifGetCode(ctx, ctx->codeSize);
    } while (code == ctx->clearCode);
    ctx->firstCode = ctx->oldCode = code;
    return code;
  }
  if (ctx->stackTop > 0) return ctx->stack[--ctx->stackTop];

  int32_t code = GifGetCode(ctx, ctx->codeSize);
  if (code < 0) return code;
  if (code == ctx->clearCode) {
    GifResetTables(ctx);
    code = GifGetCode(ctx, ctx->codeSize);
    ctx->firstCode = ctx->oldCode = code;
    return code;
  }
  if (code == ctx->endCode) {
    if (!ctx->zeroBlock) GifSkipSubBlocks(ctx);
    return -2;
  }

  const int32_t inCode = code;
  // A code at or above the next free entry repeats the previous string and
  // its first value (the one legal case is code == maxCode).
  if (code >= ctx->maxCode) {
    if (!GifPush(ctx, ctx->firstCode)) return -1;
    code = ctx->oldCode;
  }
  while (code >= ctx->clearCode) {
    if (!GifPush(ctx, ctx->suffix[code])) return -1;
    code = ctx->prefix[code];
  }
  ctx->firstCode = ctx->suffix[code];
  if (!GifPush(ctx, ctx->firstCode)) return -1;
  if (ctx->maxCode < kMaxCodes) {
    ctx->prefix[ctx->maxCode] = ctx->oldCode;
    ctx->suffix[ctx->maxCode] = ctx->firstCode;
    ++ctx->maxCode;
    if (ctx->maxCode >= ctx->maxCodeSize && ctx->maxCodeSize < kMaxCodes) {
      ctx->maxCodeSize *= 2;
      ++ctx->codeSize;
    }
  }
  ctx->oldCode = inCode;
  return ctx->stack[--ctx->stackTop];
}

constexpr int32_t kPassStart[4] = {0, 4, 2, 1};
constexpr int32_t kPassStep[4] = {8, 8, 4, 2};

// Whether a pixel of the image can still land on the screen, the next one
// going to column x of row y: the rest of that row, the rows after it in this
// pass, or the first rows of the passes still to come.
bool LandsOnScreen(int32_t x, int32_t y, int32_t pass, int32_t height, bool interlaced, const GifImage* screen) {
  if (screen->width <= 0 || screen->height <= 0) return false;
  const int32_t rows = std::min(height, screen->height);  // rows that can land
  if (y < rows && x < screen->width) return true;
  if (!interlaced) return y + 1 < rows;
  if (y + kPassStep[pass] < rows) return true;
  for (int32_t later = pass + 1; later < 4; ++later)
    if (kPassStart[later] < rows) return true;
  return false;
}

// Decodes one image's raster into the screen raster from (0, 0). Once no
// further pixel can land on the screen the rest of the image's sub-blocks
// is stepped over undecoded, so the work follows the pixels drawn. False
// when the minimum code size byte is missing or above 11, or the code table
// turned cyclic.
bool GifReadImage(GifContext* ctx, int32_t width, int32_t height, GifImage* image, bool interlaced) {
  uint8_t minimumCodeSize = 0;
  if (!GifReadByte(ctx, &minimumCodeSize) || minimumCodeSize > kMaxMinimumCodeSize) return false;
  GifLzwInit(ctx, minimumCodeSize);
  const int32_t screenWidth = image->width;
  const int32_t screenHeight = image->height;
  bool complete = false;
  int32_t x = 0;
  int32_t y = 0;
  int32_t pass = 0;
  // An image without pixels, or none on the screen, draws nothing.
  bool drawing = width > 0 && height > 0 && LandsOnScreen(0, 0, 0, height, interlaced, image);
  while (drawing && !complete) {
    const int32_t value = GifLzwReadByte(ctx);
    if (value < 0) break;
    if (x < screenWidth && y < screenHeight)
      image->pixels[static_cast<size_t>(y) * static_cast<size_t>(screenWidth) + static_cast<size_t>(x)] =
          static_cast<uint8_t>(value);
    if (++x < width) {
      // Past the screen's right edge: the rest of the row cannot land.
      if (x == screenWidth) drawing = LandsOnScreen(x, y, pass, height, interlaced, image);
      continue;
    }
    x = 0;
    if (!interlaced) {
      complete = ++y >= height;
    } else {
      y += kPassStep[pass];
      while (y >= height && !complete) {
        if (++pass > 3)
          complete = true;
        else
          y = kPassStart[pass];
      }
    }
    if (!complete) drawing = LandsOnScreen(x, y, pass, height, interlaced, image);
  }
  if (!drawing) {
    // The codes left cannot change the picture: their sub-blocks are stepped
    // over up to the terminator, unless the code reader has met it already.
    if (!ctx->done) GifSkipSubBlocks(ctx);
    return !ctx->broken;
  }
  // A complete image still has its end code (and the sub-block terminator)
  // to be read. After an early end there is nothing of the image left to
  // read, and reading on would take the next block's bytes as sub-blocks.
  if (complete && !ctx->broken) GifLzwReadByte(ctx);
  return !ctx->broken;
}

void GifDoExtension(GifContext* ctx) { GifSkipSubBlocks(ctx); }

bool ReadStream(GifContext* ctx, GifImagePtr* out) {
  uint8_t header[6];
  if (!GifRead(ctx, header, 6) || std::memcmp(header, "GIF", 3) != 0) return false;
  if (std::memcmp(header + 3, "87a", 3) != 0 && std::memcmp(header + 3, "89a", 3) != 0) return false;

  uint8_t screen[7];
  if (!GifRead(ctx, screen, 7)) return false;
  auto* record = static_cast<GifImage*>(std::calloc(1, sizeof(GifImage)));
  if (record == nullptr) return false;
  out->reset(record);
  record->width = static_cast<int32_t>(LoadLe16(screen));
  record->height = static_cast<int32_t>(LoadLe16(screen + 2));
  if ((screen[4] & 0x80) != 0 && !GifReadColorMap(ctx, 2 << (screen[4] & 7), record)) return false;
  // The screen becomes a 24-bit image: one whose store could not be made is
  // refused before its raster is. (A screen of width or height 0 is read and
  // refused after the image is made.)
  if (record->width > 0 && record->height > 0 && !StoreFits(record->width, record->height, 24)) return false;
  const size_t rasterBytes = static_cast<size_t>(record->width) * static_cast<size_t>(record->height);
  if (rasterBytes > 0) {
    record->pixels = static_cast<uint8_t*>(std::calloc(rasterBytes, 1));
    if (record->pixels == nullptr) return false;
  }

  bool decoded = false;
  uint8_t introducer = 0;
  if (!GifReadByte(ctx, &introducer)) return false;
  for (;;) {
    if (introducer == ';') break;
    if (introducer == '!') {
      uint8_t label = 0;
      if (!GifReadByte(ctx, &label)) return false;
      GifDoExtension(ctx);
    } else if (introducer == ',') {
      uint8_t descriptor[9];
      if (!GifRead(ctx, descriptor, 9)) return false;
      const uint8_t flags = descriptor[8];
      if ((flags & 0x80) != 0 && !GifReadColorMap(ctx, 1 << ((flags & 7) + 1), record)) return false;
      const auto width = static_cast<int32_t>(LoadLe16(descriptor + 4));
      const auto height = static_cast<int32_t>(LoadLe16(descriptor + 6));
      if (!GifReadImage(ctx, width, height, record, (flags & 0x40) != 0)) return false;
      // Every image read to its end counts, also one whose codes end early;
      // an image without pixels does not make a picture of the stream.
      if (width > 0 && height > 0) decoded = true;
    }
    if (!GifReadByte(ctx, &introducer)) break;
  }
  return decoded;
}

}  // namespace

bool ReadGif(FILE* file, GifImagePtr* out, const uint8_t* data, size_t length) {
  out->reset();
  std::unique_ptr<GifContext> ctx(new (std::nothrow) GifContext());
  if (ctx == nullptr) return false;
  if (file != nullptr) {
    ctx->isFile = true;
    ctx->file = file;
  } else if (data != nullptr && length > 0) {
    ctx->isMemory = true;
    ctx->base = data;
    ctx->cursor = data;
    ctx->end = data + length;
  }
  return ReadStream(ctx.get(), out);
}
