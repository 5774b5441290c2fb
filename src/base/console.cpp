/*
 * Defines the console globals and the one stream over standard input, whose before-read hook
 * flushes the console. ResetConsoleStreams restores the startup values, with `in` following
 * whatever stream SetStandardInput installed.
 */
#include "base/console.hpp"

namespace {
struct StdinStream : InputStream {
  StdinStream() : InputStream(stdin, "input") { SetBeforeRead(FlushConsole); }
};
StdinStream gRealStandardInput;
InputStream* gStandardInput = &gRealStandardInput;
}  // namespace

InputStream* in = &gRealStandardInput;
std::FILE* out = stdout;
std::FILE* outm = nullptr;
bool runMacro = false;
bool createMacro = false;

InputStream& StandardInput() { return *gStandardInput; }

void SetStandardInput(InputStream* s) { gStandardInput = s ? s : &gRealStandardInput; }

void ResetConsoleStreams() {
  in = &StandardInput();
  out = stdout;
  outm = nullptr;
  runMacro = false;
  createMacro = false;
}

void FlushConsole() {
  // A null `out`, or one that is stdout, is skipped here; the next line flushes stdout anyway.
  if (out && out != stdout) std::fflush(out);
  std::fflush(stdout);
}

void StartOwnLine(std::FILE* stream) {
  FlushConsole();
  std::fputc('\n', stream);
}

void Bell() {
  std::fputc('\a', stdout);
  std::fflush(stdout);
}

bool EchoToMacro() { return (createMacro || runMacro) && outm != nullptr; }
