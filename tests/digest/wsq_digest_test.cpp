// SHA-256 digests of what the WSQ kit produces: the filter bank's subbands and
// reconstructions, encoded streams with their result codes, achieved ratios
// and error lines, decoded pixels of our streams and of the public corpus, and
// the codes and lines of damaged streams. Faster code must leave every digest
// where it is; a row that moves is a changed output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "src/formats/wsq/wsq.h"
#include "tests/support/sha256.h"
#include "tests/support/test_files.h"
#include "tests/wsq/wsq_test_support.h"

namespace {

using orvtest::Sha256;

// Hashes the raw bytes in memory, so for float and int16_t buffers the digest covers the exact
// representation: a difference in the last bit, or 0.0 against -0.0, gives another digest. The
// size is in bytes, not elements, and callers multiply by the element size themselves.
std::string DigestOf(const void* data, size_t size) { return Sha256().Update(data, size).Hex(); }

// A print-like image from integer arithmetic only (no library maths, so it is
// the same on every platform): rings of ridges about 9 pixels apart whose
// depth varies over the image, a light background and small noise.
std::vector<uint8_t> DigestImage(int width, int height) {
  // Widening width before the multiplication makes the whole product size_t, so the pixel count is
  // not formed in int.
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
  // The seed restarts on each call and advances once a pixel in row order. An image therefore
  // depends on its size alone, and swapping the two loops or drawing a second number per pixel
  // would move every digest built on it.
  uint32_t seed = 0x2468ACEu;
  const int64_t cx = width / 2;
  // The rings are centred a little below the middle in integer arithmetic: height 65 gives 715 /
  // 20 = 35, and height 1 gives 0.
  const int64_t cy = height * 11 / 20;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int64_t dx = x - cx;
      const int64_t dy = y - cy;
      // A quadratic form whose level lines are tilted ellipses. It is positive everywhere except
      // at the centre, where it is 0 (3 * 3 is less than 4 * 5 * 4), so the square root below
      // never gets a negative argument.
      const int64_t rr = 5 * dx * dx + 4 * dy * dy + 3 * dx * dy;
      // sqrt is correctly rounded everywhere, so the ring index is exact.
      const auto root = static_cast<int64_t>(std::sqrt(static_cast<double>(rr) / 4.0));
      // The shifts add one step every 32 columns and every 64 rows, so the rings break and jump
      // instead of running smoothly. No term is negative, which keeps the remainder, and so phase,
      // in 0..8.
      const int phase = static_cast<int>((root + (x >> 5) + (y >> 6)) % 9);
      // One ridge profile over nine phases: 0, 20, 40, 60, 80 for phases 0 to 4, then 100, 75, 50,
      // 25 for phases 5 to 8. The peak of 100 is at phase 5 and the fall is steeper than the rise.
      const int ridge = phase < 5 ? phase * 20 : (9 - phase) * 25;
      // Between 40 and 100, used as a percentage of the ridge height.
      const int depth = 40 + static_cast<int>((x * 7 + y * 3) % 61);
      // Unsigned arithmetic wraps modulo 2^32 by definition, so the sequence is the same on every
      // compiler. A signed seed would overflow.
      seed = seed * 1664525u + 1013904223u;
      // The shift leaves five bits and the mask keeps four of them, so the noise runs from -8 to
      // 7.
      const int noise = static_cast<int>((seed >> 27) & 15) - 8;
      // Worked example, the centre of a 65 x 65 image (x 32, y 35): root 0, phase (0 + 1 + 0) % 9
      // = 1, ridge 20, depth 40 + 329 % 61 = 64, so v = 215 - 12 + noise, which is 195 to 210.
      const int v = 215 - ridge * depth / 100 + noise;
      // With the constants above v lies between 107 and 222, so the clamp has no effect on present
      // images. It keeps the narrowing to a byte well defined if the constants change.
      pixels[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
  return pixels;
}

// Pixels of one kind of test image: "print" (the ridges above), "flat" (every
// pixel 128: no subband is coded) or "noise" (uniform bytes, which do not fit
// at low ratios).
std::vector<uint8_t> ImageOf(const std::string& kind, int width, int height) {
  if (kind == "print") return DigestImage(width, height);
  // Filled with 128 first, so "flat" needs no branch of its own. Any kind other than "print" and
  // "noise" also ends up flat, which means a misspelt kind in a row shows only as a digest
  // mismatch.
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height, 128);
  if (kind == "noise") {
    // The same generator as in DigestImage but from its own fixed start, so the noise image is
    // equally repeatable.
    uint32_t seed = 99;
    for (uint8_t& p : pixels) {
      seed = seed * 1664525u + 1013904223u;
      // The top byte is taken because the low bits of such a generator repeat after short periods.
      p = static_cast<uint8_t>(seed >> 24);
    }
  }
  return pixels;
}

// The text a string literal of it would hold, for rows printed on a mismatch.
std::string Escaped(const std::string& text) {
  std::string out;
  // Only newlines and double quotes are rewritten, and other characters pass unchanged. Each
  // branch builds a std::string so that the nested conditionals share one type.
  for (char c : text) out += c == '\n' ? std::string("\\n") : c == '"' ? std::string("\\\"") : std::string(1, c);
  return out;
}

// Standard error and standard output of a call, one after the other.
template <typename Call>
std::string Messages(Call&& call) {
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  // Everything the call prints lands in the captures, including a failed expectation's text, so
  // checks belong after Messages returns. GoogleTest allows one capture per stream at a time, so
  // calls to Messages must not be nested.
  call();
  // Fetching the text also ends the capture, so both streams have to be fetched even when only one
  // is of interest.
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  // Standard error comes first whatever the order of printing was. Standard output is added behind
  // a "[stdout]" mark and only if there is some, so an empty result means that both streams stayed
  // silent, and text that moves from one stream to the other changes the result.
  return err + (out.empty() ? "" : "[stdout]" + out);
}

// One decode: its code, size, pixels, coefficients and the lines it wrote.
struct DecodeResult {
  // The decoder's result code, 0 on success. The other fields are to be read in its light.
  int code = 0;
  // Both dimensions are 0 after a failed decode, whatever the decoder had stored by then.
  int width = 0;
  int height = 0;
  std::string pixels;        // digest of the decoded block, "" on failure
  std::string coefficients;  // digest of the coefficients, "" on failure
  // What Messages captured during the decode. It can hold text beside any code, so it is kept on
  // success as well.
  std::string messages;

  // The one-line form that the pinned transcripts hash, so its separators and field order are part
  // of the expected digests. A failed decode leaves both digests empty and their spaces stay: code
  // -39 gives "-39 0x0", three spaces, the message with its own newline, then the final newline.
  std::string Transcript() const {
    return std::to_string(code) + " " + std::to_string(width) + "x" + std::to_string(height) + " " + pixels + " " +
           coefficients + " " + messages + "\n";
  }
};

// Decodes one stream in memory with the output captured, and reduces the result to digests so that
// whole images can be compared as short strings. Damaged and even empty streams are passed in on
// purpose, so a non-zero code is an ordinary result here and not a test failure.
DecodeResult DecodeStream(const std::vector<uint8_t>& stream) {
  DecodeResult r;
  // The empty braces zero every field, so nothing but the coefficient request set below differs
  // from a cleared context.
  WsqDecodeContext context{};
  int16_t* coefficients = nullptr;
  // Asks for the quantised coefficients as well as the pixels. With them in the transcript, a
  // change inside the decoder shows even where rounding would hide it in the pixels.
  context.coefficients_out = &coefficients;
  uint8_t* pixels = nullptr;
  int count = 0;
  // The call needs somewhere to put these two values, but the transcript does not include them, so
  // a change in them alone moves no digest.
  uint8_t black = 0;
  uint8_t white = 0;
  r.messages = Messages([&] {
    // Height comes before width in this call, the reverse of the order used in the rows and in the
    // transcript.
    r.code = wsq_decode_mem(stream.data(), static_cast<int>(stream.size()), 1, &r.height, &r.width, &black, &white,
                            &count, &pixels, &context);
  });
  // The buffers and counts are read only after a zero code, and before the frees below.
  if (r.code == 0) {
    r.pixels = DigestOf(pixels, static_cast<size_t>(count));
    // coefficient_count counts elements, so it is scaled to bytes: 100 coefficients are 200 bytes.
    r.coefficients = DigestOf(coefficients, static_cast<size_t>(context.coefficient_count) * sizeof(int16_t));
  } else {
    // A stream may fail after its frame header was read. Clearing the size keeps the transcript of
    // a failure independent of how far the decoder got before it gave up.
    r.width = r.height = 0;
  }
  // Both buffers are released here on success and on failure alike. The pointers start as null and
  // free accepts null, so a decode that allocated nothing needs no special case.
  std::free(pixels);
  std::free(coefficients);
  return r;
}

// Sizes from one pixel up: lines shorter than the taps, odd and even lengths,
// strips and blocks that do not divide the size, and a 12-megapixel frame.
TEST(WsqDigest, FilterBank) {
  // One image size, with the digest of the float array after each of the two transforms.
  struct Row {
    int width, height;
    const char* subbands;
    const char* reconstructed;
  };
  // In the 1 x 1 row both digests are equal: reconstruction leaves the single sample just as
  // decomposition left it. In the other rows they differ.
  const Row rows[] = {
      {1, 1, "ef1eaf26cea96eb18f8fa3137abdf23f52852a855c22ae6f169d21a379dcd739", "ef1eaf26cea96eb18f8fa3137abdf23f52852a855c22ae6f169d21a379dcd739"},
      {1, 2, "c6f4fbfbb1c9a9ed1d2a2f37e92cd02c019284d79aadf5df3fb5727a0754d1e6", "86ee52b41b1bc07f2ce6443cfc2663f2a5b854e990f6f7323106db1615a33dc4"},
      {2, 1, "21d95a2dcc8ca6299be232a071334a7eca1763c07a1d13cf68e387e584873666", "84440cb5002b4c2d515fb4be89a8c55d4cfb2ff6f7be8f99ff5cb55761861d66"},
      {2, 2, "8278c553f5580205070c13e2bf76d1edcbbb90ccd13b514b09742fe5655d3735", "dd9fed0091081fdc131adb873e1c71f9f3e0cde1a8d14ff57897d4746e2464b1"},
      {3, 3, "4d10dd545bc1b26495f4e59f8ffe2854db1e503427b23632a068dcd9225a2bf8", "319ce12984f21d9d09ebea7b62b5511425827b11555e2394abfca0bad34f893c"},
      {1, 9, "757d7a144a6be89933931efe1eb936ef04d4955648bad7d7e98115fe7450bddd", "d768f6bb43df74c2b22c3155333cf4a2121b7cb26f0983a4910c5c859d3de3bd"},
      {9, 1, "1f5711567dc55c15ad8f396c4103628b09a1ba432942043e5af2dc03b34be849", "a4c221c4fc4dd1f82641322e257cf1cb07b91a746d2ebc61e05e58e116af1bb2"},
      {4, 7, "328633fb610268845e810dd7fe8ba1a769551aca0841f960d48b29e38dd729cb", "3865b2ec2b63274f98bab37b9702434d4ed4153ce6aef9fe2eadf4b1fca1894a"},
      {7, 4, "47206f1575bb176c866df84d99b7931f540234b3a092e3cfada96f8f5e6873bc", "a815fb3519c482c6d22e07b26335b37f6e13d3fc706a37df954409068b72629c"},
      {5, 16, "42d991929e5788b4b32f00df996a29457204b4c74871f7ddc0f3bf9a8d465824", "be17e830617eeb0fab255a858aaeae6113ace891c3f29ece1c792e1a396eb0ad"},
      {17, 6, "6b0b7382f6716e3e82d142163a130360e173efe8f69a571dc2ce0096da667126", "dd2b0dbd5e74c1237c30de3cab4456bfc2ee2a527ddbee6aa39d4e0dda599c8a"},
      {8, 8, "da75f82165df7da5c412ff85e5f3db1048d9b471502650fdebb91d9faf2d7673", "5f307a3111b005a5cd65d134dc790d79cf0e69ab76fba166f5c32d4d660229b3"},
      {15, 15, "26c5adeee0bdeec844b22941707d8dbe7e85d52b3ca0f24bd7d36ab3e54e7a62", "173045143a98a9aa930c81b9d4192dea0105e9be87c7581c83d19990f199945c"},
      {16, 16, "4f2606a4e2e10ee9d951cf561413e3bd276c5a227b85d6eb22b57c45f1fe64a3", "604b74e496cd72b94d8abc23237496371531a84173b64074ad42d268f736886f"},
      {31, 33, "11a723c9faad729036802dc889b898a940d51b02e2de9e204792dc29cd165262", "d23cc4f5e1359917559b0c827840b3f8c4be7335a4947d975dae5e64d806e691"},
      {64, 1, "22f5ce4ced03ada4253126ea93acff7b0f71d1f33d5e17e1ef8a08f0413b8181", "8dfc93ff3378ef1e8250e062da3ad6205d2037cc1abb7bda850120122f0af439"},
      {1, 64, "91e0f1359360feade7c1b8baca52cd144c8a8365396626b6ed19550f5aa20904", "a2f7666e3627dc9c251e557f3ef825737e53e62b9dbdc754c9a3b4d0f4fa430a"},
      {65, 65, "b325a4567839c05e404764b33759f5976ee370c15587684c3b889f7bc3479988", "85a45c7f1f5c3015523cebd8a13bd7d067bec3d7b54cd99c4a2b8f68cd407d38"},
      {97, 71, "ba41811724cb1f349f7cf3785f08a137d53d7301906bcd028de7bfddca3aea26", "1a549eba5c64b8f282b24ceaaf8772d2270c88bafbb420c9ce8998e1cf785db1"},
      {300, 7, "17fa0677610e9d0bd884c661b102ed256e0a29d8eabf2888103fe4af882ab95e", "588752469947b3c574fbeb7a55836e0adfd0f4343d5feedc5849b30022f28c10"},
      {7, 300, "660ad083af4b513971fdcf62579882ecbccf3f089188c525517f4d89b5536233", "456156ff81a6c96799f681319a554b53f96e3aaf49dcb638f9375b4ddef1ea8b"},
      {257, 259, "b6da55eafe3f90019e9256cc9771ceb21b23ce3def4871449db9599f70a34ecc", "b54e5f3ab0b1370e85a447bc3bd0edb800137eb50a488465906d758365359a9f"},
      {1023, 769, "826b14a880ba9520f16516c8ebd9c8bac8556de3e47dcee7c4852c17bffaf1a9", "7ccab81b8893cc7a00f0a7126b041e7a7eb899ae21aa7a130d821732fc22ec84"},
      {1600, 1500, "4fc709ff96f5658af0f8f0ade0d6f35b40d9f5f8f89823512aada5f8fc950b1d", "a46854d84e9c86410338d9fa48ee231fd9b94fb0633b71d5bb85b8cc5d45bccd"},
      {4000, 3000, "bafc91d91ff3c8ac3dd8e8b2abdc5055c1339e96b55cb092a73a4970cde1dc20", "ae2c72af4925241873207c8b33a627cb3c5c4c00c46d7ff5c627ed5591478a11"},
  };
  // Built once, since the filters do not depend on the image size, and only read by the loop. The
  // trees, by contrast, are rebuilt for each row.
  const DTT_TABLE dtt = wsq_test::SynthesisFromAnalysis();
  for (const Row& row : rows) {
    const std::vector<uint8_t> pixels = DigestImage(row.width, row.height);
    // One float per pixel. Both transforms work in this array, so it holds in turn the converted
    // image, the subbands and the reconstruction.
    std::vector<float> data(pixels.size());
    float shift = 0.0f;
    float scale = 0.0f;
    // The shift and scale it reports are not applied again later: the reconstruction is hashed as
    // floats in the converted range and not turned back into pixels, so no rounding to bytes can
    // mask a difference.
    conv_img_2_flt(data.data(), &shift, &scale, pixels.data(), static_cast<int>(pixels.size()));
    W_TREE wTree[W_TREELEN];
    Q_TREE qTree[Q_TREELEN];
    // Fills both trees from the width and height. The quantisation tree is only here because the
    // call builds the two together; the transforms use wTree alone.
    build_wsq_trees(wTree, W_TREELEN, qTree, Q_TREELEN, row.width, row.height);
    // The 7 and 9 are the lengths of the high-pass and low-pass filters and must match the arrays
    // before them. A non-zero code ends the whole test, since a digest of half-transformed data
    // would mean nothing.
    ASSERT_EQ(wsq_decompose(data.data(), row.width, row.height, wTree, W_TREELEN, kWsqHighPass, 7, kWsqLowPass, 9), 0);
    // Has to be taken before the next call, which overwrites the subbands with the reconstruction.
    const std::string subbands = DigestOf(data.data(), data.size() * sizeof(float));
    ASSERT_EQ(wsq_reconstruct(data.data(), row.width, row.height, wTree, W_TREELEN, &dtt), 0);
    const std::string reconstructed = DigestOf(data.data(), data.size() * sizeof(float));
    // Both digests are checked together, so that one mismatch prints a complete replacement row.
    // EXPECT lets the remaining sizes run and report too.
    EXPECT_TRUE(subbands == row.subbands && reconstructed == row.reconstructed)
        << "{" << row.width << ", " << row.height << ", \"" << subbands << "\", \"" << reconstructed << "\"},";
  }
}

// Encoded streams over sizes and ratios, each decoded again; the failing
// ratios and sizes with their codes and lines.
TEST(WsqDigest, EncodeAndDecode) {
  // One encoder call and everything expected of it. Rows with a non-zero code have empty digests
  // and a zero achieved ratio.
  struct Row {
    const char* kind;
    int width, height;
    // The ratio asked for. The one achieved can be well away from it: the 65 x 65 print asked for
    // 10 gets 0x40e03657, which is about 7.01.
    float ratio;
    // 0 on success. In the rows, positive codes come without any message, while negative ones come
    // with an error line.
    int code;
    // Compared as bits, so no tolerance can hide a change in the last place. Zero does not by
    // itself mean failure: the flat image encodes with code 0 and an achieved ratio of 0.
    uint32_t achievedBits;  // the achieved ratio's float bits
    const char* stream;
    // Exact text with its newline, so the numbers inside the error lines are pinned as well.
    const char* messages;
    const char* decoded;  // digest of the stream's decode transcript
  };
  // The limits show in pairs of rows: ratios 0.99 and 50.01 give code 5 while 1.0 and 50.0 get
  // past that check, and sides of 64 and 5001 give code 4 for the width or 3 for the height while
  // 65 and 5000 encode. The overflow lines show an output buffer of width * height bytes: for 65 x
  // 65 that is 4225, and at ratio 1.5 the write of 2893 bytes at 2521 would end at 5414.
  const Row rows[] = {
      {"print", 65, 65, 1.0f, -32, 0x00000000, "", "ERROR : compress_block : buffer overflow : alloc = 4225\n", ""},
      {"print", 65, 65, 1.5f, -33, 0x00000000, "", "ERROR : putc_bytes : buffer overflow : alloc = 4225, oindex = 2521, count = 2893\n", ""},
      {"print", 65, 65, 2.25f, 0, 0x3fc8d123, "92535cb7fb31c482b4282f44ea5a521b1c9fb4b542da3bc67b7c7dbb28e6e854", "", "bc9b6a743eef16095db42f341414d365e2aa261110b05e7a3af17cc236e6d9be"},
      {"print", 65, 65, 5.0f, 0, 0x405d46cf, "27114ba65564fc93e555d3896743fb8309c43717cb7d031639c2bb9c62761fd0", "", "d3d13fdf36efd25f3ab5994bcd0c2a251972a77139edd9dfb903c17e84a50d50"},
      {"print", 65, 65, 10.0f, 0, 0x40e03657, "8646fd5add517815c70204f3833d296ece42c30fd624086f191ea46138798fbe", "", "598e75766d9f1f6dbc7ef87577ca7591fee64488fd954515f96b45d7f8c72532"},
      {"print", 65, 65, 15.0f, 0, 0x4124e0c8, "17b2eb116aca28871076fee119df41fa89c1cbdad49375228d4a70c52063fed6", "", "ad564afccd477cc44d9f657c048392474916442dc91f5c510d12516735caca42"},
      {"print", 65, 65, 30.0f, 0, 0x41a03088, "cfcba9b6d1f00a99ca941fa26526be514cf27f7dc54b86c6867ea9122130c6d9", "", "7b192c2acc05bcdc57fabd12c1a41098c4fed9abce0909e0e331d959384ead06"},
      {"print", 65, 65, 50.0f, 0, 0x41eab8e4, "6976fbb6aa9180608b332a365b927d5d0cb7b6479dea76a8e044f36cd68e78da", "", "e529cf7b7630740477b41cdca30c08a98d687c8ec0b5a1f1f9839942e1b7b63f"},
      {"print", 66, 67, 1.0f, -32, 0x00000000, "", "ERROR : compress_block : buffer overflow : alloc = 4422\n", ""},
      {"print", 66, 67, 1.5f, -33, 0x00000000, "", "ERROR : putc_bytes : buffer overflow : alloc = 4422, oindex = 2595, count = 3017\n", ""},
      {"print", 66, 67, 2.25f, 0, 0x3fc837c8, "7902addd811ced6b76c08f9fdbd13257fd3506a787ae9bd2bafb5a9cff98a204", "", "b921317ffd770b7420bbed7289420cee5e5f9530b613294d2714c50f07b400bf"},
      {"print", 66, 67, 5.0f, 0, 0x405df791, "c01b7d1e811db88b0b29c1727aa48039d0a1a528661aa49cd1ffb133dbd9d896", "", "6d55ac3988e1d5ac7dcb90e834df707794e73b53819701d631053bd54e28edb1"},
      {"print", 66, 67, 10.0f, 0, 0x40dc6945, "8b6ced6ca16771cd22206ec638f8c623a072dfb8c95659643a0d130dd025653d", "", "13406e5d92f065fed2bd49fed8db3d9ed6e4ca2c9590d89728da8f6144499ede"},
      {"print", 66, 67, 15.0f, 0, 0x4125b210, "cad00fb7765d4083c3e78accb918dccbc343000ad7b5628ba89453db84b0baf6", "", "365f748959c37c88caec530ad621fbaeaa291f32fef6a6e4306aa030fb693455"},
      {"print", 66, 67, 30.0f, 0, 0x41a01289, "23052a84764a644dd62a23511402740c86a1ce0dbee15ff798c2e6134461c339", "", "4a6895fe652a1d79cf9782cc78a95bfc05c9a7475eb315445c01c952745e82e1"},
      {"print", 66, 67, 50.0f, 0, 0x4204fe13, "f8aa724d30ad32076639e1995483e4a332af6c610cb2eb2d0d32575bf581a34b", "", "ba8bc05d86aa90660dbe4c46477fe12c459f74f1f43defd84f0ccc0b8e6468bc"},
      {"print", 71, 97, 1.0f, -32, 0x00000000, "", "ERROR : compress_block : buffer overflow : alloc = 6887\n", ""},
      {"print", 71, 97, 1.5f, -33, 0x00000000, "", "ERROR : putc_bytes : buffer overflow : alloc = 6887, oindex = 3690, count = 4664\n", ""},
      {"print", 71, 97, 2.25f, 0, 0x3fc68b4d, "adca035bdd82c061e4a1a2321d21d7dbcc1f5e626c12ff16239debc18270cd12", "", "e46c214f48336b70d6fb266eba3ab3f3f267f6c85de3a89e4fd4c34f6aa1e570"},
      {"print", 71, 97, 5.0f, 0, 0x405c29f1, "eecf53a95df53355258003c9a84c7db00c3b533b8fa0c1a4b9bf8281329a4c67", "", "26627235f8905fdbcce95c09711236474a7ad4c85a1d953e5b0f096660365d52"},
      {"print", 71, 97, 10.0f, 0, 0x40da33b5, "50e4c2c4ae4c2079e07bc0b431cd023e3b8d10dca11cf4cda2c9a22f64739a36", "", "5655bd8340bbbb7d79bbe4a7869fc0e90a16d28cea376afcfccaad2c7d951117"},
      {"print", 71, 97, 15.0f, 0, 0x412be80a, "f35d4d092cbe997f8bd15776c33a2a0e4b1311f561d3d1029b668b20a3704311", "", "54b2599c2ec14da88d8e72fd979e81c54a85d4ea9a0d5219cbad0dad24e99e6e"},
      {"print", 71, 97, 30.0f, 0, 0x41a029ad, "79b38c8a647c46ff5312521fe75a50bfbc55ff01adba1185625798ba7653175b", "", "6b32e50370dfcdb2bc0c23703aa84f5e33010d270e6721d638db261baadc8c8c"},
      {"print", 71, 97, 50.0f, 0, 0x41f3c9a1, "e71bebaf8b4973b3638c04adc6754894586bfd6da9b6c58aa852d2a618ac0925", "", "3f5a695f95bb2411e5068e2cc424731888f53c5d109599090197bd60b247684c"},
      {"print", 97, 71, 1.0f, -32, 0x00000000, "", "ERROR : compress_block : buffer overflow : alloc = 6887\n", ""},
      {"print", 97, 71, 1.5f, -33, 0x00000000, "", "ERROR : putc_bytes : buffer overflow : alloc = 6887, oindex = 3623, count = 4719\n", ""},
      {"print", 97, 71, 2.25f, 0, 0x3fc77cd8, "f1ebd6a6ced0356fb0a3affceb0522e3eed2e12527f6bde2692ec00bb6b78959", "", "2be8df0d269fc8c8a58782404ac143d85b1bfdb3b25fadf2e544d3d237c1dd0e"},
      {"print", 97, 71, 5.0f, 0, 0x405fbd77, "3fa7d3349b79742f527f6c66d381b245ac54f5c21208be2ff17e615061edda24", "", "2ff71dc0da2aa9ac33685493d21f49cafb63a8d495daeb6e132b4fdd9ffb487c"},
      {"print", 97, 71, 10.0f, 0, 0x40e06c73, "08f550815693eeca6759783e90a7c50fbb7e1d068e294c88c24bd6f73947eeef", "", "17c2216670156cb2b0e8dff1204009c96f31cdc5d596d9645b2d4fa04e55a1c7"},
      {"print", 97, 71, 15.0f, 0, 0x41294408, "98f452654853b2af714d018dced32cc61cdf7364b6041567f815be29c405ce32", "", "c143565d4b47aa887de05e9e20a0f4abded026c1f5f61a169473c655934dc0df"},
      {"print", 97, 71, 30.0f, 0, 0x419ba36f, "6e243b77b8810fd323bcdca045d0bd00d3a9e87f452fa247c14f11dfe929d1e0", "", "973419eab9b445231e1b4ee7c6662fef584dc8da0b1eb051ed08a247a8097d61"},
      {"print", 97, 71, 50.0f, 0, 0x41fa6fb6, "dfd7c6f917f24444d08d0ea5144ef60a013a700989154932fd9a215cefc25f48", "", "18eb42dc72c0e385839ef462915fb88639df513c0d0f7cca7de807c572f62eb0"},
      {"print", 128, 112, 1.0f, -32, 0x00000000, "", "ERROR : compress_block : buffer overflow : alloc = 14336\n", ""},
      {"print", 128, 112, 1.5f, -33, 0x00000000, "", "ERROR : putc_bytes : buffer overflow : alloc = 14336, oindex = 6580, count = 9479\n", ""},
      {"print", 128, 112, 2.25f, 0, 0x3fcdb7e8, "9ce9a0d375726b5e38138a2dff5a2ffc6ece690b720b98d098bdd0d1552ce82b", "", "275bbb37ee82d5287817e0fa73f4042781d43664c38079baa61d0d3ef57fb0e2"},
      {"print", 128, 112, 5.0f, 0, 0x406957c4, "39dfd295857e3715978714076bbe7979076c3370b0a57dbaecca73ea743d5aa2", "", "3c8f790f5752e07dc20762e6aca87b95188d58575f4e277e0ccc40d96c4451f5"},
      {"print", 128, 112, 10.0f, 0, 0x40f19358, "b2a104aa38558fbd348665404f1ef141b09ab1edbc934fb1a9e20b2b22570d2c", "", "d06a4362c290dbc0937a805b418ed1a9a56ee295dea17572622ee68b1bbf6b86"},
      {"print", 128, 112, 15.0f, 0, 0x413f773d, "efa8c2bad0e630abb14347c7f42047d0a5373bcb081ff6c4849ec3f206cf9549", "", "d5ad8e4b926e05875e503bb34aded19f405a60b65448ace389322ce02a284d8b"},
      {"print", 128, 112, 30.0f, 0, 0x41c113d3, "50b7ea739d1e35bd5cdf5c220b65cd530f6da296acdce03a73e261b6c89645c4", "", "bd414a2fa42298531b4158ef8852ef64fc0c22341e6d33611eb2a389e7d7c8ab"},
      {"print", 128, 112, 50.0f, 0, 0x4219bcbd, "18787b33e938315a17ca380ac9bea118af72674f8715071e2e4d1bb6f2ab1f8e", "", "29cc9b58b6f7b50e22971c26766e5f2cca656df7bf12ce18da5da6b851aecff5"},
      {"print", 131, 257, 1.0f, -32, 0x00000000, "", "ERROR : compress_block : buffer overflow : alloc = 33667\n", ""},
      {"print", 131, 257, 1.5f, -33, 0x00000000, "", "ERROR : putc_bytes : buffer overflow : alloc = 33667, oindex = 14829, count = 22113\n", ""},
      {"print", 131, 257, 2.25f, 0, 0x3fcc173b, "3c34c0b3d61b13e0aad78d381adb49dad67663b623ecb06ef3ccbaae0a79892c", "", "3f7069c8fde1f51cad3503f5754ec5da1182c136ddf893b957a2830efbac68c2"},
      {"print", 131, 257, 5.0f, 0, 0x4067d622, "c1657ba99d284ff2625c1e44cd533ecc79112eefce4b4f905193a4d070b75813", "", "f5b7963b4488b40f6a3d8f14adc091803ce16b6c571e9e9cdee826a2687e80e7"},
      {"print", 131, 257, 10.0f, 0, 0x40f26d38, "af27040365edecef05238341f8121e996f488d5b3252bfe516f0834e6daa430a", "", "1b21b01b18d159c332909f13e5c71d1f90fae14d2cbb7775323fa9c0c4734feb"},
      {"print", 131, 257, 15.0f, 0, 0x413ac78c, "ec8d18696ecb684dee63affc54ac08e9999f52630794301c28a3bc25589df805", "", "247dd81bbaae81cb447436d58f1d6d907627985b7b8168119dfad0657615b30b"},
      {"print", 131, 257, 30.0f, 0, 0x41c17d0f, "4c99cd2990c18d09a8a8917b4b3191c0b855008b8750448d378239bb041eb9d6", "", "5024d329ec14210f1c8544945e83dc7a8906d39aaf136e777b962adc8f2fc903"},
      {"print", 131, 257, 50.0f, 0, 0x422051ad, "7276b33cb21db55b6f8daf1fff79a9d7502276ec659d89f8c95f2c7224e679b1", "", "ea3844857e3b8fca794d4a89f39aa0f4ce3d3ebf412f0179ab40af99a3f47894"},
      {"print", 65, 65, 0.99f, 5, 0x00000000, "", "", ""},
      {"print", 65, 65, 50.01f, 5, 0x00000000, "", "", ""},
      {"print", 64, 65, 15.0f, 4, 0x00000000, "", "", ""},
      {"print", 65, 64, 15.0f, 3, 0x00000000, "", "", ""},
      {"print", 5001, 65, 15.0f, 4, 0x00000000, "", "", ""},
      {"print", 65, 5001, 15.0f, 3, 0x00000000, "", "", ""},
      {"print", 500, 500, 1.5f, -33, 0x00000000, "", "ERROR : putc_bytes : buffer overflow : alloc = 250000, oindex = 100347, count = 165881\n", ""},
      {"print", 500, 500, 15.0f, 0, 0x4147e66a, "99420d284b2147e426c7ab460f7dba55e96303fe178630e4dc59840e4eae71e4", "", "788f3d8b42fd1f1b6fad94bcfa73108e6408ef19a9832da9e8f236a7b29106c7"},
      {"print", 500, 500, 50.0f, 0, 0x423694eb, "3327b6476ea9c74634d062fbccfb0a50538e2d12f61d9f55787e43dadc6c4097", "", "fc176375450c70a134c1225dd741a01dd8eabc353b669ec6f82678efe080b273"},
      {"print", 333, 517, 1.5f, -33, 0x00000000, "", "ERROR : putc_bytes : buffer overflow : alloc = 172161, oindex = 70642, count = 114020\n", ""},
      {"print", 333, 517, 15.0f, 0, 0x414099cb, "3964a6d1b71e8729a4b9b488368edfa3b8cd3293398b3e3a6718c9f98e96a149", "", "d2ec9138063ef951084fba01738f368a81341cdf1613f74ca8b1790027b0da8d"},
      {"print", 333, 517, 50.0f, 0, 0x4232150d, "334fd861e9031f26bc9ec6048c30c037b63492b0faad5680a3303ba77ef62b81", "", "695f41c5b08ecf40bbce86836c1ac7e661fefc2c65ba6150ec26c5ae09f46225"},
      {"print", 801, 601, 1.5f, -33, 0x00000000, "", "ERROR : putc_bytes : buffer overflow : alloc = 481401, oindex = 190385, count = 321339\n", ""},
      {"print", 801, 601, 15.0f, 0, 0x414971af, "f956ed123a6fa57ec5e94fa23ba5b2dcab4a3b8cd10b2c430faae136cd899c08", "", "8b878f76f8db72542c8dee86ae3a3a773610605499a863fd07d8488cfd9b737e"},
      {"print", 801, 601, 50.0f, 0, 0x423db22c, "b35858a77464c78ec5f1cb729d85bb2ce93d750bee3e3b1f88d8efc1dd4a8ecc", "", "9501967bf74f8fc1e496548bb40a905efdfa833d504cf14122bb3f5af4f4c407"},
      {"print", 1024, 1000, 1.5f, -33, 0x00000000, "", "ERROR : putc_bytes : buffer overflow : alloc = 1024000, oindex = 405593, count = 680783\n", ""},
      {"print", 1024, 1000, 15.0f, 0, 0x4149ef5f, "2945f84b8e5cc0672ae75b70e135e664a4ad5c8fcfbf8fb313c7a2b7c880c453", "", "0494b2ddf8cf57ee485b7f3652c30bc28f19432c860ca2071a01ecc2f9f9ffb5"},
      {"print", 1024, 1000, 50.0f, 0, 0x42410fd5, "7167be8ec1cffc58dfe998feb3d1b74d24cf59643ba09644fb5de6179aae0463", "", "533efa32fa6370fa212a484835ef4677fd6e903631e9e3c09eb018bfb1fbce29"},
      {"print", 1600, 1500, 2.25f, 0, 0x3fce560b, "afb1c49cc4aa4f2ba20063b5e6139ebd06e2e2f82cd1998b6bd1eb8c1849fd16", "", "73cf624faf43b00e432cdb4f41fd55bfd3164d13d1b0a01f2771b256f1789736"},
      {"print", 1600, 1500, 15.0f, 0, 0x414c3259, "0587f419a60a60c22804f41b677157900fb04408d9d8b7ad850992970990cb00", "", "8501c7609441bc7bc842da4ef7b07d5c5d81d4d1f00e79b550281c748aa6be66"},
      {"print", 2560, 1600, 15.0f, 0, 0x414f397b, "a1082f48e6cdb538f6d9224c2f2d8dde63d57a0a2a960ed11225893ad674496f", "", "519053a2a203005989232cfffa0fda02e549225c91a0f5ca2360100496280097"},
      {"print", 5000, 65, 15.0f, 0, 0x4126a3d5, "ce0a9f1e49f9051822ddcb6be3cbb360e737cb69b3555bd37bf45e88bbe86b91", "", "3fecc64bab92874103805ebb8ad8d8fe518e123b36fb98fb874961b71592936b"},
      {"print", 65, 5000, 15.0f, 0, 0x412ae52e, "5179d12c74928fb5806983e3760a3b75580a751640f9119aa6c5cda22b70b4d8", "", "826a02c9d2554a8473d12c7b0bbfbb3b12d980d51a0e0d4c7bfcfb7ce3792c17"},
      {"print", 1999, 2001, 15.0f, 0, 0x414c200d, "e6f18872bcaab1ea26013fd29de662aa2099abc2d4b6d586044ceaed1ea17c40", "", "d42352f276874a5ae9fc71b75a05f167568fae66cf244d82deda82d36166ed30"},
      {"noise", 256, 256, 1.0f, -32, 0x00000000, "", "ERROR : compress_block : buffer overflow : alloc = 65536\n", ""},
      {"noise", 256, 256, 1.5f, -33, 0x00000000, "", "ERROR : putc_bytes : buffer overflow : alloc = 65536, oindex = 24120, count = 49001\n", ""},
      {"noise", 256, 256, 15.0f, 0, 0x4140f73d, "1465c39abfa87aae6121728f97998ff62065a10bfb2c6473e2fc885c505d7e28", "", "7f77e0083a0f78c132ce3ec57688fb0a84d37c47379bfb1b5c905f2d92ef1dac"},
      {"flat", 256, 256, 15.0f, 0, 0x00000000, "9321fb11f0f39be431f8cf46fff6c9395434a46afa1ced22d77a12c3c69c8141", "", "12695bf183cb47bc129eabaf021eda25fffeb1b86cb672bcb2ba2266a5a07eb6"},
  };
  for (const Row& row : rows) {
    // Made afresh for each row, so no row depends on what an earlier call did with its pixels.
    std::vector<uint8_t> pixels = ImageOf(row.kind, row.width, row.height);
    uint8_t* out = nullptr;
    int length = 0;
    float achieved = 0.0f;
    int code = 0;
    const std::string messages = Messages([&] {
      // Height before width here too. The encoder hands back its buffer through out and the number
      // of bytes through length.
      code = wsq_encode_1(pixels.data(), 0, row.height, row.width, row.ratio, 0, 255, &out, &length, &achieved,
                          nullptr);
    });
    uint32_t achievedBits = 0;
    // memcpy is the well-defined way to read a float's bits; a pointer cast would break the
    // aliasing rules.
    std::memcpy(&achievedBits, &achieved, sizeof(achievedBits));
    // Copied only on success, so that out and length are not relied on after a failure, and copied
    // before the buffer is freed on the next line.
    const std::vector<uint8_t> stream = code == 0 ? std::vector<uint8_t>(out, out + length) : std::vector<uint8_t>{};
    std::free(out);
    const std::string streamDigest = code == 0 ? DigestOf(stream.data(), stream.size()) : "";
    // Runs after the encoder's capture has ended, because DecodeStream captures output itself. The
    // code is part of the transcript, so a stream that encodes but no longer decodes also moves
    // the digest.
    const std::string decoded = code == 0 ? DecodeStream(stream).Transcript() : "";
    const std::string decodedDigest = code == 0 ? Sha256().Update(decoded).Hex() : "";
    char bits[16];
    // Padding to eight digits prints zero as 0x00000000, the form used in the rows. The ten
    // characters and the terminator fit the buffer.
    std::snprintf(bits, sizeof(bits), "0x%08x", achievedBits);
    // All five results are tested in one condition, so a mismatch in any of them prints the full
    // set of new values.
    EXPECT_TRUE(code == row.code && achievedBits == row.achievedBits && streamDigest == row.stream &&
                messages == row.messages && decodedDigest == row.decoded)
        << "{\"" << row.kind << "\", " << row.width << ", " << row.height << ", " << row.ratio << "f, " << code
        << ", " << bits << ", \"" << streamDigest << "\", \"" << Escaped(messages) << "\", \"" << decodedDigest
        << "\"},";
  }
}

// The corpus streams, decoded.
TEST(WsqDigest, CorpusStreams) {
  // The skip returns from the test at once, so a machine without the corpus reports it as skipped,
  // not failed.
  if (!orvtest::HaveCorpus()) GTEST_SKIP() << "corpus not found under " << orvtest::CorpusDir();
  struct Row {
    const char* file;
    const char* transcript;  // digest of the decode's transcript
  };
  const Row rows[] = {
      {"jnbis/fp-1.wsq", "3633118b91f3f26c9a4e9c1b0c2f23681dd68e8b7f09a8d2235a4a8717257078"},
      {"jnbis/fp-10.wsq", "85bb27a6c546f2066ba1ca1ede4f3d90b1745a4440e067d5de51b04796cd2506"},
      {"jnbis/fp-11.wsq", "822b448b3d6fa22c4a6a9b873eb3ff00238f1625c1cb9bcefe1e1c83b8855296"},
      {"jnbis/fp-12.wsq", "93c0cdfdc8c32ecf9d170ae8d360404c4145b5e07b775826d18f3e4ed39898af"},
      {"jnbis/fp-4.wsq", "b09ad3870587f8d1f6b9239a0824e0344e2b8cd030f79328f5858476193dd47a"},
      {"jnbis/fp-6.wsq", "02899ad1816a55bbd24071ab26662616db3e54c3f7091912fddfeefd7b248125"},
      {"jnbis/fp-8.wsq", "08877c5a38b612ae11cf5397ad2486204597a657581f4647d9781cef4ff49f0d"},
      {"jnbis/sample.wsq", "6ccf89ed834cb3b82929c1777e5c646c6b8ef7466336b65c8acdc0c1d33729a2"},
      {"libbiomeval/img.wsq", "afd8ad91e93e88ffb7c70b13cc48c17a892c14d97f189e6cadcaac07eb7324d4"},
      {"nbis-an2k/valid1.11_99949.wsq", "ef901ed6c189baa9d4ec5428bf0cde3b494257396758809cde0748fd6605e4fd"},
      {"nbis-an2k/valid1.14_217.wsq", "4042fda2c124b594d130acc3622588fe95f33ff572b6806bdb247390a027e081"},
      {"nbis-an2k/valid1.1_378.wsq", "dae3b404d2e2bac0e0a2f3927a78ee09071bd632ff417fd4b65931f8528d00ec"},
      {"nbis-an2k/valid1.8_121735.wsq", "5ec0ef6b60514b495ff7788beaa11b82467494a8eee78b1d1641baa39fe4a825"},
      {"nbis-an2k/valid1.8_60915.wsq", "0e38a7d5efd2422f24b88213b2c013bc2564a3bfb012f10fe9a6a7467a5680e5"},
      {"nbis-an2k/valid1.9_31516.wsq", "c07167b9f4404f43f59bda87877035637f34eb809a8f2edacdc1802dd7e1ce1b"},
      {"nbis-an2k/valid1.9_350.wsq", "ef7f6a1a39fd5aebcbf920017776e0eb5b3887d7748fce35acbc19346c49dc1f"},
  };
  for (const Row& row : rows) {
    const std::vector<uint8_t> stream = orvtest::ReadBytes(orvtest::CorpusDir() + "/wsq/" + row.file);
    // Stops here with the file's name, so that a file that yields no bytes is not mistaken for a
    // changed decode.
    ASSERT_FALSE(stream.empty()) << row.file;
    const DecodeResult r = DecodeStream(stream);
    // Checked apart from the digest so that a failing decode shows its code directly, and so that
    // a digest recorded from a failure could not make the row pass.
    EXPECT_EQ(r.code, 0) << row.file;
    const std::string digest = Sha256().Update(r.Transcript()).Hex();
    EXPECT_EQ(digest, row.transcript) << "{\"" << row.file << "\", \"" << digest << "\"},";
  }
}

// Damaged forms of a stream: every truncation, and a changed byte at every
// offset after the start marker (bits flipped, or set to 0xFF or 0x00), at
// every step-th length or offset.
std::string DamageTranscript(const std::vector<uint8_t>& stream, const std::string& damage, size_t step) {
  // One hash runs over all the damaged decodes in order. A changed digest says that some decode
  // differs, not which one; DamageMessages below has cases that can be read singly.
  Sha256 sha;
  if (damage == "truncated") {
    // Lengths start at 0, the empty stream, and stay below the full size, so the intact stream is
    // not among them. A step of 17 gives lengths 0, 17, 34 and so on.
    for (size_t n = 0; n < stream.size(); n += step)
      sha.Update(DecodeStream(std::vector<uint8_t>(stream.begin(), stream.begin() + static_cast<long>(n))).Transcript());
    return sha.Hex();
  }
  // Starts at 2 to leave the two bytes of the start marker whole; with those damaged, decodes
  // would end at the marker check and exercise nothing behind it.
  for (size_t p = 2; p < stream.size(); p += step) {
    // A fresh copy each time, so every decode sees exactly one altered byte.
    std::vector<uint8_t> s = stream;
    // The bit to flip follows the offset: offset 2 flips bit 2 (0x04), offset 9 flips bit 1. With
    // a step of 17 the bit moves on by one each time, as 17 % 8 is 1, so all eight bits get their
    // turn. Any damage name not matched here or in the next branch sets the byte to 0x00.
    if (damage == "bit flipped")
      s[p] ^= static_cast<uint8_t>(1u << (p % 8));
    else if (damage == "set to 0xFF")
      s[p] = 0xFF;
    else
      s[p] = 0x00;
    // The offset goes in ahead of the transcript and ties each result to its place: the same
    // results at shifted offsets give another digest.
    sha.Update(std::to_string(p)).Update(DecodeStream(s).Transcript());
  }
  return sha.Hex();
}

// Fixtures are required: the tests assert that their streams are not empty, while a missing corpus
// only leads to skipping.
std::string FixturePath(const std::string& name) { return std::string(ORV_TEST_DATA_DIR) + "/wsq/" + name; }

TEST(WsqDigest, DamagedStreams) {
  struct Row {
    const char* source;  // "fixture/<name>" or "corpus/<path>"
    const char* damage;
    // Distance between tried lengths or offsets. The small fixture is tried at every one, the
    // corpus image at one in 17, which limits the number of full decodes.
    size_t step;
    const char* transcript;
  };
  const Row rows[] = {
      {"fixture/synthetic_96x80_ratio15.wsq", "truncated", 1, "435ee035fd7e483b4f3e154510cd551014509371a646dec3a7a4a9c775639f01"},
      {"fixture/synthetic_96x80_ratio15.wsq", "bit flipped", 1, "76fdebd002abeeb8600982d1af69e5f5d026b7f699a1edade0bebae647e900d9"},
      {"fixture/synthetic_96x80_ratio15.wsq", "set to 0xFF", 1, "0822403a96d9399e23aceaea567ce482e9ccf88148ee6078baf5ac96035984bd"},
      {"fixture/synthetic_96x80_ratio15.wsq", "set to 0x00", 1, "7073a681015a5fbddbb9e9fe4bf6fd4c73d4dfd5e938fc4f08ca690703de1532"},
      {"corpus/libbiomeval/img.wsq", "truncated", 17, "cca2b1bfc97d7ca15c896578752e49e88f457105e02efaa1f8813e35c01e6ed7"},
      {"corpus/libbiomeval/img.wsq", "bit flipped", 17, "2de0c11e271213cc8c940b59361c067781df0704b696365a5e48ae4164687645"},
      {"corpus/libbiomeval/img.wsq", "set to 0xFF", 17, "e5d0d88fe0b698802c021792c86be9a236d1590b87ed7d945a22b721b9ddccab"},
      {"corpus/libbiomeval/img.wsq", "set to 0x00", 17, "36b63bc1b841cc10edc3402420c40262687bdd8549a01d6ed03f645a69887ade"},
  };
  for (const Row& row : rows) {
    const std::string source = row.source;
    // rfind with position 0 can match only at the start, so this is a prefix test.
    const bool fromCorpus = source.rfind("corpus/", 0) == 0;
    // Skips single rows and not the whole test, so the fixture rows are still checked when there
    // is no corpus.
    if (fromCorpus && !orvtest::HaveCorpus()) {
      std::printf("corpus not found: %s skipped\n", row.source);
      continue;
    }
    // The prefix is cut by its length, 7 for "corpus/" and 8 for "fixture/":
    // "corpus/libbiomeval/img.wsq" becomes wsq/libbiomeval/img.wsq under the corpus folder. A
    // source without the corpus prefix is taken to be a fixture, so the rows have to use one of
    // these two forms.
    const std::vector<uint8_t> stream = orvtest::ReadBytes(
        fromCorpus ? orvtest::CorpusDir() + "/wsq/" + source.substr(7) : FixturePath(source.substr(8)));
    ASSERT_FALSE(stream.empty()) << row.source;
    const std::string digest = DamageTranscript(stream, row.damage, row.step);
    EXPECT_EQ(digest, row.transcript) << "{\"" << row.source << "\", \"" << row.damage << "\", " << row.step << ", \"" << digest << "\"},";
  }
}

// Single named damages with the line each writes, readable at a glance.
TEST(WsqDigest, DamageMessages) {
  const std::vector<uint8_t> stream = orvtest::ReadBytes(FixturePath("synthetic_96x80_ratio15.wsq"));
  ASSERT_FALSE(stream.empty());
  // Finds the first start-of-block marker, 0xFF 0xA3, and steps over five bytes: the marker, the
  // two-byte segment length and the one-byte table number. What follows is the first block's
  // Huffman-coded data.
  auto firstBlockData = [&] {
    // Written as p + 1 < size, not p < size - 1, because the unsigned subtraction would wrap for
    // an empty stream.
    for (size_t p = 0; p + 1 < stream.size(); ++p)
      if (stream[p] == 0xFF && stream[p + 1] == 0xA3) return p + 5;
    // A found position is at least 5, so 0 can stand for "no block". It is spelt as size_t because
    // both returns of the lambda must have the same type.
    return size_t{0};
  };
  const size_t data = firstBlockData();
  ASSERT_GT(data, 0u);
  // Returns a copy with some bytes overwritten in place, so the length and all later offsets stay
  // as they were. The caller must keep at + bytes.size() within the stream, as the copy does not
  // extend it.
  auto with = [&](size_t at, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> s = stream;
    std::copy(bytes.begin(), bytes.end(), s.begin() + static_cast<long>(at));
    return s;
  };
  struct Row {
    const char* name;
    // Each row owns its damaged stream, so the rows do not affect one another or the original.
    std::vector<uint8_t> stream;
    int code;
    const char* messages;
  };
  // In coded data a 0xFF byte must be followed by a stuffed 0x00. That is why 0xFF 0xA1 and 0xFF
  // 0x07 inside the block both end in the stuffing error, while three 0xFF 0x00 pairs are legal
  // bytes giving 24 one bits, more than the longest code of 16. In the start marker case 65442 is
  // 0xFFA2 in decimal. The cut at 470 belongs to this fixture and has to be chosen anew if the
  // fixture changes.
  const Row rows[] = {
      {"data ends inside block 1", std::vector<uint8_t>(stream.begin(), stream.begin() + static_cast<long>(data) + 10), -39, "ERROR : getc_byte : premature End Of Buffer\n"},
      {"end of image inside block 1", with(data + 3, {0xFF, 0xA1}), -41, "ERROR: nextbits_wsq : No stuffed zeros\n"},
      {"unknown marker inside block 1", with(data + 3, {0xFF, 0x07}), -41, "ERROR: nextbits_wsq : No stuffed zeros\n"},
      {"all-ones bits in block 1", with(data, {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00}), -52, "ERROR : decode_data_mem : code longer than 16 bits\n"},
      {"zero bits in block 1", with(data, {0, 0, 0, 0, 0, 0, 0, 0}), -51, "ERROR : huffman_decode_data_mem : too many coefficients\n"},
      {"no end of image", std::vector<uint8_t>(stream.begin(), stream.end() - 2), -39, "ERROR : getc_byte : premature End Of Buffer\n"},
      {"no start of image", with(0, {0xFF, 0xA2}), -88, "ERROR : getc_marker_wsq : No SOI marker {65442}\n"},
      {"frame header cut short", std::vector<uint8_t>(stream.begin(), stream.begin() + 470), -40, "ERROR : getc_ushort : premature End Of Buffer\n"},
  };
  for (const Row& row : rows) {
    const DecodeResult r = DecodeStream(row.stream);
    // The code and the text are compared directly, without a hash, so a failure shows the new
    // values in readable form.
    EXPECT_TRUE(r.code == row.code && r.messages == row.messages)
        << row.name << ": " << r.code << ", \"" << Escaped(r.messages) << "\"";
  }
}

}  // namespace
