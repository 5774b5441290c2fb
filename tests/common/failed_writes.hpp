// Runs that fail while writing their result files, for the tests that the old
// files stay whole: a destination made a folder (nothing can be written there:
// recovery code 4), or every write sent to a full device (code 3). Names are
// in the current folder (a TempFolder). Header only.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/recovery.hpp"
#include "base/safe_writer.hpp"
#include "common/temp_folder.hpp"

namespace test_common {

// The text a test leaves in a file before the run.
inline std::string OldText(const std::string& name) { return "old " + name + "\n"; }

inline void WriteOldFiles(const std::vector<std::string>& names) {
  for (const std::string& name : names) WriteWholeFile(name, OldText(name));
}

// blocked names the file made a folder; empty: every write goes to a full
// device instead. EndFailure undoes the redirection.
inline void PrepareFailure(const std::string& blocked) {
  if (blocked.empty()) {
    SetSafeWriterRedirect([](std::FILE*) { return std::fopen("/dev/full", "w"); });
  } else {
    std::filesystem::remove(blocked);
    std::filesystem::create_directory(blocked);
  }
}
inline void EndFailure() { SetSafeWriterRedirect(nullptr); }

// The recovery code the step raised under PrepareFailure(blocked) (0: none);
// what it writes on stderr is dropped.
template <class Step>
int RecoveryCodeOfFailure(const std::string& blocked, Step step) {
  PrepareFailure(blocked);
  int code = 0;
  ::testing::internal::CaptureStderr();
  try {
    step();
  } catch (const RecoveryError& e) {
    code = e.code();
  }
  ::testing::internal::GetCapturedStderr();
  EndFailure();
  return code;
}

// Every file of names but the blocked one holds its old text.
inline void ExpectOldFilesWhole(const std::vector<std::string>& names, const std::string& blocked,
                                const std::string& what) {
  for (const std::string& name : names) {
    if (name != blocked) {
      EXPECT_EQ(ReadWholeFile(name), OldText(name)) << what << ": " << name;
    }
  }
}

}  // namespace test_common
