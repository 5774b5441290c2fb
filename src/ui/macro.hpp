// The macro dialog: recording the answers typed at the console into a file
// (outm) and replaying such a file as the console input (in), with the
// prompts of the replay written to the report file "MacroRun".
//
// No accepted menu letter leads here; the console readers already echo every
// accepted answer to outm while a macro is recorded or replayed. A recorded
// macro ends with the letter R, which stops the replay when the file is run.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "base/input_stream.hpp"

extern std::string whichMacro;                  // macro file name (typed whole)
extern std::string whichRun;                    // replay report name ("MacroRun")
extern std::unique_ptr<InputStream> infpMacro;  // macro being replayed (becomes `in`)
extern std::FILE* oufpMacro;                    // macro being recorded (becomes `outm`)
extern std::FILE* oufpRun;                      // replay report (becomes `out` and `outm`)

// "SET MACRO MODE": N starts or stops recording, R starts or stops a replay,
// C returns. A file that does not open shows the dialog again.
void IFMacro();
