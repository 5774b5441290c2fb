/*
 * Computes partial correlations between two variables with one control, two controls, or any set
 * of controls removed, and inverts matrices for the general form. The first-order formula is the
 * base: the second-order forms feed first-order partials back into it. SecondOrderT first asks
 * ExplainedByControlPair whether a side is fully explained by its controls. The general form
 * builds the blocks of x, y and the controls from R and forms R11 - R12 R22^-1 R21 through
 * MatrixInverse.
 */
#include "resemblance/partial_correlation.hpp"

#include <cmath>

#include "base/arrays.hpp"
#include "base/progress.hpp"
#include "numeric/decompositions.hpp"
#include "numeric/matrix_algebra.hpp"
#include "numeric/one_based.hpp"

namespace {

template <class T>
struct Tolerance;
template <>
struct Tolerance<float> {
  static constexpr float value = 1e-6f;
};
template <>
struct Tolerance<double> {
  static constexpr double value = 1e-9;
};

template <class T>
bool NearUnit(T r) {
  const T tol = Tolerance<T>::value;
  return std::fabs(r - T(1)) < tol || std::fabs(r + T(1)) < tol;
}

template <class T>
T PartialOfThreeT(T rxy, T rxz, T ryz) {
  // A control correlation near +1 or -1 leaves 1 - r^2 near 0, so the result is set to 0 before
  // any division by almost nothing.
  if (NearUnit(rxz) || NearUnit(ryz)) return 0;
  const T num = rxy - rxz * ryz;
  const T ux = 1 - rxz * rxz, uy = 1 - ryz * ryz;
  // Only the two roots and the quotient are taken in double; for the float member the numerator
  // and 1 - r^2 were already rounded to float.
  return static_cast<T>(num / (std::sqrt(static_cast<double>(ux)) * std::sqrt(static_cast<double>(uy))));
}

template <class T>
bool InverseT(int n, int m, T** A, T** Ainv) {
  if (n < 0 || m != n) return false;
  // gaussj_ZQ works on indices 1..n, hence the (n + 1)-square copies; Ainv is written only after a
  // successful elimination, so a singular A leaves it as it was.
  OwnedMatrix<double> a(n + 1, n + 1), b(n + 1, n + 1);
  Convertn_n1(n, n, A, a.get());
  if (!gaussj_ZQ(a.get(), n, b.get(), n)) return false;
  Convertn1_n(n, n, a.get(), Ainv);
  return true;
}

template <class T>
double GeneralT(int n, T** R, int x, int y, int k, const int* list) {
  HandleEventInfoWhere("PartialCorrelation_GeneralProc");
  const auto inside = [n](int v) { return v >= 0 && v < n; };
  // Every index is checked before R is read. With k = 0 the list may be null, R22 is empty, C
  // equals R11 and the result is R[x][y].
  if (!inside(x) || !inside(y) || k < 0 || (k > 0 && !list)) return std::nan("");
  for (int c = 0; c < k; ++c)
    if (!inside(list[c])) return std::nan("");
  OwnedMatrix<double> r11(2, 2), r12(2, k), r21(k, 2), r22(k, k), inv(k, k), t(2, k), u(2, 2), c(2, 2);
  r11[0][0] = r11[1][1] = 1;
  r11[0][1] = r11[1][0] = R[x][y];
  for (int a = 0; a < k; ++a) {
    r12[0][a] = r21[a][0] = R[x][list[a]];
    r12[1][a] = r21[a][1] = R[y][list[a]];
    for (int b = 0; b < k; ++b) r22[a][b] = R[list[a]][list[b]];
  }
  if (!MatrixInverse(k, k, r22.get(), inv.get())) return std::nan("");
  MatrixProd(2, k, k, k, r12.get(), inv.get(), t.get());
  MatrixProd(2, k, k, 2, t.get(), r21.get(), u.get());
  MatrixSum(2, 2, 2, 2, r11.get(), u.get(), c.get(), -1);
  // The residual block C is read as a covariance of x and y: its off-diagonal scaled by both roots
  // of the diagonal gives their correlation.
  const double d0 = 1 / std::sqrt(c[0][0]), d1 = 1 / std::sqrt(c[1][1]);
  return d1 * c[1][0] * d0;
}

template <class T>
T SecondOrderT(T rxy, T rxz, T ryz, T rxw, T ryw, T rzw, bool zVaries, bool wVaries) {
  const T a = ControlledPartial(rxy, rxw, ryw, wVaries);  // r(xy.w)
  // a != a holds only for NaN; a control z without variance leaves r(xy.w) as the answer.
  if (a != a || !zVaries) return a;
  const T b = ControlledPartial(rxz, rxw, rzw, wVaries);  // r(xz.w)
  const T c = ControlledPartial(ryz, ryw, rzw, wVaries);  // r(yz.w)
  if (b != b) return b;
  if (c != c) return c;
  const double tol = Tolerance<T>::value;
  // Each side is tested before the last division, so a side its controls explain gives exactly 0,
  // whatever rounding did to b or c.
  if (ExplainedByControlPair(rxz, rxw, rzw, true, wVaries, tol) ||
      ExplainedByControlPair(ryz, ryw, rzw, true, wVaries, tol))
    return 0;
  return PartialCorrelation(a, b, c);
}

}  // namespace

bool ExplainedByControlPair(double rxz, double rxw, double rzw, bool zVaries, bool wVaries, double tolerance) {
  const auto near = [tolerance](double r) { return std::fabs(r - 1) < tolerance || std::fabs(r + 1) < tolerance; };
  if (zVaries && near(rxz)) return true;
  if (wVaries && near(rxw)) return true;
  // The pair test needs both controls varying and not collinear with each other; otherwise only
  // the single-correlation checks above decide.
  if (!zVaries || !wVaries || near(rzw)) return false;
  // (1 - rzw^2) (1 - R^2) with R the multiple correlation of x on z and w:
  // each 1 - r^2 as (1 - r)(1 + r), exact where r is near 1.
  const double u = (1 - rzw) * (1 + rzw), v = (1 - rxw) * (1 + rxw), d = rxz - rxw * rzw;
  // Correlations that no data could give together (left below 0 beyond
  // that share, as when they come from different pairs) explain nothing:
  // their partial is not computable.
  const double left = u * v - d * d, share = tolerance * (2 - tolerance) * u;
  // Both bounds scale with u, so no division is needed. With tolerance 1e-9 the share is about
  // 2e-9 u, and left must lie within plus or minus that.
  return left <= share && left >= -share;
}

float SecondOrderPartial(float rxy, float rxz, float ryz, float rxw, float ryw, float rzw, bool zVaries,
                         bool wVaries) {
  return SecondOrderT(rxy, rxz, ryz, rxw, ryw, rzw, zVaries, wVaries);
}
double SecondOrderPartial(double rxy, double rxz, double ryz, double rxw, double ryw, double rzw, bool zVaries,
                          bool wVaries) {
  return SecondOrderT(rxy, rxz, ryz, rxw, ryw, rzw, zVaries, wVaries);
}

float PartialCorrelation(float rxy, float rxz, float ryz) { return PartialOfThreeT(rxy, rxz, ryz); }
double PartialCorrelation(double rxy, double rxz, double ryz) { return PartialOfThreeT(rxy, rxz, ryz); }

// This form applies neither the constant-control rule nor the explained-side test; a control
// correlation near +1 or -1 gives 0 at each step.
float PartialCorrelation2ndOrder(float rxy, float rxz, float rxw, float ryz, float ryw, float rzw) {
  const float a = PartialCorrelation(rxy, rxw, ryw);
  const float b = PartialCorrelation(rxz, rxw, rzw);
  const float c = PartialCorrelation(ryz, ryw, rzw);
  return PartialCorrelation(a, b, c);
}

double PartialCorrelation_GeneralProc(int n, float** R, int x, int y, int k, int* list) {
  return GeneralT(n, R, x, y, k, list);
}
double PartialCorrelation_GeneralProc(int n, double** R, int x, int y, int k, int* list) {
  return GeneralT(n, R, x, y, k, list);
}

bool MatrixInverse(int n, int m, double** A, double** Ainv) { return InverseT(n, m, A, Ainv); }
bool MatrixInverse(int n, int m, float** A, float** Ainv) { return InverseT(n, m, A, Ainv); }
