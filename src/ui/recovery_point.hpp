// The recovery point: where a RecoveryError (base/recovery.hpp) ends.
//
// RecoveryCodeOf runs one step and gives the code of the RecoveryError that
// ended it (std::bad_alloc counts as code 1, out of memory); any other
// exception passes through. HandleRecovery then answers the code:
//
//   code 1  "\nOUT OF MEMORY !!!\n"          waits for a letter   ends, status 1
//   code 2  "\nEND OF FILE !!!\n"             waits for a newline  ends, status 1
//   code 3  "\nFAIL TO PRINT ON FILE !!!\n"   waits for a letter   ends, status 1
//           (then "%s\n" with the name of the file when a write noted it,
//           base/failed_write.hpp)
//   code 4  "\nFAIL TO OPEN FILE !!!\n"       waits for a newline  ends, status 1
//   code 5  (no message)                      Wait (not in replay) back to the main menu
//
// Codes 1 to 4 print their message, "\nQuit and restart VELDRA.\n" and the
// bell on stderr; code 5 only rings the bell there. A code raised with its
// cause named (RecoveryError::causeNamed: the raiser's message said what is
// wrong) prints no message of its own, then as its code. Waits read the standard
// input and also end at its end. Any other code is a fault of the program:
// it ends like code 2, without a message of its own.
//
// MenuStepCodeOf is RecoveryCodeOf for a step of the main menu: an analysis
// that refuses what it was given (std::invalid_argument) has its message
// written on stderr ("\n%s\n") and ends the step as code 5, back to the
// main menu.
#pragma once

#include <new>
#include <optional>
#include <stdexcept>
#include <utility>

#include "base/failed_write.hpp"
#include "base/recovery.hpp"

// Keeps a spare block of memory (20480 bytes) that is released when memory
// runs out, so that the out-of-memory message can still be written.
void ReserveSpareMemory();
void ReleaseSpareMemory();

// Runs step(); the recovery code that ended it, or nothing when it returned.
// *causeNamed (when given) tells whether the code was raised with its cause
// named.
template <class Step>
std::optional<int> RecoveryCodeOf(Step&& step, bool* causeNamed = nullptr) {
  if (causeNamed) *causeNamed = false;
  try {
    TakeFailedWrite();  // a failed write of an earlier step is not this step's
    std::forward<Step>(step)();
    return std::nullopt;
  } catch (const RecoveryError& e) {
    if (causeNamed) *causeNamed = e.causeNamed();
    return e.code();
  } catch (const std::bad_alloc&) {
    ReleaseSpareMemory();
    return kRecoverOutOfMemory;
  }
}

// Writes the message of a refused step on stderr.
void ReportRefusedStep(const char* message);

template <class Step>
std::optional<int> MenuStepCodeOf(Step&& step, bool* causeNamed = nullptr) {
  try {
    return RecoveryCodeOf(std::forward<Step>(step), causeNamed);
  } catch (const std::invalid_argument& e) {
    ReportRefusedStep(e.what());
    return kRecoverToMainMenu;
  }
}

// Reports the code and waits as the table above says (no message with the
// cause named). True when the process must now end with status 1; false for
// code 5 (show the main menu).
bool HandleRecovery(int code, bool causeNamed = false);
