/*
 * Computes sums of squared dissimilarities over sets of objects, where Q of a set is the sum over
 * its pairs of squared dissimilarity divided by the number of members. From these it builds the
 * total Qt, the between-group Qb (Qt less each group's Q), contrasts A - B - C over the positive
 * and negative sides of a coefficient vector, pairwise group comparisons, a multifactor Manova
 * with two-factor interactions, permutation counts and residuals from level means. Matrices are
 * read in their upper triangle in row order (j > i). The public float, double, int-mask and
 * bool-mask overloads forward to templates in the anonymous namespace.
 */
#include "groups/sums_of_squares.hpp"

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/arrays.hpp"
#include "base/progress.hpp"
#include "numeric/matrix_algebra.hpp"
#include "numeric/totals.hpp"
#include "resemblance/conversions.hpp"

namespace {

template <class T>
T Delta(T v, bool squared) {
  // When values are already squared they are used as they are; otherwise each is squared: 3
  // becomes 9.
  return squared ? v : v * v;
}

// Q of the set {i : in(i)}: each term formed in T, added in Acc. Pairs in row order.
template <class Acc, class T, class InSet>
Acc SetSumOfSquares(int n, T** d, bool squared, InSet in) {
  // Terms are formed in T and added in Acc; an empty set gives 0 with no division.
  Acc sum = 0;
  int members = 0;
  for (int i = 0; i < n; ++i) {
    if (!in(i)) continue;
    ++members;
    const T* row = d[i];
    for (int j = i + 1; j < n; ++j)
      if (in(j)) sum += static_cast<Acc>(Delta(row[j], squared));
  }
  // Three members with unsquared distances 1, 2 and 2 give (1 + 4 + 4) / 3 = 3.
  return members ? sum / static_cast<Acc>(members) : sum;
}

template <class T, class Mask>
auto MaskSumOfSquares(int n, T** d, const Mask* mask, bool squared) {
  using Acc = typename SumOfSquaresPrecision<T, Mask>::Acc;
  // Bool masks admit true entries; int masks admit only entries equal to 1, so a 2 counts as
  // outside.
  if constexpr (std::is_same_v<Mask, bool>)
    return SetSumOfSquares<Acc>(n, d, squared, [mask](int i) { return mask[i]; });
  else
    return SetSumOfSquares<Acc>(n, d, squared, [mask](int i) { return mask[i] == 1; });
}

// Groups of equal labels among the selected objects, numbered 0.. in order
// of their first object; -1 for objects outside. Returns the group count.
int GroupsInOrder(int n, const int* labels, const int* select, std::vector<int>& group) {
  group.assign(static_cast<std::size_t>(n), -1);
  int groups = 0;
  for (int i = 0; i < n; ++i) {
    // Objects whose select entry is not 1 are skipped, as are objects already grouped; labels 5,
    // 3, 5, 7 give groups 0, 1, 0, 2.
    if ((select && select[i] != 1) || group[i] >= 0) continue;
    for (int j = i; j < n; ++j)
      if ((!select || select[j] == 1) && labels[j] == labels[i]) group[j] = groups;
    ++groups;
  }
  return groups;
}

// Qt of the selected objects and Qb after every group's Q is taken off, in one
// pass: each group's pairs are added in the same row order as a pass of its
// own would add them.
template <class T>
T BetweenGroups(int n, T** d, const int* labels, T* Qb, T* Qt, const int* select, bool squared) {
  HandleEventInfoWhere("BetweenGrSqDissim");
  std::vector<int> group;
  const int groups = GroupsInOrder(n, labels, select, group);
  std::vector<T> groupSum(static_cast<std::size_t>(groups), T(0));
  std::vector<int> groupSize(static_cast<std::size_t>(groups), 0);
  T total = 0;
  int members = 0;
  // One pass adds every pair of selected objects to the total and same-group pairs to their
  // group's sum, in the same order a per-group pass would.
  for (int i = 0; i < n; ++i) {
    const int gi = group[i];
    if (gi < 0) continue;
    ++members;
    ++groupSize[gi];
    const T* row = d[i];
    for (int j = i + 1; j < n; ++j) {
      if (group[j] < 0) continue;
      const T v = Delta(row[j], squared);
      total += v;
      if (group[j] == gi) groupSum[gi] += v;
    }
  }
  const T qt = members ? total / static_cast<T>(members) : total;
  T qb = qt;
  // Every group was started from a selected object, so its size is at least 1; four objects in
  // groups {0,1} and {2,3} with all unsquared distances 1 give Qt = 6 / 4 = 1.5, Qb = 1.5 - 0.5 -
  // 0.5 = 0.5.
  for (int k = 0; k < groups; ++k) qb -= groupSum[k] / static_cast<T>(groupSize[k]);
  *Qt = qt;
  *Qb = qb;
  return qb;
}

template <class Coef>
int Sign(Coef c) {
  // Only the sign of a coefficient matters, so an object with coefficient 0 is left out of the
  // contrast.
  return c > 0 ? 1 : (c < 0 ? -1 : 0);
}

// Side of every object in a contrast given by group numbers and coefficients:
// 0 outside, 1 positive, -1 negative.
template <class Coef>
std::vector<int> ContrastSides(int n, const int* groupNumbers, const Coef* coefficients) {
  std::vector<int> side(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    // Group numbers are 1-based and index coefficients at number - 1; there is no upper bound
    // check.
    if (groupNumbers[i] < 1)
      throw std::invalid_argument("contrast: group number " + std::to_string(groupNumbers[i]) + " below 1");
    side[i] = Sign(coefficients[groupNumbers[i] - 1]);
  }
  return side;
}

// A, B and C of a contrast in one pass (each set's pairs in row order).
template <class Acc, class T>
void ContrastParts(int n, T** d, const std::vector<int>& side, bool squared, Acc* A, Acc* B, Acc* C) {
  // Index 0 holds all objects in the contrast (A), 1 the positive side (B) and 2 the negative side
  // (C); pairs across sides count only in A.
  Acc sum[3] = {0, 0, 0};
  int size[3] = {0, 0, 0};
  for (int i = 0; i < n; ++i) {
    if (side[i] == 0) continue;
    ++size[0];
    ++size[side[i] > 0 ? 1 : 2];
    const T* row = d[i];
    for (int j = i + 1; j < n; ++j) {
      if (side[j] == 0) continue;
      const Acc v = static_cast<Acc>(Delta(row[j], squared));
      sum[0] += v;
      if (side[j] == side[i]) sum[side[i] > 0 ? 1 : 2] += v;
    }
  }
  Acc* out[3] = {A, B, C};
  for (int s = 0; s < 3; ++s) *out[s] = size[s] ? sum[s] / static_cast<Acc>(size[s]) : sum[s];
}

template <class T, class Coef>
T ContrastByLabels(int n, T** d, const int* groupNumbers, const Coef* coefficients, bool squared, T* within) {
  T A, B, C;
  ContrastParts(n, d, ContrastSides(n, groupNumbers, coefficients), squared, &A, &B, &C);
  // With a within pointer, B + C is stored and subtracted in one step; without it B and C are
  // subtracted one after the other.
  if (within) *within = B + C;
  return within ? A - (B + C) : (A - B) - C;
}

template <class T, class Mask>
double ContrastByMasks(int n, T** d, Mask** masks, bool squared, double* within) {
  HandleEventInfoWhere("GrContrastSS");
  // masks[0], [1] and [2] are the A, B and C sets; within is written unconditionally, so it must
  // be non-null.
  const double A = MaskSumOfSquares(n, d, masks[0], squared);
  const double B = MaskSumOfSquares(n, d, masks[1], squared);
  const double C = MaskSumOfSquares(n, d, masks[2], squared);
  *within = B + C;
  return A - (B + C);
}

template <class T>
void PairwiseT(int n, T** d, T** out, const int* groupNumbers, int g, bool squared) {
  using Acc = typename SumOfSquaresPrecision<T, int>::Acc;
  // The diagonal gets each group's own Q (k = l) and the upper triangle the Q of the two groups
  // joined.
  for (int k = 1; k <= g; ++k)
    for (int l = k; l <= g; ++l)
      out[k - 1][l - 1] = static_cast<T>(SetSumOfSquares<Acc>(
          n, d, squared, [=](int i) { return groupNumbers[i] == k || groupNumbers[i] == l; }));
  // This runs after every diagonal entry is filled: groups with Q 0.5 and 0.5 whose union has Q
  // 1.5 get 1.5 - 0.5 - 0.5 = 0.5; the lower triangle is not written.
  for (int k = 0; k < g; ++k)
    for (int l = k + 1; l < g; ++l) out[k][l] = out[k][l] - out[k][k] - out[l][l];
}

// The GroupSqDissimZQ family: Q(set) is a callable taking a membership
// predicate; the contrast rows follow the Z, Z2 layout.
enum class ContrastRow { kDifference, kWithWithin };

template <class T>
void PartitionByLabels(int n, T** d, int g, const int* labels, const int* groupLabels, double* Qb, double* Qt,
                       int nContrasts, float** coefficients, double** out, int doContrasts, ContrastRow layout) {
  HandleEventInfoWhere("GroupSqDissim");
  // Q here always squares the entries, so these matrices must hold unsquared dissimilarities.
  auto Q = [&](auto in) { return SetSumOfSquares<double>(n, d, false, in); };
  std::vector<int> group(static_cast<std::size_t>(n), -1);
  // Each object takes the index of the first matching entry of groupLabels; objects matching none
  // stay -1 and count in Qt but in no group.
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < g && group[i] < 0; ++k)
      if (labels[i] == groupLabels[k]) group[i] = k;
  *Qt = *Qb = Q([](int) { return true; });
  for (int k = 0; k < g; ++k) *Qb -= Q([&](int i) { return group[i] == k; });
  // Contrasts run only when doContrasts is exactly 1.
  if (doContrasts != 1 || nContrasts < 1) return;
  for (int c = 0; c < nContrasts; ++c) {
    // Coefficients are indexed by the 0-based group index, not by the label as in ContrastSides.
    auto side = [&](int i) { return group[i] < 0 ? 0 : Sign(coefficients[c][group[i]]); };
    const double A = Q([&](int i) { return side(i) != 0; });
    const double B = Q([&](int i) { return side(i) > 0; });
    const double C = Q([&](int i) { return side(i) < 0; });
    // The difference layout writes column 0 only; the other layout also writes the within part to
    // column 2, and column 1 is never written.
    if (layout == ContrastRow::kDifference) {
      out[c][0] = (A - B) - C;
    } else {
      out[c][2] = B + C;
      out[c][0] = A - (B + C);
    }
  }
}

template <class T, class Mask>
void PartitionByMasks(int n, T** d, bool squared, int g, Mask** groupMasks, Mask*** contrastMasks, double* Qb,
                      double* Qt, int nContrasts, double** out, bool doContrasts) {
  HandleEventInfoWhere("GroupSqDissim");
  // A float matrix with bool masks takes Qt from TotalSqDissim, which adds in double; other types
  // use an all-ones mask.
  if constexpr (std::is_same_v<T, float> && std::is_same_v<Mask, bool>) {
    *Qt = TotalSqDissim(n, d, squared);
  } else {
    const std::unique_ptr<Mask[]> all(new Mask[static_cast<std::size_t>(n > 0 ? n : 0)]);
    for (int i = 0; i < n; ++i) all[i] = Mask(1);
    *Qt = MaskSumOfSquares(n, d, all.get(), squared);
  }
  *Qb = *Qt;
  for (int k = 0; k < g; ++k) *Qb -= MaskSumOfSquares(n, d, groupMasks[k], squared);
  if (!doContrasts || nContrasts < 1) return;
  for (int c = 0; c < nContrasts; ++c) {
    // contrastMasks[c][0] is the whole contrast, [1] the positive side and [2] the negative side.
    const double B = MaskSumOfSquares(n, d, contrastMasks[c][1], squared);
    const double C = MaskSumOfSquares(n, d, contrastMasks[c][2], squared);
    out[c][2] = B + C;
    out[c][0] = MaskSumOfSquares(n, d, contrastMasks[c][0], squared) - (B + C);
  }
}

// Label of every object in the combination of the listed factors: objects
// that agree in all of them share a label (1.. in order of first object).
// Returns the number of combinations.
int CombinedLabels(int n, int** factors, const std::vector<int>& which, std::vector<int>& label) {
  // Label 0 means not yet assigned; factors A = 1,1,2,2 and B = 1,2,1,1 give labels 1,2,3,3 and a
  // count of 3, and an empty list puts every object under label 1.
  label.assign(static_cast<std::size_t>(n), 0);
  int count = 0;
  for (int i = 0; i < n; ++i) {
    if (label[i]) continue;
    ++count;
    for (int j = i; j < n; ++j) {
      if (label[j]) continue;
      bool same = true;
      for (int k : which) same = same && factors[k][j] == factors[k][i];
      if (same) label[j] = count;
    }
  }
  return count;
}

int LevelCount(int n, const int* labels) {
  int found = 0;
  // The level count is the number CountGroupsNew reports for the labels.
  CountGroupsNew(n, labels, &found, nullptr);
  return found;
}

template <class T>
void ManovaT(int n, T** data, int nf, int** factors, const int* select, T* Qcells, T** Q, T* Qw, T* Qt,
             const int* nContrasts, int*** contrasts, T** contrastQ, bool isDissim, bool* oneCellPerObject,
             bool* missingCombinations) {
  HandleEventInfoWhere("Manova");
  OwnedMatrix<T> D(n, n);
  // Dissimilarity input is mirrored into both triangles and treated as already squared; other
  // input is turned into squared distances by ProdToSqDist and then mirrored.
  if (isDissim) {
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) D[i][j] = D[j][i] = data[i][j];
  } else {
    ProdToSqDist(n, data, D.get());
    UpperToLowerMatrix(n, D.get());
  }
  std::vector<int> levels(static_cast<std::size_t>(nf > 0 ? nf : 0));
  for (int k = 0; k < nf; ++k) {
    levels[k] = LevelCount(n, factors[k]);
    // Q[k][k] is the main effect of factor k; each call rewrites Qt with the same value for the
    // same selection.
    BetweenGroups(n, D.get(), factors[k], &Q[k][k], Qt, select, true);
    const int nc = nContrasts ? nContrasts[k] : 0;
    if (nc < 1) continue;
    // Contrast coefficients are indexed by label - 1, so every label of such a factor must lie in
    // 1..levels; contrasts cover all objects and ignore select.
    for (int i = 0; i < n; ++i)
      if (factors[k][i] < 1 || factors[k][i] > levels[k])
        throw std::invalid_argument("Manova: factor " + std::to_string(k + 1) + " with contrasts has label " +
                                    std::to_string(factors[k][i]) + " outside 1.." + std::to_string(levels[k]));
    for (int c = 0; c < nc; ++c)
      contrastQ[k][c] = ContrastByLabels<T>(n, D.get(), factors[k], contrasts[k][c], true, nullptr);
  }
  std::vector<int> all, label;
  for (int k = 0; k < nf; ++k) all.push_back(k);
  const int cells = CombinedLabels(n, factors, all, label);
  *oneCellPerObject = cells == n;
  double combinations = 1;
  for (int k = 0; k < nf; ++k) combinations *= levels[k];
  *missingCombinations = combinations > cells && cells != n;
  BetweenGroups(n, D.get(), label.data(), Qcells, Qt, select, true);
  *Qw = *Qt - *Qcells;
  for (int k = 0; k < nf; ++k)
    for (int l = k + 1; l < nf; ++l) {
      // When each object has its own cell, the interactions of the first factor are set to 0 and
      // not computed.
      if (k == 0 && *oneCellPerObject) {
        Q[0][l] = 0;
        continue;
      }
      CombinedLabels(n, factors, {k, l}, label);
      T pair, total;
      BetweenGroups(n, D.get(), label.data(), &pair, &total, select, true);
      // An interaction is the between-cell Q of the two factors combined, less both main effects.
      Q[k][l] = pair - Q[k][k] - Q[l][l];
    }
}

template <class T>
void CountAtLeast(T value, T observed, T* count) {
  // Ties count, so a value equal to the observed one is counted.
  if (value >= observed) *count += 1;
}

template <class T>
void ManovaTestT(int n, T** data, int nf, int** factors, const int* select, T* obsQcells, T* Qcells, T* countQcells,
                 T** obsQ, T** Q, T** countQ, T* Qw, T* Qt, const int* nContrasts, int*** contrasts,
                 T** obsContrastQ, T** contrastQ, T** countContrastQ, bool isDissim, bool* oneCellPerObject,
                 bool* missingCombinations) {
  // The statistics are recomputed for the given data and each is counted against its observed
  // value; the interactions skipped by ManovaT are skipped here too.
  ManovaT(n, data, nf, factors, select, Qcells, Q, Qw, Qt, nContrasts, contrasts, contrastQ, isDissim,
          oneCellPerObject, missingCombinations);
  for (int k = 0; k < nf; ++k) {
    CountAtLeast(Q[k][k], obsQ[k][k], &countQ[k][k]);
    const int nc = nContrasts ? nContrasts[k] : 0;
    for (int c = 0; c < nc; ++c) CountAtLeast(contrastQ[k][c], obsContrastQ[k][c], &countContrastQ[k][c]);
  }
  CountAtLeast(*Qcells, *obsQcells, countQcells);
  for (int k = 0; k < nf; ++k)
    for (int l = k + 1; l < nf; ++l)
      if (!(k == 0 && *oneCellPerObject)) CountAtLeast(Q[k][l], obsQ[k][l], &countQ[k][l]);
}

template <class T>
void ResidualsT(int n, int p, int nf, int** factors, const int* nLevels, int** levels, T** data, T** residuals,
                int order, const int* which) {
  // An order outside 1..3 leaves residuals untouched.
  if (order < 1 || order > 3) return;
  std::vector<int> used(static_cast<std::size_t>(order));
  for (int t = 0; t < order; ++t) {
    // Factors in which are 1-based.
    if (which[t] < 1 || which[t] > nf)
      throw std::invalid_argument("Residuals: factor " + std::to_string(which[t]) + " outside 1.." +
                                  std::to_string(nf));
    used[t] = which[t] - 1;
  }
  // Level means of the factors in use and the grand mean, in T.
  std::vector<OwnedMatrix<T>> means;
  for (int t = 0; t < order; ++t) {
    const int k = used[t], L = nLevels[k] > 0 ? nLevels[k] : 0;
    means.emplace_back(L, p);
    for (int l = 0; l < L; ++l) {
      int count = 0;
      // Means run over all objects whose label equals the listed level value; a level with no
      // objects gets NaN means.
      for (int i = 0; i < n; ++i)
        if (factors[k][i] == levels[k][l]) {
          ++count;
          for (int j = 0; j < p; ++j) means[t][l][j] += data[i][j];
        }
      for (int j = 0; j < p; ++j)
        means[t][l][j] = count ? means[t][l][j] / static_cast<T>(count) : std::numeric_limits<T>::quiet_NaN();
    }
  }
  std::vector<T> grand(static_cast<std::size_t>(p), T(0));
  for (int j = 0; j < p; ++j) {
    for (int i = 0; i < n; ++i) grand[j] += data[i][j];
    // The grand mean is left at 0 when there are no objects.
    if (n > 0) grand[j] /= static_cast<T>(n);
  }
  std::vector<int> at(static_cast<std::size_t>(order));
  for (int i = 0; i < n; ++i) {
    bool found = true;
    for (int t = 0; t < order && found; ++t) {
      const int k = used[t];
      at[t] = -1;
      for (int l = 0; l < nLevels[k] && at[t] < 0; ++l)
        if (levels[k][l] == factors[k][i]) at[t] = l;
      found = at[t] >= 0;
    }
    // An object whose label is missing from the level list of any used factor gets no residual
    // written.
    if (!found) continue;
    for (int j = 0; j < p; ++j) {
      T r = data[i][j];
      for (int t = 0; t < order; ++t) r = r - means[t][at[t]][j];
      // Order 2 gives x - mA - mB + grand; order 3 adds the grand mean once to x - mA - mB - mC.
      if (order > 1) r = r + grand[j];
      residuals[i][j] = r;
    }
  }
}

}  // namespace

float SumSqDissim(int n, float** d, bool alreadySquared) {
  // The float overload adds in float; TotalSqDissim below adds the same float terms in double.
  return SetSumOfSquares<float>(n, d, alreadySquared, [](int) { return true; });
}
double SumSqDissim(int n, double** d, bool alreadySquared) {
  return SetSumOfSquares<double>(n, d, alreadySquared, [](int) { return true; });
}
double TotalSqDissim(int n, float** d, bool alreadySquared) {
  return SetSumOfSquares<double>(n, d, alreadySquared, [](int) { return true; });
}

float WithinGrSqDissim(int n, float** d, const int* mask, bool alreadySquared) {
  // The int mask admits only entries equal to 1, and the sum is returned in float.
  return MaskSumOfSquares(n, d, mask, alreadySquared);
}
double WithinGrSqDissim(int n, double** d, const int* mask, bool alreadySquared) {
  return MaskSumOfSquares(n, d, mask, alreadySquared);
}
double WithinGrSqDissim(int n, float** d, const bool* mask, bool alreadySquared) {
  return MaskSumOfSquares(n, d, mask, alreadySquared);
}
double WithinGrSqDissim(int n, double** d, const bool* mask, bool alreadySquared) {
  return MaskSumOfSquares(n, d, mask, alreadySquared);
}

float BetweenGrSqDissim(int n, float** d, const int* labels, float* Qb, float* Qt, const int* select,
                        bool alreadySquared) {
  // Returns Qb and also writes Qb and Qt through the pointers.
  return BetweenGroups(n, d, labels, Qb, Qt, select, alreadySquared);
}
double BetweenGrSqDissim(int n, double** d, const int* labels, double* Qb, double* Qt, const int* select,
                         bool alreadySquared) {
  return BetweenGroups(n, d, labels, Qb, Qt, select, alreadySquared);
}

float GrContrastSqDissim(int n, float** d, const int* groupNumbers, const int* coefficients, bool alreadySquared) {
  HandleEventInfoWhere("GrContrastSqDissim");
  // Returns (A - B) - C with no within part.
  return ContrastByLabels<float>(n, d, groupNumbers, coefficients, alreadySquared, nullptr);
}
double GrContrastSqDissim(int n, double** d, const int* groupNumbers, const int* coefficients,
                          bool alreadySquared) {
  HandleEventInfoWhere("GrContrastSqDissim");
  return ContrastByLabels<double>(n, d, groupNumbers, coefficients, alreadySquared, nullptr);
}

float GrContrastSS(int n, float** d, const int* groupNumbers, const int* coefficients, bool alreadySquared,
                   float* within) {
  HandleEventInfoWhere("GrContrastSS");
  // A null within gives (A - B) - C; otherwise A - (B + C) with B + C stored.
  return ContrastByLabels<float>(n, d, groupNumbers, coefficients, alreadySquared, within);
}
double GrContrastSS(int n, double** d, const int* groupNumbers, const int* coefficients, bool alreadySquared,
                    double* within) {
  HandleEventInfoWhere("GrContrastSS");
  return ContrastByLabels<double>(n, d, groupNumbers, coefficients, alreadySquared, within);
}
double GrContrastSS(int n, double** d, const int* groupNumbers, const float* coefficients, bool alreadySquared,
                    double* within) {
  HandleEventInfoWhere("GrContrastSS");
  return ContrastByLabels<double>(n, d, groupNumbers, coefficients, alreadySquared, within);
}
double GrContrastSS(int n, double** d, int** masks, bool alreadySquared, double* within) {
  // The mask forms need within to be non-null.
  return ContrastByMasks(n, d, masks, alreadySquared, within);
}
double GrContrastSS(int n, float** d, int** masks, bool alreadySquared, double* within) {
  return ContrastByMasks(n, d, masks, alreadySquared, within);
}
double GrContrastSS(int n, double** d, bool** masks, bool alreadySquared, double* within) {
  return ContrastByMasks(n, d, masks, alreadySquared, within);
}
double GrContrastSS(int n, float** d, bool** masks, bool alreadySquared, double* within) {
  return ContrastByMasks(n, d, masks, alreadySquared, within);
}

void BetweenGrSSPairwise(int n, float** d, float** out, const int* groupNumbers, int g, bool alreadySquared) {
  // Pairwise between-group Q for groups 1..g in the upper triangle, with each group's own Q on the
  // diagonal.
  PairwiseT(n, d, out, groupNumbers, g, alreadySquared);
}
void BetweenGrSSPairwise(int n, double** d, double** out, const int* groupNumbers, int g, bool alreadySquared) {
  PairwiseT(n, d, out, groupNumbers, g, alreadySquared);
}

void GroupSqDissimZQ(int n, float** d, int g, const int* labels, const int* groupLabels, double* Qb, double* Qt,
                     int nContrasts, float** coefficients, double** out, int doContrasts) {
  // This family has no alreadySquared flag; entries are always squared.
  PartitionByLabels(n, d, g, labels, groupLabels, Qb, Qt, nContrasts, coefficients, out, doContrasts,
                    ContrastRow::kDifference);
}
void GroupSqDissimZQ(int n, double** d, int g, const int* labels, const int* groupLabels, double* Qb, double* Qt,
                     int nContrasts, float** coefficients, double** out, int doContrasts) {
  PartitionByLabels(n, d, g, labels, groupLabels, Qb, Qt, nContrasts, coefficients, out, doContrasts,
                    ContrastRow::kDifference);
}
void GroupSqDissimZQ2(int n, float** d, int g, const int* labels, const int* groupLabels, double* Qb, double* Qt,
                      int nContrasts, float** coefficients, double** out, int doContrasts) {
  // Rows also get the within part in column 2.
  PartitionByLabels(n, d, g, labels, groupLabels, Qb, Qt, nContrasts, coefficients, out, doContrasts,
                    ContrastRow::kWithWithin);
}
void GroupSqDissimZQ2(int n, double** d, int g, const int* labels, const int* groupLabels, double* Qb, double* Qt,
                      int nContrasts, float** coefficients, double** out, int doContrasts) {
  PartitionByLabels(n, d, g, labels, groupLabels, Qb, Qt, nContrasts, coefficients, out, doContrasts,
                    ContrastRow::kWithWithin);
}
void GroupSqDissimZQ3(int n, double** d, bool alreadySquared, int g, bool** groupMasks, bool*** contrastMasks,
                      double* Qb, double* Qt, int nContrasts, double** out, bool doContrasts) {
  // The mask forms honour alreadySquared.
  PartitionByMasks(n, d, alreadySquared, g, groupMasks, contrastMasks, Qb, Qt, nContrasts, out, doContrasts);
}
void GroupSqDissimZQ3(int n, float** d, bool alreadySquared, int g, bool** groupMasks, bool*** contrastMasks,
                      double* Qb, double* Qt, int nContrasts, double** out, bool doContrasts) {
  PartitionByMasks(n, d, alreadySquared, g, groupMasks, contrastMasks, Qb, Qt, nContrasts, out, doContrasts);
}
void GroupSqDissimZQ3(int n, double** d, bool alreadySquared, int g, int** groupMasks, int*** contrastMasks,
                      double* Qb, double* Qt, int nContrasts, double** out, bool doContrasts) {
  PartitionByMasks(n, d, alreadySquared, g, groupMasks, contrastMasks, Qb, Qt, nContrasts, out, doContrasts);
}
void GroupSqDissimZQ3(int n, float** d, bool alreadySquared, int g, int** groupMasks, int*** contrastMasks,
                      double* Qb, double* Qt, int nContrasts, double** out, bool doContrasts) {
  PartitionByMasks(n, d, alreadySquared, g, groupMasks, contrastMasks, Qb, Qt, nContrasts, out, doContrasts);
}

void Manova(int n, float** data, int nf, int** factors, const int* select, float* Qcells, float** Q, float* Qw,
            float* Qt, const int* nContrasts, int*** contrasts, float** contrastQ, bool isDissim,
            bool* oneCellPerObject, bool* missingCombinations) {
  // See ManovaT for the order in which the outputs are filled.
  ManovaT(n, data, nf, factors, select, Qcells, Q, Qw, Qt, nContrasts, contrasts, contrastQ, isDissim,
          oneCellPerObject, missingCombinations);
}
void Manova(int n, double** data, int nf, int** factors, const int* select, double* Qcells, double** Q,
            double* Qw, double* Qt, const int* nContrasts, int*** contrasts, double** contrastQ, bool isDissim,
            bool* oneCellPerObject, bool* missingCombinations) {
  ManovaT(n, data, nf, factors, select, Qcells, Q, Qw, Qt, nContrasts, contrasts, contrastQ, isDissim,
          oneCellPerObject, missingCombinations);
}

void ManovaTest(int n, float** data, int nf, int** factors, const int* select, float* obsQcells, float* Qcells,
                float* countQcells, float** obsQ, float** Q, float** countQ, float* Qw, float* Qt,
                const int* nContrasts, int*** contrasts, float** obsContrastQ, float** contrastQ,
                float** countContrastQ, bool isDissim, bool* oneCellPerObject, bool* missingCombinations) {
  // The count arrays are incremented, never reset, so the caller zeroes them once before the
  // series of calls.
  ManovaTestT(n, data, nf, factors, select, obsQcells, Qcells, countQcells, obsQ, Q, countQ, Qw, Qt, nContrasts,
              contrasts, obsContrastQ, contrastQ, countContrastQ, isDissim, oneCellPerObject, missingCombinations);
}
void ManovaTest(int n, double** data, int nf, int** factors, const int* select, double* obsQcells, double* Qcells,
                double* countQcells, double** obsQ, double** Q, double** countQ, double* Qw, double* Qt,
                const int* nContrasts, int*** contrasts, double** obsContrastQ, double** contrastQ,
                double** countContrastQ, bool isDissim, bool* oneCellPerObject, bool* missingCombinations) {
  ManovaTestT(n, data, nf, factors, select, obsQcells, Qcells, countQcells, obsQ, Q, countQ, Qw, Qt, nContrasts,
              contrasts, obsContrastQ, contrastQ, countContrastQ, isDissim, oneCellPerObject, missingCombinations);
}

// Adds 1 to count when value is at least reference.
void CompareLambda(float* value, float* reference, float* count) { CountAtLeast(*value, *reference, count); }
void CompareLambda(double* value, double* reference, double* count) { CountAtLeast(*value, *reference, count); }

void Residuals(int n, int p, int nf, int** factors, const int* nLevels, int** levels, float** data,
               float** residuals, int order, const int* which) {
  // residuals is written only for objects found in the level lists of all used factors.
  ResidualsT(n, p, nf, factors, nLevels, levels, data, residuals, order, which);
}
void Residuals(int n, int p, int nf, int** factors, const int* nLevels, int** levels, double** data,
               double** residuals, int order, const int* which) {
  ResidualsT(n, p, nf, factors, nLevels, levels, data, residuals, order, which);
}
