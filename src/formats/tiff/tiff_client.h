// libtiff client layer: the I/O procedures libtiff reads a TIFF through,
// over the caller's file descriptor or over a block in memory.
#pragma once

#include <tiffio.h>

#include <cstdint>

// The client data of one open TIFF. Allocated zeroed by the openers and
// freed by the close procedure when the TIFF is closed (TIFFClose).
struct TiffClientRecord {
  uint8_t isFile;    // 1: reads go to fd
  uint8_t isMemory;  // 1: reads come from base..end
  int32_t fd;        // borrowed: never closed here
  const uint8_t* base;
  const uint8_t* cursor;
  const uint8_t* end;  // base + size
  int64_t size;
};

// Opens a TIFF over a memory block the caller keeps alive until TIFFClose.
// Reads never go past data + size; writes fail. Null when libtiff cannot
// read the header and first directory.
TIFF* TiffMemoryOpen(const uint8_t* data, uint32_t size, const char* mode);
// Opens a TIFF over an open descriptor positioned at the TIFF's first byte.
// TIFFClose leaves the descriptor open. Null on failure.
TIFF* TiffDescriptorOpen(int32_t fd, const char* name, const char* mode);

// The procedures given to TIFFClientOpen.
tmsize_t TiffClientRead(thandle_t record, void* buffer, tmsize_t count) noexcept;
tmsize_t TiffClientWrite(thandle_t record, void* buffer, tmsize_t count) noexcept;
toff_t TiffClientSeek(thandle_t record, toff_t offset, int whence) noexcept;
toff_t TiffClientSize(thandle_t record) noexcept;
int TiffClientClose(thandle_t record) noexcept;
