#include "src/formats/whole_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct FileCloser {
  void operator()(FILE* f) const noexcept { std::fclose(f); }
};

// A temporary file holding count bytes i & 0xFF, positioned at skip.
std::unique_ptr<FILE, FileCloser> TemporaryFile(size_t count, long skip) {
  std::unique_ptr<FILE, FileCloser> file(std::tmpfile());
  if (file == nullptr) return file;
  for (size_t i = 0; i < count; ++i) std::fputc(static_cast<int>(i & 0xFF), file.get());
  std::fseek(file.get(), skip, SEEK_SET);
  return file;
}

TEST(WholeFile, ReadsFromTheCurrentPositionToTheEnd) {
  struct Case {
    size_t count;  // bytes in the file
    long skip;     // position it is read from
    bool ok;
  };
  // One chunk, more than one chunk, a part; nothing left to read fails.
  for (const Case& c : {Case{5, 0, true}, Case{200000, 0, true}, Case{200000, 70000, true}, Case{0, 0, false},
                        Case{10, 10, false}}) {
    auto file = TemporaryFile(c.count, c.skip);
    ASSERT_NE(file, nullptr);
    std::vector<uint8_t> bytes{1, 2, 3};
    ASSERT_EQ(ReadWholeFile(file.get(), &bytes), c.ok) << c.count << " from " << c.skip;
    if (!c.ok) continue;
    ASSERT_EQ(bytes.size(), c.count - static_cast<size_t>(c.skip));
    for (size_t i = 0; i < bytes.size(); ++i)
      ASSERT_EQ(bytes[i], static_cast<uint8_t>((i + static_cast<size_t>(c.skip)) & 0xFF)) << i;
  }
}

}  // namespace
