/*
 * Sums x[k] y[k] over the positions where neither value is missing, each product formed in the
 * element type and accumulated in double; both entry points share one template.
 */
#include "resemblance/cross_products.hpp"

#include "resemblance/missing.hpp"

using resemblance::IsMissing;

namespace {

template <class T>
double CrossProduct2VecMVT(int n, const T* x, const T* y) {
  double s = 0;
  for (int k = 0; k < n; ++k) {
    if (IsMissing(x[k]) || IsMissing(y[k])) continue;
    const T prod = x[k] * y[k];
    s += prod;
  }
  return s;
}

}  // namespace

double CrossProduct2VecMV(int n, float* x, float* y) { return CrossProduct2VecMVT(n, x, y); }
double CrossProduct2VecMV(int n, double* x, double* y) { return CrossProduct2VecMVT(n, x, y); }
