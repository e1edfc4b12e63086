// Pins what the TIFF and GIF readers make of every corpus file: status, size,
// bit count and a SHA-256 of the pixels, so that changes to how they decode
// (large strips, images off the screen) cannot change a single pixel.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "tests/formats/image_test_files.h"
#include "tests/support/sha256.h"

namespace {

using namespace orvtest;

// "status width x height x bits digest" of reading the file from memory.
std::string Outcome(const std::filesystem::path& path) {
  // A new handle for each file keeps the result of one read from showing up in the outcome of the
  // next, which matters most for files that fail.
  Handle image;
  // The status is recorded and not asserted, since a refusal is an outcome to pin like any other.
  // Many table entries are exactly that: a failure status with the size 0x0x0.
  const uint32_t status = ReadMemory(image, ReadBytes(path));
  std::ostringstream out;
  // The status is printed in hexadecimal without prefix or leading zeros, so 0x01010000 appears as
  // 1010000. Switching back to decimal matters for the numbers after it: a width of 162 would
  // otherwise be written as a2 and no longer match its entry.
  out << std::hex << status << std::dec << ' ' << WidthOf(image) << 'x' << HeightOf(image) << 'x'
      << BitCountOf(image) << ' ' << Sha256Hex(PixelsOf(image));
  // The text has to keep this exact form, because it is compared as a whole with the pinned
  // strings. A change to a separator or to the order of the fields would invalidate both tables at
  // once.
  return out.str();
}

// Compares a corpus directory with its table in both directions. A file without an entry fails
// inside the loop, and an entry without a file fails in the count at the end, so neither side can
// grow or shrink unnoticed.
void ExpectPinned(const std::string& format, const std::map<std::string, std::string>& pinned) {
  const std::filesystem::path root = std::filesystem::path(CorpusDir()) / format;
  // Without the corpus the test is reported as skipped. The macro returns from this function only,
  // which is enough because each test does nothing after calling it; code added after such a call
  // would still run.
  if (!std::filesystem::is_directory(root)) GTEST_SKIP() << "no corpus at " << root;
  size_t seen = 0;
  // The order in which a directory is walked is unspecified. Looking each file up by name makes
  // the result independent of it.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    // Keys are paths relative to the format directory with forward slashes on any platform: a file
    // at tiff/pillow/hopper.tif below the corpus is looked up as pillow/hopper.tif.
    const std::string name = entry.path().lexically_relative(root).generic_string();
    const auto it = pinned.find(name);
    // Computed before the lookup result is examined, because the message for an unpinned file
    // needs the outcome too.
    const std::string outcome = Outcome(entry.path());
    if (it == pinned.end()) {
      // Prints the entry in the syntax of the tables below, so a new corpus file can be pinned by
      // copying the line once its outcome has been checked by other means.
      ADD_FAILURE() << "not pinned: {\"" << name << "\", \"" << outcome << "\"},";
      // Leaves before the iterator is used, as it points past the end here, and keeps the file out
      // of the count of pinned files that were seen.
      continue;
    }
    // Counted before the comparison, so a file with a changed outcome gives one failure and does
    // not also upset the total.
    ++seen;
    // A non-fatal check, so one run lists all the files whose outcome has changed and shows how
    // far a decoder change reaches.
    EXPECT_EQ(outcome, it->second) << name;
  }
  // The walk meets each path once, so the numbers agree exactly when all the entries were found.
  // With three entries and one of their files missing, seen would be 2 against 3.
  EXPECT_EQ(seen, pinned.size());
}

TEST(ReaderDigests, CorpusTiffFiles) {
  // Some entries support each other. The plain, LZW and BigTIFF versions of the hopper picture
  // share one digest, so container and compression must not affect the pixels, and byte.tif shares
  // its digest with the file whose directory loops to itself. Accepted files come out at 8 or 24
  // bits, and the 8-bit palette file stays at 8.
  ExpectPinned("tiff", {
      {"libtiff/32bpp-None-jpeg.tiff", "1010000 162x20x24 6fd46b35c71a858fe5923c116c7ce06d41a51aca134ed4d12c62b5e6aa80e78f"},
      {"libtiff/32bpp-None.tiff", "c1010002 0x0x0 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"libtiff/deflate-last-strip-extra-data.tiff", "1010000 500x500x8 6b4a4efbcbbb242fd172773ed16b77e032747f6eee21b8e71b6da19793c18f80"},
      {"libtiff/logluv-3c-16b.tiff", "c1010002 0x0x0 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"libtiff/minisblack-1c-16b.tiff", "c1010002 0x0x0 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"libtiff/minisblack-1c-8b.tiff", "1010000 157x151x8 6f2d6e8e78698950bfced4d1049ff79e13b54d751db08364c43de4a721b72d16"},
      {"libtiff/minisblack-2c-8b-alpha.tiff", "c1010002 0x0x0 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"libtiff/miniswhite-1c-1b.tiff", "c1010002 0x0x0 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"libtiff/ojpeg_chewey_subsamp21_multi_strip.tiff", "c1010002 0x0x0 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"libtiff/palette-1c-4b.tiff", "c1010002 0x0x0 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"libtiff/palette-1c-8b.tiff", "1010000 157x151x8 f9975457c122ed6a4b9257980391a1052631ab766d1547e67369df3cbf24f76a"},
      {"libtiff/quad-lzw-compat.tiff", "1010000 512x384x24 cd515a3f3a51ac88da3df62a657d892e97942992b091cd7f16900721ae41cb9b"},
      {"libtiff/quad-tile.jpg.tiff", "c1010002 0x0x0 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"libtiff/rgb-3c-16b.tiff", "c1010002 0x0x0 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"libtiff/rgb-3c-8b.tiff", "1010000 157x151x24 ff53739e3609939a902677367b759b4dd0c32e0605dae9173657e32f56de0ff4"},
      {"libtiff/test_ifd_loop_to_self.tif", "1010000 20x20x8 b55a841b7b95be907f6bb0d358b8d10c9dce6e485381eb9accb71e653597d9a1"},
      {"libtiff/tiff_with_subifd_chain.tif", "c1010002 0x0x0 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"openjpeg-data/byte.tif", "1010000 20x20x8 b55a841b7b95be907f6bb0d358b8d10c9dce6e485381eb9accb71e653597d9a1"},
      {"openjpeg-data/flower-minisblack-08.tif", "1010000 73x43x8 03a081093df23684f0d19d2f6818e86c3e68f180f46c6043f67f5fb3e7995a21"},
      {"openjpeg-data/flower-rgb-contig-08.tif", "1010000 73x43x24 fa3d5e5f75a89180afbf3e51b5b1248ae787cb4d464f9326c65b2a0fb6b28d4b"},
      {"pillow/16bit.MM.cropped.tif", "c1010002 0x0x0 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"pillow/copyleft.tiff", "1010000 220x220x24 80e957ea9a29dd334e5bbeff6b6b8a8867fcc22265dd0128190ed1f3fcf11371"},
      {"pillow/crash-2020-10-test.tif", "c1010002 0x0x0 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"pillow/hopper.Lab.tif", "c1010002 0x0x0 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"pillow/hopper.tif", "1010000 128x128x24 87ce2dc3eea0549d83beb8013872498a3ce5267acaa22fbd26335ccb680700d5"},
      {"pillow/hopper_bigtiff.tif", "1010000 128x128x24 87ce2dc3eea0549d83beb8013872498a3ce5267acaa22fbd26335ccb680700d5"},
      {"pillow/hopper_g4.tif", "c1010002 0x0x0 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"pillow/hopper_lzw.tif", "1010000 128x128x24 87ce2dc3eea0549d83beb8013872498a3ce5267acaa22fbd26335ccb680700d5"},
      {"pillow/libtiff_segfault.tif", "c1010002 0x0x0 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"pillow/multipage.tiff", "c1010002 0x0x0 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"pillow/oom-225817ca0f8c663be7ab4b9e717b02c661e66834.tif", "c1010002 0x0x0 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"pillow/seek_too_large.tif", "c1010002 0x0x0 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"pillow/tiff_gray_2_4_bpp/hopper4I.tif", "c1010002 0x0x0 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"pillow/tiff_strip_cmyk_jpeg.tif", "c1010002 0x0x0 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"pillow/tiff_strip_planar_lzw.tiff", "c1010002 0x0x0 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"pillow/tiff_strip_ycbcr_jpeg_2x2_sampling.tif", "c1010002 0x0x0 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"sdl2-image/sample.tif", "1010000 23x42x24 cc52c11a41aa260d6735b1526550049ffd88ea1c0c35256375fa400d64bcbb7d"},
  });
}

TEST(ReaderDigests, CorpusGifFiles) {
  // Accepted GIF files all come out at 24 bits, although the format stores palette indices;
  // palette-1c-8b has 8 bits in the TIFF table and 24 here. The interlaced and the plain treescap
  // files share a digest, so row order in the file must not show. The largest entry, 11390 x
  // 12595, needs about 430 MB for its pixels alone, which a machine running this test must be able
  // to provide.
  ExpectPinned("gif", {
      {"giflib/cve-2005-2974-partial-treescap.gif", "1010000 40x40x24 8065f8a1d31f7f6bd25201c211ba8cec64625f07241a8e0036f57eeec42e229c"},
      {"giflib/cve-2019-15133-zero-height-treescap.gif", "c1010002 0x0x0 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"giflib/fire.gif", "1010000 30x60x24 d70b3c31830dfb7d9ebf96fd0820f9ca54c8b25fecd33d1f540a659aaa3159aa"},
      {"giflib/gifgrid.gif", "1010000 100x100x24 ba8d1669c6be022797c4ff4ffced4c71e01e529a22d0977d0dbfd8b3bda8d5b1"},
      {"giflib/porsche.gif", "1010000 320x200x24 a5a3761739bb5a423a6e691dde07ed365d288c6e35c7ecdaef23f09ce2a982fc"},
      {"giflib/solid2.gif", "1010000 640x400x24 e92fb7c270267c1bd430b7cae1f8e25edd74cfb85037539f23c446441dce70d6"},
      {"giflib/treescap-interlaced.gif", "1010000 40x40x24 4d99040a726f5e6ce53262ae7a7f0df03487f424872d0a2a24449a9415aba8f8"},
      {"giflib/treescap.gif", "1010000 40x40x24 4d99040a726f5e6ce53262ae7a7f0df03487f424872d0a2a24449a9415aba8f8"},
      {"giflib/welcome2.gif", "1010000 290x48x24 000b4c52a5e776f30f93c5edeca0efd8cccccd20170240627e7c1809a17b59c5"},
      {"giflib/x-trans.gif", "1010000 100x100x24 fbd497b937391fa1dc12bee34d96873db036e4a5d5457818cf149737293a4d32"},
      {"image-gif/crashtest/issue-117-out-of-range.gif", "c1010002 0x0x0 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"image-gif/crashtest/issue-96-small-codesize-2.gif", "1010000 11390x12595x24 99ea047f3f4a10500dc81e6f1debbb1e3047f474264c9777ed2bfe637baf8ec5"},
      {"image-gif/crashtest/issue-96-small-codesize.gif", "c1010002 0x0x0 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"image-gif/regression/issue-209-extension-block-type.gif", "1010000 1x1x24 5ae7e6a42304dc6e4176210b83c43024f99a0bce9a870c3b6d2c95fc8ebfb74c"},
      {"image-gif/samples/2x2.gif", "1010000 2x2x24 d545fce7b4ecb775d8dd3f1eebbb607c26d39699468cf12a973c00924f724be1"},
      {"image-gif/samples/anim-gr.gif", "1010000 100x50x24 b2ddf97fe61e142d6c6f460ff47981dd7eba1d92e2e923f35f2ec44395f770d7"},
      {"image-gif/samples/beacon.gif", "1010000 6x6x24 4ab9dc7402ae1583d9459878ff04e843fe9d39c37b43c4fd3745d0f120ddeea4"},
      {"image-gif/samples/interlaced.gif", "1010000 540x330x24 348e5b7ebd6a65f8643fb3a0bc88818b86aa082b738e569027b0a6aea1f0a7d2"},
      {"image-gif/samples/sample_1.gif", "1010000 10x10x24 f39ddfeb3d6f909ceed856f4de8277935c019ec64e011857045b9b77dfd8d65d"},
      {"image-gif/stall/issue-101-infinite-empty-loop.gif", "c1010002 0x0x0 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"libtiff/palette-1c-8b.gif", "1010000 157x151x24 3d28d7acd3750832459eb70d2874b847664c3e6485345524e6379088368ab0d5"},
      {"pillow/background_outside_palette.gif", "1010000 1x1x24 7fa54a42524916a1648ec76ce75d295024840b7a3a4f4bbaf3e43155d0014767"},
      {"pillow/decompression_bomb.gif", "c1010002 0x0x0 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"pillow/dispose_bgnd.gif", "1010000 100x100x24 bb0e3cbd0618c9060ec2b03cafcbb99dba5ae6ed08fd4465dfbbf41119208d20"},
      {"pillow/first_frame_transparency.gif", "1010000 75x50x24 7db3f99a23fec1f6831bd93fafa5673b344cb80f30d477d858c24ee66f40489a"},
      {"pillow/hopper.gif", "1010000 128x128x24 7578762e570ef751ab2bb167ce50cae82886c93733d00c9a5c6c2835c8ea8ff1"},
      {"pillow/hopper_zero_comment_subblocks.gif", "1010000 128x128x24 7578762e570ef751ab2bb167ce50cae82886c93733d00c9a5c6c2835c8ea8ff1"},
      {"pillow/issue_2811.gif", "1010000 100x100x24 a4d666b2e1dad6509c9b27be18ae236381cd3381427dd5518806c8abbdbf3cf9"},
      {"pillow/missing_background.gif", "1010000 32x32x24 fcd30543f352c4654a0eae0c57517136f7ac7949abe3af583023eae27a094e77"},
      {"pillow/no_palette.gif", "1010000 1x1x24 709e80c88487a2411e1ee4dfb9f22a861492d20c4765150c0c794abd70f8147c"},
      {"pillow/test.colors.gif", "1010000 807x606x24 4c03326280f76924680e4c1cb1901ebc41de4e33b433f4ca063bac73eabd70a6"},
      {"pillow/test_extents.gif", "1010000 100x100x24 d02a8da86fec6ef80c209c8437c76cf8fbecb6528cd7ba95ef93eecc52a171c7"},
      {"pillow/transparent.gif", "1010000 200x150x24 281eef3fee5530e2817cc355948a0019c71cc3b6eae8d03c5b61245d4bf01de3"},
      {"pillow/zero_width.gif", "c1010002 0x0x0 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
  });
}

}  // namespace
