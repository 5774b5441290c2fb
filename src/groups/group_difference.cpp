/*
 * Computes four criteria for how far groups differ. F_SUM and LR_IND sum per-variable
 * analysis-of-variance terms that SumVariable builds over the groups LeadingGroups counts; MRPP
 * takes a weighted mean of within-group deltas, and ANOSIM forms the rank statistic R. Each plain
 * form builds a fresh GroupDifferenceWork and calls the form that reuses one across calls.
 * MrppCore and AnosimCore take a cell accessor, so the full-matrix and list-permuted forms share
 * one pass over pairs i < j. ListWithinGroupPairs lists the within-group pairs once, so the
 * pair-list forms read only those cells on each permutation.
 */
#include "groups/group_difference.hpp"

#include <cmath>
#include <limits>
#include <vector>

#include "base/arrays.hpp"
#include "base/missing.hpp"
#include "resemblance/ranks.hpp"

namespace {


// The number of leading group numbers 1, 2, ... that have members.
int LeadingGroups(int n, const int* groups, std::vector<int>& members) {
  // Numbers are counted only in 1..n, so n slots suffice; a negative n gives an empty vector.
  // Example: groups {1,1,2,4} with n = 4 give members {2,1,0,1}, and the scan below stops at the
  // empty number 3, so g = 2.
  members.assign(static_cast<std::size_t>(n > 0 ? n : 0), 0);
  for (int i = 0; i < n; ++i)
    if (groups[i] >= 1 && groups[i] <= n) ++members[groups[i] - 1];
  int g = 0;
  while (g < n && members[g] > 0) ++g;
  return g;
}

// Two passes over column j: the first skips missing values and gathers per-group sums and counts
// plus the overall count and mean, the second needs that mean for SST. Objects outside 1..g enter
// n, the mean and SST but no group.
void SumVariable(int n, int g, const int* groups, double** data, int j, GroupDifferenceWork::VariableSums& v) {
  v.sum.assign(static_cast<std::size_t>(g), 0.0);
  v.count.assign(static_cast<std::size_t>(g), 0);
  v.n = 0;
  double total = 0;
  for (int i = 0; i < n; ++i) {
    const double x = data[i][j];
    if (IsMissing(x)) continue;
    ++v.n;
    total += x;
    if (groups[i] >= 1 && groups[i] <= g) {
      v.sum[groups[i] - 1] += x;
      ++v.count[groups[i] - 1];
    }
  }
  // A column with every value missing gives mean 0 and, below, SST 0.
  v.mean = v.n ? total / v.n : 0;
  v.sst = 0;
  for (int i = 0; i < n; ++i) {
    const double x = data[i][j];
    if (!IsMissing(x)) v.sst += (x - v.mean) * (x - v.mean);
  }
}

}  // namespace

double F_SUM(int n, int p, const int* groups, double** data) {
  GroupDifferenceWork work;
  return F_SUM(n, p, groups, data, work);
}

double F_SUM(int n, int p, const int* groups, double** data, GroupDifferenceWork& work) {
  if (p < 1 || n < 1) return 0;
  const int g = LeadingGroups(n, groups, work.members);
  if (g < 2) return kNaN;  // F divides by g - 1
  GroupDifferenceWork::VariableSums& v = work.variable;
  double result = 0;
  for (int j = 0; j < p; ++j) {
    SumVariable(n, g, groups, data, j, v);
    if (v.n <= g) continue;  // no residual degrees of freedom
    double ssb = 0;
    for (int k = 0; k < g; ++k) {
      // A group can have no present values in this variable even though it has members, so it is
      // skipped rather than divided by zero.
      if (v.count[k] == 0) continue;
      const double mk = v.sum[k] / v.count[k];
      ssb += v.count[k] * (mk - v.mean) * (mk - v.mean);
    }
    // SST includes the objects outside 1..g while SSB does not, so their deviations end up in SSW.
    // Rounding can leave SSW at or below zero, and such a variable is skipped.
    const double ssw = v.sst - ssb;
    // Example: g = 2, n = 10, SSB = 4, SSW = 16 gives (4 / 1) / (16 / 8) = 2.
    if (ssw > 0) result += (ssb / (g - 1)) / (ssw / (v.n - g));
  }
  return result;
}

double LR_IND(int n, int p, const int* groups, double** data) {
  GroupDifferenceWork work;
  return LR_IND(n, p, groups, data, work);
}

double LR_IND(int n, int p, const int* groups, double** data, GroupDifferenceWork& work) {
  if (p < 1 || n < 1) return 0;
  // Unlike F_SUM there is no check for g < 2, so g may be 0 or 1 here.
  const int g = LeadingGroups(n, groups, work.members);
  GroupDifferenceWork::VariableSums& v = work.variable;
  double result = 0;
  for (int j = 0; j < p; ++j) {
    SumVariable(n, g, groups, data, j, v);
    double ssw = 0;
    for (int i = 0; i < n; ++i) {
      const double x = data[i][j];
      if (IsMissing(x) || groups[i] < 1 || groups[i] > g) continue;
      // The count is at least 1, because object i itself is present in this group.
      const double mk = v.sum[groups[i] - 1] / v.count[groups[i] - 1];
      ssw += (x - mk) * (x - mk);
    }
    // This SSW counts only grouped objects, unlike F_SUM's SST - SSB. Example: n = 10, SST = 20,
    // SSW = 10 adds 10 ln 2, about 6.93.
    if (ssw > 0) result += v.n * std::log(v.sst / ssw);
  }
  return result;
}

namespace {

template <class Cell>
double MrppCore(int n, int g, const int* groups, bool inputSquared, bool useSquared, double* sums, int* counts,
                Cell cell) {
  if (g < 1) return 0;
  for (int k = 0; k < g; ++k) {
    sums[k] = 0;
    counts[k] = 0;
  }
  for (int i = 0; i < n; ++i) {
    const int k = groups[i];
    if (k < 1 || k > g) continue;
    ++counts[k - 1];
    // Only j > i in the same group is read, so each within-group pair counts once.
    for (int j = i + 1; j < n; ++j) {
      if (groups[j] != k) continue;
      const double c = cell(i, j);
      double delta;
      if (useSquared) delta = inputSquared ? c : c * c;
      else delta = inputSquared ? std::sqrt(c) : c;
      sums[k - 1] += delta;
    }
  }
  double result = 0;
  for (int k = 0; k < g; ++k) {
    const int nk = counts[k];
    if (nk < 2) continue;
    // Example: a group of 4 members has 4 x 3 / 2 = 6 pairs.
    const double xi = sums[k] / (static_cast<double>(nk) * (nk - 1) / 2);
    // n and n - g count every object, grouped or not.
    const double weight = useSquared ? static_cast<double>(nk - 1) / (n - g) : static_cast<double>(nk) / n;
    result += weight * xi;
  }
  return result;
}

template <class Cell>
double AnosimCore(int n, const int* labels, Cell rank) {
  if (n < 2) return 0;
  double within = 0, between = 0;
  long nWithin = 0, nBetween = 0;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      if (labels[i] == labels[j]) {
        within += rank(i, j);
        ++nWithin;
      } else {
        between += rank(i, j);
        ++nBetween;
      }
    }
  const double rw = nWithin ? within / static_cast<double>(nWithin) : 0;
  const double rb = nBetween ? between / static_cast<double>(nBetween) : 0;
  const double m = static_cast<double>(n) * (n - 1) / 2;
  // Example: n = 4 gives M = 6, so the difference of mean ranks is divided by 3.
  return (rb - rw) / (m / 2);
}

}  // namespace

double MRPP(int n, int g, const int* groups, double** d, bool inputSquared, bool useSquared) {
  if (g < 1) return 0;
  std::vector<double> sums(static_cast<std::size_t>(g));
  std::vector<int> counts(static_cast<std::size_t>(g));
  return MrppCore(n, g, groups, inputSquared, useSquared, sums.data(), counts.data(),
                  [d](int i, int j) { return d[i][j]; });
}

double MRPP(int n, int g, const int* groups, double** d, const int* list, bool inputSquared, bool useSquared,
            GroupDifferenceWork& work) {
  if (g < 1) return 0;
  work.sums.resize(static_cast<std::size_t>(g));
  work.counts.resize(static_cast<std::size_t>(g));
  // sums and counts are only resized here; MrppCore zeroes them.
  return MrppCore(n, g, groups, inputSquared, useSquared, work.sums.data(), work.counts.data(), [d, list](int i, int j) {
    const int a = list[i], b = list[j];
    // list holds 1-based unit numbers, and the larger one picks the row so that only the lower
    // half is read.
    return a > b ? d[a - 1][b - 1] : d[b - 1][a - 1];
  });
}

double ANOSIM(int n, int /*g*/, const int* labels, double** d, bool ranked) {
  if (n < 2) return 0;
  // The NaN check runs before ranking, so no ranks are computed for such a matrix.
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      if (std::isnan(d[i][j])) return kNaN;
  if (ranked) return AnosimCore(n, labels, [d](int i, int j) { return d[i][j]; });
  // Ranks go into a fresh n x n matrix that RankReseAdj fills and that is then read above the
  // diagonal.
  OwnedMatrix<double> ranks(n, n);
  RankReseAdj(n, d, ranks.get());
  double** r = ranks.get();
  return AnosimCore(n, labels, [r](int i, int j) { return r[i][j]; });
}

double ANOSIMRanked(int n, const int* labels, double** lowerRanks, const int* list) {
  return AnosimCore(n, labels, [lowerRanks, list](int i, int j) {
    const int a = list[i], b = list[j];
    return a > b ? lowerRanks[a - 1][b - 1] : lowerRanks[b - 1][a - 1];
  });
}

WithinGroupPairs ListWithinGroupPairs(int n, const int* labels, int g) {
  WithinGroupPairs pairs;
  pairs.n = n;
  pairs.g = g;
  if (g >= 1) pairs.members.assign(static_cast<std::size_t>(g), 0);
  for (int i = 0; i < n; ++i) {
    const bool numbered = labels[i] >= 1 && labels[i] <= g;
    // With g >= 1, objects outside 1..g join neither a member count nor any pair. With g < 1,
    // every label takes part and every pair goes to group 0.
    if (g >= 1 && !numbered) continue;
    if (g >= 1) ++pairs.members[labels[i] - 1];
    for (int j = i + 1; j < n; ++j)
      if (labels[j] == labels[i]) {
        pairs.first.push_back(i);
        pairs.second.push_back(j);
        pairs.group.push_back(g >= 1 ? labels[i] - 1 : 0);
      }
  }
  return pairs;
}

double MRPP(const WithinGroupPairs& pairs, double** d, const int* list, bool inputSquared, bool useSquared,
            GroupDifferenceWork& work) {
  const int g = pairs.g, n = pairs.n;
  if (g < 1) return 0;
  work.sums.assign(static_cast<std::size_t>(g), 0.0);
  const std::size_t count = pairs.first.size();
  for (std::size_t t = 0; t < count; ++t) {
    // The cell is read as d[list[first]][list[second]] without ordering the two units, so both
    // halves of d must hold the values.
    const double c = d[list[pairs.first[t]] - 1][list[pairs.second[t]] - 1];
    double delta;
    if (useSquared) delta = inputSquared ? c : c * c;
    else delta = inputSquared ? std::sqrt(c) : c;
    work.sums[pairs.group[t]] += delta;
  }
  double result = 0;
  for (int k = 0; k < g; ++k) {
    const int nk = pairs.members[k];
    if (nk < 2) continue;
    const double xi = work.sums[k] / (static_cast<double>(nk) * (nk - 1) / 2);
    const double weight = useSquared ? static_cast<double>(nk - 1) / (n - g) : static_cast<double>(nk) / n;
    result += weight * xi;
  }
  return result;
}

double ANOSIMRanked(const WithinGroupPairs& pairs, double** ranks, double rankTotal, const int* list) {
  const int n = pairs.n;
  if (n < 2) return 0;
  double within = 0;
  const std::size_t count = pairs.first.size();
  for (std::size_t t = 0; t < count; ++t) within += ranks[list[pairs.first[t]] - 1][list[pairs.second[t]] - 1];
  const double m = static_cast<double>(n) * (n - 1) / 2;
  const double nWithin = static_cast<double>(count), nBetween = m - nWithin;
  const double rw = nWithin > 0 ? within / nWithin : 0;
  // Between-group ranks are the total minus the within sum. Example: n = 4 with 2 listed pairs
  // gives M = 6 and 4 between pairs.
  const double rb = nBetween > 0 ? (rankTotal - within) / nBetween : 0;
  return (rb - rw) / (m / 2);
}
