// 1- and 4-bit images for the drawing tests: made as BMP files here and read
// through OrvReadImageMemory, with the colour every pixel must show. The
// widths cover rows shorter than a DWORD and rows wider than 32 pixels,
// whose stored stride (width bytes) differs from a DIB's.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "include/orvimage.h"

struct LowDepthCase {
  int32_t bitCount;
  int32_t width;
};

// 1 bit at widths 1 to 9 and 33, 4 bits at widths 1 to 9.
inline std::vector<LowDepthCase> LowDepthCases() {
  std::vector<LowDepthCase> cases;
  for (int32_t w = 1; w <= 9; ++w) cases.push_back({1, w});
  cases.push_back({1, 33});
  for (int32_t w = 1; w <= 9; ++w) cases.push_back({4, w});
  return cases;
}

constexpr int32_t kLowDepthHeight = 3;

// Colour index of pixel (x, y), y from the top: neighbouring rows and
// columns differ, so a shifted row or column shows.
inline uint32_t LowDepthIndex(int32_t bitCount, int32_t x, int32_t y) {
  const uint32_t colours = 1u << bitCount;
  return static_cast<uint32_t>(x * 3 + y * 5 + x / 8) % colours;
}

// R, G, B of table entry i: distinct and never black.
inline std::array<uint8_t, 3> LowDepthColour(uint32_t i) {
  return {static_cast<uint8_t>(200 - 9 * i), static_cast<uint8_t>(20 + 13 * i), static_cast<uint8_t>(90 + 5 * i)};
}

// The BMP file of the case: bottom-up rows padded to four bytes, the
// colour table of LowDepthColour.
inline std::vector<uint8_t> LowDepthBmp(const LowDepthCase& c) {
  const uint32_t colours = 1u << c.bitCount;
  const size_t rowBytes = (static_cast<size_t>(c.width) * static_cast<size_t>(c.bitCount) + 31) / 32 * 4;
  const size_t offBits = 54 + 4 * colours;
  std::vector<uint8_t> b(offBits + rowBytes * kLowDepthHeight, 0);
  const auto put32 = [&b](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, static_cast<uint32_t>(b.size()));
  put32(10, static_cast<uint32_t>(offBits));
  put32(14, 40);
  put32(18, static_cast<uint32_t>(c.width));
  put32(22, kLowDepthHeight);
  b[26] = 1;
  b[28] = static_cast<uint8_t>(c.bitCount);
  for (uint32_t i = 0; i < colours; ++i) {
    const std::array<uint8_t, 3> rgb = LowDepthColour(i);
    b[54 + 4 * i] = rgb[2];
    b[55 + 4 * i] = rgb[1];
    b[56 + 4 * i] = rgb[0];
  }
  const int32_t perByte = 8 / c.bitCount;
  for (int32_t y = 0; y < kLowDepthHeight; ++y) {
    uint8_t* row = &b[offBits + static_cast<size_t>(kLowDepthHeight - 1 - y) * rowBytes];
    for (int32_t x = 0; x < c.width; ++x) {
      const int shift = 8 - c.bitCount * (x % perByte + 1);
      row[x / perByte] = static_cast<uint8_t>(row[x / perByte] | LowDepthIndex(c.bitCount, x, y) << shift);
    }
  }
  return b;
}

// Reads the case's image into h; StatusOk on success.
inline uint32_t LoadLowDepth(HandleRecord* h, const LowDepthCase& c) {
  const std::vector<uint8_t> file = LowDepthBmp(c);
  const DataBlob blob{static_cast<int32_t>(file.size()), const_cast<uint8_t*>(file.data())};
  return OrvReadImageMemory(h, &blob);
}
