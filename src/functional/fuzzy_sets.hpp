// Fuzzy sets of types: the similarity between the types of every level of
// the trait hierarchy (the Gower index over the traits their codes hold),
// sharpened by a degree of fuzziness f, and the redistribution of each
// community's performances over similar types, keeping the community's
// total: over every type (global adjustment), or for a pair of communities
// over the types present in either (pairwise adjustment).
//
// Conventions: 0-based row-pointer matrices. S is nTypes x nTypes (both
// triangles, 1 on the diagonal). Tables X are nComm rows of nTypes float
// values (functional/trait_hierarchy.hpp), adjusted in place. A row whose
// redistributed values sum to 0 (an empty community) is left as it is.
// Precision: the exponent 1/f is a float; a cell is rounded to float before
// it is raised by the double power function. The adjustments form products
// and sums in double and store floats, except where noted.
#pragma once

#include <vector>

#include "base/analysis_options.hpp"
#include "base/arrays.hpp"
#include "functional/trait_hierarchy.hpp"

// The fuzzy settings of the session.
struct FuzzySettings {
  FuzzyMode mode = FuzzyMode::kCrisp;  // fuzzy
  float fuzziness = 1;                 // fuzziness: f < 1 sharpens the similarities
  bool hierarchical = true;            // isHierarchical: false keeps to level 1
  bool doubleAbsence = true;           // countDoubleAbsence, the Gower option
};

// S[L] (rcst[L] x rcst[L], allocated by the caller) = the Gower similarity
// between the types of level L over the nLevels - L traits of their codes.
void FuzzySets(int nLevels, char*** levelCodes, const int* rcst, double*** S, int* chtype, float* chrange,
               float* weight, int doubleAbsence);

// Every cell s of S: s^(1/f) when f > 0; when f <= 0, 1 where s >= 1 and 0
// elsewhere. FuzzinessDegree does this for every level, and nothing when
// f >= 1.
template <class T>
void FuzzinessDegree_i(int n, T** S, float f);
void FuzzinessDegreeAnyMatrix(int n, int m, double** S, float f);
void FuzzinessDegree(int nLevels, const int* rcst, double*** S, float f);

// Each row x of X: y[t] = sum_u x[u] S[t][u], then x[t] = y[t] sumX / sumY.
void FuzzyAdj_i(int nComm, int nTypes, float** X, double** S);
// FuzzyAdj_i on the table of every level (only level 1 when not hierarchical).
void FuzzyAdj(int nLevels, int nComm, const int* rcst, float*** tables, double*** S, bool hierarchical);
// Y (nComm x nGroups) = each row of X (nComm x nTypes) redistributed over the
// groups by U (nTypes x nGroups, the belonging of the types): products in
// float, sums in double, the row total kept; a row with sumY 0 gives zeros.
void FuzzyAdjAnyMatrix(int nComm, int nTypes, int nGroups, float** X, float** Y, float** U);

// The two rows of pair (2 x nTypes) adjusted in turn over the types present
// (> 0) in either row; the types present in neither become 0. The float
// member forms each product in float and sums in double. The second form
// uses the caller's scratch y (nTypes doubles) and allocates nothing.
template <class T>
void PairwiseFuzzyAdj(int nTypes, float** pair, T** S);
template <class T>
void PairwiseFuzzyAdj(int nTypes, float** pair, T** S, double* y);

// The type similarities of every level of a hierarchy (FuzzySets), sharpened
// by FuzzinessDegree when the fuzziness is below 1; held with the row views
// the adjustments take.
class TypeSimilarities {
 public:
  TypeSimilarities(TraitHierarchy& th, int* chtype, float* chrange, float* weight, int doubleAbsence,
                   float fuzziness);
  double*** get() { return views_.data(); }
  double** operator[](int L) const { return views_[static_cast<std::size_t>(L)]; }

 private:
  std::vector<OwnedMatrix<double>> S_;
  std::vector<double**> views_;
};
