// Drives the writers and derived-image exports through the public ABI with
// a fuzzed small image and fuzzed arguments, and checks what they promise:
// every written stream reads back at the image's size (a BMP and a lossless
// JPEG 2000 with the same pixels), a derived image has the size and bit
// count it should, and a refused derivation leaves its target as it was.
//
// Input: the first kArgBytes bytes are the image's shape and up to kMaxOps
// operations with their arguments; the bytes after them are the pixels,
// repeated over the image. Sizes stay small so that a run is quick; sizes
// and arguments include the edge values each export has to refuse.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "fuzz/fuzz_harness.h"

namespace {

constexpr size_t kArgBytes = 64;
constexpr int kMaxOps = 4;
constexpr int32_t kMaxSide = 96;
// Derivations whose result would have more pixels are not asked for.
constexpr int64_t kMaxDerivedPixels = int64_t{1} << 16;

constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();

// Arguments taken from the front of the input; zeros once it runs out.
class Args {
 public:
  Args(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() {
    if (size_ == 0) return 0;
    --size_;
    return *data_++;
  }
  uint16_t U16() {
    const uint16_t low = Byte();
    return static_cast<uint16_t>(low | Byte() << 8);
  }
  // lo..hi, or now and then one of the edge values of an int32.
  int32_t Int(int32_t lo, int32_t hi) {
    static const int32_t kEdges[] = {kIntMin, kIntMin + 1, -1, 0, 1, kIntMax - 1, kIntMax};
    const uint8_t pick = Byte();
    if (pick < 12) return kEdges[pick % (sizeof(kEdges) / sizeof(kEdges[0]))];
    return static_cast<int32_t>(lo + static_cast<int64_t>(U16()) % (int64_t{hi} - lo + 1));
  }
  // lo..hi in steps of (hi - lo) / 65535, or now and then a value no float
  // argument should break on.
  float Float(float lo, float hi) {
    static const float kSpecial[] = {std::numeric_limits<float>::quiet_NaN(),
                                     std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity(),
                                     std::numeric_limits<float>::max(),
                                     -std::numeric_limits<float>::max(),
                                     std::numeric_limits<float>::denorm_min(),
                                     0.0f,
                                     -0.0f,
                                     1e-7f,
                                     -1e-7f};
    const uint8_t pick = Byte();
    if (pick < 16) return kSpecial[pick % (sizeof(kSpecial) / sizeof(kSpecial[0]))];
    return lo + (hi - lo) * static_cast<float>(U16()) / 65535.0f;
  }

 private:
  const uint8_t* data_;
  size_t size_;
};

struct Shape {
  uint32_t width = 0, height = 0, bitCount = 0;
  bool operator==(const Shape& o) const { return width == o.width && height == o.height && bitCount == o.bitCount; }
};

Shape ShapeOf(HandleRecord* h) {
  Shape s;
  OrvGetImageWidth(h, &s.width);
  OrvGetImageHeight(h, &s.height);
  OrvGetImageBitCount(h, &s.bitCount);
  return s;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

// The exported pixels of h, touched byte by byte; their count must match
// the image's shape. Released before returning unless out is given.
void TouchPixels(HandleRecord* h, DataBlob* out = nullptr) {
  DataBlob pixels{0, nullptr};
  const Shape s = ShapeOf(h);
  if (OrvGetImageBuffer(h, &pixels) == StatusOk) {
    Check(static_cast<uint64_t>(pixels.length) == uint64_t{s.width} * s.height * (s.bitCount / 8));
    TouchBytes(pixels.data, static_cast<size_t>(pixels.length));
  }
  if (out != nullptr)
    *out = pixels;
  else
    OrvBlobRelease(&pixels);
}

// The same for the image's grey copy, which has one byte a pixel.
void TouchGrey(HandleRecord* h) {
  const Shape s = ShapeOf(h);
  DataBlob grey{0, nullptr};
  if (OrvGetGrayscaleBuffer(h, &grey) == StatusOk) {
    Check(static_cast<uint64_t>(grey.length) == uint64_t{s.width} * s.height);
    TouchBytes(grey.data, static_cast<size_t>(grey.length));
  }
  OrvBlobRelease(&grey);
}

bool SamePixels(HandleRecord* a, HandleRecord* b) {
  DataBlob pa{0, nullptr}, pb{0, nullptr};
  TouchPixels(a, &pa);
  TouchPixels(b, &pb);
  const bool same = pa.length == pb.length &&
                    (pa.length == 0 || std::memcmp(pa.data, pb.data, static_cast<size_t>(pa.length)) == 0);
  OrvBlobRelease(&pa);
  OrvBlobRelease(&pb);
  return same;
}

// A written stream reads back at source's size; exact asks for its pixels.
// bitCount 0 accepts any depth. The blob is released.
void ReadBack(HandleRecord* source, DataBlob* stream, uint32_t bitCount, bool exact) {
  FuzzImage back;
  Check(OrvReadImageMemory(back.h, stream) == StatusOk);
  OrvBlobRelease(stream);
  const Shape s = ShapeOf(source), b = ShapeOf(back.h);
  Check(b.width == s.width && b.height == s.height && (bitCount == 0 || b.bitCount == bitCount));
  if (exact)
    Check(SamePixels(source, back.h));
  else
    TouchPixels(back.h);
}

// The pixel count of a width x height result, or -1 when a side is not a
// positive int32.
int64_t Pixels(double width, double height) {
  if (!(width >= 1 && height >= 1 && width <= kIntMax && height <= kIntMax)) return -1;
  return static_cast<int64_t>(width) * static_cast<int64_t>(height);
}

bool Small(int64_t pixels) { return pixels <= kMaxDerivedPixels; }

// One writer on the current image; false for an operation that is not a
// writer.
bool Write(int op, Args& args, HandleRecord* h) {
  const Shape s = ShapeOf(h);
  DataBlob out{0, nullptr};
  switch (op) {
    case 0:
      if (OrvWriteJpegMemory(h, &out, args.Int(-10, 110)) == StatusOk) ReadBack(h, &out, s.bitCount, false);
      break;
    case 1:
      if (OrvWriteBitmapMemory(h, &out) == StatusOk) ReadBack(h, &out, s.bitCount, true);
      break;
    case 2: {
      const int32_t quality = args.Int(-10, 110);
      if (OrvWriteJpeg2000Memory(h, &out, quality) == StatusOk) ReadBack(h, &out, s.bitCount, quality >= 100);
      break;
    }
    case 3:
      if (OrvWriteFPJpeg2000Memory(h, &out, args.Int(-10, 110)) == StatusOk) ReadBack(h, &out, 8, false);
      break;
    case 4:
      if (OrvWriteWsqMemory(h, &out, args.Float(-5.0f, 60.0f)) == StatusOk) ReadBack(h, &out, 8, false);
      break;
    case 5: {
      const int32_t budget = args.Int(-100, 20000);
      const int32_t mode = args.Int(-1, 4);
      if (OrvWriteJpegROITokenMemory(h, &out, budget, mode) == StatusOk) ReadBack(h, &out, s.bitCount, false);
      break;
    }
    default:
      return false;
  }
  OrvBlobRelease(&out);
  return true;
}

// One derivation from source into target; the result's size and depth, or
// on refusal the target's shape as it was, are checked.
void Derive(int op, Args& args, HandleRecord* source, HandleRecord* target) {
  const Shape s = ShapeOf(source), before = ShapeOf(target);
  uint32_t status = StatusOk;
  int64_t expectWidth = -1, expectHeight = -1;  // -1: not known here
  switch (op) {
    case 6: {
      int32_t eyes[4];
      for (int32_t& e : eyes) e = args.Int(-kMaxSide, 2 * kMaxSide);
      const int32_t e = args.Int(-2, 64);
      const uint8_t r = args.Byte(), g = args.Byte(), b = args.Byte();
      const int32_t mode = args.Int(-1, 3);
      // Of the large eye distances only the largest is asked for: its token
      // is too large and must be refused.
      if (e >= 1 && e <= 64) {
        expectWidth = 4 * int64_t{e};
        expectHeight = static_cast<int64_t>(16.0 * e / 3.0 + 0.5);
      } else if (e > 64 && e != kIntMax) {
        return;
      }
      status = OrvGetTokenImage(source, eyes, target, e, r, g, b, mode);
      break;
    }
    case 7: {
      const int32_t width = args.Int(-2, 256), height = args.Int(-2, 256);
      const float scale = args.Float(-1.0f, 4.0f);
      const uint8_t r = args.Byte(), g = args.Byte(), b = args.Byte();
      // Sizes that are no positive int32 must be refused; large ones would
      // only be slow.
      if (width >= 1 && height >= 1) {
        if (!Small(Pixels(width, height))) return;
        expectWidth = width;
        expectHeight = height;
      } else if (!Small(Pixels(s.width * double{scale}, s.height * double{scale}))) {
        return;
      }
      status = OrvGetScaledImage(source, target, width, height, scale, r, g, b);
      break;
    }
    case 8: {
      const float degrees = args.Float(-400.0f, 400.0f);
      const uint8_t r = args.Byte(), g = args.Byte(), b = args.Byte();
      status = OrvGetRotatedImage(source, target, degrees, r, g, b);
      break;
    }
    case 9: {
      const int32_t left = args.Int(-kMaxSide, 2 * kMaxSide), top = args.Int(-kMaxSide, 2 * kMaxSide);
      const int32_t right = args.Int(-kMaxSide, 2 * kMaxSide), bottom = args.Int(-kMaxSide, 2 * kMaxSide);
      const int64_t width = int64_t{right} - left + 1, height = int64_t{bottom} - top + 1;
      if (width >= 1 && height >= 1 && width <= kIntMax && height <= kIntMax) {
        if (!Small(width * height)) return;
        expectWidth = width;
        expectHeight = height;
      }
      status = OrvGetCroppedImage(source, left, top, right, bottom, target);
      break;
    }
    case 10:
    case 11: {
      const float level = args.Float(-3.0f, 12.0f);
      status = op == 10 ? OrvSetBrightnessImage(source, target, level) : OrvSetContrastImage(source, target, level);
      float measured = 0;
      (void)(op == 10 ? OrvGetBrightnessImage(target, &measured) : OrvGetContrastImage(target, &measured));
      break;
    }
    default:
      return;
  }
  const Shape after = ShapeOf(target);
  if (status != StatusOk) {
    Check(after == before);
    return;
  }
  if (op != 10 && op != 11) Check(after.bitCount == s.bitCount);
  if (expectWidth > 0) Check(after.width == expectWidth && after.height == expectHeight);
  TouchPixels(target);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (size_t{1} << 16)) return 0;
  Args args(data, size < kArgBytes ? size : kArgBytes);
  const uint8_t* pixelBytes = size > kArgBytes ? data + kArgBytes : nullptr;
  const size_t pixelCount = size > kArgBytes ? size - kArgBytes : 0;

  // The image: 8 or 24 bits, up to kMaxSide wide; a portrait (height
  // round(4 x width / 3)) when asked, the shape the region-of-interest token
  // takes.
  const uint8_t flags = args.Byte();
  const int32_t bitCount = (flags & 1) != 0 ? 24 : 8;
  const int32_t width = 1 + args.Byte() % kMaxSide;
  const int32_t height = (flags & 2) != 0 ? static_cast<int32_t>(std::lround(4.0 * width / 3.0))
                                          : 1 + args.Byte() % kMaxSide;
  std::vector<uint8_t> raw(static_cast<size_t>(width) * static_cast<size_t>(height) * (bitCount / 8));
  for (size_t i = 0; i < raw.size(); ++i)
    raw[i] = pixelCount > 0 ? pixelBytes[i % pixelCount] : static_cast<uint8_t>(i * 7);
  FuzzImage first, second;
  Check(OrvLoadRaw(first.h, raw.data(), width, height, bitCount) == StatusOk);

  // Each operation: a selector byte (operation, whether the result replaces
  // the current image, whether source and target are one handle), then its
  // arguments.
  HandleRecord* current = first.h;
  HandleRecord* other = second.h;
  const int ops = 1 + (flags >> 4) % kMaxOps;
  for (int i = 0; i < ops; ++i) {
    const uint8_t selector = args.Byte();
    const int op = (selector & 0x3F) % 12;
    if (Write(op, args, current)) continue;
    HandleRecord* target = (selector & 0x40) != 0 ? current : other;
    Derive(op, args, current, target);
    if ((selector & 0x80) != 0 && target == other && ShapeOf(other).width > 0) {
      other = current;
      current = target;
    }
  }
  TouchPixels(current);
  TouchGrey(current);
  return 0;
}
