// Helpers of the reader tests: decoding with peer tools (Pillow through
// /usr/bin/python3, tiffcp); folders and files from tests/support/test_files.h.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "src/image/dib_image.h"
#include "tests/support/peer_decode.h"
#include "tests/support/test_files.h"

namespace peers {

using orvtest::HavePillow;
using orvtest::ReadBytes;
using orvtest::RunQuiet;
using orvtest::TempDir;
using orvtest::TopDownRows;
using orvtest::WriteBytes;

// Runs a Python script (written into dir) with /usr/bin/python3 and the
// given arguments; true when it exits with 0.
inline bool RunPython(const std::string& script, const TempDir& dir, const std::vector<std::string>& args) {
  const std::filesystem::path path = dir / "script.py";
  std::ofstream(path) << script;
  std::string command = "/usr/bin/python3 '" + path.string() + "'";
  for (const std::string& arg : args) command += " '" + arg + "'";
  return RunQuiet(command);
}

inline bool HaveTiffcp() {
  static const bool have = orvtest::HaveTool("tiffcp");
  return have;
}

inline bool HaveTiffinfo() {
  static const bool have = orvtest::HaveTool("tiffinfo");
  return have;
}

// What Pillow makes of the first (or last) frame of a file: its mode and size, its
// own samples (palette indices for mode P) and the image converted to RGB.
struct PeerImage {
  bool ok = false;
  std::string mode;
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> raw;
  std::vector<uint8_t> rgb;
};

inline PeerImage DecodeWithPillow(const std::filesystem::path& file, const TempDir& scratch, bool lastFrame = false) {
  PeerImage peer;
  const std::filesystem::path meta = scratch / "pillow-meta.txt";
  const std::filesystem::path raw = scratch / "pillow-raw.bin";
  const std::filesystem::path rgb = scratch / "pillow-rgb.bin";
  const std::string script =
      "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
      "if sys.argv[5] == '1': im.seek(im.n_frames - 1)\n"
      "im.load()\n"
      "open(sys.argv[3], 'wb').write(im.tobytes())\n"
      "open(sys.argv[4], 'wb').write(im.convert('RGB').tobytes())\n"
      "open(sys.argv[2], 'w').write('%s %d %d' % (im.mode, im.size[0], im.size[1]))\n";
  std::error_code ec;
  std::filesystem::remove(meta, ec);
  if (!RunPython(script, scratch, {file.string(), meta.string(), raw.string(), rgb.string(), lastFrame ? "1" : "0"}))
    return peer;
  std::ifstream in(meta);
  if (!(in >> peer.mode >> peer.width >> peer.height)) return peer;
  peer.raw = ReadBytes(raw);
  peer.rgb = ReadBytes(rgb);
  peer.ok = true;
  return peer;
}

// R, G, B rows as B, G, R (and back).
inline std::vector<uint8_t> SwapRedBlue(std::vector<uint8_t> rgb) {
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) std::swap(rgb[i], rgb[i + 2]);
  return rgb;
}

}  // namespace peers
