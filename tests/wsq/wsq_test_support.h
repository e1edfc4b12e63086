// Helpers of the WSQ tests: test images, encoding and decoding through the
// kit, and a splitter of streams into their marker segments.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "src/formats/wsq/wsq.h"
#include "tests/support/peer_decode.h"
#include "tests/support/test_files.h"

namespace wsq_test {

inline std::string CorpusPath(const std::string& name) { return orvtest::CorpusDir() + "/wsq/" + name; }

using orvtest::ReadBytes;

struct GreyImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // top-down, packed
};

// The corpus's real 500 x 500 print (binary PGM); empty when absent.
inline GreyImage RealPrint() {
  GreyImage image;
  orvtest::Pnm pgm;
  if (!orvtest::ReadPnm(CorpusPath("nbis-finger_500x500.pgm"), &pgm) || pgm.width != 500 || pgm.height != 500 ||
      pgm.channels != 1)
    return image;
  image.width = 500;
  image.height = 500;
  image.pixels = std::move(pgm.pixels);
  return image;
}

// A fingerprint-like image: curved ridges about 9 pixels apart (500 ppi)
// with slowly varying contrast on a light background, plus mild noise.
inline GreyImage SyntheticPrint(int width, int height) {
  GreyImage image{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height)};
  uint32_t seed = 12345;
  const double cx = width * 0.5;
  const double cy = height * 0.55;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double dx = (x - cx) / (0.42 * width);
      const double dy = (y - cy) / (0.45 * height);
      const double r = std::sqrt(dx * dx * (0.42 * width) * (0.42 * width) + dy * dy * (0.45 * height) * (0.45 * height) * 0.8);
      const double ridge = std::sin(2.0 * 3.14159265358979323846 * r / 9.0 + 0.8 * std::sin(x / 41.0) + 0.6 * std::cos(y / 53.0));
      const double inside = std::exp(-std::pow(dx * dx + dy * dy, 3.0));
      seed = seed * 1664525u + 1013904223u;
      const double noise = ((seed >> 24) & 15) - 7.5;
      const double v = 225.0 - inside * (95.0 + 80.0 * ridge) + noise;
      image.pixels[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, v))));
    }
  }
  return image;
}

// Synthesis taps as the decoder builds them from a transform table, from the
// encoder's own double taps (centre and right half) rounded to float.
inline DTT_TABLE SynthesisFromAnalysis() {
  float low[5];
  float high[4];
  for (int c = 0; c < 5; ++c) low[c] = static_cast<float>(kWsqLowPass[4 + c]);
  for (int c = 0; c < 4; ++c) high[c] = static_cast<float>(kWsqHighPass[3 + c]);
  DTT_TABLE dtt{};
  build_synthesis_filters(&dtt, low, high);
  dtt.defined = 1;
  return dtt;
}

inline double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double se = 0.0;
  for (size_t i = 0; i < a.size(); ++i) se += (a[i] - b[i]) * (a[i] - b[i]);
  return 10.0 * std::log10(255.0 * 255.0 / (se / static_cast<double>(a.size())));
}

struct Encoded {
  int code = -1;
  std::vector<uint8_t> stream;
  float achieved = 0.0f;
  WsqWorkArea work{};
};

inline Encoded Encode(const GreyImage& image, float ratio) {
  Encoded e;
  uint8_t* out = nullptr;
  int length = 0;
  std::vector<uint8_t> pixels = image.pixels;
  e.code = wsq_encode_1(pixels.data(), 0, image.height, image.width, ratio, 0, 255, &out, &length, &e.achieved,
                        &e.work);
  if (e.code == 0) e.stream.assign(out, out + length);
  std::free(out);
  return e;
}

struct Decoded {
  int code = -1;
  GreyImage image;
  std::vector<int16_t> coefficients;
  WsqDecodeContext context{};
};

inline Decoded Decode(const std::vector<uint8_t>& stream) {
  Decoded d;
  int16_t* coefficients = nullptr;
  d.context.coefficients_out = &coefficients;
  uint8_t* pixels = nullptr;
  int count = 0;
  uint8_t black = 0;
  uint8_t white = 0;
  d.code = wsq_decode_mem(stream.data(), static_cast<int>(stream.size()), 1, &d.image.height, &d.image.width, &black,
                          &white, &count, &pixels, &d.context);
  if (d.code == 0) {
    d.image.pixels.assign(pixels, pixels + count);
    d.coefficients.assign(coefficients, coefficients + d.context.coefficient_count);
  }
  std::free(pixels);
  std::free(coefficients);
  return d;
}

// One marker segment with its bytes (marker included); a block header
// carries its entropy-coded bytes too.
struct Segment {
  uint16_t marker = 0;
  std::vector<uint8_t> bytes;
  size_t offset = 0;
};

// Splits a well-formed stream into its segments; empty when it is not one.
inline std::vector<Segment> SplitSegments(const std::vector<uint8_t>& s) {
  std::vector<Segment> out;
  size_t p = 0;
  while (p + 1 < s.size()) {
    if (s[p] != 0xFF) return {};
    Segment seg;
    seg.marker = static_cast<uint16_t>(0xFF00 | s[p + 1]);
    seg.offset = p;
    size_t end = p + 2;
    if (seg.marker != SOI_WSQ && seg.marker != EOI_WSQ) {
      if (end + 2 > s.size()) return {};
      end += (s[end] << 8) | s[end + 1];
      if (end > s.size()) return {};
      if (seg.marker == SOB_WSQ)
        while (end + 1 < s.size() && !(s[end] == 0xFF && s[end + 1] != 0x00)) end += s[end] == 0xFF ? 2 : 1;
    }
    seg.bytes.assign(s.begin() + static_cast<long>(p), s.begin() + static_cast<long>(end));
    out.push_back(seg);
    p = end;
  }
  return p == s.size() ? out : std::vector<Segment>{};
}

inline std::vector<uint8_t> Join(const std::vector<Segment>& segments) {
  std::vector<uint8_t> s;
  for (const Segment& seg : segments) s.insert(s.end(), seg.bytes.begin(), seg.bytes.end());
  return s;
}

inline std::vector<uint16_t> Markers(const std::vector<Segment>& segments) {
  std::vector<uint16_t> m;
  for (const Segment& seg : segments) m.push_back(seg.marker);
  return m;
}

// A segment of marker with the given content after its length field.
inline Segment MakeSegment(uint16_t marker, const std::vector<uint8_t>& content) {
  Segment seg;
  seg.marker = marker;
  const size_t length = content.size() + 2;
  seg.bytes.resize(4 + content.size());
  seg.bytes[0] = static_cast<uint8_t>(marker >> 8);
  seg.bytes[1] = static_cast<uint8_t>(marker);
  seg.bytes[2] = static_cast<uint8_t>(length >> 8);
  seg.bytes[3] = static_cast<uint8_t>(length);
  std::copy(content.begin(), content.end(), seg.bytes.begin() + 4);
  return seg;
}

inline Segment Comment(const std::string& text) {
  return MakeSegment(COM_WSQ, std::vector<uint8_t>(text.begin(), text.end()));
}

// Scaled value V / 10^E of a table entry at p (exponent byte, then V).
inline double ScaledAt(const std::vector<uint8_t>& b, size_t p) {
  return ((b[p + 1] << 8) | b[p + 2]) / std::pow(10.0, b[p]);
}

}  // namespace wsq_test
