// Pixels to floats, and the 9/7 analysis and synthesis filter banks over the
// wavelet tree.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "src/formats/wsq/wsq.h"

const double kWsqLowPass[9] = {0.03782845550699546,  -0.02384946501938000, -0.11062440441842342,
                               0.37740285561265380,  0.85269867900940344,  0.37740285561265380,
                               -0.11062440441842342, -0.02384946501938000, 0.03782845550699546};
const double kWsqHighPass[7] = {0.06453888262893845,  -0.04068941760955844, -0.41809227322221221,
                                0.78848561640566439,  -0.41809227322221221, -0.04068941760955844,
                                0.06453888262893845};

namespace {

constexpr int kPad = 4;  // samples of extension on each side of a line

// Symmetric extensions of a line of n samples at either end: whole-sample
// (x[-1] = x[1]) or half-sample (x[-1] = x[0]).
enum class Ext { Whole, Half };

int MirrorIndex(int q, int n, Ext left, Ext right) {
  if (n == 1) return 0;
  while (q < 0 || q >= n) {
    if (q < 0)
      q = left == Ext::Whole ? -q : -1 - q;
    else
      q = right == Ext::Whole ? 2 * (n - 1) - q : 2 * n - 1 - q;
  }
  return q;
}

// ext[kPad + j] = line[mirror(j)] for j in -kPad .. n - 1 + kPad.
void Extend(float* ext, const float* line, int n, Ext left, Ext right) {
  for (int j = -kPad; j < n + kPad; ++j)
    ext[kPad + j] = (j >= 0 && j < n) ? line[j] : line[MirrorIndex(j, n, left, right)];
}

// One line of n samples into its low band ((n + 1) / 2) and high band (n / 2),
// the low band first unless inv. Each output accumulates its products from
// the leftmost tap on, rounding to float after every step.
void AnalyseLine(const float* in, int n, float* out, float* ext, const double* lo, const double* hi, int inv) {
  const int nl = (n + 1) / 2;
  const int nh = n / 2;
  Extend(ext, in, n, Ext::Whole, Ext::Whole);
  const float* x = ext + kPad;
  float* low = out + (inv != 0 ? nh : 0);
  float* high = out + (inv != 0 ? 0 : nl);
  for (int i = 0; i < nl; ++i) {
    const float* p = x + 2 * i - 4;
    float acc = static_cast<float>(lo[0] * p[0]);
    for (int k = 1; k < 9; ++k) acc = static_cast<float>(acc + lo[k] * p[k]);
    low[i] = acc;
  }
  for (int i = 0; i < nh; ++i) {
    const float* p = x + 2 * i - 2;
    float acc = static_cast<float>(hi[0] * p[0]);
    for (int k = 1; k < 7; ++k) acc = static_cast<float>(acc + hi[k] * p[k]);
    high[i] = acc;
  }
}

// Inverse of AnalyseLine with synthesis taps g0 (7, low) and g1 (9, high), in
// float: the low products first, then the high ones, each in tap order.
void SynthesiseLine(const float* in, int n, float* out, float* extLow, float* extHigh, const float* g0,
                    const float* g1, int inv) {
  const int nl = (n + 1) / 2;
  const int nh = n / 2;
  const bool even = n % 2 == 0;
  Extend(extLow, in + (inv != 0 ? nh : 0), nl, Ext::Whole, even ? Ext::Half : Ext::Whole);
  if (nh > 0) Extend(extHigh, in + (inv != 0 ? 0 : nl), nh, Ext::Half, even ? Ext::Whole : Ext::Half);
  const float* low = extLow + kPad;
  const float* high = extHigh + kPad;
  for (int s = 0; s < n; ++s) {
    const int m = s / 2;
    const int t = s % 2 == 0 ? 1 : 0;
    float acc = g0[t] * low[m - 1];
    for (int j = 1; t + 2 * j <= 6; ++j) acc += g0[t + 2 * j] * low[m - 1 + j];
    if (nh > 0)
      for (int j = 0; t + 2 * j <= 8; ++j) acc += g1[t + 2 * j] * high[m - 2 + j];
    out[s] = acc;
  }
}

// Line buffers for one pass over a tree.
struct Lines {
  std::vector<float> in, out, ext, ext2;
  explicit Lines(int longest)
      : in(static_cast<size_t>(longest)),
        out(static_cast<size_t>(longest)),
        ext(static_cast<size_t>(longest) + 2 * kPad + 2),
        ext2(static_cast<size_t>(longest) + 2 * kPad + 2) {}
};

// Runs op(in, n, out) over every row (alongRows) or column of a node's region
// of fdata, in place.
template <typename Op>
void ForEachLine(float* fdata, int width, const W_TREE& node, bool alongRows, Lines& lines, Op&& op) {
  const int n = alongRows ? node.lenx : node.leny;
  const int count = alongRows ? node.leny : node.lenx;
  const size_t step = alongRows ? 1 : static_cast<size_t>(width);
  if (n < 1) return;
  for (int i = 0; i < count; ++i) {
    float* base = alongRows ? fdata + static_cast<size_t>(node.y + i) * width + node.x
                            : fdata + static_cast<size_t>(node.y) * width + node.x + i;
    for (int j = 0; j < n; ++j) lines.in[j] = base[j * step];
    op(lines.in.data(), n, lines.out.data());
    for (int j = 0; j < n; ++j) base[j * step] = lines.out[j];
  }
}

// Runs op(in, n, out, inv, lines) over every line of every node: forward
// (analysis) nodes 0..19, rows then columns; backward nodes 19..0, columns
// then rows. False when the line buffers cannot be allocated.
template <typename Op>
bool TransformTree(float* fdata, int width, int height, const W_TREE* w_tree, bool forward, Op&& op) {
  std::unique_ptr<Lines> lines;
  try {
    lines = std::make_unique<Lines>(std::max(width, height));
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int i = 0; i < W_TREELEN; ++i) {
    const W_TREE& w = w_tree[forward ? i : W_TREELEN - 1 - i];
    for (int pass = 0; pass < 2; ++pass) {
      const bool alongRows = (pass == 0) == forward;
      const int inv = alongRows ? w.inv_rw : w.inv_cl;
      ForEachLine(fdata, width, w, alongRows, *lines,
                  [&](const float* in, int n, float* out) { op(in, n, out, inv, *lines); });
    }
  }
  return true;
}

bool TreeFits(const W_TREE* w_tree, int w_treelen, int width, int height) {
  if (w_treelen < W_TREELEN || width < 1 || height < 1) return false;
  return w_tree[0].x == 0 && w_tree[0].y == 0 && w_tree[0].lenx == width && w_tree[0].leny == height;
}

}  // namespace

void conv_img_2_flt(float* fip, float* m_shift, float* r_scale, const uint8_t* data, int num_pix) {
  uint64_t sum = 0;  // wide: a 32-bit sum overflows above about 16.8 million pixels
  int low = 255;
  int high = 0;
  for (int i = 0; i < num_pix; ++i) {
    sum += data[i];
    low = std::min<int>(low, data[i]);
    high = std::max<int>(high, data[i]);
  }
  const float mean = static_cast<float>(sum) / static_cast<float>(num_pix);
  const float lowDiff = mean - static_cast<float>(low);
  const float highDiff = static_cast<float>(high) - mean;
  const float scale = (lowDiff >= highDiff ? lowDiff : highDiff) / 128.0f;
  *m_shift = mean;
  *r_scale = scale;
  if (scale == 0.0f) {
    // A flat image: every sample is 0 / 0. The not-a-number samples make every
    // subband variance undefined, so no subband is coded.
    std::fill(fip, fip + num_pix, std::numeric_limits<float>::quiet_NaN());
    return;
  }
  for (int i = 0; i < num_pix; ++i) fip[i] = (static_cast<float>(data[i]) - mean) / scale;
}

int wsq_decompose(float* fdata, int width, int height, const W_TREE* w_tree, int w_treelen, const double* hifilt,
                  int hisz, const double* lofilt, int losz) {
  if (hisz != 7 || losz != 9 || !TreeFits(w_tree, w_treelen, width, height)) {
    std::fprintf(stderr, "ERROR : wsq_decompose : unsupported filters or tree\n");
    return -1;
  }
  const bool done = TransformTree(fdata, width, height, w_tree, true,
                                  [&](const float* in, int n, float* out, int inv, Lines& lines) {
                                    AnalyseLine(in, n, out, lines.ext.data(), lofilt, hifilt, inv);
                                  });
  if (!done) {
    std::fprintf(stderr, "ERROR : wsq_decompose : malloc : line buffers\n");
    return -20;
  }
  return 0;
}

void build_synthesis_filters(DTT_TABLE* dtt, const float* lowHalf, const float* highHalf) {
  // The analysis low-pass taps become the 9-tap synthesis high-pass and the
  // analysis high-pass taps the 7-tap synthesis low-pass, with alternating signs.
  for (int c = 0; c < 5; ++c) {
    const float v = (c % 2 == 0 ? 1.0f : -1.0f) * lowHalf[c];
    dtt->hifilt[4 + c] = v;
    dtt->hifilt[4 - c] = v;
  }
  for (int c = 0; c < 4; ++c) {
    const float v = (c % 2 == 0 ? 1.0f : -1.0f) * highHalf[c];
    dtt->lofilt[3 + c] = v;
    dtt->lofilt[3 - c] = v;
  }
  dtt->hisz = 9;
  dtt->losz = 7;
}

int wsq_reconstruct(float* fdata, int width, int height, const W_TREE* w_tree, int w_treelen,
                    const DTT_TABLE* dtt) {
  if (dtt == nullptr || dtt->defined == 0) {
    std::fprintf(stderr, "ERROR: wsq_reconstruct : Transform Table Not Defined\n");
    return -95;
  }
  if (!TreeFits(w_tree, w_treelen, width, height)) return -96;
  const bool done = TransformTree(fdata, width, height, w_tree, false,
                                  [&](const float* in, int n, float* out, int inv, Lines& lines) {
                                    SynthesiseLine(in, n, out, lines.ext.data(), lines.ext2.data(), dtt->lofilt,
                                                   dtt->hifilt, inv);
                                  });
  if (!done) {
    std::fprintf(stderr, "ERROR : wsq_reconstruct : malloc : line buffers\n");
    return -97;
  }
  return 0;
}
