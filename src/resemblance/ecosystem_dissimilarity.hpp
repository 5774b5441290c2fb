// The dissimilarity between communities from their ecosystem variables, one
// routine for every analysis that needs it.
#pragma once

#include <vector>

#include "base/analysis_options.hpp"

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
