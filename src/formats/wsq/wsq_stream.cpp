// Appending the marker segments of a WSQ stream into a fixed-capacity block.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "src/formats/wsq/wsq.h"

namespace {

// Serialises the tables and headers of a WSQ stream as big-endian marker segments, appended to a
// block the caller supplies. The shared write position is *olen: putc_byte and putc_bytes check it
// against the capacity and advance it, and the segment writers reach them through the integer and
// scaled-value helpers. A segment starts with its marker and a 16-bit length that counts its own
// two bytes but not the marker. Functions returning int give 0 or a negative code, and the first
// failure ends the segment; bytes appended before it stay in the block, with *olen past them.
constexpr uint16_t kEncoderNumber = 0;
constexpr uint16_t kSoftwareNumber = 0xACAB;

// A scaled 16-bit value V / 10^E with five significant digits, as the
// quantisation table and the frame header carry them; the scaling runs in
// float like the reference encoder's. Values of 65535 and more do not fit.
bool ScaleUshort(float value, uint8_t* exponent, uint16_t* scaled) {
  *exponent = 0;
  *scaled = 0;
  // Zero has no scale: multiplying it by ten would keep the loop below running forever. It is
  // stored as exponent 0, value 0.
  if (value == 0.0f) return true;
  // Written as a negated range so that a not-a-number is refused along with negative values, which
  // the loop below would not bring up to its limit.
  if (!(value > 0.0f && value < 65535.0f)) return false;
  int n = 0;
  // Runs one multiplication too far, which the n - 1 and the division by ten take back. For 1.0 it
  // stops at 100000 with n = 5, giving exponent 4 and scaled 10000. The value before the last step
  // was below 65535, so the rounded result still fits 16 bits.
  while (value < 65535.0f) {
    value = value * 10.0f;
    ++n;
  }
  *exponent = static_cast<uint8_t>(n - 1);
  *scaled = static_cast<uint16_t>(static_cast<double>(value) / 10.0 + 0.5);
  return true;
}

// Takes three bytes, exponent first; the fixed segment lengths count on that.
int PutScaled(uint8_t exponent, uint16_t scaled, uint8_t* odata, int oalloc, int* olen) {
  if (const int r = putc_byte(exponent, odata, oalloc, olen)) return r;
  return putc_ushort(scaled, odata, oalloc, olen);
}

// One filter tap: sign byte, exponent byte, 32-bit value V / 10^E with about
// ten significant digits.
int PutTap(double tap, uint8_t* odata, int oalloc, int* olen) {
  const uint8_t sign = tap < 0.0 ? 1 : 0;
  double value = std::fabs(tap);
  uint8_t exponent = 0;
  uint32_t scaled = 0;
  if (value != 0.0) {
    // Also refuses infinities and not-a-numbers, before a byte of this tap is appended.
    if (!(value < 4294967295.0)) {
      std::fprintf(stderr, "ERROR: putc_transform_table : coefficient too large\n");
      return -82;
    }
    int n = 0;
    // The scheme of ScaleUshort with a 32-bit limit and in double: 0.5 stops at 5000000000 with n
    // = 10, giving exponent 9 and scaled 500000000.
    while (value < 4294967295.0) {
      value *= 10.0;
      ++n;
    }
    exponent = static_cast<uint8_t>(n - 1);
    scaled = static_cast<uint32_t>(value / 10.0 + 0.5);
  }
  if (const int r = putc_byte(sign, odata, oalloc, olen)) return r;
  if (const int r = putc_byte(exponent, odata, oalloc, olen)) return r;
  return putc_uint(scaled, odata, oalloc, olen);
}

}  // namespace

int putc_byte(uint8_t c, uint8_t* odata, int oalloc, int* olen) {
  // *olen is both the bytes used so far and the index of the next one; a refused byte leaves it
  // unchanged.
  if (*olen + 1 > oalloc) {
    std::fprintf(stderr, "ERROR : putc_byte : buffer overflow : alloc = %d, oindex = %d\n", oalloc, *olen);
    return -32;
  }
  odata[(*olen)++] = c;
  return 0;
}

int putc_bytes(const uint8_t* data, int count, uint8_t* odata, int oalloc, int* olen) {
  // The sum is taken in 64 bits so that a large count cannot wrap past the check. The run is
  // appended whole or not at all.
  if (count < 0 || static_cast<int64_t>(*olen) + count > oalloc) {
    std::fprintf(stderr, "ERROR : putc_bytes : buffer overflow : alloc = %d, oindex = %d, count = %d\n", oalloc,
                 *olen, count);
    return -33;
  }
  // With a count of 0 data is not touched, so it may be null.
  if (count > 0) std::memcpy(odata + *olen, data, static_cast<size_t>(count));
  *olen += count;
  return 0;
}

int putc_ushort(uint16_t value, uint8_t* odata, int oalloc, int* olen) {
  // Shifts fix the high byte first whatever the byte order of the host: 0xACAB goes out as AC, AB.
  const uint8_t bytes[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  return putc_bytes(bytes, 2, odata, oalloc, olen);
}

int putc_uint(uint32_t value, uint8_t* odata, int oalloc, int* olen) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                            static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  return putc_bytes(bytes, 4, odata, oalloc, olen);
}

int putc_transform_table(const double* lofilt, int losz, const double* hifilt, int hisz, uint8_t* odata,
                         int oalloc, int* olen) {
  // Both filter sizes are stored in one byte, hence the limit of 255.
  if (losz < 1 || losz > 255 || hisz < 1 || hisz > 255) return -82;
  // Two length bytes, two size bytes and six bytes a stored tap (sign, exponent, four of value).
  // Sizes 9 and 7 store 5 and 4 taps: 4 + 30 + 24 = 58. The counts must match the loops below,
  // which start at size / 2.
  const int length = 4 + 6 * (losz - losz / 2) + 6 * (hisz - hisz / 2);
  if (int r = putc_ushort(DTT_WSQ, odata, oalloc, olen); r != 0) return r;
  if (int r = putc_ushort(static_cast<uint16_t>(length), odata, oalloc, olen); r != 0) return r;
  if (int r = putc_byte(static_cast<uint8_t>(losz), odata, oalloc, olen); r != 0) return r;
  if (int r = putc_byte(static_cast<uint8_t>(hisz), odata, oalloc, olen); r != 0) return r;
  // The centre tap and the right half of each symmetric filter.
  for (int i = losz / 2; i < losz; ++i)
    if (int r = PutTap(lofilt[i], odata, oalloc, olen); r != 0) return r;
  for (int i = hisz / 2; i < hisz; ++i)
    if (int r = PutTap(hifilt[i], odata, oalloc, olen); r != 0) return r;
  return 0;
}

int putc_quantization_table(const QUANT_VALS* quant_vals, uint8_t* odata, int oalloc, int* olen) {
  if (int r = putc_ushort(DQT_WSQ, odata, oalloc, olen); r != 0) return r;
  // 389 = 2 length bytes + 3 for the bin centre + 64 entries of 6 bytes, so the loop has to write
  // 64 entries.
  if (int r = putc_ushort(389, odata, oalloc, olen); r != 0) return r;
  if (int r = PutScaled(2, 44, odata, oalloc, olen); r != 0) return r;  // bin centre 0.44
  for (int k = 0; k < Q_TREELEN; ++k) {
    uint8_t qe = 0, ze = 0;
    uint16_t qv = 0, zv = 0;
    // A subband without a bin width, or an index past the last subband, still takes its six bytes,
    // as zeros; unquantize skips a subband whose width is 0.
    if (k < NUM_SUBBANDS && quant_vals->qbss[k] != 0.0f) {
      if (!ScaleUshort(quant_vals->qbss[k], &qe, &qv)) {
        std::fprintf(stderr, "ERROR : putc_quantization_table : Q[%d] out of range\n", k);
        return -86;
      }
      // Needs its own check: the zero bin is 1.2 times the bin width in wsq_quantize_using, so a
      // width of 60000 fits while its zero bin of 72000 does not.
      if (!ScaleUshort(quant_vals->qzbs[k], &ze, &zv)) {
        std::fprintf(stderr, "ERROR : putc_quantization_table : Z[%d] out of range\n", k);
        return -87;
      }
    }
    if (int r = PutScaled(qe, qv, odata, oalloc, olen); r != 0) return r;
    if (int r = PutScaled(ze, zv, odata, oalloc, olen); r != 0) return r;
  }
  return 0;
}

int putc_frame_header_wsq(int width, int height, int black, int white, float m_shift, float r_scale,
                          uint8_t* odata, int oalloc, int* olen) {
  uint8_t me = 0, re = 0;
  uint16_t mv = 0, rv = 0;
  // Both values are scaled before the marker goes out, so a refused shift or scale leaves the
  // block untouched.
  if (!ScaleUshort(m_shift, &me, &mv) || !ScaleUshort(r_scale, &re, &rv)) {
    std::fprintf(stderr, "ERROR : putc_frame_header_wsq : shift or scale out of range\n");
    return -1;
  }
  if (int r = putc_ushort(SOF_WSQ, odata, oalloc, olen); r != 0) return r;
  // 17 = 2 length + 2 for black and white + 4 for the dimensions + 3 each for shift and scale + 1
  // encoder + 2 software bytes.
  if (int r = putc_ushort(17, odata, oalloc, olen); r != 0) return r;
  if (int r = putc_byte(static_cast<uint8_t>(black), odata, oalloc, olen); r != 0) return r;
  if (int r = putc_byte(static_cast<uint8_t>(white), odata, oalloc, olen); r != 0) return r;
  // Height goes before width, the reverse of the parameter order.
  if (int r = putc_ushort(static_cast<uint16_t>(height), odata, oalloc, olen); r != 0) return r;
  if (int r = putc_ushort(static_cast<uint16_t>(width), odata, oalloc, olen); r != 0) return r;
  if (int r = PutScaled(me, mv, odata, oalloc, olen); r != 0) return r;
  if (int r = PutScaled(re, rv, odata, oalloc, olen); r != 0) return r;
  if (int r = putc_byte(kEncoderNumber, odata, oalloc, olen); r != 0) return r;
  return putc_ushort(kSoftwareNumber, odata, oalloc, olen);
}

int putc_huffman_table(uint16_t marker, int table_id, const uint8_t* huffbits, const uint8_t* huffvalues,
                       uint8_t* odata, int oalloc, int* olen) {
  int count = 0;
  // The number of codes of each length add up to the number of values, so huffvalues must hold at
  // least that many bytes.
  for (int i = 0; i < MAX_HUFFBITS; ++i) count += huffbits[i];
  if (int r = putc_ushort(marker, odata, oalloc, olen); r != 0) return r;
  // The 3 covers the two length bytes and the table id.
  if (int r = putc_ushort(static_cast<uint16_t>(3 + MAX_HUFFBITS + count), odata, oalloc, olen); r != 0) return r;
  if (int r = putc_byte(static_cast<uint8_t>(table_id), odata, oalloc, olen); r != 0) return r;
  if (int r = putc_bytes(huffbits, MAX_HUFFBITS, odata, oalloc, olen); r != 0) return r;
  return putc_bytes(huffvalues, count, odata, oalloc, olen);
}

int putc_block_header(int table, uint8_t* odata, int oalloc, int* olen) {
  if (int r = putc_ushort(SOB_WSQ, odata, oalloc, olen); r != 0) return r;
  // Two length bytes and the table id; the coded data that follows a block header is not counted.
  if (int r = putc_ushort(3, odata, oalloc, olen); r != 0) return r;
  return putc_byte(static_cast<uint8_t>(table), odata, oalloc, olen);
}
