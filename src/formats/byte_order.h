// Unaligned 16-, 32- and 64-bit reads of a fixed byte order from a byte
// buffer. The caller checks that the bytes are there.
#pragma once

#include <cstdint>

// Big-endian (network order): JPEG 2000 marker segments and boxes, WSQ.
[[nodiscard]] inline uint16_t LoadBe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
[[nodiscard]] inline uint32_t LoadBe32(const uint8_t* p) {
  return static_cast<uint32_t>(LoadBe16(p)) << 16 | LoadBe16(p + 2);
}
[[nodiscard]] inline uint64_t LoadBe64(const uint8_t* p) {
  return static_cast<uint64_t>(LoadBe32(p)) << 32 | LoadBe32(p + 4);
}

// Little-endian: the Windows bitmap headers, GIF.
[[nodiscard]] inline uint16_t LoadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
[[nodiscard]] inline uint32_t LoadLe32(const uint8_t* p) {
  return LoadLe16(p) | static_cast<uint32_t>(LoadLe16(p + 2)) << 16;
}
