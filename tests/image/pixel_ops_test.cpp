// The forms of the red/blue swap against the plain one, on the same input.
#include "src/image/pixel_ops.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// A linear congruential generator with a fixed seed: equal lengths give equal bytes on each run,
// so a failure can be repeated.
std::vector<uint8_t> Noise(size_t n) {
  std::vector<uint8_t> p(n);
  uint32_t seed = 77;
  for (auto& b : p) {
    seed = seed * 1664525u + 1013904223u;
    // The low bits of a generator modulo 2^32 repeat quickly, the lowest byte after at most 256
    // steps, so the top byte is taken.
    b = static_cast<uint8_t>(seed >> 24);
  }
  return p;
}

TEST(SwapRedBlue, EveryFormMatchesThePlainOneAtEveryLengthAndAlignment) {
  const std::vector<SwapRedBlueKernel> kernels = SwapRedBlueKernels();
  // Entry 0 is the reference for the comparisons in these tests, so the order of the list matters.
  ASSERT_EQ(std::string(kernels[0].name), "plain");
  const std::vector<uint8_t> source = Noise(3 * 200 + 16);
  for (const SwapRedBlueKernel& k : kernels)
    for (const bool stream : {false, true})
      for (size_t count = 0; count <= 120; ++count)
        for (size_t dstOffset = 0; dstOffset < 16; ++dstOffset)
          for (size_t srcOffset = 0; srcOffset < 4; ++srcOffset) {
            // Bytes around the output keep their value.
            std::vector<uint8_t> want(3 * count + 48, 0xA5);
            // Copied before either run, so both buffers start out equal. With count 120 and
            // dstOffset 15 the pixels end at byte 375 of 408, which leaves 33 bytes of 0xA5 to
            // show a write past the end.
            std::vector<uint8_t> got = want;
            kernels[0].run(want.data() + dstOffset, source.data() + srcOffset, count, false);
            k.run(got.data() + dstOffset, source.data() + srcOffset, count, stream);
            ASSERT_EQ(got, want) << k.name << " stream " << stream << " count " << count << " offsets " << dstOffset
                                 << ", " << srcOffset;
          }
}

// Checks the reference itself against written-out values; comparing the forms with each other
// would not notice a mistake they all share.
TEST(SwapRedBlue, PlainFormTurnsEachPixel) {
  const uint8_t rgb[6] = {1, 2, 3, 4, 5, 6};
  uint8_t out[6] = {};
  SwapRedBlueKernels()[0].run(out, rgb, 2, false);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{3, 2, 1, 6, 5, 4}));
}

// Rows in either direction, small (cached stores) and large (streamed).
TEST(SwapRedBlue, RowsMatchRowByRowSwaps) {
  for (const size_t width : {size_t{5}, size_t{1001}, size_t{3000}})
    for (const size_t rows : {size_t{3}, size_t{1000}}) {
      // Width 5 gives source rows of 15 bytes and destination rows of 16, 1001 gives 3003 and
      // 3004, and 3000 needs no padding. The padding stays 0x5A in the expected rows, so writing
      // into it fails the test.
      const size_t srcStride = 3 * width;
      const size_t dstStride = (3 * width + 3) / 4 * 4;
      const std::vector<uint8_t> source = Noise(srcStride * rows);
      std::vector<uint8_t> want(dstStride * rows, 0x5A);
      for (size_t r = 0; r < rows; ++r)
        SwapRedBlueKernels()[0].run(want.data() + (rows - 1 - r) * dstStride, source.data() + r * srcStride, width,
                                    false);
      for (const bool streamLarge : {false, true}) {
        std::vector<uint8_t> got(want.size(), 0x5A);
        // Starting at the last row with a negative stride turns the picture over: source row 0
        // lands in the last destination row.
        SwapRedBlueRows(got.data() + (rows - 1) * dstStride, -static_cast<ptrdiff_t>(dstStride), source.data(),
                        static_cast<ptrdiff_t>(srcStride), width, rows, streamLarge);
        ASSERT_EQ(got, want) << width << " x " << rows << " stream " << streamLarge;
      }
    }
}

TEST(CopyTopDownRows, GivesTheStoreTopRowFirstWithoutPadding) {
  struct Case {
    size_t count, bytesPerPixel;
  };
  // Row lengths with 3, 2, 0 and 0 bytes of padding; 3-byte pixels swapped.
  for (const Case& c : {Case{3, 1}, Case{5, 2}, Case{4, 3}, Case{2, 4}}) {
    const size_t rows = 3;
    const size_t rowBytes = c.count * c.bytesPerPixel;
    const size_t stride = (rowBytes + 3) / 4 * 4;
    const std::vector<uint8_t> store = Noise(stride * rows);
    std::vector<uint8_t> expected;
    // The test comes before the decrement, so the body sees rows 2, 1, 0 and the unsigned counter
    // never wraps inside it.
    for (size_t row = rows; row-- > 0;) {
      const uint8_t* from = store.data() + row * stride;
      for (size_t x = 0; x < c.count; ++x)
        for (size_t b = 0; b < c.bytesPerPixel; ++b)
          expected.push_back(from[x * c.bytesPerPixel + (c.bytesPerPixel == 3 ? 2 - b : b)]);
    }
    std::vector<uint8_t> out(rowBytes * rows, 0xEE);
    CopyTopDownRows(out.data(), store.data(), c.count, rows, c.bytesPerPixel);
    EXPECT_EQ(out, expected) << c.count << " x " << c.bytesPerPixel;
  }
}

}  // namespace
