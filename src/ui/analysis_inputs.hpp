// The console edge of the trait-based analyses: their parameterless entry
// points, which fill the analysis's settings record and the view of the
// session's data set from the session state, run the analysis, and write
// back into the session what the run implies for it.
#pragma once

#include "functional/community_data.hpp"

struct FunctionalSettings;  // functional/scaling_up.hpp

// The view of the session's data set (session/globals.hpp), as it stands.
CommunityDataView SessionDataView();
// sDigits and maxColsPrint.
PrintPreferences SessionPrintPreferences();
// The functional analysis's settings as SettingsHierarchy leaves them.
FunctionalSettings SessionFunctionalSettings();

// The functional analysis of the session (menu H). Before it runs, the
// session records the settings a functional analysis implies for a later
// trait ranking and joint test: criterion 9 (opt_struct), unit totals for
// TCAP, the numbers of types and of traits examined, the random-data file
// (session name + "RDa.txt"), 100 subsets kept, and the refreshed ranges of
// the quantitative traits.
void PFTs_ScalingUp();
