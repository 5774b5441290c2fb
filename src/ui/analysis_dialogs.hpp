// The two analyses of the community-structures menu and their settings
// dialogs: "H" functional analysis (IFHierarchicalAccum, SettingsHierarchy)
// and "K" ranking traits (IFChOrderSearch, SettingsChRank).
//
// The dialogs ask every option in a fixed order and leave the answers in the
// session state (session/globals.hpp); the analyses read them from there.
// `optmain` tells the functional analysis ('H', also the simulator) from the
// trait ranking ('K'); the session-menu letter `optmain1` 'P' selects the
// population branch of the ranking, which no accepted letter reaches.
// Arrays are 0-based; OTU groups are any int labels, counted with
// CountGroupsNew. Per-run arrays built by a dialog (nestingMembershipOTUs,
// partition_OTUs_Phyl) are released by the handler when its run ends.
#pragma once

#include <string>

// "H": names the report and hierarchy files, clears the result flags, runs
// SettingsHierarchy and the analysis, rewrites the track file and says where
// the results are.
void IFHierarchicalAccum();
// "K": runs SettingsChRank and the routine of the chosen criterion.
void IFChOrderSearch();
// The same with the given search routines (the menu gives DefaultRankingRoutines()).
struct RankingRoutines;
void IFChOrderSearch(const RankingRoutines& routines);

// The functional-analysis settings ("FUNCTIONAL ANALYSIS SETTINGS").
void SettingsHierarchy();
// The same settings for the assembly simulator's tests, which always take W
// at unit total in each community: the question about W says so before it
// is asked (its answer is read and not used, W stays at unit totals).
void SettingsHierarchyForSimulator();
// The trait-ranking settings ("CHARACTER RANKING SETTINGS").
void SettingsChRank();
// The older form of the ranking settings (fewer criteria, subset sizes up to
// nch); called by no routine.
void SettingsChRank_OLD();
// The resemblance function for the objects of whichObj ('r' communities,
// 'c' types), and the printouts for handlers other than "H" and "K".
void SettingsRese();
// "Resemblance function option:" into *option: 6, 8 (not listed) or 10.
void SettingReseFunction(int* option);
// prindaMode = "w" or "a": asked when the file volumeName + name exists as
// a regular file ("a" without asking during a macro replay), "w" when it
// does not or is something else (a FIFO, a device, a folder), which is
// never opened to be read.
void GetPrindaMode(const char* name);
// "%s of communities(R) or PFTs(C)? "; sets and returns whichObj.
int SettingWhichObj(const char* what);
// Clears the progress line, prints `format` (two "%s": volumeName and
// `file`) and waits for the user unless a macro is replayed.
void AnnounceResults(const char* format, const std::string& file);
// The wait after a handler's message: none while a macro is replayed.
void WaitUnlessReplaying();
