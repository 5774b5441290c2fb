// Eigen analysis of real symmetric matrices and singular value decomposition of
// rectangular matrices on the program's 0-based row-pointer matrices.
//
// Conventions:
//  - inputs are 0-based n x n (eigen) or m x n (decomposition) matrices;
//  - eigenvalues come out in d[0..n-1] in descending order, eigenvector k in
//    ROW k of V (V[k][0..n-1], unit length, sign as computed), except in
//    EigenJacobi, which returns eigenvector k in COLUMN k;
//  - singular values in w[0..n-1]; U is m x n (column j for w[j]); V is n x n,
//    V itself (column j for w[j]), not its transpose;
//  - where the size column below says n+1, the caller's matrix must have n+1
//    rows of n+1 entries (vector n+1 entries): the routine uses it as 1-based
//    work space but returns the results in the 0-based positions;
//  - GSL reads only the diagonal and the lower triangle of A;
//  - the bool result is the non-negativity flag: false when some value d[k]
//    has d[k] / S < -0.001, S the sum of all n values (quotient in the
//    routine's precision; all zero gives true).
// -999 has no special meaning here, except in HierFactorialEigen (a missing
// value is left out of the cross products it takes part in).
//
//   routine                       method              sizes
//   EigenHouseholderQL_GSL(_D)    GSL symmv           A, V n x n, d n
//   EigenHouseholderQL            tred2, tqli, eigsrt V (n+1)x(n+1), d n+1
//   EigenJacobi                   jacobi, eigsrt      A, V (n+1)x(n+1), d n+1
//   Eigen                         threshold Jacobi    A, V n x n, d n
//   SingValueDecomp               GSL SV_decomp       U m x n, w n, V n x n
//   SingValueDecomp_NRUTIL        svdcmp              U (m+1)x(n+1), w n+1,
//                                                     V (n+1)x(n+1)
//   HierFactorialEigen            GSL symmv of the    x, y p; vec1, vec2 2
//                                 2 x 2 cross products
#pragma once

#include <memory>
#include <vector>

// GSL front ends; A is read only. The float form widens A to double and rounds
// the results to single precision. n < 1 does nothing and returns true.
bool EigenHouseholderQL_GSL(int n, float** A, float** V, float* d);
bool EigenHouseholderQL_GSL_D(int n, double** A, double** V, double* d);
// Work storage of the double GSL front end for repeated calls (permutation
// tests): kept while n stays the same, so that such calls allocate nothing;
// the results are those of the call without it, bit for bit.
class EigenGslWork {
 public:
  EigenGslWork();
  ~EigenGslWork();
  EigenGslWork(EigenGslWork&&) noexcept;
  EigenGslWork& operator=(EigenGslWork&&) noexcept;
  struct State;

 private:
  friend bool EigenHouseholderQL_GSL_D(int, double**, double**, double*, EigenGslWork&);
  std::unique_ptr<State> state_;
};
bool EigenHouseholderQL_GSL_D(int n, double** A, double** V, double* d, EigenGslWork& work);

// The eigenvectors that are used only (LAPACK dsyevr, MRRR): first every
// eigenvalue, then the eigenvectors of the `count` largest by an index
// range, so that an ordination that keeps a few axes of a large matrix does
// not form the others. A (n x n) is read only (its diagonal and lower
// triangle); the results equal the GSL front end's within rounding (values
// about 1e-14 of the largest magnitude, vectors up to sign). The work storage
// is kept while n stays the same, so that repeated calls allocate nothing.
class EigenLapackWork {
 public:
  // How the vectors are formed. kInverseIteration: dsyevr over the index
  // range (bisection and inverse iteration), every vector's sign as that
  // gives it: for the callers that print or keep the vectors. kSpan: the
  // tridiagonal form of the last Values call is kept, and the vectors come
  // from it by MRRR over the index range (dstemr, then the reflections of
  // that form): the same vectors within rounding, signs as computed, at a
  // fraction of the cost; for the callers that read only the space the
  // vectors span (a regression on components). The values are the same bits
  // either way.
  enum class Method { kInverseIteration, kSpan };
  explicit EigenLapackWork(Method method = Method::kInverseIteration) : method_(method) {}
  // All n eigenvalues, descending, into d; returns the non-negativity flag
  // (false as well when LAPACK fails, d then NaN).
  bool Values(int n, double** A, double* d);
  bool Values(int n, float** A, float* d);
  // The eigenvectors of the count largest eigenvalues of the same A (count
  // within 0..n) into rows 0..count-1 of V, unit length, sign as computed; A
  // must be the matrix of the last Values call. Rows of a failed call are NaN.
  void LeadingVectors(int n, double** A, int count, double** V);
  void LeadingVectors(int n, float** A, int count, float** V);
  // The same of the count eigenvalues that follow the `skip` largest (skip
  // + count within 0..n): the eigenvector of the (skip + k + 1)-th largest
  // into row k of V.
  void VectorsAfter(int n, double** A, int skip, int count, double** V);

 private:
  void Prepare(int n);
  template <class T>
  void Load(int n, T** A);
  int Run(int n, int skip, int count);
  // kSpan: A's tridiagonal form into a_, d_, e_ and tau_ (as dsyevr forms
  // it); false where dsyevr would scale A first, or LAPACK fails.
  bool Tridiagonal(int n);
  // kSpan: the eigenpairs of the count values after the skip largest from
  // the kept tridiagonal form into z_ (ascending); 0 on success.
  int SpanVectors(int n, int skip, int count);
  template <class T>
  bool ValuesT(int n, T** A, T* d);
  template <class T>
  void LeadingVectorsT(int n, T** A, int skip, int count, T** V);
  Method method_;
  int n_ = -1;
  bool tridiagonal_ = false;  // kSpan: a_, d_, e_, tau_ hold the last Values call's form
  std::vector<double> a_, w_, z_, work_, d_, e_, tau_, dCopy_, eCopy_;
  std::vector<int> isuppz_, iwork_;
};

// tred2, tqli, eigsrt on a 1-based copy of A held in V; A is read only. The
// double form is float-accurate (the QL splitting test is single-precision).
bool EigenHouseholderQL(int n, float** A, float** V, float* d);
bool EigenHouseholderQL(int n, double** A, double** V, double* d);

// jacobi and eigsrt on A in place: on return A holds the input in its 0-based
// positions with the elements above the diagonal destroyed; eigenvector k
// stands in column k of V.
bool EigenJacobi(int n, float** A, float** V, float* d);

// Threshold Jacobi on a copy of A (read only). At most 30 sweeps in all; a
// call that needs more returns what it has. An element that is exactly 0 is
// never rotated, so a diagonal (or zero) matrix comes back as it is, sorted.
// Of equal eigenvalues the first in the diagonal comes first. n < 1 returns
// true and writes nothing.
bool Eigen(int n, float** A, float** V, float* d);
bool Eigen(int n, double** A, double** V, double* d);

// Sum of -d[k]/S over the eigenvalues with d[k]/S < -0.001 (S their sum),
// computed in single precision on a copy of A; 0 when there are none or n < 1.
float EigenHouseholderQL_NegEigen(int n, float** A);
float EigenHouseholderQL_NegEigen(int n, double** A);

// Number of the values d[0..n-1] with 100 d[k] / S > 1e-5, S the sum of the
// positive values; 0 for n < 1 or when none is positive.
float EigenRank(int n, float* d);
double EigenRank(int n, double* d);

// GSL decomposition of the m x n matrix A (read only). On success writes U, w
// (non-negative, decreasing) and V and returns the non-negativity flag of w.
// When GSL refuses (m < n, m < 1 or n < 1) or fails, nothing is written and
// the result is false.
bool SingValueDecomp(int m, int n, float** A, float** U, float* w, float** V);
bool SingValueDecomp(int m, int n, double** A, double** U, double* w, double** V);

// svdcmp on a 1-based copy of A held in U; the singular values stay in the
// order svdcmp leaves them (not sorted). n < 1 returns true.
bool SingValueDecomp_NRUTIL(int m, int n, float** A, float** U, float* w, float** V);
bool SingValueDecomp_NRUTIL(int m, int n, double** A, double** U, double* w, double** V);

// Eigen analysis of the cross products [x.x, x.y; x.y, y.y] of two p-vectors,
// the step of hierarchical factorial clustering (groups/clustering.hpp)
// (each product over the positions where both of its values are present,
// CrossProduct2VecMV): *eig2 = the smaller eigenvalue; when given,
// *eig1 = the larger, vec1 and vec2 their eigenvectors (2 values each).
void HierFactorialEigen(int p, float* x, float* y, double* eig1, double* eig2, double* vec1, double* vec2);
void HierFactorialEigen(int p, double* x, double* y, double* eig1, double* eig2, double* vec1, double* vec2);
void HierFactorialEigen(int p, float* x, float* y, float* eig1, float* eig2, float* vec1, float* vec2);

namespace eigen_detail {
// The non-negativity flag of d[0..n-1].
template <class T>
bool NoAppreciableNegative(int n, const T* d) {
  T sum = 0;
  for (int k = 0; k < n; ++k) sum += d[k];
  for (int k = 0; k < n; ++k)
    if (static_cast<double>(d[k] / sum) < -0.001) return false;
  return true;
}
}  // namespace eigen_detail
