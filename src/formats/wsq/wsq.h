// Our WSQ kit: the FBI Wavelet Scalar Quantization grey-scale fingerprint
// codec, as the operations of the encoder entry wsq_encode_1 and the memory
// decoder wsq_decode_mem. Streams interoperate with other WSQ codecs: the
// encoder writes the FBI layout and the decoder reads every segment order the
// FBI layout allows (tables and comments before and after the frame header).
//
// Results: 0 on success, a negative code on failure (with an error line on
// standard error), as the kit's callers expect. Blocks handed to a caller come
// from std::malloc; the caller frees them with std::free.
//
// Arithmetic: the encoder filters with double taps; everything else follows
// the single-precision steps of the common reference encoder and decoder, so
// that bin widths, block sizes and decoded pixels agree with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "src/formats/read_limits.h"

// Marker codes.
constexpr uint16_t SOI_WSQ = 0xFFA0;
constexpr uint16_t EOI_WSQ = 0xFFA1;
constexpr uint16_t SOF_WSQ = 0xFFA2;
constexpr uint16_t SOB_WSQ = 0xFFA3;
constexpr uint16_t DTT_WSQ = 0xFFA4;
constexpr uint16_t DQT_WSQ = 0xFFA5;
constexpr uint16_t DHT_WSQ = 0xFFA6;
constexpr uint16_t DRT_WSQ = 0xFFA7;
constexpr uint16_t COM_WSQ = 0xFFA8;

constexpr int W_TREELEN = 20;
constexpr int Q_TREELEN = 64;
constexpr int NUM_SUBBANDS = 60;    // subbands 60..63 are never coded
constexpr int STRT_SUBBAND_2 = 19;  // first subband of block 2
constexpr int STRT_SUBBAND_3 = 52;  // first subband of block 3
constexpr int MAX_DHT_TABLES = 8;
constexpr int MAX_HUFFBITS = 16;
constexpr int MAX_HUFFCOUNTS_WSQ = 256;  // symbols 0..255, plus one reserved
constexpr int MAX_HUFFCOEFF = 74;
constexpr int MAX_HUFFZRUN = 100;

// Analysis taps of the 9/7 bank (low-pass 9, high-pass 7).
extern const double kWsqLowPass[9];
extern const double kWsqHighPass[7];

// Node of the wavelet tree: a region transformed along x (rows) then y.
struct W_TREE {
  int x, y, lenx, leny;
  int inv_rw;  // high part first along x
  int inv_cl;  // high part first along y
};

// Subband region.
struct Q_TREE {
  int x, y, lenx, leny;
};

struct QUANT_VALS {
  float q;   // quantiser level
  float cr;  // compression ratio (unused by the encoder entry)
  float r;   // target bit rate, bits a pixel
  float qbss_t[Q_TREELEN];  // relative bin widths Q'
  float qbss[Q_TREELEN];    // bin widths Q
  float qzbs[Q_TREELEN];    // zero-bin widths Z
  float var[Q_TREELEN];     // subband variances
};

// One entry of an encoder code table, indexed by symbol.
struct HUFFCODE {
  int size;
  unsigned int code;
};

// Tables of the encoder entry for one call.
struct WsqWorkArea {
  QUANT_VALS quant_vals;
  W_TREE w_tree[W_TREELEN];
  Q_TREE q_tree[Q_TREELEN];
};

struct DTT_TABLE {
  int defined;
  float lofilt[9];  // synthesis taps rebuilt from the stream
  float hifilt[9];
  int losz, hisz;
};

struct DQT_TABLE {
  int defined;
  float bin_center;
  float q_bin[Q_TREELEN];
  float z_bin[Q_TREELEN];
};

struct DHT_TABLE {
  int defined;
  uint8_t huffbits[MAX_HUFFBITS];
  uint8_t huffvalues[MAX_HUFFCOUNTS_WSQ + 1];
};

// Tables of the decoder for one call.
struct WsqDecodeContext {
  DTT_TABLE dtt;
  DQT_TABLE dqt;
  DHT_TABLE dht[MAX_DHT_TABLES];
  W_TREE w_tree[W_TREELEN];
  Q_TREE q_tree[Q_TREELEN];
  int32_t coefficient_count;  // coefficients the blocks held
  // When not null, receives the block of decoded coefficients (width x
  // height values, std::malloc; the caller frees it) instead of the decoder
  // freeing it.
  int16_t** coefficients_out;
};

// Owner of a block from std::malloc.
struct WsqFree {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using WsqMallocPtr = std::unique_ptr<T, WsqFree>;

// ---- Encoder entry -----------------------------------------------------------
// Encodes height x width 8-bit grey pixels (rows top-down, packed) at
// compression ratio 1.0..50.0 (target bit rate 11.25 / ratio). Width and
// height 65..5000. freeInput 1: pixels (std::malloc) are freed once they have
// been converted. On success *out holds the stream (std::malloc), *outLength
// its size and *achievedRatio the pixel count over the entropy-coded bytes
// (0 when there are none). workArea may be null. Result codes: 0 success;
// 1..7 bad arguments; -10..-13 allocation and consistency failures; others
// from the failing kit operation. A failure writes none of the outputs.
int wsq_encode_1(uint8_t* pixels, int freeInput, int height, int width, float ratio, int black, int white,
                 uint8_t** out, int* outLength, float* achievedRatio, WsqWorkArea* workArea);

// ---- Encoder operations --------------------------------------------------------
// Pixels to floats around their mean: fip[i] = (data[i] - shift) / scale.
// A flat image has scale 0 and gives not-a-number samples.
void conv_img_2_flt(float* fip, float* m_shift, float* r_scale, const uint8_t* data, int num_pix);
void build_wsq_trees(W_TREE* w_tree, int w_treelen, Q_TREE* q_tree, int q_treelen, int width, int height);
// Replaces fdata (width x height) by its subbands.
int wsq_decompose(float* fdata, int width, int height, const W_TREE* w_tree, int w_treelen, const double* hifilt,
                  int hisz, const double* lofilt, int losz);
// Kernels of the filter bank: the widest this build and processor can run
// (what wsq_decompose and wsq_reconstruct use), plain C++, SSE2 or AVX2. All
// give the same bits; tests compare them.
enum class WsqKernels { Best, Scalar, Sse2, Avx2 };
bool wsq_kernels_available(WsqKernels kernels);
// The kernels a call asking for kernels runs: Best as the widest available,
// and one this build or processor cannot run as plain C++.
WsqKernels wsq_resolve_kernels(WsqKernels kernels);
// conv_img_2_flt with the given kernels (AVX2 or plain C++).
void conv_img_2_flt_using(WsqKernels kernels, float* fip, float* m_shift, float* r_scale, const uint8_t* data,
                          int num_pix);
// wsq_decompose with the given kernels (Scalar when they are not available).
// scratch: a plane of width x height floats the passes may overwrite, or null
// to have one allocated for the call. The codecs take it in one block with
// fdata (wsq_plane_bytes each), which keeps the heap's pattern of one big
// block a call.
int wsq_decompose_using(WsqKernels kernels, float* fdata, int width, int height, const W_TREE* w_tree, int w_treelen,
                        const double* hifilt, int hisz, const double* lofilt, int losz, float* scratch = nullptr);
// Bytes of a plane of width x height floats.
inline size_t wsq_plane_bytes(int width, int height) {
  return sizeof(float) * static_cast<size_t>(width) * static_cast<size_t>(height);
}
// Variances of subbands 0..59 into quant_vals->var.
void variance(QUANT_VALS* quant_vals, const Q_TREE* q_tree, int q_treelen, const float* fip, int width, int height);
// Bin widths from the variances and the target rate, then the coefficients of
// every subband with a bin width, subband after subband (*osip: std::malloc).
int wsq_quantize(int16_t** osip, int* ocmp_siz, QUANT_VALS* quant_vals, const Q_TREE* q_tree, int q_treelen,
                 const float* fip, int width, int height);
// wsq_quantize with the given kernels for the coefficient loop (Scalar when
// they are not available); all give the same coefficients.
int wsq_quantize_using(WsqKernels kernels, int16_t** osip, int* ocmp_siz, QUANT_VALS* quant_vals, const Q_TREE* q_tree,
                       int q_treelen, const float* fip, int width, int height);
void quant_block_sizes(int* oqsize1, int* oqsize2, int* oqsize3, const QUANT_VALS* quant_vals,
                       const W_TREE* w_tree, int w_treelen, const Q_TREE* q_tree, int q_treelen);

// Appenders: each fails (-32 for single values, -33 for byte runs) when the
// output block of capacity oalloc would overflow; *olen is the fill.
int putc_byte(uint8_t c, uint8_t* odata, int oalloc, int* olen);
int putc_ushort(uint16_t value, uint8_t* odata, int oalloc, int* olen);
int putc_uint(uint32_t value, uint8_t* odata, int oalloc, int* olen);
int putc_bytes(const uint8_t* data, int count, uint8_t* odata, int oalloc, int* olen);
int putc_transform_table(const double* lofilt, int losz, const double* hifilt, int hisz, uint8_t* odata,
                         int oalloc, int* olen);
int putc_quantization_table(const QUANT_VALS* quant_vals, uint8_t* odata, int oalloc, int* olen);
int putc_frame_header_wsq(int width, int height, int black, int white, float m_shift, float r_scale,
                          uint8_t* odata, int oalloc, int* olen);
int putc_huffman_table(uint16_t marker, int table_id, const uint8_t* huffbits, const uint8_t* huffvalues,
                       uint8_t* odata, int oalloc, int* olen);
int putc_block_header(int table, uint8_t* odata, int oalloc, int* olen);

// Huffman table over num_sizes (1 or 2) consecutive blocks of coefficients
// starting at sip. New std::malloc blocks: *ohufftable (257 codes by symbol),
// *ohuffbits (16 counts), *ohuffvalues (the values in code order).
int gen_hufftable_wsq(HUFFCODE** ohufftable, uint8_t** ohuffbits, uint8_t** ohuffvalues, const int16_t* sip,
                      const int* block_sizes, int num_sizes);
// Entropy-codes sip_siz coefficients into outbuf (capacity outalloc bytes);
// *obytes is the coded size. -32 when the coded bytes do not fit.
int compress_block(uint8_t* outbuf, int outalloc, int* obytes, const int16_t* sip, int sip_siz, int MaxCoeff,
                   int MaxZRun, const HUFFCODE* codes);

// ---- Decoder --------------------------------------------------------------------------
// Decodes a whole stream at full size (scale 1; other scales fail). On success
// *odata holds *oheight x *owidth pixels, rows top-down (std::malloc), and
// *olen their count.
int wsq_decode_mem(const uint8_t* idata, int ilen, int scale, int* oheight, int* owidth, uint8_t* oblack,
                   uint8_t* owhite, int* olen, uint8_t** odata, WsqDecodeContext* context);

// Synthesis taps of the decoder from the 9 low-pass and 7 high-pass analysis
// tap halves a transform table carries (centre first).
void build_synthesis_filters(DTT_TABLE* dtt, const float* lowHalf, const float* highHalf);
// Dequantises coefficients (subband after subband, those with a bin width)
// into fip (width x height); subbands without a bin width become 0.
int unquantize(float* fip, const DQT_TABLE* dqt, const Q_TREE* q_tree, int q_treelen, const int16_t* sip,
               int count, int width, int height);
// Inverse of wsq_decompose with the synthesis taps of dtt.
int wsq_reconstruct(float* fdata, int width, int height, const W_TREE* w_tree, int w_treelen,
                    const DTT_TABLE* dtt);
// wsq_reconstruct with the given kernels (Scalar when not available) and a
// scratch plane as wsq_decompose_using.
int wsq_reconstruct_using(WsqKernels kernels, float* fdata, int width, int height, const W_TREE* w_tree,
                          int w_treelen, const DTT_TABLE* dtt, float* scratch = nullptr);
