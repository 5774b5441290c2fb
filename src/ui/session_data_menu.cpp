/*
 * Shows the DATA FOR SESSION menu until one path gives the session its formatted data. The
 * raw-data wizard writes a file named after this session; another session's file is either loaded
 * as found or handed to PickSomeFormda; or two sessions' files are loaded and merged. Each
 * finished path writes the track file with WriteTrack(0) before SetFormda returns 0. A source file
 * that does not open gives kMenuAgain, which draws the menu again.
 */
#include "ui/session_data_menu.hpp"

#include <cstdio>
#include <string>

#include "base/console.hpp"
#include "base/console_input.hpp"
#include "base/file_access.hpp"
#include "base/progress.hpp"
#include "session/formatted_data.hpp"
#include "session/globals.hpp"
#include "session/merge.hpp"
#include "session/track_file.hpp"
#include "ui/derivation_dialog.hpp"
#include "ui/menu_header.hpp"
#include "ui/raw_data_wizard.hpp"
#include "ui/session_name.hpp"

namespace {

// The part of a typed session name that names its files here.
constexpr std::size_t kSourceSessionNameLength = 31;

// A session name typed after `prompt`, turned into the name of its
// formatted-data file.
std::string AskFormdaName(const char* prompt) {
  return AskSessionName(prompt, kSourceSessionNameLength) + formdaExt;
}

// True when the file opens (fopenck reports it when not); it is closed again.
bool Opens(const std::string& name) {
  std::FILE* fp = fopenck(name, volumeName.c_str(), "r");
  if (!fp) return false;
  std::fclose(fp);
  return true;
}

// kDone makes SetFormda return 0 and kMainMenu makes it return 1; kMenuAgain loops to the menu.
enum class Outcome { kDone, kMainMenu, kMenuAgain };

Outcome UseAnotherSession() {
  const std::string source =
      AskSessionName("\nEnter name of the session from which data is to be extracted: ", kSourceSessionNameLength);
  // whichFormda is set before the open check, so a name that does not open stays in it until a
  // later answer replaces it.
  whichFormda = source + formdaExt;
  if (!Opens(whichFormda)) return Outcome::kMenuAgain;
  std::fprintf(out, "\nUse file %s:\n", whichFormda.c_str());
  std::fputs("   1  as it is \n", out);
  std::fputs("   2  modified \n", out);
  std::fputs("   3  return to main menu \n", out);
  const int use = AskOption("1 2 3");
  std::fputs("\n\n", out);
  if (use == 3) return Outcome::kMainMenu;
  if (use == 2) {
    // tempSession hands the source session's name to PickSomeFormda.
    tempSession = source;
    PickSomeFormda();
  } else {
    // The other session's file stays this session's data: checked by loading it.
    OpenFormda(1);
    ClearLine();
  }
  WriteTrack(0);
  FreeGlobals1();
  return Outcome::kDone;
}

Outcome MergeTwoSessions() {
  std::fputs("\nEnter names of the sessions from which data is to be merged:", out);
  whichFormda = AskFormdaName("\nFirst session name: ");
  if (!Opens(whichFormda)) return Outcome::kMenuAgain;
  // The first session's data are loaded before the second name is asked; dataName then names that
  // file for MergeFormda.
  OpenFormda(1);
  ClearLine();
  const std::string second = AskFormdaName("Second session name: ");
  if (!Opens(second)) {
    // FreeGlobals2 runs here as it does after a failed merge, since OpenFormda has already loaded
    // the first file.
    FreeGlobals2();
    return Outcome::kMenuAgain;
  }
  dataName = whichFormda;
  // Any result other than 1 counts as a failed merge and shows the menu again.
  if (MergeFormda(second) != 1) {
    FreeGlobals2();
    return Outcome::kMenuAgain;
  }
  WriteTrack(0);
  FreeGlobals1();
  FreeGlobals2();
  return Outcome::kDone;
}

}  // namespace

int SetFormda() {
  for (;;) {
    Menu("DATA FOR SESSION");
    std::fputs("Options:\n", out);
    std::fputs("   1  format raw data \n", out);
    std::fputs("   2  use formatted data from another session\n", out);
    std::fputs("   3  merge formatted data from two sessions\n", out);
    std::fputs("   4  return to main menu \n", out);
    // Option 4 leaves this default, so SetFormda returns 1.
    Outcome outcome = Outcome::kMainMenu;
    switch (AskOption("1 2 3 4")) {
      case 1:
        whichFormda = sessionName + formdaExt;
        IFFormat();
        WriteTrack(0);
        outcome = Outcome::kDone;
        break;
      case 2: outcome = UseAnotherSession(); break;
      case 3: outcome = MergeTwoSessions(); break;
      default: break;
    }
    if (outcome == Outcome::kDone) return 0;
    if (outcome == Outcome::kMainMenu) return 1;
  }
}
