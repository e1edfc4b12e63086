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
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "src/image/dib_image.h"
#include "tests/support/address_limit.h"
#include "tests/support/test_files.h"

namespace jp2test {

using orvtest::HaveTool;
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

// The image's pixels as top-down grey or R, G, B bytes.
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

// Pillow together with numpy, which the comparisons use.
inline bool HavePillow() {
  static const bool have = orvtest::RunQuiet("/usr/bin/python3 -c 'import PIL, numpy'");
  return have;
}

// Runs a shell command; its output goes to outputPath (or nowhere).
inline int RunTool(const std::string& command, const std::string& outputPath = "/dev/null") {
  return std::system((command + " >" + outputPath + " 2>&1").c_str());
}

// Reads a binary PGM or PPM (maxval 255): width, height, channels, pixels.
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

// Largest absolute difference of two byte vectors of equal size.
inline int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size()) return 256;
  int worst = 0;
  for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int{a[i]} - int{b[i]}));
  return worst;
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
