// The 4000 x 3000 test picture of the benchmarks, grey (1 channel) or colour
// (3 channels), made once.
#pragma once

#include <cstdint>
#include <vector>

#include "include/orvimage.h"

constexpr int kPhotoWidth = 4000;
constexpr int kPhotoHeight = 3000;

inline const std::vector<uint8_t>& PhotoPixels(int channels) {
  static const auto make = [](int ch) {
    std::vector<uint8_t> p(static_cast<size_t>(kPhotoWidth) * kPhotoHeight * ch);
    for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
    return p;
  };
  static const std::vector<uint8_t> grey = make(1);
  static const std::vector<uint8_t> colour = make(3);
  return channels == 1 ? grey : colour;
}

// An image handle holding the given top-down pixels (8 or 24 bits) for the
// length of a benchmark.
struct LoadedImage {
  HandleRecord* h = nullptr;
  LoadedImage(const std::vector<uint8_t>& pixels, int width, int height, int bitCount) {
    OrvCreateImageHandle(&h);
    OrvLoadRaw(h, pixels.data(), width, height, bitCount);
  }
  ~LoadedImage() { OrvDestroyImageHandle(h); }
  LoadedImage(const LoadedImage&) = delete;
  LoadedImage& operator=(const LoadedImage&) = delete;
};
