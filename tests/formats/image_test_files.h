// Helpers of the reader and writer tests: the bytes of a memory writer and a
// test picture (handles and blobs: tests/support/test_image.h; files,
// folders and peer tools: tests/support/test_files.h).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "include/orvimage.h"
#include "tests/support/test_files.h"
#include "tests/support/test_image.h"

namespace orvtest {

// The bytes of a memory writer of CDibImage: write(&buffer, &size) must
// return 1; its std::malloc block is freed.
template <typename Write>
std::vector<uint8_t> WrittenBytes(Write&& write) {
  uint8_t* buffer = nullptr;
  int32_t size = 0;
  const int32_t result = write(&buffer, &size);
  std::vector<uint8_t> bytes;
  if (result == 1 && buffer != nullptr && size > 0) bytes.assign(buffer, buffer + size);
  std::free(buffer);
  return bytes;
}

// Smooth picture-like pixels (top-down, R, G, B for 3 channels): gradients
// folded into triangle waves plus a faint checker, so that JPEG errors stay
// small and comparable.
inline std::vector<uint8_t> TestPicture(int width, int height, int channels) {
  std::vector<uint8_t> p(static_cast<size_t>(width) * height * channels);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c) {
        const int t = (x * (3 + c) + y * (5 - c) + 60 * c) % 480;
        const int wave = t < 240 ? t : 479 - t;
        p[(static_cast<size_t>(y) * width + x) * channels + c] =
            static_cast<uint8_t>(wave + ((x / 8 + y / 8) % 2) * 12);
      }
  return p;
}

}  // namespace orvtest
