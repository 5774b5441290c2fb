// Temporary until the resemblance library lands: the centring and normalising
// members that the regression and the simulated-data generators call. Delete
// this file when src/resemblance/ defines them (see pending_resemblance.hpp).
#include <cmath>

#include "base/missing.hpp"
#include "base/progress.hpp"
#include "numeric/pending_resemblance.hpp"

namespace {

enum class Along { kRows, kCols };
enum class Divide { kNone, kSqrtCountLessOne };

template <Along A, class T>
T& At(T** x, int line, int k) {
  return A == Along::kRows ? x[line][k] : x[k][line];
}

// Each line (row or column) minus the mean of its values (all of them, or the
// present ones when MV), the mean accumulated in double; with kSqrtCountLessOne
// divided by sqrt(m - 1). RoundToFloat rounds each result to float precision.
template <Along A, bool MV, Divide D, bool RoundToFloat, class In, class Out>
void Center(int n, int p, In** in, Out** out) {
  const int lines = A == Along::kRows ? n : p;
  const int length = A == Along::kRows ? p : n;
  for (int l = 0; l < lines; ++l) {
    double sum = 0;
    int m = 0;
    for (int k = 0; k < length; ++k) {
      const In v = At<A>(in, l, k);
      if (MV && IsMissing(v)) continue;
      sum += v;
      ++m;
    }
    const double mean = sum / m;
    const double divisor = D == Divide::kSqrtCountLessOne ? std::sqrt(static_cast<double>(m - 1)) : 1.0;
    for (int k = 0; k < length; ++k) {
      const In v = At<A>(in, l, k);
      Out& o = At<A>(out, l, k);
      if (MV && IsMissing(v)) {
        o = kMissing<Out>;
        continue;
      }
      double c = v - mean;
      if (D == Divide::kSqrtCountLessOne) c /= divisor;
      o = RoundToFloat ? static_cast<Out>(static_cast<float>(c)) : static_cast<Out>(c);
    }
  }
}

// Each row divided by the root of its sum of squares (squares in the element
// type, summed in double); divisor 1 when that sum is not positive.
template <bool MV, class T>
void Normalize(int n, int p, T** in, T** out) {
  for (int i = 0; i < n; ++i) {
    double ss = 0;
    for (int j = 0; j < p; ++j) {
      const T v = in[i][j];
      if (MV && IsMissing(v)) continue;
      const T sq = v * v;
      ss += sq;
    }
    const double d = ss > 0 ? std::sqrt(ss) : 1.0;
    for (int j = 0; j < p; ++j) {
      const T v = in[i][j];
      out[i][j] = (MV && IsMissing(v)) ? kMissing<T> : static_cast<T>(v / d);
    }
  }
}

}  // namespace

void CenterRows(int n, int p, float** in, float** out) {
  HandleEventInfoWhere("CenterRows");
  Center<Along::kRows, false, Divide::kNone, false>(n, p, in, out);
}
void CenterRows(int n, int p, double** in, double** out) {
  HandleEventInfoWhere("CenterRows");
  Center<Along::kRows, false, Divide::kNone, false>(n, p, in, out);
}
void CenterRowsMV(int n, int p, double** in, double** out) {
  Center<Along::kRows, true, Divide::kNone, false>(n, p, in, out);
}
void CenterRowsCovMV(int n, int p, double** in, double** out) {
  Center<Along::kRows, true, Divide::kSqrtCountLessOne, false>(n, p, in, out);
}
void CenterColsMV(int n, int p, double** in, double** out) {
  Center<Along::kCols, true, Divide::kNone, false>(n, p, in, out);
}
void CenterColsMV(int n, int p, float** in, double** out) {
  Center<Along::kCols, true, Divide::kNone, true>(n, p, in, out);
}
void NormalizeRows(int n, int p, float** in, float** out) { Normalize<false>(n, p, in, out); }
void NormalizeRows(int n, int p, double** in, double** out) { Normalize<false>(n, p, in, out); }
void NormalizeRowsMV(int n, int p, double** in, double** out) { Normalize<true>(n, p, in, out); }
