// Pixels to compare with a peer's decode: an image's rows top-down, binary
// PGM/PPM files as the peer tools write them, and the largest difference.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "src/image/dib_image.h"

namespace orvtest {

// The image's rows top-down, packed (width x bytes per pixel each), in the
// stored byte order.
inline std::vector<uint8_t> TopDownRows(const CDibImage& image) {
  const int32_t width = image.GetWidth();
  const int32_t height = image.GetHeight();
  const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(BytesPerPixel(image.GetBitCount()));
  std::vector<uint8_t> rows(rowBytes * static_cast<size_t>(height));
  if (image.bits == nullptr) return {};
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* from = image.bits + static_cast<size_t>(height - 1 - y) * static_cast<size_t>(image.Stride());
    std::copy(from, from + rowBytes, rows.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(y) * rowBytes));
  }
  return rows;
}

// The image's pixels top-down with the bytes of each pixel reversed: grey,
// or R, G, B from 24 bits, as a peer decodes them.
inline std::vector<uint8_t> TopDown(const CDibImage& image) {
  const int width = image.GetWidth(), height = image.GetHeight();
  const int n = image.GetBitCount() / 8;
  std::vector<uint8_t> out;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = image.bits + static_cast<size_t>(height - 1 - y) * image.Stride();
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < n; ++c) out.push_back(row[x * n + (n - 1 - c)]);
  }
  return out;
}

// A binary PGM or PPM (maxval 255): width, height, channels, pixels.
struct Pnm {
  int width = 0, height = 0, channels = 0;
  std::vector<uint8_t> pixels;
};

inline bool ReadPnm(const std::string& path, Pnm* out) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int fields[3] = {0, 0, 0};
  in >> magic;
  for (int& field : fields) {
    while (in >> std::ws && in.peek() == '#') in.ignore(1 << 20, '\n');  // comment lines
    in >> field;
  }
  out->width = fields[0];
  out->height = fields[1];
  const int maxval = fields[2];
  if (!in || (magic != "P5" && magic != "P6") || maxval != 255) return false;
  in.get();
  out->channels = magic == "P5" ? 1 : 3;
  out->pixels.resize(static_cast<size_t>(out->width) * out->height * out->channels);
  in.read(reinterpret_cast<char*>(out->pixels.data()), static_cast<std::streamsize>(out->pixels.size()));
  return static_cast<size_t>(in.gcount()) == out->pixels.size();
}

// Largest absolute difference of two byte vectors; 256 when their sizes
// differ.
inline int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size()) return 256;
  int worst = 0;
  for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int{a[i]} - int{b[i]}));
  return worst;
}

}  // namespace orvtest
