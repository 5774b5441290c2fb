// The missing value: exactly -999 in the element type of the array that holds
// it, compared by equality (not-a-number counts as present).
#pragma once

template <class T>
inline constexpr T kMissing = static_cast<T>(-999);

template <class T>
constexpr bool IsMissing(T x) {
  return x == kMissing<T>;
}
