// Pearson correlation. The float/double twins come from one template each;
// the work copies are float as the members prescribe.
#include "numeric/correlation.hpp"

#include <cmath>

#include "base/arrays.hpp"
#include "base/progress.hpp"
#include "numeric/centring.hpp"
#include "numeric/cross_products.hpp"
#include "numeric/missing.hpp"

using resemblance::IsMissing;
using resemblance::kMissing;

namespace {

// Row centred on the mean of its present values (difference in double stored
// as float), then divided by its norm (float squares summed in double; 1 when
// not > 0). Missing cells are taken from the input, so a centred value that
// happens to equal -999 is still a value; after scaling every present value
// lies in [-1, 1] and -999 marks the missing ones unambiguously.
template <class X>
void CentreAndScaleRow(int p, const X* in, float* out) {
  double sum = 0;
  int m = 0;
  for (int k = 0; k < p; ++k)
    if (!IsMissing(in[k])) {
      sum += static_cast<float>(in[k]);
      ++m;
    }
  const double mean = sum / m;
  double ss = 0;
  for (int k = 0; k < p; ++k)
    if (!IsMissing(in[k])) {
      const float c = static_cast<float>(static_cast<float>(in[k]) - mean);
      const float sq = c * c;
      ss += sq;
    }
  const double d = ss > 0 ? std::sqrt(ss) : 1.0;
  for (int k = 0; k < p; ++k) {
    if (IsMissing(in[k])) {
      out[k] = kMissing<float>;
    } else {
      const float c = static_cast<float>(static_cast<float>(in[k]) - mean);
      out[k] = static_cast<float>(c / d);
    }
  }
}

template <class T>
void CorrelationPartitionT(int na, int nb, int p, T** x, T** r) {
  if (na < 1 || nb < 1) return;
  OwnedMatrix<float> w(na + nb, p);
  for (int i = 0; i < na + nb; ++i) CentreAndScaleRow(p, x[i], w[i]);
  for (int i = 0; i < na; ++i)
    for (int j = 0; j < nb; ++j) r[j][i] = static_cast<T>(CrossProduct2VecMV(p, w[i], w[na + j]));
}

// Float copies centred and normalised, then the 2 x 2 cross product in R.
template <class R, class T>
R Correlation2VecT(int n, const T* x, const T* y) {
  if (n <= 0) return 0;
  OwnedMatrix<float> w(2, n);
  for (int k = 0; k < n; ++k) {
    w[0][k] = static_cast<float>(x[k]);
    w[1][k] = static_cast<float>(y[k]);
  }
  CenterRows(2, n, w.get(), w.get());
  NormalizeRows(2, n, w.get(), w.get());
  OwnedMatrix<R> c(2, 2);
  CrossProduct(2, n, w.get(), c.get());
  return c[0][1];
}

template <class T>
double Correlation2VecMVT(int n, const T* x, const T* y) {
  double mx, my;
  if (n <= 0 || resemblance::CommonMeans(n, x, y, mx, my) == 0) return 0;
  double ssx = 0, ssy = 0;
  for (int k = 0; k < n; ++k) {
    if (IsMissing(x[k]) || IsMissing(y[k])) continue;
    ssx += (x[k] - mx) * (x[k] - mx);
    ssy += (y[k] - my) * (y[k] - my);
  }
  const double dx = std::sqrt(ssx), dy = std::sqrt(ssy);
  double r = 0;
  for (int k = 0; k < n; ++k) {
    if (IsMissing(x[k]) || IsMissing(y[k])) continue;
    r += ((y[k] - my) / dy) * ((x[k] - mx) / dx);
  }
  return r;
}

// One cell from cross products: the product of the two diagonal cells in T,
// the root and the quotient in double; clamped to [-1, 1].
template <class T>
T CellCorrelation(T cij, T cii, T cjj) {
  if (!(cii > 0 && cjj > 0)) return 0;
  const T prod = cii * cjj;
  double v = cij / std::sqrt(static_cast<double>(prod));
  if (v > 1) v = 1;
  if (v < -1) v = -1;
  return static_cast<T>(v);
}

template <class T>
void CorrelationT(int n, T** c, T** r) {
  HandleEventInfoWhere("Correlation");
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) r[i][j] = CellCorrelation(c[i][j], c[i][i], c[j][j]);
  for (int i = 0; i < n; ++i) r[i][i] = 1;
}

}  // namespace

float Correlation2Vec(int n, float* x, float* y) { return Correlation2VecT<float>(n, x, y); }
double Correlation2Vec(int n, double* x, double* y) { return Correlation2VecT<double>(n, x, y); }
double Correlation2VecMV(int n, float* x, float* y) { return Correlation2VecMVT(n, x, y); }
double Correlation2VecMV(int n, double* x, double* y) { return Correlation2VecMVT(n, x, y); }

void CorrelationMV(int n, int p, double** x, double** r) {
  HandleEventInfoWhere("CorrelationMV");
  if (resemblance::HoldsMissing(n, p, x)) {
    for (int i = 0; i < n; ++i)
      for (int j = i; j < n; ++j) r[i][j] = Correlation2VecMV(p, x[i], x[j]);
    return;
  }
  OwnedMatrix<double> w(n, p);
  CenterRowsMV(n, p, x, w.get());
  NormalizeRowsMV(n, p, w.get(), w.get());
  CrossProductMV(n, p, w.get(), r);
}

void Correlation(int n, float** c, float** r) { CorrelationT(n, c, r); }
void Correlation(int n, double** c, double** r) { CorrelationT(n, c, r); }

void CorrelationNeighbours(int n, double** c, double** r, int lag) {
  HandleEventInfoWhere("CorrelationNeighbours");
  if (lag >= 0 && lag < n)
    for (int i = 0; i < n - lag; ++i) r[i][i + lag] = CellCorrelation(c[i][i + lag], c[i][i], c[i + lag][i + lag]);
  for (int i = 0; i < n; ++i) r[i][i] = 1;
}

void CorrelationPartition(int na, int nb, int p, float** x, float** r) { CorrelationPartitionT(na, nb, p, x, r); }
void CorrelationPartition(int na, int nb, int p, double** x, double** r) { CorrelationPartitionT(na, nb, p, x, r); }
