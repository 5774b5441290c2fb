// The missing value: exactly -999 in the element type of the array that holds
// it, compared by equality (not-a-number counts as present).
#pragma once

#include <limits>

template <class T>
inline constexpr T kMissing = static_cast<T>(-999);

template <class T>
constexpr bool IsMissing(T x) {
  return x == kMissing<T>;
}

// The value of a statistic that cannot be computed: a quiet not-a-number.
template <class T>
inline constexpr T kNaNOf = std::numeric_limits<T>::quiet_NaN();
inline constexpr double kNaN = kNaNOf<double>;
