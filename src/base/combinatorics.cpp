#include "base/combinatorics.hpp"

#include <cmath>
#include <limits>

namespace {
// The factors run in T itself, so no cast can overflow; once the product is
// infinite it stays so and the loop ends (a huge x costs no more than the
// first overflow).
template <class T>
T FactorialT(T x) {
  if (x == 0) return 1;
  if (!std::isfinite(x)) return x;
  T k = std::trunc(x) - 1;
  if (k < 2) return x;
  T result = x;
  for (; k >= 2 && std::isfinite(result); k -= 1) result *= k;
  return result;
}
}  // namespace

long double Factorial(long double x) { return FactorialT(x); }
double Factorial(double x) { return FactorialT(x); }
float Factorial(float x) { return FactorialT(x); }
long double Factorial(int x) { return FactorialT(static_cast<long double>(x)); }

std::optional<std::int64_t> Binomial(int n, int k) {
  if (k < 0 || n < 0 || k > n) return 0;
  if (k > n - k) k = n - k;
  // result_i = C(n - k + i, i) = result_{i-1} * (n - k + i) / i, exact at every step.
  // The intermediate product stays below 2^63 * 2^31, well within 128 bits.
  unsigned __int128 result = 1;
  for (int i = 1; i <= k; ++i) {
    result = result * static_cast<unsigned __int128>(n - k + i) / static_cast<unsigned __int128>(i);
    if (result > static_cast<unsigned __int128>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
  }
  return static_cast<std::int64_t>(result);
}
