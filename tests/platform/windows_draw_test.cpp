// Drawing through the system's GDI and DrawDib (the Windows build): both
// exports put an image's pixels one to one into a memory device context.
#if defined(_WIN32)
#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "include/orvimage.h"
#include "tests/image/low_depth_images.h"

namespace {

// Each test loads pixels into an image handle, draws them through OrvDraw and then OrvDrawDib, and
// compares the surface with the expected colours pixel by pixel. Every draw gets a fresh black
// MemoryDc, so nothing left by one export can satisfy the check of the other. MemoryDc::At reads
// the bitmap's own memory instead of asking GDI for a pixel. The surface is larger than the image,
// so a picture drawn too large or in the wrong place shows as a pixel that is not black.
constexpr int32_t kWidth = 6, kHeight = 4;       // the image
constexpr int32_t kSurfaceW = 16, kSurfaceH = 12;  // the device context

// The cast wraps modulo 256: pixel (5, 3) has 200 + 150 + 14 + 1 = 365 in channel 2, stored as
// 109. No channel of the 6 x 4 image comes out as 0, so an undrawn black pixel cannot pass for an
// image pixel.
uint8_t Channel(int32_t x, int32_t y, int32_t c) { return static_cast<uint8_t>(40 * x + 50 * y + 7 * c + 1); }

// A black 24-bit DIB section with top-down rows, selected into a memory
// device context.
struct MemoryDc {
  HDC dc = CreateCompatibleDC(nullptr);
  int32_t width;
  void* bits = nullptr;
  HBITMAP bitmap = nullptr;
  // The bitmap the device context came with, kept so that the destructor can select it back.
  HGDIOBJ previous = nullptr;
  explicit MemoryDc(int32_t w = kSurfaceW, int32_t h = kSurfaceH) : width(w) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    // A negative height makes the rows top-down, so At finds row y at y * stride without flipping.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap != nullptr) previous = SelectObject(dc, bitmap);
  }
  ~MemoryDc() {
    // GDI does not delete a bitmap that is still selected into a device context, so the old one
    // goes back first.
    if (previous != nullptr) SelectObject(dc, previous);
    if (bitmap != nullptr) DeleteObject(bitmap);
    DeleteDC(dc);
  }
  // R, G, B of surface pixel (x, y).
  std::vector<uint8_t> At(int32_t x, int32_t y) const {
    // GDI may batch drawing calls; the section's memory is valid to read only after a flush.
    GdiFlush();
    // DIB rows are padded to four bytes: a width of 6 needs 18 bytes and takes 20.
    const int32_t stride = (3 * width + 3) / 4 * 4;
    const uint8_t* p = static_cast<const uint8_t*>(bits) + y * stride + 3 * x;
    return {p[2], p[1], p[0]};
  }
};

}  // namespace

TEST(WindowsDrawing, BothExportsDrawThePixelsOneToOne) {
  std::vector<uint8_t> rgb;
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x)
      for (int32_t c = 0; c < 3; ++c) rgb.push_back(Channel(x, y, c));
  HandleRecord* h = nullptr;
  ASSERT_EQ(OrvCreateImageHandle(&h), StatusOk);
  ASSERT_EQ(OrvLoadRaw(h, rgb.data(), kWidth, kHeight, 24), StatusOk);
  for (const bool drawDib : {false, true}) {
    SCOPED_TRACE(drawDib ? "OrvDrawDib" : "OrvDraw");
    MemoryDc surface;
    ASSERT_NE(surface.bitmap, nullptr);
    // The corners are inclusive: a width of 6 gives right = 5, and the checks below still expect
    // column 5 to be drawn.
    const RECT r{0, 0, kWidth - 1, kHeight - 1};
    const uint32_t status =
        drawDib ? OrvDrawDib(h, surface.dc, r.left, r.top, r.right, r.bottom, r.left, r.top, r.right, r.bottom, nullptr)
                : OrvDraw(h, surface.dc, r.left, r.top, r.right, r.bottom, r.left, r.top, r.right, r.bottom);
    ASSERT_EQ(status, StatusOk);
    for (int32_t y = 0; y < kSurfaceH; ++y)
      for (int32_t x = 0; x < kSurfaceW; ++x) {
        const bool inside = x < kWidth && y < kHeight;
        const std::vector<uint8_t> expected =
            inside ? std::vector<uint8_t>{Channel(x, y, 0), Channel(x, y, 1), Channel(x, y, 2)}
                   : std::vector<uint8_t>{0, 0, 0};
        ASSERT_EQ(surface.At(x, y), expected) << "pixel " << x << ", " << y;
      }
  }
  EXPECT_EQ(OrvDestroyImageHandle(h), StatusOk);
}

// 1- and 4-bit images are stored with rows of width bytes; GDI and DrawDib
// must get DWORD-aligned rows, or narrow images are read past their store and
// wider ones drawn with shifted rows.
TEST(WindowsDrawing, OneAndFourBitImagesShowTheirColoursThroughBothExports) {
  constexpr int32_t kW = 40, kH = 4;
  for (const LowDepthCase& c : LowDepthCases()) {
    HandleRecord* h = nullptr;
    ASSERT_EQ(OrvCreateImageHandle(&h), StatusOk);
    ASSERT_EQ(LoadLowDepth(h, c), StatusOk);
    for (const bool drawDib : {false, true}) {
      SCOPED_TRACE(std::string(drawDib ? "OrvDrawDib, " : "OrvDraw, ") + std::to_string(c.bitCount) + " bits, width " +
                   std::to_string(c.width));
      MemoryDc surface(kW, kH);
      ASSERT_NE(surface.bitmap, nullptr);
      // Inclusive corners again, here taken from the width of the case.
      const RECT r{0, 0, c.width - 1, kLowDepthHeight - 1};
      const uint32_t status = drawDib ? OrvDrawDib(h, surface.dc, r.left, r.top, r.right, r.bottom, r.left, r.top,
                                                   r.right, r.bottom, nullptr)
                                      : OrvDraw(h, surface.dc, r.left, r.top, r.right, r.bottom, r.left, r.top,
                                                r.right, r.bottom);
      ASSERT_EQ(status, StatusOk);
      for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
          std::vector<uint8_t> expected{0, 0, 0};
          if (x < c.width && y < kLowDepthHeight) {
            const std::array<uint8_t, 3> rgb = LowDepthColour(LowDepthIndex(c.bitCount, x, y));
            expected.assign(rgb.begin(), rgb.end());
          }
          ASSERT_EQ(surface.At(x, y), expected) << "pixel " << x << ", " << y;
        }
    }
    EXPECT_EQ(OrvDestroyImageHandle(h), StatusOk);
  }
}

#endif  // _WIN32
