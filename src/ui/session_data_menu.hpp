// The session-data menu ("DATA FOR SESSION"): how a new session, whose
// track file is still empty, gets its formatted data: by importing raw data
// (the wizard), by using another session's formatted data as it is, or by
// merging the formatted data of two sessions. Deriving a modified data set
// from another session is not in this build yet: that answer says so and
// shows the menu again.
//
// Session names typed here keep their first 31 characters (the main menu
// keeps 21); the file looked for is that name + "Formda.txt". A session that
// uses another session's data as it is has no formatted-data file of its own,
// so it cannot be named as a source here.
#pragma once

// Returns 0 when the session has formatted data (whichFormda names it and
// the short track file has been written), 1 when the user went back to the
// main menu. A name whose file does not open shows the menu again.
int SetFormda();
