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

template <class T>
OwnedMatrix<T> ZeroBased(Rows rows, int extraRows = 0, int extraCols = 0) {
  const int n = static_cast<int>(rows.size());
  const int m = n ? static_cast<int>(rows.begin()->size()) : 0;
  OwnedMatrix<T> a(n + extraRows, m + extraCols);
  int i = 0;
  for (const auto& r : rows) {
    int j = 0;
    for (double v : r) a[i][j++] = static_cast<T>(v);
    ++i;
  }
  return a;
}

// (n+1) x (m+1), row and column 0 filled with a sentinel that no routine may
// read into its results.
template <class T>
OwnedMatrix<T> OneBased(Rows rows, T sentinel = static_cast<T>(-12345)) {
  const int n = static_cast<int>(rows.size());
  const int m = n ? static_cast<int>(rows.begin()->size()) : 0;
  OwnedMatrix<T> a(n + 1, m + 1);
  for (int j = 0; j <= m; ++j) a[0][j] = sentinel;
  for (int i = 0; i <= n; ++i) a[i][0] = sentinel;
  int i = 1;
  for (const auto& r : rows) {
    int j = 1;
    for (double v : r) a[i][j++] = static_cast<T>(v);
    ++i;
  }
  return a;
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
