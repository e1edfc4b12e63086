// Drawing into memory device contexts: the pixels drawn through both
// exports, and the GDI and DrawDib calls with their arguments.
#include <gtest/gtest.h>

#if defined(_WIN32)
#include "tests/support/platform_skip.h"

// On Windows this one test is all that gets built here: the tests below need device contexts that
// record their calls and expose their pixels.
TEST(Drawing, NeedsTheStandIn) { ORV_SKIP_UNLESS_LINUX("checked on the GDI stand-in's recording memory device contexts"); }

#else

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "src/platform/gdi_memory_dc.h"
#include "tests/image/geometry_fixture.h"

namespace {

// A device context destroyed at the end of the scope.
struct MemoryDc {
  HDC dc;
  explicit MemoryDc(int32_t width = 16, int32_t height = 12, bool paletteDevice = false)
      : dc(CreateMemoryDeviceContext(width, height, paletteDevice)) {}
  ~MemoryDc() { DestroyMemoryDeviceContext(dc); }
  // A copy would hold the same dc and destroy it a second time.
  MemoryDc(const MemoryDc&) = delete;
  MemoryDc& operator=(const MemoryDc&) = delete;

  Rgb At(int32_t x, int32_t y) const {
    int32_t width = 0;
    const uint8_t* p = MemoryDeviceContextPixels(dc, &width, nullptr) + 3 * (static_cast<size_t>(y) * width + x);
    return {p[0], p[1], p[2]};
  }
  std::vector<std::string> Calls() const { return *MemoryDeviceContextCalls(dc); }
  // Calls whose line starts with name.
  std::vector<std::string> Calls(const std::string& name) const {
    // rfind from position 0 can match only at the start of the line, which makes the check below a
    // prefix test; each recorded line begins with the name of the call.
    std::vector<std::string> out;
    for (const std::string& line : Calls())
      if (line.rfind(name, 0) == 0) out.push_back(line);
    return out;
  }
  bool AllBlack() const {
    // A new surface starts black and Pattern gives no black pixel, so a single drawn pixel of it
    // is enough to end the scan with false.
    int32_t w = 0, h = 0;
    const uint8_t* p = MemoryDeviceContextPixels(dc, &w, &h);
    for (size_t i = 0; i < static_cast<size_t>(w) * h * 3; ++i)
      if (p[i] != 0) return false;
    return true;
  }
};

// Distinct rows and columns, no pixel black.
Rgb Pattern(int32_t x, int32_t y) {
  // In the 6 x 4 picture nothing wraps: pixel (5, 3) is {210, 170, 9}. In wider pictures red wraps
  // and repeats every 32 columns, while blue stays within 1..179 at 100 x 80.
  return {static_cast<uint8_t>(40 * x + 10), static_cast<uint8_t>(50 * y + 20), static_cast<uint8_t>(x + y + 1)};
}

enum class Path { Gdi, DrawDib };

// Rectangles follow the exports' convention, not the usual Win32 one: right and bottom are the
// last column and row inside, so {0, 0, 5, 3} covers 6 x 4 pixels. drawDib matters on the DrawDib
// path only; null leaves the image to use a handle of its own.
uint32_t DrawThrough(Path path, HandleRecord* h, HDC dc, RECT dst, RECT src, HDRAWDIB drawDib = nullptr) {
  if (path == Path::Gdi)
    return OrvDraw(h, dc, dst.left, dst.top, dst.right, dst.bottom, src.left, src.top, src.right, src.bottom);
  return OrvDrawDib(h, dc, dst.left, dst.top, dst.right, dst.bottom, src.left, src.top, src.right, src.bottom,
                    drawDib);
}

struct Drawing : ::testing::TestWithParam<Path> {
  ImageHandle image;
  void SetUp() override { LoadPattern(image.h, 6, 4, 24, Pattern); }
};

TEST_P(Drawing, PixelsOneToOneStretchedAndShrunk) {
  // The second case spreads 6 x 4 source pixels over 12 x 8, so surface column 11 shows image
  // column 11 * 1 / 2 = 5. The third squeezes them into 3 x 2, so column 2 shows column 2 * 2 / 1
  // = 4: pixels are dropped, not averaged.
  const struct {
    RECT dst, src;
    int32_t scaleNum, scaleDen;  // surface pixel (x, y) shows image (x * num / den, ...) from the rect's corner
  } cases[] = {
      {{0, 0, 5, 3}, {0, 0, 5, 3}, 1, 1},
      {{0, 0, 11, 7}, {0, 0, 5, 3}, 1, 2},
      {{0, 0, 2, 1}, {0, 0, 5, 3}, 2, 1},
      {{3, 2, 8, 5}, {0, 0, 5, 3}, 1, 1},
  };
  for (const auto& c : cases) {
    MemoryDc dc;
    ASSERT_EQ(DrawThrough(GetParam(), image.h, dc.dc, c.dst, c.src), StatusOk);
    // The whole 16 x 12 surface is compared, so a draw that spills over the target rectangle fails
    // as well.
    for (int32_t y = 0; y < 12; ++y)
      for (int32_t x = 0; x < 16; ++x) {
        const bool inside = x >= c.dst.left && x <= c.dst.right && y >= c.dst.top && y <= c.dst.bottom;
        const Rgb expected = inside ? Pattern((x - c.dst.left) * c.scaleNum / c.scaleDen,
                                              (y - c.dst.top) * c.scaleNum / c.scaleDen)
                                    : Rgb{0, 0, 0};
        ASSERT_EQ(dc.At(x, y), expected) << "dst right " << c.dst.right << ", pixel " << x << ", " << y;
      }
  }
}

// A source rectangle below the top row: GDI gets its y from the bottom of
// the stored rows, DrawDib from the top; both show the same pixels.
TEST_P(Drawing, SourceRectangleIsTakenFromTheTop) {
  MemoryDc dc;
  // Source rows 2 and 3 of 4 are the bottom two, which are stored first: counted from the bottom
  // their y is 4 - 2 - 2 = 0. Surface pixel (0, 0) must show Pattern(1, 2), which is {50, 120, 4}.
  ASSERT_EQ(DrawThrough(GetParam(), image.h, dc.dc, {0, 0, 2, 1}, {1, 2, 3, 3}), StatusOk);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(dc.At(x, y), Pattern(1 + x, 2 + y)) << x << ", " << y;
  EXPECT_EQ(dc.At(3, 0), (Rgb{0, 0, 0}));
}

TEST_P(Drawing, ColourPaletteOfAnEightBitImageIsDrawn) {
  CDibImage* dib = image.image();
  const uint8_t rows[] = {0, 1, 2, 3, 4, 5};
  ASSERT_EQ(dib->LoadPixels(rows, 3, 2, 8, 1), 1);
  RGBQUAD colours[256] = {};
  for (int i = 0; i < 256; ++i)
    colours[i] = RGBQUAD{static_cast<BYTE>(i * 30), static_cast<BYTE>(200 - i), static_cast<BYTE>(i + 100), 0};
  ASSERT_EQ(dib->SetPalette(colours), 1);
  // A palette device makes the GDI path select and realise a palette first; the colours that reach
  // the surface must be the same either way.
  for (const bool paletteDevice : {false, true}) {
    MemoryDc dc(16, 12, paletteDevice);
    ASSERT_EQ(DrawThrough(GetParam(), image.h, dc.dc, {0, 0, 2, 1}, {0, 0, 2, 1}), StatusOk);
    for (int32_t y = 0; y < 2; ++y)
      for (int32_t x = 0; x < 3; ++x) {
        const RGBQUAD& q = colours[y * 3 + x];
        EXPECT_EQ(dc.At(x, y), (Rgb{q.rgbRed, q.rgbGreen, q.rgbBlue})) << x << ", " << y;
      }
  }
}

TEST_P(Drawing, RectanglesOutsideOrInvertedDrawSafely) {
  // The extreme rectangles have sides of 2^32 pixels, which do not fit in 32 bits, and the fifth
  // case has both rectangles inverted. The loop asks only that the export succeeds; what is drawn
  // is checked afterwards for two of the cases.
  const RECT rects[][2] = {
      {{0, 0, 15, 11}, {500, 500, 600, 600}},
      {{0, 0, 15, 11}, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}},
      {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {0, 0, 5, 3}},
      {{-100, -100, -50, -50}, {0, 0, 5, 3}},
      {{15, 11, 0, 0}, {5, 3, 0, 0}},
      {{0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  for (const auto& r : rects) {
    MemoryDc dc;
    EXPECT_EQ(DrawThrough(GetParam(), image.h, dc.dc, r[0], r[1]), StatusOk) << r[0].left << ", " << r[1].left;
  }
  MemoryDc outside;
  // The source starts beyond the 6 x 4 image and is not pulled back onto it, so no pixel is
  // copied.
  ASSERT_EQ(DrawThrough(GetParam(), image.h, outside.dc, {0, 0, 15, 11}, {500, 500, 600, 600}), StatusOk);
  EXPECT_TRUE(outside.AllBlack());
  MemoryDc offSurface;
  ASSERT_EQ(DrawThrough(GetParam(), image.h, offSurface.dc, {-100, -100, -50, -50}, {0, 0, 5, 3}), StatusOk);
  EXPECT_TRUE(offSurface.AllBlack());
}

TEST_P(Drawing, BadArgumentsAndEmptyImages) {
  const int32_t open = OpenDrawDibCount();
  MemoryDc dc;
  EXPECT_EQ(DrawThrough(GetParam(), nullptr, nullptr, {0, 0, 1, 1}, {0, 0, 1, 1}), StatusBadArgument);
  EXPECT_EQ(DrawThrough(GetParam(), image.h, nullptr, {0, 0, 1, 1}, {0, 0, 1, 1}), StatusBadArgument);
  EXPECT_EQ(DrawThrough(GetParam(), nullptr, dc.dc, {0, 0, 1, 1}, {0, 0, 1, 1}), StatusBadArgument);
  HandleRecord bad = *image.h;
  bad.item[0].first = 3;
  EXPECT_EQ(DrawThrough(GetParam(), &bad, dc.dc, {0, 0, 1, 1}, {0, 0, 1, 1}), StatusBadHandle);
  ImageHandle empty;
  EXPECT_EQ(DrawThrough(GetParam(), empty.h, dc.dc, {0, 0, 1, 1}, {0, 0, 1, 1}), StatusNoImage);
  // With a last argument of 0 Create makes the header alone, so drawing has to look for the pixels
  // and not only for the header.
  ASSERT_EQ(empty.image()->Create(4, 4, 24, 0), 1);  // a header without pixels
  EXPECT_EQ(DrawThrough(GetParam(), empty.h, dc.dc, {0, 0, 1, 1}, {0, 0, 1, 1}), StatusNoImage);
  // Arguments, handle and image are checked before the device context is used, and no DrawDib
  // handle stays open after these failed calls.
  EXPECT_TRUE(dc.Calls().empty());
  EXPECT_EQ(OpenDrawDibCount(), open);
}

INSTANTIATE_TEST_SUITE_P(BothPaths, Drawing, ::testing::Values(Path::Gdi, Path::DrawDib),
                         [](const auto& info) { return info.param == Path::Gdi ? "Gdi" : "DrawDib"; });

// ---- Calls and their arguments ---------------------------------------------

struct DrawCalls : ::testing::Test {
  ImageHandle image;
  // A 100 x 80 picture gives each side a number of its own, so swapped widths and heights show up
  // in the recorded lines.
  void SetUp() override { LoadPattern(image.h, 100, 80, 24, Pattern); }
};

TEST_F(DrawCalls, GdiSetsTheStretchModeAndTurnsTheSourceY) {
  MemoryDc dc;
  ASSERT_EQ(OrvDraw(image.h, dc.dc, 0, 0, 99, 9, 0, 10, 99, 19), StatusOk);
  // The inclusive edges 0..99 and 10..19 become 100 x 10. The stored rows are bottom first, so the
  // source y turns into 80 - 10 - 10 = 60.
  EXPECT_EQ(dc.Calls(), (std::vector<std::string>{
                            "SetStretchBltMode 3",
                            "StretchDIBits dst 0 0 100 10 src 0 60 100 10 usage 0 rop 0xCC0020",
                        }));
}

TEST_F(DrawCalls, DrawDibBeginsRealisesInTheBackgroundAndDrawsFromTheTop) {
  MemoryDc dc;
  ASSERT_EQ(OrvDrawDib(image.h, dc.dc, 2, 3, 201, 22, 0, 10, 99, 19, nullptr), StatusOk);
  // The order is fixed: Begin with both sizes, then Realize, then Draw. The target 2..201 by 3..22
  // is 200 x 20, and the source y stays 10 because DrawDib counts from the top.
  EXPECT_EQ(dc.Calls(), (std::vector<std::string>{
                            "DrawDibBegin dst 200 20 src 100 10 flags 0x0",
                            "DrawDibRealize background 1",
                            "DrawDibDraw dst 2 3 200 20 src 0 10 100 10 flags 0xC",
                        }));
}

// Source clamping: the start to 0 and to the end, the end to the last column
// and row of the image.
TEST_F(DrawCalls, SourceRectanglesAreClampedToTheImage) {
  // {20, 0, 10, 79} is inverted: the start is pulled to the end, 10, which leaves one column. {0,
  // 70, 99, 90} loses the rows past 79 and keeps 10, so its turned y is 80 - 70 - 10 = 0. With a
  // bottom of INT32_MIN the start follows it, 80 + 2147483648 - 1 exceeds 32 bits, and the y is
  // held at 2147483647.
  const struct {
    RECT src;
    const char* stretch;
  } cases[] = {
      {{-5, -5, 1000, 1000}, "src 0 0 100 80"},
      {{20, 0, 10, 79}, "src 10 0 1 80"},
      {{10, 0, 1000, 79}, "src 10 0 90 80"},
      {{10, 0, 105, 79}, "src 10 0 90 80"},
      {{0, 70, 99, 90}, "src 0 0 100 10"},
      {{150, 0, 200, 79}, "src 150 0 1 80"},
      // A start above the image: the turned y lies far above it, held in
      // 32 bits.
      {{0, 0, 99, INT32_MIN}, "src 0 2147483647 100 1"},
      {{0, INT32_MAX, 99, INT32_MAX}, "src 0 -2147483568 100 1"},
  };
  for (const auto& c : cases) {
    MemoryDc dc;
    ASSERT_EQ(OrvDraw(image.h, dc.dc, 0, 0, 9, 9, c.src.left, c.src.top, c.src.right, c.src.bottom), StatusOk);
    const auto lines = dc.Calls("StretchDIBits");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(c.stretch), std::string::npos) << lines[0] << " for " << c.src.left << ", " << c.src.right;
  }
}

TEST_F(DrawCalls, PaletteIsSelectedOnlyOnPaletteDevices) {
  const uint8_t rows[] = {1, 2, 3, 4};
  ASSERT_EQ(OrvLoadRaw(image.h, rows, 2, 2, 8), StatusOk);
  MemoryDc plain(8, 8, false);
  ASSERT_EQ(OrvDraw(image.h, plain.dc, 0, 0, 1, 1, 0, 0, 1, 1), StatusOk);
  EXPECT_EQ(plain.Calls(), (std::vector<std::string>{"GetDeviceCaps 38", "SetStretchBltMode 3",
                                                      "StretchDIBits dst 0 0 2 2 src 0 0 2 2 usage 0 rop 0xCC0020"}));
  // On a device without a palette none is made; the image creates its palette on the first draw
  // that needs it.
  EXPECT_EQ(image.image()->hPalette, nullptr);

  MemoryDc palette(8, 8, true);
  ASSERT_EQ(OrvDraw(image.h, palette.dc, 0, 0, 1, 1, 0, 0, 1, 1), StatusOk);
  EXPECT_EQ(palette.Calls(),
            (std::vector<std::string>{"GetDeviceCaps 38", "SelectPalette background 0", "RealizePalette",
                                      "SetStretchBltMode 3", "StretchDIBits dst 0 0 2 2 src 0 0 2 2 usage 0 rop 0xCC0020"}));
  const HPALETTE made = image.image()->hPalette;
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(image.image()->RealizePalette(palette.dc, TRUE), 256);
  EXPECT_EQ(image.image()->hPalette, made);  // made once, kept
  EXPECT_EQ(palette.Calls("SelectPalette").back(), "SelectPalette background 1");

  // A colour image has no palette entries: nothing is asked or selected.
  LoadPattern(image.h, 2, 2, 24, Pattern);
  MemoryDc colour(8, 8, true);
  ASSERT_EQ(OrvDraw(image.h, colour.dc, 0, 0, 1, 1, 0, 0, 1, 1), StatusOk);
  EXPECT_TRUE(colour.Calls("GetDeviceCaps").empty());
  EXPECT_EQ(image.image()->RealizePalette(colour.dc, FALSE), 0);
}

TEST_F(DrawCalls, OwnDrawDibIsOpenedOnceAndClosedWithTheImage) {
  const int32_t before = OpenDrawDibCount();
  {
    ImageHandle own;
    LoadPattern(own.h, 4, 4, 24, Pattern);
    MemoryDc dc;
    ASSERT_EQ(OrvDrawDib(own.h, dc.dc, 0, 0, 3, 3, 0, 0, 3, 3, nullptr), StatusOk);
    // The first draw with a null handle opens one and keeps it in the image; the second must find
    // it there, so the count rises by one, not two.
    const HDRAWDIB first = own.image()->drawDib;
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(OrvDrawDib(own.h, dc.dc, 0, 0, 3, 3, 0, 0, 3, 3, nullptr), StatusOk);
    EXPECT_EQ(own.image()->drawDib, first);
    EXPECT_EQ(OpenDrawDibCount(), before + 1);
    EXPECT_EQ(dc.Calls("DrawDibDraw").size(), 2u);
  }
  EXPECT_EQ(OpenDrawDibCount(), before);
}

TEST_F(DrawCalls, CallersDrawDibIsUsedAndLeftOpen) {
  const HDRAWDIB callers = DrawDibOpen();
  ASSERT_NE(callers, nullptr);
  // Counted once the caller's handle is open, so an unchanged count at the end shows that it was
  // not closed along with the image and that no other handle was left behind.
  const int32_t open = OpenDrawDibCount();
  {
    ImageHandle own;
    LoadPattern(own.h, 4, 4, 24, Pattern);
    MemoryDc dc;
    ASSERT_EQ(OrvDrawDib(own.h, dc.dc, 0, 0, 3, 3, 0, 0, 3, 3, callers), StatusOk);
    EXPECT_EQ(own.image()->drawDib, nullptr);
    EXPECT_EQ(dc.At(3, 3), Pattern(3, 3));
  }
  EXPECT_EQ(OpenDrawDibCount(), open);
  EXPECT_TRUE(DrawDibClose(callers));
}

TEST_F(DrawCalls, RefusedDrawDibBeginStillSucceedsWithoutDrawing) {
  ASSERT_EQ(image.image()->Create(4, 4, 16, 1), 1);
  MemoryDc dc;
  // Begin turns down this 16-bit image, and neither Realize nor Draw follows. StatusOk therefore
  // does not tell a caller that pixels were drawn.
  EXPECT_EQ(OrvDrawDib(image.h, dc.dc, 0, 0, 3, 3, 0, 0, 3, 3, nullptr), StatusOk);
  EXPECT_EQ(dc.Calls(), (std::vector<std::string>{"DrawDibBegin dst 4 4 src 4 4 flags 0x0"}));
}

// ---- Handles the stand-ins never issued, or destroyed ----------------------

// Values that are no live handle of the kind asked for: never issued (a
// small number, which faults when read, and a live object of another kind)
// or destroyed. Windows refuses them; the export still reports StatusOk and
// nothing is drawn. Run in the sanitizer build, a read through one is reported.
TEST(StaleHandles, DrawingThroughThemDrawsNothingAndSucceeds) {
  // One image has a palette and the other has none, so that the palette calls meet the stale
  // handles too.
  ImageHandle grey, colour;
  const uint8_t indices[] = {10, 20, 30, 40};
  ASSERT_EQ(OrvLoadRaw(grey.h, indices, 2, 2, 8), StatusOk);
  LoadPattern(colour.h, 2, 2, 24, Pattern);
  // Everything live is made first (the images' own DrawDib handles and
  // palette too), so that no live handle takes the address of a stale one.
  const HDRAWDIB live = DrawDibOpen();
  ASSERT_NE(live, nullptr);
  // dc is a live target for the stale DrawDib handles. witness is live as well but is passed only
  // in the place of a DrawDib handle, so a pixel or call that turns up on it means that the kind
  // was not checked.
  MemoryDc witness(4, 4, true), dc(4, 4, true);
  for (HandleRecord* h : {grey.h, colour.h}) {
    MemoryDc scratch(4, 4, true);
    ASSERT_EQ(OrvDrawDib(h, scratch.dc, 0, 0, 1, 1, 0, 0, 1, 1, nullptr), StatusOk);
    ASSERT_EQ(OrvDraw(h, scratch.dc, 0, 0, 1, 1, 0, 0, 1, 1), StatusOk);
  }
  HDC destroyedDc = CreateMemoryDeviceContext(4, 4, true);
  ASSERT_TRUE(DestroyMemoryDeviceContext(destroyedDc));
  HDRAWDIB closed = DrawDibOpen();
  ASSERT_TRUE(DrawDibClose(closed));

  // The three ways to be wrong, in this order: a value never issued, a destroyed handle, and a
  // live handle of another kind.
  const HDC badDcs[] = {reinterpret_cast<HDC>(16), destroyedDc, reinterpret_cast<HDC>(live)};
  const HDRAWDIB badDrawDibs[] = {reinterpret_cast<HDRAWDIB>(16), closed, reinterpret_cast<HDRAWDIB>(witness.dc)};
  for (HandleRecord* h : {grey.h, colour.h}) {
    for (const HDC bad : badDcs) {
      EXPECT_EQ(OrvDraw(h, bad, 0, 0, 1, 1, 0, 0, 1, 1), StatusOk);
      EXPECT_EQ(OrvDrawDib(h, bad, 0, 0, 1, 1, 0, 0, 1, 1, nullptr), StatusOk);
      EXPECT_EQ(OrvDrawDib(h, bad, 0, 0, 1, 1, 0, 0, 1, 1, live), StatusOk);
    }
    for (const HDRAWDIB bad : badDrawDibs)
      EXPECT_EQ(OrvDrawDib(h, dc.dc, 0, 0, 1, 1, 0, 0, 1, 1, bad), StatusOk);
  }
  EXPECT_TRUE(dc.AllBlack());
  EXPECT_TRUE(dc.Calls("DrawDibDraw").empty());
  EXPECT_TRUE(witness.AllBlack());
  EXPECT_TRUE(witness.Calls().empty());
  EXPECT_TRUE(DrawDibClose(live));
}

TEST(StaleHandles, StandInsGiveTheFailureResultOfWindows) {
  PALETTEENTRY entry{1, 2, 3, 0};
  const LOGPALETTE logical{0x300, 1, {entry}};
  // The palette stays alive through the loop because it serves there as a live object that is no
  // device context; it is deleted only afterwards.
  const HPALETTE palette = CreatePalette(&logical);
  ASSERT_NE(palette, nullptr);
  HDC gone = CreateMemoryDeviceContext(2, 2, true);
  ASSERT_TRUE(DestroyMemoryDeviceContext(gone));
  const HDC paletteAsDc = reinterpret_cast<HDC>(palette);
  for (const HDC dc : {reinterpret_cast<HDC>(16), gone, paletteAsDc}) {
    EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS), 0);
    EXPECT_EQ(SetStretchBltMode(dc, COLORONCOLOR), 0);
    EXPECT_EQ(SelectPalette(dc, palette, FALSE), nullptr);
    EXPECT_EQ(RealizePalette(dc), GDI_ERROR);
    EXPECT_EQ(MemoryDeviceContextPixels(dc, nullptr, nullptr), nullptr);
    EXPECT_EQ(MemoryDeviceContextCalls(dc), nullptr);
    EXPECT_FALSE(DestroyMemoryDeviceContext(dc));
    DataBlob blob{0, nullptr};
    EXPECT_EQ(OrvGetMemoryDCPixels(dc, &blob), StatusBadArgument);
    EXPECT_EQ(OrvDestroyMemoryDC(dc), StatusBadArgument);
  }
  MemoryDc dc(2, 2, true);
  EXPECT_EQ(SelectPalette(dc.dc, reinterpret_cast<HPALETTE>(16), FALSE), nullptr);
  EXPECT_FALSE(DeleteObject(reinterpret_cast<HGDIOBJ>(dc.dc)));
  EXPECT_TRUE(DeleteObject(palette));
  // A second delete fails and the old value can no longer be selected, so deleting withdraws the
  // handle for later calls.
  EXPECT_FALSE(DeleteObject(palette));
  EXPECT_EQ(SelectPalette(dc.dc, palette, FALSE), nullptr);
  HDRAWDIB drawDib = DrawDibOpen();
  ASSERT_TRUE(DrawDibClose(drawDib));
  EXPECT_FALSE(DrawDibClose(drawDib));
  EXPECT_FALSE(DrawDibClose(reinterpret_cast<HDRAWDIB>(16)));
}

// Each thread works on handles of its own; the table of issued handles is
// shared. Run in the sanitizer build, a race on the table is reported or crashes.
TEST(StaleHandles, HandlesOfDifferentThreadsDoNotDisturbEachOther) {
  ImageHandle image;
  LoadPattern(image.h, 3, 3, 24, Pattern);
  const CDibImage& source = *image.image();
  std::vector<std::thread> threads;
  // The threads only count their failures; the assertion on the count runs after the joins, in the
  // test's own thread.
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&source, &failures] {
      CDibImage own(source);  // an image of its own: its DrawDib handle is used by one call at a time
      const RECT r{0, 0, 2, 2};
      for (int i = 0; i < 200; ++i) {
        const HDC dc = CreateMemoryDeviceContext(3, 3, false);
        const HDRAWDIB drawDib = DrawDibOpen();
        if (own.Draw(dc, &r, &r) != 1 || own.DrawDib(dc, &r, &r, drawDib) != 1) ++failures;
        const uint8_t* p = MemoryDeviceContextPixels(dc, nullptr, nullptr);
        if (p == nullptr || Rgb{p[0], p[1], p[2]} != Pattern(0, 0)) ++failures;
        if (!DrawDibClose(drawDib) || !DestroyMemoryDeviceContext(dc)) ++failures;
      }
    });
  // Joined before image and the counter go out of scope, as the threads use both by reference;
  // destroying a thread that is still joinable would end the program.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
}

// ---- The exports for memory device contexts -------------------------------

TEST(MemoryDcExports, DrawnSurfaceLoadsBackIntoAnImage) {
  ImageHandle image, copy;
  LoadPattern(image.h, 6, 4, 24, Pattern);
  HDC dc = nullptr;
  ASSERT_EQ(OrvCreateMemoryDC(6, 4, &dc), StatusOk);
  ASSERT_EQ(OrvDraw(image.h, dc, 0, 0, 5, 3, 0, 0, 5, 3), StatusOk);
  DataBlob blob{0, nullptr};
  ASSERT_EQ(OrvGetMemoryDCPixels(dc, &blob), StatusOk);
  // 72 bytes mean rows of 18, without the padding to 20 that a stored 24-bit row of this width
  // has; OrvLoadRaw takes that packed layout as it is.
  ASSERT_EQ(blob.length, 6 * 4 * 3);
  ASSERT_EQ(OrvLoadRaw(copy.h, blob.data, 6, 4, 24), StatusOk);
  OrvBlobRelease(&blob);
  EXPECT_TRUE(SamePixels(ReadPixels(copy.h), ReadPixels(image.h)));
  EXPECT_EQ(OrvDestroyMemoryDC(dc), StatusOk);
}

TEST(MemoryDcExports, BadArguments) {
  HDC dc = nullptr;
  EXPECT_EQ(OrvCreateMemoryDC(0, 4, &dc), StatusBadArgument);
  EXPECT_EQ(OrvCreateMemoryDC(4, -1, &dc), StatusBadArgument);
  // 50000 x 50000 pixels of 3 bytes come to 7.5e9 bytes, more than 32 bits can count.
  EXPECT_EQ(OrvCreateMemoryDC(50000, 50000, &dc), StatusBadArgument);
  EXPECT_EQ(OrvCreateMemoryDC(4, 4, nullptr), StatusBadArgument);
  EXPECT_EQ(dc, nullptr);
  EXPECT_EQ(OrvDestroyMemoryDC(nullptr), StatusBadArgument);
  DataBlob blob{0, nullptr};
  EXPECT_EQ(OrvGetMemoryDCPixels(nullptr, &blob), StatusBadArgument);
  // With a live dc the null blob is the one thing wrong in the next call.
  ASSERT_EQ(OrvCreateMemoryDC(2, 2, &dc), StatusOk);
  EXPECT_EQ(OrvGetMemoryDCPixels(dc, nullptr), StatusBadArgument);
  EXPECT_EQ(OrvDestroyMemoryDC(dc), StatusOk);
}

}  // namespace

#endif  // _WIN32
