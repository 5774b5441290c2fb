#include "ui/menus.hpp"

#include <gsl/gsl_errno.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "base/console.hpp"
#include "base/console_input.hpp"
#include "base/file_access.hpp"
#include "base/progress.hpp"
#include "session/globals.hpp"
#include "session/preferences.hpp"
#include "ui/analysis_dialogs.hpp"
#include "ui/load_session.hpp"
#include "ui/menu_header.hpp"
#include "ui/preferences_dialog.hpp"
#include "ui/recovery_point.hpp"
#include "ui/simulator_dialog.hpp"
#include "ui/session_data_menu.hpp"
#include "ui/session_name.hpp"
#include "ui/structure_menus.hpp"

namespace {

// The longest first word of a track file taken as the formatted-data name.
constexpr std::size_t kMaxTrackWord = 4096;

void RefreshStructuresName() {
  if (saveStruct == 'y') whichStructures = sessionName + structExt;
}

void ShowMainMenu() {
  if (!runMacro) std::fputs("\n\n\n\n", out);
  std::fprintf(out, "%s\n%s\n", version, lineL);
  std::fputs("Main menu:\n"
             "   N  start new session\n"
             "   O  attach to old session\n"
             "   S  set preferences\n"
             "   X  exit \n",
             out);
  std::fprintf(out, "%s\n", lineL);
  std::fputs("Type option: ", out);
}

// "N" (mode "w": create or empty) or "O" (mode "r": it must exist; the
// session's files are opened for writing only when they are written, so a
// read-only session opens). True when the track file opened; it is closed
// again at once.
bool OpenTrackFile(int letter) {
  sessionShortName = AskSessionName("Enter session name: ", kSessionNameLength);
  SetSessionName(sessionShortName);
  GetVolumeNameIn(volumeName);
  whichTrack = sessionName + trackExt;
  trackFp = fopenck(whichTrack, volumeName.c_str(), letter == 'N' ? "w" : "r");
  if (!trackFp) {
    if (!runMacro) Wait();
    return false;
  }
  std::fclose(trackFp);
  trackFp = nullptr;
  return true;
}

// The first blank-delimited word of the track file; empty when it holds none.
std::string FirstWordOfTrack() {
  std::optional<InputStream> track = OpenInputFile(whichTrack, volumeName.c_str());
  if (!track) RaiseRecovery(kRecoverFailToOpen);
  std::string word;
  int c;
  do c = track->Get();
  while (c != EOF && std::isspace(static_cast<unsigned char>(c)));
  for (; c != EOF && !std::isspace(static_cast<unsigned char>(c)); c = track->Get()) {
    if (word.size() < kMaxTrackWord) word.push_back(static_cast<char>(c));
  }
  return word;
}

// Leaves the session however IFSession ends once the load has begun: by
// "C", or by a recovery code on its way to the main menu.
struct SessionRelease {
  SessionRelease() = default;
  SessionRelease(const SessionRelease&) = delete;
  SessionRelease& operator=(const SessionRelease&) = delete;
  ~SessionRelease() {
    FreeGlobals1();
    FreeGlobals2();
  }
};

void CommunityStructuresMenu() {
  const CommunityLetterHandlers handlers = DefaultCommunityHandlers();
  for (;;) {
    ReloadWhenDirty();
    optmain = MenuChoice("ANALYSIS OF COMMUNITY STRUCTURES",
                         "   H  functional analysis \n"
                         "   K  ranking traits (find optimal trait subset) \n"
                         "   C  return to session menu \n",
                         "H K C", "\n");
    if (optmain == 'C') return;
    DispatchCommunityLetter(optmain, handlers);
  }
}

// One display of the main menu and the letter chosen.
void MainMenuChoice() {
  ShowMainMenu();
  const int option = UpperLetter(ReadCharIn("N O S A X"));
  std::fputs("\n\n", out);
  AdjustClocks_Event();
  switch (option) {
    case 'N':
    case 'O':
      if (OpenTrackFile(option)) IFSession();
      break;
    case 'A': IFAssemblyRulesSimulation_EnvFeedback_TypeI_II_Error(); break;
    case 'S': SetPreferences(); break;
    default: break;
  }
  RefreshStructuresName();
  if (option == 'X') {
    FlushConsole();
    std::exit(0);
  }
}

}  // namespace

void mainInit() {
  gsl_set_error_handler_off();
  InitGlobals();
  InitIFLibG();
  std::fprintf(out, "%s\n%s\n\n%s\n", lineL, version, lineL);
  ReserveSpareMemory();
  MainMenu();
}

void MainMenu() {
  bool preferencesRead = false;
  for (;;) {
    bool causeNamed = false;
    const std::optional<int> code = MenuStepCodeOf([&] {
      if (!preferencesRead) {
        preferencesRead = true;
        ReadPreferences();
        if (const int left = CountIncompleteFiles(".")) {
          std::fprintf(out,
                       "\nFiles left by a run that was stopped: %d (*.incomplete) in this folder; they may be "
                       "deleted.\n",
                       left);
        }
        ClearLine();
      }
      MainMenuChoice();
    }, &causeNamed);
    if (code && HandleRecovery(*code, causeNamed)) std::exit(1);
  }
}

void IFSession() {
  RefreshStructuresName();
  const std::string formda = FirstWordOfTrack();
  if (formda.empty()) {
    if (SetFormda() != 0) return;
  } else {
    whichFormda = formda;
  }
  const SessionRelease release;
  LoadSession();
  SessionLetterHandlers handlers = DefaultSessionHandlers();
  handlers.communityMenu = CommunityStructuresMenu;
  for (;;) {
    optmain1 = MenuChoice("SESSION MENU",
                          "   V  analysis of community structures\n"
                          "   S  set preferences\n"
                          "   C  return to main menu \n",
                          "V S C", "\n\n");
    DispatchSessionLetter(optmain1, handlers);
    RefreshStructuresName();
    if (optmain1 == 'C') return;
  }
}

void GetVolumeNameIn(std::string& buffer) { buffer.clear(); }

void HandleError(int) {}
