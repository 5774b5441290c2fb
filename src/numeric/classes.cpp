/*
 * Assigns each value of a vector to one of k equal-width classes between a minimum and a maximum,
 * or counts values per class. RangeOf finds the range. ClassOf places a single value, checking the
 * two ends first, then missing and not-a-number, then InnerClass's ceiling formula, and Define
 * applies it across a vector. Classes and ClassesMV compute the range and then call the public
 * ClassesDefinition routines, which accept any given range. Frequencies reuses InnerClass to count
 * per class and derives the upper class limits.
 */
#include "numeric/classes.hpp"

#include <cmath>
#include <limits>

#include "base/progress.hpp"


namespace {
template <class T>
struct Range {
  // These start values let the first value that takes part replace both. If none takes part, min
  // stays above max, which Frequencies tests.
  T min = std::numeric_limits<T>::max();
  T max = std::numeric_limits<T>::lowest();
};

// Range over the values (not-a-number never takes part; with skipMissing,
// -999 neither).
template <class T>
Range<T> RangeOf(int n, const T* x, bool skipMissing) {
  Range<T> r;
  for (int i = 0; i < n; ++i) {
    // A not-a-number value fails both comparisons below, so it never enters the range.
    if (skipMissing && x[i] == kMissing<T>) continue;
    if (x[i] > r.max) r.max = x[i];
    if (x[i] < r.min) r.min = x[i];
  }
  return r;
}

// Class 1..k of a value that is neither min, max nor not-a-number.
template <class T>
T InnerClass(T v, int k, T min, T max) {
  const T kk = static_cast<T>(k);
  // For example, with min 0, max 10 and k 5: v = 4 gives ceil(2) = 2 (upper limit inclusive) and v
  // = 4.1 gives ceil(2.05) = 3.
  const T c = std::ceil((v - min) * kk / (max - min));
  // Written as !(c >= 1) so that a not-a-number quotient, such as one from infinite limits, also
  // lands in class 1. Values below min land there too.
  if (!(c >= 1)) return 1;
  if (c > kk) return kk;
  return c;
}

template <class T>
T ClassOf(T v, int k, T min, T max, bool keepMissing) {
  // The ends are tested before missing: if a caller passes -999 as min to ClassesDefinitionMV,
  // -999 gets class 1.
  if (v == min) return 1;
  if (v == max) return static_cast<T>(k);
  if (keepMissing && v == kMissing<T>) return kMissing<T>;
  if (std::isnan(v)) return v;
  return InnerClass(v, k, min, max);
}

template <class T>
void Define(int n, const T* x, T* cls, int k, T min, T max, bool keepMissing) {
  HandleEventInfoWhere(keepMissing ? "ClassesDefinitionMV" : "ClassesDefinition");
  // With k < 1 nothing is written.
  if (k < 1) return;
  for (int i = 0; i < n; ++i) cls[i] = ClassOf(x[i], k, min, max, keepMissing);
}

template <class T>
void Frequencies(int n, const T* x, int* freq, int k, T* limits) {
  HandleEventInfoWhere("FreqDistribution");
  if (k < 1) return;
  for (int c = 0; c < k; ++c) freq[c] = 0;
  const Range<T> r = RangeOf(n, x, false);
  for (int i = 0; i < n; ++i) {
    const T v = x[i];
    if (std::isnan(v)) continue;
    // Starting at k covers v equal to the maximum.
    int c = k;
    if (v == r.min) {
      c = 1;
    } else if (v != r.max) {
      const T inner = InnerClass(v, k, r.min, r.max);
      c = inner >= static_cast<T>(k) ? k : static_cast<int>(inner);
    }
    ++freq[c - 1];
  }
  if (!limits) return;
  // min > max only when no value took part, for example n < 1 or all not-a-number.
  const bool empty = r.min > r.max;
  for (int c = 0; c < k; ++c)
    limits[c] = empty ? std::numeric_limits<T>::quiet_NaN()
                      : static_cast<T>(c + 1) * (r.max - r.min) / static_cast<T>(k) + r.min;
}
}  // namespace

void ClassesDefinition(int n, float* x, float* cls, int k, float min, float max) { Define(n, x, cls, k, min, max, false); }
void ClassesDefinition(int n, double* x, double* cls, int k, double min, double max) {
  Define(n, x, cls, k, min, max, false);
}
void ClassesDefinitionMV(int n, float* x, float* cls, int k, float min, float max) { Define(n, x, cls, k, min, max, true); }
void ClassesDefinitionMV(int n, double* x, double* cls, int k, double min, double max) {
  Define(n, x, cls, k, min, max, true);
}

namespace {
// Range of x (over the present values when `missing`), then the class numbers.
template <class T>
void ClassesOverRange(int n, T* x, T* cls, int k, bool missing) {
  HandleEventInfoWhere(missing ? "ClassesMV" : "Classes");
  const Range<T> r = RangeOf(n, x, missing);
  // The public routine reports its own name as well, so each call reports two names.
  if (missing)
    ClassesDefinitionMV(n, x, cls, k, r.min, r.max);
  else
    ClassesDefinition(n, x, cls, k, r.min, r.max);
}
}  // namespace

void Classes(int n, float* x, float* cls, int k) { ClassesOverRange(n, x, cls, k, false); }
void Classes(int n, double* x, double* cls, int k) { ClassesOverRange(n, x, cls, k, false); }
void ClassesMV(int n, float* x, float* cls, int k) { ClassesOverRange(n, x, cls, k, true); }
void ClassesMV(int n, double* x, double* cls, int k) { ClassesOverRange(n, x, cls, k, true); }

void FreqDistribution(int n, float* x, int* freq, int k, float* limits) { Frequencies(n, x, freq, k, limits); }
void FreqDistribution(int n, double* x, int* freq, int k, double* limits) { Frequencies(n, x, freq, k, limits); }
