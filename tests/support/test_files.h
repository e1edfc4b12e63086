// Helpers shared by the tests: a temporary folder, whole-file reading and
// writing, the public corpus, and probing and running peer tools.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/platform_skip.h"
#include "tests/support/posix_compat.h"

namespace orvtest {

// A fresh folder under the system's temporary folder, removed with its
// content when the object goes.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvtest-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Runs a shell command; true when it exits with 0. Never on platforms where
// the peer tools cannot run.
inline bool Run(const std::string& command) { return kPeerToolsCanRun && std::system(command.c_str()) == 0; }

// The same with its output thrown away.
inline bool RunQuiet(const std::string& command) { return Run(command + " >/dev/null 2>&1"); }

// True when the program can be found on PATH.
inline bool HaveTool(const std::string& name) { return RunQuiet("command -v " + name); }

// True when /usr/bin/python3 has Pillow (asked once).
inline bool HavePillow() {
  static const bool have = RunQuiet("/usr/bin/python3 -c 'import PIL'");
  return have;
}

// The public corpus: the folder named by the environment variable
// ORV_CORPUS_DIR when the tests run, else the one the build was configured
// with (the CMake cache variable of the same name).
inline std::string CorpusDir() {
  const char* dir = std::getenv("ORV_CORPUS_DIR");
  return dir != nullptr && dir[0] != '\0' ? std::string(dir) : std::string(ORV_CORPUS_DEFAULT_DIR);
}
inline bool HaveCorpus() { return std::filesystem::is_directory(CorpusDir()); }

}  // namespace orvtest
