// The encoder entry: argument checks, then the kit operations segment by
// segment into an output block the size of the raw image.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "src/formats/wsq/wsq.h"
#include "src/platform/large_block.h"

namespace {

// A Huffman table of gen_hufftable_wsq: its lengths and values go once the
// table segment is written, the code table once its blocks are coded.
struct HuffTable {
  WsqMallocPtr<HUFFCODE> codes;
  WsqMallocPtr<uint8_t> bits;
  WsqMallocPtr<uint8_t> values;

  // The raw pointers start null and go to their owners before the result is looked at, so whatever
  // the call has set is released even when it returns an error.
  int Generate(const int16_t* sip, const int* sizes, int count) {
    HUFFCODE* c = nullptr;
    uint8_t* b = nullptr;
    uint8_t* v = nullptr;
    const int r = gen_hufftable_wsq(&c, &b, &v, sip, sizes, count);
    codes.reset(c);
    bits.reset(b);
    values.reset(v);
    return r;
  }
  // Frees the lengths and values on failure too, so it runs once for each Generate; the codes stay
  // for the blocks that follow.
  int Put(int id, uint8_t* odata, int oalloc, int* olen) {
    const int r = putc_huffman_table(DHT_WSQ, id, bits.get(), values.get(), odata, oalloc, olen);
    bits.reset();
    values.reset();
    return r;
  }
};

// One block: coded into the block buffer, then its header and bytes appended.
int PutBlock(int table, const int16_t* sip, int count, const HUFFCODE* codes, uint8_t* blockBuffer, int capacity,
             uint8_t* odata, int* olen, int* coded) {
  // Coding goes to a separate buffer first, so the header is appended only once the block has been
  // coded without error.
  if (int r = compress_block(blockBuffer, capacity, coded, sip, count, MAX_HUFFCOEFF, MAX_HUFFZRUN, codes); r != 0)
    return r;
  if (int r = putc_block_header(table, odata, capacity, olen); r != 0) return r;
  return putc_bytes(blockBuffer, *coded, odata, capacity, olen);
}

}  // namespace

// Returns 0 on success; the argument checks give 1 to 7. With freeInput 1 the pixels are freed
// right after their conversion: a return before that point leaves them with the caller, while a
// later failure has already released them.
int wsq_encode_1(uint8_t* pixels, int freeInput, int height, int width, float ratio, int black, int white,
                 uint8_t** out, int* outLength, float* achievedRatio, WsqWorkArea* workArea) {
  if (pixels == nullptr) return 1;
  if (freeInput != 0 && freeInput != 1) return 2;
  if (height < 65 || height > 5000) return 3;
  if (width < 65 || width > 5000) return 4;
  // Written as a negated range so that a NaN ratio, which fails both comparisons, is rejected too.
  if (!(ratio >= 1.0f && ratio <= 50.0f)) return 5;
  if (out == nullptr) return 6;
  if (achievedRatio == nullptr) return 7;
  WsqWorkArea local{};
  WsqWorkArea& work = workArea != nullptr ? *workArea : local;

  // At most 5000 * 5000 = 25,000,000, which fits an int.
  const int count = width * height;
  // The pixels' plane and the filter bank's scratch plane.
  WsqMallocPtr<float> fdata(static_cast<float*>(AllocateLargeBlock(2 * wsq_plane_bytes(width, height))));
  if (fdata == nullptr) {
    std::fprintf(stderr, "ERROR : wsq_encode_1 : malloc : fdata\n");
    return -10;
  }
  float shift = 0.0f;
  float scale = 0.0f;
  conv_img_2_flt(fdata.get(), &shift, &scale, pixels, count);
  if (freeInput == 1) std::free(pixels);

  build_wsq_trees(work.w_tree, W_TREELEN, work.q_tree, Q_TREELEN, width, height);
  // The second half of the allocation serves as scratch, which spares the transform an allocation
  // of its own. Each node's second pass writes back to the first plane, so the coefficients end up
  // at fdata.
  if (int r = wsq_decompose_using(WsqKernels::Best, fdata.get(), width, height, work.w_tree, W_TREELEN, kWsqHighPass,
                                  7, kWsqLowPass, 9, fdata.get() + count);
      r != 0)
    return r;

  QUANT_VALS& qv = work.quant_vals;
  // The work area may be the caller's and still hold values of an earlier image, so these are
  // reset before use.
  qv.q = 0.0f;
  qv.cr = 0.0f;
  // A ratio of 15 gives 0.75; the accepted ratios span 11.25 down to 0.225.
  qv.r = static_cast<float>(11.25 / static_cast<double>(ratio));
  variance(&qv, work.q_tree, Q_TREELEN, fdata.get(), width, height);
  int16_t* rawSip = nullptr;
  int coefficients = 0;
  if (int r = wsq_quantize(&rawSip, &coefficients, &qv, work.q_tree, Q_TREELEN, fdata.get(), width, height); r != 0)
    return r;
  WsqMallocPtr<int16_t> sip(rawSip);
  // Both float planes are finished with here; releasing them before the output buffers are
  // allocated keeps peak memory down.
  fdata.reset();
  int sizes[3] = {};
  quant_block_sizes(&sizes[0], &sizes[1], &sizes[2], &qv, work.w_tree, W_TREELEN, work.q_tree, Q_TREELEN);
  // The three sizes are used below as offsets into the coefficients, so their sum must match the
  // count exactly.
  if (coefficients != sizes[0] + sizes[1] + sizes[2]) {
    std::fprintf(stderr, "ERROR : wsq_encode_1 : problem cols/quantization block sizes\n");
    return -11;
  }

  // Every stream that would be larger than the raw image fails.
  WsqMallocPtr<uint8_t> odata(static_cast<uint8_t*>(std::malloc(static_cast<size_t>(count))));
  if (odata == nullptr) {
    std::fprintf(stderr, "ERROR : wsq_encode_1 : malloc : wsq_data\n");
    return -12;
  }
  // Running write position: each put call gets it along with the capacity, so the order of the
  // calls is the order of the segments in the stream.
  int olen = 0;
  uint8_t* o = odata.get();
  if (int r = putc_ushort(SOI_WSQ, o, count, &olen); r != 0) return r;
  if (int r = putc_transform_table(kWsqLowPass, 9, kWsqHighPass, 7, o, count, &olen); r != 0) return r;
  if (int r = putc_quantization_table(&qv, o, count, &olen); r != 0) return r;
  if (int r = putc_frame_header_wsq(width, height, black, white, shift, scale, o, count, &olen); r != 0) return r;

  // One buffer serves all three blocks, since each is copied to the output before the next is
  // coded.
  WsqMallocPtr<uint8_t> blockBuffer(static_cast<uint8_t*>(std::malloc(static_cast<size_t>(count))));
  if (blockBuffer == nullptr) {
    std::fprintf(stderr, "ERROR : wsq_encode_1 : malloc : huff_buf\n");
    return -13;
  }
  int coded[3] = {};
  // Block 1 with its own table; blocks 2 and 3 share one.
  HuffTable table0;
  if (int r = table0.Generate(sip.get(), sizes, 1); r != 0) return r;
  if (int r = table0.Put(0, o, count, &olen); r != 0) return r;
  if (int r = PutBlock(0, sip.get(), sizes[0], table0.codes.get(), blockBuffer.get(), count, o, &olen, &coded[0]);
      r != 0)
    return r;
  table0.codes.reset();

  HuffTable table1;
  // With sizes 100, 60 and 40, block 2 starts at coefficient 100 and block 3 at 160.
  const int16_t* rest = sip.get() + sizes[0];
  if (int r = table1.Generate(rest, sizes + 1, 2); r != 0) return r;
  if (int r = table1.Put(1, o, count, &olen); r != 0) return r;
  if (int r = PutBlock(1, rest, sizes[1], table1.codes.get(), blockBuffer.get(), count, o, &olen, &coded[1]); r != 0)
    return r;
  // The steps of PutBlock written out, so that the code table and coefficients can be freed
  // between coding and appending.
  if (int r = compress_block(blockBuffer.get(), count, &coded[2], rest + sizes[1], sizes[2], MAX_HUFFCOEFF,
                             MAX_HUFFZRUN, table1.codes.get());
      r != 0)
    return r;
  table1.codes.reset();
  sip.reset();
  if (int r = putc_block_header(1, o, count, &olen); r != 0) return r;
  if (int r = putc_bytes(blockBuffer.get(), coded[2], o, count, &olen); r != 0) return r;
  blockBuffer.reset();
  if (int r = putc_ushort(EOI_WSQ, o, count, &olen); r != 0) return r;

  // Only the entropy-coded bytes count; a flat image has none.
  const int codedBytes = coded[0] + coded[1] + coded[2];
  *achievedRatio = codedBytes > 0 ? static_cast<float>(count) / static_cast<float>(codedBytes) : 0.0f;
  *out = odata.release();
  // Counts the whole stream with its tables and headers, unlike the ratio: 250,000 pixels in
  // 20,000 coded bytes report 12.5 however long the headers are. The output comes from malloc and
  // now belongs to the caller; on the error returns above it is freed and out stays untouched.
  if (outLength != nullptr) *outLength = olen;
  return 0;
}
