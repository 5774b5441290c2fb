// RV coefficient and Procrustes statistics. The reference members follow the
// matrix formulation (centred copies, products through the matrix algebra of
// the numerical core, the GSL decomposition); the fixed-side classes compute
// the same values from cross products of the variables.
#include "resemblance/rv_procrustes.hpp"

#include <gsl/gsl_errno.h>

#include <cmath>
#include <cstring>

#include "base/progress.hpp"
#include "base/vector_kernels.hpp"
#include "base/recovery.hpp"
#include "numeric/eigen.hpp"
#include "numeric/matrix_algebra.hpp"
#include "numeric/centring.hpp"
#include "numeric/cross_products.hpp"
#include "resemblance/spread.hpp"
#include "resemblance/distances.hpp"
#include "numeric/missing.hpp"
#include "resemblance/statistics.hpp"
#include "numeric/work_storage.hpp"

using resemblance::IsMissing;
using resemblance::kMissing;

namespace {


template <class T>
OwnedMatrix<T> TransposedCopy(int n, int p, T** X) {
  OwnedMatrix<T> t(p, n);
  TransposeMatrix(n, p, X, t.get());
  return t;
}

template <class T>
void FillNaN(int rows, int cols, T** M) {
  if (!M) return;
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) M[i][j] = static_cast<T>(kNaN);
}

// SX = Xc Xc' (n x n) of the configuration centred by Centre.
template <class T, class Centre>
OwnedMatrix<T> ObjectProducts(int n, int p, T** X, Centre centre) {
  OwnedMatrix<T> xc(n, p), s(n, n);
  centre(n, p, X, xc.get());
  OwnedMatrix<T> xt = TransposedCopy(n, p, xc.get());
  MatrixProd(n, p, p, n, xc.get(), xt.get(), s.get());
  return s;
}

template <class T>
double RVT(int n, int p, int q, T** X, T** Y) {
  HandleEventInfoWhere("RVcoeff");
  if (n < 1) return kNaN;
  auto centre = [](int r, int c, T** in, T** out) { CenterColsMV(r, c, in, out); };
  OwnedMatrix<T> sx = ObjectProducts(n, p, X, centre), sy = ObjectProducts(n, q, Y, centre);
  const double xy = vecProd(n, sx.get(), sy.get()), xx = vecProd(n, sx.get(), sx.get()),
               yy = vecProd(n, sy.get(), sy.get());
  if (xx == 0 || yy == 0) return kNaN;
  return xy / std::sqrt(yy * xx);
}

// tr(A' B) for two rows x cols matrices: per column k the sum over i of
// A[i][k] B[i][k] in T (terms with a -999 factor left out, as the products
// do), the columns summed in T.
template <class T>
T TraceOfCrossProduct(int rows, int cols, T** A, T** B) {
  T trace = 0;
  for (int k = 0; k < cols; ++k) {
    T cell = 0;
    for (int i = 0; i < rows; ++i) {
      if (IsMissing(A[i][k]) || IsMissing(B[i][k])) continue;
      cell = static_cast<T>(cell + A[i][k] * B[i][k]);
    }
    trace += cell;
  }
  return trace;
}

template <class T, bool Cov>
double RVOldT(int n, int p, int q, T** X, T** Y) {
  HandleEventInfoWhere("RVcoeff_OLD");
  if (n < 1) return kNaN;
  auto centre = [](int r, int c, T** in, T** out) {
    if (Cov)
      CenterColsCovMV(r, c, in, out);
    else
      CenterColsMV(r, c, in, out);
  };
  OwnedMatrix<T> sx = ObjectProducts(n, p, X, centre), sy = ObjectProducts(n, q, Y, centre);
  const T xy = TraceOfCrossProduct(n, n, sx.get(), sy.get()), yy = TraceOfCrossProduct(n, n, sy.get(), sy.get()),
          xx = TraceOfCrossProduct(n, n, sx.get(), sx.get());
  if (xx == 0 || yy == 0) return kNaN;
  return xy / std::sqrt(static_cast<double>(yy) * static_cast<double>(xx));
}

template <class T>
double VecProdT(int n, T** A, T** B) {
  if (n < 1) return 0;
  double s = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const T prod = A[i][j] * B[i][j];
      s += prod;
    }
  return s;
}

// Sum of squares of the present cells.
template <class T>
double PresentSquares(int rows, int cols, T** M) {
  double s = 0;
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j)
      if (!IsMissing(M[i][j])) s += static_cast<double>(M[i][j]) * M[i][j];
  return s;
}

// The Procrustes coefficient from St (p x n, centred by rows) and Gc (n x q,
// centred by columns), both changed in place by the Gower scaling. With Z
// (n x max(p, q)) the fitted configuration is written too.
template <class T>
T ProcrustesCore(int n, int p, int q, T** St, T** Gc, T** Z) {
  const int s = p > q ? p : q;
  const double ts = PresentSquares(p, n, St), tg = PresentSquares(n, q, Gc);
  if (n < 2 || p < 1 || q < 1 || ts == 0 || tg == 0 || !std::isfinite(ts) || !std::isfinite(tg)) {
    FillNaN(n, s, Z);
    return static_cast<T>(kNaN);
  }
  GowerStandardizationRows(p, n, St);
  GowerStandardizationCols(n, q, Gc);
  OwnedMatrix<T> c(s, s), u(s, s), v(s, s);
  OwnedVector<T> w(s);
  MatrixProd(p, n, n, q, St, Gc, c.get());
  ScalarMatrixProd(p, q, static_cast<T>(1.0 / (n - 1)), c.get(), c.get());
  if (!SingValueDecomp(s, s, c.get(), u.get(), w.get(), v.get())) {
    FillNaN(n, s, Z);
    return static_cast<T>(kNaN);
  }
  T coeff = 0;
  for (int k = 0; k < s; ++k) coeff += w[k];
  if (Z) {
    OwnedMatrix<T> padded(n, s), ut(s, s), rotation(s, s);
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < q; ++k) padded[i][k] = Gc[i][k];
    TransposeMatrix(s, s, u.get(), ut.get());
    MatrixProd(s, s, s, s, v.get(), ut.get(), rotation.get());
    MatrixProd(n, s, s, s, padded.get(), rotation.get(), Z);
    ScalarMatrixProd(n, s, coeff, Z, Z);
  }
  return coeff;
}

// X transposed and centred by rows, Y centred by columns.
template <class T>
T ProcrustesNoExchange(int n, int p, int q, T** X, T** Y, T** Z) {
  OwnedMatrix<T> xt = TransposedCopy(n, p, X), yc(n, q);
  CenterRowsMV(p, n, xt.get(), xt.get());
  CenterColsMV(n, q, Y, yc.get());
  return ProcrustesCore(n, p, q, xt.get(), yc.get(), Z);
}

template <class T>
T ProcrustesT(int n, int p, int q, T** X, T** Y) {
  HandleEventInfoWhere("ProcrustesCoeff");
  if (p <= q) return ProcrustesNoExchange(n, p, q, X, Y, static_cast<T**>(nullptr));
  return ProcrustesNoExchange(n, q, p, Y, X, static_cast<T**>(nullptr));
}

// The least-squares fit of A (n x q, centred) onto Xt (q x n, centred): Zn
// (n x q) the rotated and scaled A, ssq per variable.
template <class T>
void FitCore(int n, int q, T** Xt, T** A, T** Zn, T* ssq) {
  OwnedMatrix<T> b(q, q), u(q, q), ut(q, q), v(q, q), r(q, q);
  OwnedVector<T> w(q);
  MatrixProd(q, n, n, q, Xt, A, b.get());
  SingValueDecomp(q, q, b.get(), u.get(), w.get(), v.get());
  TransposeMatrix(q, q, u.get(), ut.get());
  MatrixProd(q, q, q, q, v.get(), ut.get(), r.get());
  MatrixProd(n, q, q, q, A, r.get(), Zn);
  // tr(Z Xt) and tr(A A'), each the trace of an n x n product.
  T t1 = 0, t2 = 0;
  for (int i = 0; i < n; ++i) {
    T c1 = 0, c2 = 0;
    for (int k = 0; k < q; ++k) {
      c1 = static_cast<T>(c1 + Zn[i][k] * Xt[k][i]);
      c2 = static_cast<T>(c2 + A[i][k] * A[i][k]);
    }
    t1 += c1;
    t2 += c2;
  }
  if (n > 0) ScalarMatrixProd(n, q, static_cast<T>(t1 / t2), Zn, Zn);
  if (!ssq) return;
  OwnedVector<T> column(n);
  for (int k = 0; k < q; ++k) {
    for (int i = 0; i < n; ++i) column[i] = Zn[i][k];
    ssq[k] = static_cast<T>(EucliDistSq2Vec(n, Xt[k], column.get()));
  }
}

template <class T>
void FitNaN(int rows, int cols, T** Z, int q, T* ssq) {
  FillNaN(rows, cols, Z);
  if (ssq)
    for (int k = 0; k < q; ++k) ssq[k] = static_cast<T>(kNaN);
}

template <class T>
void AdjT(int n, int p, int q, T** X, T** Y, T** Z, T* ssq) {
  HandleEventInfoWhere("ProcrustesAdj");
  if (p != q) return FitNaN(n, q, Z, q, ssq);
  OwnedMatrix<T> xt = TransposedCopy(n, q, X), a(n, q), zn(n, q);
  CenterRows(q, n, xt.get(), xt.get());
  CenterCols(n, q, Y, a.get());
  FitCore(n, q, xt.get(), a.get(), zn.get(), ssq);
  OwnedVector<T> mean(q);
  MeanVectorCols(n, q, X, mean.get());
  if (!Z) return;
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < q; ++k) Z[i][k] = zn[i][k] + mean[k];
}

template <class T>
void AdjTransposedT(int p, int q, int n, T** X, T** Y, T** Z, T* ssq) {
  HandleEventInfoWhere("ProcrustesAdjT");
  if (p != q) return FitNaN(q, n, Z, q, ssq);
  OwnedMatrix<T> xc(p, n), a = TransposedCopy(q, n, Y), zn(n, q);
  CenterRows(p, n, X, xc.get());
  CenterCols(n, q, a.get(), a.get());
  FitCore(n, q, xc.get(), a.get(), zn.get(), ssq);
  OwnedVector<T> mean(p);
  MeanVectorRows(p, n, X, mean.get());
  for (int k = 0; k < q; ++k)
    for (int i = 0; i < n; ++i) Z[k][i] = zn[i][k] + mean[k];
}

// 2 (1 - sqrt(1 - tr(D'D) / tr(X'X))) with D = X - the fit of Y onto X.
template <class T>
T FitStatisticT(int n, int p, T** X, T** Y) {
  OwnedMatrix<T> z(n, p), d(n, p);
  AdjT(n, p, p, X, Y, z.get(), static_cast<T*>(nullptr));
  MatrixSum(n, p, n, p, X, z.get(), d.get(), -1);
  const T t1 = TraceOfCrossProduct(n, p, d.get(), d.get()), t2 = TraceOfCrossProduct(n, p, X, X);
  return 2 * (1 - std::sqrt(1 - t1 / t2));
}

template <class T, class Term>
double MatrixDeviationsT(int n, int p, T** A, T** B, Term term) {
  double s = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < p; ++j) {
      const T t = term(static_cast<T>(A[i][j] - B[i][j]));
      s += t;
    }
  return 1 - s / (2.0 * n);
}


}  // namespace

double RVcoeff(int n, int p, int q, float** X, float** Y) { return RVT(n, p, q, X, Y); }
double RVcoeff(int n, int p, int q, double** X, double** Y) { return RVT(n, p, q, X, Y); }
double vecProd(int n, float** A, float** B) { return VecProdT(n, A, B); }
double vecProd(int n, double** A, double** B) { return VecProdT(n, A, B); }
double RVcoeff_OLD(int n, int p, int q, float** X, float** Y) { return RVOldT<float, false>(n, p, q, X, Y); }
double RVcoeff_OLD(int n, int p, int q, double** X, double** Y) { return RVOldT<double, true>(n, p, q, X, Y); }

float ProcrustesCoeff(int n, int p, int q, float** X, float** Y) { return ProcrustesT(n, p, q, X, Y); }
double ProcrustesCoeff(int n, int p, int q, double** X, double** Y) { return ProcrustesT(n, p, q, X, Y); }
float ProcrustesCoeff(int n, int p, int q, float** X, float** Y, float** Z) {
  HandleEventInfoWhere("ProcrustesCoeff");
  return ProcrustesNoExchange(n, p, q, X, Y, Z);
}
double ProcrustesCoeff(int n, int p, int q, double** X, double** Y, double** Z) {
  HandleEventInfoWhere("ProcrustesCoeff");
  return ProcrustesNoExchange(n, p, q, X, Y, Z);
}
double ProcrustesCoeff_T(int p, int q, int n, double** X, double** Y, double** Z) {
  HandleEventInfoWhere("ProcrustesCoeff_T");
  OwnedMatrix<double> xc(p, n), yc = TransposedCopy(q, n, Y);
  CenterRowsMV(p, n, X, xc.get());
  CenterColsMV(n, q, yc.get(), yc.get());
  return ProcrustesCore(n, p, q, xc.get(), yc.get(), Z);
}

int ProcrustesAdj(int n, int p, int q, float** X, float** Y, float** Z, float* ssq) {
  AdjT(n, p, q, X, Y, Z, ssq);
  return 0;
}
int ProcrustesAdj(int n, int p, int q, double** X, double** Y, double** Z, double* ssq) {
  AdjT(n, p, q, X, Y, Z, ssq);
  return 0;
}
void ProcrustesAdj(int n, int p, int q, float** X, float** Y, float* ssq) {
  AdjT(n, p, q, X, Y, static_cast<float**>(nullptr), ssq);
}
void ProcrustesAdjT(int p, int q, int n, float** X, float** Y, float** Z, float* ssq) {
  AdjTransposedT(p, q, n, X, Y, Z, ssq);
}
void ProcrustesAdjT(int p, int q, int n, double** X, double** Y, double** Z, double* ssq) {
  AdjTransposedT(p, q, n, X, Y, Z, ssq);
}
float ProcrustesCoeff(int n, int p, float** X, float** Y) { return FitStatisticT(n, p, X, Y); }
double ProcrustesCoeff_OLD(int n, int p, double** X, double** Y) { return FitStatisticT(n, p, X, Y); }

double SQMatrixDeviations(int n, int p, float** A, float** B) { return MatrixDeviationsT(n, p, A, B, resemblance::Square()); }
double SQMatrixDeviations(int n, int p, double** A, double** B) { return MatrixDeviationsT(n, p, A, B, resemblance::Square()); }
double SumAbsMatrixDeviations(int n, int p, float** A, float** B) { return MatrixDeviationsT(n, p, A, B, resemblance::Absolute()); }
double SumAbsMatrixDeviations(int n, int p, double** A, double** B) {
  return MatrixDeviationsT(n, p, A, B, resemblance::Absolute());
}

// ---------------------------------------------------------------------------
// Fixed-side forms.

namespace rv_detail {

template <class T>
double CentreInto(int rows, int cols, T** M, const int* list, double** out) {
  for (int i = 0; i < rows; ++i) {
    const T* src = M[list ? list[i] - 1 : i];
    for (int k = 0; k < cols; ++k) out[i][k] = static_cast<double>(src[k]);
  }
  double ss = 0;
  for (int k = 0; k < cols; ++k) {
    double sum = 0;
    int m = 0;
    for (int i = 0; i < rows; ++i)
      if (!IsMissing(out[i][k])) {
        sum += out[i][k];
        ++m;
      }
    const double mean = sum / m;
    for (int i = 0; i < rows; ++i) {
      double& v = out[i][k];
      v = IsMissing(v) ? 0.0 : v - mean;
      ss += v * v;
    }
  }
  return ss;
}

template double CentreInto(int, int, float**, const int*, double**);
template double CentreInto(int, int, double**, const int*, double**);

}  // namespace rv_detail

namespace {

using rv_detail::CentreInto;

// True when list is a permutation of 1..n (seen: n work entries).
bool IsPermutation(int n, const int* list, int* seen) {
  for (int a = 0; a < n; ++a) seen[a] = 0;
  for (int i = 0; i < n; ++i) {
    const int a = list[i] - 1;
    if (a < 0 || a >= n || seen[a]) return false;
    seen[a] = 1;
  }
  return true;
}

}  // namespace

namespace {

// The upper triangle of the smaller Gram matrix, for SquaredGramNorm.
void UpperGram(int n, int q, double** M, double** work, double** columns) {
  if (q <= n) {
    UpperColumnGram(n, q, M, work);
  } else {
    for (int i = 0; i < n; ++i)
      for (int c = 0; c < q; ++c) columns[c][i] = M[i][c];
    UpperColumnGram(q, n, columns, work);
  }
}

}  // namespace

double rv_detail::SquaredGramNorm(int n, int q, double** M, double** work, double** columns) {
  const int s = n < q ? n : q;
  UpperGram(n, q, M, work, columns);
  double diagonal = 0, off = 0;
  for (int j = 0; j < s; ++j) {
    diagonal += work[j][j] * work[j][j];
    for (int k = j + 1; k < s; ++k) off += work[j][k] * work[j][k];
  }
  return diagonal + 2 * off;
}

namespace {

using rv_detail::SquaredGramNorm;

double SquaredFrobenius(int a, int b, double** M) {
  double s = 0;
  for (int j = 0; j < a; ++j)
    for (int k = 0; k < b; ++k) s += M[j][k] * M[j][k];
  return s;
}

// Grows work storage to at least rows x cols (n entries).
void Ensure(OwnedMatrix<double>& m, int rows, int cols) {
  if (m.rows() < rows || m.cols() < cols) m = OwnedMatrix<double>(rows, cols);
}
void Ensure(OwnedVector<int>& v, int n) {
  if (v.size() < n) v = OwnedVector<int>(n);
}

}  // namespace

ConfigurationFixedSide::~ConfigurationFixedSide() { Release(); }

std::uint64_t ConfigurationFixedSide::Doubles(int measure, std::uint64_t r, std::uint64_t p, std::uint64_t q) {
  if (measure == kRV)
    return r * (p + q + std::max(p, q)) + p * q + std::min(r, p) * std::min(r, p) + std::min(r, q) * std::min(r, q);
  const std::uint64_t narrow = std::min({p, q, r});
  return r * (p + q) + 2 * std::max(p, q) * narrow + narrow * narrow + (p > r && q > r ? r * p + 4 * r * r : 0);
}

void ConfigurationFixedSide::Release() {
  if (a_) gsl_matrix_free(a_);
  if (v_) gsl_matrix_free(v_);
  if (s_) gsl_vector_free(s_);
  if (work_) gsl_vector_free(work_);
  a_ = v_ = nullptr;
  s_ = work_ = nullptr;
  rows_ = cols_ = -1;
}

void ConfigurationFixedSide::Fix(int measure, int n, int p, float** X) { FixT(measure, n, p, X); }
void ConfigurationFixedSide::Fix(int measure, int n, int p, double** X) { FixT(measure, n, p, X); }
double ConfigurationFixedSide::Coeff(int q, float** Y, const int* list) { return CoeffT(q, Y, list); }
double ConfigurationFixedSide::Coeff(int q, double** Y, const int* list) { return CoeffT(q, Y, list); }

void ConfigurationFixedSide::FixAs(const ConfigurationFixedSide& fixed) {
  measure_ = fixed.measure_;
  n_ = fixed.n_;
  p_ = fixed.p_;
  as_ = &fixed;
  ss_ = fixed.ss_;
  xx_ = fixed.xx_;
  spread_ = fixed.spread_;
  oneDirection_ = fixed.oneDirection_;
  coreFormed_ = false;
  Ensure(seen_, n_);
}

std::uint64_t ConfigurationFixedSide::Bytes() const {
  std::uint64_t doubles = 0;
  for (const OwnedMatrix<double>* m : {&x_, &y_, &xy_, &yy_, &columns_, &core_})
    doubles += static_cast<std::uint64_t>(m->rows()) * static_cast<std::uint64_t>(m->cols());
  return 8 * doubles + 4 * static_cast<std::uint64_t>(seen_.size());
}

template <class T>
void ConfigurationFixedSide::FixT(int measure, int n, int p, T** X) {
  as_ = nullptr;
  measure_ = measure;
  n_ = n > 0 ? n : 0;
  p_ = p > 0 ? p : 0;
  Ensure(x_, n_, p_);
  Ensure(seen_, n_);
  FixCentred(CentreInto(n_, p_, X, nullptr, x_.get()), nullptr);
  // Columns with values at the same two objects alone lie along the one
  // direction those objects fix: no coefficient reads their values.
  oneDirection_ = n_ > 2 && SharedRows(n_, p_, X, 2) > 0;
}

void ConfigurationFixedSide::Fix(int measure, const Moving& X) {
  as_ = nullptr;
  measure_ = measure;
  n_ = X.n_;
  p_ = X.q_;
  oneDirection_ = X.oneDirection_;
  Ensure(x_, n_, p_);
  Ensure(seen_, n_);
  for (int i = 0; i < n_; ++i)
    for (int k = 0; k < p_; ++k) x_[i][k] = X.y_[i][k];
  FixCentred(X.ss_, X.measure_ == kRV ? &X.norm_ : nullptr);
}

// The rest of Fix once x_ holds the centred configuration (ss its sum of
// squares, norm the norm of its Gram matrix when already known).
void ConfigurationFixedSide::FixCentred(double ss, const double* norm) {
  coreFormed_ = false;
  ss_ = ss;
  spread_ = n_ >= 2 && p_ >= 1 && ss != 0 && std::isfinite(ss);
  if (measure_ == kRV) {
    if (norm) {
      xx_ = *norm;
      return;
    }
    const int s = n_ < p_ ? n_ : p_;
    Ensure(xy_, s, s);
    if (n_ < p_) Ensure(columns_, p_, n_);
    xx_ = std::sqrt(SquaredGramNorm(n_, p_, x_.get(), xy_.get(), columns_.get()));
  } else if (measure_ == kProcrustes && spread_) {
    const double d = std::sqrt(ss / (n_ - 1));
    for (int i = 0; i < n_; ++i)
      for (int k = 0; k < p_; ++k) x_[i][k] /= d;
  }
}

void ConfigurationFixedSide::Moving::Set(int measure, int n, int q, double** Y) {
  measure_ = measure;
  n_ = n > 0 ? n : 0;
  q_ = q > 0 ? q : 0;
  Ensure(y_, n_, q_);
  ss_ = CentreInto(n_, q_, Y, nullptr, y_.get());
  oneDirection_ = n_ > 2 && SharedRows(n_, q_, Y, 2) > 0;
  norm_ = 0;
  if (measure_ != kRV) return;
  const int s = n_ < q_ ? n_ : q_;
  Ensure(work_, s, s);
  if (n_ < q_) Ensure(columns_, q_, n_);
  norm_ = std::sqrt(SquaredGramNorm(n_, q_, y_.get(), work_.get(), columns_.get()));
}

template <class T>
double ConfigurationFixedSide::CoeffT(int q, T** Y, const int* list) {
  HandleEventInfoWhere("ConfigurationFixedSide");
  if ((measure_ != kRV && measure_ != kProcrustes) || q < 0) return kNaN;
  if (list && !IsPermutation(n_, list, seen_.get())) return kNaN;
  if (n_ > 2 && SharedRows(n_, q, Y, 2) > 0) return kNaN;  // one direction, whatever Y holds
  Ensure(y_, n_, q);
  return CentredCoeff(q, CentreInto(n_, q, Y, list, y_.get()));
}

double ConfigurationFixedSide::Centre(int q, double** Y) {
  HandleEventInfoWhere("ConfigurationFixedSide");
  if (q < 0) return kNaN;
  Ensure(y_, n_, q);
  return CentreInto(n_, q, Y, nullptr, y_.get());
}

double ConfigurationFixedSide::CentredCoeff(int q, double ss) {
  if ((measure_ != kRV && measure_ != kProcrustes) || q < 0 || oneDirection_) return kNaN;
  if (measure_ == kRV) {
    const int s = n_ < q ? n_ : q;
    Ensure(yy_, s, s);
    if (n_ < q) Ensure(columns_, q, n_);
    return RV(q, y_.get(), std::sqrt(SquaredGramNorm(n_, q, y_.get(), yy_.get(), columns_.get())));
  }
  return ScaledProcrustes(q, ss);
}

double ConfigurationFixedSide::Coeff(const Moving& Y) {
  HandleEventInfoWhere("ConfigurationFixedSide");
  if ((measure_ != kRV && measure_ != kProcrustes) || Y.n_ != n_ || oneDirection_ || Y.oneDirection_) return kNaN;
  const int q = Y.q_;
  if (measure_ == kRV) return Y.measure_ == kRV ? RV(q, Y.y_.get(), Y.norm_) : kNaN;
  Ensure(y_, n_, q);
  for (int i = 0; i < n_; ++i)
    for (int k = 0; k < q; ++k) y_[i][k] = Y.y_[i][k];
  return ScaledProcrustes(q, Y.ss_);
}

// RV against the centred Y (n x q) whose Gram matrix has the norm yy.
double ConfigurationFixedSide::RV(int q, double** Y, double yy) {
  Ensure(xy_, p_, q);
  ColumnCrossProducts(n_, p_, q, X(), Y, xy_.get());
  if (xx_ == 0 || yy == 0) return kNaN;
  return SquaredFrobenius(p_, q, xy_.get()) / (xx_ * yy);
}

// Procrustes against the centred configuration in y_ (sum of squares ss).
double ConfigurationFixedSide::ScaledProcrustes(int q, double ss) {
  if (q < 1 || !spread_ || ss == 0 || !std::isfinite(ss)) return kNaN;
  const double d = std::sqrt(ss / (n_ - 1));
  for (int i = 0; i < n_; ++i)
    for (int k = 0; k < q; ++k) y_[i][k] /= d;
  return Procrustes(q);
}

// The sum of the singular values of C = X'Y / (n - 1) (p x q). With more
// variables than objects on both sides (p, q > n) it is taken from the n x n
// core R1 R2' / (n - 1), R1 and R2 the triangular factors of the thin QR
// decompositions of X' and Y': X'Y = Q1 (R1 R2') Q2', and Q1, Q2 have
// orthonormal columns, so C and the core have the same singular values (to
// rounding, about 1e-14 relative). R1 is formed once per fixed side.
// Otherwise C itself is decomposed, in its taller orientation.
double ConfigurationFixedSide::Procrustes(int q) {
  const double scale = 1.0 / (n_ - 1);
  if (p_ > n_ && q > n_) {
    if (!coreFormed_) {
      Ensure(core_, n_, n_);
      Ensure(xy_, n_, p_);
      double** x = X();
      for (int i = 0; i < n_; ++i)
        for (int k = 0; k < p_; ++k) xy_[i][k] = x[i][k];
      rv_detail::TriangularFactor(n_, p_, xy_.get(), core_.get());
      coreFormed_ = true;
    }
    Ensure(yy_, n_, n_);
    rv_detail::TriangularFactor(n_, q, y_.get(), yy_.get());
    Decomposition(n_, n_);
    // Cell (i, j) of R1 R2': both factors are upper triangular, so the terms
    // start at max(i, j).
    for (int i = 0; i < n_; ++i)
      for (int j = 0; j < n_; ++j) {
        double cell = 0;
        for (int k = i > j ? i : j; k < n_; ++k) cell += core_[i][k] * yy_[j][k];
        gsl_matrix_set(a_, i, j, cell * scale);
      }
    return SingularValueSum();
  }
  const bool tall = p_ >= q;
  const int rows = tall ? p_ : q, cols = tall ? q : p_;
  Decomposition(rows, cols);
  Ensure(xy_, p_, q);
  ColumnCrossProducts(n_, p_, q, X(), y_.get(), xy_.get());
  for (int j = 0; j < p_; ++j)
    for (int k = 0; k < q; ++k) {
      if (tall)
        gsl_matrix_set(a_, j, k, xy_[j][k] * scale);
      else
        gsl_matrix_set(a_, k, j, xy_[j][k] * scale);
    }
  return SingularValueSum();
}

// The decomposition workspace for a rows x cols matrix (rows >= cols).
void ConfigurationFixedSide::Decomposition(int rows, int cols) {
  if (rows == rows_ && cols == cols_) return;
  Release();
  a_ = gsl_matrix_alloc(rows, cols);
  v_ = gsl_matrix_alloc(cols, cols);
  s_ = gsl_vector_alloc(cols);
  work_ = gsl_vector_alloc(cols);
  if (!a_ || !v_ || !s_ || !work_) {
    Release();
    RaiseRecovery(kRecoverOutOfMemory);
  }
  rows_ = rows;
  cols_ = cols;
}

// The sum of the singular values of the matrix in a_ (NaN when the
// decomposition fails).
double ConfigurationFixedSide::SingularValueSum() {
  gsl_error_handler_t* previous = gsl_set_error_handler_off();
  const int status = gsl_linalg_SV_decomp(a_, v_, s_, work_);
  gsl_set_error_handler(previous);
  if (status != 0) return kNaN;
  double sum = 0;
  for (int k = 0; k < cols_; ++k) sum += gsl_vector_get(s_, k);
  return sum;
}

void rv_detail::TriangularFactor(int n, int m, double** M, double** R) {
  for (int k = 0; k < n; ++k) {
    double* v = M[k];
    double norm = 0;
    for (int t = k; t < m; ++t) norm += v[t] * v[t];
    norm = std::sqrt(norm);
    // The reflection takes v[k..m) onto alpha e_k, alpha of the sign opposite
    // to v[k] so that v[k] - alpha does not cancel.
    const double lead = v[k];
    const double alpha = lead > 0 ? -norm : norm;
    for (int j = 0; j < k; ++j) R[k][j] = 0;
    R[k][k] = alpha;
    if (norm == 0) {
      for (int j = k + 1; j < n; ++j) R[k][j] = M[j][k];
      continue;
    }
    v[k] -= alpha;
    const double beta = norm * (norm + std::fabs(lead));  // half of v'v
    for (int j = k + 1; j < n; ++j) {
      double* a = M[j];
      double dot = 0;
      for (int t = k; t < m; ++t) dot += v[t] * a[t];
      const double f = dot / beta;
      for (int t = k; t < m; ++t) a[t] -= f * v[t];
      R[k][j] = a[k];
    }
  }
}
