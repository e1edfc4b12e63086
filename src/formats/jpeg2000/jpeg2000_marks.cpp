/*
 * Puts OpenJPEG's output into one of two file forms and reads capture-resolution fields back.
 * AppendJp2Boxes ends with an open-ended jp2c box header, so the code stream from
 * AppendMarkedCodeStream has to follow it directly in the same vector. That function walks the
 * whole main header first, rebuilds it in a local buffer, then appends it with the tile-parts.
 * FormBoxBytes and AddedQccBytes state beforehand the sizes these two produce, so a change of
 * layout must change them too.
 */
#include "src/formats/jpeg2000/jpeg2000_marks.h"

#include <cstring>

#include "src/formats/byte_order.h"

namespace {

constexpr char kMarkedComment[] = "EncID:1 Velkor";
constexpr char kUnmarkedComment[] = "Velkora Vision Devices";

// 'res ' holding 'resc': 39370 grid points per metre (1000 ppi) both ways.
constexpr uint8_t kResolutionBox[26] = {0x00, 0x00, 0x00, 0x1A, 'r',  'e',  's',  ' ',  0x00, 0x00, 0x00, 0x12, 'r',
                                        'e',  's',  'c',  0x99, 0xCA, 0x00, 0x01, 0x99, 0xCA, 0x00, 0x01, 0x00, 0x00};

constexpr uint8_t kMarkerSoc = 0x4F;
constexpr uint8_t kMarkerSiz = 0x51;
constexpr uint8_t kMarkerQcd = 0x5C;
constexpr uint8_t kMarkerQcc = 0x5D;
constexpr uint8_t kMarkerCom = 0x64;
constexpr uint8_t kMarkerSot = 0x90;

// High byte first, as boxes and marker segments require; bits above the low 16 are dropped.
void Put16(std::vector<uint8_t>* out, uint32_t v) {
  out->push_back(static_cast<uint8_t>(v >> 8));
  out->push_back(static_cast<uint8_t>(v));
}

void Put32(std::vector<uint8_t>* out, uint32_t v) {
  Put16(out, v >> 16);
  Put16(out, v & 0xFFFF);
}

// length counts these 8 header bytes too; 0 means the box runs to the end of the file.
void PutBoxHeader(std::vector<uint8_t>* out, uint32_t length, const char* type) {
  Put32(out, length);
  out->insert(out->end(), type, type + 4);
}


struct Segment {
  size_t offset;  // of the marker's FF
  size_t bytes;   // marker included
};

}  // namespace

const char* FormComment(Jp2Form form) { return form == Jp2Form::Marked ? kMarkedComment : kUnmarkedComment; }

uint16_t FormRsiz(Jp2Form form) { return form == Jp2Form::Marked ? 2 : 0; }

// 12 (signature) + 20 (ftyp) + 45 (jp2h) + 8 (jp2c header) = 85; the 26-byte resolution box makes
// it 111.
size_t FormBoxBytes(Jp2Form form) { return form == Jp2Form::Marked ? 111 : 85; }

size_t AddedQccBytes(Jp2Form form, int components, size_t qcdBytes) {
  if (form == Jp2Form::Marked || components < 2) return 0;
  // Three components with a 21-byte QCD add 2 x 22 = 44 bytes.
  return static_cast<size_t>(components - 1) * (qcdBytes + 1);
}

void AppendJp2Boxes(Jp2Form form, uint32_t width, uint32_t height, int components, std::vector<uint8_t>* out) {
  static constexpr uint8_t kSignature[12] = {0x00, 0x00, 0x00, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
  out->insert(out->end(), kSignature, kSignature + sizeof kSignature);
  PutBoxHeader(out, 20, "ftyp");
  out->insert(out->end(), {'j', 'p', '2', ' ', 0, 0, 0, 0, 'j', 'p', '2', ' '});
  const bool marked = form == Jp2Form::Marked;
  // The length covers the child boxes: 8 + 22 (ihdr) + 15 (colr) = 45, plus 26 for the resolution
  // box = 71.
  PutBoxHeader(out, marked ? 71 : 45, "jp2h");
  PutBoxHeader(out, 22, "ihdr");
  Put32(out, height);
  Put32(out, width);
  Put16(out, static_cast<uint32_t>(components));
  out->insert(out->end(), {7, 7, 0, 0});  // BPC 8-bit unsigned, C 7, UnkC 0, IPR 0
  PutBoxHeader(out, 15, "colr");
  out->insert(out->end(), {1, 0, 0});  // enumerated, PREC 0, APPROX 0
  Put32(out, components == 1 ? 17 : 16);
  if (marked) out->insert(out->end(), kResolutionBox, kResolutionBox + sizeof kResolutionBox);
  PutBoxHeader(out, 0, "jp2c");
}

bool AppendMarkedCodeStream(const uint8_t* stream, size_t size, Jp2Form form, int components,
                            std::vector<uint8_t>* out) {
  // The limit of 256 keeps the last component index, 255, within the one index byte of a QCC
  // segment.
  if (size < 2 || stream[0] != 0xFF || stream[1] != kMarkerSoc || components < 1 || components > 256) return false;
  std::vector<Segment> segments;
  size_t pos = 2;
  // Lengths are checked against size before pos moves on, and one under 2 is refused because the
  // field counts itself. The walk must end on an SOT, where pos then stays as the start of the
  // tile-parts.
  for (;;) {
    if (pos + 2 > size || stream[pos] != 0xFF) return false;
    if (stream[pos + 1] == kMarkerSot) break;
    if (pos + 4 > size) return false;
    const size_t length = LoadBe16(stream + pos + 2);
    if (length < 2 || pos + 2 + length > size) return false;
    segments.push_back({pos, length + 2});
    pos += length + 2;
  }
  // Six bytes cover marker, length and Rsiz, so the two Rsiz writes below stay inside header.
  if (segments.empty() || stream[segments[0].offset + 1] != kMarkerSiz || segments[0].bytes < 6) return false;

  std::vector<uint8_t> header{0xFF, kMarkerSoc};
  const Segment& siz = segments[0];
  header.insert(header.end(), stream + siz.offset, stream + siz.offset + siz.bytes);
  header[2 + 4] = static_cast<uint8_t>(FormRsiz(form) >> 8);
  header[2 + 5] = static_cast<uint8_t>(FormRsiz(form));
  const char* text = FormComment(form);
  const size_t textBytes = std::strlen(text);
  header.insert(header.end(), {0xFF, kMarkerCom});
  // Lcom counts itself and the 2-byte text type but not the marker: a 14-character text gives 18.
  Put16(&header, static_cast<uint32_t>(4 + textBytes));
  Put16(&header, 1);  // Latin text
  header.insert(header.end(), text, text + textBytes);
  for (size_t i = 1; i < segments.size(); ++i) {
    const uint8_t* segment = stream + segments[i].offset;
    const size_t bytes = segments[i].bytes;
    if (segment[1] == kMarkerCom) continue;
    header.insert(header.end(), segment, segment + bytes);
    if (segment[1] != kMarkerQcd || AddedQccBytes(form, components, bytes) == 0) continue;
    for (int c = 1; c < components; ++c) {
      header.insert(header.end(), {0xFF, kMarkerQcc});
      // The QCD length plus one for the component index: a 21-byte QCD holds length 19, its copies
      // 20.
      Put16(&header, static_cast<uint32_t>(bytes - 2 + 1));
      header.push_back(static_cast<uint8_t>(c));
      header.insert(header.end(), segment + 4, segment + bytes);  // Sqcd and the step sizes
    }
  }
  // The first write to out, after the last failure return. stream must not point into out, whose
  // storage may move here.
  out->insert(out->end(), header.begin(), header.end());
  out->insert(out->end(), stream + pos, stream + size);
  return true;
}

// Big-endian fields, vertical before horizontal. Denominators are passed on as read, zero
// included, so a caller must check them before dividing.
bool ParseCaptureResolution(const uint8_t* contents, size_t size, CaptureResolution* out) {
  if (contents == nullptr || size < 10) return false;
  out->verticalNumerator = LoadBe16(contents);
  out->verticalDenominator = LoadBe16(contents + 2);
  out->horizontalNumerator = LoadBe16(contents + 4);
  out->horizontalDenominator = LoadBe16(contents + 6);
  out->verticalExponent = static_cast<int8_t>(contents[8]);
  out->horizontalExponent = static_cast<int8_t>(contents[9]);
  return true;
}
