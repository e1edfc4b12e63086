// Pins the exact bytes that OrvLoadRaw stores (padding included) and that
// OrvGetImageBuffer hands back, over widths that leave every remainder of
// the row kernels, both loadable depths and every stored depth.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "include/orvimage.h"
#include "src/api/export_frame.h"
#include "src/image/dib_image.h"
#include "tests/support/sha256.h"
#include "tests/support/test_image.h"

namespace {

using orvtest::Sha256;

std::vector<uint8_t> Bytes(size_t n, uint32_t seed) {
  std::vector<uint8_t> p(n);
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1664525u + 1013904223u;
    p[i] = static_cast<uint8_t>(seed >> 24);
  }
  return p;
}

void AddInt(Sha256& sha, int64_t v) { sha.Update(&v, sizeof v); }

// The whole pixel store, padding bytes included.
void AddStore(Sha256& sha, HandleRecord* h) {
  const CDibImage* image = ImageOf(h);
  if (image->header == nullptr || image->bits == nullptr) return;
  sha.Update(image->bits, image->header->biSizeImage);
}

// Loads into a fresh handle, then again into the same one (the store is
// kept and its padding left as it is), each followed by a read-back.
std::string LoadAndReadBack(int width, int height, int bitCount) {
  const size_t bytes = static_cast<size_t>(width) * height * (bitCount / 8);
  Sha256 sha;
  orvtest::Handle h;
  for (const uint32_t seed : {1u, 2u}) {
    const std::vector<uint8_t> pixels = Bytes(bytes, seed + static_cast<uint32_t>(width * 131 + height));
    AddInt(sha, OrvLoadRaw(h.h, pixels.data(), width, height, bitCount));
    AddStore(sha, h.h);
    sha.Update(orvtest::PixelsOf(h.h));
  }
  return sha.Hex();
}

TEST(BuffersDigest, LoadRawAndReadBackEveryWidthUpTo70) {
  // One digest per depth over widths 1..70 and heights 1..3.
  for (const int bitCount : {8, 24}) {
    Sha256 sha;
    for (int height = 1; height <= 3; ++height)
      for (int width = 1; width <= 70; ++width) sha.Update(LoadAndReadBack(width, height, bitCount));
    EXPECT_EQ(sha.Hex(), bitCount == 8 ? "c343dd67da19278e67ccdcf71bd1af93f5967049cb0c0605a95a163d6d1f1dfd"
                                      : "64201cdcb1bcb9dc5e1a9de84ff50b4189d309f8b06a93f07bb75927479ed7e4") << bitCount;
  }
}

struct LoadCase {
  int width, height, bitCount;
  const char* digest;
};

TEST(BuffersDigest, LoadRawAndReadBackLargerImages) {
  const LoadCase cases[] = {
      {1, 1000, 24, "f4c15df4ef6125d4e69b0546f5412327e80ea59a1d0d583eec84744155e1780f"},
      {1001, 7, 24, "8380e3fc46a58a13506cbcdc059241769bce49c4947c505bde5db0585523a295"},
      {1001, 7, 8, "209f18fcdd10849edaaa24e6aa839cde3e728605b66be2604ff2181e77cb9302"},
      {641, 480, 24, "da9f25d51a4f3729e935f4c42f58530452f1ac6046dfe8d10e0278d1e77b23f3"},
      {4000, 3000, 24, "d417086a82eaa444aa24a1e78fdaef422d660909b45cb8c61815f4886321dad9"},
      {4000, 3000, 8, "8f4c0ff57bdf8398d5f0396cf53a2e969539eb2f8ae55fe7cf7ae225be7900bf"},
  };
  for (const LoadCase& c : cases)
    EXPECT_EQ(LoadAndReadBack(c.width, c.height, c.bitCount), c.digest) << c.width << " x " << c.height << " x " << c.bitCount;
}

// Stored depths that OrvLoadRaw cannot make, filled in the store directly.
TEST(BuffersDigest, ReadBackOfEveryStoredDepth) {
  Sha256 sha;
  for (const int bitCount : {1, 4, 8, 15, 16, 24, 32})
    for (const int width : {1, 3, 5, 17}) {
      orvtest::Handle h;
      CDibImage* image = ImageOf(h.h);
      image->Create(width, 3, bitCount, 1);
      const std::vector<uint8_t> fill = Bytes(image->header->biSizeImage, static_cast<uint32_t>(bitCount * 100 + width));
      std::copy(fill.begin(), fill.end(), image->GetBits());
      DataBlob blob{0, nullptr};
      AddInt(sha, OrvGetImageBuffer(h.h, &blob));
      AddInt(sha, blob.length);
      if (blob.data != nullptr) sha.Update(blob.data, blob.length);
      OrvBlobRelease(&blob);
    }
  EXPECT_EQ(sha.Hex(), "f4633ba02b5a6476613d7ba14b52938fe2893ef2c17e5ffc29dc899be479014b");
}

// Arguments OrvLoadRaw refuses leave the image as it was.
TEST(BuffersDigest, RefusedLoadsKeepTheImage) {
  orvtest::Handle h;
  const std::vector<uint8_t> pixels = Bytes(5 * 4 * 3, 9);
  ASSERT_EQ(OrvLoadRaw(h.h, pixels.data(), 5, 4, 24), StatusOk);
  Sha256 sha;
  const int args[][3] = {{0, 4, 24}, {5, 0, 24}, {5, 4, 16}, {5, 4, 32}, {5, 4, 0}, {-1, 4, 8}};
  for (const auto& a : args) {
    AddInt(sha, OrvLoadRaw(h.h, pixels.data(), a[0], a[1], a[2]));
    AddStore(sha, h.h);
  }
  AddInt(sha, OrvLoadRaw(h.h, nullptr, 5, 4, 24));
  sha.Update(orvtest::PixelsOf(h.h));
  EXPECT_EQ(sha.Hex(), "dea14fa000aa6d4aaa04d46a9ae47a23f9e5de03acc274c89f4ef9627686bff4");
}

}  // namespace
