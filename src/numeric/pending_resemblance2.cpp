// Temporary until the resemblance library lands: the cross products and the
// component scores (method 2 of the ordination dispatcher only) that the
// regression on principal components and the simulated-data generators call.
// Delete this file when src/resemblance/ defines them (see
// pending_resemblance.hpp).
#include <cmath>

#include "base/arrays.hpp"
#include "base/missing.hpp"
#include "base/progress.hpp"
#include "numeric/eigen.hpp"
#include "numeric/pending_resemblance.hpp"

void CrossProduct(int n, int p, float** x, float** c) {
  for (int i = 0; i < n; ++i)
    for (int j = i; j < n; ++j) {
      float sum = 0;
      for (int k = 0; k < p; ++k) sum += x[i][k] * x[j][k];
      c[i][j] = sum;
    }
}

void CrossProductMV(int n, int p, double** x, double** c) {
  for (int i = 0; i < n; ++i)
    for (int j = i; j < n; ++j) {
      double sum = 0;
      for (int k = 0; k < p; ++k) {
        if (IsMissing(x[i][k]) || IsMissing(x[j][k])) continue;
        sum += x[i][k] * x[j][k];
      }
      c[i][j] = sum;
    }
}

// Method 2: eigenvectors of R (decreasing eigenvalues), the axes whose
// eigenvalue exceeds 1e-6 percent of the sum of the positive ones, each scaled
// to unit length; the variables re-standardised for code 17 (centred, unit
// length over the present cells) or centred for covariance for code 22; then
// scores[a][j] = sum over the present cells of object j of value x component.
// Other methods retain no axis here.
int OrdinationLib_Scores(int n, int p, double** X, double** R, double** scores, int method, int code,
                         int orientation) {
  HandleEventInfoWhere("OrdinationLib_Scores");
  if (method != 2 || n < 1) return 0;
  OwnedMatrix<double> a(n, n), v(n, n), xc(n, p);
  OwnedVector<double> eig(n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) a[i][j] = R[i][j];
  EigenHouseholderQL_GSL_D(n, a, v, eig);
  double positive = 0;
  for (int k = 0; k < n; ++k)
    if (eig[k] > 0) positive += eig[k];
  int axes = 0;
  if (positive > 0)
    for (int k = 0; k < n; ++k)
      if (eig[k] * 100 / positive > 0.000001) ++axes;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < p; ++j) xc[i][j] = orientation == 1 ? X[i][j] : X[j][i];
  for (int k = 0; k < axes; ++k) {
    double ss = 0;
    for (int i = 0; i < n; ++i) ss += v[k][i] * v[k][i];
    const double len = std::sqrt(ss);
    if (len > 0)
      for (int i = 0; i < n; ++i) v[k][i] /= len;
  }
  if (code == 22) {
    CenterRowsCovMV(n, p, xc, xc);
  } else if (code == 17) {
    CenterRowsMV(n, p, xc, xc);
    NormalizeRowsMV(n, p, xc, xc);
  }
  for (int k = 0; k < axes; ++k)
    for (int j = 0; j < p; ++j) {
      double s = 0;
      for (int i = 0; i < n; ++i)
        if (!IsMissing(xc[i][j])) s += xc[i][j] * v[k][i];
      scores[k][j] = s;
    }
  return axes;
}
