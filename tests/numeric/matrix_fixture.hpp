// Small row-pointer matrices filled from a list, for the numeric tests.
#pragma once

#include <initializer_list>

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
