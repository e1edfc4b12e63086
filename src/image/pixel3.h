// The three-byte pixel of the token kernels: bytes 0, 1, 2 (B, G, R for the
// library's 24-bit images), packed without padding so that an array of them
// has the layout of a packed 24-bit row.
#pragma once

#include <cstdint>

struct Pixel3 {
  uint8_t byte0 = 0;
  uint8_t byte1 = 0;
  uint8_t byte2 = 0;

  // Byte k becomes the integer part of v[k]. The kernels produce values from
  // 0 to 255 only; anything outside (or not a number) is clamped so that the
  // conversion is always defined.
  void FromFloats(const float v[3]) {
    byte0 = ToByte(v[0]);
    byte1 = ToByte(v[1]);
    byte2 = ToByte(v[2]);
  }

 private:
  static uint8_t ToByte(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return static_cast<uint8_t>(v);
  }
};

static_assert(sizeof(Pixel3) == 3, "Pixel3 is three packed bytes");
