// Trait values scaled up to communities and to OTU types.
//
// CommunityWeightedMeans: the matrix T of community-weighted trait means,
// T[c][j] = sum over OTUs k of W1[c][k] B[k][j], where W1 holds the rows of
// W (communities by OTUs) adjusted to unit sums over their present values.
// T is always built from unit-summed rows, whatever the caller does to its
// own W: the functional analysis reports this T and the joint permutation
// test correlates the same T. Terms with a -999 on either side are skipped
// and the sum is not renormalised; unselected traits give a column of 0.
// The unit-summed rows are made once; every Compute allocates nothing.
//
// TypeTraitMeans: the average trait matrix of OTU types, over present values.
//
// Conventions: 0-based row-pointer matrices; -999 is the missing value; a
// selection flag of 1 selects a trait.
#pragma once

#include "base/arrays.hpp"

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
