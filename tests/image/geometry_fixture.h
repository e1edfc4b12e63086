// Image handles filled from a pixel function, and their pixels read back,
// for the derived-image and drawing tests.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "include/orvimage.h"
#include "src/api/export_frame.h"
#include "src/image/dib_image.h"
#include "tests/support/test_image.h"

using Rgb = std::array<uint8_t, 3>;

// An image handle destroyed at the end of the scope, with its image.
struct ImageHandle : orvtest::Handle {
  CDibImage* image() const { return ImageOf(h); }
};

// Top-down pixels of an image: R, G, B for 24 bits, the stored index for 8.
struct Pixels {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitCount = 0;
  std::vector<uint8_t> data;
  Rgb At(int32_t x, int32_t y) const {
    const size_t i = static_cast<size_t>(y) * width + x;
    if (bitCount == 8) return {data[i], data[i], data[i]};
    return {data[3 * i], data[3 * i + 1], data[3 * i + 2]};
  }
  uint8_t IndexAt(int32_t x, int32_t y) const { return data[static_cast<size_t>(y) * width + x]; }
};

// Top-down packed rows of colour(x, y): R, G, B (or B, G, R with bgr) for 24
// bits, the first byte of the colour for 8 bits.
inline std::vector<uint8_t> PatternRows(int32_t width, int32_t height, int32_t bitCount,
                                        const std::function<Rgb(int32_t, int32_t)>& colour, bool bgr = false) {
  std::vector<uint8_t> rows;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const Rgb c = colour(x, y);
      if (bitCount == 8) {
        rows.push_back(c[0]);
      } else if (bgr) {
        rows.insert(rows.end(), {c[2], c[1], c[0]});
      } else {
        rows.insert(rows.end(), c.begin(), c.end());
      }
    }
  return rows;
}

// Loads width x height pixels of colour(x, y) (24 bits) or of the first byte
// of it (8 bits, grey ramp) into h.
inline void LoadPattern(HandleRecord* h, int32_t width, int32_t height, int32_t bitCount,
                        const std::function<Rgb(int32_t, int32_t)>& colour) {
  const std::vector<uint8_t> raw = PatternRows(width, height, bitCount, colour);
  ASSERT_EQ(OrvLoadRaw(h, raw.data(), width, height, bitCount), StatusOk);
}

// A pattern whose pixels differ in every channel from their neighbours.
inline Rgb Ramp(int32_t x, int32_t y) {
  return {static_cast<uint8_t>(x * 7 + y * 3), static_cast<uint8_t>(x * 5 + y * 11 + 40),
          static_cast<uint8_t>(x * 13 + y * 2 + 90)};
}

inline Pixels ReadPixels(HandleRecord* h) {
  Pixels p;
  uint32_t w = 0, ht = 0, bits = 0;
  EXPECT_EQ(OrvGetImageWidth(h, &w), StatusOk);
  EXPECT_EQ(OrvGetImageHeight(h, &ht), StatusOk);
  EXPECT_EQ(OrvGetImageBitCount(h, &bits), StatusOk);
  p.width = static_cast<int32_t>(w);
  p.height = static_cast<int32_t>(ht);
  p.bitCount = static_cast<int32_t>(bits);
  DataBlob blob{0, nullptr};
  if (OrvGetImageBuffer(h, &blob) == StatusOk) {
    p.data.assign(blob.data, blob.data + blob.length);
    OrvBlobRelease(&blob);
  }
  return p;
}

inline bool SamePixels(const Pixels& a, const Pixels& b) {
  return a.width == b.width && a.height == b.height && a.bitCount == b.bitCount && a.data == b.data;
}
