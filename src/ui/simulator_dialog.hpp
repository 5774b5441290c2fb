// The community assembly simulator's console entry (main-menu letter A,
// outside any session): the dialogue that fills a SimulatorSettings
// (simulator/settings.hpp) and the session globals the functional-analysis
// settings dialog and the reports use, then the run (simulator/run.hpp).
//
// Input files are read whole as soon as their name opens (one matrix per
// file, checked: size, finite values other than -999, and for correlation
// matrices symmetry and a successful Cholesky factorisation); a refused file
// asks for its name again ("Enter data file name: ").
//
// The simulator stands in for a session: it allocates the trait arrays that
// SettingsHierarchy fills (chtype, chLabel, weight, nchor, partition_OTUs,
// nGrPoly) and releases them, with the per-run arrays of that dialog, when
// the run ends or a recovery code leaves it. Before the dialog it clears the
// session flags a session may have left (hasTraitGroups, temEnvQual,
// hasPhylogeny). The files are written in the current folder; a file that
// cannot be opened or written reaches the main-level recovery point.
#pragma once

#include <string>

#include "base/arrays.hpp"
#include "simulator/settings.hpp"

// Asks "Enter data file name: " until a file opens and holds a good rows x
// cols matrix (checked as described above); returns the name, the matrix in
// `matrix` (float or double). A matrix too large for an int extent is code 1.
template <class T>
std::string AskMatrixFile(long long rows, long long cols, bool correlation, OwnedMatrix<T>& matrix);
// "Input is a %d OTUs x %d traits matrix (t) or a trait x traits correlation
// matrix (c)? t/c " and the file of the answer: true for a trait matrix (t),
// read into `data`; false for a correlation matrix (c), read into
// `correlation`. `name` receives the file name.
template <class T>
bool AskTraitFile(int otus, int traits, std::string& name, OwnedMatrix<T>& data, OwnedMatrix<T>& correlation);

void IFAssemblyRulesSimulation_EnvFeedback_TypeI_II_Error();

// The session arrays the simulator stands in for: Allocate makes them for
// the run's OTUs and traits; the destructor releases them and the per-run
// arrays of the settings dialog.
class SimulatorSessionArrays {
 public:
  SimulatorSessionArrays() = default;
  ~SimulatorSessionArrays();
  SimulatorSessionArrays(const SimulatorSessionArrays&) = delete;
  SimulatorSessionArrays& operator=(const SimulatorSessionArrays&) = delete;
  void Allocate(int otus, int traits);
};

// The dialogue alone: prompts 1 to 15, the session arrays, then the mode's
// questions; leaves the answers in `settings` (seed and digits included) and
// in the session globals the settings dialog sets. Exposed for the tests.
void SimulatorDialogue(SimulatorSettings& settings, SimulatorSessionArrays& arrays);
