// Helpers of the session-file tests: fixtures, a temporary current folder,
// a fixed clock, and running a step that must end at the recovery point.
#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "base/progress.hpp"
#include "base/recovery.hpp"
#include "base/test_streams.hpp"
#include "common/scripted_dialog.hpp"
#include "common/temp_folder.hpp"
#include "session/globals.hpp"

namespace session_test {

inline std::string Fixture(const std::string& name) {
  return test_common::ReadWholeFile(std::filesystem::path(VELDRA_SOURCE_DIR) / "tests/fixtures/session_files" / name);
}

// Lines 1 to 25 of the preference file with the defaults, as files were
// written before line 26 existed (the time of writing followed them).
inline const std::string kEarlierPreferenceLines =
    "18Nov2016\n0\n0.000000\n0.000000\n0\n0.000000\n0.000000\n1\nn\n0\n0.000000\n0.000000\n6\n2147483647\n6\n"
    "n\nn\nn\n1\n1\n0\n1\n2\n1\n0\n";
// Lines 1 to 26 with the defaults (the 27th is the time of writing): line
// 26, the permutations of OTUs within the patterns of missing trait values.
inline const std::string kDefaultPreferenceLines = kEarlierPreferenceLines + "0\n";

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

// A fresh temporary folder made the current folder (tests/common), with a
// clean session state on entering and on leaving.
class SessionFolder : public test_common::TempFolder {
 public:
  SessionFolder() { InitGlobals(); }
  ~SessionFolder() { InitGlobals(); }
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

// Running a step that must end at the recovery point (common/scripted_dialog.hpp).
using test_common::Raised;
using test_common::RunExpectingRecovery;

}  // namespace session_test
