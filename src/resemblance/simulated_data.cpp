#include "resemblance/simulated_data.hpp"

#include <gsl/gsl_randist.h>
#include <gsl/gsl_rng.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <type_traits>

#include "base/arrays.hpp"
#include "base/progress.hpp"
#include "base/recovery.hpp"
#include "numeric/decompositions.hpp"
#include "numeric/eigen.hpp"
#include "numeric/matrix_algebra.hpp"
#include "numeric/missing.hpp"
#include "numeric/random.hpp"
#include "numeric/centring.hpp"
#include "numeric/cross_products.hpp"

using resemblance::MirrorUpper;

namespace {

// Drawing before any seeding behaves as seed 0, as for the permutation lists.
gsl_rng* Generator() {
  if (!r) {
    r = gsl_rng_alloc(gsl_rng_default);
    if (!r) RaiseRecovery(kRecoverOutOfMemory);
    gsl_rng_set(r, 0);
  }
  return r;
}

enum class OtherCodes { kGaussian, kUniform };

// One cell by the distribution code.
double Draw(int code, OtherCodes other) {
  gsl_rng* g = Generator();
  switch (code) {
    case 1:
      return gsl_rng_uniform(g) - 0.5;
    case 2:
      return gsl_ran_gaussian(g, 1.0);
    case 5:
      return gsl_ran_lognormal(g, 0.0, 1.0);
    case 7:
      return gsl_ran_exponential(g, 1.0);
    case 8: {
      const double e = gsl_ran_exponential(g, 1.0);
      return e * e * e;
    }
    default:
      return other == OtherCodes::kGaussian ? gsl_ran_gaussian(g, 1.0) : gsl_rng_uniform(g) - 0.5;
  }
}

// X (p x n, variable by observation) filled in observation-major order.
template <class T, class DrawCell>
void DrawVariablesByObservation(int n, int p, T** X, DrawCell draw) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < p; ++j) X[j][i] = static_cast<T>(draw());
}

// U upper triangular with U^T U = R, from choldc on a copy of R; false (after
// choldc's message) when R is not positive definite.
template <class T>
bool UpperCholesky(int p, T** R, T** U) {
  OwnedMatrix<T> a(p, p);
  OwnedVector<T> diag(p);
  for (int i = 0; i < p; ++i)
    for (int j = 0; j < p; ++j) a[i][j] = R[i][j];
  if (!choldc(a.get(), p, diag.get())) return false;
  for (int i = 0; i < p; ++i) {
    U[i][i] = diag[i];
    for (int j = i + 1; j < p; ++j) U[i][j] = a[j][i];
  }
  return true;
}

template <class T>
int CorrToDataNewT(int n, int p, T** R, T** out, int code) {
  HandleEventInfoWhere("CorrToData_New");
  if (n < 0 || p < 0) return 0;
  OwnedMatrix<T> U(p, p), Y(n, p);
  if (!UpperCholesky(p, R, U.get())) return 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < p; ++j) Y[i][j] = static_cast<T>(Draw(code, OtherCodes::kGaussian));
  MatrixProd(n, p, p, p, Y.get(), U.get(), out);
  return 1;
}

// Each of the first `count` rows of V scaled to unit length (over p entries).
template <class T>
void UnitRows(int count, int p, T** V) {
  for (int k = 0; k < count; ++k) {
    double ss = 0;
    for (int i = 0; i < p; ++i) ss += static_cast<double>(V[k][i]) * V[k][i];
    if (ss > 0) {
      const double len = std::sqrt(ss);
      for (int i = 0; i < p; ++i) V[k][i] = static_cast<T>(V[k][i] / len);
    }
  }
}

// Whitening: X (p x n) centred and scaled per variable; the eigenvectors of
// X X^T with an eigenvalue above one millionth of the positive sum, each of
// unit length divided by the root of its eigenvalue, applied to X; Z (n x p)
// receives the components in its first columns, the others 0.
void Whiten(int n, int p, float** X, float** Z) {
  CenterRows(p, n, X, X);
  NormalizeRows(p, n, X, X);
  OwnedMatrix<float> C(p, p), V(p + 1, p + 1);
  OwnedVector<float> d(p + 1);
  CrossProduct(p, n, X, C.get());
  MirrorUpper(p, C.get());
  EigenHouseholderQL(p, C.get(), V.get(), d.get());
  float positive = 0;
  for (int k = 0; k < p; ++k)
    if (d[k] > 0) positive += d[k];
  int kept = 0;
  for (int k = 0; k < p; ++k)
    if (positive > 0 && d[k] * 100 / positive > 0.0001f) ++kept;
  OwnedMatrix<float> Vm(kept, p), W(kept, n);
  for (int k = 0; k < kept; ++k)
    for (int i = 0; i < p; ++i) Vm[k][i] = V[k][i];
  UnitRows(kept, p, Vm.get());
  for (int k = 0; k < kept; ++k) {
    const float root = std::sqrt(d[k]);
    for (int i = 0; i < p; ++i) Vm[k][i] /= root;
  }
  MatrixProd(kept, p, p, n, Vm.get(), X, W.get());
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < p; ++k) Z[i][k] = k < kept ? W[k][i] : 0.0f;
}

// ---------------------------------------------------------------------------
// The EigenToData family.

// The float members differ only in the eigen routine; the double members use
// GSL, CrossProductMV and the relaxed tolerance.
enum class EigenRoutine { kInHouse, kGsl };

bool EigenWith(int p, float** C, float** V, float* d, EigenRoutine e) {
  return e == EigenRoutine::kGsl ? EigenHouseholderQL_GSL(p, C, V, d) : EigenHouseholderQL(p, C, V, d);
}
bool EigenWith(int p, double** C, double** V, double* d, EigenRoutine) { return EigenHouseholderQL_GSL_D(p, C, V, d); }
void Cross(int p, int n, float** X, float** C) { CrossProduct(p, n, X, C); }
void Cross(int p, int n, double** X, double** C) { CrossProductMV(p, n, X, C); }

// C = correlation of the rows of X over their first `cols` observations
// (X centred and scaled in place there), both triangles.
template <class T>
void RowCorrelation(int p, int cols, T** X, T** C) {
  CenterRows(p, cols, X, X);
  NormalizeRows(p, cols, X, X);
  Cross(p, cols, X, C);
  MirrorUpper(p, C);
}

// Work space and state of one iteration towards target eigenvalues.
template <class T>
class EigenIteration {
 public:
  EigenIteration(int n, int p, EigenRoutine routine)
      : n_(n), p_(p), routine_(routine), X(p, n), Y(n, p), C(p, p), V(p + 1, p + 1), W(p, n), Z(n, p), d(p + 1) {}

  // Draws X and iterates; false when the pass bound is reached or the
  // deviation is not a number.
  bool Run(const T* target, int code) {
    DrawVariablesByObservation(n_, p_, X.get(), [&] { return Draw(code, OtherCodes::kUniform); });
    constexpr bool relaxes = std::is_same_v<T, double>;
    double tolerance = relaxes ? 1e-5 : 0.0001;
    int passes = 0, relaxations = 0;
    for (;;) {
      const double e = Pass(target);
      if (std::isnan(e)) return false;
      if (relaxes && relaxations < 2 && passes >= 30 && e > tolerance) {
        tolerance *= 10;
        ++relaxations;
        std::printf("\n\nLack of convergence. Bias threshold REDUCED TO %g\n", tolerance);
        passes = 0;
      } else {
        ++passes;
      }
      if (!(e > tolerance)) return true;
      if ((!relaxes || relaxations == 2) && passes >= kEigenToDataMaxPasses) return false;
    }
  }

  // The correlation matrix of the observations reached (first `cols`), its
  // diagonal set to 1 when asked, and its eigen analysis into d and V.
  void Final(int cols, bool unitDiagonal) {
    RowCorrelation(p_, cols, X.get(), C.get());
    if (unitDiagonal)
      for (int k = 0; k < p_; ++k) C[k][k] = 1;
    EigenWith(p_, C.get(), V.get(), d.get(), routine_);  // reads C only
  }

  void CopyRows(int rows, T** to) const {
    if (!to) return;
    for (int i = 0; i < rows; ++i)
      for (int j = 0; j < p_; ++j) to[i][j] = Y[i][j];
  }

 private:
  // One pass; returns the deviation of the eigenvalues found at its start.
  double Pass(const T* target) {
    HandleEventInfoWhere("EigenToData");
    RowCorrelation(p_, n_, X.get(), C.get());
    EigenWith(p_, C.get(), V.get(), d.get(), routine_);
    UnitRows(p_, p_, V.get());
    MatrixProd(p_, p_, p_, n_, V.get(), X.get(), W.get());
    NormalizeRows(p_, n_, W.get(), W.get());
    for (int k = 0; k < p_; ++k) {
      const T root = static_cast<T>(std::sqrt(target[k]));
      for (int i = 0; i < n_; ++i) W[k][i] *= root;
    }
    TransposeMatrix(p_, n_, W.get(), Z.get());
    MatrixProd(n_, p_, p_, p_, Z.get(), V.get(), Y.get());
    TransposeMatrix(n_, p_, Y.get(), X.get());
    T e = 0;
    for (int k = 0; k < p_; ++k) e += std::fabs(d[k] - target[k]);
    return e;
  }

  int n_, p_;
  EigenRoutine routine_;

 public:
  OwnedMatrix<T> X;  // p x n: variables by observations
  OwnedMatrix<T> Y;  // n x p: the data of the last pass
  OwnedMatrix<T> C;
  OwnedMatrix<T> V;  // (p+1) x (p+1); eigenvector k in row k
  OwnedMatrix<T> W, Z;
  OwnedVector<T> d;  // p + 1
};

bool BadSizes(int n, int nOut, int p) { return n < 0 || p < 0 || nOut < 0 || nOut > n; }

// The members whose outputs are taken from the iterated data: out (first
// nOut rows), dataOut, corrOut (diagonal 1), obtained, vectorsOut; noise
// added to out when positive.
template <class T>
int EigenToDataT(int n, int nOut, int p, T* target, T** out, T* obtained, int code, T** dataOut, T** corrOut,
                 T** vectorsOut, double noise, EigenRoutine routine) {
  if (BadSizes(n, nOut, p)) return 0;
  EigenIteration<T> it(n, p, routine);
  const bool converged = it.Run(target, code);
  it.Final(n, true);
  for (int k = 0; k < p; ++k) obtained[k] = it.d[k];
  for (int i = 0; i < p; ++i)
    for (int j = 0; j < p; ++j) {
      if (corrOut) corrOut[i][j] = it.C[i][j];
      if (vectorsOut) vectorsOut[i][j] = it.V[i][j];
    }
  it.CopyRows(n, dataOut);
  it.CopyRows(nOut, out);
  if (noise > 0)
    for (int i = 0; i < nOut; ++i)
      for (int j = 0; j < p; ++j) out[i][j] = static_cast<T>(out[i][j] + gsl_ran_gaussian(Generator(), noise));
  return converged ? 1 : 0;
}

// One gradient's factors u^alpha (1-u)^gamma and b^alpha (1-b)^gamma, powers
// in double, each rounded to float; false when x lies outside the range.
bool BetaTerm(float x, float m, float r, float alpha, float gamma, float& numerator, float& denominator) {
  const float b = alpha / (alpha + gamma);
  if (x < m - b * r || x > m + (1 - b) * r) return false;
  float u = (x - m) / r + b;
  if (u < 0) u = 0;  // rounding at the ends of the range
  if (u > 1) u = 1;
  auto power = [](float base, float e) {
    return static_cast<float>(std::pow(static_cast<double>(base), static_cast<double>(e)));
  };
  numerator = power(u, alpha) * power(1 - u, gamma);
  denominator = power(b, alpha) * power(1 - b, gamma);
  return true;
}

}  // namespace

int CorrToData_New(int n, int p, float** R, float** out, int code) { return CorrToDataNewT(n, p, R, out, code); }
int CorrToData_New(int n, int p, double** R, double** out, int code) { return CorrToDataNewT(n, p, R, out, code); }

int CorrToData(int n, int p, float** R, float** out, int code) {
  HandleEventInfoWhere("CorrToData");
  if (n < 0 || p < 0) return 0;
  OwnedMatrix<float> U(p, p), X(p, n), Z(n, p);
  if (!UpperCholesky(p, R, U.get())) return 0;
  DrawVariablesByObservation(n, p, X.get(), [&] {
    return Draw(code == 2 ? 2 : 1, OtherCodes::kUniform);
  });
  Whiten(n, p, X.get(), Z.get());
  MatrixProd(n, p, p, p, Z.get(), U.get(), out);
  return 1;
}

int SimZeroCorrData(int n, int p, float** out) {
  HandleEventInfoWhere("SimZeroCorrData");
  if (n < 0 || p < 0) return 0;
  InitRndNumberGenerator(static_cast<unsigned long>(std::time(nullptr)));
  OwnedMatrix<float> X(p, n);
  DrawVariablesByObservation(n, p, X.get(), [] { return gsl_rng_uniform(Generator()); });
  Whiten(n, p, X.get(), out);
  return 1;
}

int EigenToData(int n, int nOut, int p, int, float* target, float** out, float* obtained, int code) {
  if (BadSizes(n, nOut, p)) return 0;
  EigenIteration<float> it(n, p, EigenRoutine::kInHouse);
  const bool converged = it.Run(target, code);
  it.Final(nOut, false);
  for (int k = 0; k < p; ++k) obtained[k] = it.d[k];
  it.CopyRows(nOut, out);
  return converged ? 1 : 0;
}

int EigenToData(int n, int nOut, int p, int, float* target, float** out, float* obtained, int code,
                float** dataOut, float** corrOut) {
  return EigenToDataT<float>(n, nOut, p, target, out, obtained, code, dataOut, corrOut, nullptr, 0,
                             EigenRoutine::kGsl);
}

int EigenToData_D(int n, int nOut, int p, int, double* target, double** out, double* obtained, int code,
                  double** dataOut, double** corrOut) {
  return EigenToDataT<double>(n, nOut, p, target, out, obtained, code, dataOut, corrOut, nullptr, 0,
                              EigenRoutine::kGsl);
}

int EigenToData_D_Noise(int n, int nOut, int p, int, double* target, double** out, double* obtained,
                        double** vectorsOut, int code, double** dataOut, double** corrOut, double noise) {
  return EigenToDataT<double>(n, nOut, p, target, out, obtained, code, dataOut, corrOut, vectorsOut, noise,
                              EigenRoutine::kGsl);
}

int EigenToData_MixedProc(int n, int nOut, int p, int, float* target, float** out, float* obtained,
                          float** corrOut, int code) {
  if (n < 0 || p < 0 || nOut < 0) return 0;
  EigenIteration<float> it(n, p, EigenRoutine::kInHouse);
  const bool converged = it.Run(target, code);
  RowCorrelation(p, n, it.X.get(), corrOut);
  for (int k = 0; k < p; ++k) corrOut[k][k] = 1;
  if (!CorrToData_New(nOut, p, corrOut, out, code)) return 0;
  // Eigenvalues of the correlation matrix of the data generated.
  OwnedMatrix<float> Xt(p, nOut), C(p, p), V(p + 1, p + 1);
  OwnedVector<float> d(p + 1);
  TransposeMatrix(nOut, p, out, Xt.get());
  RowCorrelation(p, nOut, Xt.get(), C.get());
  EigenHouseholderQL(p, C.get(), V.get(), d.get());
  for (int k = 0; k < p; ++k) obtained[k] = d[k];
  return converged ? 1 : 0;
}

float BetaFunction_OneGradient(float x, float k, float m, float r, float alpha, float gamma) {
  float numerator, denominator;
  if (!BetaTerm(x, m, r, alpha, gamma, numerator, denominator)) return 0;
  return k * numerator / denominator;
}

float BetaFunction(int g, float* x, float k, float* m, float* r, float* alpha, float* gamma) {
  float numerator = 1, denominator = 1;
  for (int j = 0; j < g; ++j) {
    float num, den;
    if (!BetaTerm(x[j], m[j], r[j], alpha[j], gamma[j], num, den)) return 0;
    numerator *= num;
    denominator *= den;
  }
  return k * numerator / denominator;
}
