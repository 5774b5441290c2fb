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

#include <type_traits>
#include <vector>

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

// T from a W whose rows need not sum to 1 (the kept single-statistic tests
// take the caller's W as it is) and a trait matrix M (nOTU x cols), the
// columns j with mask[j] == 1 only (the others 0). Each cell's sum, the weight
// and number of the present OTUs with a value, and the row's present weight
// `total` are taken in one pass over the row; a cell without a missing value
// is the sum of the product (the same terms in the same order as
// MatrixProdSelectMV, so the same bits), and a cell with one is finished by
// CommunityMeanCell on the weight relative to the row's total: the mean over
// the OTUs with a value, in the scale of the row (sum x total / weight), which
// is the mean itself for unit-summed rows. weight and included are work rows
// of cols entries (nothing is allocated).
template <class TW, class TM, class TC>
void CommunityMeansOfRows(int nComm, int nOTU, int cols, TW** W, TM** M, TC** T, const int* mask, double* weight,
                          int* included) {
  using Term = std::conditional_t<std::is_same_v<TW, double> || std::is_same_v<TM, double>, double, float>;
  for (int i = 0; i < nComm; ++i) {
    TC* t = T[i];
    for (int j = 0; j < cols; ++j) {
      t[j] = 0;
      weight[j] = 0;
      included[j] = 0;
    }
    double total = 0;
    int present = 0;
    for (int k = 0; k < nOTU; ++k) {
      const TW a = W[i][k];
      if (IsMissing(a)) continue;
      const bool counted = a != 0;
      if (counted) {
        total += static_cast<double>(a);
        ++present;
      }
      const TM* b = M[k];
      for (int j = 0; j < cols; ++j) {
        if (mask[j] != 1 || IsMissing(b[j])) continue;
        t[j] = static_cast<TC>(t[j] + static_cast<Term>(a) * static_cast<Term>(b[j]));
        if (counted) {
          weight[j] += static_cast<double>(a);
          ++included[j];
        }
      }
    }
    for (int j = 0; j < cols; ++j)
      if (mask[j] == 1 && included[j] != present)
        t[j] = static_cast<TC>(CommunityMeanCell(t[j], total != 0 ? weight[j] / total : 0, included[j], present));
  }
}

// The traits that enter T: flags[j] = 1 for a trait of positive weight that
// is not nominal (type 2), else 0. Returns the number of flags set.
int CommunityMeanTraits(int nTraits, const float* weights, const int* types, int* flags);
// The same for a selection (entry 1 selects) and the trait types (null: no
// trait is nominal), for the routines that take no weights.
int CommunityMeanTraits(int nTraits, const int* selection, const int* types, int* flags);
// True when a trait of positive weight is nominal (left out of T).
bool NominalTraitsLeftOut(int nTraits, const float* weights, const int* types);
// reaches[k] = 1 for an OTU present (abundance neither 0 nor -999) in some
// community of W: nComm x nOTU, or nOTU x nComm with otuRows. Only these
// OTUs reach a community of the analysis (a community without any OTU
// leaves it), so only their values can tell whether a trait varies.
template <class TW>
std::vector<char> OtusInSomeCommunity(int nComm, int nOTU, TW** W, bool otuRows = false) {
  std::vector<char> reaches(static_cast<std::size_t>(nOTU > 0 ? nOTU : 0), 0);
  for (int k = 0; k < nOTU && W; ++k)
    for (int i = 0; i < nComm && !reaches[static_cast<std::size_t>(k)]; ++i) {
      const double w = otuRows ? W[k][i] : W[i][k];
      reaches[static_cast<std::size_t>(k)] = w != 0 && !IsMissing(w);
    }
  return reaches;
}

// The traits of T that vary: varying[j] = 1 for a trait flagged 1 in `ofT`
// whose present values over the OTUs of B (nOTU rows) flagged in `reaches`
// (OtusInSomeCommunity; null: every row) vary beyond rounding
// (VariesBeyondRounding). An OTU in no community reaches no value of T, so
// its values decide nothing. Returns the number of flags set.
int TraitsOfTVarying(int nOTU, int nTraits, float** B, const int* ofT, const char* reaches, int* varying);
// The traits of T the statistics take: those that vary (TraitsOfTVarying).
// A trait without variation among the OTUs that have it and reach a
// community tells nothing: its column leaves T and which communities have a
// value of T, and which pairs DT compares, are decided without it. When no
// trait of T varies, varying = ofT (T is formed and has no variance; it
// removes nothing, and every community of the analysis counts as one with a
// value of it). Returns the number of flags set.
int VaryingTraitsOfT(int nOTU, int nTraits, float** B, const int* ofT, const char* reaches, int* varying);

// out (nOTU x at least nTraits) = B's columns with mask[j] == 1, each less
// the mean of its present values (in double), their -999 cells `missingAs`,
// the other columns 0; means[j] (nTraits entries) = the mean taken (0 for
// the other columns). The community means of these are T less each trait's
// mean over the OTUs, formed without the cancellation that centring T
// itself meets where a trait varies by a tiny part of its values (a
// community without any OTU present, whose T holds 0, takes -means[j]).
void CentredTraitColumns(int nOTU, int nTraits, float** B, const int* mask, double missingAs, double** out,
                         double* means);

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
