// Cross products and covariances. One engine for the matrix forms: the
// missing-value rule, the accumulator and the object selection are template
// parameters; products are formed in the data's type.
#include "numeric/cross_products.hpp"

#include <cstring>

#include "base/arrays.hpp"
#include "base/progress.hpp"
#include "base/vector_kernels.hpp"
#include "numeric/centring.hpp"
#include "numeric/missing.hpp"
#include "numeric/work_storage.hpp"

using resemblance::IsMissing;

namespace {

// Sum over k of a[k] b[k] (product in X, running sum in Sum).
template <bool MV, class Sum, class X>
Sum PairProduct(int p, const X* a, const X* b) {
  // With MV set, a position is skipped when either value is -999, so a pair with nothing in common
  // returns the starting 0. With MV clear the test is compiled out and -999 is multiplied like any
  // number.
  Sum s = 0;
  for (int k = 0; k < p; ++k) {
    if (MV && (IsMissing(a[k]) || IsMissing(b[k]))) continue;
    // The product is rounded to X before it joins the sum, so float rows give float products even
    // when Sum is double.
    const X prod = a[k] * b[k];
    s += prod;
  }
  return s;
}

// c[i][j], j >= i; with sel only the cells whose sel[j] != 0.
template <bool MV, class Sum, class X, class C>
void CrossProductT(int n, int p, X** x, C** c, const int* sel = nullptr) {
  // Each cell j >= i is one PairProduct of rows i and j, so the diagonal holds the squared row
  // norms; cells with j < i are never written.
  HandleEventInfoWhere(MV ? "CrossProductMV" : "CrossProduct");
  for (int i = 0; i < n; ++i)
    for (int j = i; j < n; ++j) {
      // sel is indexed by the column object j only. A row i with sel[i] == 0 still gets its cells,
      // and a skipped cell keeps whatever it held.
      if (sel && sel[j] == 0) continue;
      c[i][j] = static_cast<C>(PairProduct<MV, Sum>(p, x[i], x[j]));
    }
}

// Row means over all p values in M, then the co-deviations summed in M and
// divided by p - 1.
template <class M, bool Mirror, class X, class C>
void CovarianceT(int n, int p, X** x, C** c) {
  HandleEventInfoWhere("Covariance");
  if (n < 1) return;
  // The work vector is made only after the n < 1 return.
  auto mean = resemblance::MakeWork<M>(n);
  for (int i = 0; i < n; ++i) {
    M s = 0;
    for (int k = 0; k < p; ++k) s += x[i][k];
    // The mean is taken over all p values, including any -999, which counts as a number here.
    mean[i] = s / p;
  }
  // The divisor is fixed once: p = 3 divides every sum by 2.
  const M div = static_cast<M>(p - 1);
  for (int i = 0; i < n; ++i)
    for (int j = i; j < n; ++j) {
      M s = 0;
      for (int k = 0; k < p; ++k) {
        // The product and the sum are formed in M. With M float, the float/float member stays in
        // float throughout.
        const M prod = (x[j][k] - mean[j]) * (x[i][k] - mean[i]);
        s += prod;
      }
      c[i][j] = static_cast<C>(s / div);
    }
  // Only the double/double member sets Mirror, and then copies each upper cell to (j, i).
  if (Mirror)
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) c[j][i] = c[i][j];
}

template <class T>
double CenteredCrossProduct2VecT(int n, const T* x, const T* y) {
  // Both vectors are copied into a 2 x n float matrix, so CenterRows works on float copies in
  // place before the double-summed product of its two rows.
  if (n < 1) return 0;
  OwnedMatrix<float> w(2, n);
  for (int k = 0; k < n; ++k) {
    w[0][k] = static_cast<float>(x[k]);
    w[1][k] = static_cast<float>(y[k]);
  }
  CenterRows(2, n, w.get(), w.get());
  return CrossProduct2Vec(n, w[0], w[1]);
}

}  // namespace

void CrossProduct(int n, int p, float** x, float** c) { CrossProductT<false, float>(n, p, x, c); }
void CrossProduct(int n, int p, float** x, double** c) { CrossProductT<false, double>(n, p, x, c); }
void CrossProductMV(int n, int p, float** x, float** c) { CrossProductT<true, float>(n, p, x, c); }
void CrossProductMV(int n, int p, float** x, double** c) { CrossProductT<true, double>(n, p, x, c); }
void CrossProductMV(int n, int p, double** x, double** c) {
  // One scan of x picks the branch. Complete data take the MV = false path, which gives the same
  // sums without a test at each position.
  if (resemblance::HoldsMissing(n, p, x))
    CrossProductT<true, double>(n, p, x, c);
  else
    CrossProductT<false, double>(n, p, x, c);
}
void CrossProductMVSelect(int n, int p, float** x, float** c, int* sel) { CrossProductT<true, float>(n, p, x, c, sel); }

// Only the k where both values are present are written. If the caller prefilled c3 with -999,
// CrossProductMVSum can tell absent products from real ones.
void CrossProductMVPartial(int n, int p, float** x, float*** c3) {
  HandleEventInfoWhere("CrossProductMVPartial");
  for (int i = 0; i < n; ++i)
    for (int j = i; j < n; ++j)
      for (int k = 0; k < p; ++k) {
        if (IsMissing(x[i][k]) || IsMissing(x[j][k])) continue;
        c3[i][j][k] = x[i][k] * x[j][k];
      }
}

void CrossProductMVSum(int n, int p, float*** c3, float** s, int* sel) {
  HandleEventInfoWhere("CrossProductMVSum");
  for (int i = 0; i < n; ++i)
    for (int j = i; j < n; ++j) {
      float sum = 0;
      for (int k = 0; k < p; ++k)
        if (sel[k] == 1 && !IsMissing(c3[i][j][k])) sum += c3[i][j][k];
      s[i][j] = sum;
    }
}

void CrossProductNeighbours(int n, int p, float** x, double** c, int lag) {
  HandleEventInfoWhere("CrossProductNeighbours");
  if (lag < 0 || n <= lag) return;
  for (int i = 0; i < n - lag; ++i) {
    // The diagonal cell is recomputed for each i, so rows n - lag .. n - 1 keep their old
    // diagonal.
    c[i][i + lag] = PairProduct<false, double>(p, x[i], x[i + lag]);
    c[i][i] = PairProduct<false, double>(p, x[i], x[i]);
  }
}

void Covariance(int n, int p, float** x, float** c) { CovarianceT<float, false>(n, p, x, c); }
void Covariance(int n, int p, float** x, double** c) { CovarianceT<double, false>(n, p, x, c); }
void Covariance(int n, int p, double** x, double** c) { CovarianceT<double, true>(n, p, x, c); }

void CovarianceMV(int n, int p, double** x, double** c) {
  HandleEventInfoWhere("CovarianceMV");
  // With any -999 present, every pair uses pairwise deletion through Covariance2VecMV; the faster
  // centred path below is for complete data only.
  if (resemblance::HoldsMissing(n, p, x)) {
    for (int i = 0; i < n; ++i)
      for (int j = i; j < n; ++j) c[i][j] = Covariance2VecMV(p, x[i], x[j]);
    return;
  }
  OwnedMatrix<double> w(n, p);
  CenterRowsCovMV(n, p, x, w.get());
  CrossProductT<false, double>(n, p, w.get(), c);
}

double CrossProduct2Vec(int n, float* x, float* y) { return PairProduct<false, double>(n, x, y); }
double CrossProduct2Vec(int n, double* x, double* y) { return PairProduct<false, double>(n, x, y); }
double CrossProduct2VecMV(int n, float* x, float* y) { return PairProduct<true, double>(n, x, y); }
double CrossProduct2VecMV(int n, double* x, double* y) { return PairProduct<true, double>(n, x, y); }

float CenteredCrossProduct2Vec(int n, float* x, float* y) {
  return static_cast<float>(CenteredCrossProduct2VecT(n, x, y));
}
double CenteredCrossProduct2Vec(int n, double* x, double* y) { return CenteredCrossProduct2VecT(n, x, y); }

double Covariance2VecMV(int n, double* x, double* y) {
  double mx, my;
  // The n < 1 test short-circuits CommonMeans; m is the count of positions where both values are
  // present.
  const int m = n < 1 ? 0 : resemblance::CommonMeans(n, x, y, mx, my);
  if (m == 0) return 0;
  const double div = m - 1;
  double s = 0;
  for (int k = 0; k < n; ++k) {
    if (IsMissing(x[k]) || IsMissing(y[k])) continue;
    // Each term is divided before it is added. With m = 3 and deviation products 2, 0 and -1, the
    // result is 1 + 0 - 0.5 = 0.5.
    s += (x[k] - mx) * (y[k] - my) / div;
  }
  return s;
}

namespace {

// out (a x b) = L' R for L (n x a) and R (n x b), rows contiguous, or only
// its cells (j, k >= j) when upper; each cell summed from 0 in the order of
// the rows, four side by side in a register.
VELDRA_VECTOR_KERNEL void ColumnProducts(int n, int a, int b, double** L, double** R, double** out, bool upper) {
  for (int j = 0; j < a; ++j) {
    double* o = out[j];
    // In upper mode column k starts at the diagonal j, so cells left of it are not written.
    int k = upper ? j : 0;
    for (; k + kDoubleLanes <= b; k += kDoubleLanes) {
      DoubleLanes sum = {0, 0, 0, 0};
      for (int i = 0; i < n; ++i) {
        DoubleLanes r;
        // memcpy loads four consecutive R[i][k..k+3] into the lanes without needing aligned
        // addresses.
        std::memcpy(&r, R[i] + k, sizeof r);
        // Each lane sums over i in row order starting from 0, the same order as the scalar tail. A
        // cell therefore gets identical bits whether it falls in a block or in the tail.
        sum += L[i][j] * r;
      }
      std::memcpy(o + k, &sum, sizeof sum);
    }
    // These are the columns left over when the remaining width is not a multiple of kDoubleLanes.
    for (; k < b; ++k) {
      double sum = 0;
      for (int i = 0; i < n; ++i) sum += L[i][j] * R[i][k];
      o[k] = sum;
    }
  }
}

}  // namespace

void ColumnCrossProducts(int n, int a, int b, double** L, double** R, double** out) {
  ColumnProducts(n, a, b, L, R, out, false);
}

// M is passed as both sides, and upper mode restricts the output to k >= j.
void UpperColumnGram(int n, int w, double** M, double** out) { ColumnProducts(n, w, w, M, M, out, true); }
