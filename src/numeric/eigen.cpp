/*
 * Runs the eigen and singular value front ends declared in eigen.hpp. Each copies the caller's
 * 0-based matrix into GSL storage, into column-major LAPACK buffers or into a 1-based work copy
 * for the decompositions.hpp routines, runs the decomposition and brings the results back to
 * 0-based positions in descending order with the non-negativity flag. GSL calls run with GSL's
 * error handler switched off by a scoped guard, and a failed GSL allocation goes to RaiseRecovery.
 * EigenLapackWork keeps buffers for one n: Values must come first, and in kSpan mode the
 * tridiagonal form it leaves is reused by LeadingVectors and VectorsAfter, which otherwise run
 * dsyevr on A again.
 */
#include "numeric/eigen.hpp"

#include <gsl/gsl_eigen.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_linalg.h>
#include <gsl/gsl_matrix.h>
#include <gsl/gsl_vector.h>
#include <lapacke.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "base/arrays.hpp"
#include "base/progress.hpp"
#include "base/recovery.hpp"
#include "numeric/decompositions.hpp"
#include "numeric/cross_products.hpp"

using eigen_detail::NoAppreciableNegative;

namespace {
// GSL's own error handler would abort the process; the front ends examine the
// status themselves. The previous handler is put back on return.
class GslHandlerOff {
 public:
  // gsl_set_error_handler_off returns the handler in force, which the destructor puts back;
  // copying is deleted so that it is restored only once.
  GslHandlerOff() : previous_(gsl_set_error_handler_off()) {}
  ~GslHandlerOff() { gsl_set_error_handler(previous_); }
  GslHandlerOff(const GslHandlerOff&) = delete;
  GslHandlerOff& operator=(const GslHandlerOff&) = delete;

 private:
  gsl_error_handler_t* previous_;
};

struct GslFree {
  void operator()(gsl_matrix* p) const { gsl_matrix_free(p); }
  void operator()(gsl_vector* p) const { gsl_vector_free(p); }
  void operator()(gsl_eigen_symmv_workspace* p) const { gsl_eigen_symmv_free(p); }
};
using GslMatrix = std::unique_ptr<gsl_matrix, GslFree>;
using GslVector = std::unique_ptr<gsl_vector, GslFree>;
using GslSymmv = std::unique_ptr<gsl_eigen_symmv_workspace, GslFree>;

// A null pointer from a GSL allocator goes to RaiseRecovery with kRecoverOutOfMemory; any other
// pointer is passed through unchanged.
template <class P>
P Checked(P p) {
  if (!p) RaiseRecovery(kRecoverOutOfMemory);
  return p;
}
GslMatrix NewMatrix(int rows, int cols) { return GslMatrix(Checked(gsl_matrix_alloc(rows, cols))); }
GslVector NewVector(int n) { return GslVector(Checked(gsl_vector_alloc(n))); }

}  // namespace

// The GSL storage of one size n.
struct EigenGslWork::State {
  // Members are initialised in declaration order (n, a, evec, eval, symmv), each allocation
  // checked by Checked.
  explicit State(int size)
      : n(size),
        a(NewMatrix(size, size)),
        evec(NewMatrix(size, size)),
        eval(NewVector(size)),
        symmv(Checked(gsl_eigen_symmv_alloc(size))) {}
  int n;
  GslMatrix a, evec;
  GslVector eval;
  GslSymmv symmv;
};
// Defaulted here rather than in the header because State is complete only in this file, and
// unique_ptr<State> needs the complete type to destroy it.
EigenGslWork::EigenGslWork() = default;
EigenGslWork::~EigenGslWork() = default;
EigenGslWork::EigenGslWork(EigenGslWork&&) noexcept = default;
EigenGslWork& EigenGslWork::operator=(EigenGslWork&&) noexcept = default;

namespace {
// Copies all n x n entries of A, widened to double, into s.a and sorts the pairs by descending
// value. GSL gives eigenvector k as column k of evec, so the copy-out transposes it into row k of
// V, with values and vectors rounded to T.
template <class T>
bool EigenGsl(int n, T** A, T** V, T* d, EigenGslWork::State& s) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) gsl_matrix_set(s.a.get(), i, j, static_cast<double>(A[i][j]));
  gsl_eigen_symmv(s.a.get(), s.eval.get(), s.evec.get(), s.symmv.get());
  gsl_eigen_symmv_sort(s.eval.get(), s.evec.get(), GSL_EIGEN_SORT_VAL_DESC);
  for (int k = 0; k < n; ++k) {
    d[k] = static_cast<T>(gsl_vector_get(s.eval.get(), k));
    for (int j = 0; j < n; ++j) V[k][j] = static_cast<T>(gsl_matrix_get(s.evec.get(), j, k));
  }
  return NoAppreciableNegative(n, d);
}

template <class T>
bool EigenGsl(int n, T** A, T** V, T* d) {
  if (n < 1) return true;
  // The guard comes before State so that allocation and the decomposition both run with GSL's
  // handler off.
  GslHandlerOff off;
  EigenGslWork::State s(n);
  return EigenGsl(n, A, V, d, s);
}

// Moves rows 1..rows, positions 1..cols of a 1-based matrix to rows 0..rows-1,
// positions 0..cols-1.
template <class T>
void ShiftDown(T** a, int rows, int cols) {
  for (int i = 1; i <= rows; ++i)
    for (int j = 1; j <= cols; ++j) a[i - 1][j - 1] = a[i][j];
}

template <class T>
void ShiftDown(T* v, int n) {
  for (int k = 1; k <= n; ++k) v[k - 1] = v[k];
}

// V serves as the 1-based work matrix and must have n+1 rows of n+1 entries. A is copied to offset
// 1, and d is zeroed including d[0]. eigsrt leaves eigenvector j in column j, hence the transpose
// before the shift.
template <class T>
bool EigenQL(int n, T** A, T** V, T* d) {
  T* e = dim1<T>(static_cast<long>(n) + 1);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) V[i + 1][j + 1] = A[i][j];
  for (int k = 0; k <= n; ++k) d[k] = 0;
  HandleEventInfoWhere("EigenHouseholderQL");
  tred2(V, n, d, e);
  tqli(d, e, n, V);
  eigsrt(d, V, n);
  HandleEventInfoWhere("EigenHouseholderQL");
  ShiftDown(d, n);
  // Eigenvectors from columns to rows, then to 0-based positions.
  for (int i = 1; i <= n; ++i)
    for (int j = i + 1; j <= n; ++j) std::swap(V[i][j], V[j][i]);
  ShiftDown(V, n, n);
  // e comes from dim1 and is released with free1D after the last use by tqli.
  free1D(e);
  return NoAppreciableNegative(n, d);
}

// W is the working copy and R accumulates the rotations from the identity. The first threshold is
// norm / n, with norm the root of the sum of squares of all off-diagonal elements. Each outer pass
// divides it by n until it is at most norm * 1e-8 / n. For n = 4 and norm = 1 the passes use 0.25,
// 0.0625, … and stop after the 15th, at about 9.3e-10.
template <class T>
bool ThresholdJacobi(int n, T** A, T** V, T* d) {
  if (n < 1) return true;
  OwnedMatrix<T> W(n, n), R(n, n);
  OwnedVector<int> idx(n);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) W[i][j] = A[i][j];
    R[i][i] = 1;
  }
  T norm = 0;
  if (n >= 2) {
    T q = 0;
    for (int i = 1; i < n; ++i)
      for (int j = 0; j < i; ++j) q += 2 * W[i][j] * W[i][j];
    norm = std::sqrt(q);
  }
  const T nn = static_cast<T>(n);
  const T finalThreshold = norm * static_cast<T>(1e-8) / nn;
  T threshold = norm;
  int sweeps = 0;
  do {
    // A zero norm makes threshold and finalThreshold both 0, so one sweep that finds nothing to
    // rotate ends the loop.
    threshold = threshold / nn;
    for (;;) {
      ++sweeps;
      HandleEventInfoWhere("Eigenanalysis Iteration");
      // sweeps counts over all passes. Once past 30, each later pass breaks at once without
      // rotating, so the outer loop only runs its thresholds down.
      if (sweeps > 30) {
        HandleEventInfoWhere("no solution");
        break;
      }
      bool rotated = false;
      for (int M = 1; M < n; ++M) {
        for (int L = 0; L < M; ++L) {
          HandleEventInfoWhere("Eigenanalysis Iteration");
          HandleEventInfoWhere("Eigenanalysis Iteration");
          const T x = W[L][M];
          if (x == 0 || std::fabs(x) < threshold) continue;
          // Y is sin 2θ and sn = sin θ by the half-angle relation, with cs = cos θ ≥ 0. The sign
          // makes the new W[L][M] = cos 2θ · x + X sin 2θ exactly 0 in exact arithmetic. With
          // W[L][L] = W[M][M], X = 0 gives Y = -x/|x| and a 45° rotation.
          const T X = (W[L][L] - W[M][M]) / 2;
          const T sign = X < 0 ? 1 : -1;
          const T Y = sign * x / std::sqrt(X * X + x * x);
          const T sn = Y / std::sqrt(2 * (1 + std::sqrt(1 - Y * Y)));
          const T cs = std::sqrt(1 - sn * sn);
          // Rows other than L and M change in columns L and M only, and both triangles are written
          // so that W stays symmetric.
          for (int i = 0; i < n; ++i) {
            if (i == L || i == M) continue;
            const T wiL = W[i][L], wiM = W[i][M];
            W[i][L] = W[L][i] = wiL * cs - wiM * sn;
            W[i][M] = W[M][i] = wiM * cs + wiL * sn;
          }
          // R is updated in every row, including L and M, so that its columns stay the
          // eigenvectors of the accumulated rotations.
          for (int i = 0; i < n; ++i) {
            const T riL = R[i][L], riM = R[i][M];
            R[i][L] = riL * cs - riM * sn;
            R[i][M] = riM * cs + riL * sn;
          }
          // The old diagonal values are kept because both new diagonal entries and the new W[L][M]
          // are formed from them.
          const T wLL = W[L][L], wMM = W[M][M];
          W[L][L] = wMM * sn * sn + wLL * cs * cs - 2 * x * sn * cs;
          W[M][M] = wMM * cs * cs + wLL * sn * sn + 2 * x * sn * cs;
          W[L][M] = W[M][L] = (cs * cs - sn * sn) * x + (wLL - wMM) * sn * cs;
          rotated = true;
        }
      }
      if (!rotated) break;
    }
  } while (threshold > finalThreshold);
  // Bubble passes into descending order; equal values keep their order.
  for (int k = 0; k < n; ++k) idx[k] = k;
  for (int pass = 1; pass < n; ++pass) {
    HandleEventInfoWhere("Eigenanalysis Iteration");
    bool exchanged = false;
    for (int k = 0; k < n - pass; ++k) {
      if (W[k + 1][k + 1] > W[k][k]) {
        std::swap(W[k][k], W[k + 1][k + 1]);
        std::swap(idx[k], idx[k + 1]);
        exchanged = true;
      }
    }
    if (!exchanged) break;
  }
  for (int k = 0; k < n; ++k) {
    d[k] = W[k][k];
    // idx[k] is the original diagonal position of the k-th largest value; its column of R becomes
    // row k of V.
    for (int i = 0; i < n; ++i) V[k][i] = R[i][idx[k]];
  }
  return NoAppreciableNegative(n, d);
}

template <class T>
float NegativeEigenMeasure(int n, T** A) {
  if (n < 1) return 0;
  OwnedMatrix<float> W(n + 1, n + 1);
  OwnedVector<float> d(n + 1), e(n + 1);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) W[i + 1][j + 1] = static_cast<float>(A[i][j]);
  HandleEventInfoWhere("EigenHouseholderQL");
  tred2(W.get(), n, d.get(), e.get());
  tqli(d.get(), e.get(), n, W.get());
  eigsrt(d.get(), W.get(), n);
  HandleEventInfoWhere("EigenHouseholderQL");
  float sum = 0;
  for (int k = 1; k <= n; ++k) sum += d[k];
  float measure = 0;
  for (int k = 1; k <= n; ++k) {
    const float q = d[k] / sum;
    if (static_cast<double>(q) < -0.001) measure += -q;
  }
  return measure;
}

template <class T>
T CountRank(int n, const T* d) {
  T positive = 0;
  for (int k = 0; k < n; ++k)
    if (d[k] > 0) positive += d[k];
  // The negated test also returns 0 when positive is NaN. Non-positive values are never counted,
  // since their quotient is not above 1e-5.
  if (!(positive > 0)) return 0;
  T count = 0;
  for (int k = 0; k < n; ++k)
    if (static_cast<double>(100 * d[k] / positive) > 1e-5) count += 1;
  return count;
}

template <class T>
bool SvdGsl(int m, int n, T** A, T** U, T* w, T** V) {
  // The size checks come before any allocation, so a refused call writes nothing.
  if (m < 1 || n < 1 || m < n) return false;
  GslHandlerOff off;
  GslMatrix a = NewMatrix(m, n), v = NewMatrix(n, n);
  GslVector s = NewVector(n), work = NewVector(n);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) gsl_matrix_set(a.get(), i, j, static_cast<double>(A[i][j]));
  HandleEventInfoWhere("SingValueDecomp");
  // GSL replaces a with U and fills v with V and s with the singular values; a non-zero status
  // returns before any output is written.
  if (gsl_linalg_SV_decomp(a.get(), v.get(), s.get(), work.get()) != 0) return false;
  for (int k = 0; k < n; ++k) w[k] = static_cast<T>(gsl_vector_get(s.get(), k));
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) U[i][j] = static_cast<T>(gsl_matrix_get(a.get(), i, j));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) V[i][j] = static_cast<T>(gsl_matrix_get(v.get(), i, j));
  return NoAppreciableNegative(n, w);
}

template <class T>
bool SvdOneBased(int m, int n, T** A, T** U, T* w, T** V) {
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) U[i + 1][j + 1] = A[i][j];
  HandleEventInfoWhere("SingValueDecomp");
  svdcmp(U, m, n, w, V);
  if (n < 1) return true;
  ShiftDown(w, n);
  ShiftDown(U, m, n);
  ShiftDown(V, n, n);
  return NoAppreciableNegative(n, w);
}

// The 2 x 2 cross-product matrix is formed in double on the stack. The GSL front end returns
// values descending, so values[1] is the smaller and row 0 of V the eigenvector of the larger.
// eig2 is always written, while eig1, vec1 and vec2 are written only when non-null.
template <class X, class Out>
void EigenOfTwo(int p, X* x, X* y, Out* eig1, Out* eig2, Out* vec1, Out* vec2) {
  HandleEventInfoWhere("HierFactorialEigen");
  const double xy = CrossProduct2VecMV(p, x, y);
  double r0[2] = {CrossProduct2VecMV(p, x, x), xy}, r1[2] = {xy, CrossProduct2VecMV(p, y, y)};
  double v0[2], v1[2], values[2];
  double* A[2] = {r0, r1};
  double* V[2] = {v0, v1};
  EigenHouseholderQL_GSL_D(2, A, V, values);
  *eig2 = static_cast<Out>(values[1]);
  if (eig1) *eig1 = static_cast<Out>(values[0]);
  for (int k = 0; k < 2; ++k) {
    if (vec1) vec1[k] = static_cast<Out>(V[0][k]);
    if (vec2) vec2[k] = static_cast<Out>(V[1][k]);
  }
}
}  // namespace

bool EigenHouseholderQL_GSL(int n, float** A, float** V, float* d) { return EigenGsl(n, A, V, d); }
bool EigenHouseholderQL_GSL_D(int n, double** A, double** V, double* d) { return EigenGsl(n, A, V, d); }
bool EigenHouseholderQL_GSL_D(int n, double** A, double** V, double* d, EigenGslWork& work) {
  if (n < 1) return true;
  GslHandlerOff off;
  // The State is rebuilt only when n changes, so calls of one size reuse the same GSL storage.
  if (!work.state_ || work.state_->n != n) work.state_ = std::make_unique<EigenGslWork::State>(n);
  return EigenGsl(n, A, V, d, *work.state_);
}
bool EigenHouseholderQL(int n, float** A, float** V, float* d) { return EigenQL(n, A, V, d); }
bool EigenHouseholderQL(int n, double** A, double** V, double* d) { return EigenQL(n, A, V, d); }

// Moves A up to 1-based positions, so A must have n+1 rows of n+1 entries. The descending loops
// read each a[i][j] before a[i+1][j+1] is written. V gets no transpose, leaving eigenvector k in
// column k.
bool EigenJacobi(int n, float** A, float** V, float* d) {
  for (int i = n - 1; i >= 0; --i)
    for (int j = n - 1; j >= 0; --j) A[i + 1][j + 1] = A[i][j];
  HandleEventInfoWhere("EigenJacobi");
  int rotations = 0;
  jacobi(A, n, d, V, &rotations);
  eigsrt(d, V, n);
  HandleEventInfoWhere("EigenJacobi");
  ShiftDown(d, n);
  ShiftDown(A, n, n);
  ShiftDown(V, n, n);
  return NoAppreciableNegative(n, d);
}

bool Eigen(int n, float** A, float** V, float* d) { return ThresholdJacobi(n, A, V, d); }
bool Eigen(int n, double** A, double** V, double* d) { return ThresholdJacobi(n, A, V, d); }
float EigenHouseholderQL_NegEigen(int n, float** A) { return NegativeEigenMeasure(n, A); }
float EigenHouseholderQL_NegEigen(int n, double** A) { return NegativeEigenMeasure(n, A); }
float EigenRank(int n, float* d) { return CountRank(n, d); }
double EigenRank(int n, double* d) { return CountRank(n, d); }
bool SingValueDecomp(int m, int n, float** A, float** U, float* w, float** V) { return SvdGsl(m, n, A, U, w, V); }
bool SingValueDecomp(int m, int n, double** A, double** U, double* w, double** V) {
  return SvdGsl(m, n, A, U, w, V);
}
bool SingValueDecomp_NRUTIL(int m, int n, float** A, float** U, float* w, float** V) {
  return SvdOneBased(m, n, A, U, w, V);
}
bool SingValueDecomp_NRUTIL(int m, int n, double** A, double** U, double* w, double** V) {
  return SvdOneBased(m, n, A, U, w, V);
}

void HierFactorialEigen(int p, float* x, float* y, double* eig1, double* eig2, double* vec1, double* vec2) {
  EigenOfTwo(p, x, y, eig1, eig2, vec1, vec2);
}
void HierFactorialEigen(int p, double* x, double* y, double* eig1, double* eig2, double* vec1, double* vec2) {
  EigenOfTwo(p, x, y, eig1, eig2, vec1, vec2);
}
void HierFactorialEigen(int p, float* x, float* y, float* eig1, float* eig2, float* vec1, float* vec2) {
  EigenOfTwo(p, x, y, eig1, eig2, vec1, vec2);
}

// ---------------------------------------------------------------------------
// LAPACK's MRRR decomposition, leading eigenvectors only.

void EigenLapackWork::Prepare(int n) {
  // Buffers stay as they are while n is unchanged, so calls of one size allocate nothing.
  if (n == n_) return;
  n_ = n;
  const std::size_t cells = static_cast<std::size_t>(n) * n;
  a_.assign(cells, 0);
  w_.assign(static_cast<std::size_t>(n), 0);
  z_.assign(cells, 0);
  isuppz_.assign(2 * static_cast<std::size_t>(n), 0);
  // The workspace query of the largest job (every vector).
  double lwork = 0;
  lapack_int liwork = 0, found = 0;
  // With lwork and liwork -1 this is only a size query for jobz 'V', range 'A': the optimal sizes
  // come back in lwork (as a double) and liwork. Run's values-only and index-range calls use the
  // same buffers.
  LAPACKE_dsyevr_work(LAPACK_COL_MAJOR, 'V', 'A', 'L', n, a_.data(), n, 0, 0, 1, n, 0, &found, w_.data(), z_.data(),
                      n, isuppz_.data(), &lwork, -1, &liwork, -1);
  work_.assign(static_cast<std::size_t>(lwork) + 1, 0);
  iwork_.assign(static_cast<std::size_t>(liwork) + 1, 0);
  if (method_ != Method::kSpan) return;
  for (std::vector<double>* v : {&d_, &e_, &tau_, &dCopy_, &eCopy_}) v->assign(static_cast<std::size_t>(n) + 1, 0);
  // dstemr asks for 18 n reals and 10 n integers with vectors; dormtr for
  // at most the query's reals above.
  if (work_.size() < 18 * static_cast<std::size_t>(n)) work_.assign(18 * static_cast<std::size_t>(n), 0);
  if (iwork_.size() < 10 * static_cast<std::size_t>(n)) iwork_.assign(10 * static_cast<std::size_t>(n), 0);
}

// The steps dsyevr takes before its eigenvalues, with the same work sizes,
// so that dsterf on this form gives its values bit for bit: A's largest
// magnitude decides whether it would scale A (then the caller takes dsyevr
// itself), and dsytrd reduces a_ with the work dsyevr leaves it (the query's
// size less 5 n, which sets its block size).
bool EigenLapackWork::Tridiagonal(int n) {
  // The flag is cleared first, so any early return makes later vector calls fall back to dsyevr on
  // A.
  tridiagonal_ = false;
  if (n < 2) return false;
  const double safmin = LAPACKE_dlamch('S'), eps = LAPACKE_dlamch('P');
  const double smlnum = safmin / eps, bignum = 1 / smlnum;
  const double rmin = std::sqrt(smlnum), rmax = std::min(std::sqrt(bignum), 1 / std::sqrt(std::sqrt(safmin)));
  const double anrm = LAPACKE_dlansy_work(LAPACK_COL_MAJOR, 'M', 'L', n, a_.data(), n, work_.data());
  if ((anrm > 0 && anrm < rmin) || anrm > rmax) return false;
  const std::size_t skip = 5 * static_cast<std::size_t>(n);
  // dsytrd gets the work past the first 5 n entries, so the buffer must be longer than that.
  if (work_.size() <= skip) return false;
  const lapack_int lwork = static_cast<lapack_int>(work_.size() - skip);
  if (LAPACKE_dsytrd_work(LAPACK_COL_MAJOR, 'L', n, a_.data(), n, d_.data(), e_.data(), tau_.data(),
                          work_.data() + skip, lwork) != 0)
    return false;
  tridiagonal_ = true;
  return true;
}

// dstemr overwrites its diagonal and off-diagonal, so it gets copies and d_ and e_ stay intact for
// further calls with other skip or count. dstemr is given an n-entry off-diagonal array, of which
// only the first n - 1 come from the form.
int EigenLapackWork::SpanVectors(int n, int skip, int count) {
  std::copy(d_.begin(), d_.begin() + n, dCopy_.begin());
  std::copy(e_.begin(), e_.begin() + n - 1, eCopy_.begin());
  eCopy_[static_cast<std::size_t>(n) - 1] = 0;
  // Every vector of the tridiagonal form (dqds and MRRR: an index range
  // would find its values by bisection, dearer), then the reflections on
  // the count asked for alone, moved to the first columns.
  lapack_int found = 0;
  lapack_logical tryrac = 1;
  int info = LAPACKE_dstemr_work(LAPACK_COL_MAJOR, 'V', 'A', n, dCopy_.data(), eCopy_.data(), 0, 0, 1, n, &found,
                                 w_.data(), z_.data(), n, n, isuppz_.data(), &tryrac, work_.data(),
                                 static_cast<lapack_int>(work_.size()), iwork_.data(),
                                 static_cast<lapack_int>(iwork_.size()));
  // A call that finds fewer than n values counts as failed with -1.
  if (info != 0 || found != n) return info != 0 ? info : -1;
  // z_ holds all n vectors in ascending order, and the wanted ones start at column n - skip -
  // count. For n = 10, skip = 1 and count = 3, columns 6, 7 and 8 (offset 60) move to columns 0 to
  // 2.
  const std::size_t first = static_cast<std::size_t>(n - skip - count) * n;
  if (first > 0) std::copy(z_.begin() + first, z_.begin() + first + static_cast<std::size_t>(count) * n, z_.begin());
  // dormtr applies the reflections kept in a_ and tau_ to the count columns, carrying tridiagonal
  // eigenvectors back to eigenvectors of A.
  info = LAPACKE_dormtr_work(LAPACK_COL_MAJOR, 'L', 'L', 'N', n, count, a_.data(), n, tau_.data(), z_.data(), n,
                             work_.data(), static_cast<lapack_int>(work_.size()));
  return info;
}

template <class T>
void EigenLapackWork::Load(int n, T** A) {
  // Prepare runs first because it may resize a_. Only the diagonal and lower triangle are written
  // (element (i, j) at j·n + i), and with 'L' LAPACK does not read the rest.
  Prepare(n);
  // Column-major: the lower triangle of A is the lower triangle LAPACK reads.
  for (int j = 0; j < n; ++j)
    for (int i = j; i < n; ++i) a_[static_cast<std::size_t>(j) * n + i] = static_cast<double>(A[i][j]);
}

// dsyevr on a_ (destroyed): every value (count 0, no vectors) or the
// eigenpairs of the count largest values; 0 on success.
int EigenLapackWork::Run(int n, int skip, int count) {
  lapack_int found = 0;
  const double abstol = LAPACKE_dlamch('S');
  const lapack_int lwork = static_cast<lapack_int>(work_.size()), liwork = static_cast<lapack_int>(iwork_.size());
  if (count == 0)
    return LAPACKE_dsyevr_work(LAPACK_COL_MAJOR, 'N', 'A', 'L', n, a_.data(), n, 0, 0, 1, n, abstol, &found,
                               w_.data(), z_.data(), n, isuppz_.data(), work_.data(), lwork, iwork_.data(), liwork);
  // The 1-based ascending index range il..iu picks the count values below the skip largest. For n
  // = 10, skip = 0 and count = 3 it is 8..10. The vectors land in columns 0..count-1 in ascending
  // order.
  const int info = LAPACKE_dsyevr_work(LAPACK_COL_MAJOR, 'V', 'I', 'L', n, a_.data(), n, 0, 0, n - skip - count + 1,
                                       n - skip, abstol, &found, w_.data(), z_.data(), n, isuppz_.data(), work_.data(), lwork,
                                       iwork_.data(), liwork);
  return info != 0 ? info : (found == count ? 0 : -1);
}

template <class T>
bool EigenLapackWork::ValuesT(int n, T** A, T* d) {
  if (n < 1) return true;
  Load(n, A);
  // dsterf destroys its arrays, so it works on w_ and eCopy_, leaving d_ and e_ for later vector
  // calls. When Tridiagonal declines, Run is used instead and a_ is overwritten.
  if (method_ == Method::kSpan && Tridiagonal(n)) {
    std::copy(d_.begin(), d_.begin() + n, w_.begin());
    std::copy(e_.begin(), e_.begin() + n - 1, eCopy_.begin());
    if (LAPACKE_dsterf_work(n, w_.data(), eCopy_.data()) != 0) {
      tridiagonal_ = false;
      for (int k = 0; k < n; ++k) d[k] = static_cast<T>(std::nan(""));
      return false;
    }
  } else if (Run(n, 0, 0) != 0) {
    for (int k = 0; k < n; ++k) d[k] = static_cast<T>(std::nan(""));
    return false;
  }
  // LAPACK gives ascending values; d[k] = w_[n-1-k] makes them descending.
  for (int k = 0; k < n; ++k) d[k] = static_cast<T>(w_[static_cast<std::size_t>(n - 1 - k)]);
  return NoAppreciableNegative(n, d);
}

template <class T>
void EigenLapackWork::LeadingVectorsT(int n, T** A, int skip, int count, T** V) {
  // Arguments out of range return without writing V, and count is then clipped to the n - skip
  // values available.
  if (n < 1 || count < 1 || skip < 0 || skip >= n) return;
  if (count > n - skip) count = n - skip;
  bool failed = true;
  // tridiagonal_ stays set after a successful SpanVectors, so later calls with another skip reuse
  // the same form.
  if (method_ == Method::kSpan && tridiagonal_ && n_ == n) failed = SpanVectors(n, skip, count) != 0;
  if (failed) {
    // Without the kept form, or where MRRR fails, dsyevr on A itself.
    tridiagonal_ = false;
    // a_ no longer holds A after dsytrd or an earlier Run, so it is loaded again.
    Load(n, A);
    failed = Run(n, skip, count) != 0;
  }
  // Column c of z holds the eigenvector of the c-th of the count values,
  // ascending.
  for (int k = 0; k < count; ++k) {
    // Column count-1 holds the largest value of the range, so row 0 of V gets the largest.
    const double* column = z_.data() + static_cast<std::size_t>(count - 1 - k) * n;
    for (int i = 0; i < n; ++i) V[k][i] = static_cast<T>(failed ? std::nan("") : column[i]);
  }
}

bool EigenLapackWork::Values(int n, double** A, double* d) { return ValuesT(n, A, d); }
bool EigenLapackWork::Values(int n, float** A, float* d) { return ValuesT(n, A, d); }
// LeadingVectors is VectorsAfter with skip 0.
void EigenLapackWork::LeadingVectors(int n, double** A, int count, double** V) { LeadingVectorsT(n, A, 0, count, V); }
void EigenLapackWork::LeadingVectors(int n, float** A, int count, float** V) { LeadingVectorsT(n, A, 0, count, V); }
void EigenLapackWork::VectorsAfter(int n, double** A, int skip, int count, double** V) {
  LeadingVectorsT(n, A, skip, count, V);
}
