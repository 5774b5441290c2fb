// Dense linear-algebra kernels in the numerical-recipes manner: hypotenuse,
// Householder tridiagonal reduction, tridiagonal QL with implicit shifts,
// cyclic Jacobi, sorting of eigenvalues with their eigenvectors, Cholesky,
// singular value decomposition and Gauss-Jordan inversion.
//
// Conventions: every array is 1-based (elements 1..n, index 0 unused; either an
// index-range array of numeric/one_based.hpp or a 0-based array one larger),
// except choldc, which is 0-based. Arrays are the caller's and are changed in
// place. The float and double forms come from one template each; where they
// differ in precision it is said below. Routines that give up end the process
// through nrerror. -999 has no special meaning here.
#pragma once

#include "base/arrays.hpp"

// sqrt(a^2 + b^2) without destructive overflow. The float form forms the ratio
// and its square in single precision and takes the root in double precision.
float pythag(float a, float b);
double pythag(double a, double b);

// Householder reduction of the symmetric a[1..n][1..n]: on return a holds the
// orthogonal matrix of the reduction, d[1..n] the diagonal, e[2..n] the
// subdiagonal of the tridiagonal matrix, e[1] = 0.
void tred2(float** a, int n, float* d, float* e);
void tred2(double** a, int n, double* d, double* e);

// QL with implicit shifts on the tridiagonal matrix d, e (as tred2 leaves it).
// On return d holds the eigenvalues (unordered), column j of z the eigenvector
// of d[j]; e is destroyed. Both forms split the matrix when |e[m]| + dd and dd
// lie within one single-precision unit in the last place, so the double form
// is float-accurate. The 31st iteration on one eigenvalue ends the process
// ("Too many iterations in tqli").
void tqli(float* d, float* e, int n, float** z);
void tqli(double* d, double* e, int n, double** z);

// Cyclic Jacobi on the symmetric a[1..n][1..n]: d gets the eigenvalues, column
// j of v the eigenvector of d[j], *nrot the number of rotations; the elements
// of a above the diagonal are destroyed. More than 50 sweeps end the process
// ("Too many iterations in routine jacobi").
void jacobi(float** a, int n, float* d, float** v, int* nrot);

// Descending order of d[1..n], the columns of v[1..n][1..n] moved alike; of
// equal largest values the one at the highest index comes first.
void eigsrt(float* d, float** v, int n);
void eigsrt(double* d, double** v, int n);

// Cholesky A = L L^T, 0-based a[0..n-1][0..n-1]: reads the upper triangle and
// the diagonal; writes L below the diagonal and its diagonal into p. Returns 1,
// or prints "\ncholdc failed" on standard output and returns 0 as soon as a
// diagonal sum is not positive (a not-a-number sum fails too).
int choldc(float** a, int n, float* p);
int choldc(double** a, int n, double* p);

// Golub-Reinsch A = U diag(w) V^T of a[1..m][1..n]: a becomes U, w[1..n] the
// singular values (non-negative, not sorted), v[1..n][1..n] V itself. The
// negligibility tests are made in double precision in both forms. No
// convergence in 30 iterations ends the process.
void svdcmp(float** a, int m, int n, float* w, float** v);
void svdcmp(double** a, int m, int n, double* w, double** v);

// Gauss-Jordan with full pivoting: a[1..n][1..n] becomes its inverse, each of
// the m columns of b[1..n][1..m] the solution of a x = b. A singular matrix
// (a column chosen twice, no pivot candidate because of not-a-number data, or
// a pivot exactly 0) is never divided by:
//  - float form: ends the process with "gaussj: Singular Matrix-1" or "-2";
//  - double form: writes "gaussj: Singular Matrix-1" or "gaussj: Singular
//    Matrix-2" (no line end) on standard error and returns false;
//  - gaussj_ZQ: no message, returns false.
// On false, a and b hold partial results of no use. n < 1 gives true.
bool gaussj(float** a, int n, float** b, int m);
bool gaussj(double** a, int n, double** b, int m);
// The double form with the caller's work storage (3 (n + 1) entries, grown
// when smaller), for repeated calls; the same results, bit for bit.
bool gaussj(double** a, int n, double** b, int m, OwnedVector<int>& work);
bool gaussj_ZQ(double** a, int n, double** b, int m);

