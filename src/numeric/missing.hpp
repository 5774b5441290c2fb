// The missing-value code of the multivariate libraries (numeric and
// resemblance) and the small helpers their element-type twins share.
//
// A missing value is exactly -999 in the element type, recognised by equality;
// a NaN is not -999 and so counts as a present value everywhere.
#pragma once

#include "base/missing.hpp"

namespace resemblance {

using ::IsMissing;
using ::kMissing;

// True when some cell of the n x p matrix x is -999.
template <class T>
bool HoldsMissing(int n, int p, T** x) {
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < p; ++k)
      if (IsMissing(x[i][k])) return true;
  return false;
}

// Axis views of a row-pointer matrix: a "line" is a row (AlongRows) or a
// column (AlongCols), so that the row and column forms of an adjustment come
// from one template.
struct AlongRows {
  static int Lines(int n, int) { return n; }
  static int Length(int, int p) { return p; }
  template <class T>
  static T& At(T** x, int line, int k) {
    return x[line][k];
  }
};

struct AlongCols {
  static int Lines(int, int p) { return p; }
  static int Length(int n, int) { return n; }
  template <class T>
  static T& At(T** x, int line, int k) {
    return x[k][line];
  }
};

// Means of x and y over the m positions where both are present; returns m
// (the means are left as they were when m is 0).
template <class T>
int CommonMeans(int n, const T* x, const T* y, double& mx, double& my) {
  double sx = 0, sy = 0;
  int m = 0;
  for (int k = 0; k < n; ++k) {
    if (IsMissing(x[k]) || IsMissing(y[k])) continue;
    sx += x[k];
    sy += y[k];
    ++m;
  }
  if (m > 0) {
    mx = sx / m;
    my = sy / m;
  }
  return m;
}

// The terms of the distance-like sums, formed in the type of the difference.
struct Square {
  template <class X>
  X operator()(X diff) const {
    return diff * diff;
  }
};

struct Absolute {
  template <class X>
  X operator()(X diff) const {
    return diff < 0 ? -diff : diff;
  }
};

// Copies the upper triangle of the n x n matrix m onto the lower one.
template <class T>
void MirrorUpper(int n, T** m) {
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) m[j][i] = m[i][j];
}

}  // namespace resemblance
