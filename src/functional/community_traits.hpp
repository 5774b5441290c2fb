// Trait values scaled up to communities and to OTU types.
//
// CommunityWeightedMeans: the matrix T of community-weighted trait means.
// T[c][j] = sum w_ck b_kj / sum w_ck, both sums over the OTUs k present in
// community c (abundance neither 0 nor -999) whose value b_kj is present
// (not -999); the cell is -999 when no such OTU exists. W1 holds the rows of
// W (communities by OTUs) adjusted to unit sums over their present values, so
// a cell without a missing value is the plain sum of w1_ck b_kj (the same
// bits as the product MatrixProdSelectMV), and only the cells where a present
// OTU has no value are divided by the unit-summed weight of the OTUs that
// have one (CommunityMeanCell, the rule every caller shares, also for the
// permuted T of the joint test and the simulator's community means).
// T is always built from unit-summed rows, whatever the caller does to its
// own W: the functional analysis reports this T and the joint permutation
// test correlates the same T. Unselected traits give a column of 0; which
// traits enter T is decided by CommunityMeanTraits (not the nominal ones).
// The unit-summed rows are made once; every Compute allocates nothing.
//
// TypeTraitMeans: the average trait matrix of OTU types, over present values.
//
// Conventions: 0-based row-pointer matrices; -999 is the missing value; a
// selection flag of 1 selects a trait.
#pragma once

#include "base/arrays.hpp"
#include "base/missing.hpp"

// The finished cell of T for one community and trait: `sum` of w1_k b_k and
// `weight` of w1_k over the `included` present OTUs whose value is present,
// out of `present` OTUs present in the community. With nothing left out the
// sum stands (its denominator is the unit row total); with some left out the
// sum is divided by their weight; with none included the cell is missing.
inline double CommunityMeanCell(double sum, double weight, int included, int present) {
  if (included == present) return sum;
  if (included == 0 || weight == 0) return kMissing<double>;
  return sum / weight;
}

// The traits that enter T: flags[j] = 1 for a trait of positive weight that
// is not nominal (type 2), else 0. Returns the number of flags set.
int CommunityMeanTraits(int nTraits, const float* weights, const int* types, int* flags);
// True when a trait of positive weight is nominal (left out of T).
bool NominalTraitsLeftOut(int nTraits, const float* weights, const int* types);

class CommunityWeightedMeans {
 public:
  CommunityWeightedMeans(int nComm, int nOTU, double** W);
  int communities() const { return nComm_; }
  int otus() const { return nOTU_; }
  // The unit-summed rows (-999 kept).
  double** UnitSumRows() const { return unit_.get(); }
  // T (nComm x nTraits) from B (nOTU x nTraits) over the selected traits.
  void Compute(int nTraits, float** B, const int* select, double** T) const;

 private:
  int nComm_;
  int nOTU_;
  OwnedMatrix<double> unit_;
};

// avg[t][j] (g types by nTraits) = the mean of the present values of trait j
// over the members of type t (OTUs whose crisp belonging C[i][t] is exactly
// 1), -999 when no member has a value; members[t] = the number of members.
void TypeTraitMeans(int nOTU, int nTraits, int g, float** B, double** C, float** avg, int* members);
