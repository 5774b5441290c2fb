// Loading the open session from its files.
#pragma once

// Loads the session named by sessionName: its formatted-data file
// (whichFormda), which allocates every session array and clears dirtyOrig,
// then its track file (whichTrack). Serves both the first load of a session
// and every reload (after FreeGlobals2) before an analysis menu is shown.
// Failures end at the recovery point. Loads nothing yet: the readers of the
// two files are wired in here.
void LoadSession();
// Before an analysis menu is shown: when an analysis changed the data
// (dirtyOrig 1), frees the session arrays (FreeGlobals2) and loads again.
void ReloadWhenDirty();
