/*
 * Lets libtiff read a TIFF from a borrowed descriptor or from a block in memory. Both openers fill
 * a zeroed record and hand it through OpenRecord to TIFFClientOpen, which passes it back to the
 * procedures as their handle. The read, write, seek and size procedures test isFile first; for
 * memory, reads advance the cursor and seeks move it within base..end. The record lives until
 * TiffClientClose, or until OpenRecord frees it after a failed open.
 */
#include "src/formats/tiff_client.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "src/platform/file_descriptor.h"

namespace {

TiffClientRecord* RecordOf(thandle_t handle) { return static_cast<TiffClientRecord*>(handle); }

// Nothing is mapped, so libtiff reads everything through TiffClientRead.
int TiffClientMap(thandle_t, void**, toff_t*) noexcept { return 0; }
void TiffClientUnmap(thandle_t, void*, toff_t) noexcept {}

// libtiff reports only through its return values: its default handlers
// would print to stderr. Installed once, before the first open.
void InstallSilentHandlers() {
  // A function-local static runs its initialiser once, even when threads race to it. The handlers
  // are global to the process, so other uses of libtiff in it go silent too.
  static const bool installed = [] {
    TIFFSetErrorHandler(nullptr);
    TIFFSetErrorHandlerExt(nullptr);
    TIFFSetWarningHandler(nullptr);
    TIFFSetWarningHandlerExt(nullptr);
    return true;
  }();
  (void)installed;
}

TIFF* OpenRecord(TiffClientRecord* record, const char* name, const char* mode) {
  InstallSilentHandlers();
  TIFF* tif = TIFFClientOpen(name, mode, record, TiffClientRead, TiffClientWrite, TiffClientSeek, TiffClientClose,
                             TiffClientSize, TiffClientMap, TiffClientUnmap);
  // A failed open never calls the close procedure, so the record is ours.
  if (tif == nullptr) std::free(record);
  return tif;
}

}  // namespace

TIFF* TiffMemoryOpen(const uint8_t* data, uint32_t size, const char* mode) {
  if (data == nullptr) return nullptr;
  auto* record = static_cast<TiffClientRecord*>(std::calloc(1, sizeof(TiffClientRecord)));
  if (record == nullptr) return nullptr;
  // isFile stays 0 from calloc, which sends the procedures to their memory branch.
  record->isMemory = 1;
  record->base = data;
  record->cursor = data;
  record->end = data + size;
  record->size = size;
  return OpenRecord(record, "MEMBUF", mode);
}

TIFF* TiffDescriptorOpen(int32_t fd, const char* name, const char* mode) {
  auto* record = static_cast<TiffClientRecord*>(std::calloc(1, sizeof(TiffClientRecord)));
  if (record == nullptr) return nullptr;
  record->isFile = 1;
  record->fd = fd;
  return OpenRecord(record, name != nullptr ? name : "", mode);
}

tmsize_t TiffClientRead(thandle_t handle, void* buffer, tmsize_t count) noexcept {
  TiffClientRecord* record = RecordOf(handle);
  if (record->isFile != 0) return static_cast<tmsize_t>(DescriptorRead(record->fd, buffer, count));
  if (record->isMemory == 0) return -1;
  // With 10 bytes left, a request for 16 copies 10 and the next one returns 0, as at the end of a
  // file.
  const tmsize_t available = record->end - record->cursor;
  const tmsize_t n = count < available ? count : available;
  if (n < 1) return 0;
  std::memcpy(buffer, record->cursor, static_cast<size_t>(n));
  record->cursor += n;
  return n;
}

tmsize_t TiffClientWrite(thandle_t handle, void* buffer, tmsize_t count) noexcept {
  TiffClientRecord* record = RecordOf(handle);
  if (record->isFile != 0) return static_cast<tmsize_t>(DescriptorWrite(record->fd, buffer, count));
  return -1;
}

toff_t TiffClientSeek(thandle_t handle, toff_t offset, int whence) noexcept {
  TiffClientRecord* record = RecordOf(handle);
  if (record->isFile != 0)
    return static_cast<toff_t>(DescriptorSeek(record->fd, static_cast<int64_t>(offset), whence));
  if (record->isMemory == 0) return static_cast<toff_t>(-1);
  int64_t from = 0;
  switch (whence) {
    case SEEK_SET:
      from = 0;
      break;
    case SEEK_CUR:
      from = record->cursor - record->base;
      break;
    case SEEK_END:
      from = record->size;
      break;
    default:
      return static_cast<toff_t>(-1);
  }
  // Offsets relative to the cursor or the end arrive as two's complement.
  const auto delta = static_cast<int64_t>(offset);
  // from lies in 0..size, so neither bound can overflow. With size 100 and the cursor at 40,
  // SEEK_CUR accepts -40..60, and 60 lands on end, where reads return 0. A refused seek leaves the
  // cursor where it was.
  if (delta < -from || delta > record->size - from) return static_cast<toff_t>(-1);
  record->cursor = record->base + (from + delta);
  return static_cast<toff_t>(from + delta);
}

toff_t TiffClientSize(thandle_t handle) noexcept {
  TiffClientRecord* record = RecordOf(handle);
  if (record->isFile != 0) return static_cast<toff_t>(DescriptorSize(record->fd));
  return static_cast<toff_t>(record->size);
}

// Frees the record alone; the descriptor or memory block stays with the caller.
int TiffClientClose(thandle_t handle) noexcept {
  std::free(handle);
  return 0;
}
