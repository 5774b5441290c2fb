/*
 * Loads the session files, and loads them again after FreeGlobals2 when dirtyOrig is 1.
 */
#include "ui/load_session.hpp"

#include "session/globals.hpp"
#include "session/session_load.hpp"

void LoadSession() { LoadSessionFiles(); }

void ReloadWhenDirty() {
  if (dirtyOrig != 1) return;
  FreeGlobals2();
  LoadSession();
}
