/*
 * Implements the qsort-form comparators. Every numeric one returns -1, 0 or 1 through Order,
 * reading the elements at the two addresses, or for the 2D forms the first entry of the rows they
 * point to. Each decreasing form passes its arguments swapped.
 */
#include "base/compare.hpp"

#include <cstring>

namespace {
// The comparison itself, never a difference (a - b overflows for ints far apart).
template <class T>
int Order(T a, T b) {
  // Each comparison gives 0 or 1, so the result is only -1, 0 or 1; a NaN is neither greater nor
  // less and so ties with everything.
  return (a > b) - (a < b);
}
}  // namespace

int compareInt(const void* a, const void* b) { return Order(*static_cast<const int*>(a), *static_cast<const int*>(b)); }
int compareIntDecreasing(const void* a, const void* b) { return compareInt(b, a); }
int compareDouble(const void* a, const void* b) {
  return Order(*static_cast<const double*>(a), *static_cast<const double*>(b));
}
int compareDoubleDecreasing(const void* a, const void* b) { return compareDouble(b, a); }
int compareFloat(const void* a, const void* b) {
  return Order(*static_cast<const float*>(a), *static_cast<const float*>(b));
}
int compareFloatDecreasing(const void* a, const void* b) { return compareFloat(b, a); }
int compare2Double(const void* a, const void* b) {
  // Each element is a double*, so the address is cast to a pointer to a pointer.
  return Order((*static_cast<double* const*>(a))[0], (*static_cast<double* const*>(b))[0]);
}
int compare2DoubleDecreasing(const void* a, const void* b) { return compare2Double(b, a); }
int compare2Dfloat(const void* a, const void* b) {
  return Order((*static_cast<float* const*>(a))[0], (*static_cast<float* const*>(b))[0]);
}
int compare2DfloatDecreasing(const void* a, const void* b) { return compare2Dfloat(b, a); }
int compareStr(const void* a, const void* b) {
  return std::strcmp(*static_cast<const char* const*>(a), *static_cast<const char* const*>(b));
}
