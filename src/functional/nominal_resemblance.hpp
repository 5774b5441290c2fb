// Resemblance between the communities of community-by-type tables (or
// between types, for the callers that pass types as rows), by one of ten
// functions (rese_optInfo, option - 1), level by level of the trait
// hierarchy, crisp or fuzzy; the Neighbours members compute only the pairs of
// communities a fixed step apart in the community order.
//
//   1 information divergence within rows     6 squared Euclidean distance / d1
//   2 the same minus the divergence of the   7 the same on rows divided by
//     totals (mutual information)              their totals
//   3 cross product / d1                     8 absolute value function
//   4 centred cross product: 3 minus         9 the same on rows divided by
//     marg_i marg_j / d2                       their totals
//   5 correlation from 4 (in R2)            10 squared chord distance (in R2)
//
// Conventions: X is n rows by m columns (float), 0-based; options 7 and 9
// divide its rows in place by the totals marg (n x 1, as the caller computed
// them; a total of 0 divides by 1). R and R2 are n x n; only the upper
// triangle is written (with the diagonal for options 2 to 5 and 10, without
// it for 6 to 9). Options 5 and 10 leave their result in R2 (R then holds
// the scaled cross products); option 2 keeps the divergence of the totals in
// R2. A divisor d1 or d2 of 0 is taken as 1. Any other option value computes
// nothing. The Neighbours members write the cells (i, i + step) and, for the
// cross-product options, every diagonal cell scaled as the full member
// scales it, so that both agree on every cell they write.
#pragma once

#include <vector>

#include "base/analysis_options.hpp"
#include "functional/fuzzy_sets.hpp"

// The session values the per-level computation follows.
struct NominalReseSettings {
  CommunityResemblanceOption option = CommunityResemblanceOption::kEuclidean;  // rese_opt
  FuzzySettings fuzzy;                                 // fuzzy, fuzziness, isHierarchical, countDoubleAbsence
  OtuPooling pooling = OtuPooling::kMonothetic;        // poolCSTopt: the divisors of ReseNeighbours
};

// The traits that define the types, in the order of priority (after Reorder).
struct TraitCodingView {
  int nTraits = 0;         // nch: also the number of levels
  int* states = nullptr;   // onsta
  int* types = nullptr;    // chtype
  float* ranges = nullptr; // chrange
  float* weights = nullptr;// weight
};

// flag (option 2): nonzero when R2 already holds the divergence of the totals.
void NominalRese(int n, int m, float** X, double** R, double** R2, float** marg, double d1, double d2, int flag,
                 CommunityResemblanceOption option);
void NominalReseNeighbours(int n, int m, float** X, double** R, double** R2, float** marg, double d1, double d2,
                           int flag, CommunityResemblanceOption option, int step);

// For every pair i <= j (the Neighbours member: the pairs (i, i + step)):
// rows i and j of X adjusted together by PairwiseFuzzyAdj over S (nTypes x
// nTypes), then NominalRese of the two rows with the unadjusted totals marg;
// R[i][j] and R2[i][j] take the pair's cell (0, 1). X is not changed.
void PairFuzzyRese(int nComm, int nTypes, float** X, double** R, double** R2, float** marg, double d1, double d2,
                   double** S, int flag, CommunityResemblanceOption option);
void PairFuzzyReseNeighbours(int nComm, int nTypes, float** X, double** R, double** R2, float** marg, double d1,
                             double d2, double** S, int flag, CommunityResemblanceOption option, int step);

// The divisors of the levels: d1[L] = the product of the numbers of states of
// the L lowest-priority traits (1 at level 1), d2 = the product over every
// trait; a factor of 0 counts as 1.
struct ReseDivisors {
  std::vector<double> d1;
  double d2 = 1;
};
ReseDivisors LevelDivisors(int nch, const int* onsta);

// The resemblance of every level of the hierarchy (levelCodes, rcst and
// tables as functional/trait_hierarchy.hpp holds them; nLevels = nch): the
// fuzzy similarities S[L] (rcst[L] x rcst[L], allocated by the caller) with
// the fuzzy modes global and pairwise, sharpened when fuzziness < 1; the
// tables adjusted in place with the global mode; marg[i][0] = the total of
// community i at level 1; then R[L] and R2[L] (nComm x nComm) of every level,
// or of level 1 only when not hierarchical. With option 2, levels after the
// first reuse the divergence of the totals held in R2[0].
void Rese(int nComm, char*** levelCodes, const int* rcst, double*** S, float*** tables, float** marg, double*** R,
          double*** R2, const NominalReseSettings& settings, const TraitCodingView& traits);
// The same on the pairs (i, i + step); with polythetic pooling the divisors
// are d1 = 1 at every level and d2 = rcst[0].
void ReseNeighbours(int nComm, char*** levelCodes, const int* rcst, double*** S, float*** tables, float** marg,
                    double*** R, double*** R2, const NominalReseSettings& settings, const TraitCodingView& traits,
                    int step);
