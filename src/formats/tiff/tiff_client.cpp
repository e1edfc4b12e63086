#include "src/formats/tiff/tiff_client.h"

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
  static const bool installed = [] {
    TIFFSetErrorHandler(nullptr);
    TIFFSetErrorHandlerExt(nullptr);
    TIFFSetWarningHandler(nullptr);
    TIFFSetWarningHandlerExt(nullptr);
    return true;
  }();
  (void)installed;
}

// ---- Bound on the first directory's tag values ---------------------------

// libtiff copies the value of every tag of the first directory while it
// opens a file, before the reader sees any of them; a small file whose tags
// all point at one large blob would make it copy that blob once a tag. The
// values of tags other than the strip and tile arrays (which the reader needs
// and libtiff bounds by the image) may add up to this many bytes.
constexpr uint64_t kMaxTiffTagValueBytes = uint64_t{16} << 20;
// More entries than this are no real directory (libtiff refuses far fewer).
constexpr uint64_t kMaxTiffDirectoryEntries = 65535;

bool ReadAt(TiffClientRecord* record, uint64_t offset, uint8_t* buffer, size_t count) {
  if (TiffClientSeek(record, offset, SEEK_SET) != offset) return false;
  size_t got = 0;
  while (got < count) {
    const tmsize_t n = TiffClientRead(record, buffer + got, static_cast<tmsize_t>(count - got));
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

uint64_t Unsigned(const uint8_t* p, int bytes, bool bigEndian) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(p[bigEndian ? bytes - 1 - i : i]) << (8 * i);
  return v;
}

// Bytes a value of this TIFF field type takes; 0 for unknown types, whose
// values libtiff does not read.
uint64_t FieldTypeBytes(uint64_t type) {
  switch (type) {
    case TIFF_BYTE: case TIFF_ASCII: case TIFF_SBYTE: case TIFF_UNDEFINED:
      return 1;
    case TIFF_SHORT: case TIFF_SSHORT:
      return 2;
    case TIFF_LONG: case TIFF_SLONG: case TIFF_FLOAT: case TIFF_IFD:
      return 4;
    case TIFF_RATIONAL: case TIFF_SRATIONAL: case TIFF_DOUBLE: case TIFF_LONG8: case TIFF_SLONG8: case TIFF_IFD8:
      return 8;
    default:
      return 0;
  }
}

bool IsStripOrTileArray(uint64_t tag) {
  return tag == TIFFTAG_STRIPOFFSETS || tag == TIFFTAG_STRIPBYTECOUNTS || tag == TIFFTAG_TILEOFFSETS ||
         tag == TIFFTAG_TILEBYTECOUNTS;
}

// False when the first directory's tag values that lie in the data add up
// to more than kMaxTiffTagValueBytes (or it has more entries than any real
// directory). Data that is not a TIFF, or whose directory cannot be read,
// passes: libtiff refuses it itself. The record's position is restored.
bool TagValuesFit(TiffClientRecord* record) {
  const toff_t start = TiffClientSeek(record, 0, SEEK_CUR);
  if (start != 0) return true;  // libtiff reads from the start; nothing else is scanned
  const uint64_t size = TiffClientSize(record);
  bool fits = true;
  uint8_t header[16];
  if (ReadAt(record, 0, header, 8) && (header[0] == 'I' || header[0] == 'M') && header[1] == header[0]) {
    const bool be = header[0] == 'M';
    const uint64_t version = Unsigned(header + 2, 2, be);
    const bool big = version == 43;
    uint64_t ifd = 0;
    if (version == 42) {
      ifd = Unsigned(header + 4, 4, be);
    } else if (big && ReadAt(record, 0, header, 16)) {
      ifd = Unsigned(header + 8, 8, be);
    }
    const int countBytes = big ? 8 : 2;
    const size_t entryBytes = big ? 20 : 12;
    const uint64_t inlineBytes = big ? 8 : 4;
    uint8_t count[8];
    if (ifd != 0 && ReadAt(record, ifd, count, static_cast<size_t>(countBytes))) {
      const uint64_t entries = Unsigned(count, countBytes, be);
      fits = entries <= kMaxTiffDirectoryEntries;
      uint64_t total = 0;
      uint8_t entry[20];
      for (uint64_t i = 0; fits && i < entries; ++i) {
        if (!ReadAt(record, ifd + countBytes + i * entryBytes, entry, entryBytes)) break;
        const uint64_t tag = Unsigned(entry, 2, be);
        const uint64_t typeBytes = FieldTypeBytes(Unsigned(entry + 2, 2, be));
        const uint64_t values = Unsigned(entry + 4, big ? 8 : 4, be);
        if (IsStripOrTileArray(tag) || typeBytes == 0 || values > size / typeBytes) continue;
        const uint64_t bytes = values * typeBytes;
        const uint64_t at = Unsigned(entry + (big ? 12 : 8), static_cast<int>(inlineBytes), be);
        // Inline values cost nothing; values beyond the data cannot be copied.
        if (bytes <= inlineBytes || at > size || bytes > size - at) continue;
        total += bytes;
        fits = total <= kMaxTiffTagValueBytes;
      }
    }
  }
  TiffClientSeek(record, start, SEEK_SET);
  return fits;
}

TIFF* OpenRecord(TiffClientRecord* record, const char* name, const char* mode) {
  InstallSilentHandlers();
  if (mode[0] == 'r' && !TagValuesFit(record)) {
    std::free(record);
    return nullptr;
  }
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
  if (delta < -from || delta > record->size - from) return static_cast<toff_t>(-1);
  record->cursor = record->base + (from + delta);
  return static_cast<toff_t>(from + delta);
}

toff_t TiffClientSize(thandle_t handle) noexcept {
  TiffClientRecord* record = RecordOf(handle);
  if (record->isFile != 0) return static_cast<toff_t>(DescriptorSize(record->fd));
  return static_cast<toff_t>(record->size);
}

int TiffClientClose(thandle_t handle) noexcept {
  std::free(handle);
  return 0;
}
