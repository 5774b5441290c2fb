// The data steps of the raw-data wizard, without its dialogue: the session's
// matrices built from the values of a raw file in the layout the user
// answered, the phylogeny F (a lower half mirrored, distances normalised by
// their maximum), and the checks of the values read.
//
// Conventions: `values` are a raw file's values in file order, as the
// raw-matrix reader (session/raw_matrix_reader.hpp) returns them, exactly as
// many as the layout takes (fewer is a programming error:
// std::invalid_argument). The matrices returned are 0-based: B OTUs by
// traits, W OTUs by communities, E communities by variables, F OTUs by OTUs.
// -999 is the missing value: copied as it is, never divided, compared with
// nothing. A check that refuses a value names the file and the value's line
// (RefuseRawValue: recovery code 2).
#pragma once

#include <span>
#include <string>
#include <vector>

#include "base/arrays.hpp"
#include "session/raw_matrix_reader.hpp"

// How B stands in its file.
enum class TraitLayout {
  kTraitsAsRows = 1,  // one line per trait, one value per OTU
  kOTUsAsRows = 2,    // one line per OTU, one value per trait
};

// How W stands in its file.
enum class CommunityLayout {
  kCommunitiesAsRows = 1,     // one line per community, one value per OTU
  kCommunitiesAsColumns = 2,  // one line per OTU, one value per community
  kVector = 3,                // for each community in turn, the values of its own OTUs
};

// How E stands in its file.
enum class EnvironmentLayout {
  kByCommunities,  // one line per community, one value per variable
  kByVariables,    // one line per variable, one value per community
};

// The forms of F offered by the wizard.
enum class PhylogenyForm {
  kFullDistances = 1,     // n x n distances, row by row
  kFullSimilarities = 2,  // n x n similarities in 0-1, row by row
  kLowerSimilarities = 3, // the lower half with the diagonal, row by row: 1, 2, ..., n values
};

// A rows x cols matrix from rows * cols values in file order: row by row
// when `fileRowsAreColumns` is false, column by column (the file holds the
// transpose) when it is true.
OwnedMatrix<float> MatrixFromFile(const std::vector<float>& values, int rows, int cols, bool fileRowsAreColumns);

// B, OTUs by traits.
OwnedMatrix<float> TraitsFromFile(const std::vector<float>& values, int otus, int traits, TraitLayout layout);

// The number of values of W in the vector layout: the sum of the positive
// numbers of OTUs per community.
long long VectorLayoutValueCount(std::span<const int> otusPerCommunity);

// W, OTUs by communities. In the vector layout community c takes, in turn,
// the next otusPerCommunity[c] OTUs with the next as many values (a count
// below 1 takes none); every other entry is 0. The other layouts ignore
// otusPerCommunity. In the vector layout the counts must not add up to more
// than the OTUs nor the values.
OwnedMatrix<float> CommunitiesFromFile(const std::vector<float>& values, int otus, int communities,
                                       CommunityLayout layout, std::span<const int> otusPerCommunity = {});

// E, communities by variables.
OwnedMatrix<float> EnvironmentFromFile(const std::vector<float>& values, int communities, int variables,
                                       EnvironmentLayout layout);

// The symmetric n x n matrix whose lower half with the diagonal is
// `lowerByRows` (row i holds i + 1 values), mirrored above the diagonal.
OwnedMatrix<double> SymmetricFromLowerHalf(const std::vector<double>& lowerByRows, int n);

// Divides every value of the n x n distance matrix D that is not missing by
// the largest value of its upper half with the diagonal, when that largest
// value exceeds 1 (Dnorm = D / Dmax). Returns whether it did.
bool NormaliseByMaximum(double** D, int n);

// F as the session keeps it.
struct PhylogenyMatrix {
  OwnedMatrix<double> F;     // OTUs by OTUs
  int matrixType = 0;        // the session's phylogenyMatrixType: 1 similarities, 3 distances
  bool normalised = false;   // distances divided by their maximum
};
PhylogenyMatrix PhylogenyFromFile(const std::vector<double>& values, int otus, PhylogenyForm form);

// F of the older importers, which keep similarities whatever the form: the
// next values of `file` (n x n, or the lower half with the diagonal for
// form 3, mirrored); distances become 1 - d / the greatest distance on or
// above the diagonal (-999 stays missing). The values are first checked and
// their one-sided -999 filled as CheckPhylogenyPairs does. Distances all 0 there are
// refused naming the file (recovery code 2): there is nothing to divide by.
OwnedMatrix<double> PhylogenySimilaritiesFromFile(RawDataFile& file, int otus, PhylogenyForm form);

// ---- kinds of ecosystem variables ---------------------------------------------

// The kinds of variables E holds (the session's flags temEnvBin, temEnvQual,
// temEnvQuant).
struct EnvironmentKinds {
  bool binary = false;
  bool qualitative = false;
  bool quantitative = false;
  // Adds the kinds of variables of these types: 1 binary, 2 nominal
  // (qualitative), any other (interval, ratio or ordinal) quantitative.
  void Add(std::span<const int> types);
  int Count() const { return int{binary} + int{qualitative} + int{quantitative}; }
};

// The type every variable takes under a kind of E (optEnvVarType) of one
// type only: 3 (quantitative) for kinds 1 and 2, 2 (nominal) for kind 3, 1
// (binary) for kind 4.
int VariableTypeOfKind(int kind);

// The kind of an E said to hold several types (kind 5) whose variables turn
// out to be of one kind: 3 when qualitative, else 2 when quantitative, else
// 4 when binary; `kind` when none.
int UnmixedKind(const EnvironmentKinds& kinds, int kind);

// ---- checks -------------------------------------------------------------------

// Every value of B (otus x traits) agrees with the type of its trait: 0 or 1
// for a binary trait (type 1), a whole number for a nominal or ordinal one
// (types 2 and 4). The first value in file order (`layout`, `lines` of the
// read) that does not is refused, naming the trait by its label.
void CheckTraitValues(const std::string& file, const ValueLines& lines, TraitLayout layout, float** B, int otus,
                      int traits, const int* types, char** labels);

// A full matrix of distances (n x n, row by row) holds no negative value and
// is symmetric within 1e-6 of its largest value. The first value in file
// order that breaks the rule is refused (of an unequal pair, the one below
// the diagonal).
void CheckDistances(const std::string& file, const ValueLines& lines, std::size_t n, const std::vector<double>& d);

// The values of F as read (`form`: n x n row by row, or the lower half with
// the diagonal), before they become the session's F:
// - of a pair (i, j), (j, i) of a full form with -999 on one side only, the
//   present value is taken on both sides: F is symmetric, so the missing
//   side is known. Returns the number of values so filled (0 for the half);
// - the diagonal must be 0 for distances, and for similarities the largest
//   value of the matrix, within 1e-6 of the largest value: the first other
//   value (-999 included) is refused, "%g on the diagonal (row %zu, column
//   %zu): the distance of an OTU to itself is 0." or "...: the similarity of
//   an OTU to itself is the largest of the matrix, %g.".
// Call after CheckDistances for distances (which skips -999 sides).
std::size_t CheckPhylogenyPairs(const std::string& file, const ValueLines& lines, std::size_t n, PhylogenyForm form,
                                std::vector<double>& values);

// W holds no negative value; the first in file order is refused.
void CheckQuantities(const std::string& file, const ValueLines& lines, const std::vector<float>& values);

// The communities (0-based) of W (otus x communities) whose values are all 0
// or missing.
std::vector<int> CommunitiesWithoutRecords(float** W, int otus, int communities);

// The communities (0-based) of E (communities x variables) whose values are
// all missing.
std::vector<int> CommunitiesAllMissing(float** E, int communities, int variables);
