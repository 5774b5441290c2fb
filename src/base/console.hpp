// The console streams that every dialog uses. Answers are read from `in`,
// prompts written to `out`; while a macro is recorded (`createMacro`) or
// replayed (`runMacro`) every accepted answer is echoed to `outm`. Some
// prompts read the standard input directly (StandardInput()). Bells and
// refusal messages go to stdout and stderr themselves.
//
// Before anything waits on standard input, `out` and stdout are flushed, so
// every prompt is on the screen when the program reads.
#pragma once

#include <cstdio>

#include "base/input_stream.hpp"

extern InputStream* in;  // answers; the standard input unless a macro is replayed
extern std::FILE* out;   // prompts; the standard output unless a macro is replayed
extern std::FILE* outm;  // macro echo; none while no macro is recorded or replayed
extern bool runMacro;
extern bool createMacro;

// The one stream over the standard input (name "input"); it is never closed.
InputStream& StandardInput();
// Test seam: makes `s` the standard input; nullptr restores the real one.
void SetStandardInput(InputStream* s);
// in = the standard input, out = stdout, outm = none, both macro flags false.
void ResetConsoleStreams();
// Flushes `out` and stdout.
void FlushConsole();
// Starts a notice on a line of its own on `stream` (stdout or stderr): what
// the screen holds is shown first (FlushConsole), then a newline, since the
// prompt before it ends with no newline (answers piped in type none).
void StartOwnLine(std::FILE* stream);
// The bell (character 7) on the standard output.
void Bell();
// True while an accepted answer must be echoed to `outm`.
bool EchoToMacro();
