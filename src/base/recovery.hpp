// The recovery point: unrecoverable failures (out of memory, end of input,
// failed write, file that cannot be opened, stop during code translation) are
// raised as a RecoveryError carrying the code and caught at the session level
// or, outside a session, at the main-menu level. Never swallow it with catch(...).
#pragma once

#include <exception>
#include <stdexcept>

enum RecoveryCode : int {
  kRecoverOutOfMemory = 1,
  kRecoverEndOfFile = 2,
  kRecoverFailToPrint = 3,
  kRecoverFailToOpen = 4,
  kRecoverToMainMenu = 5,
};

class RecoveryError : public std::exception {
 public:
  explicit RecoveryError(int code, bool causeNamed = false) noexcept : code_(code), causeNamed_(causeNamed) {}
  int code() const noexcept { return code_; }
  // True when the raiser's own message named the cause (a damaged file, its
  // line and what is wrong there): the recovery point then adds no message
  // of the code's ("END OF FILE !!!" for a file that did not end).
  bool causeNamed() const noexcept { return causeNamed_; }
  const char* what() const noexcept override;

 private:
  int code_;
  bool causeNamed_;
};

// Raises the recovery code (the caller has already printed its own message).
[[noreturn]] void RaiseRecovery(int code);

// A routine's check of its arguments: std::invalid_argument(what) unless ok.
inline void Require(bool ok, const char* what) {
  if (!ok) throw std::invalid_argument(what);
}
