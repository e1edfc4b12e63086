// JPEG 2000 writers: the general ones (grey or sRGB, lossy at a rate from
// the quality, lossless from quality 100) and the fingerprint-profile ones
// (one grey component, irreversible 9/7, 7 resolution levels, RPCL, 9
// layers, 64 x 64 code-blocks). OpenJPEG writes the raw code stream; the
// JP2 boxes and the marks are ours (jpeg2000_marks.h).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "src/formats/jpeg2000/jpeg2000_glue.h"
#include "src/formats/jpeg2000/jpeg2000_marks.h"
#include "src/formats/jpeg2000/jpeg2000_options.h"
#include "src/image/dib_image.h"

namespace {

// The fingerprint profile's option strings, written in JasPer's option
// syntax, which they were defined for. The two hold the same options; only
// "prg=rpcl" and "numrlvls=7" stand in another order, and the order has no
// effect. They are kept apart, as written, so that each writer passes the
// string it always has.
constexpr char kFingerprintMemoryOptions[] =
    "mode=real\tnumrlvls=7\tprg=rpcl\trate=%g\tilyrrates=0.015,0.025,0.04,0.06,0.10,0.15,0.25,0.35\t"
    "imgareatlx=0\timgareatly=0\tcblkwidth=64\tcblkheight=64\ttilewidth=0\ttileheight=0\ttilegrdtlx=0\t"
    "tilegrdtly=0\tprcwidth=32768\tprcheight=32768\tnumgbits=2\t";
constexpr char kFingerprintFileOptions[] =
    "mode=real\tprg=rpcl\tnumrlvls=7\trate=%g\tilyrrates=0.015,0.025,0.04,0.06,0.10,0.15,0.25,0.35\t"
    "imgareatlx=0\timgareatly=0\tcblkwidth=64\tcblkheight=64\ttilewidth=0\ttileheight=0\ttilegrdtlx=0\t"
    "tilegrdtly=0\tprcwidth=32768\tprcheight=32768\tnumgbits=2\t";

// Above this many pixels a lossless write is cut into 512 x 512 tiles.
constexpr int32_t kLosslessTilingPixels = 2250000;

std::string RateOptions(const char* format, int32_t quality) {
  char text[512];
  std::snprintf(text, sizeof text, format, quality / 100.0);
  return text;
}

std::string GeneralOptions(int32_t quality, int32_t pixels) {
  if (quality < 100) return RateOptions("rate=%g", quality);
  return pixels > kLosslessTilingPixels ? "tilewidth=512\ntileheight=512" : "";
}

// Appends the JP2 file of image's pixels coded with options in the given
// form to out. After a failure out holds what JasPer's encoder leaves
// written by then: the JP2 boxes, which it writes before coding starts.
bool CodeJp2(CDibImage& image, const std::string& optionText, Jp2Form form, std::vector<uint8_t>* out) {
  const int32_t width = image.GetWidth();
  const int32_t height = image.GetHeight();
  const int components = BytesPerPixel(image.GetBitCount());
  const uint8_t* bits = image.bits;
  if (width < 1 || height < 1 || bits == nullptr || (components != 1 && components != 3)) return false;

  opj_image_cmptparm_t parms[3];
  std::memset(parms, 0, sizeof parms);
  for (int k = 0; k < components; ++k) {
    parms[k].dx = parms[k].dy = 1;
    parms[k].w = static_cast<OPJ_UINT32>(width);
    parms[k].h = static_cast<OPJ_UINT32>(height);
    parms[k].prec = 8;
    parms[k].sgnd = 0;
  }
  const Jpeg2000Options options = ParseJpeg2000Options(optionText.c_str());
  OpjImage picture(opj_image_create(static_cast<OPJ_UINT32>(components), parms,
                                    components == 1 ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB));
  if (picture == nullptr) return false;
  picture->x0 = static_cast<OPJ_UINT32>(options.imageAreaX);
  picture->y0 = static_cast<OPJ_UINT32>(options.imageAreaY);
  picture->x1 = picture->x0 + static_cast<OPJ_UINT32>(width);
  picture->y1 = picture->y0 + static_cast<OPJ_UINT32>(height);
  // Top row first; component k takes byte n-1-k of a pixel (R, G, B of a
  // stored B, G, R pixel). The palette of an 8-bit image is not applied.
  const size_t stride = static_cast<size_t>(image.Stride());
  for (int k = 0; k < components; ++k) {
    OPJ_INT32* data = picture->comps[k].data;
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* row = bits + static_cast<size_t>(height - 1 - y) * stride + (components - 1 - k);
      OPJ_INT32* dst = data + static_cast<size_t>(y) * static_cast<size_t>(width);
      for (int32_t x = 0; x < width; ++x) dst[x] = row[static_cast<size_t>(x) * components];
    }
  }

  AppendJp2Boxes(form, static_cast<uint32_t>(width), static_cast<uint32_t>(height), components, out);
  const uint64_t rawBytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * components;
  if (!LayerRatesAccepted(options, rawBytes, FormBoxBytes(form))) return false;
  opj_cparameters_t params;
  opj_set_default_encoder_parameters(&params);
  char comment[32];
  if (!SetEncoderParameters(options, width, height, components, form, comment, &params)) return false;
  std::vector<uint8_t> stream;
  if (!EncodeCodeStream(picture.get(), &params, options.guardBits, &stream)) return false;
  return AppendMarkedCodeStream(stream.data(), stream.size(), form, components, out);
}

// CodeJp2 with a failed allocation of the coding, as every other failure
// of the writers, giving false.
bool EncodeJp2(CDibImage& image, const std::string& optionText, Jp2Form form, std::vector<uint8_t>* out) {
  try {
    return CodeJp2(image, optionText, form, out);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

struct FileCloser {
  void operator()(FILE* f) const noexcept { std::fclose(f); }
};

// File writers: the path is opened (created or truncated) before coding;
// a failed encode leaves the JP2 boxes in the file.
int32_t WriteJp2File(CDibImage& image, const char* path, const std::string& options, Jp2Form form) {
  if (path == nullptr) return 0;
  std::unique_ptr<FILE, FileCloser> file(std::fopen(path, "wb"));
  if (file == nullptr) return 0;
  std::vector<uint8_t> bytes;
  const bool encoded = EncodeJp2(image, options, form, &bytes);
  if (!encoded) bytes.resize(std::min(bytes.size(), FormBoxBytes(form)));
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
  const bool closed = std::fclose(file.release()) == 0;
  return encoded && written && closed ? 1 : 0;
}

int32_t WriteJp2Memory(CDibImage& image, uint8_t** out, int32_t* length, const std::string& options, Jp2Form form) {
  if (out == nullptr) return 0;
  std::vector<uint8_t> bytes;
  if (!EncodeJp2(image, options, form, &bytes) || bytes.empty() || bytes.size() > INT32_MAX) return 0;
  auto* block = static_cast<uint8_t*>(std::malloc(bytes.size()));
  if (block == nullptr) return 0;
  std::memcpy(block, bytes.data(), bytes.size());
  *out = block;
  if (length != nullptr) *length = static_cast<int32_t>(bytes.size());
  return 1;
}

int64_t PixelCount(const CDibImage& image) {
  return static_cast<int64_t>(image.GetWidth()) * static_cast<int64_t>(image.GetHeight());
}

bool NeedsColourCopy(const CDibImage& image) { return image.GetBitCount() != 8 && image.GetBitCount() != 24; }

// The fingerprint writers code one grey component: an image of another
// depth is written through its grey copy. Calls write(grey image); 0 when
// the grey copy cannot be made.
template <typename Write>
int32_t WithGreyImage(CDibImage& image, Write&& write) {
  VARIANT lent;
  VariantInit(&lent);
  if (image.GetGrayCopy(&lent) == 0) return 0;
  CDibImage grey;
  try {
    grey.LoadPixels(static_cast<const uint8_t*>(lent.parray->pvData), image.GetWidth(), image.GetHeight(), 8, 1);
  } catch (...) {
    image.ReleaseGrayCopy(&lent);
    throw;
  }
  image.ReleaseGrayCopy(&lent);
  return write(grey);
}

}  // namespace

int32_t CDibImage::WriteJpeg2000File(const char* path, int32_t quality) {
  if (quality < 1) return 0;
  const std::string options = GeneralOptions(quality, static_cast<int32_t>(PixelCount(*this)));
  if (NeedsColourCopy(*this)) {
    CDibImage copy(*this);
    return copy.ConvertTo(24) != 0 ? copy.WriteJpeg2000File(path, quality) : 0;
  }
  return WriteJp2File(*this, path, options, Jp2Form::Unmarked);
}

int32_t CDibImage::WriteJpeg2000Memory(uint8_t** out, int32_t* length, int32_t quality) {
  if (quality < 1) return 0;
  const std::string options = GeneralOptions(quality, static_cast<int32_t>(PixelCount(*this)));
  if (NeedsColourCopy(*this)) {
    CDibImage copy(*this);
    return copy.ConvertTo(24) != 0 ? copy.WriteJpeg2000Memory(out, length, quality) : 0;
  }
  return WriteJp2Memory(*this, out, length, options, Jp2Form::Unmarked);
}

int32_t CDibImage::WriteFPJpeg2000Memory(uint8_t** out, int32_t* length, int32_t quality) {
  if (quality < 1 || quality > 99) return 0;
  const std::string options = RateOptions(kFingerprintMemoryOptions, quality);
  if (GetBitCount() != 8)
    return WithGreyImage(*this, [&](CDibImage& grey) { return grey.WriteFPJpeg2000Memory(out, length, quality); });
  return WriteJp2Memory(*this, out, length, options, Jp2Form::Unmarked);
}

int32_t CDibImage::WriteFPJpeg2000File(const char* path, int32_t quality) {
  if (quality < 1 || quality > 99) return 0;
  const std::string options = RateOptions(kFingerprintFileOptions, quality);
  if (GetBitCount() != 8)
    return WithGreyImage(*this, [&](CDibImage& grey) { return grey.WriteFPJpeg2000File(path, quality); });
  return WriteJp2File(*this, path, options, Jp2Form::Marked);
}
