// The dissimilarity between communities from their ecosystem variables, one
// routine for every analysis that needs it.
#pragma once

#include <vector>

#include "base/analysis_options.hpp"
#include "base/arrays.hpp"
#include "resemblance/distances.hpp"

// The dissimilarity between communities from their ecosystem variables, by
// the kind of the variables (optEnvVarType):
//   quantitative in the same units (1): Euclidean distance;
//   quantitative in different units (2), binary (4), or several types (5)
//   without a nominal variable: the columns standardised in place (CorrAdj),
//   then the Euclidean distance;
//   otherwise (qualitative, or several types with a nominal one): the Gower
//   similarity over `types` with the double-absence option, turned into
//   dissimilarity 1 - s.
// The Euclidean distance skips -999 (EucliDistMV) unless `plainEuclidean`
// asks for the plain one. X is n communities by p variables; D receives the
// whole n x n matrix as the routines fill it.
struct EcosystemRule {
  EcosystemKind kind = EcosystemKind::kQuantitativeSameUnits;
  bool hasNominal = false;     // temEnvQual
  int doubleAbsence = 1;       // countDoubleAbsence
  bool plainEuclidean = false;
};
void EcosystemDissimilarity(int n, int p, float** X, int* types, float** D, const EcosystemRule& rule);
void EcosystemDissimilarity(int n, int p, float** X, int* types, double** D, const EcosystemRule& rule);
void EcosystemDissimilarity(int n, int p, double** X, int* types, double** D, const EcosystemRule& rule);

// EcosystemDissimilarity over the rows that count: every row index in
// `leftOut` (ascending, each once) takes no part in the rule, so the
// standardisation (centring and scaling), Gower's ranges and ordinal ranks
// are those of the other rows alone, and their rows of X and their D are
// what EcosystemDissimilarity gives on the data without the rows left out.
// A row left out gets -999 in X and in D at every pair but its own (0).
// With nothing left out it is EcosystemDissimilarity itself.
void EcosystemDissimilarityOver(int n, int p, float** X, int* types, float** D, const EcosystemRule& rule,
                                const std::vector<int>& leftOut);
void EcosystemDissimilarityOver(int n, int p, float** X, int* types, double** D, const EcosystemRule& rule,
                                const std::vector<int>& leftOut);
void EcosystemDissimilarityOver(int n, int p, double** X, int* types, double** D, const EcosystemRule& rule,
                                const std::vector<int>& leftOut);

// Whether the rule takes the variables as they are (quantitative in the same
// units, the Euclidean distance): a pair's distance then reads its two rows
// alone, so that over some rows X's rows and D's pairs are those over all.
bool EcosystemTakenAsIs(const EcosystemRule& rule);
// Whether the rule standardises the columns before the Euclidean distance:
// then, as where it takes them as they are, EcosystemVariablesOver forms X
// without any block of D.
bool StandardisesEcosystem(const EcosystemRule& rule);

// The storage EcosystemDissimilarityOver works in, kept by a caller that
// forms it over one set of rows after another: once grown (D's block to
// n x n the first time) it allocates nothing more.
template <class TE, class TD>
struct EcosystemOverWork {
  std::vector<char> out;
  std::vector<int> rows;   // the rows that count
  std::vector<TE*> kept;   // their rows of X, worked on in place
  OwnedMatrix<TD> block;   // their D
  // X transposed, for the Euclidean distance of rows without -999 formed
  // for several pairs side by side (float variables); for double variables
  // the same from the columns RowDistances keeps.
  OwnedMatrix<TE> transposed;
  RowDistances pairs;
};
// EcosystemDissimilarityOver in the caller's storage, the same values.
void EcosystemDissimilarityOver(int n, int p, float** X, int* types, float** D, const EcosystemRule& rule,
                                const std::vector<int>& leftOut, EcosystemOverWork<float, float>& work);
void EcosystemDissimilarityOver(int n, int p, float** X, int* types, double** D, const EcosystemRule& rule,
                                const std::vector<int>& leftOut, EcosystemOverWork<float, double>& work);
void EcosystemDissimilarityOver(int n, int p, double** X, int* types, double** D, const EcosystemRule& rule,
                                const std::vector<int>& leftOut, EcosystemOverWork<double, double>& work);
// X alone as EcosystemDissimilarityOver leaves it, without forming D where
// the rule allows: the columns standardised over the rows that count, or
// taken as they are; the rows left out -999. Under Gower's rule, whose
// ordinal ranks come with the similarities, D is formed in work's block.
void EcosystemVariablesOver(int n, int p, float** X, int* types, const EcosystemRule& rule,
                            const std::vector<int>& leftOut, EcosystemOverWork<float, float>& work);
void EcosystemVariablesOver(int n, int p, float** X, int* types, const EcosystemRule& rule,
                            const std::vector<int>& leftOut, EcosystemOverWork<float, double>& work);
void EcosystemVariablesOver(int n, int p, double** X, int* types, const EcosystemRule& rule,
                            const std::vector<int>& leftOut, EcosystemOverWork<double, double>& work);
