// Data adjustments. One template per family; the axis, the missing-value
// rule, the accumulator type and the round-to-float step are template
// parameters.
#include "resemblance/adjustments.hpp"

#include <cfloat>
#include <cmath>
#include <limits>

#include "base/arrays.hpp"
#include "base/rounding.hpp"
#include "numeric/missing.hpp"

using resemblance::AlongCols;
using resemblance::AlongRows;
using resemblance::IsMissing;
using resemblance::kMissing;

namespace {

template <bool MV, class In>
bool Skip(In v) {
  // With MV false this is always false, so the members without MV treat -999 as an ordinary
  // number.
  return MV && IsMissing(v);
}

// Columns centred and scaled to unit length over present values, every result
// rounded to float precision; missing output cells left untouched.
template <class T>
void CorrAdjT(int n, int p, T** out, T** in) {
  for (int j = 0; j < p; ++j) {
    double sum = 0;
    int m = 0;
    for (int i = 0; i < n; ++i)
      if (!IsMissing(in[i][j])) {
        sum += in[i][j];
        ++m;
      }
    // When every cell of the column is missing, m is 0, but then no output cell of that column is
    // written.
    const double mean = sum / m;
    double s = 0;
    for (int i = 0; i < n; ++i)
      if (!IsMissing(in[i][j])) {
        const double c = in[i][j] - mean;
        s += c * c;
      }
    // A constant column has s = 0 and keeps divisor 1, so its present cells become 0.
    const double d = s > 0 ? std::sqrt(s) : 1.0;
    for (int i = 0; i < n; ++i)
      if (!IsMissing(in[i][j])) out[i][j] = static_cast<T>(RoundToFloat((in[i][j] - mean) / d));
  }
}

// Total of a line over all (or the present) values in Acc; 0 becomes 1.
template <class Axis, bool MV, class Acc, class In>
Acc LineTotal(In** in, int l, int len) {
  Acc t = 0;
  for (int k = 0; k < len; ++k) {
    const In v = Axis::At(in, l, k);
    if (!Skip<MV>(v)) t += static_cast<Acc>(v);
  }
  // A line that sums to 0, such as {0,0}, is divided by 1 and stays {0,0}.
  return t == 0 ? Acc(1) : t;
}

template <class Axis, bool MV, class Acc, class In, class Out>
void UnitSumT(int n, int p, Out** out, In** in) {
  // Axis supplies the number of lines, their length and the access to a cell, so one loop serves
  // both rows and columns.
  const int lines = Axis::Lines(n, p), len = Axis::Length(n, p);
  for (int l = 0; l < lines; ++l) {
    const Acc t = LineTotal<Axis, MV, Acc>(in, l, len);
    for (int k = 0; k < len; ++k) {
      const In v = Axis::At(in, l, k);
      // The value is converted to Acc before the division. In the double-from-float row MV member,
      // Acc is float, so the quotient is formed in float and then widened to double.
      Axis::At(out, l, k) = Skip<MV>(v) ? kMissing<Out> : static_cast<Out>(static_cast<Acc>(v) / t);
    }
  }
}

// The quotient is formed in Acc, converted to the output type and rooted
// there (so the float column member roots in float).
template <class Axis, class Acc, class T>
void HellingerT(int n, int p, T** out, T** in) {
  const int lines = Axis::Lines(n, p), len = Axis::Length(n, p);
  for (int l = 0; l < lines; ++l) {
    // Missing values are always left out of the total here (MV is fixed true).
    const Acc t = LineTotal<Axis, true, Acc>(in, l, len);
    for (int k = 0; k < len; ++k) {
      const T v = Axis::At(in, l, k);
      // The quotient is cast to T before the root. For a total of 4 and v = 1, this gives
      // sqrt(0.25) = 0.5.
      Axis::At(out, l, k) = IsMissing(v) ? kMissing<T> : std::sqrt(static_cast<T>(static_cast<Acc>(v) / t));
    }
  }
}

template <class T>
void MaxAdjMVT(int n, T* in, T* out) {
  // When every cell is missing, mx stays at lowest, d becomes 1 and every output is -999.
  T mx = std::numeric_limits<T>::lowest();
  for (int i = 0; i < n; ++i)
    if (!IsMissing(in[i]) && in[i] > mx) mx = in[i];
  const T d = mx > 0 ? mx : T(1);
  for (int i = 0; i < n; ++i) out[i] = IsMissing(in[i]) ? kMissing<T> : in[i] / d;
}

// Extremes start at +-Limit (the largest value of type Limit); MaxFromZero
// starts the maximum at 0 instead; ShiftMin subtracts the minimum.
template <class Axis, bool MV, class Limit, bool MaxFromZero, bool ShiftMin, class T>
void RangeT(int n, int p, T** out, T** in) {
  const int lines = Axis::Lines(n, p), len = Axis::Length(n, p);
  // Limit can differ from T: the double column MV member uses float's maximum, so its extremes
  // start at plus and minus FLT_MAX.
  const T big = static_cast<T>(std::numeric_limits<Limit>::max());
  for (int l = 0; l < lines; ++l) {
    // With MaxFromZero, a row {-3,-1} has mn = -3 and mx = 0, so the range is 3. Shifting gives 0
    // and about 0.667.
    T mn = big, mx = MaxFromZero ? T(0) : -big;
    for (int k = 0; k < len; ++k) {
      const T v = Axis::At(in, l, k);
      if (Skip<MV>(v)) continue;
      if (v < mn) mn = v;
      if (v > mx) mx = v;
    }
    T range = mx - mn;
    // A constant row {5,5} gets range 1. With ShiftMin it becomes {0,0}; without it, it stays
    // {5,5}.
    if (range == 0) range = 1;
    for (int k = 0; k < len; ++k) {
      const T v = Axis::At(in, l, k);
      Axis::At(out, l, k) = Skip<MV>(v) ? kMissing<T> : (ShiftMin ? (v - mn) / range : v / range);
    }
  }
}

// Row totals, column totals and grand total (over present values with MV) in
// the element type.
template <bool MV, class T>
T Margins(int n, int p, T** in, T* r, T* c) {
  // r and c are added into and never cleared here, so they must start at zero.
  T total = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < p; ++j) {
      const T v = in[i][j];
      if (Skip<MV>(v)) continue;
      r[i] += v;
      c[j] += v;
      total += v;
    }
  return total;
}

// (x T - r c) / (sqrt(r c) T): products in the element type, root and
// quotient in double.
template <class T>
T Deviation(T x, T r, T c, T total) {
  // For x = 4, r = 4, c = 5 and total = 10: xt = 40 and rc = 20, so the result is (40 - 20) /
  // (sqrt(20) * 10), about 0.447. For x = 2 it is 0.
  const T xt = x * total, rc = r * c;
  return static_cast<T>((static_cast<double>(xt) - rc) / (std::sqrt(static_cast<double>(rc)) * total));
}

template <bool MV, class T>
void DeviationsT(int n, int p, T** in, T** out) {
  OwnedVector<T> r(n), c(p);
  const T total = Margins<MV>(n, p, in, r.get(), c.get());
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < p; ++j) {
      const T v = in[i][j];
      // Without MV every cell is transformed, including cells whose row or column total is 0.
      if (!MV || (!IsMissing(v) && r[i] > 0 && c[j] > 0))
        out[i][j] = Deviation(v, r[i], c[j], total);
      else
        out[i][j] = v;
    }
}

}  // namespace

void CorrAdj(int n, int p, float** out, float** in) { CorrAdjT(n, p, out, in); }
void CorrAdj(int n, int p, double** out, double** in) { CorrAdjT(n, p, out, in); }

// clang-format off
void UnitSumRowsAdj(int n, int p, float** out, float** in) { UnitSumT<AlongRows, false, double>(n, p, out, in); }
void UnitSumRowsAdj(int n, int p, double** out, double** in) { UnitSumT<AlongRows, false, double>(n, p, out, in); }
void UnitSumRowsAdjMV(int n, int p, float** out, float** in) { UnitSumT<AlongRows, true, float>(n, p, out, in); }
void UnitSumRowsAdjMV(int n, int p, double** out, float** in) { UnitSumT<AlongRows, true, float>(n, p, out, in); }
void UnitSumRowsAdjMV(int n, int p, double** out, double** in) { UnitSumT<AlongRows, true, double>(n, p, out, in); }
void UnitSumColsAdj(int n, int p, float** out, float** in) { UnitSumT<AlongCols, false, double>(n, p, out, in); }
void UnitSumColsAdj(int n, int p, double** out, double** in) { UnitSumT<AlongCols, false, double>(n, p, out, in); }
void UnitSumColsAdjMV(int n, int p, float** out, float** in) { UnitSumT<AlongCols, true, double>(n, p, out, in); }
void UnitSumColsAdjMV(int n, int p, double** out, double** in) { UnitSumT<AlongCols, true, double>(n, p, out, in); }
// A vector is passed as a one-row matrix through the address of its pointer, so n becomes the line
// length.
void UnitSumVectorAdjMV(int n, float* in, float* out) { UnitSumT<AlongRows, true, float>(1, n, &out, &in); }
void UnitSumVectorAdjMV(int n, double* in, double* out) { UnitSumT<AlongRows, true, double>(1, n, &out, &in); }

void HellingerRowsAdjMV(int n, int p, float** out, float** in) { HellingerT<AlongRows, float>(n, p, out, in); }
void HellingerRowsAdjMV(int n, int p, double** out, double** in) { HellingerT<AlongRows, double>(n, p, out, in); }
// Float columns use a double Acc, while float rows use a float Acc.
void HellingerColsAdjMV(int n, int p, float** out, float** in) { HellingerT<AlongCols, double>(n, p, out, in); }
void HellingerColsAdjMV(int n, int p, double** out, double** in) { HellingerT<AlongCols, double>(n, p, out, in); }

void MaxAdjMV(int n, float* in, float* out) { MaxAdjMVT(n, in, out); }
void MaxAdjMV(int n, double* in, double* out) { MaxAdjMVT(n, in, out); }

void RangeRowsAdj(int n, int p, float** out, float** in) { RangeT<AlongRows, false, float, true, true>(n, p, out, in); }
void RangeRowsAdjMV(int n, int p, float** out, float** in) { RangeT<AlongRows, true, float, false, false>(n, p, out, in); }
void RangeRowsAdjMV(int n, int p, double** out, double** in) { RangeT<AlongRows, true, double, false, false>(n, p, out, in); }
void RangeColsAdj(int n, int p, float** out, float** in) { RangeT<AlongCols, false, float, false, true>(n, p, out, in); }
void RangeColsAdjMV(int n, int p, float** out, float** in) { RangeT<AlongCols, true, float, false, true>(n, p, out, in); }
void RangeColsAdjMV(int n, int p, double** out, double** in) { RangeT<AlongCols, true, float, false, true>(n, p, out, in); }

void DeviationsExpectations(int n, int p, float** in, float** out) { DeviationsT<false>(n, p, in, out); }
void DeviationsExpectationsMV(int n, int p, float** in, float** out) { DeviationsT<true>(n, p, in, out); }
void DeviationsExpectationsMV(int n, int p, double** in, double** out) { DeviationsT<true>(n, p, in, out); }
// clang-format on
