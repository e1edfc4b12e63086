// POSIX calls of the tests that the Windows C library lacks.
#pragma once

#if defined(_WIN32)
#include <direct.h>
#include <io.h>

#include <cstring>

// Replaces the trailing XXXXXX of pattern and makes that folder; pattern, or
// NULL on failure.
inline char* mkdtemp(char* pattern) {
  if (_mktemp_s(pattern, std::strlen(pattern) + 1) != 0) return nullptr;
  return _mkdir(pattern) == 0 ? pattern : nullptr;
}
#endif
