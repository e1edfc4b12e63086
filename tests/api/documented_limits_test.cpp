// The writer limits orvimage.h states are the ones the library applies: the
// fingerprint JPEG 2000 quality rule and its table of smallest images, and
// the WSQ sizes and ratios, walked at several image sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "include/orvimage.h"
#include "tests/support/test_files.h"
#include "tests/support/test_image.h"

namespace {

// A grey fingerprint-like pattern of concentric ridges with a little
// deterministic noise, top-down rows.
std::vector<uint8_t> Ridges(int width, int height, int noise) {
  std::vector<uint8_t> grey(static_cast<size_t>(width) * static_cast<size_t>(height));
  uint32_t seed = 12345;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double dx = x - width / 2.0, dy = (y - height / 2.0) * 0.8;
      seed = seed * 1103515245u + 12345u;
      const int jitter = noise > 0 ? static_cast<int>((seed >> 16) % (2 * noise + 1)) - noise : 0;
      const int v = static_cast<int>(128 + 100 * std::sin(std::sqrt(dx * dx + dy * dy) * 0.6)) + jitter;
      grey[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
  return grey;
}

void LoadRidges(HandleRecord* h, int width, int height, int noise = 8) {
  const std::vector<uint8_t> grey = Ridges(width, height, noise);
  ASSERT_EQ(OrvLoadRaw(h, grey.data(), width, height, 8), StatusOk);
}

// ---- Fingerprint JPEG 2000 -------------------------------------------------

// The box bytes B of the header's rule: 111 for the file writer, 85 for the
// memory writer.
constexpr int64_t kFileBoxBytes = 111;
constexpr int64_t kMemoryBoxBytes = 85;

// The header's rule: trunc(quality x pixels / 100) - B >= pixels x 2867 / 8192.
bool Accepted(int quality, int64_t pixels, int64_t box) {
  return (quality * pixels / 100 - box) * 8192 >= pixels * 2867;
}

// The header's table, per writer: below `none` pixels every image fails,
// from `all` pixels on every image is written.
struct Threshold {
  int64_t none, all;
};
struct QualityRow {
  int quality;
  Threshold file, memory;
};
constexpr QualityRow kTable[] = {
    {35, {4546560, 4585458}, {3481600, 3520498}}, {36, {11075, 11162}, {8489, 8562}},
    {37, {5546, 5590}, {4246, 4290}},             {40, {2220, 2233}, {1700, 1713}},
    {50, {740, 744}, {568, 570}},                 {99, {174, 174}, {134, 134}},
};

// The thresholds of the rule itself, found by walking every pixel count.
Threshold RuleThreshold(int quality, int64_t box, int64_t limit) {
  Threshold t{0, 1};
  for (int64_t pixels = 1; pixels <= limit; ++pixels) {
    if (!Accepted(quality, pixels, box)) {
      t.all = pixels + 1;
    } else if (t.none == 0) {
      t.none = pixels;
    }
  }
  return t;
}

bool WritesFPMemory(HandleRecord* h, int quality) {
  DataBlob out{0, nullptr};
  const uint32_t status = OrvWriteFPJpeg2000Memory(h, &out, quality);
  EXPECT_TRUE(status == StatusOk || status == StatusJpeg2000Failed) << std::hex << status;
  OrvBlobRelease(&out);
  return status == StatusOk;
}

bool WritesFPFile(HandleRecord* h, const std::string& path, int quality) {
  const uint32_t status = OrvWriteFPJpeg2000FileA(h, path.c_str(), quality);
  EXPECT_TRUE(status == StatusOk || status == StatusJpeg2000Failed) << std::hex << status;
  return status == StatusOk;
}

TEST(DocumentedLimits, FingerprintJpeg2000TableFollowsTheRule) {
  for (const QualityRow& row : kTable) {
    SCOPED_TRACE("quality " + std::to_string(row.quality));
    const Threshold file = RuleThreshold(row.quality, kFileBoxBytes, 2 * row.file.all);
    const Threshold memory = RuleThreshold(row.quality, kMemoryBoxBytes, 2 * row.memory.all);
    EXPECT_EQ(file.none, row.file.none);
    EXPECT_EQ(file.all, row.file.all);
    EXPECT_EQ(memory.none, row.memory.none);
    EXPECT_EQ(memory.all, row.memory.all);
  }
  // Quality 34 and below: no image size is enough.
  for (int quality = 1; quality <= 34; ++quality) EXPECT_FALSE(Accepted(quality, int64_t{1} << 40, 0)) << quality;
}

// Every quality at several sizes, both writers: success exactly where the
// rule says; quality 100 and above is a bad argument.
TEST(DocumentedLimits, FingerprintJpeg2000QualityWalk) {
  struct Size {
    int width, height;
  };
  const Size sizes[] = {{12, 12}, {30, 20}, {40, 30}, {100, 43}, {100, 85}, {106, 105}, {100, 111}, {128, 88}};
  orvtest::TempDir dir;
  const std::string path = dir.File("fp.jp2");
  for (const Size& s : sizes) {
    SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
    orvtest::Handle image;
    LoadRidges(image.h, s.width, s.height);
    const int64_t pixels = int64_t{s.width} * s.height;
    for (int quality = 1; quality <= 99; ++quality) {
      EXPECT_EQ(WritesFPMemory(image.h, quality), Accepted(quality, pixels, kMemoryBoxBytes)) << "memory q" << quality;
      EXPECT_EQ(WritesFPFile(image.h, path, quality), Accepted(quality, pixels, kFileBoxBytes)) << "file q" << quality;
    }
    DataBlob out{0, nullptr};
    EXPECT_EQ(OrvWriteFPJpeg2000Memory(image.h, &out, 100), StatusBadArgument);
    EXPECT_EQ(OrvWriteFPJpeg2000FileA(image.h, path.c_str(), 100), StatusBadArgument);
  }
}

// Quality 35 on both sides of its thresholds in the table: the images that
// need millions of pixels.
TEST(DocumentedLimits, FingerprintJpeg2000Quality35NeedsMillionsOfPixels) {
  struct Case {
    int width, height;
    bool file;  // else memory
  };
  // Memory: 2000 x 1740 = 3,480,000 below 3,481,600 and 2000 x 1761 =
  // 3,522,000 above 3,520,498; file: 2000 x 2273 = 4,546,000 below 4,546,560
  // and 2000 x 2293 = 4,586,000 above 4,585,458.
  const Case cases[] = {{2000, 1740, false}, {2000, 1761, false}, {2000, 2273, true}, {2000, 2293, true}};
  orvtest::TempDir dir;
  for (const Case& c : cases) {
    const int64_t pixels = int64_t{c.width} * c.height;
    SCOPED_TRACE(std::to_string(pixels) + (c.file ? " pixels, file" : " pixels, memory"));
    orvtest::Handle image;
    LoadRidges(image.h, c.width, c.height, 0);
    const bool accepted = Accepted(35, pixels, c.file ? kFileBoxBytes : kMemoryBoxBytes);
    EXPECT_EQ(accepted, c.height == 1761 || c.height == 2293);
    EXPECT_EQ(c.file ? WritesFPFile(image.h, dir.File("fp.jp2"), 35) : WritesFPMemory(image.h, 35), accepted);
    // Quality 34 fails even there.
    EXPECT_FALSE(c.file ? WritesFPFile(image.h, dir.File("fp.jp2"), 34) : WritesFPMemory(image.h, 34));
  }
}

// ---- WSQ ---------------------------------------------------------------------

uint32_t WsqMemory(HandleRecord* h, float ratio) {
  DataBlob out{0, nullptr};
  const uint32_t status = OrvWriteWsqMemory(h, &out, ratio);
  OrvBlobRelease(&out);
  return status;
}

// Widths and heights 65..5000; ratios up to 1.4 fail for every image, each
// with the encoder's line on standard error; from 2.25 up to 50.0 every image
// is written; outside 1.0..50.0 nothing is.
TEST(DocumentedLimits, WsqRatiosAtSeveralSizes) {
  struct Case {
    int width, height, noise;
  };
  const Case cases[] = {{65, 65, 0}, {65, 65, 8}, {100, 80, 0}, {200, 150, 8}, {500, 500, 0}, {65, 1200, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " noise " + std::to_string(c.noise));
    orvtest::Handle image;
    LoadRidges(image.h, c.width, c.height, c.noise);
    for (const float ratio : {1.0f, 1.2f, 1.4f}) {
      testing::internal::CaptureStderr();
      const uint32_t status = WsqMemory(image.h, ratio);
      const std::string printed = testing::internal::GetCapturedStderr();
      EXPECT_EQ(status, StatusWsqFailed) << "ratio " << ratio;
      EXPECT_EQ(printed.rfind("ERROR", 0), 0u) << "ratio " << ratio << " printed: " << printed;
    }
    for (const float ratio : {2.25f, 3.0f, 15.0f, 50.0f}) EXPECT_EQ(WsqMemory(image.h, ratio), StatusOk) << ratio;
    for (const float ratio : {0.99f, 50.01f, 0.0f, -1.0f, NAN})
      EXPECT_EQ(WsqMemory(image.h, ratio), StatusWsqFailed) << ratio;
  }
}

TEST(DocumentedLimits, WsqImageSizes) {
  struct Case {
    int width, height;
    bool written;
  };
  const Case cases[] = {{65, 65, true},   {64, 100, false}, {100, 64, false},
                        {5000, 65, true}, {65, 5000, true}, {5001, 65, false}, {65, 5001, false}};
  for (const Case& c : cases) {
    orvtest::Handle image;
    LoadRidges(image.h, c.width, c.height);
    EXPECT_EQ(WsqMemory(image.h, 15.0f), c.written ? StatusOk : StatusWsqFailed) << c.width << "x" << c.height;
  }
}

}  // namespace
