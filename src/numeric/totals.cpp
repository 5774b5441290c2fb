/*
 * Implements the reductions with a few templates. Rows, Cols and Total add up a row-pointer matrix
 * and can skip the cells that IsMissing reports. Extreme is the single scan behind every maximum,
 * minimum and position of an extreme. Distinct collects, sorts and deduplicates labels for the
 * group counts. The public overloads only pick a template, an element type and a start value.
 */
#include "numeric/totals.hpp"

#include <algorithm>
#include <climits>
#include <limits>
#include <vector>

#include "base/missing.hpp"

namespace {

template <class TA, class TT>
void Rows(int n, int p, TA** A, TT* t, bool skipMissing) {
  for (int i = 0; i < n; ++i) {
    // Each row starts again at 0, so t[i] is 0 when p < 1. Each cell is cast before it is added,
    // so a float matrix with a double output is summed in double.
    TT sum = 0;
    for (int j = 0; j < p; ++j) {
      if (skipMissing && IsMissing(A[i][j])) continue;
      sum += static_cast<TT>(A[i][j]);
    }
    t[i] = sum;
  }
}

template <class TA, class TT>
void Cols(int n, int p, TA** A, TT* t, bool skipMissing) {
  // t is cleared first because rows add into it one after another; when n < 1 the totals stay 0.
  for (int j = 0; j < p; ++j) t[j] = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < p; ++j) {
      if (skipMissing && IsMissing(A[i][j])) continue;
      t[j] += static_cast<TT>(A[i][j]);
    }
}

template <class T>
T Total(int n, int p, T** A, bool skipMissing) {
  // The sum is kept in the matrix's own type, with no widening.
  T sum = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < p; ++j) {
      if (skipMissing && IsMissing(A[i][j])) continue;
      sum += A[i][j];
    }
  return sum;
}

// Position of the first element that beats `start` and every earlier
// element (strictly), or 0; `better(a, b)` is a < b or a > b.
template <class T, class Better>
int Extreme(int n, const T* x, T start, Better better, T* value) {
  // which stays 0 when no element beats start. Ties keep the first position because the test is
  // strict: for a maximum over {3,7,7} the result is position 1. NaN compares false and so never
  // wins.
  int which = 0;
  T best = start;
  for (int i = 0; i < n; ++i)
    if (better(x[i], best)) {
      best = x[i];
      which = i;
    }
  if (value) *value = best;
  return which;
}

template <class T>
T Max(int n, const T* x, T start) {
  T v;
  Extreme(n, x, start, [](T a, T b) { return a > b; }, &v);
  return v;
}

template <class T>
T Min(int n, const T* x, T start) {
  T v;
  Extreme(n, x, start, [](T a, T b) { return a < b; }, &v);
  return v;
}

template <class T>
int MaxWhich(int n, const T* x) {
  // The cast gives the last argument the type T*, so T can be deduced from it as well; a plain
  // nullptr would not match T*.
  return Extreme(n, x, std::numeric_limits<T>::lowest(), [](T a, T b) { return a > b; }, static_cast<T*>(nullptr));
}

template <class T>
int MinWhich(int n, const T* x) {
  return Extreme(n, x, std::numeric_limits<T>::max(), [](T a, T b) { return a < b; }, static_cast<T*>(nullptr));
}

// Distinct labels of the objects with sel[i] == 1 (all when sel is null).
void Distinct(int n, const int* labels, const int* sel, int* nFound, int* list) {
  // An empty or negative n skips the loop and gives a count of 0.
  std::vector<int> found;
  if (n > 0) found.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    if (!sel || sel[i] == 1) found.push_back(labels[i]);
  std::sort(found.begin(), found.end());
  // Sorting before unique gives the distinct labels in ascending order; labels {3,1,3,2} give
  // 1,2,3 with *nFound = 3.
  found.erase(std::unique(found.begin(), found.end()), found.end());
  *nFound = static_cast<int>(found.size());
  // Only the first *nFound entries of list are written.
  if (list) std::copy(found.begin(), found.end(), list);
}

}  // namespace

void RowTotals(int n, int p, float** A, float* t) { Rows(n, p, A, t, false); }
void RowTotals(int n, int p, float** A, double* t) { Rows(n, p, A, t, false); }
void RowTotals(int n, int p, double** A, double* t) { Rows(n, p, A, t, false); }
void RowTotalsMV(int n, int p, float** A, float* t) { Rows(n, p, A, t, true); }
void RowTotalsMV(int n, int p, float** A, double* t) { Rows(n, p, A, t, true); }
void RowTotalsMV(int n, int p, double** A, double* t) { Rows(n, p, A, t, true); }
void ColTotals(int n, int p, float** A, float* t) { Cols(n, p, A, t, false); }
void ColTotals(int n, int p, float** A, double* t) { Cols(n, p, A, t, false); }
void ColTotals(int n, int p, double** A, double* t) { Cols(n, p, A, t, false); }
void ColTotalsMV(int n, int p, float** A, float* t) { Cols(n, p, A, t, true); }
void ColTotalsMV(int n, int p, float** A, double* t) { Cols(n, p, A, t, true); }
void ColTotalsMV(int n, int p, double** A, double* t) { Cols(n, p, A, t, true); }
float MatrixTotal(int n, int p, float** A) { return Total(n, p, A, false); }
double MatrixTotal(int n, int p, double** A) { return Total(n, p, A, false); }
float MatrixTotalMV(int n, int p, float** A) { return Total(n, p, A, true); }
double MatrixTotalMV(int n, int p, double** A) { return Total(n, p, A, true); }

// The start -INT_MAX is never beaten by INT_MIN, so a vector holding only INT_MIN returns
// -INT_MAX. maxVectorInt starts at INT_MIN instead.
int maxVector(int n, int* x) { return Max(n, x, -INT_MAX); }
float maxVector(int n, float* x) { return Max(n, x, std::numeric_limits<float>::lowest()); }
double maxVector(int n, double* x) { return Max(n, x, std::numeric_limits<double>::lowest()); }
float minVector(int n, float* x) { return Min(n, x, std::numeric_limits<float>::max()); }
double minVector(int n, double* x) { return Min(n, x, std::numeric_limits<double>::max()); }
int maxVectorInt(int n, int* x) { return Max(n, x, INT_MIN); }
int minVectorInt(int n, int* x) { return Min(n, x, INT_MAX); }
int MaxVectorWhich(int n, float* x) { return MaxWhich(n, x); }
int MaxVectorWhich(int n, double* x) { return MaxWhich(n, x); }
int MinVectorWhich(int n, float* x) { return MinWhich(n, x); }
int MinVectorWhich(int n, double* x) { return MinWhich(n, x); }

void CountGroups(int n, const int* labels, int* nFound, int* list) { Distinct(n, labels, nullptr, nFound, list); }
void CountGroupsNew(int n, const int* labels, int* nFound, int* list) { Distinct(n, labels, nullptr, nFound, list); }
// Passing a null list makes Distinct produce only the count.
int DistinctLabelCount(int n, const int* labels) {
  int found = 0;
  Distinct(n, labels, nullptr, &found, nullptr);
  return found;
}
// Only sel[i] equal to exactly 1 selects an object; any other nonzero value leaves it out.
void CountGroupsSelect(int n, const int* labels, const int* sel, int* nFound, int* list) {
  Distinct(n, labels, sel, nFound, list);
}
