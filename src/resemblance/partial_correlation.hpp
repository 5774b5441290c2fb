// Partial correlations: first order from three simple correlations, second
// order built on it, a general form that removes any set of control
// variables through the inverse of their correlation block, and the matrix
// inverse it uses.
//
// Conventions: correlations are numbers in [-1, 1]; a correlation matrix is a
// square 0-based row-pointer matrix read in whole rows (both triangles);
// control variables are 0-based indices. -999 has no special meaning.
#pragma once

// The fewest observations a correlation needs (pairs of communities under
// the Mantel correlation, communities under RV or Procrustes): 3, plus one
// for each variable partialled out. Below it the statistic is NA: over 2
// observations a correlation is +1 or -1 whatever the data, and so is a
// first-order partial over 3; a second-order one over 4 is singular.
constexpr int MinimumObservations(int partialledOut) { return 3 + partialledOut; }
constexpr bool HasMinimumObservations(int observations, int partialledOut) {
  return observations >= MinimumObservations(partialledOut);
}
// The observations of a statistic between n communities: their n (n - 1) / 2
// pairs under the Mantel correlation, less `pairsLacking` without a value;
// the n communities under RV or Procrustes.
constexpr int CommunityObservations(bool mantel, int n, int pairsLacking = 0) {
  return mantel ? n * (n - 1) / 2 - pairsLacking : n;
}

// r(xy.z) = (rxy - rxz ryz) / (sqrt(1 - rxz^2) sqrt(1 - ryz^2)); 0 when rxz or
// ryz lies within the tolerance of +1 or of -1 (strictly below 1e-6 for the
// float member, 1e-9 for the double one). The float member forms the
// numerator and 1 - r^2 in float and the roots and quotient in double.
float PartialCorrelation(float rxy, float rxz, float ryz);
double PartialCorrelation(double rxy, double rxz, double ryz);

// r(xy.z) under the constant-control rule of the permutation tests: a control
// z without variance leaves the lower-order rxy (its correlations rxz, ryz
// carry nothing); otherwise PartialCorrelation of the element type. NaN when
// rxy is NaN, or when z varies and rxz or ryz is NaN.
template <class T>
T ControlledPartial(T rxy, T rxz, T ryz, bool controlVaries) {
  if (rxy != rxy) return rxy;
  if (!controlVaries) return rxy;
  if (rxz != rxz) return rxz;
  if (ryz != ryz) return ryz;
  return PartialCorrelation(rxy, rxz, ryz);
}

// r(xy.zw), w partialled out first: the partial of r(xy.w) on r(xz.w) and
// r(yz.w), each of the three under the constant-control rule of
// ControlledPartial (w without variance leaves r(xy), r(xz), r(yz); z
// without variance leaves r(xy.w)). A side that a part of its controls
// explains is explained by all of them: x (or y) whose correlation with z or
// with w (when that control varies) lies within the tolerance of
// PartialCorrelation of +1 or -1, or whose multiple correlation on z and w
// together does (1 - R^2 at most 1 - (1 - tolerance)^2 in magnitude,
// decided from (1 - rzw^2)(1 - rxw^2) - (rxz - rxw rzw)^2 against
// (1 - rzw^2), without a division; correlations whose 1 - R^2 is negative
// beyond that are not a side explained but no data's, NaN as before), gives 0, the value of a control correlation of 1, decided
// before any division that rounding can push past 1 (so never NaN nor the
// partial of the rounding left, in any order of the objects). NaN where the
// chain of ControlledPartial is NaN for a correlation it needs.
float SecondOrderPartial(float rxy, float rxz, float ryz, float rxw, float ryw, float rzw, bool zVaries,
                         bool wVaries);
double SecondOrderPartial(double rxy, double rxz, double ryz, double rxw, double ryw, double rzw, bool zVaries,
                          bool wVaries);
// True when x is explained by the controls z and w in the sense above (its
// correlations rxz, rxw with them, rzw theirs).
bool ExplainedByControlPair(double rxz, double rxw, double rzw, bool zVaries, bool wVaries, double tolerance);

// r(xy.zw) from the six correlations among x, y, z, w: the first-order
// partials of (xy, xz, yz) on w, then the first-order partial of those.
float PartialCorrelation2ndOrder(float rxy, float rxz, float rxw, float ryz, float ryw, float rzw);

// r(xy.controls) = C[1][0] / sqrt(C[0][0] C[1][1]) with C = R11 - R12 R22^-1
// R21 (R11 the 2 x 2 block of x and y, R22 the block of the k controls in
// list order), all in double. NaN when R22 cannot be inverted, and when x, y,
// k or a control lies outside the n variables of R.
double PartialCorrelation_GeneralProc(int n, float** R, int x, int y, int k, int* list);
double PartialCorrelation_GeneralProc(int n, double** R, int x, int y, int k, int* list);

// Ainv = the inverse of the n x n matrix A by Gauss-Jordan elimination with
// full pivoting (in double; the float member widens and rounds back). Returns
// false, leaving Ainv untouched and printing nothing, when a pivot is
// singular or when m differs from n or n < 0; n = 0 gives true.
bool MatrixInverse(int n, int m, double** A, double** Ainv);
bool MatrixInverse(int n, int m, float** A, float** Ainv);
