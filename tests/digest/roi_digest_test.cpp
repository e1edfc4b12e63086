// Pins the exact output of the region-of-interest token: for a table of
// images (sizes from tiny to 480 x 640, odd widths, 8 and 24 bits), budgets
// (unreachable, tight, roomy, everything fitting, negative) and every mode,
// the quality each form returns, the SHA-256 of its bytes, the qualities its
// search tried (in order) and what it wrote to standard error. Speed work on
// the searches must leave every line of this table as it is.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "src/formats/roi/jpu.h"
#include "src/image/dib_image.h"
#include "tests/support/sha256.h"
#include "tests/support/test_files.h"

namespace {

using orvtest::Sha256Hex;

// A face-like picture in stored order (bottom row first, 24 bits as B, G,
// R): smooth folded gradients, 4-pixel squares that the 2 x 2 mosaic keeps,
// a brighter oval in the middle and a little noise. Integer arithmetic
// only, so it is the same everywhere.
void FillPicture(CDibImage& image) {
  // The picture depends on nothing but the image's shape: the same width, height and depth give
  // the same bytes on each run. That is what allows digests of encoded output to be pinned at all.
  const int32_t width = image.GetWidth(), height = image.GetHeight();
  // Assumes one byte per channel: 8 bits gives 1 channel and 24 bits gives 3. A 16-bit pixel is
  // not made of two byte channels, so the test fills 8- and 24-bit images only.
  const int32_t channels = image.GetBitCount() / 8;
  // The generator starts from the same number for each image and steps once per channel sample.
  // Changing the seed, the constants or the order of the three loops moves the noise to other
  // samples, and the pinned digests of the encoded pictures no longer match.
  uint32_t noise = 2027;
  for (int32_t y = 0; y < height; ++y) {
    // y counts from the top of the picture while memory starts with the bottom row. In an image of
    // height 5, y = 0 goes to memory row 4 and y = 4 to memory row 0. The padding at the end of a
    // row is not written.
    uint8_t* row = image.bits + static_cast<size_t>(height - 1 - y) * image.Stride();
    for (int32_t x = 0; x < width; ++x)
      for (int32_t c = 0; c < channels; ++c) {
        // Unsigned arithmetic wraps modulo 2^32 by the rules of the language, so the sequence is
        // the same on each platform. The noise below takes the top byte because the low bits of
        // such a generator repeat after a short period.
        noise = noise * 1664525u + 1013904223u;
        // Slope and starting phase differ per channel, so the colours do not run in step. At x =
        // 10, y = 20 the three channels give 130, 180 and 230. With c at most 2 both factors are
        // positive, so the remainder lies in 0 to 479.
        const int t = (x * (3 + c) + y * (5 - c) + 60 * c) % 480;
        // Folds the ramp into a triangle from 0 up to 119 and back. t = 239 and t = 240 both give
        // 119, and t = 479 gives 0, which meets t = 0 of the next period without a jump.
        const int wave = (t < 240 ? t : 479 - t) / 2;
        const int dx = x - width / 2, dy = y - height / 2;
        // The oval reaches half the width sideways and two thirds of the width up and down. At
        // width 480, 16 x 240 x 240 and 9 x 320 x 320 both equal 921600, which is 4 x 480 x 480.
        // On a 480 x 640 picture it therefore spans the full width and height and leaves the
        // corners dark.
        const bool oval = 16 * dx * dx + 9 * dy * dy < 4 * width * width;
        // Adds 60 on alternate 4 x 4 squares, 50 inside the oval and 0 to 11 of noise. The largest
        // possible sum is 119 + 60 + 50 + 11 = 240, so the samples fit a byte without wrapping.
        const int v = wave + ((x / 4 + y / 4) % 2) * 60 + (oval ? 50 : 0) + static_cast<int>((noise >> 24) % 12);
        // Channels are interleaved: at 24 bits, channel 1 of pixel 2 is byte 7 of the row.
        row[x * channels + c] = static_cast<uint8_t>(v > 255 ? 255 : v);
      }
  }
}

// Turns the trace into one text that can be hashed. The entries keep their order, so two searches
// that try the same qualities in a different order give different texts.
std::string TraceText(const QualityTrace& trace) {
  std::string text;
  for (const auto& qualities : trace) {
    // Commas join the qualities of one entry and a semicolon ends it. {{50}, {60, 40}} becomes
    // "50;60,40;", which differs from "50;60;40;", so the grouping is part of the digest as well.
    // An empty trace gives an empty text.
    for (size_t i = 0; i < qualities.size(); ++i) text += (i == 0 ? "" : ",") + std::to_string(qualities[i]);
    text += ";";
  }
  return text;
}

// What one form of the writer gave.
struct Outcome {
  // The value the writer returned. In the table 0 goes with an output of no bytes, and the outputs
  // that exist have 1 to 100.
  int32_t quality;
  // Can be larger than the budget: in the table the rows with quality 1 all exceed it, such as
  // 10023 bytes for a budget of 1000. The rows with a higher quality stay within it.
  uint32_t size;
  std::string bytes;  // SHA-256 of the output
  // The number of entries in the QualityTrace, taken from the second run on the JPU. It stays 0
  // when that run is skipped.
  size_t encodes;     // qualities tried by the search
  // Holds the first 16 hex digits. It stays an empty string when no traced run took place, while a
  // traced run that tried nothing has the digest of an empty text. That is how the 3 x 4 rows
  // differ from the 480 x 641 rows, though both have 0 encodes.
  std::string trace;  // SHA-256 of the qualities tried, in order
  std::string err;    // standard error, the path written as PATH
};

// Compares all six members. A member added to Outcome has to be added here too, or a change in it
// would pass unnoticed; Show and the rows of the table also follow the member order.
bool operator==(const Outcome& a, const Outcome& b) {
  return a.quality == b.quality && a.size == b.size && a.bytes == b.bytes && a.encodes == b.encodes &&
         a.trace == b.trace && a.err == b.err;
}

// Writes an outcome as a braced initializer in member order. The same text serves as the failure
// message and, in print mode, as source for the table.
std::string Show(const Outcome& o) {
  std::string err;
  // A line break becomes a backslash and an n, so the printed row stays on one line and is a valid
  // string literal, as in the pinned "can't open PATH\n".
  for (char ch : o.err) err += ch == '\n' ? std::string("\\n") : std::string(1, ch);
  return "{" + std::to_string(o.quality) + ", " + std::to_string(o.size) + ", \"" + o.bytes + "\", " +
         std::to_string(o.encodes) + ", \"" + o.trace + "\", \"" + err + "\"}";
}

// Replaces the output path with a fixed word, so the pinned messages do not depend on where the
// temporary folder lies.
std::string WithoutPath(std::string text, const std::string& path) {
  // The check for an empty path must come first: find with an empty string succeeds at position 0
  // each time, so the loop would insert PATH without end. The memory form passes an empty path and
  // gets its text back unchanged.
  for (size_t at; !path.empty() && (at = text.find(path)) != std::string::npos;) text.replace(at, path.size(), "PATH");
  return text;
}

// One row of the table: the first six members are the key that Pinned looks up, the last two are
// the expected results. The test also builds a Case with empty outcomes to carry the key of the
// run it is about to make.
struct Case {
  int32_t width;
  int32_t height;
  int32_t bitCount;
  // The size in bytes the search aims for. Negative values are part of the table: for 240 x 320 at
  // 24 bits a budget of -5 gives the same bytes as 500, since neither can be reached.
  int32_t budget;
  // Selects one of four searches, 0 to 3. The rows with -1 and 4 pin the refusal of other values.
  int32_t mode;
  // Part of the key, because 240 x 320 at 24 bits with budget 6000 is in the table both with and
  // without a missing folder. The memory form ignores it.
  bool unwritable;  // the file forms write into a missing folder
  // The two forms are pinned separately although they agree wherever the file can be written. They
  // part in the unwritable rows, where the memory form still gives its token and the file form
  // returns 0.
  Outcome memory;
  Outcome file;
};

// The packed bottom-up rows the writers hand to their JPU.
std::vector<uint8_t> PackedRows(const CDibImage& image) {
  // Pixel bytes of one row without padding: 37 pixels at 24 bits are 111 bytes, 5 pixels at 8 bits
  // are 5.
  const size_t rowBytes = static_cast<size_t>(image.GetWidth()) * (image.GetBitCount() / 8);
  std::vector<uint8_t> rows(rowBytes * image.GetHeight());
  // Copies row by row because the store's stride includes padding and the packed rows do not. Row
  // 0 stays the bottom row of the picture; turning the rows over here would give the JPU a
  // different picture from the one the writers encode.
  for (int32_t r = 0; r < image.GetHeight(); ++r)
    std::memcpy(&rows[r * rowBytes], image.bits + static_cast<size_t>(r) * image.Stride(), rowBytes);
  return rows;
}

// The search of `mode` over the image's rows through the JPU itself, for
// the qualities it tries; *memory receives the memory form's block.
int32_t TracedSearch(const CDibImage& image, int32_t mode, int32_t budget, const char* path, QualityTrace& trace,
                     std::vector<uint8_t>* memory) {
  // Declared before jpu, so the rows are destroyed after it and stay valid through each call made
  // on it.
  std::vector<uint8_t> rows = PackedRows(image);
  JPU jpu;
  // Set before the search so that its first try is recorded too. The trace belongs to the caller
  // and is read after this function has returned.
  jpu.trace = &trace;
  // The last argument is the number of bytes per pixel, 1 or 3 here, since the caller filters out
  // other depths.
  jpu.SetImage(rows.data(), image.GetWidth(), image.GetHeight(), image.GetBitCount() / 8);
  // A null path selects the memory forms. The file forms return at once and leave *memory
  // untouched; the caller reads the file instead.
  if (path != nullptr) {
    switch (mode) {
      // In the pinned rows with a writable folder, mode 0 ends with the bytes and the tried
      // qualities of one of the other modes at the same budget. For 480 x 640 at 24 bits it
      // matches mode 3 at 12000, mode 2 at 30000 and mode 1 at 60000.
      case 0: return jpu.FitAutoFile(path, budget);
      case 1: return jpu.FitWholeFile(path, budget);
      case 2: return jpu.FitRoi2File(path, budget);
      // Stands for mode 3. Values outside 0 to 3 do not get here, because RunWriter makes this
      // call only for modes in that range.
      default: return jpu.FitRoi3File(path, budget);
    }
  }
  // Starts as null, so a search that produces nothing can be told from one that does, and the free
  // below has no effect in that case.
  uint8_t* out = nullptr;
  uint32_t size = 0;
  int32_t quality = 0;
  // The same four searches as above in their memory form. Both switches must pair modes and
  // searches alike, or the comparison with the writer fails for one form.
  switch (mode) {
    case 0: quality = jpu.FitAutoMemory(&out, &size, budget); break;
    case 1: quality = jpu.FitWholeMemory(&out, &size, budget); break;
    case 2: quality = jpu.FitRoi2Memory(&out, &size, budget); break;
    default: quality = jpu.FitRoi3Memory(&out, &size, budget); break;
  }
  // Copies the block before it is freed. With no block the caller's vector stays empty, which
  // matches an output of no bytes.
  if (out != nullptr) memory->assign(out, out + size);
  // The block is handed to the caller of the Fit function, so it has to be freed here, with the C
  // function.
  std::free(out);
  return quality;
}

// Runs one case through the public writer and then, where the writer accepts the shape, through
// the JPU itself. The results must agree; the writer's fill the first part of the outcome and the
// traced search adds the qualities tried. An empty path means the memory form.
Outcome RunWriter(const CDibImage& source, const Case& c, const std::string& path) {
  CDibImage image;  // the writers take a non-const image
  // A fresh image per run also keeps the runs apart: whatever a writer does to its image cannot
  // reach the next case.
  image.Create(source.GetWidth(), source.GetHeight(), source.GetBitCount(), 1);
  // Copies whole strides, padding included. Both images have the same shape, so their strides and
  // row order match.
  std::memcpy(image.bits, source.bits, static_cast<size_t>(source.Stride()) * source.GetHeight());
  // Value initialization sets quality, size and encodes to 0 and leaves the strings empty, which
  // is the pinned form of a refused case apart from the digest of its bytes.
  Outcome o{};
  std::vector<uint8_t> bytes;
  ::testing::internal::CaptureStderr();
  if (path.empty()) {
    uint8_t* out = nullptr;
    int32_t size = 0;
    o.quality = image.WriteRoiTokenMemory(&out, &size, c.budget, c.mode);
    // Both tests matter: a refused case leaves the pointer null, and the signed size has to be
    // positive before it is used as an offset.
    if (out != nullptr && size > 0) bytes.assign(out, out + size);
    // The writer hands over its block, as the JPU does, and freeing a null pointer has no effect.
    std::free(out);
  } else {
    // The cases of one image share one path. Without the removal, a writer that failed before
    // opening its file would leave the token of the previous case there, and it would be read as
    // the new result.
    std::remove(path.c_str());
    o.quality = image.WriteRoiTokenFile(path.c_str(), c.budget, c.mode);
    // Where no file was made this gives no bytes, so the size becomes 0, as pinned for the refused
    // cases and the missing folder.
    bytes = orvtest::ReadBytes(path);
  }
  // Ends the capture begun before the writer ran. It has to end here, since GoogleTest allows one
  // capture of standard error at a time and the traced run below starts its own.
  o.err = WithoutPath(::testing::internal::GetCapturedStderr(), path);
  // The size is taken from the collected bytes and not from what the writer reported, so it means
  // the same for both forms.
  o.size = static_cast<uint32_t>(bytes.size());
  o.bytes = Sha256Hex(bytes);

  // The same search straight on the JPU gives the same result, bytes and
  // messages, and tells the qualities it tried. The writers refuse other
  // shapes and modes before they make a JPU.
  const int32_t height = source.GetHeight(), width = source.GetWidth();
  // Repeats the writers' own conditions: the height must be 4/3 of the width, rounded to the
  // nearest whole number. Width 121 gives 161.33 and needs 161, width 5 gives 6.67 and needs 7,
  // width 4 gives 5.33 and needs 5; 480 needs 640, so 641 is refused. If the writers come to
  // accept other shapes, this line has to follow, or their rows would show 0 encodes.
  const bool searched = height == static_cast<int32_t>(width * 4.0 / 3.0 + 0.5) && c.mode >= 0 && c.mode <= 3 &&
                        (c.bitCount == 8 || c.bitCount == 24);
  // When this is false the outcome keeps 0 encodes and an empty trace.
  if (searched) {
    QualityTrace trace;
    std::vector<uint8_t> traced;
    ::testing::internal::CaptureStderr();
    // The writer's run has just left its file at this path. It must go, or a traced search that
    // wrote nothing would be compared with the writer's own output and seem to agree.
    if (!path.empty()) std::remove(path.c_str());
    // Translates the empty path into the null pointer by which TracedSearch chooses the memory
    // form.
    const char* file = path.empty() ? nullptr : path.c_str();
    // Passes the same image the writer has just used, so a writer that changed its pixels would
    // show up as a difference below.
    const int32_t quality = TracedSearch(image, c.mode, c.budget, file, trace, &traced);
    // The file form leaves the vector untouched, so its bytes are read back from the path.
    if (!path.empty()) traced = orvtest::ReadBytes(path);
    // The path is replaced here as well, because o.err already has the fixed word in its place.
    EXPECT_EQ(WithoutPath(::testing::internal::GetCapturedStderr(), path), o.err);
    EXPECT_EQ(quality, o.quality);
    // Comparing digests is enough, and keeps a failure message short where the token has up to
    // 313384 bytes.
    EXPECT_EQ(Sha256Hex(traced), o.bytes);
    // Counts what the JPU recorded. A faster search that skips a try changes this number even when
    // the token stays the same.
    o.encodes = trace.size();
    // Sixteen hex digits are 64 bits, enough to notice a changed order while the table rows stay
    // short.
    o.trace = orvtest::Sha256().Update(TraceText(trace)).Hex().substr(0, 16);
  }
  return o;
}

// {quality, size, SHA-256 of the bytes, encodes, first 16 digits of the
// SHA-256 of the qualities tried, stderr}.
const Case kCases[] = {
    {480, 640, 24, 1000, 0, false,
     {1, 10023, "d2dd921ea5a9c83c2f4235cc52f91869b77f261d2fb08637e4499d64e9ad2bfc", 37, "9b4aa8c3581fe5f7", ""},
     {1, 10023, "d2dd921ea5a9c83c2f4235cc52f91869b77f261d2fb08637e4499d64e9ad2bfc", 37, "9b4aa8c3581fe5f7", ""}},
    {480, 640, 24, 1000, 1, false,
     {1, 10020, "f8fed264d839ec98ee1b3f6abc0f8e76ba606900c8a92c182caf22004f9626a4", 12, "f69a4739ade2367b", ""},
     {1, 10020, "f8fed264d839ec98ee1b3f6abc0f8e76ba606900c8a92c182caf22004f9626a4", 12, "f69a4739ade2367b", ""}},
    {480, 640, 24, 1000, 2, false,
     {1, 10020, "7e793ab88886029298ff7c8b4752b6d5686799c9b9c916feaddd3e93c9089269", 31, "61f606adf048dfe5", ""},
     {1, 10020, "7e793ab88886029298ff7c8b4752b6d5686799c9b9c916feaddd3e93c9089269", 31, "61f606adf048dfe5", ""}},
    {480, 640, 24, 1000, 3, false,
     {1, 10023, "d2dd921ea5a9c83c2f4235cc52f91869b77f261d2fb08637e4499d64e9ad2bfc", 37, "9b4aa8c3581fe5f7", ""},
     {1, 10023, "d2dd921ea5a9c83c2f4235cc52f91869b77f261d2fb08637e4499d64e9ad2bfc", 37, "9b4aa8c3581fe5f7", ""}},
    {480, 640, 24, 12000, 0, false,
     {4, 11956, "f405fa09a9531537cac19587f032537669fe4279ffac205ee4e0bbc45fb31b9f", 43, "21b5a05e3711b9c7", ""},
     {4, 11956, "f405fa09a9531537cac19587f032537669fe4279ffac205ee4e0bbc45fb31b9f", 43, "21b5a05e3711b9c7", ""}},
    {480, 640, 24, 12000, 1, false,
     {4, 10174, "d943aed69bae960d4d729c62c1a113636034cec62d267fd45bce75adb3e938a2", 15, "1eaaf4d72f24bb08", ""},
     {4, 10174, "d943aed69bae960d4d729c62c1a113636034cec62d267fd45bce75adb3e938a2", 15, "1eaaf4d72f24bb08", ""}},
    {480, 640, 24, 12000, 2, false,
     {4, 11073, "670df86e2085940450acb0f92918cdb0ebafaa838f1164c87b76b1c189117013", 39, "2fcc78528ff8bf5c", ""},
     {4, 11073, "670df86e2085940450acb0f92918cdb0ebafaa838f1164c87b76b1c189117013", 39, "2fcc78528ff8bf5c", ""}},
    {480, 640, 24, 12000, 3, false,
     {4, 11956, "f405fa09a9531537cac19587f032537669fe4279ffac205ee4e0bbc45fb31b9f", 43, "21b5a05e3711b9c7", ""},
     {4, 11956, "f405fa09a9531537cac19587f032537669fe4279ffac205ee4e0bbc45fb31b9f", 43, "21b5a05e3711b9c7", ""}},
    {480, 640, 24, 30000, 0, false,
     {18, 27925, "c0c5bcfdea306081e853797426e91116e0c5689c632673abfb6a926594c18463", 40, "fe6cd55b384ba6ed", ""},
     {18, 27925, "c0c5bcfdea306081e853797426e91116e0c5689c632673abfb6a926594c18463", 40, "fe6cd55b384ba6ed", ""}},
    {480, 640, 24, 30000, 1, false,
     {18, 28511, "e44ed905948dc4817ad929972234904142075963d190ac6a8ba6cd3b32ec5d2e", 19, "ad6174b125d024fb", ""},
     {18, 28511, "e44ed905948dc4817ad929972234904142075963d190ac6a8ba6cd3b32ec5d2e", 19, "ad6174b125d024fb", ""}},
    {480, 640, 24, 30000, 2, false,
     {18, 27925, "c0c5bcfdea306081e853797426e91116e0c5689c632673abfb6a926594c18463", 40, "fe6cd55b384ba6ed", ""},
     {18, 27925, "c0c5bcfdea306081e853797426e91116e0c5689c632673abfb6a926594c18463", 40, "fe6cd55b384ba6ed", ""}},
    {480, 640, 24, 30000, 3, false,
     {18, 27526, "d014cce69b26bc768c20b0585f5041e8828bacb32c61adec7afb981852ab5581", 46, "25909cbbe80e3f47", ""},
     {18, 27526, "d014cce69b26bc768c20b0585f5041e8828bacb32c61adec7afb981852ab5581", 46, "25909cbbe80e3f47", ""}},
    {480, 640, 24, 60000, 0, false,
     {36, 59622, "ec2c0da13330faad773f29be8e78a07ac006d92eafcaee34736ad1de096a53c4", 19, "1a4949c91b153cb0", ""},
     {36, 59622, "ec2c0da13330faad773f29be8e78a07ac006d92eafcaee34736ad1de096a53c4", 19, "1a4949c91b153cb0", ""}},
    {480, 640, 24, 60000, 1, false,
     {36, 59622, "ec2c0da13330faad773f29be8e78a07ac006d92eafcaee34736ad1de096a53c4", 19, "1a4949c91b153cb0", ""},
     {36, 59622, "ec2c0da13330faad773f29be8e78a07ac006d92eafcaee34736ad1de096a53c4", 19, "1a4949c91b153cb0", ""}},
    {480, 640, 24, 60000, 2, false,
     {54, 58182, "3b2066d304f02dc37aa85942236b1a4f046039194719442fac738b2b358ebb83", 22, "0ce3e1534b5a5b4f", ""},
     {54, 58182, "3b2066d304f02dc37aa85942236b1a4f046039194719442fac738b2b358ebb83", 22, "0ce3e1534b5a5b4f", ""}},
    {480, 640, 24, 60000, 3, false,
     {72, 58185, "566802a46ccff3ca0394edb699d1a4769da8539d9239b4e92661bcd19e8bf59f", 13, "342949cf10b3a0e9", ""},
     {72, 58185, "566802a46ccff3ca0394edb699d1a4769da8539d9239b4e92661bcd19e8bf59f", 13, "342949cf10b3a0e9", ""}},
    {480, 640, 24, 200000, 0, false,
     {96, 187909, "d7e6ec73e0dbb4f2eebf6f226cbfc924b42451c917f4dbfed8f7f64c62455d30", 9, "e0229bdce10f1be4", ""},
     {96, 187909, "d7e6ec73e0dbb4f2eebf6f226cbfc924b42451c917f4dbfed8f7f64c62455d30", 9, "e0229bdce10f1be4", ""}},
    {480, 640, 24, 200000, 1, false,
     {96, 187909, "d7e6ec73e0dbb4f2eebf6f226cbfc924b42451c917f4dbfed8f7f64c62455d30", 9, "e0229bdce10f1be4", ""},
     {96, 187909, "d7e6ec73e0dbb4f2eebf6f226cbfc924b42451c917f4dbfed8f7f64c62455d30", 9, "e0229bdce10f1be4", ""}},
    {480, 640, 24, 200000, 2, false,
     {98, 160037, "5f7660a966b165fc758ce07dbd628b598e4de9dadc00b1cf5f7533c04a6a90de", 7, "4ee601d193c29137", ""},
     {98, 160037, "5f7660a966b165fc758ce07dbd628b598e4de9dadc00b1cf5f7533c04a6a90de", 7, "4ee601d193c29137", ""}},
    {480, 640, 24, 200000, 3, false,
     {100, 198303, "85b5c81612683094edcaf64ff6d9771aa54f0816812f4e922ea8c02d521fd116", 29, "e1beb9f675447338", ""},
     {100, 198303, "85b5c81612683094edcaf64ff6d9771aa54f0816812f4e922ea8c02d521fd116", 29, "e1beb9f675447338", ""}},
    {480, 640, 24, 100000000, 0, false,
     {100, 313384, "214256dbcbfcb0143012f789882fb6b1dd0f401f9e86c774dd99b697709fc5f9", 1, "2b79c11959160ecf", ""},
     {100, 313384, "214256dbcbfcb0143012f789882fb6b1dd0f401f9e86c774dd99b697709fc5f9", 1, "2b79c11959160ecf", ""}},
    {480, 640, 24, 100000000, 1, false,
     {100, 313384, "214256dbcbfcb0143012f789882fb6b1dd0f401f9e86c774dd99b697709fc5f9", 1, "2b79c11959160ecf", ""},
     {100, 313384, "214256dbcbfcb0143012f789882fb6b1dd0f401f9e86c774dd99b697709fc5f9", 1, "2b79c11959160ecf", ""}},
    {480, 640, 24, 100000000, 2, false,
     {100, 265154, "c80b1f4c9dc0f8133e9a29e48eee4f8015537befcc6e5af306b86bcc9cf576db", 44, "5127487fa44a96c0", ""},
     {100, 265154, "c80b1f4c9dc0f8133e9a29e48eee4f8015537befcc6e5af306b86bcc9cf576db", 44, "5127487fa44a96c0", ""}},
    {480, 640, 24, 100000000, 3, false,
     {100, 261765, "655f4cc08b50a727c1fae70d65bb378b6228ca89b27c26e806fd6efa5cacaa09", 43, "8dabb0c83236024f", ""},
     {100, 261765, "655f4cc08b50a727c1fae70d65bb378b6228ca89b27c26e806fd6efa5cacaa09", 43, "8dabb0c83236024f", ""}},
    {480, 640, 8, 1000, 0, false,
     {1, 8572, "37f306555e2c0a66569f555414b3b6ddfc38edb9c88188041f96a1ee917bf84b", 37, "9b4aa8c3581fe5f7", ""},
     {1, 8572, "37f306555e2c0a66569f555414b3b6ddfc38edb9c88188041f96a1ee917bf84b", 37, "9b4aa8c3581fe5f7", ""}},
    {480, 640, 8, 1000, 1, false,
     {1, 8570, "87b7f0f1aa21ab187776d86e288b573a6863892a60e11929cb1136d6b0e26af7", 12, "f69a4739ade2367b", ""},
     {1, 8570, "87b7f0f1aa21ab187776d86e288b573a6863892a60e11929cb1136d6b0e26af7", 12, "f69a4739ade2367b", ""}},
    {480, 640, 8, 1000, 2, false,
     {1, 8571, "c0ea10a7a457f8b3909f04b1a1a164cd2e00cd03ce8213032ec77eea0c448d5d", 31, "61f606adf048dfe5", ""},
     {1, 8571, "c0ea10a7a457f8b3909f04b1a1a164cd2e00cd03ce8213032ec77eea0c448d5d", 31, "61f606adf048dfe5", ""}},
    {480, 640, 8, 1000, 3, false,
     {1, 8572, "37f306555e2c0a66569f555414b3b6ddfc38edb9c88188041f96a1ee917bf84b", 37, "9b4aa8c3581fe5f7", ""},
     {1, 8572, "37f306555e2c0a66569f555414b3b6ddfc38edb9c88188041f96a1ee917bf84b", 37, "9b4aa8c3581fe5f7", ""}},
    {480, 640, 8, 12000, 0, false,
     {6, 11526, "0d0a4e6de4a9700ef9c821dbaa2681d90d0ea0e2b60b3a765b2a9378ba09537a", 41, "4e7ce0c36efd491b", ""},
     {6, 11526, "0d0a4e6de4a9700ef9c821dbaa2681d90d0ea0e2b60b3a765b2a9378ba09537a", 41, "4e7ce0c36efd491b", ""}},
    {480, 640, 8, 12000, 1, false,
     {5, 11253, "92e5388968f09c51eea4d3da59baa778ffdd0c9f3f20664fcbf178cc8a79e17a", 16, "0c850f2bd228388a", ""},
     {5, 11253, "92e5388968f09c51eea4d3da59baa778ffdd0c9f3f20664fcbf178cc8a79e17a", 16, "0c850f2bd228388a", ""}},
    {480, 640, 8, 12000, 2, false,
     {4, 9664, "daa2a99ffb9270ccae5c7db137dfe1ee5e0d5b9d6817f29a996acfc300af5ed1", 39, "2fcc78528ff8bf5c", ""},
     {4, 9664, "daa2a99ffb9270ccae5c7db137dfe1ee5e0d5b9d6817f29a996acfc300af5ed1", 39, "2fcc78528ff8bf5c", ""}},
    {480, 640, 8, 12000, 3, false,
     {6, 11526, "0d0a4e6de4a9700ef9c821dbaa2681d90d0ea0e2b60b3a765b2a9378ba09537a", 41, "4e7ce0c36efd491b", ""},
     {6, 11526, "0d0a4e6de4a9700ef9c821dbaa2681d90d0ea0e2b60b3a765b2a9378ba09537a", 41, "4e7ce0c36efd491b", ""}},
    {480, 640, 8, 60000, 0, false,
     {41, 59166, "4998c682a765b2ed24b475bc49e64142273ae8e3554bddf80e019e7c4b59b9b2", 24, "47d6e29a78710967", ""},
     {41, 59166, "4998c682a765b2ed24b475bc49e64142273ae8e3554bddf80e019e7c4b59b9b2", 24, "47d6e29a78710967", ""}},
    {480, 640, 8, 60000, 1, false,
     {41, 59166, "4998c682a765b2ed24b475bc49e64142273ae8e3554bddf80e019e7c4b59b9b2", 24, "47d6e29a78710967", ""},
     {41, 59166, "4998c682a765b2ed24b475bc49e64142273ae8e3554bddf80e019e7c4b59b9b2", 24, "47d6e29a78710967", ""}},
    {480, 640, 8, 60000, 2, false,
     {64, 59280, "68d3fd933626c642537c66539f975dd024ffb2a13f10ffd8a9364109b2f8e89d", 17, "00f3ec08d6a6c1a7", ""},
     {64, 59280, "68d3fd933626c642537c66539f975dd024ffb2a13f10ffd8a9364109b2f8e89d", 17, "00f3ec08d6a6c1a7", ""}},
    {480, 640, 8, 60000, 3, false,
     {74, 58202, "952cbc478769f0e9697ded938a7d193d9f34d86f26ba1f64c2a9646c9e374740", 12, "ee5b0e937f9c687b", ""},
     {74, 58202, "952cbc478769f0e9697ded938a7d193d9f34d86f26ba1f64c2a9646c9e374740", 12, "ee5b0e937f9c687b", ""}},
    {240, 320, 24, -5, 0, false,
     {1, 2992, "9480a367ac69f20bf4ac73563433e1af64f4066f7f65a89228b11e0d2f5b424a", 37, "9b4aa8c3581fe5f7", ""},
     {1, 2992, "9480a367ac69f20bf4ac73563433e1af64f4066f7f65a89228b11e0d2f5b424a", 37, "9b4aa8c3581fe5f7", ""}},
    {240, 320, 24, -5, 1, false,
     {1, 2991, "9f81a9cbbfc34efe58d4b0cebe8c0c73fbf85a0fe2448a52441cedb43f797fd9", 12, "f69a4739ade2367b", ""},
     {1, 2991, "9f81a9cbbfc34efe58d4b0cebe8c0c73fbf85a0fe2448a52441cedb43f797fd9", 12, "f69a4739ade2367b", ""}},
    {240, 320, 24, -5, 2, false,
     {1, 2992, "9f607bea046beb80b580600ee55cc759fe16fde078f8dc7a6050a654d3b0b50d", 31, "61f606adf048dfe5", ""},
     {1, 2992, "9f607bea046beb80b580600ee55cc759fe16fde078f8dc7a6050a654d3b0b50d", 31, "61f606adf048dfe5", ""}},
    {240, 320, 24, -5, 3, false,
     {1, 2992, "9480a367ac69f20bf4ac73563433e1af64f4066f7f65a89228b11e0d2f5b424a", 37, "9b4aa8c3581fe5f7", ""},
     {1, 2992, "9480a367ac69f20bf4ac73563433e1af64f4066f7f65a89228b11e0d2f5b424a", 37, "9b4aa8c3581fe5f7", ""}},
    {240, 320, 24, 500, 0, false,
     {1, 2992, "9480a367ac69f20bf4ac73563433e1af64f4066f7f65a89228b11e0d2f5b424a", 37, "9b4aa8c3581fe5f7", ""},
     {1, 2992, "9480a367ac69f20bf4ac73563433e1af64f4066f7f65a89228b11e0d2f5b424a", 37, "9b4aa8c3581fe5f7", ""}},
    {240, 320, 24, 500, 1, false,
     {1, 2991, "9f81a9cbbfc34efe58d4b0cebe8c0c73fbf85a0fe2448a52441cedb43f797fd9", 12, "f69a4739ade2367b", ""},
     {1, 2991, "9f81a9cbbfc34efe58d4b0cebe8c0c73fbf85a0fe2448a52441cedb43f797fd9", 12, "f69a4739ade2367b", ""}},
    {240, 320, 24, 500, 2, false,
     {1, 2992, "9f607bea046beb80b580600ee55cc759fe16fde078f8dc7a6050a654d3b0b50d", 31, "61f606adf048dfe5", ""},
     {1, 2992, "9f607bea046beb80b580600ee55cc759fe16fde078f8dc7a6050a654d3b0b50d", 31, "61f606adf048dfe5", ""}},
    {240, 320, 24, 500, 3, false,
     {1, 2992, "9480a367ac69f20bf4ac73563433e1af64f4066f7f65a89228b11e0d2f5b424a", 37, "9b4aa8c3581fe5f7", ""},
     {1, 2992, "9480a367ac69f20bf4ac73563433e1af64f4066f7f65a89228b11e0d2f5b424a", 37, "9b4aa8c3581fe5f7", ""}},
    {240, 320, 24, 6000, 0, false,
     {9, 5980, "76fc43d2e0c5e19153b50b998ce403db947cab3c98e63932eb8ef737191dbbc2", 49, "bf3f606e3f621b04", ""},
     {9, 5980, "76fc43d2e0c5e19153b50b998ce403db947cab3c98e63932eb8ef737191dbbc2", 49, "bf3f606e3f621b04", ""}},
    {240, 320, 24, 6000, 1, false,
     {8, 5909, "cea1631441142296752790a890bb49b65549c4425af8a1b28bdecfb3fe80266d", 19, "c0130e04e039b234", ""},
     {8, 5909, "cea1631441142296752790a890bb49b65549c4425af8a1b28bdecfb3fe80266d", 19, "c0130e04e039b234", ""}},
    {240, 320, 24, 6000, 2, false,
     {9, 5988, "4baa59a1c0350956f0a0705fc5fd1358ffa1b81aa1b22adf05657d5b1c791905", 45, "3d3eaf12a5b03b0a", ""},
     {9, 5988, "4baa59a1c0350956f0a0705fc5fd1358ffa1b81aa1b22adf05657d5b1c791905", 45, "3d3eaf12a5b03b0a", ""}},
    {240, 320, 24, 6000, 3, false,
     {9, 5980, "76fc43d2e0c5e19153b50b998ce403db947cab3c98e63932eb8ef737191dbbc2", 49, "bf3f606e3f621b04", ""},
     {9, 5980, "76fc43d2e0c5e19153b50b998ce403db947cab3c98e63932eb8ef737191dbbc2", 49, "bf3f606e3f621b04", ""}},
    {240, 320, 24, 20000, 0, false,
     {68, 19897, "2ebd9d77c0915c4c1a7232614103b5172695e98471c2269619e6311c73c54edf", 17, "8941890140074085", ""},
     {68, 19897, "2ebd9d77c0915c4c1a7232614103b5172695e98471c2269619e6311c73c54edf", 17, "8941890140074085", ""}},
    {240, 320, 24, 20000, 1, false,
     {68, 19897, "2ebd9d77c0915c4c1a7232614103b5172695e98471c2269619e6311c73c54edf", 17, "8941890140074085", ""},
     {68, 19897, "2ebd9d77c0915c4c1a7232614103b5172695e98471c2269619e6311c73c54edf", 17, "8941890140074085", ""}},
    {240, 320, 24, 20000, 2, false,
     {76, 18732, "d3a38484b118c85e3c67405ed84089839229eadb0e002f1bf04e996ad72435ea", 11, "3f7098b6ef43adca", ""},
     {76, 18732, "d3a38484b118c85e3c67405ed84089839229eadb0e002f1bf04e996ad72435ea", 11, "3f7098b6ef43adca", ""}},
    {240, 320, 24, 20000, 3, false,
     {78, 19300, "15c33d40b21667ee1112c03d3239e0010475d47e2c55a83516248a2059569ab5", 10, "4276673674960b8f", ""},
     {78, 19300, "15c33d40b21667ee1112c03d3239e0010475d47e2c55a83516248a2059569ab5", 10, "4276673674960b8f", ""}},
    {240, 320, 24, 100000000, 0, false,
     {100, 79604, "786e37c734bbc22998cf8f64193b110dc6ca90c3adb49e906516405d78d5b2fd", 1, "2b79c11959160ecf", ""},
     {100, 79604, "786e37c734bbc22998cf8f64193b110dc6ca90c3adb49e906516405d78d5b2fd", 1, "2b79c11959160ecf", ""}},
    {240, 320, 24, 100000000, 1, false,
     {100, 79604, "786e37c734bbc22998cf8f64193b110dc6ca90c3adb49e906516405d78d5b2fd", 1, "2b79c11959160ecf", ""},
     {100, 79604, "786e37c734bbc22998cf8f64193b110dc6ca90c3adb49e906516405d78d5b2fd", 1, "2b79c11959160ecf", ""}},
    {240, 320, 24, 100000000, 2, false,
     {100, 67489, "4cb2647863007fb97ed3ee2459e0e59994af280800cad326a4defe622ab91157", 44, "5127487fa44a96c0", ""},
     {100, 67489, "4cb2647863007fb97ed3ee2459e0e59994af280800cad326a4defe622ab91157", 44, "5127487fa44a96c0", ""}},
    {240, 320, 24, 100000000, 3, false,
     {100, 66695, "77559294f747d8a6ab229e11a8b78de4ced2182715c48008abb54a70b98d0e13", 43, "8dabb0c83236024f", ""},
     {100, 66695, "77559294f747d8a6ab229e11a8b78de4ced2182715c48008abb54a70b98d0e13", 43, "8dabb0c83236024f", ""}},
    {240, 320, 8, 500, 0, false,
     {1, 2401, "0de6897224fb98bf28cecc39c9941c066826a26af36d831a8ecea51e069fcb59", 37, "9b4aa8c3581fe5f7", ""},
     {1, 2401, "0de6897224fb98bf28cecc39c9941c066826a26af36d831a8ecea51e069fcb59", 37, "9b4aa8c3581fe5f7", ""}},
    {240, 320, 8, 500, 1, false,
     {1, 2402, "bd3ae948adc77671322b4eb34b7fb79541fdeb3f862c969570c67654d7cf4b3b", 12, "f69a4739ade2367b", ""},
     {1, 2402, "bd3ae948adc77671322b4eb34b7fb79541fdeb3f862c969570c67654d7cf4b3b", 12, "f69a4739ade2367b", ""}},
    {240, 320, 8, 500, 2, false,
     {1, 2401, "e6110e6c8098198e049bbdd8bbf952bfe6a963e16e926536bcc01e7c926c9773", 31, "61f606adf048dfe5", ""},
     {1, 2401, "e6110e6c8098198e049bbdd8bbf952bfe6a963e16e926536bcc01e7c926c9773", 31, "61f606adf048dfe5", ""}},
    {240, 320, 8, 500, 3, false,
     {1, 2401, "0de6897224fb98bf28cecc39c9941c066826a26af36d831a8ecea51e069fcb59", 37, "9b4aa8c3581fe5f7", ""},
     {1, 2401, "0de6897224fb98bf28cecc39c9941c066826a26af36d831a8ecea51e069fcb59", 37, "9b4aa8c3581fe5f7", ""}},
    {240, 320, 8, 6000, 0, false,
     {12, 5367, "2d358e887878b060770e0b2708e6c39e91e6e7feb4a61d075a097b83d4fea412", 46, "e8bcd3ad3bc58590", ""},
     {12, 5367, "2d358e887878b060770e0b2708e6c39e91e6e7feb4a61d075a097b83d4fea412", 46, "e8bcd3ad3bc58590", ""}},
    {240, 320, 8, 6000, 1, false,
     {12, 5945, "0cac83d2f6d7e9727ed416111f0062f1b1b20a7f4944e99ff1febb757ffb8599", 13, "5f2c954d4971a2d7", ""},
     {12, 5945, "0cac83d2f6d7e9727ed416111f0062f1b1b20a7f4944e99ff1febb757ffb8599", 13, "5f2c954d4971a2d7", ""}},
    {240, 320, 8, 6000, 2, false,
     {11, 5818, "7f789e173813e06f65e81a06ca1115a54fc7484408d54624aac23fe0b1afe774", 44, "3c9c8dc657dd03e3", ""},
     {11, 5818, "7f789e173813e06f65e81a06ca1115a54fc7484408d54624aac23fe0b1afe774", 44, "3c9c8dc657dd03e3", ""}},
    {240, 320, 8, 6000, 3, false,
     {12, 5367, "2d358e887878b060770e0b2708e6c39e91e6e7feb4a61d075a097b83d4fea412", 46, "e8bcd3ad3bc58590", ""},
     {12, 5367, "2d358e887878b060770e0b2708e6c39e91e6e7feb4a61d075a097b83d4fea412", 46, "e8bcd3ad3bc58590", ""}},
    {240, 320, 8, 20000, 0, false,
     {72, 19020, "30b1e09654133a1e6213ba54989407d5c1bafc586225ace8626eb5a3f43f11f8", 9, "5f42b571f6140e09", ""},
     {72, 19020, "30b1e09654133a1e6213ba54989407d5c1bafc586225ace8626eb5a3f43f11f8", 9, "5f42b571f6140e09", ""}},
    {240, 320, 8, 20000, 1, false,
     {72, 19020, "30b1e09654133a1e6213ba54989407d5c1bafc586225ace8626eb5a3f43f11f8", 9, "5f42b571f6140e09", ""},
     {72, 19020, "30b1e09654133a1e6213ba54989407d5c1bafc586225ace8626eb5a3f43f11f8", 9, "5f42b571f6140e09", ""}},
    {240, 320, 8, 20000, 2, false,
     {78, 19657, "b9457938ed15c4a46ee1b57b64072ce5810875daba28c6d2dc95921751da4806", 10, "425e7d49ce9318c6", ""},
     {78, 19657, "b9457938ed15c4a46ee1b57b64072ce5810875daba28c6d2dc95921751da4806", 10, "425e7d49ce9318c6", ""}},
    {240, 320, 8, 20000, 3, false,
     {82, 19507, "029514eb02d6925d289559b492446830b3dd7c13db7287bc3f6fb5ac93030b78", 5, "8b8b5afa73261082", ""},
     {82, 19507, "029514eb02d6925d289559b492446830b3dd7c13db7287bc3f6fb5ac93030b78", 5, "8b8b5afa73261082", ""}},
    {121, 161, 24, 300, 0, false,
     {1, 1296, "eb7b0924e0fb1b16d9ab8d1dba7b6c43aa662648976746b9f64fd30d92491e6f", 37, "9b4aa8c3581fe5f7", ""},
     {1, 1296, "eb7b0924e0fb1b16d9ab8d1dba7b6c43aa662648976746b9f64fd30d92491e6f", 37, "9b4aa8c3581fe5f7", ""}},
    {121, 161, 24, 300, 1, false,
     {1, 1297, "b9d0c31a618683dbb27950eaff2a8ef00e1121273b7d48c495f1ca5d9a6b82da", 12, "f69a4739ade2367b", ""},
     {1, 1297, "b9d0c31a618683dbb27950eaff2a8ef00e1121273b7d48c495f1ca5d9a6b82da", 12, "f69a4739ade2367b", ""}},
    {121, 161, 24, 300, 2, false,
     {1, 1297, "311d83195f272f25cb27887806ae34d661488b60770dd47c89741879840f4e26", 31, "61f606adf048dfe5", ""},
     {1, 1297, "311d83195f272f25cb27887806ae34d661488b60770dd47c89741879840f4e26", 31, "61f606adf048dfe5", ""}},
    {121, 161, 24, 300, 3, false,
     {1, 1296, "eb7b0924e0fb1b16d9ab8d1dba7b6c43aa662648976746b9f64fd30d92491e6f", 37, "9b4aa8c3581fe5f7", ""},
     {1, 1296, "eb7b0924e0fb1b16d9ab8d1dba7b6c43aa662648976746b9f64fd30d92491e6f", 37, "9b4aa8c3581fe5f7", ""}},
    {121, 161, 24, 3000, 0, false,
     {18, 2579, "42517aa19a658573185e67f1bb01a54926c848896a234728445be4c74e624b0b", 40, "fe6cd55b384ba6ed", ""},
     {18, 2579, "42517aa19a658573185e67f1bb01a54926c848896a234728445be4c74e624b0b", 40, "fe6cd55b384ba6ed", ""}},
    {121, 161, 24, 3000, 1, false,
     {19, 2867, "7391b78f9736b38c093c8d37f210f22412e98833b0501afd6c0bc7d890c512ee", 20, "d6a01ea0f9569cd4", ""},
     {19, 2867, "7391b78f9736b38c093c8d37f210f22412e98833b0501afd6c0bc7d890c512ee", 20, "d6a01ea0f9569cd4", ""}},
    {121, 161, 24, 3000, 2, false,
     {18, 2579, "42517aa19a658573185e67f1bb01a54926c848896a234728445be4c74e624b0b", 40, "fe6cd55b384ba6ed", ""},
     {18, 2579, "42517aa19a658573185e67f1bb01a54926c848896a234728445be4c74e624b0b", 40, "fe6cd55b384ba6ed", ""}},
    {121, 161, 24, 3000, 3, false,
     {19, 2808, "8d50783a75b876ea5b4439d77a9f13041016e4902e0502e9253c630461f85450", 45, "b452d5c989317a53", ""},
     {19, 2808, "8d50783a75b876ea5b4439d77a9f13041016e4902e0502e9253c630461f85450", 45, "b452d5c989317a53", ""}},
    {121, 161, 24, 100000000, 0, false,
     {100, 21829, "961f0735cda6db3498b866eb2d22e9e82362d42e61512a8c1e57c3e06f69ff7c", 1, "2b79c11959160ecf", ""},
     {100, 21829, "961f0735cda6db3498b866eb2d22e9e82362d42e61512a8c1e57c3e06f69ff7c", 1, "2b79c11959160ecf", ""}},
    {121, 161, 24, 100000000, 1, false,
     {100, 21829, "961f0735cda6db3498b866eb2d22e9e82362d42e61512a8c1e57c3e06f69ff7c", 1, "2b79c11959160ecf", ""},
     {100, 21829, "961f0735cda6db3498b866eb2d22e9e82362d42e61512a8c1e57c3e06f69ff7c", 1, "2b79c11959160ecf", ""}},
    {121, 161, 24, 100000000, 2, false,
     {100, 18368, "c39d727087c1b8c4d57870d0d315f8c7cc41063fec9b1e43418741fba16bb584", 44, "5127487fa44a96c0", ""},
     {100, 18368, "c39d727087c1b8c4d57870d0d315f8c7cc41063fec9b1e43418741fba16bb584", 44, "5127487fa44a96c0", ""}},
    {121, 161, 24, 100000000, 3, false,
     {100, 18190, "4d331d6b95d67e4d55317028fe9babc75415a5190549f82ddd94aead3e32238b", 43, "8dabb0c83236024f", ""},
     {100, 18190, "4d331d6b95d67e4d55317028fe9babc75415a5190549f82ddd94aead3e32238b", 43, "8dabb0c83236024f", ""}},
    {121, 161, 8, 3000, 0, false,
     {30, 2938, "205d4d745b0f6b241f63aa7b8132822088caeaffb2e3e7b738b33693af50a284", 34, "079597dbb429a47d", ""},
     {30, 2938, "205d4d745b0f6b241f63aa7b8132822088caeaffb2e3e7b738b33693af50a284", 34, "079597dbb429a47d", ""}},
    {121, 161, 8, 3000, 1, false,
     {27, 2971, "fb6c4db12df6281607d1a4103a3938d5ebf3c4432bf80f0563c86e1308aa0e8f", 10, "d249162dfb834fe8", ""},
     {27, 2971, "fb6c4db12df6281607d1a4103a3938d5ebf3c4432bf80f0563c86e1308aa0e8f", 10, "d249162dfb834fe8", ""}},
    {121, 161, 8, 3000, 2, false,
     {30, 2938, "205d4d745b0f6b241f63aa7b8132822088caeaffb2e3e7b738b33693af50a284", 34, "079597dbb429a47d", ""},
     {30, 2938, "205d4d745b0f6b241f63aa7b8132822088caeaffb2e3e7b738b33693af50a284", 34, "079597dbb429a47d", ""}},
    {121, 161, 8, 3000, 3, false,
     {30, 2899, "a2ba1fb8e40fdf7922ebcb86136e363789106c6e924b2660c9e61d9fa92764ef", 34, "fb42217ed63418be", ""},
     {30, 2899, "a2ba1fb8e40fdf7922ebcb86136e363789106c6e924b2660c9e61d9fa92764ef", 34, "fb42217ed63418be", ""}},
    {37, 49, 24, 100, 0, false,
     {1, 709, "161485761549a467f972eedc9eb425a9dabc8d0921194a539d505344f44f6ef1", 37, "9b4aa8c3581fe5f7", ""},
     {1, 709, "161485761549a467f972eedc9eb425a9dabc8d0921194a539d505344f44f6ef1", 37, "9b4aa8c3581fe5f7", ""}},
    {37, 49, 24, 100, 1, false,
     {1, 709, "161485761549a467f972eedc9eb425a9dabc8d0921194a539d505344f44f6ef1", 12, "f69a4739ade2367b", ""},
     {1, 709, "161485761549a467f972eedc9eb425a9dabc8d0921194a539d505344f44f6ef1", 12, "f69a4739ade2367b", ""}},
    {37, 49, 24, 100, 2, false,
     {1, 709, "161485761549a467f972eedc9eb425a9dabc8d0921194a539d505344f44f6ef1", 31, "61f606adf048dfe5", ""},
     {1, 709, "161485761549a467f972eedc9eb425a9dabc8d0921194a539d505344f44f6ef1", 31, "61f606adf048dfe5", ""}},
    {37, 49, 24, 100, 3, false,
     {1, 709, "161485761549a467f972eedc9eb425a9dabc8d0921194a539d505344f44f6ef1", 37, "9b4aa8c3581fe5f7", ""},
     {1, 709, "161485761549a467f972eedc9eb425a9dabc8d0921194a539d505344f44f6ef1", 37, "9b4aa8c3581fe5f7", ""}},
    {37, 49, 24, 2000, 0, false,
     {95, 1978, "2ed3afdf9f3289430779f28143489f439b2450550191854714778ac1763960dd", 8, "f3b1a96f7cd0eda1", ""},
     {95, 1978, "2ed3afdf9f3289430779f28143489f439b2450550191854714778ac1763960dd", 8, "f3b1a96f7cd0eda1", ""}},
    {37, 49, 24, 2000, 1, false,
     {95, 1978, "2ed3afdf9f3289430779f28143489f439b2450550191854714778ac1763960dd", 8, "f3b1a96f7cd0eda1", ""},
     {95, 1978, "2ed3afdf9f3289430779f28143489f439b2450550191854714778ac1763960dd", 8, "f3b1a96f7cd0eda1", ""}},
    {37, 49, 24, 2000, 2, false,
     {98, 1992, "31977dc9f55bf5d30db925335cf1d531dc3e1c078e8911af8481e72b47ba8095", 7, "4ee601d193c29137", ""},
     {98, 1992, "31977dc9f55bf5d30db925335cf1d531dc3e1c078e8911af8481e72b47ba8095", 7, "4ee601d193c29137", ""}},
    {37, 49, 24, 2000, 3, false,
     {98, 1773, "8a8739b4e28c930199762adfb8fbaf31a041e743e64ec6ec9693bdf3e1edea39", 7, "3d6424831bce560d", ""},
     {98, 1773, "8a8739b4e28c930199762adfb8fbaf31a041e743e64ec6ec9693bdf3e1edea39", 7, "3d6424831bce560d", ""}},
    {5, 7, 8, 700, 0, false,
     {100, 402, "de366442969913efa21c8c5afdb4dedc9973de3392d84f9826f2950efde6c9e5", 11, "46b3006c2f300708", ""},
     {100, 402, "de366442969913efa21c8c5afdb4dedc9973de3392d84f9826f2950efde6c9e5", 11, "46b3006c2f300708", ""}},
    {5, 7, 8, 700, 1, false,
     {100, 402, "de366442969913efa21c8c5afdb4dedc9973de3392d84f9826f2950efde6c9e5", 11, "46b3006c2f300708", ""},
     {100, 402, "de366442969913efa21c8c5afdb4dedc9973de3392d84f9826f2950efde6c9e5", 11, "46b3006c2f300708", ""}},
    {5, 7, 8, 700, 2, false,
     {100, 401, "a60900cc6c1c901193fc33edf1036a5782aa694fdf5da59ea78e3d4268ef90ff", 71, "768c75916633a8f5", ""},
     {100, 401, "a60900cc6c1c901193fc33edf1036a5782aa694fdf5da59ea78e3d4268ef90ff", 71, "768c75916633a8f5", ""}},
    {5, 7, 8, 700, 3, false,
     {100, 402, "dac8bd3e0817622f005d31b5026bb2adf58125a23bc72ee70d6e94006fd93b27", 70, "6ddc2e60f6faae89", ""},
     {100, 402, "dac8bd3e0817622f005d31b5026bb2adf58125a23bc72ee70d6e94006fd93b27", 70, "6ddc2e60f6faae89", ""}},
    {5, 7, 8, 100000000, 0, false,
     {100, 402, "de366442969913efa21c8c5afdb4dedc9973de3392d84f9826f2950efde6c9e5", 1, "2b79c11959160ecf", ""},
     {100, 402, "de366442969913efa21c8c5afdb4dedc9973de3392d84f9826f2950efde6c9e5", 1, "2b79c11959160ecf", ""}},
    {5, 7, 8, 100000000, 1, false,
     {100, 402, "de366442969913efa21c8c5afdb4dedc9973de3392d84f9826f2950efde6c9e5", 1, "2b79c11959160ecf", ""},
     {100, 402, "de366442969913efa21c8c5afdb4dedc9973de3392d84f9826f2950efde6c9e5", 1, "2b79c11959160ecf", ""}},
    {5, 7, 8, 100000000, 2, false,
     {100, 401, "a60900cc6c1c901193fc33edf1036a5782aa694fdf5da59ea78e3d4268ef90ff", 44, "5127487fa44a96c0", ""},
     {100, 401, "a60900cc6c1c901193fc33edf1036a5782aa694fdf5da59ea78e3d4268ef90ff", 44, "5127487fa44a96c0", ""}},
    {5, 7, 8, 100000000, 3, false,
     {100, 402, "dac8bd3e0817622f005d31b5026bb2adf58125a23bc72ee70d6e94006fd93b27", 43, "8dabb0c83236024f", ""},
     {100, 402, "dac8bd3e0817622f005d31b5026bb2adf58125a23bc72ee70d6e94006fd93b27", 43, "8dabb0c83236024f", ""}},
    {4, 5, 24, 1, 0, false,
     {1, 630, "dceed1b513ce4a4b59398b44cefabe04eba2294e23eaccec180558fdee2c9850", 37, "9b4aa8c3581fe5f7", ""},
     {1, 630, "dceed1b513ce4a4b59398b44cefabe04eba2294e23eaccec180558fdee2c9850", 37, "9b4aa8c3581fe5f7", ""}},
    {4, 5, 24, 1, 1, false,
     {1, 630, "dceed1b513ce4a4b59398b44cefabe04eba2294e23eaccec180558fdee2c9850", 12, "f69a4739ade2367b", ""},
     {1, 630, "dceed1b513ce4a4b59398b44cefabe04eba2294e23eaccec180558fdee2c9850", 12, "f69a4739ade2367b", ""}},
    {4, 5, 24, 1, 2, false,
     {1, 630, "dceed1b513ce4a4b59398b44cefabe04eba2294e23eaccec180558fdee2c9850", 31, "61f606adf048dfe5", ""},
     {1, 630, "dceed1b513ce4a4b59398b44cefabe04eba2294e23eaccec180558fdee2c9850", 31, "61f606adf048dfe5", ""}},
    {4, 5, 24, 1, 3, false,
     {1, 630, "dceed1b513ce4a4b59398b44cefabe04eba2294e23eaccec180558fdee2c9850", 37, "9b4aa8c3581fe5f7", ""},
     {1, 630, "dceed1b513ce4a4b59398b44cefabe04eba2294e23eaccec180558fdee2c9850", 37, "9b4aa8c3581fe5f7", ""}},
    {4, 5, 24, 700, 0, false,
     {99, 692, "1dd93ca9440c3131252ad5528c3f8d98587ee1389b71483ef5b2a609672f05cf", 12, "f122993b58285cc4", ""},
     {99, 692, "1dd93ca9440c3131252ad5528c3f8d98587ee1389b71483ef5b2a609672f05cf", 12, "f122993b58285cc4", ""}},
    {4, 5, 24, 700, 1, false,
     {99, 692, "1dd93ca9440c3131252ad5528c3f8d98587ee1389b71483ef5b2a609672f05cf", 12, "f122993b58285cc4", ""},
     {99, 692, "1dd93ca9440c3131252ad5528c3f8d98587ee1389b71483ef5b2a609672f05cf", 12, "f122993b58285cc4", ""}},
    {4, 5, 24, 700, 2, false,
     {100, 691, "5bc11982ee6fc6c24c03dd69f4e59917320ba7bed76f61a7c75c9dcc3662b2b9", 71, "768c75916633a8f5", ""},
     {100, 691, "5bc11982ee6fc6c24c03dd69f4e59917320ba7bed76f61a7c75c9dcc3662b2b9", 71, "768c75916633a8f5", ""}},
    {4, 5, 24, 700, 3, false,
     {100, 691, "3c3d08b16daa3013eaa8ea78401e65f5021188ebabfe623fe6e954c6901a7485", 70, "6ddc2e60f6faae89", ""},
     {100, 691, "3c3d08b16daa3013eaa8ea78401e65f5021188ebabfe623fe6e954c6901a7485", 70, "6ddc2e60f6faae89", ""}},
    {3, 4, 8, 12000, 0, false,
     {0, 0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", 0, "e3b0c44298fc1c14", ""},
     {0, 0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", 0, "e3b0c44298fc1c14", ""}},
    {3, 4, 8, 12000, 1, false,
     {0, 0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", 0, "e3b0c44298fc1c14", ""},
     {0, 0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", 0, "e3b0c44298fc1c14", ""}},
    {3, 4, 8, 12000, 2, false,
     {0, 0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", 0, "e3b0c44298fc1c14", ""},
     {0, 0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", 0, "e3b0c44298fc1c14", ""}},
    {3, 4, 8, 12000, 3, false,
     {0, 0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", 0, "e3b0c44298fc1c14", ""},
     {0, 0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", 0, "e3b0c44298fc1c14", ""}},
    {480, 641, 24, 12000, 0, false,
     {0, 0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", 0, "", ""},
     {0, 0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", 0, "", ""}},
    {480, 641, 24, 12000, 2, false,
     {0, 0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", 0, "", ""},
     {0, 0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", 0, "", ""}},
    {240, 320, 24, 12000, -1, false,
     {0, 0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", 0, "", ""},
     {0, 0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", 0, "", ""}},
    {240, 320, 24, 12000, 4, false,
     {0, 0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", 0, "", ""},
     {0, 0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", 0, "", ""}},
    {240, 320, 16, 12000, 0, false,
     {0, 0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", 0, "", ""},
     {0, 0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", 0, "", ""}},
    {240, 320, 16, 12000, 1, false,
     {0, 0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", 0, "", ""},
     {0, 0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", 0, "", ""}},
    {240, 320, 24, 6000, 0, true,
     {9, 5980, "76fc43d2e0c5e19153b50b998ce403db947cab3c98e63932eb8ef737191dbbc2", 49, "bf3f606e3f621b04", ""},
     {0, 0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", 49, "bf3f606e3f621b04", ""}},
    {240, 320, 24, 6000, 1, true,
     {8, 5909, "cea1631441142296752790a890bb49b65549c4425af8a1b28bdecfb3fe80266d", 19, "c0130e04e039b234", ""},
     {0, 0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", 1, "779813e9aa49a3db", "can't open PATH\n"}},
    {240, 320, 24, 6000, 2, true,
     {9, 5988, "4baa59a1c0350956f0a0705fc5fd1358ffa1b81aa1b22adf05657d5b1c791905", 45, "3d3eaf12a5b03b0a", ""},
     {0, 0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", 1, "58ea90c29647c2da", "can't open PATH\n"}},
    {240, 320, 24, 6000, 3, true,
     {9, 5980, "76fc43d2e0c5e19153b50b998ce403db947cab3c98e63932eb8ef737191dbbc2", 49, "bf3f606e3f621b04", ""},
     {0, 0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", 1, "7314e0d763d34fbd", "can't open PATH\n"}},
};

// The images, sizes and budgets of the table, in its order.
struct Shape {
  // Together with the budgets and modes these make up the cases: one row of Shapes stands for each
  // of its budgets with each of its modes.
  int32_t width, height, bitCount;
  // Sizes in bytes, run in the order given. A large number such as 100000000 lets quality 100 fit
  // at once, so modes 0 and 1 need a single encode.
  std::vector<int32_t> budgets;
  // Usually 0 to 3; the rows for refused input name just the modes they need.
  std::vector<int32_t> modes;
  // The default lets rows leave this member out; one row sets it to true.
  bool unwritable = false;
};

// Lists the inputs and kCases the expected results. A combination added here needs a row there, or
// the test stops at it. The rows below make 122 combinations, the number of rows in the table.
std::vector<Shape> Shapes() {
  const std::vector<int32_t> all = {0, 1, 2, 3};
  // The 480 x 640 colour budgets are split over two rows, which makes two tests that can run at
  // the same time. The budgets cover the ends of the search: 1000 cannot be reached and gives
  // quality 1, 12000 to 200000 have to be searched for, and 100000000 fits everything.
  return {
      {480, 640, 24, {1000, 12000, 30000}, all},
      {480, 640, 24, {60000, 200000, 100000000}, all},
      {480, 640, 8, {1000, 12000, 60000}, all},
      {240, 320, 24, {-5, 500, 6000, 20000, 100000000}, all},
      {240, 320, 8, {500, 6000, 20000}, all},
      {121, 161, 24, {300, 3000, 100000000}, all},
      {121, 161, 8, {3000}, all},
      {37, 49, 24, {100, 2000}, all},
      {5, 7, 8, {700, 100000000}, all},
      {4, 5, 24, {1, 700}, all},
      {3, 4, 8, {12000}, all},            // too narrow for a block unit
      {480, 641, 24, {12000}, {0, 2}},    // not 4:3
      {240, 320, 24, {12000}, {-1, 4}},   // no such mode
      {240, 320, 16, {12000}, {0, 1}},    // no token of 16 bits
      {240, 320, 24, {6000}, all, true},  // output folder missing
  };
}

// Finds the pinned row by the six key members and ignores the outcomes, which are empty in the
// Case passed in. The pointer leads into the constant table and so stays valid for the whole run.
const Case* Pinned(const Case& c) {
  // A plain scan is enough here, since encoding takes far longer than reading 122 rows. If two
  // rows had the same key, the first would win.
  for (const Case& pinned : kCases)
    if (pinned.width == c.width && pinned.height == c.height && pinned.bitCount == c.bitCount &&
        pinned.budget == c.budget && pinned.mode == c.mode && pinned.unwritable == c.unwritable)
      return &pinned;
  // Null tells the test that the combination has no row yet.
  return nullptr;
}

// One test per image, so that they can run side by side. With
// ORV_PRINT_ROI_DIGESTS set, prints today's lines for the table instead (for
// a new case; a change that must keep the output never rewrites a line).
class RoiDigest : public ::testing::TestWithParam<size_t> {};

// Makes the picture for one shape once, then runs each budget and mode on it in both forms and
// compares them with the table. RunWriter adds its own checks, that the writer and the bare JPU
// agree, and these fail inside the same test.
TEST_P(RoiDigest, OutputsQualitiesAndMessagesStayPinned) {
  // Copies the element. Shapes() returns a temporary vector, so a reference into it would dangle
  // after this statement.
  const Shape shape = Shapes()[GetParam()];
  orvtest::TempDir dir;
  // The variable counts as set whatever its value is, even when it is empty.
  const bool print = std::getenv("ORV_PRINT_ROI_DIGESTS") != nullptr;
  CDibImage image;
  // Create returns 0 on failure. The assertion stops the test before the pixel pointer is used.
  ASSERT_NE(image.Create(shape.width, shape.height, shape.bitCount, 1), 0);
  // The 16-bit shape is left unfilled. Its rows pin a refusal, so its pixels do not reach any
  // digest.
  if (shape.bitCount == 8 || shape.bitCount == 24) FillPicture(image);
  // The folder named missing is not created, so opening the file fails there. The table shows what
  // follows: modes 1 to 3 stop after one encode with a message, while mode 0 makes the same 49
  // tries as its memory form, prints nothing and returns 0.
  const std::string path = dir.File(shape.unwritable ? "missing/token.jpg" : "token.jpg");
  for (int32_t budget : shape.budgets)
    for (int32_t mode : shape.modes) {
      // Carries the key with two empty outcomes. The members are given by position, so their order
      // here must match the declaration of Case.
      const Case c{shape.width, shape.height, shape.bitCount, budget, mode, shape.unwritable, {}, {}};
      // One test covers many cases, so this names the current one in each failure below, including
      // those raised inside RunWriter.
      SCOPED_TRACE(std::to_string(shape.width) + "x" + std::to_string(shape.height) + "x" +
                   std::to_string(shape.bitCount) + " budget " + std::to_string(budget) + " mode " +
                   std::to_string(mode));
      // Both forms start from the same untouched picture, because RunWriter works on a copy of it.
      const Outcome memory = RunWriter(image, c, "");
      const Outcome file = RunWriter(image, c, path);
      if (print) {
        // Prints a row in the layout of kCases, ready to be pasted in. Keep the format in step
        // with the members of Case.
        std::printf("    {%d, %d, %d, %d, %d, %s,\n     %s,\n     %s},\n", c.width, c.height, c.bitCount, c.budget,
                    c.mode, c.unwritable ? "true" : "false", Show(memory).c_str(), Show(file).c_str());
        // Skips the comparison, so a combination without a row can be printed instead of failing.
        // The checks inside RunWriter have still been made.
        continue;
      }
      const Case* pinned = Pinned(c);
      // Ends the test for this image at the first missing row, because the lines below read
      // through the pointer. The remaining budgets and modes of the image are then not run.
      ASSERT_NE(pinned, nullptr) << "a case without a pinned line";
      // Show prints the outcome in table form, so a failure can be set against the pinned row
      // member by member. The file form is compared even if this check fails.
      EXPECT_TRUE(memory == pinned->memory) << "memory " << Show(memory);
      EXPECT_TRUE(file == pinned->file) << "file " << Show(file);
    }
}

// The end of the range is exclusive, so the parameters run from 0 to 14, one for each of the 15
// shapes. A row added to Shapes gets its test without a change here, but a row put in the middle
// shifts the numbers in the names of the tests after it.
INSTANTIATE_TEST_SUITE_P(Images, RoiDigest, ::testing::Range<size_t>(0, Shapes().size()));

}  // namespace
