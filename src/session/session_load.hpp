// Loading a session from its files: the formatted data (whichFormda) and then
// the track file (whichTrack), as a session is entered and as it is reloaded
// after an analysis has changed the session arrays (dirtyOrig).
#pragma once

// Releases any data set loaded (FreeGlobals2), then OpenFormda(1) and
// ReadTrack(). Failures end at the recovery point: code 4 for a file that
// cannot be opened, code 2 for one that cannot be read.
void LoadSessionFiles();

// The reload before the community-structures menu is shown: when dirtyOrig
// is set, LoadSessionFiles, so that the next analysis starts from the data
// and options on disk. Returns true when it reloaded.
bool ReloadSessionIfDirty();
