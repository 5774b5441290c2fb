// Binary similarity coefficients. One pairwise loop serves every coefficient;
// the coefficient is a small function of the four counts, templated on the
// element type of the result (which sets the precision of the division).
#include "resemblance/binary.hpp"

#include <cmath>
#include <cstdint>

#include "numeric/missing.hpp"

using resemblance::IsMissing;

namespace {

// Cells of the 2 x 2 table of two binary vectors: a where both are 1, b where the first is 1 and
// the second 0, c where the first is 0 and the second 1, d where both are 0.
struct Counts {
  int a = 0, b = 0, c = 0, d = 0;
};

template <class X>
Counts Joint(int p, const X* x, const X* y) {
  Counts t;
  for (int k = 0; k < p; ++k) {
    const X u = x[k], v = y[k];
    if (u == X(1)) {
      if (v == X(1)) ++t.a;
      else if (v == X(0)) ++t.b;
    } else if (u == X(0)) {
      if (v == X(1)) ++t.c;
      else if (v == X(0)) ++t.d;
    }
  }
  return t;
}

// Quotient of two counts in the precision of R; 0 when the divisor is 0.
template <class R>
R Share(long long num, long long den) {
  // An empty divisor gives 0 instead of a division by zero, e.g. Jaccard of two objects with no 1
  // anywhere.
  return den == 0 ? R(0) : static_cast<R>(num) / static_cast<R>(den);
}

template <class R>
struct JaccardCoef {
  // The divisor is summed in long long, so a + b + c cannot overflow int.
  R operator()(const Counts& t) const { return Share<R>(t.a, static_cast<long long>(t.a) + t.b + t.c); }
};

template <class R>
struct SokalMichenerCoef {
  R operator()(const Counts& t) const {
    // d enters the divisor but not the numerator, so joint absences lower the value.
    return Share<R>(t.a, static_cast<long long>(t.a) + t.b + t.c + t.d);
  }
};

template <class R>
struct SorensenCoef {
  R operator()(const Counts& t) const {
    // 2LL makes the doubled count 64-bit; a = 3, b = 1, c = 2 gives 6 / 9.
    return Share<R>(2LL * t.a, 2LL * t.a + t.b + t.c);
  }
};

template <class R>
struct OchiaiCoef {
  R operator()(const Counts& t) const {
    const std::int64_t prod = static_cast<std::int64_t>(t.a + t.b) * static_cast<std::int64_t>(t.a + t.c);
    // A product below 1 means one of the margins a + b or a + c is 0, and the coefficient is 0.
    if (prod < 1) return R(0);
    return static_cast<R>(static_cast<double>(t.a) / std::sqrt(static_cast<double>(prod)));
  }
};

template <class R>
struct MeanSquareContingencyCoef {
  R operator()(const Counts& t) const {
    // Each margin pair fits 64 bits for any int count; the product of all four
    // is below 1 exactly when a margin is 0 (margins are never negative).
    const std::int64_t ab = t.a + static_cast<std::int64_t>(t.b), cd = t.c + static_cast<std::int64_t>(t.d);
    const std::int64_t ac = t.a + static_cast<std::int64_t>(t.c), bd = t.b + static_cast<std::int64_t>(t.d);
    if (ab < 1 || cd < 1 || ac < 1 || bd < 1) return R(0);
    // Both products ad and bc are taken in 64 bits before their difference goes to double, where
    // it is squared.
    const double diff = static_cast<double>(static_cast<std::int64_t>(t.a) * t.d - static_cast<std::int64_t>(t.b) * t.c);
    const double den = static_cast<double>(ab * cd) * static_cast<double>(ac * bd);
    return static_cast<R>(diff * diff / den);
  }
};

// Fills the upper triangle, diagonal included, of n objects. The coefficient functor is built once
// and applied to one fresh 2 x 2 table per pair.
template <template <class> class Coef, class X, class R>
void BinaryT(int n, int p, X** x, R** s) {
  const Coef<R> coef;
  for (int i = 0; i < n; ++i)
    for (int j = i; j < n; ++j) s[i][j] = coef(Joint(p, x[i], x[j]));
}

template <class X, class R>
void SimpleMatchingT(int n, int p, X** x, R** s) {
  for (int i = 0; i < n; ++i)
    for (int j = i; j < n; ++j) {
      // A position counts only when neither value is -999. NaN is compared and never equals
      // itself, so a NaN lowers the share. Example: {1, 2, -999} against {1, 3, 5} gives 1 equal
      // of 2 compared, 0.5.
      int compared = 0, equal = 0;
      for (int k = 0; k < p; ++k) {
        if (IsMissing(x[i][k]) || IsMissing(x[j][k])) continue;
        ++compared;
        if (x[i][k] == x[j][k]) ++equal;
      }
      s[i][j] = Share<R>(equal, compared);
    }
}

template <class X>
void JointFreqT(int p, X* x, X* y, int* a, int* b, int* c, int* d) {
  // Copies the four counts of one pair out through the pointers.
  const Counts t = Joint(p, x, y);
  *a = t.a;
  *b = t.b;
  *c = t.c;
  *d = t.d;
}

}  // namespace

void JointFreq(int p, float* x, float* y, int* a, int* b, int* c, int* d) { JointFreqT(p, x, y, a, b, c, d); }
void JointFreq(int p, double* x, double* y, int* a, int* b, int* c, int* d) { JointFreqT(p, x, y, a, b, c, d); }

void Jaccard(int n, int p, float** x, float** s) { BinaryT<JaccardCoef>(n, p, x, s); }
void Jaccard(int n, int p, float** x, double** s) { BinaryT<JaccardCoef>(n, p, x, s); }
void Jaccard(int n, int p, double** x, double** s) { BinaryT<JaccardCoef>(n, p, x, s); }
void SimpleMatching(int n, int p, float** x, float** s) { SimpleMatchingT(n, p, x, s); }
void SimpleMatching(int n, int p, float** x, double** s) { SimpleMatchingT(n, p, x, s); }
void SimpleMatching(int n, int p, double** x, double** s) { SimpleMatchingT(n, p, x, s); }
void SokalMichener(int n, int p, float** x, float** s) { BinaryT<SokalMichenerCoef>(n, p, x, s); }
void SokalMichener(int n, int p, float** x, double** s) { BinaryT<SokalMichenerCoef>(n, p, x, s); }
void SokalMichener(int n, int p, double** x, double** s) { BinaryT<SokalMichenerCoef>(n, p, x, s); }
void Ochiai(int n, int p, float** x, float** s) { BinaryT<OchiaiCoef>(n, p, x, s); }
void Ochiai(int n, int p, float** x, double** s) { BinaryT<OchiaiCoef>(n, p, x, s); }
void Ochiai(int n, int p, double** x, double** s) { BinaryT<OchiaiCoef>(n, p, x, s); }
void Sorensen(int n, int p, float** x, float** s) { BinaryT<SorensenCoef>(n, p, x, s); }
void Sorensen(int n, int p, float** x, double** s) { BinaryT<SorensenCoef>(n, p, x, s); }
void Sorensen(int n, int p, double** x, double** s) { BinaryT<SorensenCoef>(n, p, x, s); }
void MeanSquareContingency(int n, int p, float** x, float** s) { BinaryT<MeanSquareContingencyCoef>(n, p, x, s); }
void MeanSquareContingency(int n, int p, float** x, double** s) { BinaryT<MeanSquareContingencyCoef>(n, p, x, s); }
void MeanSquareContingency(int n, int p, double** x, double** s) { BinaryT<MeanSquareContingencyCoef>(n, p, x, s); }
