// Comparison of two configurations of the same n objects as wholes: the RV
// coefficient and the Procrustes correlation (sum of the singular values of
// the cross product of the centred, unit-variance configurations), the
// least-squares Procrustes fit and the statistics built on it, two deviation
// measures; and fixed-side forms of RV and Procrustes for permutation tests.
//
// Conventions: a configuration is n objects (rows) by p variables (columns),
// indices from 0; the _T and AdjT members take the transposed layout
// (variables in rows). Inputs are never modified; work storage is the
// routines' own. Missing value -999: the RV and Procrustes coefficients centre
// each column over its present cells and leave the missing cells out of every
// product (a missing cell contributes nothing); the Procrustes fit, the
// statistics built on it and the deviation measures take every cell as a
// number. A coefficient that cannot be computed is NaN: a configuration
// without spread (no variance over its present cells), n < 2, no variable,
// or a failed singular value decomposition.
#pragma once

#include <cstdint>

#include <gsl/gsl_linalg.h>

#include "base/arrays.hpp"

// RV = <SX, SY> / sqrt(<SY, SY> <SX, SX>), SX = Xc Xc' and SY = Yc Yc' (n x n),
// Xc, Yc the column-centred configurations. The float member forms SX and SY
// in float; vecProd always sums in double.
double RVcoeff(int n, int p, int q, float** X, float** Y);
double RVcoeff(int n, int p, int q, double** X, double** Y);
// Sum of A[i][j] B[i][j] over the n x n cells (float products in float); 0
// when n < 1.
double vecProd(int n, float** A, float** B);
double vecProd(int n, double** A, double** B);
// The same RV through traces of products; the double member centres the
// columns for covariances (divided by sqrt(k - 1)), the float one does not.
double RVcoeff_OLD(int n, int p, int q, float** X, float** Y);
double RVcoeff_OLD(int n, int p, int q, double** X, double** Y);

// Procrustes correlation: the configuration with fewer columns is transposed
// and centred by rows, the other centred by columns, both scaled to total
// variance 1 (sum of squares / (n - 1)), and the result is the sum of the
// singular values of their cross product / (n - 1), padded to a square
// matrix. Symmetric in X and Y.
float ProcrustesCoeff(int n, int p, int q, float** X, float** Y);
double ProcrustesCoeff(int n, int p, int q, double** X, double** Y);
// The same coefficient without the exchange (X always transposed), and Z
// (n x max(p, q)) = the scaled centred Y (zero-padded) rotated by V U' of the
// decomposition C = U W V' and multiplied by the coefficient: Y fitted onto
// X. Z is NaN throughout when the coefficient is NaN.
float ProcrustesCoeff(int n, int p, int q, float** X, float** Y, float** Z);
double ProcrustesCoeff(int n, int p, int q, double** X, double** Y, double** Z);
// As the six-argument form with X given p x n and Y q x n.
double ProcrustesCoeff_T(int p, int q, int n, double** X, double** Y, double** Z);

// Least-squares fit of Y onto the target X (p must equal q): both centred by
// columns (over all n values), the rotation V U' from the decomposition of
// Xc' Yc = U W V', Z = Yc R scaled by tr(Z Xc') / tr(Yc Yc') and moved to the
// centroid of X. ssq[k] (when not null) = sum over i of (Xc[i][k] - Z[i][k])^2
// before the move. A Y without spread gives a NaN scale; p != q writes NaN
// into Z and ssq. Returns 0.
int ProcrustesAdj(int n, int p, int q, float** X, float** Y, float** Z, float* ssq);
int ProcrustesAdj(int n, int p, int q, double** X, double** Y, double** Z, double* ssq);
// The same fit, only ssq returned.
void ProcrustesAdj(int n, int p, int q, float** X, float** Y, float* ssq);
// The same fit in the transposed layout: X p x n, Y and Z q x n.
void ProcrustesAdjT(int p, int q, int n, float** X, float** Y, float** Z, float* ssq);
void ProcrustesAdjT(int p, int q, int n, double** X, double** Y, double** Z, double* ssq);
// 2 (1 - sqrt(1 - tr(D'D) / tr(X'X))), D = X - the fit of Y onto X, X
// uncentred in the denominator.
float ProcrustesCoeff(int n, int p, float** X, float** Y);
double ProcrustesCoeff_OLD(int n, int p, double** X, double** Y);

// 1 - sum (a - b)^2 / (2n) and 1 - sum |a - b| / (2n) over the n x p cells,
// summed in double (float terms formed in float).
double SQMatrixDeviations(int n, int p, float** A, float** B);
double SQMatrixDeviations(int n, int p, double** A, double** B);
double SumAbsMatrixDeviations(int n, int p, float** A, float** B);
double SumAbsMatrixDeviations(int n, int p, double** A, double** B);

// RVcoeff (measure 3) or ProcrustesCoeff (measure 2; the five-argument
// double members) against one configuration X that stays fixed while the
// other changes, as the permutation tests compute them: X is centred (and,
// for Procrustes, scaled) once, missing cells set to 0; each call centres the
// moving configuration into work storage kept by the object and allocates
// nothing once that storage has reached the largest size asked for. RV is
// computed as ||X'Y||^2 / (||X'X|| ||Y'Y||) (Frobenius norms; the norm of a
// Gram matrix through the smaller of Y'Y and YY', its upper triangle only)
// instead of from the n x n products; Procrustes with more variables than
// objects on both sides from the n x n core of the two configurations
// (their triangular QR factors). Results equal the reference members within
// about 1e-12 relative. The list forms read row i of the
// moving configuration from object list[i] (1-based, as RndList draws them);
// a list that is not a permutation of 1..n gives NaN, and so does any other
// measure. A side whose columns have values (not -999) at the same two of
// more objects alone is NaN against any other: centred, it lies along the
// one direction those objects fix, and both coefficients, blind to a
// side's scale and sign, read nothing of its values. The fixed
// configuration is copied; Fix replaces it (and the measure), reusing the
// storage. A Moving configuration is centred once
// (with the norm of its Gram matrix for RV) for a pass that compares it with
// several fixed sides or fixes a side from it: Coeff and Fix from a Moving
// give bit for bit the values of the forms that take the matrix.
class ConfigurationFixedSide {
 public:
  static constexpr int kProcrustes = 2, kRV = 3;

  class Moving {
   public:
    // Y: n x q; the norm is formed when measure is kRV.
    void Set(int measure, int n, int q, double** Y);
    // Y's sum of squares once centred (over the present cells).
    double Squares() const { return ss_; }

   private:
    friend class ConfigurationFixedSide;
    int measure_ = 0, n_ = 0, q_ = 0;
    double ss_ = 0, norm_ = 0;
    bool oneDirection_ = false;  // Y's columns have values at the same two objects alone
    OwnedMatrix<double> y_, work_, columns_;
  };

  ConfigurationFixedSide() = default;
  ConfigurationFixedSide(int measure, int n, int p, float** X) { Fix(measure, n, p, X); }
  ConfigurationFixedSide(int measure, int n, int p, double** X) { Fix(measure, n, p, X); }
  ~ConfigurationFixedSide();
  ConfigurationFixedSide(const ConfigurationFixedSide&) = delete;
  ConfigurationFixedSide& operator=(const ConfigurationFixedSide&) = delete;

  void Fix(int measure, int n, int p, float** X);
  void Fix(int measure, int n, int p, double** X);
  // The side another object was fixed on (a matrix or a Moving), read where
  // that object keeps it (which must stay as it is while this one is used):
  // the same coefficients, each caller with work storage of its own
  // (threads may share the other object).
  void FixAs(const ConfigurationFixedSide& fixed);
  // The bytes of the arrays it holds.
  std::uint64_t Bytes() const;
  double Coeff(int q, float** Y, const int* list = nullptr);
  double Coeff(int q, double** Y, const int* list = nullptr);
  // Coeff(q, Y) in two steps, bit for bit: Centre centres Y into the
  // object's storage and returns its sum of squares once centred (over the
  // present cells), CentredCoeff(q, that sum) gives the coefficient; a
  // caller decides from the sum before any division.
  double Centre(int q, double** Y);
  double CentredCoeff(int q, double ss);
  // The fixed side's sum of squares once centred (over its present cells).
  double Squares() const { return ss_; }
  // The same from a prepared configuration (NaN when its number of rows is
  // not this side's n or its norm was not formed for RV).
  void Fix(int measure, const Moving& X);
  double Coeff(const Moving& Y);
  // The doubles a side of `rows` rows and p columns keeps once compared with
  // configurations of up to q columns (at most): both centred; RV: the
  // transposed side, the cross products and the Gram matrices; Procrustes:
  // the cross products and the matrix whose singular values it sums with the
  // decomposition's V (one of the two widths at most `rows`), and with p and
  // q beyond `rows` the copy that the triangular factor overwrites, the two
  // factors and their decomposition.
  static std::uint64_t Doubles(int measure, std::uint64_t rows, std::uint64_t p, std::uint64_t q);

 private:
  template <class T>
  void FixT(int measure, int n, int p, T** X);
  template <class T>
  double CoeffT(int q, T** Y, const int* list);
  double RV(int q, double** Y, double yy);
  double Procrustes(int q);
  double ScaledProcrustes(int q, double ss);
  void Decomposition(int rows, int cols);
  double SingularValueSum();
  void FixCentred(double ss, const double* norm);
  void Release();

  double** X() const { return as_ ? as_->x_.get() : x_.get(); }

  int measure_ = 0, n_ = 0, p_ = 0;
  const ConfigurationFixedSide* as_ = nullptr;  // FixAs: the object whose X is read
  double ss_ = 0;        // X's centred sum of squares
  double xx_ = 0;        // RV: ||X'X||
  bool spread_ = false;  // X has a variance
  // X's columns have values at the same two objects alone (SharedRows),
  // more being given: centred, they lie along one direction those objects
  // fix, whatever they hold, and every coefficient is NaN (so where the
  // moving side's do).
  bool oneDirection_ = false;
  OwnedMatrix<double> x_, y_, xy_, yy_, columns_;
  OwnedMatrix<double> core_;  // Procrustes with p, q > n: the n x n triangular factor of X'
  bool coreFormed_ = false;
  OwnedVector<int> seen_;
  int rows_ = -1, cols_ = -1;  // the shape the decomposition workspace was made for
  gsl_matrix* a_ = nullptr;
  gsl_matrix* v_ = nullptr;
  gsl_vector* s_ = nullptr;
  gsl_vector* work_ = nullptr;
};

namespace rv_detail {
// The steps of the fixed-side RV, for the other forms built on it. Rows of M
// (rows x cols) widened into out, row i taken from row list[i] - 1 (or i),
// each column centred over its present cells, missing cells 0; returns the
// sum of squares of the centred values.
template <class T>
double CentreInto(int rows, int cols, T** M, const int* list, double** out);
// ||M'M||^2 (Frobenius) of M (n x q) through the smaller of the two Gram
// matrices, M'M (q x q) or MM' (n x n), which have the same squared norm;
// only its upper triangle is formed (each off-diagonal cell counted twice).
// work: at least min(n, q) x min(n, q); columns: at least q x n (n < q only).
double SquaredGramNorm(int n, int q, double** M, double** work, double** columns);
// R (n x n, upper triangular, zeros below the diagonal) of the thin QR
// decomposition of M' for M (n x m, m >= n) by Householder reflections; the
// rows of M are overwritten. R'R = M M', so R carries M's singular values.
void TriangularFactor(int n, int m, double** M, double** R);
}  // namespace rv_detail
