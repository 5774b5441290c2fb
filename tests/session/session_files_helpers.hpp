// Helpers of the session-file tests: fixtures, a temporary current folder,
// a fixed clock, and running a step that must end at the recovery point.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/progress.hpp"
#include "base/recovery.hpp"
#include "base/test_streams.hpp"
#include "session/globals.hpp"

namespace session_test {

inline std::string Slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::string Fixture(const std::string& name) {
  return Slurp(std::filesystem::path(VELDRA_SOURCE_DIR) / "tests/fixtures/session_files" / name);
}

// Replaces the first occurrence of `from` (which must occur) by `to`.
inline std::string ReplaceOnce(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << "not in the fixture: " << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The text without its last line (the time of writing).
inline std::string WithoutLastLine(const std::string& text) {
  if (text.empty()) return text;
  const std::size_t end = text.back() == '\n' ? text.size() - 1 : text.size();
  const std::size_t cut = text.rfind('\n', end - 1);
  return cut == std::string::npos ? std::string() : text.substr(0, cut + 1);
}

// A fresh temporary folder made the current folder; the previous one and a
// clean session state are restored afterwards.
class TempFolder {
 public:
  TempFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "veldra-session-XXXXXX").string();
    EXPECT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    InitGlobals();
  }
  ~TempFolder() {
    InitGlobals();
    std::filesystem::current_path(previous_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  void Write(const std::string& name, const std::string& content) const {
    std::ofstream out(dir_ / name, std::ios::binary);
    out << content;
  }
  std::string Read(const std::string& name) const { return Slurp(dir_ / name); }
  // The names of the files in the folder.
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

// The calendar clock stopped at one moment, for the time lines of the files.
inline std::time_t StoppedTime() { return 1'800'000'000; }
class StoppedClock {
 public:
  StoppedClock() {
    ConsoleClocks c = DefaultConsoleClocks();
    c.calendarTime = &StoppedTime;
    SetConsoleClocks(c);
  }
  ~StoppedClock() { SetConsoleClocks(DefaultConsoleClocks()); }
};

struct Raised {
  int code = 0;  // 0: nothing was raised
  std::string out;
  std::string err;
};

// Runs step and reports the recovery code it raised, with what it printed.
template <class Step>
Raised RunExpectingRecovery(Step step) {
  Raised r;
  CapturedStd captured;
  try {
    step();
  } catch (const RecoveryError& e) {
    r.code = e.code();
  }
  captured.Stop();
  r.out = captured.Out();
  r.err = captured.Err();
  return r;
}

}  // namespace session_test
