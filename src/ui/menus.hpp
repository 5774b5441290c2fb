// Start-up, the main menu and the session loop: the spine of the program.
//
// mainInit starts the process and enters MainMenu, which never returns. The
// main menu opens a session (its track file sessionName + "Trk.txt") and runs
// IFSession, which loads the session, runs the session menu and the
// community-structures menu, and releases the session when it is left.
//
// The recovery point is the one catch in MainMenu (recovery_point.hpp): it is
// in force from before the preference file is read and around every
// main-menu choice, sessions included. Codes 1 to 4 end the process with
// status 1; code 5 leaves any open session and shows the main menu again.
//
// Menus print on `out` and read their letter through ReadCharIn, which
// flushes `out` first and refuses any letter outside the menu's list. Their
// header (Menu, sessionShortName) is in menu_header.hpp, which the dialogs
// include; nothing but main includes this spine.
#pragma once

#include <string>

// gsl error handler off, InitGlobals, InitIFLibG, the banner, a spare memory
// block, then MainMenu.
[[noreturn]] void mainInit();
// Reads the preferences once, then shows the main menu and runs the chosen
// letter until X ends the process with status 0.
[[noreturn]] void MainMenu();
// The session whose track file whichTrack was just opened: the session-data
// menu when the track file is empty, the load, then the session menu until
// "C" releases the session (FreeGlobals1, FreeGlobals2).
void IFSession();
// The folder prefix of session files: always the empty text.
void GetVolumeNameIn(std::string& buffer);
// Does nothing; kept for callers that report an error code and go on.
void HandleError(int code);
