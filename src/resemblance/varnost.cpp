// Varnost-Chodorowski similarity: one template over the element types of the
// data, the result, the weights and the tolerance (a single value or one per
// variable).
#include "resemblance/varnost.hpp"

#include <cmath>

#include "base/progress.hpp"
#include "base/rounding.hpp"
#include "numeric/missing.hpp"

using resemblance::IsMissing;

namespace {

// The tolerance of variable j: one value for all, or one per variable.
template <class K>
struct OneTolerance {
  K k;
  K operator()(int) const { return k; }
};

template <class K>
struct PerVariableTolerance {
  // Points into the caller's array of p tolerances, read by variable index.
  const K* k;
  K operator()(int j) const { return k[j]; }
};

template <class X, class S, class W, class Tolerance>
void VarnostT(int n, int p, X** x, S** s, const W* weights, Tolerance tolerance) {
  HandleEventInfoWhere("VarnostChodorowski");
  for (int i = 0; i < n; ++i) {
    HandleEventInfoWhere("VarnostChodorowski");
    // Only pairs h > i are computed, and each result is mirrored into s[h][i].
    s[i][i] = 1;
    for (int h = i + 1; h < n; ++h) {
      double numerator = 0, divisor = 0;
      for (int j = 0; j < p; ++j) {
        const W w = weights ? weights[j] : W(1);
        // The negated test also skips NaN weights.
        if (!(w > 0)) continue;
        const X a = x[i][j], b = x[h][j];
        if (IsMissing(a) || IsMissing(b)) continue;
        if (a + b <= 0) continue;
        // Both values have the same sign. A pair with one 0 falls through and adds only to the
        // divisor.
        if (a * b > 0) {
          using K = decltype(tolerance(j));
          const K k = tolerance(j);
          const double d = std::fabs(static_cast<double>(a) - static_cast<double>(b));
          // A difference beyond k adds nothing to the numerator, but its weight still counts in
          // the divisor.
          if (d <= k) {
            const double kPlus1 = static_cast<K>(k + K(1));
            const double twoKPlus2 = static_cast<K>(K(2) * k + K(2));
            // With k = 1: d = 0 gives 2·2/4 = 1, and d = 1 gives 2·1/(4 + 1) = 0.4.
            numerator += w * (2.0 * (kPlus1 - d) / (twoKPlus2 + d * k));
          }
        }
        divisor += w;
      }
      // With divisor 0 the upper cell keeps its old value, which the next line copies down.
      if (divisor > 0) s[i][h] = static_cast<S>(RoundToFloat(numerator / divisor));
      s[h][i] = s[i][h];
    }
  }
}

template <class S>
void CleanupT(int n, S** s) {
  for (int i = 0; i < n; ++i) {
    s[i][i] = 1;
    // Only cells left of the diagonal are cleared, so the upper triangle is kept.
    for (int j = 0; j < i; ++j) s[i][j] = 0;
  }
}

}  // namespace

void VarnostChodorowski(int n, int p, float** x, float** s, float* weights, float k) {
  VarnostT(n, p, x, s, weights, OneTolerance<float>{k});
}
void VarnostChodorowski(int n, int p, float** x, double** s, float* weights, float k) {
  VarnostT(n, p, x, s, weights, OneTolerance<float>{k});
}
void VarnostChodorowski(int n, int p, double** x, double** s, double* weights, double k) {
  VarnostT(n, p, x, s, weights, OneTolerance<double>{k});
}
void VarnostChodorowski(int n, int p, float** x, float** s, float* weights, float* k) {
  VarnostT(n, p, x, s, weights, PerVariableTolerance<float>{k});
}

void Cleanup(int n, float** s) { CleanupT(n, s); }
void Cleanup(int n, double** s) { CleanupT(n, s); }
