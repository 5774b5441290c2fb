// Test helpers for the one-based and eigen routines: matrices from literal
// rows (0-based, or one larger with row and column 0 unused), tolerances per
// element type, and comparison of vectors up to sign.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "base/arrays.hpp"

using RealTypes = ::testing::Types<float, double>;
using Rows = std::initializer_list<std::initializer_list<double>>;

// Relative tolerance for results that are float-accurate by design in both
// forms (the QL splitting test, single-precision forms).
constexpr double kFloatAccurate = 1e-6;

template <class T>
constexpr double Tolerance() {
  return sizeof(T) == sizeof(float) ? 2e-5 : 1e-11;
}

inline bool Near(double a, double b, double tol) { return std::fabs(a - b) <= tol * (1.0 + std::fabs(b)); }

// The rows written from row and column `offset` of a matrix with `extraRows`
// and `extraCols` beyond them; every other cell holds `fill`.
template <class T>
OwnedMatrix<T> FromRows(Rows rows, int offset, int extraRows, int extraCols, T fill) {
  const int n = static_cast<int>(rows.size());
  const int m = n ? static_cast<int>(rows.begin()->size()) : 0;
  OwnedMatrix<T> a(n + offset + extraRows, m + offset + extraCols);
  for (int i = 0; i < a.rows(); ++i)
    for (int j = 0; j < a.cols(); ++j) a[i][j] = fill;
  int i = offset;
  for (const auto& r : rows) {
    int j = offset;
    for (double v : r) a[i][j++] = static_cast<T>(v);
    ++i;
  }
  return a;
}

template <class T>
OwnedMatrix<T> ZeroBased(Rows rows, int extraRows = 0, int extraCols = 0) {
  return FromRows<T>(rows, 0, extraRows, extraCols, 0);
}

// (n+1) x (m+1), row and column 0 filled with a sentinel that no routine may
// read into its results.
template <class T>
OwnedMatrix<T> OneBased(Rows rows, T sentinel = static_cast<T>(-12345)) {
  return FromRows<T>(rows, 1, 0, 0, sentinel);
}

// Expects got (count values, stride between them) to equal want or -want.
template <class Get>
void ExpectUpToSign(int count, Get got, const std::vector<double>& want, double tol, const char* what) {
  double dot = 0;
  for (int i = 0; i < count; ++i) dot += static_cast<double>(got(i)) * want[i];
  const double sign = dot < 0 ? -1 : 1;
  for (int i = 0; i < count; ++i)
    EXPECT_TRUE(Near(sign * static_cast<double>(got(i)), want[i], tol))
        << what << " component " << i << ": " << got(i) << " vs " << want[i];
}
