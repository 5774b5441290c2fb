// The handlers and dialogs of the environmental-structures menu: resemblance
// between communities from the ecosystem variables and the ranking of those
// variables; and the settings dialogs the menu's analyses ask.
#pragma once

// R: whichEnvPrinda, whichEnvRese; hasEnvRese 1, hasEnvScores 0; the settings,
// EnvRese, the track saved, "\n\nResults on file %s%s\n".
void IFEnvRese();
// O: ordination of the communities on the environmental resemblances;
// hasEnvScores 1, the track saved.
void IFEnvOrdination();
// U: cluster analysis on the environmental resemblances; nothing recorded,
// the track not saved.
void IFEnvCluster();
// K: the ranking of the ecosystem variables by criterion optEnvStruct
// (criterion 2 reads the community resemblances chosen by reseTypeERank,
// criterion 4 the ordination scores); hasEnvRank 1, printOrdScores 'y',
// dirtyOrig 1, the track saved.
void IFEnvRank();

// envVecTrOpt when E is quantitative without a nominal variable (else 0), the
// report mode of whichEnvPrinda, printNRese and printReseFree.
void SettingsEnvRese();
// The vector transformation 0-6 within `first` or `second` objects, written
// through option and returned.
int SettingsVectorTransf(int* option, const char* first, const char* second);
// clusMeth 1-4.
void SettingsEnvCluster();
// optEnvStruct: criteria 2, 3, 4 only when community resemblances, two
// groups, ordination scores exist; criterion 2 then asks reseTypeERank.
void SettingsEnvRank();
