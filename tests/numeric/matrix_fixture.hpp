// Small row-pointer matrices filled from a list, for the numeric tests.
#pragma once

#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <vector>

#include "base/arrays.hpp"

template <class T>
OwnedMatrix<T> MakeMatrix(int rows, int cols, std::initializer_list<double> values) {
  OwnedMatrix<T> m(rows, cols);
  auto it = values.begin();
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) m[i][j] = it != values.end() ? static_cast<T>(*it++) : T(0);
  return m;
}

template <class T>
OwnedMatrix<T> FilledMatrix(int rows, int cols, double value) {
  OwnedMatrix<T> m(rows, cols);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) m[i][j] = static_cast<T>(value);
  return m;
}

// +1 or -1: the sign that brings a computed axis (got[0..]) onto its reference
// want, judged at the reference's largest entry (axes agree up to sign).
inline double SignToMatch(const double* got, const std::vector<double>& want) {
  std::size_t at = 0;
  for (std::size_t i = 1; i < want.size(); ++i)
    if (std::fabs(want[i]) > std::fabs(want[at])) at = i;
  return got[at] * want[at] < 0 ? -1 : 1;
}
