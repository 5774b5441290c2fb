// Running a step that may end at the recovery point, and a dialog on
// scripted answers: the console reads `answers`, and what the dialog printed
// (prompts on `out`, stdout, stderr) and the recovery code it raised (0 for
// none, e.g. 2 when the answers ran out) come back.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "base/recovery.hpp"
#include "base/test_streams.hpp"

namespace test_common {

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

struct DialogRun : Raised {
  std::string prompts;  // written on `out`
};

template <class Step>
DialogRun Script(const std::string& answers, Step step) {
  TextInput keyboard(answers, "input");
  ConsoleOn console(keyboard);
  DialogRun r;
  static_cast<Raised&>(r) = RunExpectingRecovery(step);
  r.prompts = console.Prompts();
  return r;
}

// Occurrences of `part` in `text` (overlapping ones too).
inline int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

inline bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace test_common
