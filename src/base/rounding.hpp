// Rounding to single precision, to decimals or to significant digits,
// comparison of floating-point numbers by units in the last place (always in
// single precision) and by tolerance, maxima and minima, and the checked
// truncation of a double to an int. The float and double forms are one
// template each.
#pragma once

#include <bit>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace rounding_detail {
// The float's bits as an integer ordered like the numbers (+0 and -0 both 0).
inline std::int64_t OrderedBits(float x) {
  const std::uint32_t u = std::bit_cast<std::uint32_t>(x);
  const std::int64_t magnitude = u & 0x7fffffffu;
  return (u >> 31) ? -magnitude : magnitude;
}
[[noreturn]] void UlpsOutOfRange();
}  // namespace rounding_detail

// v rounded to single precision and widened again: the one way to store a
// double at float precision. The plain pair of casts is not safe: GCC 12 at
// -O2 and above drops static_cast<double>(static_cast<float>(v)) when the SLP
// vectoriser turns two such conversions into one vector conversion. The
// volatile float is a real store that no optimisation may fold.
inline double RoundToFloat(double v) {
  volatile float f = static_cast<float>(v);
  return f;
}

// floor(x * 10^d + 0.5) / 10^d, computed in the precision of T (so 0.5 gives
// 1 and -2.5 gives -2). A value that the scaling makes infinite is already
// finer than 10^-d and is returned unchanged; a scale that underflows to 0
// rounds every finite x to 0.
template <std::floating_point T>
T Round(T x, int d) {
  const T p = static_cast<T>(std::pow(10.0, d));
  if (p == 0) return std::isfinite(x) ? T(0) : x;
  const T scaled = x * p;
  if (!std::isfinite(scaled)) return x;
  return std::floor(scaled + T(0.5)) / p;
}

// x written with d significant digits ("%.*g") and read back. Precisions above
// 17 give x itself (17 digits already restore a double), so they are cut to 17.
template <std::floating_point T>
T RoundDigit(T x, int d) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*g", d > 17 ? 17 : d, static_cast<double>(x));
  if constexpr (std::same_as<T, float>) return std::strtof(text, nullptr);
  else return static_cast<T>(std::strtod(text, nullptr));
}

// True when a and b are at most maxUlps single-precision units in the last
// place apart (the double form converts both to float first). maxUlps must lie
// in 1..4194303; anything else stops the process.
template <std::floating_point T>
bool AlmostEqual2sComplement(T a, T b, int maxUlps) {
  if (!(maxUlps > 0 && maxUlps < 4 * 1024 * 1024)) rounding_detail::UlpsOutOfRange();
  const std::int64_t d =
      rounding_detail::OrderedBits(static_cast<float>(a)) - rounding_detail::OrderedBits(static_cast<float>(b));
  return (d < 0 ? -d : d) <= maxUlps;
}

// The same on the absolute values when absolute is set.
template <std::floating_point T>
bool AlmostEqual2sComplement(T a, T b, int maxUlps, bool absolute) {
  if (absolute) {
    a = std::fabs(a);
    b = std::fabs(b);
  }
  return AlmostEqual2sComplement(a, b, maxUlps);
}

// a >= b up to maxUlps (or a > b), on absolute values when absolute is set.
inline bool IsLargerThanOrEqual(double a, double b, int maxUlps, bool absolute) {
  if (absolute) {
    a = std::fabs(a);
    b = std::fabs(b);
  }
  return AlmostEqual2sComplement(a, b, maxUlps) || a > b;
}

// |a - b| < tol (strict).
template <std::floating_point T>
bool AlmostEqual_Tolerance(T a, T b, T tol) {
  return std::fabs(a - b) < tol;
}

template <class T>
T Fmax(T a, T b) {
  return a > b ? a : b;
}

template <class T>
T Fmin(T a, T b) {
  return a < b ? a : b;
}

// x truncated toward zero; empty when x is NaN or its integer part lies
// outside int.
inline std::optional<int> TruncToInt(double x) {
  const double t = std::trunc(x);
  if (!(t >= -2147483648.0 && t <= 2147483647.0)) return std::nullopt;
  return static_cast<int>(t);
}
