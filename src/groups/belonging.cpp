/*
 * Turns resemblance matrices into degrees of belonging of objects to groups, and into
 * single-number neighbourhood measures between groups, communities or two matched sets. Templates
 * in the anonymous namespace do all the work in the element types they are given. The public
 * overloads only forward to them by type. BelongingColumns maps labels to columns for both
 * belonging forms. GreedyMatching, driven by MatchingTry and MatchingPatience, serves all three
 * matching entry points. FuzzyBelonging, BetaDivergence and the trait resemblance with mirroring
 * overwrite the lower half of the caller's matrices, so a different lower half kept there is lost.
 */
#include "groups/belonging.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/combinatorics.hpp"
#include "base/missing.hpp"
#include "base/rounding.hpp"
#include "groups/label_ranks.hpp"
#include "groups/sums_of_squares.hpp"
#include "numeric/matrix_algebra.hpp"
#include "numeric/random.hpp"
#include "resemblance/adjustments.hpp"

namespace {

// The column of every object: the rank of its label among the distinct
// labels. More distinct labels than g columns is refused.
std::vector<int> BelongingColumns(int n, int g, const int* labels, const char* routine) {
  // Labels become columns by rank in ascending order: labels {7, 3, 7, 5} give distinct labels {3,
  // 5, 7} and columns {2, 0, 2, 1}.
  const std::vector<int> distinct = groups_detail::DistinctLabels(n, labels);
  if (static_cast<int>(distinct.size()) > g)
    throw std::invalid_argument(std::string(routine) + ": " + std::to_string(distinct.size()) +
                                " distinct labels for " + std::to_string(g) + " groups");
  // The guard keeps a negative n from converting to a huge size_t.
  std::vector<int> column(static_cast<std::size_t>(n > 0 ? n : 0));
  groups_detail::LabelRanks(n, labels, distinct, column.data());
  return column;
}

// Mean resemblance of every object to the distinct members of every group
// (not yet scaled): those of one group and one pattern (null: one for all)
// at similarity 1 count once. Terms are formed in S and added to U.
template <class S, class U>
void AccumulateBelonging(int n, int g, S** s, const int* column, U** u, bool isDissim, bool skipMissing,
                         const int* patterns) {
  // count[k] starts as the size of group k and loses one for each object found identical to an
  // earlier one, so it ends as the number of distinct members. representative[j] is the earlier
  // object that stands for j, or -1 when j is distinct.
  std::vector<int> count(static_cast<std::size_t>(g), 0), representative(static_cast<std::size_t>(n), -1);
  std::vector<char> duplicate(static_cast<std::size_t>(n), 0);
  for (int i = 0; i < n; ++i) ++count[column[i]];
  if (n >= 2)
    for (int i = 0; i < n - 1; ++i) {
      // An object already marked as a duplicate never becomes a representative, so every duplicate
      // points to the first distinct object of its set of identicals.
      if (duplicate[i]) continue;
      for (int j = i + 1; j < n; ++j) {
        if (duplicate[j] || column[i] != column[j] || (patterns && patterns[i] != patterns[j])) continue;
        // Only the upper half s[i][j] with i < j is read here, which is why this scan runs before
        // the matrix is mirrored below.
        const S similarity = isDissim ? S(1) - s[i][j] : s[i][j];
        // A tolerance of one unit in the last place lets a computed similarity that rounds just
        // below 1 still mark j as identical to i.
        if (AlmostEqual2sComplement(similarity, S(1), 1)) {
          duplicate[j] = 1;
          representative[j] = i;
          --count[column[j]];
        }
      }
    }
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < g; ++k) u[i][k] = U(0);
  // Mirroring comes after the duplicate scan and before the sums, because the sums also read
  // s[i][j] for j < i. It changes the caller's matrix.
  if (n >= 2) UpperToLowerMatrix(n, s);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      // Each set of identical objects contributes one term to every row. A distinct i adds itself
      // and skips all duplicates; a duplicate i adds itself but skips its representative. Example:
      // group {A, B, C} with B identical to A gives count 2; row A sums A and C, row B sums B and
      // C, and both are divided by 2. The diagonal s[i][i] serves as i's resemblance to itself.
      if (j != i && (duplicate[j] || j == representative[i])) continue;
      const S v = s[i][j];
      // A skipped missing value does not reduce count[k], so the divisor stays the number of
      // distinct members.
      if (skipMissing && IsMissing(v)) continue;
      const int k = column[j];
      // count[k] is at least 1 here, since column k holds object j and the first object of any set
      // of identicals is never a duplicate.
      const S term = (isDissim ? S(1) - v : v) / static_cast<S>(count[k]);
      u[i][k] += term;
    }
}

template <class S, class U>
bool Fuzzy(int n, int g, S** s, const int* labels, U** u, bool isDissim, const int* patterns) {
  // With n < 1 nothing is written, and true is still returned.
  if (n < 1) return true;
  const std::vector<int> column = BelongingColumns(n, g, labels, "FuzzyBelonging");
  AccumulateBelonging(n, g, s, column.data(), u, isDissim, true, patterns);
  // Rows are scaled in place, with u as both input and output.
  UnitSumRowsAdjMV(n, g, u, u);
  return true;
}

template <class U>
bool Crisp(int n, int g, const int* labels, U** u) {
  if (n < 1) return true;
  const std::vector<int> column = BelongingColumns(n, g, labels, "CrispBelonging");
  for (int i = 0; i < n; ++i) {
    for (int k = 0; k < g; ++k) u[i][k] = U(0);
    // Only the object's own column is 1. Columns of labels that never occur stay 0.
    u[i][column[i]] = U(1);
  }
  return true;
}

template <class T>
T AverageDissimT(int n, T** d, const int* labels, const int* select) {
  T sum = 0;
  long pairs = 0;
  // Only the upper half is read, so the lower half of d may hold anything. n < 2, or no selected
  // pair across labels, gives NaN.
  for (int i = 0; i < n - 1; ++i) {
    if (select[i] != 1) continue;
    for (int j = i + 1; j < n; ++j)
      if (select[j] == 1 && labels[i] != labels[j]) {
        sum += d[i][j];
        ++pairs;
      }
  }
  return pairs ? sum / static_cast<T>(pairs) : kNaNOf<T>;
}

template <class T>
T NearNeighDistT(int n, T** d, const int* labels, const int* select) {
  std::vector<int> groupLabel;
  std::vector<std::vector<int>> members;
  for (int i = 0; i < n; ++i) {
    if (select[i] != 1) continue;
    // Groups are collected in order of first appearance by a linear search over the labels seen so
    // far.
    const auto it = std::find(groupLabel.begin(), groupLabel.end(), labels[i]);
    if (it == groupLabel.end()) {
      groupLabel.push_back(labels[i]);
      members.push_back({i});
    } else {
      members[it - groupLabel.begin()].push_back(i);
    }
  }
  const std::size_t G = members.size();
  if (G < 2) return kNaNOf<T>;
  T sum = 0;
  long terms = 0;
  // Both directions of every pair of groups count. For groups {0, 1} and {2}, the terms are
  // d[0][2], d[1][2] and, for object 2, the smaller of those two: three terms in all. terms is
  // positive here because every group holds at least one member.
  for (std::size_t a = 0; a < G; ++a)
    for (std::size_t b = 0; b < G; ++b) {
      if (a == b) continue;
      for (int x : members[a]) {
        T best = std::numeric_limits<T>::max();
        for (int y : members[b]) {
          // Members of different groups are different objects, so x != y, and the index swap
          // always reads the upper half.
          const T v = x < y ? d[x][y] : d[y][x];
          if (v < best) best = v;
        }
        sum += best;
        ++terms;
      }
    }
  return sum / static_cast<T>(terms);
}

template <class T>
T AverageResemblanceT(int n, T** s) {
  T sum = 0;
  long pairs = 0;
  // All n(n-1)/2 upper cells are averaged, with no selection or labels; n < 2 gives NaN.
  for (int i = 0; i < n - 1; ++i)
    for (int j = i + 1; j < n; ++j) {
      sum += s[i][j];
      ++pairs;
    }
  return pairs ? sum / static_cast<T>(pairs) : kNaNOf<T>;
}

template <class T>
void CentroidDistT(int n, T** d, const int* labels, int g, T** out) {
  // Every label is validated before anything is computed, even when g < 2 makes the rest do
  // nothing.
  for (int i = 0; i < n; ++i)
    if (labels[i] < 1 || labels[i] > g)
      throw std::invalid_argument("CentroidDist: label " + std::to_string(labels[i]) + " outside 1.." +
                                  std::to_string(g));
  if (g < 2) return;
  const std::size_t G = static_cast<std::size_t>(g);
  std::vector<T> sum(G * G, T(0));
  std::vector<long> pairs(G * G, 0);
  // Sums and counts for the group pair (a, b) live at a*G + b with a < b; cells with a >= b stay
  // unused.
  for (int i = 0; i < n - 1; ++i)
    for (int j = i + 1; j < n; ++j) {
      if (labels[i] == labels[j]) continue;
      const std::size_t a = static_cast<std::size_t>(std::min(labels[i], labels[j]) - 1);
      const std::size_t b = static_cast<std::size_t>(std::max(labels[i], labels[j]) - 1);
      sum[a * G + b] += d[i][j];
      ++pairs[a * G + b];
    }
  for (std::size_t a = 0; a < G; ++a)
    for (std::size_t b = a + 1; b < G; ++b)
      out[a][b] = pairs[a * G + b] ? sum[a * G + b] / static_cast<T>(pairs[a * G + b]) : kNaNOf<T>;
}

// Tries without improvement after which the greedy matching stops:
// trunc(100 log10 n!).
long long MatchingPatience(int n) {
  if (n <= 1) return 0;
  // n! in float stays finite up to 34! (about 2.95e38, below the float maximum of about 3.4e38),
  // so larger n switch to log-gamma in double. Example: n = 3 gives trunc(100 log10 6) =
  // trunc(77.8) = 77 tries. n <= 1 gives 0, leaving only the first try.
  if (n < 35) return static_cast<long long>(std::trunc(100.0f * std::log10(Factorial(static_cast<float>(n)))));
  return static_cast<long long>(std::trunc(100.0 * std::lgamma(n + 1.0) / std::log(10.0)));
}

// One greedy try in the order `order` (objects from 1); partner[i] receives
// the position of i's partner in the second set.
template <class T>
T MatchingTry(int n, T** d, const int* order, std::vector<char>& taken, int* partner) {
  // taken is scratch shared by all tries and is reset for every try.
  std::fill(taken.begin(), taken.end(), 0);
  T sum = 0;
  for (int t = 0; t < n; ++t) {
    const int i = order[t] - 1;
    int chosen = -1;
    T best = std::numeric_limits<T>::max();
    for (int q = 0; q < n; ++q) {
      if (taken[q]) continue;
      // The first free q is kept as a fallback, so a row whose entries are all at or above the
      // largest value, or NaN, still gets a partner. At step t, n - t objects are still free, so
      // one is always found.
      if (chosen < 0) chosen = q;
      // Strict < keeps the earliest of tied columns.
      if (d[i][n + q] < best) {
        best = d[i][n + q];
        chosen = q;
      }
    }
    taken[chosen] = 1;
    partner[i] = chosen;
    sum += d[i][n + chosen];
  }
  return sum;
}

// The least sum of the greedy search; bestPartner (n entries) receives its pairs.
template <class T>
T GreedyMatching(int n, T** d, int* bestPartner) {
  if (n < 1) return T(0);
  std::vector<int> order(static_cast<std::size_t>(n)), partner(static_cast<std::size_t>(n));
  std::vector<char> taken(static_cast<std::size_t>(n));
  RndList(n, order.data());
  // The first try writes straight into bestPartner. Later tries use the scratch partner array and
  // are copied over only on a strict improvement.
  T best = MatchingTry(n, d, order.data(), taken, bestPartner);
  const long long patience = MatchingPatience(n);
  // fails counts consecutive tries without improvement and is reset by each improvement. The loop
  // ends because every improvement lowers best strictly and there are only finitely many
  // matchings.
  for (long long fails = 0; fails < patience;) {
    RndList(n, order.data());
    const T value = MatchingTry(n, d, order.data(), taken, partner.data());
    if (value < best) {
      best = value;
      std::copy(partner.begin(), partner.end(), bestPartner);
      fails = 0;
    } else {
      ++fails;
    }
  }
  return best;
}

template <class T>
T NearNeigSSqT(int n, T** d) {
  std::vector<int> partner(static_cast<std::size_t>(n > 0 ? n : 0));
  return GreedyMatching(n, d, partner.data());
}

template <class T>
T NearNeigAvgCentroidT(int n, T** d, const int* sizes) {
  if (n < 1) return kNaNOf<T>;
  std::vector<int> partner(static_cast<std::size_t>(n));
  GreedyMatching(n, d, partner.data());
  T sum = 0;
  for (int i = 0; i < n; ++i) {
    // partner[i] is a position in the second set, so the matched object's index in sizes and in d
    // is n + partner[i]; sizes must therefore hold 2n entries.
    const int q = n + partner[i];
    const long long together = static_cast<long long>(sizes[i]) + sizes[q];
    const long long product = static_cast<long long>(sizes[i]) * sizes[q];
    // (m_i + m_q) / (m_i m_q) equals 1/m_i + 1/m_q, so sizes 2 and 3 weight d by 5/6. The sizes
    // are widened to long long so that their product cannot overflow int.
    sum += d[i][q] * static_cast<T>(together) / static_cast<T>(product);
  }
  return sum / static_cast<T>(n);
}

// Nearest-neighbour trait resemblance; Acc is the type of the sums.
template <class Acc, class WT, class RT>
Acc TraitNeighbours(int nOTU, int nComm, Acc* perCommunity, WT** W, RT** R, bool isDistance, bool mirror,
                    const int* richness) {
  // Mirroring happens before the nComm check, so the caller's R is changed even when no community
  // is given.
  if (mirror && nOTU >= 2) UpperToLowerMatrix(nOTU, R);
  if (nComm < 1) return kNaNOf<Acc>;
  Acc total = 0;
  int used = 0;
  for (int c = 0; c < nComm; ++c) {
    int rich = 0;
    // A given richness array is used as it is; otherwise richness counts the positive weights.
    if (richness) rich = richness[c];
    else
      for (int s = 0; s < nOTU; ++s) rich += W[c][s] > 0;
    Acc sum = 0;
    for (int s = 0; s < nOTU; ++s) {
      if (W[c][s] == 0) continue;
      // Starting from 0 for similarities means a neighbour with similarity 0 or below is never
      // chosen, and such an OTU adds nothing. Replacement needs a strictly better value, which
      // keeps the first of tied neighbours in OTU order.
      RT best = isDistance ? static_cast<RT>(FLT_MAX) : RT(0);
      int nearest = -1;
      for (int t = 0; t < nOTU; ++t) {
        if (t == s || W[c][t] == 0) continue;
        const RT v = R[s][t];
        if (isDistance ? v < best : v > best) {
          best = v;
          nearest = t;
        }
      }
      // Below richness 2 nothing is added, and the community is also left out of the mean.
      if (rich >= 2 && nearest >= 0)
        sum += isDistance ? best * W[c][s] * W[c][nearest] : best / (W[c][s] * W[c][nearest]);
    }
    Acc value = 0;
    if (rich >= 2) {
      value = sum / static_cast<Acc>(rich);
      total += value;
      ++used;
    }
    // A community below richness 2 reports 0 here but enters neither total nor used. If no
    // community qualifies, the result is NaN.
    if (perCommunity) perCommunity[c] = value;
  }
  return used ? total / static_cast<Acc>(used) : kNaNOf<Acc>;
}

}  // namespace

bool FuzzyBelonging(int n, int g, float** s, const int* labels, float** u, bool isDissim, const int* patterns) {
  return Fuzzy(n, g, s, labels, u, isDissim, patterns);
}
bool FuzzyBelonging(int n, int g, float** s, const int* labels, double** u, bool isDissim, const int* patterns) {
  return Fuzzy(n, g, s, labels, u, isDissim, patterns);
}
bool FuzzyBelonging(int n, int g, double** s, const int* labels, double** u, bool isDissim, const int* patterns) {
  return Fuzzy(n, g, s, labels, u, isDissim, patterns);
}

// Groups must already be 1..g and are used directly as columns. Missing values are not skipped,
// and identity is tested on s itself as a similarity.
bool FuzzyBelonging_OLD(int n, int g, float** s, const int* groups, float** u, bool complement) {
  if (n < 1) return true;
  std::vector<int> column(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    if (groups[i] < 1 || groups[i] > g)
      throw std::invalid_argument("FuzzyBelonging_OLD: group " + std::to_string(groups[i]) + " outside 1.." +
                                  std::to_string(g));
    column[i] = groups[i] - 1;
  }
  AccumulateBelonging(n, g, s, column.data(), u, false, false, nullptr);
  UnitSumRowsAdj(n, g, u, u);
  // Complementing turns high belonging into low, and rescaling restores unit row sums. Example:
  // (0.5, 0.3, 0.2) becomes (0.5, 0.7, 0.8) / 2 = (0.25, 0.35, 0.4).
  if (complement) {
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < g; ++k) u[i][k] = 1.0f - u[i][k];
    UnitSumRowsAdj(n, g, u, u);
  }
  return true;
}

bool CrispBelonging(int n, int g, const int* labels, float** u) { return Crisp(n, g, labels, u); }
bool CrispBelonging(int n, int g, const int* labels, double** u) { return Crisp(n, g, labels, u); }

float AverageDissim(int n, float** d, const int* labels, const int* select) {
  return AverageDissimT(n, d, labels, select);
}
double AverageDissim(int n, double** d, const int* labels, const int* select) {
  return AverageDissimT(n, d, labels, select);
}

float NearNeighDist(int n, float** d, const int* labels, const int* select) {
  return NearNeighDistT(n, d, labels, select);
}
double NearNeighDist(int n, double** d, const int* labels, const int* select) {
  return NearNeighDistT(n, d, labels, select);
}

float AverageResemblance(int n, float** s) { return AverageResemblanceT(n, s); }
double AverageResemblance(int n, double** s) { return AverageResemblanceT(n, s); }

void CentroidDist(int n, float** d, const int* labels, int g, float** out) { CentroidDistT(n, d, labels, g, out); }
void CentroidDist(int n, double** d, const int* labels, int g, double** out) {
  CentroidDistT(n, d, labels, g, out);
}

float NearNeigSSq(int n, float** d) { return NearNeigSSqT(n, d); }
double NearNeigSSq(int n, double** d) { return NearNeigSSqT(n, d); }
float NearNeigSSqWhich(int n, float** d, int* partner) { return GreedyMatching(n, d, partner); }
double NearNeigSSqWhich(int n, double** d, int* partner) { return GreedyMatching(n, d, partner); }
float NearNeigAvgCentroid(int n, float** d, const int* sizes) { return NearNeigAvgCentroidT(n, d, sizes); }
double NearNeigAvgCentroid(int n, double** d, const int* sizes) { return NearNeigAvgCentroidT(n, d, sizes); }

float NearNeigAvgTraitResemblance_WithinCommunity(int nOTU, int nComm, float** W, float** R, bool isDistance,
                                                  bool mirror, const int* richness) {
  // The template's first argument fixes the accumulator: float sums for float data and double sums
  // for the double and mixed forms.
  return TraitNeighbours<float>(nOTU, nComm, nullptr, W, R, isDistance, mirror, richness);
}
double NearNeigAvgTraitResemblance_WithinCommunity(int nOTU, int nComm, double** W, double** R, bool isDistance,
                                                   bool mirror, const int* richness) {
  return TraitNeighbours<double>(nOTU, nComm, nullptr, W, R, isDistance, mirror, richness);
}
double NearNeigAvgTraitRese_WithinEachCommunity(int nOTU, int nComm, double* perCommunity, double** W, float** R,
                                                bool isDistance, bool mirror, const int* richness) {
  return TraitNeighbours<double>(nOTU, nComm, perCommunity, W, R, isDistance, mirror, richness);
}

bool BetaDivergence(int n, double** D1, double** D2, double* out) {
  if (n >= 2) {
    // Both matrices are mirrored first so that the whole rows D1[i][*] and D2[i][*] can be read.
    UpperToLowerMatrix(n, D1);
    UpperToLowerMatrix(n, D2);
  }
  for (int i = 0; i < n; ++i) {
    int nearest = -1;
    double best = DBL_MAX;
    for (int j = 0; j < n; ++j) {
      if (j == i) continue;
      // The first other j is a fallback, so a row with no value below DBL_MAX still has a nearest
      // neighbour.
      if (nearest < 0) nearest = j;
      if (D1[i][j] < best) {
        best = D1[i][j];
        nearest = j;
      }
    }
    out[i] = kNaNOf<double>;
    // With n = 1 there is no other object, so the entry stays NaN.
    if (nearest < 0) continue;
    double sum = 0;
    int ties = 0;
    // Ties are exact equality with the least D1 value: D1 values 2, 1, 1 at j = 1, 2, 3 average
    // D2[i][2] and D2[i][3].
    for (int j = 0; j < n; ++j)
      if (j != i && D1[i][j] == D1[i][nearest]) {
        sum += D2[i][j];
        ++ties;
      }
    if (ties) out[i] = sum / ties;
  }
  return true;
}
