// The dialogue that derives this session's data from another session's data
// (the session-data menu, "use formatted data from another session",
// "modified"): it loads the other session's data and track, asks what to keep
// and how to transform the communities, and hands the answers to
// ApplyDerivation (session/derivation.hpp), which writes
// sessionName + "Formda.txt".
//
// Conventions: typed positions and unit numbers are 1-based; the plan's
// lists are 0-based.
#pragma once

#include <string>

// The other session's name (at most 31 characters), set by the session-data
// menu before PickSomeFormda; its track file is tempSession + "Trk.txt".
extern std::string tempSession;

// On entry whichFormda names the other session's file. On return the new
// file exists and whichFormda names it; the other session's files are only read.
void PickSomeFormda();

// The same for formatted data of the coded layout (traits as two-character
// codes, loaded with OpenFormda_OLD; a file of another layout is recovery
// code 2): populations in the prompts, the kept traits' code pairs cut,
// "Pool identical populations for the traits? y/n " pools identical code
// strings (CheckData_OLD), and the coded layout is written.
void PickSomeFormda_OLD();

// Joins n communities into n / 2 units: *nUnits = n / 2, unitOf[c] the unit
// (1-based) of community c, labels[0..n/2-1] the unit labels (at most 4
// characters; rows of kGroupLabelLength + 1).
void SettingNewReleves(int n, int* nUnits, int* unitOf, char** labels);
