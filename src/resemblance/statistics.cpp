// Basic statistics: each family comes from one template; the element type of
// the data and the accumulator type are template parameters.
#include "resemblance/statistics.hpp"

#include <cfloat>
#include <cmath>

#include "base/arrays.hpp"
#include "numeric/missing.hpp"

using resemblance::AlongCols;
using resemblance::AlongRows;
using resemblance::IsMissing;

namespace {

// Each of the Axis::Lines lines is averaged over its Axis::Length entries. The sum is kept in
// double whatever T is and is cast only at the store, and -999 enters the sum like any other
// number.
template <class Axis, class T>
void MeanVectorT(int n, int p, T** x, T* mean) {
  const int lines = Axis::Lines(n, p), len = Axis::Length(n, p);
  for (int l = 0; l < lines; ++l) {
    double s = 0;
    for (int k = 0; k < len; ++k) s += Axis::At(x, l, k);
    mean[l] = static_cast<T>(s / len);
  }
}

// The sum is kept in T, so float data accumulate in float; an n of 0 gives 0/0.
template <class T>
T MeanT(int n, T* x) {
  T s = 0;
  for (int i = 0; i < n; ++i) s += x[i];
  return s / static_cast<T>(n);
}

template <class T>
double SumOfSquaresT(int n, T* x) {
  double s = 0;
  for (int i = 0; i < n; ++i)
    if (!IsMissing(x[i])) {
      // The square is rounded to T before it reaches the double sum, so a float square keeps float
      // precision; -999 entries are left out.
      const T sq = x[i] * x[i];
      s += sq;
    }
  return s;
}

// One pass collects the sum, the sum of squares and the count m of present values. For 1, 2 and 3
// it gives 14 - 36 / 3 = 2; with no present value m is 0 and the result is NaN.
template <class T>
double SumOfSquaresDevT(int n, T* x) {
  double s = 0, s2 = 0;
  int m = 0;
  for (int i = 0; i < n; ++i)
    if (!IsMissing(x[i])) {
      const T sq = x[i] * x[i];
      s2 += sq;
      s += x[i];
      ++m;
    }
  return s2 - s * s / m;
}

// Accumulates in the element type, as both members do.
template <class T>
T VarianceT(int n, T* x) {
  T s = 0, s2 = 0;
  int m = 0;
  for (int i = 0; i < n; ++i)
    if (!IsMissing(x[i])) {
      s2 += x[i] * x[i];
      s += x[i];
      ++m;
    }
  // With an m of 1 the divisor m - 1 is 0; for 1, 2 and 3 the result is (14 - 12) / 2 = 1.
  return (s2 - s * s / static_cast<T>(m)) / static_cast<T>(m - 1);
}

// Each column is copied into one reused double buffer because VarianceT reads a contiguous vector.
// -999 is exact in float, so it still reads as missing after the copy.
template <class T>
double MatrixVarianceColsT(int n, int p, T** x) {
  OwnedVector<double> col(n);
  double total = 0;
  for (int j = 0; j < p; ++j) {
    for (int i = 0; i < n; ++i) col[i] = x[i][j];
    total += VarianceT<double>(n, col);
  }
  return total;
}

// Squares in the data type T, sums and results in R.
template <class T, class R>
void MeanStDevT(int n, T* x, R* mean, R* sd) {
  R s = 0, s2 = 0;
  for (int i = 0; i < n; ++i) {
    const T sq = x[i] * x[i];
    s2 += sq;
    s += x[i];
  }
  // For 2 and 4: s = 6, s2 = 20, the mean is 3 and sd is sqrt((20 - 18) / 1) = sqrt 2; an n of 1
  // makes the divisor 0.
  const R nn = static_cast<R>(n);
  *mean = s / nn;
  *sd = std::sqrt((s2 - s * s / nn) / (nn - 1));
}

// Two passes: the mean first, then the deviations raised to k and divided by n, not n - 1. For 1,
// 2 and 3 with k = 2 that is (1 + 0 + 1) / 3.
template <class T>
double MomentT(int n, T* x, int k) {
  double s = 0;
  for (int i = 0; i < n; ++i) s += x[i];
  const double mean = s / n;
  double m = 0;
  for (int i = 0; i < n; ++i) m += std::pow(x[i] - mean, static_cast<double>(k));
  return m / n;
}

// Objects are the lines across Axis (columns for the row form, rows for the
// column form); the divisor is their number minus 1.
template <class Axis, class T>
void GowerStandardizationT(int n, int p, T** x) {
  const int lines = Axis::Lines(n, p), len = Axis::Length(n, p);
  double total = 0;
  for (int l = 0; l < lines; ++l) {
    double s = 0;
    for (int k = 0; k < len; ++k) {
      const T v = Axis::At(x, l, k);
      if (IsMissing(v)) continue;
      // The square is formed in T before it is added to the double line sum.
      const T sq = v * v;
      s += sq;
    }
    // Missing cells are skipped in the sum but not in the divisor len - 1, and the values are not
    // centred first: raw squares are used.
    total += s / (len - 1);
  }
  // An all-zero configuration gives d = 0, so each of its cells becomes 0/0.
  const double d = std::sqrt(total);
  for (int l = 0; l < lines; ++l)
    for (int k = 0; k < len; ++k) {
      T& v = Axis::At(x, l, k);
      if (!IsMissing(v)) v = static_cast<T>(v / d);
    }
}

}  // namespace

void MeanVectorCols(int n, int p, float** x, float* mean) { MeanVectorT<AlongCols>(n, p, x, mean); }
void MeanVectorCols(int n, int p, double** x, double* mean) { MeanVectorT<AlongCols>(n, p, x, mean); }
void MeanVectorRows(int n, int p, float** x, float* mean) { MeanVectorT<AlongRows>(n, p, x, mean); }
void MeanVectorRows(int n, int p, double** x, double* mean) { MeanVectorT<AlongRows>(n, p, x, mean); }

float Mean(int n, float* x) { return MeanT(n, x); }
double Mean(int n, double* x) { return MeanT(n, x); }

double SumOfSquares(int n, float* x) { return SumOfSquaresT(n, x); }
double SumOfSquares(int n, double* x) { return SumOfSquaresT(n, x); }
double SumOfSquaresDev(int n, float* x) { return SumOfSquaresDevT(n, x); }
double SumOfSquaresDev(int n, double* x) { return SumOfSquaresDevT(n, x); }
float Variance(int n, float* x) { return VarianceT(n, x); }
double Variance(int n, double* x) { return VarianceT(n, x); }

double MatrixVarianceRows(int n, int p, float** x) {
  double total = 0;
  // Rows are already contiguous, so each is passed straight to VarianceT in its own type.
  for (int i = 0; i < n; ++i) total += VarianceT(p, x[i]);
  return total;
}
double MatrixVarianceRows(int n, int p, double** x) {
  double total = 0;
  for (int i = 0; i < n; ++i) total += VarianceT(p, x[i]);
  return total;
}
double MatrixVarianceCols(int n, int p, float** x) { return MatrixVarianceColsT(n, p, x); }
double MatrixVarianceCols(int n, int p, double** x) { return MatrixVarianceColsT(n, p, x); }

void MeanStDev(int n, float* x, float* mean, float* sd) { MeanStDevT(n, x, mean, sd); }
void MeanStDev(int n, float* x, double* mean, double* sd) { MeanStDevT(n, x, mean, sd); }
void MeanStDev(int n, double* x, double* mean, double* sd) { MeanStDevT(n, x, mean, sd); }

void MeanStDev_NonZero(int n, float* x, double* mean, double* sd) {
  double s = 0, s2 = 0;
  int m = 0;
  // Only values strictly above zero count, so zeros, negatives and -999 are all left out.
  for (int i = 0; i < n; ++i)
    if (x[i] > 0) {
      const float sq = x[i] * x[i];
      s2 += sq;
      s += x[i];
      ++m;
    }
  // A single value is its own mean, and the m == 1 branch keeps the m - 1 divisor from being 0.
  if (m == 0) {
    *mean = 0;
    *sd = 0;
  } else if (m == 1) {
    *mean = s;
    *sd = 0;
  } else {
    *mean = s / m;
    *sd = std::sqrt((s2 - s * s / m) / (m - 1));
  }
}

double Moment(int n, float* x, int k) { return MomentT(n, x, k); }
double Moment(int n, double* x, int k) { return MomentT(n, x, k); }

double Range(int n, double* x) {
  double mn = DBL_MAX, mx = 0;
  for (int i = 0; i < n; ++i) {
    if (x[i] < mn) mn = x[i];
    if (x[i] > mx) mx = x[i];
  }
  return mx - mn;
}

double MatrixMax(int n, int p, double** a) {
  double mx = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < p; ++j)
      if (a[i][j] > mx) mx = a[i][j];
  return mx;
}

// The row form scales a configuration whose objects are columns, so its
// "lines" (sums of squares per object set) run along the rows and the divisor
// is p - 1.
void GowerStandardizationRows(int n, int p, float** x) { GowerStandardizationT<AlongRows>(n, p, x); }
void GowerStandardizationRows(int n, int p, double** x) { GowerStandardizationT<AlongRows>(n, p, x); }
void GowerStandardizationCols(int n, int p, float** x) { GowerStandardizationT<AlongCols>(n, p, x); }
void GowerStandardizationCols(int n, int p, double** x) { GowerStandardizationT<AlongCols>(n, p, x); }
