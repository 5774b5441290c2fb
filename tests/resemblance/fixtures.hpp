// Small helpers shared by the resemblance tests: matrices from literals,
// tolerances per element type and the element-type lists of the typed tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "base/arrays.hpp"
#include "base/rounding.hpp"

namespace rtest {

constexpr double kMv = -999.0;

template <class T>
OwnedMatrix<T> Matrix(std::initializer_list<std::initializer_list<double>> rows) {
  const int n = static_cast<int>(rows.size());
  const int p = n ? static_cast<int>(rows.begin()->size()) : 0;
  OwnedMatrix<T> m(n, p);
  int i = 0;
  for (const auto& r : rows) {
    int j = 0;
    for (double v : r) m[i][j++] = static_cast<T>(v);
    ++i;
  }
  return m;
}

template <class T>
OwnedMatrix<T> Filled(int n, int p, double v) {
  OwnedMatrix<T> m(n, p);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < p; ++j) m[i][j] = static_cast<T>(v);
  return m;
}

template <class T>
std::vector<T> Vec(std::initializer_list<double> v) {
  std::vector<T> out;
  for (double x : v) out.push_back(static_cast<T>(x));
  return out;
}

// Relative tolerance of a result computed in T against a reference printed
// with 10 significant digits (float results agree to about 1e-6).
template <class T>
double Tol(double expected) {
  const double rel = sizeof(T) == sizeof(float) ? 2e-6 : 2e-9;
  return rel * std::max(1.0, std::fabs(expected));
}

// Compares a value with a reference: -999 and NaN exactly, others within Tol.
template <class T>
void ExpectValue(T actual, double expected, const char* what = "") {
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(static_cast<double>(actual))) << what;
  } else if (expected == kMv) {
    EXPECT_EQ(static_cast<double>(actual), kMv) << what;
  } else {
    EXPECT_NEAR(static_cast<double>(actual), expected, Tol<T>(expected)) << what;
  }
}

template <class T>
void ExpectRow(const T* actual, std::initializer_list<double> expected) {
  int k = 0;
  for (double e : expected) ExpectValue(actual[k++], e);
}

// tol < 0: the relative tolerance of T.
template <class T>
void ExpectMatrix(T** actual, std::initializer_list<std::initializer_list<double>> expected, double tol = -1) {
  int i = 0;
  for (const auto& r : expected) {
    int j = 0;
    for (double e : r) {
      if (std::isnan(e) || e == kMv || tol < 0)
        ExpectValue(actual[i][j], e);
      else
        EXPECT_NEAR(static_cast<double>(actual[i][j]), e, tol) << "cell " << i << "," << j;
      ++j;
    }
    ++i;
  }
}

// True when v is exactly representable in single precision.
inline bool IsFloatValue(double v) { return RoundToFloat(v) == v; }

using FloatAndDouble = ::testing::Types<float, double>;

// Element type of the data (XT) and of the result (RT) of a typed test.
template <class X, class R>
struct Precision {
  using XT = X;
  using RT = R;
};
using MixedPrecisions = ::testing::Types<Precision<float, float>, Precision<float, double>, Precision<double, double>>;

}  // namespace rtest
