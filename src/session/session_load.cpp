/*
 * Reloads the session, reading the track file after the formatted data whose arrays it expects.
 */
#include "session/session_load.hpp"

#include "session/formatted_data.hpp"
#include "session/globals.hpp"
#include "session/track_file.hpp"

void LoadSessionFiles() {
  FreeGlobals2();
  OpenFormda(1);
  ReadTrack();
}

bool ReloadSessionIfDirty() {
  if (!dirtyOrig) return false;
  LoadSessionFiles();
  return true;
}
