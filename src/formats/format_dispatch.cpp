// Format recognition and the read dispatch: CDibImage::ReadMemory and
// CDibImage::ReadFile test the first bytes against a table of formats and
// call the matching reader. Only this file records sourceFormat and
// sourceSize, and only after a reader succeeded.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "src/formats/format_dispatch.h"
#include "src/image/dib_image.h"

namespace {

bool HasBytes(const uint8_t* head, size_t available, size_t offset, const char* bytes, size_t count) {
  return available >= offset + count && std::memcmp(head + offset, bytes, count) == 0;
}

bool MatchesTiff(const uint8_t* head, size_t available) {
  return available >= 2 && (head[0] == 'I' || head[0] == 'M') && head[1] == head[0];
}
bool MatchesJpeg(const uint8_t* head, size_t available) { return HasBytes(head, available, 0, "\xFF\xD8\xFF", 3); }
bool MatchesWsq(const uint8_t* head, size_t available) { return HasBytes(head, available, 0, "\xFF\xA0\xFF", 3); }
bool MatchesCodeStream(const uint8_t* head, size_t available) {
  return HasBytes(head, available, 0, "\xFF\x4F\xFF\x51", 4);
}
bool MatchesBmp(const uint8_t* head, size_t available) { return HasBytes(head, available, 0, "BM", 2); }
bool MatchesGif(const uint8_t* head, size_t available) { return HasBytes(head, available, 0, "GIF", 3); }
// The JP2 signature box type: a file is tested on three bytes, a memory
// block on all four.
bool MatchesJp2File(const uint8_t* head, size_t available) { return HasBytes(head, available, 4, "jP ", 3); }
bool MatchesJp2Memory(const uint8_t* head, size_t available) { return HasBytes(head, available, 4, "jP  ", 4); }

int32_t ReadTiffFile(CDibImage& image, FILE* file, const char* path) { return image.ReadTiffFile(file, path); }
int32_t ReadTiffMemory(CDibImage& image, const uint8_t* data, int32_t length) {
  return image.ReadTiff(nullptr, nullptr, data, length);
}
int32_t ReadJpegFile(CDibImage& image, FILE* file, const char*) { return image.ReadJpegFile(file); }
int32_t ReadJpegMemory(CDibImage& image, const uint8_t* data, int32_t length) {
  return image.ReadJpegMemory(data, length);
}
int32_t ReadWsqFile(CDibImage& image, FILE* file, const char*) { return image.ReadWsqFile(file) ? 1 : 0; }
int32_t ReadWsqMemory(CDibImage& image, const uint8_t* data, int32_t length) {
  return image.ReadWsqMemory(data, length) ? 1 : 0;
}
int32_t ReadJpeg2000File(CDibImage& image, FILE*, const char* path) { return image.ReadJpeg2000File(path); }
int32_t ReadJpeg2000Memory(CDibImage& image, const uint8_t* data, int32_t length) {
  return image.ReadJpeg2000Memory(data, length);
}
int32_t ReadBmpFile(CDibImage& image, FILE* file, const char*) { return image.ReadBmpFile(file); }
int32_t ReadBmpMemory(CDibImage& image, const uint8_t* data, int32_t length) {
  return image.ReadBmpMemory(data, length);
}
int32_t ReadGifFile(CDibImage& image, FILE* file, const char*) { return image.ReadGifImage(file, nullptr, 0); }
int32_t ReadGifMemory(CDibImage& image, const uint8_t* data, int32_t length) {
  return image.ReadGifImage(nullptr, data, static_cast<uint32_t>(length));
}
int32_t ReadNothingFile(CDibImage&, FILE*, const char*) { return 0; }
int32_t ReadNothingMemory(CDibImage&, const uint8_t*, int32_t) { return 0; }

struct FormatEntry {
  int32_t code;  // recorded as sourceFormat after a successful read
  bool (*matchesFile)(const uint8_t* head, size_t available);
  bool (*matchesMemory)(const uint8_t* head, size_t available);
  // The JPEG 2000 reader opens the path itself: the dispatch closes its file
  // first and passes no FILE*.
  bool readsByPath;
  int32_t (*readFile)(CDibImage& image, FILE* file, const char* path);
  int32_t (*readMemory)(CDibImage& image, const uint8_t* data, int32_t length);
};

// In the order tested. The signatures at bytes 0-3 exclude one another; the
// JP2 test at byte 4 runs only when none of them matched, so it comes last.
constexpr FormatEntry kFormats[] = {
    {kFormatTiff, MatchesTiff, MatchesTiff, false, ReadTiffFile, ReadTiffMemory},
    {kFormatJpeg, MatchesJpeg, MatchesJpeg, false, ReadJpegFile, ReadJpegMemory},
    {kFormatWsq, MatchesWsq, MatchesWsq, false, ReadWsqFile, ReadWsqMemory},
    {kFormatJpeg2000, MatchesCodeStream, MatchesCodeStream, true, ReadJpeg2000File, ReadJpeg2000Memory},
    {kFormatBmp, MatchesBmp, MatchesBmp, false, ReadBmpFile, ReadBmpMemory},
    {kFormatGif, MatchesGif, MatchesGif, false, ReadGifFile, ReadGifMemory},
    {kFormatJpeg2000, MatchesJp2File, MatchesJp2Memory, true, ReadJpeg2000File, ReadJpeg2000Memory},
};

// Data of no known format reads through this row and fails.
constexpr FormatEntry kUnknownFormat = {kFormatNone, nullptr, nullptr, false, ReadNothingFile, ReadNothingMemory};

const FormatEntry& FormatOf(const uint8_t* head, size_t available, bool fromFile) {
  for (const FormatEntry& entry : kFormats)
    if ((fromFile ? entry.matchesFile : entry.matchesMemory)(head, available)) return entry;
  return kUnknownFormat;
}

void ClearSource(CDibImage& image) {
  image.sourceColorSpace = kColorSpaceUnknown;
  image.sourceFormat = kFormatNone;
  image.sourceSize = 0;
}

// Closes the dispatch's file exactly once, also when a reader throws.
struct OpenedFile {
  FILE* file;
  ~OpenedFile() { Close(); }
  void Close() {
    if (file != nullptr) std::fclose(file);
    file = nullptr;
  }
};

}  // namespace

int32_t RecognizeFormat(const uint8_t* head, size_t available, bool fromFile) {
  return FormatOf(head, available, fromFile).code;
}

int32_t CDibImage::ReadMemory(const uint8_t* data, int32_t length) {
  Reset();
  ClearSource(*this);
  if (data == nullptr) return 0;
  const size_t available = length > 0 ? static_cast<size_t>(length) : 0;
  const FormatEntry& format = FormatOf(data, available, false);
  const int32_t result = format.readMemory(*this, data, length);
  if (result != 0) {
    sourceFormat = format.code;
    sourceSize = length;
  }
  return result;
}

int32_t CDibImage::ReadFile(const char* path) {
  Reset();
  ClearSource(*this);
  if (path == nullptr || path[0] == '\0') return 0;
  OpenedFile open{std::fopen(path, "rb")};
  if (open.file == nullptr) return 0;
  uint8_t head[kFormatHeadBytes] = {};
  const size_t available = std::fread(head, 1, sizeof head, open.file);
  long fileLength = 0;
  if (std::fseek(open.file, 0, SEEK_END) == 0) fileLength = std::ftell(open.file);
  if (std::fseek(open.file, 0, SEEK_SET) != 0) return 0;
  const FormatEntry& format = FormatOf(head, available, true);
  if (format.readsByPath) open.Close();
  const int32_t result = format.readFile(*this, open.file, path);
  open.Close();
  if (result != 0) {
    sourceFormat = format.code;
    sourceSize = static_cast<int32_t>(fileLength < 0 ? 0 : fileLength > INT32_MAX ? INT32_MAX : fileLength);
  }
  return result;
}
