// Factorials and exact binomial coefficients.
#pragma once

#include <cstdint>
#include <optional>

// x! for whole x >= 0, in the precision of the form: 1 for 0, x itself for
// x < 3, else x * k * (k - 1) * ... * 2 with k = trunc(x) - 1.
long double Factorial(long double x);
double Factorial(double x);
float Factorial(float x);
long double Factorial(int x);

// C(n, k) exact in 64-bit integers; empty when the result overflows int64.
// k < 0 or k > n gives 0.
std::optional<std::int64_t> Binomial(int n, int k);
