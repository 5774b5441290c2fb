// Settings dialogs of the further community analyses (ordination, clustering,
// structure evaluation, profile, histogram and scatter charts, export): each
// asks on `out`, reads through the validated console input, and leaves its
// answers in the session state (globals.hpp) for the handler that runs the
// analysis.
//
// Conventions: option lists offer exactly what they accept; a refused
// option shows the list again. Labels are typed as one whole word and
// compared with the full labels; an unknown one prints "\nError!! Enter
// again. \n" on stderr and is asked again. whichAxis, whichEnv, whichChar
// and whichGrScatter are 0-based (whichGrScatter 2147483647: all groups);
// whichCstGr and relPair are 1-based (whichCstGr 0: all PFT groups).
#pragma once

#include "groups/analysis_questions.hpp"

// Session adapters of the analysis questions (groups/analysis_questions.hpp).
// SessionResemblanceUse: rese_opt, hasProbN, adjacentRelOpt, fuzzy, nch,
// poolCSTopt and isHierarchical.
ResemblanceUse SessionResemblanceUse();
int SettingsVegOrdination(int* selector);
void SettingsCoherence(int* axisCounts, int* components);

// printOrdScores and, unless fuzzy is 2, printOrdCorrelations ('y'/'n');
// `descriptors` names what the scores are correlated with.
void SettingsOrdOutput(const char* descriptors);
// whichObj, and for communities the level (whichLevelRel) and reseTypeClus;
// clusMeth. Objects without resemblances: a message on stdout with the bell.
void SettingsVegCluster();
// roFrom (6, 7, 8 from the community menu; 10 from the environmental one,
// optmain1 'E'), sqRoOpt 0, whichLevelRel, whichScale and the bounds.
void SettingsProfile();
// The vertical scale alone: whichScale, minRoFix and maxRoFix.
void SettingsProfileScale();
// The level 1..*levels of a ranking file (the environmental profile), written
// through levels.
void SettingsEnvProfile(int* levels);
// whichLevelHist, ndFrom and, for a pair, relPair.
void SettingsHistogram();
// scoreOpt: 1 ordination, 2 concentration analysis.
void SettingsWhichScatter();
// whichAxis, whichLevel (0 or 1 per level), plotType, the labels and the
// community group of a scatter diagram. whichAxis and whichLevel are
// allocated here when the caller has not (2 and nch entries).
void SettingsScatter();
// cohe, and what the chosen function needs (relSelect and groupDissMeth,
// whichLevelRel, reseTypeEv).
void SettingsEvaluation();
// relSelect by groups of the current community partition; returns the
// number of groups taken (at least 2 when some groups are chosen).
int SelectGroups();
// The export format (1 Tarvix, 2 Kepra), written through `format` and returned.
int SettingsExportData(int* format);
// The two partition dialogs, then printSpp ('y' when nSpp > 0).
void SettingsTable();
