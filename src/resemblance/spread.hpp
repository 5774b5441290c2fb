// Whether values vary beyond rounding: the one rule that decides a side or a
// control without spread, whatever its form (a column of a configuration, a
// configuration's columns, the pairs of a resemblance matrix). A trait equal
// in every OTU gives community means equal up to the last bits, and a
// resemblance whose pairs are equal in exact arithmetic (the corners of a
// regular simplex) gives distances equal up to the last bits: a correlation
// or a standardisation would otherwise turn that rounding into a value,
// which changes with the order of the objects.
//
// Conventions: rows are objects, indices from 0; a resemblance matrix is
// read in its strict upper triangle (i < j); the missing value -999 is left
// out; a value that is not finite counts as spread (it is no constant).
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/missing.hpp"

// The spread values need to count as varying: the range of the present ones
// above kRoundingSpread times their largest absolute value. Means of a
// constant trait over thousands of weighted OTUs, then scaled, differ by a
// few units in the last place (about 1e-16 relative each, some 4500 of them
// fit below 1e-12); values that really vary spread far wider.
constexpr double kRoundingSpread = 1e-12;

// The range of the values added so far, and the rule on it. Once a range
// varies it stays so whatever is added (a wider range grows at least as fast
// as its largest absolute value), so a caller may stop at the first value
// that shows it.
class RoundingRange {
 public:
  void Add(double v) {
    if (IsMissing(v)) return;
    if (!std::isfinite(v)) {
      notFinite_ = true;
      return;
    }
    low_ = found_ ? std::min(low_, v) : v;
    high_ = found_ ? std::max(high_, v) : v;
    found_ = true;
  }
  // True when a value added is not finite, or the present ones spread above
  // kRoundingSpread times their largest absolute value; false without any.
  bool Varies() const {
    return notFinite_ ||
           (found_ && high_ - low_ > kRoundingSpread * std::max(std::fabs(low_), std::fabs(high_)));
  }

 private:
  double low_ = 0, high_ = 0;
  bool found_ = false, notFinite_ = false;
};

// The number of objects at which the columns of M (n x p) have values, when
// every column with a value at some object has its values at the same
// objects and those number no more than `most`; 0 otherwise (and without
// any value). Objects whose entry of `skip` (optional) is nonzero are left
// out. Under RV and Procrustes, blind to a side's scale and sign, a side
// whose columns have values at the same two objects (centred: one
// direction those objects fix), or at the same components plus two once
// regressed on them, tells nothing of its values.
template <class T>
int SharedRows(int n, int p, T** M, int most, const char* skip = nullptr) {
  if (!M || n < 1) return 0;
  const auto present = [&](int i, int c) { return !IsMissing(M[i][c]) && !(skip && skip[i]); };
  // The first column with a value sets the objects; each other column with
  // a value must have its values at those objects and no other.
  int first = -1, count = 0;
  for (int c = 0; c < p && first < 0; ++c) {
    count = 0;
    for (int i = 0; i < n && count <= most; ++i) count += present(i, c) ? 1 : 0;
    if (count > 0) first = c;
  }
  if (first < 0 || count > most) return 0;
  for (int c = first + 1; c < p; ++c) {
    bool any = false, same = true;
    for (int i = 0; i < n && same; ++i) {
      const bool here = present(i, c);
      any = any || here;
      same = here == present(i, first);
    }
    if (!same) {
      // A column without any value leaves the others as they are.
      for (int i = 0; i < n && !any; ++i) any = present(i, c);
      if (any) return 0;
    }
  }
  return count;
}

// True when column j of m (n rows) varies beyond rounding (RoundingRange).
template <class T>
bool VariesBeyondRounding(int n, T** m, int j) {
  RoundingRange range;
  for (int i = 0; i < n; ++i) range.Add(m[i][j]);
  return range.Varies();
}

// True when the present pairs (i < j) that keepPair(i, j) takes, of the
// triangle whose row i rowOf(i) gives (entries i + 1 .. n - 1 read), vary
// beyond rounding; stops at the first pair that shows it.
template <class RowOf, class KeepPair>
bool PairsVaryBeyondRoundingWhere(int n, RowOf rowOf, KeepPair keepPair) {
  RoundingRange range;
  for (int i = 0; i < n; ++i) {
    const auto* row = rowOf(i);
    for (int j = i + 1; j < n; ++j) {
      if (!keepPair(i, j)) continue;
      range.Add(static_cast<double>(row[j]));
      if (range.Varies()) return true;
    }
  }
  return false;
}
// The same over the pairs of two objects kept (kept(i) true).
template <class RowOf, class Kept>
bool PairsVaryBeyondRounding(int n, RowOf rowOf, Kept kept) {
  return PairsVaryBeyondRoundingWhere(n, rowOf, [&kept](int i, int j) { return kept(i) && kept(j); });
}
// The same over every pair of D (n x n).
template <class T>
bool PairsVaryBeyondRounding(int n, T** D) {
  return PairsVaryBeyondRounding(n, [D](int i) { return D[i]; }, [](int) { return true; });
}

// True when a selected column of the n x columns matrix (selection entry
// exactly 1, or every column without a selection) varies over the objects
// beyond rounding (VariesBeyondRounding). Such a side has a variance, as a
// control something to remove.
template <class T>
bool HasSpread(int n, int columns, const int* selection, T** matrix) {
  if (!matrix) return false;
  for (int j = 0; j < columns; ++j)
    if ((!selection || selection[j] == 1) && VariesBeyondRounding(n, matrix, j)) return true;
  return false;
}

// The same judged over the pairs (i < k) that keepPair(i, k) takes, as a
// statistic over those pairs reads the side: a selected column varies when
// some such pair of present values differs by more than kRoundingSpread
// times the column's largest absolute value over the objects of those
// pairs (a value that is not finite counts as spread). Over every pair it
// is HasSpread's rule, the pair of the least and greatest values showing
// the range; a side varying only at objects in no pair taken, or only
// between two objects whose pair is not taken, has none. `paired` is the
// caller's work list (n entries), grown at most once.
template <class T, class KeepPair>
bool HasSpreadOverPairs(int n, int columns, const int* selection, T** matrix, KeepPair keepPair,
                        std::vector<char>& paired) {
  if (!matrix || n < 2) return false;
  auto kept = [&keepPair](int i, int k) { return i < k ? keepPair(i, k) : keepPair(k, i); };
  // The objects in some pair taken: most show it at their first partner.
  paired.assign(static_cast<std::size_t>(n), 0);
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < n; ++k)
      if (k != i && kept(i, k)) {
        paired[static_cast<std::size_t>(i)] = 1;
        break;
      }
  for (int j = 0; j < columns; ++j) {
    if (selection && selection[j] != 1) continue;
    // A column that does not vary over the objects of the pairs does not
    // over the pairs either; where its least and greatest values form a
    // pair taken, that pair shows the range.
    RoundingRange range;
    double largest = 0, low = 0, high = 0;
    int lowAt = -1, highAt = -1;
    for (int i = 0; i < n; ++i) {
      if (!paired[static_cast<std::size_t>(i)]) continue;
      const double v = static_cast<double>(matrix[i][j]);
      range.Add(v);
      if (IsMissing(v) || !std::isfinite(v)) continue;
      largest = std::max(largest, std::fabs(v));
      if (lowAt < 0 || v < low) low = v, lowAt = i;
      if (highAt < 0 || v > high) high = v, highAt = i;
    }
    if (!range.Varies()) continue;
    if (lowAt < 0 || !std::isfinite(high - low)) return true;  // a value that is not finite
    if (lowAt != highAt && kept(lowAt, highAt)) return true;
    const double spread = kRoundingSpread * largest;
    for (int i = 0; i < n; ++i) {
      if (!paired[static_cast<std::size_t>(i)]) continue;
      const double a = static_cast<double>(matrix[i][j]);
      if (IsMissing(a)) continue;
      for (int k = i + 1; k < n; ++k) {
        const double b = static_cast<double>(matrix[k][j]);
        if (IsMissing(b) || !keepPair(i, k)) continue;
        if (!std::isfinite(a) || !std::isfinite(b) || std::fabs(a - b) > spread) return true;
      }
    }
  }
  return false;
}
