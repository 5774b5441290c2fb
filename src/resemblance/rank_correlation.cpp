// The Spearman rank correlation. The float/double twins come from one
// template.
#include "resemblance/rank_correlation.hpp"

#include <cmath>

#include "base/arrays.hpp"
#include "base/rounding.hpp"
#include "resemblance/distances.hpp"
#include "resemblance/ranks.hpp"

namespace {

// Midranks of float (or double) copies, their squared distance, and
// 1 - 6 d^2 / (n^3 - n) with n^3 = pow(n as float, 3).
template <class T>
T Spearman2VecT(int n, const T* x, const T* y) {
  OwnedMatrix<T> w(2, n > 0 ? n : 0);
  for (int k = 0; k < n; ++k) {
    w[0][k] = x[k];
    w[1][k] = y[k];
  }
  RankRowsAdj(2, n, w.get(), w.get());
  const double d2 = EucliDistSq2Vec(n, w[0], w[1]);
  const double n3 = std::pow(RoundToFloat(n), 3);
  if constexpr (sizeof(T) == sizeof(float)) {
    const float num = static_cast<float>(d2) * -6.0f;
    return static_cast<float>(1.0 + num / (n3 - n));
  } else {
    return 1.0 - 6.0 * d2 / (n3 - n);
  }
}

}  // namespace

float Spearman2Vec(int n, float* x, float* y) { return Spearman2VecT(n, x, y); }
double Spearman2Vec(int n, double* x, double* y) { return Spearman2VecT(n, x, y); }
