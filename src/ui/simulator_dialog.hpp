// The community assembly simulator's console entry (main-menu letter A,
// outside any session): the dialogue that fills a SimulatorSettings
// (simulator/settings.hpp) and the session globals the functional-analysis
// settings dialog and the reports use, then the run (simulator/run.hpp).
//
// Input files are read whole as soon as their name opens, one matrix per
// file, by the rules of the raw data files (session/raw_matrix_reader.hpp):
// every token wholly a finite number of the element type, nothing after the
// last value needed but separators (the layout in lines is free) and the
// caption line that the simulator writes after its own matrices, so that
// they read back (RawDataFile::ExpectCaptionAndEnd); then -999
// is refused (the simulator takes complete data), and a correlation matrix
// must be symmetric and pass a Cholesky factorisation. A refused file asks for its name again ("Enter
// data file name: ").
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

class RawDataFile;

// Reads a rows x cols matrix (row after row) of the simulator from `file`
// into `matrix` (allocated here, once the values are read), as said above.
// A file too short for the values by its size, a token that is not a
// number, a value beyond the element type, a token after the last value or
// a -999 ("\nFile %s, line %zu: -999 (row %llu, column %llu): the simulator
// takes complete data, with no missing value.\n") raise code 2 after the
// raw reader's message and "\nfile %s " (the bell on stdout). A correlation
// matrix that is not one: "\ncholdc failed" on stdout, "Matrix in file %s is
// not a positive definite correlation matrix.\n" on stderr, false. Extents
// beyond int are code 1.
template <class T>
bool ReadSimulatorMatrix(RawDataFile& file, long long rows, long long cols, OwnedMatrix<T>& matrix,
                         bool correlation);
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
// False when the run, its mode known, would pass the ceiling of a whole run
// (kMaxSimulatorRunValues): the refusal is on the screen and nothing more is
// asked.
bool SimulatorDialogue(SimulatorSettings& settings, SimulatorSessionArrays& arrays);
