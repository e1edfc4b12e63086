// Helpers of the JPEG 2000 tests: test images, the peer tools
// (opj_decompress, opj_dump, Pillow) and a code-stream walker; folders and
// files from tests/support/test_files.h.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "src/image/dib_image.h"
#include "tests/support/address_limit.h"
#include "tests/support/peer_decode.h"
#include "tests/support/test_files.h"

namespace jp2test {

using orvtest::HaveTool;
using orvtest::MaxDifference;
using orvtest::Pnm;
using orvtest::ReadPnm;
using orvtest::TopDown;
using orvtest::ReadBytes;
using orvtest::TempDir;
using orvtest::WriteBytes;

// Top-down pixels of width x height (grey or R, G, B) with some texture:
// smooth gradients plus a fine pattern, so lossy coding has work to do.
inline std::vector<uint8_t> TestPixels(int width, int height, int channels) {
  std::vector<uint8_t> p(static_cast<size_t>(width) * height * channels);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c)
        p[(static_cast<size_t>(y) * width + x) * channels + c] =
            static_cast<uint8_t>((x * (c + 1) + y * (3 - c) + ((x * 7 + y * 13) % 23) * 3) & 0xFF);
  return p;
}

// An image loaded from top-down grey or R, G, B pixels.
inline void LoadTopDown(CDibImage* image, const std::vector<uint8_t>& pixels, int width, int height, int channels) {
  if (channels == 1) {
    image->LoadPixels(pixels.data(), width, height, 8, 1);
    return;
  }
  std::vector<uint8_t> bgr(pixels);
  for (size_t i = 0; i + 2 < bgr.size(); i += 3) std::swap(bgr[i], bgr[i + 2]);
  image->LoadPixels(bgr.data(), width, height, 24, 1);
}

// Pillow together with numpy, which the comparisons use.
inline bool HavePillow() {
  static const bool have = orvtest::RunQuiet("/usr/bin/python3 -c 'import PIL, numpy'");
  return have;
}

// Runs a shell command; its output goes to outputPath (or nowhere).
inline int RunTool(const std::string& command, const std::string& outputPath = "/dev/null") {
  return std::system((command + " >" + outputPath + " 2>&1").c_str());
}

// Decodes a file with opj_decompress into a PGM/PPM.
inline bool DecodeWithOpenJpeg(const std::string& file, const TempDir& dir, int channels, Pnm* out) {
  const std::string decoded = dir.File(channels == 1 ? "peer.pgm" : "peer.ppm");
  if (RunTool("opj_decompress -i " + file + " -o " + decoded) != 0) return false;
  return ReadPnm(decoded, out);
}

// Decodes a file with Pillow into raw bytes (mode L or RGB).
inline bool DecodeWithPillow(const std::string& file, const TempDir& dir, std::vector<uint8_t>* out) {
  const std::string raw = dir.File("pillow.raw");
  const std::string script = "from PIL import Image; open('" + raw + "','wb').write(Image.open('" + file +
                             "').tobytes())";
  if (RunTool("/usr/bin/python3 -c \"" + script + "\"") != 0) return false;
  *out = ReadBytes(raw);
  return true;
}

// Pseudo-random pixels: coding cannot shrink them, so lossy writes meet
// their byte budgets.
inline std::vector<uint8_t> NoisePixels(int width, int height, int channels) {
  std::vector<uint8_t> p(static_cast<size_t>(width) * height * channels);
  uint32_t state = 12345;
  for (uint8_t& v : p) {
    state = state * 1103515245u + 12345u;
    v = static_cast<uint8_t>(state >> 23);
  }
  return p;
}

// Main-header segments of a code stream: marker code (0xFF4F ...) and the
// offset of the marker in the file.
struct Marker {
  uint16_t code;
  size_t offset;
  size_t bytes;  // marker included
};

inline std::vector<Marker> MainHeaderMarkers(const std::vector<uint8_t>& file, size_t start) {
  std::vector<Marker> markers{{0xFF4F, start, 2}};
  size_t pos = start + 2;
  while (pos + 4 <= file.size() && file[pos] == 0xFF && file[pos + 1] != 0x90) {
    const size_t length = static_cast<size_t>(file[pos + 2] << 8 | file[pos + 3]);
    markers.push_back({static_cast<uint16_t>(0xFF00 | file[pos + 1]), pos, length + 2});
    pos += length + 2;
  }
  return markers;
}

// How often a byte string occurs in data.
inline int CountOf(const std::vector<uint8_t>& data, const std::string& text) {
  int count = 0;
  for (auto it = data.begin(); (it = std::search(it, data.end(), text.begin(), text.end())) != data.end(); ++it)
    ++count;
  return count;
}

inline std::string CorpusDir() { return orvtest::CorpusDir() + "/jpeg2000"; }
inline bool HaveCorpus() { return std::filesystem::is_directory(CorpusDir()); }

}  // namespace jp2test
