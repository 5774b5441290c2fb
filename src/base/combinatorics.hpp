// Factorials, exact binomial coefficients and saturating counts of
// arrangements.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// x! for whole x >= 0, in the precision of the form: 1 for 0, x itself for
// x < 3, else x * k * (k - 1) * ... * 2 with k = trunc(x) - 1.
long double Factorial(long double x);
double Factorial(double x);
float Factorial(float x);
long double Factorial(int x);

// C(n, k) exact in 64-bit integers; empty when the result overflows int64.
// k < 0 or k > n gives 0.
std::optional<std::int64_t> Binomial(int n, int k);

// Counts of arrangements that are only compared with a bound (the iterations
// of a permutation test): each gives the exact count when it is below cap,
// else cap (cap 0 is taken as 1); nothing overflows whatever the sizes.
//
// a * b, or cap when that is cap or more.
std::uint64_t SaturatingProduct(std::uint64_t a, std::uint64_t b, std::uint64_t cap);
// The arrangements of objects permuted within groups of the given sizes
// (no object leaves its group): the product of the sizes' factorials.
std::uint64_t PermutationsWithinGroups(const std::vector<int>& sizes, std::uint64_t cap);
// The distinct sequences of `length` draws without replacement from a
// multiset that holds copies[i] copies of item i (the items told apart, the
// copies of one item not): length! [x^length] prod_i sum_{j <= copies[i]}
// x^j / j!. 1 for length 0; 0 when the multiset holds fewer than length.
std::uint64_t DistinctDraws(int length, const std::vector<int>& copies, std::uint64_t cap);
