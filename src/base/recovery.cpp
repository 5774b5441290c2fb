/*
 * Maps each recovery code to a fixed what() text, with "recovery" for any other code;
 * RaiseRecovery throws with causeNamed false.
 */
#include "base/recovery.hpp"

const char* RecoveryError::what() const noexcept {
  switch (code_) {
    case kRecoverOutOfMemory: return "out of memory";
    case kRecoverEndOfFile: return "end of file";
    case kRecoverFailToPrint: return "fail to print on file";
    case kRecoverFailToOpen: return "fail to open file";
    case kRecoverToMainMenu: return "return to main menu";
    default: return "recovery";
  }
}

void RaiseRecovery(int code) { throw RecoveryError(code); }
