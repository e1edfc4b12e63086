// Descriptor-level file I/O: the C runtime's _read/_write/_lseek/_fstat on
// Windows, POSIX read/write/lseek/fstat elsewhere. Used by the TIFF client
// layer, which reads the caller's open FILE through its descriptor.
#pragma once

#include <cstdint>
#include <cstdio>

#if defined(_WIN32)
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#else
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#endif

// The descriptor behind an open stream, -1 when there is none.
inline int FileDescriptorOf(FILE* file) {
#if defined(_WIN32)
  return _fileno(file);
#else
  return fileno(file);
#endif
}

// Bytes read, 0 at the end, -1 on an error.
inline int64_t DescriptorRead(int fd, void* buffer, int64_t count) {
  if (count < 0) return -1;
#if defined(_WIN32)
  return _read(fd, buffer, static_cast<unsigned>(count > 0x7FFFFFFF ? 0x7FFFFFFF : count));
#else
  return read(fd, buffer, static_cast<size_t>(count));
#endif
}

inline int64_t DescriptorWrite(int fd, const void* buffer, int64_t count) {
  if (count < 0) return -1;
#if defined(_WIN32)
  return _write(fd, buffer, static_cast<unsigned>(count > 0x7FFFFFFF ? 0x7FFFFFFF : count));
#else
  return write(fd, buffer, static_cast<size_t>(count));
#endif
}

// The new position from the start of the file, -1 on an error.
inline int64_t DescriptorSeek(int fd, int64_t offset, int whence) {
#if defined(_WIN32)
  return _lseeki64(fd, offset, whence);
#else
  return lseek(fd, static_cast<off_t>(offset), whence);
#endif
}

// The file's length in bytes, 0 when it cannot be told.
inline int64_t DescriptorSize(int fd) {
#if defined(_WIN32)
  struct _stat64 info;
  return _fstat64(fd, &info) == 0 ? info.st_size : 0;
#else
  struct stat info;
  return fstat(fd, &info) == 0 ? static_cast<int64_t>(info.st_size) : 0;
#endif
}
