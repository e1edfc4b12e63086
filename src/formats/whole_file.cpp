/*
 * Gathers a stream into a vector in 64 KiB chunks.
 */
#include "src/formats/whole_file.h"

bool ReadWholeFile(FILE* file, std::vector<uint8_t>* bytes) {
  bytes->clear();
  uint8_t chunk[1 << 16];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    // The size never passes the cap, so this subtraction cannot wrap.
    if (n > kMaxWholeFileBytes - bytes->size()) return false;
    bytes->insert(bytes->end(), chunk, chunk + n);
  }
  return std::ferror(file) == 0 && !bytes->empty();
}
