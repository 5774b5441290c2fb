#include "numeric/concentration.hpp"

#include <cmath>

#include "base/arrays.hpp"
#include "base/progress.hpp"
#include "numeric/eigen.hpp"

namespace {

// True when every cell is finite and non-negative and the single-precision
// totals r, c, N and every product r_i c_j of positive totals are finite and
// positive; the totals are left in r, c and *N.
template <class T>
bool TableTotals(int n, int p, T** X, float* r, float* c, float* N) {
  for (int j = 0; j < p; ++j) c[j] = 0;
  *N = 0;
  for (int i = 0; i < n; ++i) {
    HandleEventInfoWhere("AOC");
    r[i] = 0;
    for (int j = 0; j < p; ++j) {
      const T x = X[i][j];
      if (!std::isfinite(x) || x < 0) return false;
      r[i] += static_cast<float>(x);
      c[j] += static_cast<float>(x);
      *N += static_cast<float>(x);
    }
    if (!std::isfinite(r[i])) return false;
  }
  if (!std::isfinite(*N)) return false;
  float rMin = 0, rMax = 0, cMin = 0, cMax = 0;
  for (int i = 0; i < n; ++i)
    if (r[i] > 0) {
      if (rMin == 0 || r[i] < rMin) rMin = r[i];
      if (r[i] > rMax) rMax = r[i];
    }
  for (int j = 0; j < p; ++j) {
    if (!std::isfinite(c[j])) return false;
    if (c[j] > 0) {
      if (cMin == 0 || c[j] < cMin) cMin = c[j];
      if (c[j] > cMax) cMax = c[j];
    }
  }
  if (rMax == 0) return true;  // an empty table
  return rMin * cMin > 0 && std::isfinite(rMax * cMax);
}

template <class T>
bool AOCT(int n, int p, T** X, T* eig, T* eigN, T** rowScores, T** colScores) {
  if (n <= 0) return true;  // nothing to analyse
  if (p < 0) p = 0;
  OwnedVector<float> r(n), c(p);
  float N = 0;
  if (!TableTotals(n, p, X, r.get(), c.get(), &N)) return false;

  // Standardised departures from independence.
  OwnedMatrix<T> Z(n, p);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < p; ++j) {
      if (r[i] == 0 || c[j] == 0) continue;
      const float rc = r[i] * c[j];
      const double root = std::sqrt(static_cast<double>(rc));
      Z[i][j] = static_cast<T>(static_cast<double>(X[i][j]) / root - root / N);
    }
  OwnedMatrix<T> S(n, n);
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < n; ++k) {
      T sum = 0;
      for (int j = 0; j < p; ++j) sum += Z[i][j] * Z[k][j];
      S[i][k] = sum;
    }
  OwnedMatrix<T> V(n + 1, n + 1);
  EigenHouseholderQL(n, S.get(), V.get(), eig);

  T total = 0;
  for (int k = 0; k < n; ++k) total += eig[k];
  for (int k = 0; k < n; ++k) {
    for (int i = 0; i < n; ++i)
      rowScores[k][i] = r[i] == 0 ? T(0) : static_cast<T>(V[k][i] * std::sqrt(static_cast<double>(N) / r[i]));
    // Axes that carry nothing of the table (the trivial one among them): a
    // share of the sum not above 0.0001 %, or a part of the chi-square
    // statistic not above 1e-10 (rounding noise of a table without structure).
    const double value = static_cast<double>(eig[k]);
    const bool carries = total > 0 && value * 100 / static_cast<double>(total) > 0.0001 && value * N > 1e-10;
    for (int j = 0; j < p; ++j) {
      if (!carries || c[j] == 0) {
        colScores[k][j] = 0;
        continue;
      }
      T sum = 0;
      for (int i = 0; i < n; ++i) sum += X[i][j] * rowScores[k][i];
      colScores[k][j] = static_cast<T>(sum / (std::sqrt(static_cast<double>(eig[k])) * c[j]));
    }
    eigN[k] = eig[k] * static_cast<T>(N);
  }
  return true;
}

}  // namespace

bool AOC(int n, int p, float** X, float* eig, float* eigN, float** rowScores, float** colScores) {
  return AOCT(n, p, X, eig, eigN, rowScores, colScores);
}
bool AOC(int n, int p, double** X, double* eig, double* eigN, double** rowScores, double** colScores) {
  return AOCT(n, p, X, eig, eigN, rowScores, colScores);
}
