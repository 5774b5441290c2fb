// Temporary folders for the tests, and whole-file reads and writes.
// TempFolder makes a fresh folder the current one for its lifetime (the
// program reads and writes its files in the current folder), then returns to
// the previous folder and removes the new one with everything in it.
// Header only: this folder holds no test program of its own.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace test_common {

inline std::string ReadWholeFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteWholeFile(const std::filesystem::path& p, const std::string& content) {
  std::ofstream out(p, std::ios::binary);
  out << content;
}

// A new empty folder under the system's temporary folder, named prefix-XXXXXX.
inline std::filesystem::path MakeTempFolder(const std::string& prefix) {
  std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed for " + tmpl);
  return tmpl;
}

class TempFolder {
 public:
  TempFolder() : dir_(MakeTempFolder("veldra-test")), previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir_);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
    std::filesystem::remove_all(dir_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  void Write(const std::string& name, const std::string& content) const { WriteWholeFile(dir_ / name, content); }
  std::string Read(const std::string& name) const { return ReadWholeFile(dir_ / name); }
  // The names of the files in the folder, sorted.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path dir_;
  std::filesystem::path previous_;
};

}  // namespace test_common
