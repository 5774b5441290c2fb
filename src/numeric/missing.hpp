// The missing value of the numerical routines: exactly -999 in the element
// type of the array it sits in (-999.0f in a float matrix, -999.0 in a double
// one), recognised by equality only. NaN is never equal to it and therefore
// counts as a present value.
#pragma once

template <class T>
inline constexpr T kMissing = static_cast<T>(-999);

template <class T>
constexpr bool IsMissing(T x) {
  return x == kMissing<T>;
}
