#include "base/combinatorics.hpp"

#include <algorithm>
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

namespace {
std::uint64_t CappedSum(std::uint64_t a, std::uint64_t b, std::uint64_t cap) {
  return a >= cap || b >= cap - a ? cap : a + b;
}
}  // namespace

std::uint64_t SaturatingProduct(std::uint64_t a, std::uint64_t b, std::uint64_t cap) {
  if (a == 0 || b == 0) return 0;
  return a >= cap || b >= cap || a > (cap - 1) / b ? cap : a * b;
}

std::uint64_t PermutationsWithinGroups(const std::vector<int>& sizes, std::uint64_t cap) {
  if (cap < 1) cap = 1;
  std::uint64_t count = 1;
  for (int n : sizes)
    for (int k = 2; k <= n; ++k) {
      count = SaturatingProduct(count, static_cast<std::uint64_t>(k), cap);
      if (count >= cap) return cap;
    }
  return std::min(count, cap);
}

std::uint64_t DistinctDraws(int length, const std::vector<int>& copies, std::uint64_t cap) {
  if (cap < 1) cap = 1;
  if (length <= 0) return std::min<std::uint64_t>(1, cap);
  // sequences[s]: the distinct sequences of s draws from the items taken so
  // far. An item with m copies adds, to a sequence of s - j earlier draws, j
  // copies of itself at any j of the s places: sum_j C(s, j) sequences[s - j].
  // Every value is capped: a capped term that reaches the result with a
  // positive factor makes the result reach cap too.
  const std::size_t n = static_cast<std::size_t>(length);
  std::vector<std::uint64_t> sequences(n + 1, 0);
  sequences[0] = 1;
  for (int m : copies) {
    if (m <= 0) continue;
    for (int s = length; s >= 1; --s) {
      std::uint64_t sum = sequences[static_cast<std::size_t>(s)];
      for (int j = 1; j <= std::min(m, s) && sum < cap; ++j) {
        const std::uint64_t before = sequences[static_cast<std::size_t>(s - j)];
        if (before == 0) continue;
        const std::optional<std::int64_t> places = Binomial(s, j);
        sum = places ? CappedSum(sum, SaturatingProduct(static_cast<std::uint64_t>(*places), before, cap), cap) : cap;
      }
      sequences[static_cast<std::size_t>(s)] = std::min(sum, cap);
    }
    if (sequences[n] >= cap) return cap;
  }
  return sequences[n];
}
