/*
 * Accepts a correlation matrix only when it is symmetric within 1e-6 and a copy factors under
 * choldc, so the caller's matrix is never changed. The float and double forms are both
 * instantiated here.
 */
#include "simulator/input_files.hpp"

#include <cmath>
#include <cstdio>

#include "base/arrays.hpp"
#include "numeric/decompositions.hpp"

template <class T>
bool IsPositiveDefiniteCorrelation(int n, T** a) {
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      // The negated comparison also rejects a NaN entry.
      if (!(std::fabs(static_cast<double>(a[i][j]) - static_cast<double>(a[j][i])) <= 1e-6)) {
        std::fputs("\ncholdc failed", stdout);
        return false;
      }
    }
  }
  OwnedMatrix<T> copy(n, n);
  OwnedVector<T> diagonal(n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) copy[i][j] = a[i][j];
  return choldc(copy.get(), n, diagonal.get()) == 1;
}

template bool IsPositiveDefiniteCorrelation<float>(int, float**);
template bool IsPositiveDefiniteCorrelation<double>(int, double**);
