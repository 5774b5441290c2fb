/*
 * Runs the macro dialog by switching the console streams. Recording opens the named file as
 * oufpMacro and makes it the echo target outm. Replay reads the macro as `in` and sends prompts
 * and echoes to the report file. Each stop closes its file and takes outm from CurrentEcho, so the
 * other mode's echo, if active, stays in place.
 */
#include "ui/macro.hpp"

#include <cctype>
#include <optional>

#include "base/console.hpp"
#include "base/console_input.hpp"
#include "base/file_access.hpp"
#include "base/progress.hpp"
#include "ui/menu_header.hpp"

std::string whichMacro;
std::string whichRun;
std::unique_ptr<InputStream> infpMacro;
std::FILE* oufpMacro = nullptr;
std::FILE* oufpRun = nullptr;

namespace {

// Repeats the prompt until ReadFileNameIn accepts a name.
void AskMacroName() {
  do std::fputs("\nMacro file name:    ", out);
  while (!ReadFileNameIn(whichMacro));
}

// During a replay nobody is present to press RETURN, so the pause is skipped.
void PauseUnlessReplaying() {
  if (!runMacro) Wait();
}

// The stream that echoes answers once recording or replaying has changed.
std::FILE* CurrentEcho() { return createMacro ? oufpMacro : runMacro ? oufpRun : nullptr; }

bool StartRecording() {
  AskMacroName();
  std::FILE* f = fopenck(whichMacro, nullptr, "w");
  // A file that fails to open leaves every flag unchanged and returns false, so IFMacro shows the
  // menu again.
  if (!f) {
    PauseUnlessReplaying();
    return false;
  }
  oufpMacro = f;
  createMacro = true;
  outm = f;
  return true;
}

bool StopRecording() {
  createMacro = false;
  if (oufpMacro) {
    // The replay of this macro reaches this dialog again: R stops it there.
    std::fprintf(oufpMacro, "%c\n", 'R');
    std::fclose(oufpMacro);
    oufpMacro = nullptr;
  }
  // With recording off, the echo goes to the replay report while a replay runs, and nowhere
  // otherwise.
  outm = CurrentEcho();
  std::fprintf(out, "\n\n\nMacro saved on file %s\n", whichMacro.c_str());
  PauseUnlessReplaying();
  return true;
}

bool StartReplay() {
  AskMacroName();
  std::optional<InputStream> macro = OpenInputFile(whichMacro);
  if (!macro) {
    PauseUnlessReplaying();
    return false;
  }
  whichRun = "MacroRun";
  std::FILE* report = fopenck(whichRun, nullptr, "w");
  if (!report) {
    PauseUnlessReplaying();
    return false;
  }
  infpMacro = std::make_unique<InputStream>(std::move(*macro));
  oufpRun = report;
  runMacro = true;
  in = infpMacro.get();
  out = report;
  outm = report;
  return true;
}

bool StopReplay() {
  runMacro = false;
  in = &StandardInput();
  out = stdout;
  infpMacro.reset();
  if (oufpRun) {
    std::fclose(oufpRun);
    oufpRun = nullptr;
  }
  outm = CurrentEcho();
  std::fprintf(out, "\n\n\nMacro:          %s\n", whichMacro.c_str());
  std::fprintf(out, "Report on file: %s\n", whichRun.c_str());
  std::fputs("Type RETURN to continue\n", out);
  // The pause is unconditional because the replay has already ended and the console is interactive
  // again.
  Wait();
  return true;
}

}  // namespace

void IFMacro() {
  for (;;) {
    Menu("SET MACRO MODE");
    if (!createMacro) {
      std::fputs("   N  start creating new macro \n", out);
      if (!runMacro) std::fputs("   R  run macro on file\n", out);
    }
    if (createMacro) std::fputs("   N  stop creating macro \n", out);
    if (runMacro) std::fputs("   R  stop running macro on file\n", out);
    std::fputs("   C  return to main menu \n", out);
    std::fputs("Type option: ", out);
    FlushConsole();
    // ScanChar reads directly from `in`, so during a replay the letter comes from the macro file;
    // toupper also accepts lower case.
    const int option = std::toupper(ScanChar(*in, "N R C", "input"));
    // done stays true for C; only a start that fails returns false, and that shows the menu again.
    bool done = true;
    switch (option) {
      case 'N': done = createMacro ? StopRecording() : StartRecording(); break;
      case 'R': done = runMacro ? StopReplay() : StartReplay(); break;
      default:
        // Writes C to the active echo so that a replay of this recording also leaves the dialog.
        if ((createMacro || runMacro) && outm) std::fprintf(outm, "%c\n", 'C');
        break;
    }
    if (done) return;
  }
}
