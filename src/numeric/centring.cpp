// Centring, normalisation and z-standardisation. One template per family;
// the axis (rows or columns), the missing-value rule and the round-to-float
// step are template parameters.
#include "numeric/centring.hpp"

#include <cmath>

#include "base/rounding.hpp"
#include "numeric/missing.hpp"

using resemblance::AlongCols;
using resemblance::AlongRows;
using resemblance::IsMissing;
using resemblance::kMissing;

namespace {

// kCov divides each centred value by sqrt(m - 1), m being the count of present values; kNone
// leaves it centred.
enum class Scale { kNone, kCov };

// With MV false this is always false, so -999 is an ordinary number in the non-MV members.
template <bool MV, class In>
bool Skip(In v) {
  return MV && IsMissing(v);
}

// With Round set, the double result is first rounded to float precision; this is used by the
// float-to-double centring and by UnitLengthAdj(double).
template <bool Round, class Out>
Out Store(double v) {
  return static_cast<Out>(Round ? RoundToFloat(v) : v);
}

// Mean of a line over all (or the present) values, in double; m receives the
// count.
template <class Axis, bool MV, class In>
double LineMean(In** in, int l, int len, int& m) {
  // When m ends at 0 the mean is 0/0. No present value is then left to use it, since every cell is
  // either missing or absent.
  double s = 0;
  m = 0;
  for (int k = 0; k < len; ++k) {
    const In v = Axis::At(in, l, k);
    if (Skip<MV>(v)) continue;
    s += v;
    ++m;
  }
  return s / m;
}

template <class Axis, bool MV, Scale S, bool Round, class In, class Out>
void CenterT(int n, int p, In** in, Out** out) {
  // Axis decides whether a line is a row or a column, and At(in, l, k) addresses cell k of line l,
  // so one template serves both orientations.
  const int lines = Axis::Lines(n, p), len = Axis::Length(n, p);
  for (int l = 0; l < lines; ++l) {
    int m;
    const double mean = LineMean<Axis, MV>(in, l, len, m);
    // For example, m = 5 gives the divisor 2, so a later cross product of two such lines is a sum
    // divided by 4, a covariance.
    const double div = S == Scale::kCov ? std::sqrt(static_cast<double>(m - 1)) : 1.0;
    for (int k = 0; k < len; ++k) {
      const In v = Axis::At(in, l, k);
      // Writing through a reference after the mean is complete is what lets out be the same matrix
      // as in.
      Out& o = Axis::At(out, l, k);
      if (Skip<MV>(v)) {
        o = kMissing<Out>;
      } else {
        const double c = v - mean;
        o = Store<Round, Out>(S == Scale::kCov ? c / div : c);
      }
    }
  }
}

// Norm of a line: squares in the element type, summed in double; 1 when the
// sum is not > 0.
template <class Axis, bool MV, class In>
double LineNorm(In** in, int l, int len) {
  double s = 0;
  for (int k = 0; k < len; ++k) {
    const In v = Axis::At(in, l, k);
    if (Skip<MV>(v)) continue;
    // The square is formed in the element type before it is added in double, so a float line
    // squares in float.
    const In sq = v * v;
    s += sq;
  }
  // An all-zero, all-missing or not-a-number sum gives divisor 1, which leaves a zero line at zero
  // instead of dividing by 0.
  return s > 0 ? std::sqrt(s) : 1.0;
}

template <class Axis, bool MV, bool Round, class In, class Out>
void NormalizeT(int n, int p, In** in, Out** out) {
  const int lines = Axis::Lines(n, p), len = Axis::Length(n, p);
  for (int l = 0; l < lines; ++l) {
    const double d = LineNorm<Axis, MV>(in, l, len);
    for (int k = 0; k < len; ++k) {
      const In v = Axis::At(in, l, k);
      Out& o = Axis::At(out, l, k);
      // For example, the line (3, 4) has norm 5 and becomes (0.6, 0.8); missing cells are written
      // as -999.
      o = Skip<MV>(v) ? kMissing<Out> : Store<Round, Out>(v / d);
    }
  }
}

// Centres each line over its present values and divides by sqrt(s / len), s
// the sum of squares of the stored centred values. Which cells are missing is
// read from the input, so a centred value that happens to equal -999 is still
// a value.
template <class Axis, class T>
void ZStandardizationT(int n, int p, T** in, T** out) {
  const int lines = Axis::Lines(n, p), len = Axis::Length(n, p);
  for (int l = 0; l < lines; ++l) {
    int m;
    const double mean = LineMean<Axis, true>(in, l, len, m);
    double s = 0;
    for (int k = 0; k < len; ++k) {
      const T v = Axis::At(in, l, k);
      if (IsMissing(v)) continue;
      // The centred value is cast back to T before squaring, so float lines accumulate float
      // squares, as in LineNorm.
      const T c = static_cast<T>(v - mean);
      const T sq = c * c;
      s += sq;
    }
    // The divisor counts every cell of the line, missing ones included. For example, (1, 3, -999,
    // 5) has mean 3, s = 8 and sd = sqrt(8/4) ≈ 1.414, giving about (-1.414, 0, -999, 1.414).
    const double sd = s > 0 ? std::sqrt(s / len) : 1.0;
    for (int k = 0; k < len; ++k) {
      const T v = Axis::At(in, l, k);
      T& o = Axis::At(out, l, k);
      if (IsMissing(v)) {
        o = kMissing<T>;
      } else {
        const T c = static_cast<T>(v - mean);
        o = static_cast<T>(c / sd);
      }
    }
  }
}

// mean[l] and sd[l] are indexed by line, so they hold one value per row (AlongRows) or per column
// (AlongCols).
template <class Axis, class T>
void ZStandardizationGivenT(int n, int p, T* mean, T* sd, T** in, T** out) {
  const int lines = Axis::Lines(n, p), len = Axis::Length(n, p);
  for (int l = 0; l < lines; ++l)
    for (int k = 0; k < len; ++k) {
      const T v = Axis::At(in, l, k);
      // Missing input cells are skipped without writing, so out keeps whatever it held there. A
      // zero sd[l] is divided by as given.
      if (!IsMissing(v)) Axis::At(out, l, k) = (v - mean[l]) / sd[l];
    }
}

}  // namespace

// clang-format off
void CenterRows(int n, int p, float** in, float** out) { CenterT<AlongRows, false, Scale::kNone, false>(n, p, in, out); }
void CenterRows(int n, int p, double** in, double** out) { CenterT<AlongRows, false, Scale::kNone, false>(n, p, in, out); }
void CenterRowsMV(int n, int p, float** in, float** out) { CenterT<AlongRows, true, Scale::kNone, false>(n, p, in, out); }
void CenterRowsMV(int n, int p, double** in, double** out) { CenterT<AlongRows, true, Scale::kNone, false>(n, p, in, out); }
void CenterRowsCovMV(int n, int p, float** in, float** out) { CenterT<AlongRows, true, Scale::kCov, false>(n, p, in, out); }
void CenterRowsCovMV(int n, int p, double** in, double** out) { CenterT<AlongRows, true, Scale::kCov, false>(n, p, in, out); }
void CenterCols(int n, int p, float** in, float** out) { CenterT<AlongCols, false, Scale::kNone, false>(n, p, in, out); }
void CenterCols(int n, int p, double** in, double** out) { CenterT<AlongCols, false, Scale::kNone, false>(n, p, in, out); }
// The float input is centred in double and rounded to float precision before being stored as
// double.
void CenterCols(int n, int p, float** in, double** out) { CenterT<AlongCols, false, Scale::kNone, true>(n, p, in, out); }
void CenterColsMV(int n, int p, float** in, float** out) { CenterT<AlongCols, true, Scale::kNone, false>(n, p, in, out); }
void CenterColsMV(int n, int p, double** in, double** out) { CenterT<AlongCols, true, Scale::kNone, false>(n, p, in, out); }
void CenterColsMV(int n, int p, float** in, double** out) { CenterT<AlongCols, true, Scale::kNone, true>(n, p, in, out); }
void CenterColsCovMV(int n, int p, float** in, float** out) { CenterT<AlongCols, true, Scale::kCov, false>(n, p, in, out); }
void CenterColsCovMV(int n, int p, double** in, double** out) { CenterT<AlongCols, true, Scale::kCov, false>(n, p, in, out); }
// The vector forms pass the pointers as a one-row matrix, so the whole vector is a single line.
void CenterVector(int n, float* in, float* out) { CenterT<AlongRows, false, Scale::kNone, false>(1, n, &in, &out); }
void CenterVector(int n, double* in, double* out) { CenterT<AlongRows, false, Scale::kNone, false>(1, n, &in, &out); }

void NormalizeRows(int n, int p, float** in, float** out) { NormalizeT<AlongRows, false, false>(n, p, in, out); }
void NormalizeRows(int n, int p, double** in, double** out) { NormalizeT<AlongRows, false, false>(n, p, in, out); }
void NormalizeRowsMV(int n, int p, float** in, float** out) { NormalizeT<AlongRows, true, false>(n, p, in, out); }
void NormalizeRowsMV(int n, int p, double** in, double** out) { NormalizeT<AlongRows, true, false>(n, p, in, out); }
void NormalizeCols(int n, int p, float** in, float** out) { NormalizeT<AlongCols, false, false>(n, p, in, out); }
void NormalizeCols(int n, int p, double** in, double** out) { NormalizeT<AlongCols, false, false>(n, p, in, out); }
void NormalizeColsMV(int n, int p, float** in, float** out) { NormalizeT<AlongCols, true, false>(n, p, in, out); }
void NormalizeColsMV(int n, int p, double** in, double** out) { NormalizeT<AlongCols, true, false>(n, p, in, out); }
void NormalizeVector(int n, float* in, float* out) { NormalizeT<AlongRows, false, false>(1, n, &in, &out); }
void NormalizeVector(int n, double* in, double* out) { NormalizeT<AlongRows, false, false>(1, n, &in, &out); }
// The arguments arrive as (out, in) and are passed on as (in, out).
void UnitLengthAdj(int n, int p, float** out, float** in) { NormalizeT<AlongRows, false, false>(n, p, in, out); }
// Only this double form rounds to float precision; the float form above stores unrounded.
void UnitLengthAdj(int n, int p, double** out, double** in) { NormalizeT<AlongRows, false, true>(n, p, in, out); }

// The z-standardisations always treat -999 as missing; there is no non-MV variant.
void ZStandardizationRowsMV(int n, int p, float** in, float** out) { ZStandardizationT<AlongRows>(n, p, in, out); }
void ZStandardizationRowsMV(int n, int p, double** in, double** out) { ZStandardizationT<AlongRows>(n, p, in, out); }
void ZStandardizationColsMV(int n, int p, float** in, float** out) { ZStandardizationT<AlongCols>(n, p, in, out); }
void ZStandardizationColsMV(int n, int p, double** in, double** out) { ZStandardizationT<AlongCols>(n, p, in, out); }
// These overloads take precomputed parameters instead of deriving them from the data.
void ZStandardizationRowsMV(int n, int p, float* mean, float* sd, float** in, float** out) { ZStandardizationGivenT<AlongRows>(n, p, mean, sd, in, out); }
void ZStandardizationRowsMV(int n, int p, double* mean, double* sd, double** in, double** out) { ZStandardizationGivenT<AlongRows>(n, p, mean, sd, in, out); }
void ZStandardizationColsMV(int n, int p, float* mean, float* sd, float** in, float** out) { ZStandardizationGivenT<AlongCols>(n, p, mean, sd, in, out); }
void ZStandardizationColsMV(int n, int p, double* mean, double* sd, double** in, double** out) { ZStandardizationGivenT<AlongCols>(n, p, mean, sd, in, out); }
// clang-format on
