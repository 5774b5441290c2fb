// The console edge of the trait-based analyses: their parameterless entry
// points, which fill the analysis's settings record and the view of the
// session's data set from the session state, run the analysis, and write
// back into the session what the run implies for it.
#pragma once

#include <string>
#include <vector>

#include "base/analysis_options.hpp"
#include "functional/community_data.hpp"
#include "resemblance/ecosystem_dissimilarity.hpp"
#include "session/owned_arrays.hpp"

struct FunctionalSettings;  // functional/scaling_up.hpp

// The view of the session's data set (session/globals.hpp), as it stands.
CommunityDataView SessionDataView();
// The first n labels of a label list of the session (fewer when it holds fewer).
std::vector<std::string> SessionLabels(const OwnedMatrix<char>& labels, int n);
// The group labels of the current community partition.
std::vector<std::string> CurrentGroupLabels();
// The ecosystem dissimilarity rule of the session: optEnvVarType, temEnvQual,
// countDoubleAbsence.
EcosystemRule SessionEcosystemRule();
// sDigits and maxColsPrint.
PrintPreferences SessionPrintPreferences();
// The options the trait-based analyses share, as the settings dialogs leave
// them: the one place that reads them from the session.
TraitOptions SessionTraitOptions();
// The functional analysis's settings as SettingsHierarchy leaves them.
FunctionalSettings SessionFunctionalSettings();
// The counts of types per level a procedure returned, kept in the session
// (rcst) as far as both reach.
void StoreTypeCounts(const std::vector<int>& counts);

// The functional analysis of the session (menu H). Before it runs, the
// session records the settings a functional analysis implies for a later
// trait ranking and joint test: criterion 9 (opt_struct), unit totals for
// TCAP, the numbers of types and of traits examined, the random-data file
// (session name + "RDa.txt"), 100 subsets kept, and the refreshed ranges of
// the quantitative traits.
void PFTs_ScalingUp();

// The trait-average scaling-up of the session (traitBasedOpt 2). It records
// criterion 9, the permutation tests of the final correlations, unit totals
// for TCAP, no covariable, the number of types (nGrPoly[0]) and the number of
// traits of weight > 0 examined by a later trait ranking, and leaves rcst[0]
// to the caller. FrequencyTraitsScalingUp_Old records nothing.
void FrequencyTraitsScalingUp();
void FrequencyTraitsScalingUp_Old();

// The hierarchy-tables file of the plain composition (traitBasedOpt 3): one
// block of the OTUs by communities (cadat); rcst[0] becomes tcst.
void WritePlainCompositionTables();

// The community resemblance procedures and the exports on the session: the
// settings from the option globals and file names the handlers set, the type
// counts read back into rcst, EnvRese's result into rese[0].
void Resemblance();
void ResemblanceNonHier();
void ResemblanceCst();
void EnvRese();
void PrintKepraFormat(int level);
void PrintTarvixFormat(int level);
void PrintMatrixFormat(int level);
void PrintReseRowFormat(double** R);
