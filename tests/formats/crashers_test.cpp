// Inputs that once crashed or stalled a reader (tests/data/crashers/): each
// file goes through OrvReadImageMemory and must give the status named at
// the start of the expected column of its README row. A row whose fourth
// column is not empty names a reader fault not mended yet: its case is
// skipped with that text. Sanitizer builds catch what the status does not.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "include/orvimage.h"
#include "tests/support/test_files.h"
#include "tests/support/test_image.h"

namespace {

const std::string kCrashersDir = std::string(ORV_TEST_DATA_DIR) + "/crashers";

struct CrasherRow {
  std::string file;
  std::string status;  // the status constant's name
  std::string known;   // why the case does not pass yet; empty when it must
};

std::string Trim(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// The text between the first pair of backticks of cell, or "".
std::string Quoted(const std::string& cell) {
  const size_t open = cell.find('`');
  const size_t close = open == std::string::npos ? open : cell.find('`', open + 1);
  return close == std::string::npos ? "" : cell.substr(open + 1, close - open - 1);
}

// The README's table rows: | `file` | made by | `Status...` words | known |
// (the last column may be left out). The header and rule rows have no
// backticked file name and are passed over.
std::vector<CrasherRow> ReadTable() {
  std::vector<CrasherRow> rows;
  std::ifstream in(kCrashersDir + "/README.md");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("| `", 0) != 0) continue;
    std::vector<std::string> cells;
    size_t start = 1;
    for (size_t bar; (bar = line.find('|', start)) != std::string::npos; start = bar + 1)
      cells.push_back(Trim(line.substr(start, bar - start)));
    if (cells.size() < 3) continue;
    rows.push_back({Quoted(cells[0]), Quoted(cells[2]), cells.size() > 3 ? cells[3] : ""});
  }
  return rows;
}

bool StatusNamed(const std::string& name, uint32_t* value) {
  struct Named {
    const char* name;
    uint32_t value;
  };
  static const Named kStatuses[] = {
      {"StatusOk", StatusOk},           {"StatusException", StatusException},
      {"StatusReadFailed", StatusReadFailed}, {"StatusBadArgument", StatusBadArgument},
      {"StatusStoreFailed", StatusStoreFailed},
  };
  for (const Named& s : kStatuses)
    if (name == s.name) {
      *value = s.value;
      return true;
    }
  return false;
}

class Crashers : public ::testing::TestWithParam<CrasherRow> {};

TEST_P(Crashers, ReadGivesTheExpectedStatus) {
  const CrasherRow& row = GetParam();
  if (!row.known.empty()) GTEST_SKIP() << row.file << ": " << row.known;
  uint32_t expected = 0;
  ASSERT_TRUE(StatusNamed(row.status, &expected)) << "unknown status name '" << row.status << "'";
  std::vector<uint8_t> bytes = orvtest::ReadBytes(kCrashersDir + "/" + row.file);
  ASSERT_FALSE(bytes.empty()) << row.file;
  orvtest::Handle image;
  DataBlob input{static_cast<int32_t>(bytes.size()), bytes.data()};
  EXPECT_EQ(OrvReadImageMemory(image.h, &input), expected);
}

std::string RowName(const ::testing::TestParamInfo<CrasherRow>& info) {
  std::string name = info.param.file;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Files, Crashers, ::testing::ValuesIn(ReadTable()), RowName);

// Every file of the folder has its row and every row its file.
TEST(CrashersTable, RowsAndFilesAgree) {
  std::set<std::string> files, listed;
  for (const auto& entry : std::filesystem::directory_iterator(kCrashersDir))
    if (entry.is_regular_file() && entry.path().filename() != "README.md")
      files.insert(entry.path().filename().string());
  for (const CrasherRow& row : ReadTable()) {
    EXPECT_TRUE(listed.insert(row.file).second) << "row listed twice: " << row.file;
    uint32_t value = 0;
    EXPECT_TRUE(StatusNamed(row.status, &value)) << row.file << ": unknown status name '" << row.status << "'";
  }
  EXPECT_EQ(files, listed);
}

}  // namespace
