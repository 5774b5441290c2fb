/*
 * Answers recovery codes and keeps a spare memory block for the out-of-memory path. HandleRecovery
 * prints the code's message unless its cause was named, then the file of a failed write for code
 * 3, then the quit line and the bell. It then drains standard input up to a letter (codes 1 and 3)
 * or a newline (every other code). Code 5 only rings the bell, waits outside replay and returns
 * false.
 */
#include "ui/recovery_point.hpp"

#include <cctype>
#include <cstdio>
#include <memory>
#include <string>

#include "base/console.hpp"
#include "base/progress.hpp"

namespace {
constexpr std::size_t kSpareBytes = 20480;
std::unique_ptr<char[]> gSpare;

// Discards standard input up to and including the first character that
// `stops` accepts, or to its end.
template <class Stop>
void DiscardInputUntil(Stop stops) {
  InputStream& s = StandardInput();
  for (int c; (c = s.Get()) != EOF;) {
    if (stops(c)) return;
  }
}

bool IsLetter(int c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool IsNewline(int c) { return c == '\n'; }
}  // namespace

void ReserveSpareMemory() {
  // Allocates only while no block is held, so repeated calls keep a single block; nothrow leaves
  // gSpare empty when even this allocation fails.
  if (!gSpare) gSpare.reset(new (std::nothrow) char[kSpareBytes]);
}

void ReleaseSpareMemory() { gSpare.reset(); }

void ReportRefusedStep(const char* message) {
  FlushConsole();
  std::fprintf(stderr, "\n%s\n", message);
  std::fflush(stderr);
}

bool HandleRecovery(int code, bool causeNamed) {
  FlushConsole();
  if (code == kRecoverToMainMenu) {
    std::fputc('\a', stderr);
    if (!runMacro) Wait();
    return false;
  }
  const char* message = nullptr;
  switch (code) {
    case kRecoverOutOfMemory: message = "\nOUT OF MEMORY !!!\n"; break;
    case kRecoverEndOfFile: message = "\nEND OF FILE !!!\n"; break;
    case kRecoverFailToPrint: message = "\nFAIL TO PRINT ON FILE !!!\n"; break;
    case kRecoverFailToOpen: message = "\nFAIL TO OPEN FILE !!!\n"; break;
    default: break;
  }
  // A code outside the switch leaves message null, so only the quit line and the bell follow.
  if (message && !causeNamed) std::fputs(message, stderr);
  if (code == kRecoverFailToPrint) {
    const std::string file = TakeFailedWrite();
    if (!file.empty()) std::fprintf(stderr, "%s\n", file.c_str());
  }
  std::fputs("\nQuit and restart VELDRA.\n", stderr);
  std::fputc('\a', stderr);
  std::fflush(stderr);
  if (code == kRecoverOutOfMemory || code == kRecoverFailToPrint) DiscardInputUntil(IsLetter);
  else DiscardInputUntil(IsNewline);
  return true;
}
