// Temporary until the functional analysis lands: the few routines of the
// trait-based scaling-up (and one data check of the wizard) that the trait
// ranking needs and that are not in the main line yet. Each has the shape the
// trait ranking will get from its owner, so that swapping them is a change of
// include and name only. They live in their own namespace so that nothing
// clashes when the owners' versions arrive.
//
// Conventions: row-pointer matrices, indices from 0; missing value -999
// (base/missing.hpp). Nothing here reads or writes session state.
#pragma once

#include <cstddef>
#include <vector>

namespace traitrank_pending {

// The range of each type-3 trait over its present values (-999 and NaN
// skipped): greatest minus least, 0 with fewer than two present values.
// Other traits' ranges are left as they are.
void RangeStates(int nTraits, int nOTUs, float** B, const int* types, float* ranges);

// Per-trait partial Gower similarities between all pairs of OTUs, computed
// once, and the OTU similarity of any subset of traits formed from them.
// Each partial is the trait's weight times the trait's similarity of the pair
// (rounded to float), or -999 when the pair cannot be compared on the trait
// (GowerMVPartial_dAbsences with the double-absence option). Storage: one
// contiguous block, pair-major over the strict upper triangle, traits
// innermost (n (n - 1) / 2 x nTraits floats).
class PartialGowerArray {
 public:
  PartialGowerArray() = default;
  // B (nOTUs x nTraits) is not changed (ordinal ranks act on a copy).
  PartialGowerArray(int nTraits, float** B, int nOTUs, const int* types, const float* ranges,
                    const float* weights, int doubleAbsenceOpt);

  int traits() const { return nTraits_; }
  int otus() const { return n_; }

  // S over the traits listed (0-based trait numbers, count entries):
  // S[i][k] (k > i) = sum of the partials that are not -999 / sum of the
  // weights of those traits (both summed in double, divided in float), -999
  // when no listed trait compares the pair; S[i][i] = 1. The lower triangle
  // is not written. With every weight 1 this is the plain mean of the
  // partials. Allocates nothing.
  void Average(const int* traits, int count, const float* weights, float** S) const;

 private:
  int nTraits_ = 0;
  int n_ = 0;
  std::vector<float> partial_;
};

// Resemblance between the rows of X (nComm x nVar) by the community
// resemblance option: 6 or 7 Euclidean distance, 8 or 9 absolute value
// function, 10 chord distance, each over the variables present in both rows;
// D (double) gets its upper triangle and zero diagonal. Any other option
// leaves D unchanged. work (nComm x nVar, overwritten) holds the rows scaled
// to unit length for option 10, so that nothing is allocated.
void NominalReseNonHier(int nComm, int nVar, float** X, double** D, int opt, float** work);
void NominalReseNonHier(int nComm, int nVar, double** X, double** D, int opt, double** work);

// Community trait averages: T (nComm x nTraits) = W (nComm x nOTUs, rows
// unit-summed by the caller) times B over the selected traits (flag 1),
// terms with -999 left out, no renormalisation; other columns 0.
void CommunityTraitAverages(int nComm, int nOTUs, int nTraits, float** W, float** B, const int* selected,
                            float** T);
void CommunityTraitAverages(int nComm, int nOTUs, int nTraits, double** W, float** B, const int* selected,
                            double** T);

// avg[t][j] (g types by nTraits) = the mean of the present values of trait j
// over the members of type t (OTUs whose crisp belonging C[i][t] is exactly
// 1), -999 when no member has a value; members[t] = the number of members.
void TypeTraitMeans(int nOTU, int nTraits, int g, float** B, double** C, float** avg, int* members);

// The data partition of a population-by-community matrix (nPop x nComm):
// totals[c][0] = the sum of column c; with part 3 every positive cell becomes
// totals / richness, with part 2 it is reduced by that mean and the totals are
// then reset to 0; part 1 leaves the data as they are. A community whose
// richness is not above 0 keeps its cells.
void DataPartitionL(int nPop, int nComm, const int* richness, int part, float** data, float** totals);

}  // namespace traitrank_pending
