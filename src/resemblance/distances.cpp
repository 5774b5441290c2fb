// Distances between rows. One pairwise engine serves the Euclidean and
// absolute-value families: the element types, the missing-value rule, the
// variable selection and the term (square or absolute value) are template
// parameters; the sum runs in the output type.
#include "resemblance/distances.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

#include "base/arrays.hpp"
#include "base/progress.hpp"
#include "base/vector_kernels.hpp"
#include "numeric/centring.hpp"
#include "numeric/missing.hpp"

using resemblance::Absolute;
using resemblance::IsMissing;
using resemblance::Square;

namespace {

// Sum over the variables that take part of term(a_k - b_k); each term in X,
// the running sum in D.
template <bool MV, class D, class X, class Term>
D PairSum(int p, const X* a, const X* b, const int* sel, Term term) {
  D sum = 0;
  for (int k = 0; k < p; ++k) {
    if (sel && sel[k] == 0) continue;
    if (MV && (IsMissing(a[k]) || IsMissing(b[k]))) continue;
    const X t = term(static_cast<X>(a[k] - b[k]));
    sum += t;
  }
  return sum;
}

template <bool MV, bool Root, class Term, class X, class D>
void PairwiseT(int n, int p, X** x, D** d, const int* sel = nullptr) {
  for (int i = 0; i < n; ++i) {
    d[i][i] = 0;
    for (int j = i + 1; j < n; ++j) {
      const D s = PairSum<MV, D>(p, x[i], x[j], sel, Term());
      d[i][j] = Root ? (s > 0 ? std::sqrt(s) : D(0)) : s;
    }
  }
}

using EightFloats = float __attribute__((vector_size(8 * sizeof(float))));
using FourFloats = float __attribute__((vector_size(4 * sizeof(float))));

// s > 0 ? sqrt(s) : 0 of each lane, into `to` (a square root is correctly
// rounded in every build, so each lane is what std::sqrt gives). The lanes
// not above 0 (NaN among them) are set to +0 first, whose root is +0: with
// no branch the roots are taken side by side.
template <class Lanes, class D>
[[gnu::always_inline]] inline void RootsOf(const Lanes& s, D* to) {
  constexpr int kLanes = static_cast<int>(sizeof(Lanes) / sizeof(D));
  const Lanes positive = s > 0 ? s : Lanes{};
  Lanes r;
  for (int k = 0; k < kLanes; ++k) r[k] = std::sqrt(positive[k]);
  std::memcpy(to, &r, sizeof r);
}

// The sums of PairSum (no -999, float terms, the variables in order) of
// object i with the objects j, j + 1, ... of one block of lanes: the terms
// in float lanes (Diff), the sums in the lanes of the result type (Sum).
template <class Sum, class Diff>
[[gnu::always_inline]] inline void BlockSums(int p, float** xt, int i, int j, Sum& s) {
  s = Sum{};
  for (int k = 0; k < p; ++k) {
    Diff v;
    std::memcpy(&v, xt[k] + j, sizeof v);
    const Diff t = xt[k][i] - v;
    s = s + __builtin_convertvector(t * t, Sum);
  }
}

// Row i of EucliDist from the transposed data: the sums, each lane one
// pair, and their roots, into d[j] for j = i + 1 .. n - 1.
template <class D>
[[gnu::always_inline]] inline void TransposedRow(int n, int p, float** xt, int i, D* d) {
  using Sum = std::conditional_t<std::is_same_v<D, float>, EightFloats, DoubleLanes>;
  using Diff = std::conditional_t<std::is_same_v<D, float>, EightFloats, FourFloats>;
  constexpr int lanes = sizeof(Sum) / sizeof(D);
  int j = i + 1;
  if constexpr (std::is_same_v<D, float>) {
    // Two blocks at a time while they fit, each variable's value of row i
    // taken once for both.
    for (; j + 16 <= n; j += 16) {
      EightFloats s0 = {}, s1 = {};
      for (int k = 0; k < p; ++k) {
        EightFloats v0, v1;
        std::memcpy(&v0, xt[k] + j, sizeof v0);
        std::memcpy(&v1, xt[k] + j + 8, sizeof v1);
        const float xi = xt[k][i];
        const EightFloats t0 = xi - v0, t1 = xi - v1;
        s0 = s0 + t0 * t0;
        s1 = s1 + t1 * t1;
      }
      RootsOf(s0, d + j);
      RootsOf(s1, d + j + 8);
    }
  }
  // The last block of a row ends at n, over lanes already formed (formed
  // again to the same bits) rather than one at a time.
  for (; j < n && n - (i + 1) >= lanes; j += lanes) {
    j = std::min(j, n - lanes);
    Sum s;
    BlockSums<Sum, Diff>(p, xt, i, j, s);
    RootsOf(s, d + j);
  }
  for (; j < n; ++j) {
    D s = 0;
    for (int k = 0; k < p; ++k) {
      const float t = Square()(static_cast<float>(xt[k][i] - xt[k][j]));
      s += t;
    }
    d[j] = s > 0 ? std::sqrt(s) : D(0);
  }
}

VELDRA_VECTOR_KERNEL void TransposedRowF(int n, int p, float** xt, int i, float* d) { TransposedRow(n, p, xt, i, d); }
VELDRA_VECTOR_KERNEL void TransposedRowD(int n, int p, float** xt, int i, double* d) { TransposedRow(n, p, xt, i, d); }
inline void TransposedRowOf(int n, int p, float** xt, int i, float* d) { TransposedRowF(n, p, xt, i, d); }
inline void TransposedRowOf(int n, int p, float** xt, int i, double* d) { TransposedRowD(n, p, xt, i, d); }

template <class D>
void EucliDistTransposedT(int n, int p, float** xt, D** d) {
  for (int i = 0; i < n; ++i) {
    d[i][i] = 0;
    TransposedRowOf(n, p, xt, i, d[i]);
  }
}

template <class X, class D>
void EucliDistMVRowT(int n, int p, X** x, int a, D* row) {
  for (int b = a + 1; b < n; ++b) {
    const D s = PairSum<true, D>(p, x[a], x[b], nullptr, Square());
    row[b] = s > 0 ? std::sqrt(s) : D(0);
  }
}

template <class Term, class X, class D>
void NeighboursT(int n, int p, X** x, D** d, int lag) {
  if (lag < 0 || n <= lag) return;
  for (int i = 0; i < n - lag; ++i) d[i][i + lag] = PairSum<false, D>(p, x[i], x[i + lag], nullptr, Term());
}

// Norm of the positions of a that take part (both present with MV); squares
// in X, summed in double; 1 when the sum is not > 0.
template <bool MV, class X>
double PartNorm(int n, const X* a, const X* b) {
  double s = 0;
  for (int k = 0; k < n; ++k) {
    if (MV && (IsMissing(a[k]) || IsMissing(b[k]))) continue;
    const X sq = a[k] * a[k];
    s += sq;
  }
  return s > 0 ? std::sqrt(s) : 1.0;
}

template <bool MV, class X>
double ChordDistSq2VecT(int n, const X* x, const X* y) {
  const double nx = PartNorm<MV>(n, x, y), ny = PartNorm<MV>(n, y, x);
  double s = 0;
  for (int k = 0; k < n; ++k) {
    if (MV && (IsMissing(x[k]) || IsMissing(y[k]))) continue;
    const double t = x[k] / nx - y[k] / ny;
    s += t * t;
  }
  return s;
}

void ChordPairwise(int n, int p, double** x, double** d) {
  for (int i = 0; i < n; ++i)
    for (int j = i; j < n; ++j) d[i][j] = std::sqrt(ChordDistSq2VecT<true>(p, x[i], x[j]));
}

template <bool MV, class X, class D>
void BrayCurtisT(int n, int p, X** x, D** d) {
  HandleEventInfoWhere("BrayCurtis");
  for (int i = 0; i < n; ++i) d[i][i] = 0;
  D mn = std::numeric_limits<D>::max();
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < p; ++k)
      if (!(MV && IsMissing(x[i][k])) && x[i][k] < mn) mn = x[i][k];
  const D shift = mn < 0 ? mn : D(0);
  if (n < 2 || p < 1) return;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      D num = 0, den = 0;
      for (int k = 0; k < p; ++k) {
        const X a = x[i][k], b = x[j][k];
        if (MV && (IsMissing(a) || IsMissing(b))) continue;
        num += Absolute()(static_cast<X>(a - b));
        den += (a - shift) + (b - shift);
      }
      if (den > 0) d[i][j] = num / den;
    }
}

template <class D>
void CYDT(int n, int p, float** x, D** d) {
  HandleEventInfoWhere("CYD");
  for (int i = 0; i < n; ++i) {
    d[i][i] = 0;
    for (int j = i + 1; j < n; ++j) {
      double s = 0;
      int c = 0;
      bool defined = true;
      for (int k = 0; k < p; ++k) {
        const double a = x[i][k], b = x[j][k];
        if (!(a > 0 && b > 0)) defined = false;
        const double t = a + b;
        s += (t * std::log10(t / 2) - a * std::log10(b) - b * std::log10(a)) / t;
        if (a >= 1 || b >= 1) ++c;
      }
      d[i][j] = defined && c > 0 ? static_cast<D>(s / c) : std::numeric_limits<D>::quiet_NaN();
    }
  }
}

template <class V, class D>
void AbsValVectorMVT(int n, V* v, D** d) {
  for (int i = 0; i < n; ++i) {
    d[i][i] = 0;
    for (int j = i + 1; j < n; ++j)
      d[i][j] = IsMissing(v[i]) || IsMissing(v[j]) ? D(0) : static_cast<D>(Absolute()(static_cast<V>(v[i] - v[j])));
  }
}

// Row i's first variable that takes part and is present there decides most
// pairs alone: a row present at it shares it; the variables after it are
// looked at only for the others, and a row i without any leaves no pair.
template <class X, class D>
int MarkUncommonRowT(int n, int p, X** x, const int* sel, int i, D* row) {
  const X* xi = x[i];
  int first = 0;
  while (first < p && ((sel && sel[first] == 0) || IsMissing(xi[first]))) ++first;
  int marked = 0;
  for (int j = i + 1; j < n; ++j) {
    const X* xj = x[j];
    bool common = first < p && !IsMissing(xj[first]);
    for (int k = first + 1; k < p && !common; ++k)
      common = (!sel || sel[k] != 0) && !IsMissing(xi[k]) && !IsMissing(xj[k]);
    if (common) continue;
    row[j] = kMissing<D>;
    ++marked;
  }
  return marked;
}

template <class X, class D>
int MarkUncommonPairsT(int n, int p, X** x, const int* sel, D** d) {
  bool anyMissing = false;
  for (int i = 0; i < n && !anyMissing; ++i)
    for (int k = 0; k < p && !anyMissing; ++k) anyMissing = (!sel || sel[k] != 0) && IsMissing(x[i][k]);
  if (!anyMissing) return 0;
  int marked = 0;
  for (int i = 0; i < n; ++i) marked += MarkUncommonRowT(n, p, x, sel, i, d[i]);
  return marked;
}

}  // namespace

// clang-format off
void EucliDist(int n, int p, float** x, float** d) { PairwiseT<false, true, Square>(n, p, x, d); }
void EucliDist(int n, int p, float** x, double** d) { PairwiseT<false, true, Square>(n, p, x, d); }
void EucliDist(int n, int p, double** x, double** d) { PairwiseT<false, true, Square>(n, p, x, d); }
void EucliDistMV(int n, int p, float** x, float** d) { PairwiseT<true, true, Square>(n, p, x, d); }
void EucliDistMV(int n, int p, float** x, double** d) { PairwiseT<true, true, Square>(n, p, x, d); }
void EucliDistMV(int n, int p, double** x, double** d) { PairwiseT<true, true, Square>(n, p, x, d); }
void EucliDistTransposed(int n, int p, float** xt, float** d) { EucliDistTransposedT(n, p, xt, d); }
void EucliDistTransposed(int n, int p, float** xt, double** d) { EucliDistTransposedT(n, p, xt, d); }
void EucliDistTransposedRow(int n, int p, float** xt, int i, float* row) { TransposedRowOf(n, p, xt, i, row); }
void EucliDistTransposedRow(int n, int p, float** xt, int i, double* row) { TransposedRowOf(n, p, xt, i, row); }
void EucliDistMVRow(int n, int p, float** x, int a, float* row) { EucliDistMVRowT(n, p, x, a, row); }
void EucliDistMVRow(int n, int p, float** x, int a, double* row) { EucliDistMVRowT(n, p, x, a, row); }
void EucliDistMVRow(int n, int p, double** x, int a, double* row) { EucliDistMVRowT(n, p, x, a, row); }
void EucliDistMVSelect(int n, int p, float** x, float** d, int* sel) { PairwiseT<true, true, Square>(n, p, x, d, sel); }
void EucliDistMVSelect(int n, int p, double** x, double** d, int* sel) { PairwiseT<true, true, Square>(n, p, x, d, sel); }
void EucliDistMVSelect(int n, int p, float** x, double** d, int* sel) { PairwiseT<true, true, Square>(n, p, x, d, sel); }
void EucliDistSq(int n, int p, float** x, float** d) { PairwiseT<false, false, Square>(n, p, x, d); }
void EucliDistSq(int n, int p, float** x, double** d) { PairwiseT<false, false, Square>(n, p, x, d); }
void EucliDistSq(int n, int p, double** x, double** d) { PairwiseT<false, false, Square>(n, p, x, d); }
void EucliDistSqNeighbours(int n, int p, float** x, double** d, int lag) { NeighboursT<Square>(n, p, x, d, lag); }

void AbsValFunction(int n, int p, float** x, float** d) { PairwiseT<false, false, Absolute>(n, p, x, d); }
void AbsValFunction(int n, int p, double** x, double** d) { PairwiseT<false, false, Absolute>(n, p, x, d); }
void AbsValFunction(int n, int p, float** x, double** d) { PairwiseT<false, false, Absolute>(n, p, x, d); }
void AbsValFunctionMV(int n, int p, float** x, float** d) { PairwiseT<true, false, Absolute>(n, p, x, d); }
void AbsValFunctionMV(int n, int p, float** x, double** d) { PairwiseT<true, false, Absolute>(n, p, x, d); }
void AbsValFunctionMV(int n, int p, double** x, float** d) { PairwiseT<true, false, Absolute>(n, p, x, d); }
void AbsValFunctionMV(int n, int p, double** x, double** d) { PairwiseT<true, false, Absolute>(n, p, x, d); }
void AbsValFunctionNeighbours(int n, int p, float** x, double** d, int lag) { NeighboursT<Absolute>(n, p, x, d, lag); }
void AbsValFunctionMV(int n, double* v, double** d) { AbsValVectorMVT(n, v, d); }
void AbsValFunctionMV(int n, float* v, double** d) { AbsValVectorMVT(n, v, d); }
void AbsValFunctionMV(int n, float* v, float** d) { AbsValVectorMVT(n, v, d); }

void BrayCurtis(int n, int p, float** x, float** d) { BrayCurtisT<false>(n, p, x, d); }
void BrayCurtisMV(int n, int p, float** x, float** d) { BrayCurtisT<true>(n, p, x, d); }
void BrayCurtisMV(int n, int p, float** x, double** d) { BrayCurtisT<true>(n, p, x, d); }
void BrayCurtisMV(int n, int p, double** x, double** d) { BrayCurtisT<true>(n, p, x, d); }

void CYD(int n, int p, float** x, float** d) { CYDT(n, p, x, d); }
void CYD(int n, int p, float** x, double** d) { CYDT(n, p, x, d); }
// clang-format on

int MarkPairsWithoutCommonVariable(int n, int p, float** x, const int* sel, double** d) {
  return MarkUncommonPairsT(n, p, x, sel, d);
}
int MarkPairsWithoutCommonVariable(int n, int p, double** x, const int* sel, double** d) {
  return MarkUncommonPairsT(n, p, x, sel, d);
}
int MarkPairsWithoutCommonVariable(int n, int p, float** x, const int* sel, float** d) {
  return MarkUncommonPairsT(n, p, x, sel, d);
}

int MarkRowWithoutCommonVariable(int n, int p, float** x, const int* sel, int a, double* row) {
  return MarkUncommonRowT(n, p, x, sel, a, row);
}
int MarkRowWithoutCommonVariable(int n, int p, double** x, const int* sel, int a, double* row) {
  return MarkUncommonRowT(n, p, x, sel, a, row);
}

int CopyDefinedPairs(int n, double** marked, double** from, double** to) {
  int count = 0;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      const bool missing = IsMissing(marked[i][j]);
      count += missing;
      to[i][j] = missing ? kMissing<double> : from[i][j];
    }
  return count;
}

// A null work matrix is allocated here, on the path that needs it only.
void ChordDistMV(int n, int p, double** x, double** d, double** work) {
  HandleEventInfoWhere("ChordDistMV");
  if (resemblance::HoldsMissing(n, p, x)) {
    ChordPairwise(n, p, x, d);
    return;
  }
  OwnedMatrix<double> own;
  if (!work) {
    own = OwnedMatrix<double>(n, p);
    work = own.get();
  }
  NormalizeRowsMV(n, p, x, work);
  EucliDistMV(n, p, work, d);
}

void ChordDistMV(int n, int p, double** x, double** d) { ChordDistMV(n, p, x, d, nullptr); }

double EucliDistSq2Vec(int n, float* x, float* y) { return PairSum<false, double>(n, x, y, nullptr, Square()); }
double EucliDistSq2Vec(int n, double* x, double* y) { return PairSum<false, double>(n, x, y, nullptr, Square()); }
double EucliDistSq2Vec(int n, float* x, double* y) {
  double s = 0;
  for (int k = 0; k < n; ++k) {
    const double t = x[k] - y[k];
    s += t * t;
  }
  return s;
}

double ChordDistSq2Vec(int n, float* x, float* y) { return ChordDistSq2VecT<false>(n, x, y); }
double ChordDistSq2Vec(int n, double* x, double* y) { return ChordDistSq2VecT<false>(n, x, y); }
double ChordDistSq2VecMV(int n, double* x, double* y) { return ChordDistSq2VecT<true>(n, x, y); }
double AbsValFunction2Vec(int n, float* x, float* y) { return PairSum<false, double>(n, x, y, nullptr, Absolute()); }
double AbsValFunction2VecD(int n, double* x, double* y) { return PairSum<false, double>(n, x, y, nullptr, Absolute()); }

// ---------------------------------------------------------------------------
// Prepared form.

namespace {

constexpr int kPairBlock = 2 * kDoubleLanes;

using SignLanes = long long __attribute__((vector_size(sizeof(DoubleLanes))));

// Each lane's term of a difference t, in place: its square (Euclidean), or
// its magnitude by clearing the sign bit as fabs does.
template <bool Euclidean>
[[gnu::always_inline]] inline void TermLanes(DoubleLanes& t) {
  if constexpr (Euclidean) {
    t = t * t;
  } else {
    constexpr long long kMagnitude = 0x7fffffffffffffffLL;
    const SignLanes magnitude = {kMagnitude, kMagnitude, kMagnitude, kMagnitude};
    t = reinterpret_cast<DoubleLanes>(reinterpret_cast<SignLanes>(t) & magnitude);
  }
}

// Row i of d (j > i) of complete rows: the columns (p x width, width a
// multiple of kPairBlock) hold x transposed, so that a block of pairs (i, j0
// .. j0 + 7) sums its terms side by side in two groups of lanes, each pair
// over k = 0 .. p - 1 as PairSum does. Blocks start at a multiple of the
// block size; the pairs j <= i they also cover are discarded.
// Squares (Euclidean) or absolute values. One row a call, and the roots in
// a pass of their own: inside the loops over every row and block they crowd
// the registers of the loop over the columns, whose invariant pointers then
// go to the stack.
template <bool Euclidean>
inline void PairRow(int i, int n, int p, const double* xi, double** columns, double* di) {
  di[i] = 0;
  for (int j0 = (i + 1) / kPairBlock * kPairBlock; j0 < n; j0 += kPairBlock) {
    DoubleLanes low = {0, 0, 0, 0}, high = {0, 0, 0, 0};
    for (int k = 0; k < p; ++k) {
      const double a = xi[k];
      DoubleLanes c0, c1;
      std::memcpy(&c0, columns[k] + j0, sizeof c0);
      std::memcpy(&c1, columns[k] + j0 + kDoubleLanes, sizeof c1);
      DoubleLanes t0 = a - c0, t1 = a - c1;
      TermLanes<Euclidean>(t0);
      TermLanes<Euclidean>(t1);
      low += t0;
      high += t1;
    }
    double acc[kPairBlock];
    std::memcpy(acc, &low, sizeof low);
    std::memcpy(acc + kDoubleLanes, &high, sizeof high);
    const int end = j0 + kPairBlock < n ? j0 + kPairBlock : n;
    for (int j = j0 > i + 1 ? j0 : i + 1; j < end; ++j) di[j] = acc[j - j0];
  }
  if constexpr (Euclidean)
    for (int j = i + 1; j < n; ++j) {
      const double s = di[j];
      di[j] = s > 0 ? std::sqrt(s) : 0.0;
    }
}

// The terms of a - c[0 .. 3] (TermLanes) into t.
template <bool Euclidean>
[[gnu::always_inline]] inline void TermsOf(double a, const double* c, DoubleLanes& t) {
  std::memcpy(&t, c, sizeof t);
  t = a - t;
  TermLanes<Euclidean>(t);
}

// v left as it is, behind a barrier that the compiler moves no arithmetic
// across (where it has one): a sum so passed is formed where the source
// forms it.
#if defined(__has_builtin)
#if __has_builtin(__builtin_assoc_barrier)
#define VELDRA_ASSOC_BARRIER 1
#endif
#endif
[[gnu::always_inline]] inline void Settle(DoubleLanes& v) {
#ifdef VELDRA_ASSOC_BARRIER
  v = __builtin_assoc_barrier(v);
#else
  (void)v;
#endif
}
#undef VELDRA_ASSOC_BARRIER

// The rows of a block of the fitted kernel: four groups of lanes.
constexpr int kFittedBlock = 4 * kDoubleLanes;

// The sums of PairRow's pairs (i, j0 .. j0 + 15) over few columns, P of
// them known when compiled (E's variables, T's traits), into to[0 .. 15]
// (their roots where Euclidean). `block` is the block of the panel that
// holds rows j0 .. j0 + 15 (RowDistances::PanelOffset): its P columns in
// turn, so that its values lie at fixed offsets from one pointer, and each
// value of row i is broadcast once for four groups of lanes. Each lane sums
// its pair's terms over k = 0 .. P - 1 as PairRow does, starting from the
// first term rather than from 0 plus it: the same value, as a square or a
// magnitude is +0, positive or NaN, and 0 + t is t for each. The sums pass
// a barrier after each column (Settle), which keeps the compiler from
// deferring a group's arithmetic to its roots while its loads stay where
// they are (the loaded values would then wait on the stack).
template <bool Euclidean, int P>
[[gnu::always_inline]] inline void FittedBlock(const double* xi, const double* block, double* to) {
  DoubleLanes s0, s1, s2, s3, t;
  TermsOf<Euclidean>(xi[0], block, s0);
  TermsOf<Euclidean>(xi[0], block + kDoubleLanes, s1);
  TermsOf<Euclidean>(xi[0], block + 2 * kDoubleLanes, s2);
  TermsOf<Euclidean>(xi[0], block + 3 * kDoubleLanes, s3);
#pragma GCC unroll 16
  for (int k = 1; k < P; ++k) {
    const double* c = block + k * kFittedBlock;
    TermsOf<Euclidean>(xi[k], c, t);
    s0 += t;
    Settle(s0);
    TermsOf<Euclidean>(xi[k], c + kDoubleLanes, t);
    s1 += t;
    Settle(s1);
    TermsOf<Euclidean>(xi[k], c + 2 * kDoubleLanes, t);
    s2 += t;
    Settle(s2);
    TermsOf<Euclidean>(xi[k], c + 3 * kDoubleLanes, t);
    s3 += t;
    Settle(s3);
  }
  if constexpr (Euclidean) {
    RootsOf(s0, to);
    RootsOf(s1, to + kDoubleLanes);
    RootsOf(s2, to + 2 * kDoubleLanes);
    RootsOf(s3, to + 3 * kDoubleLanes);
  } else {
    std::memcpy(to, &s0, sizeof s0);
    std::memcpy(to + kDoubleLanes, &s1, sizeof s1);
    std::memcpy(to + 2 * kDoubleLanes, &s2, sizeof s2);
    std::memcpy(to + 3 * kDoubleLanes, &s3, sizeof s3);
  }
}

// The pairs j > i, j < n of the block of pairs (i, j0 ..) formed in `part`,
// into the row (the first block of a row and the last).
[[gnu::noinline]] void EdgeOfRow(int i, int n, int j0, const double* part, double* di) {
  for (int j = std::max(j0, i + 1); j < std::min(j0 + kFittedBlock, n); ++j) di[j] = part[j - j0];
}

// PairRow over few columns from the panel (x in blocks of kFittedBlock
// rows): the blocks that lie within i + 1 .. n - 1 straight into d, the one
// that reaches left of i + 1 and the one that reaches past n - 1 through a
// block of the row's own.
template <bool Euclidean, int P>
[[gnu::always_inline]] inline void FittedPairRow(int i, int n, const double* xi, const double* panel, double* di) {
  di[i] = 0;
  const int end = n / kFittedBlock * kFittedBlock;  // the blocks before it end by n
  for (int j0 = (i + 1) / kFittedBlock * kFittedBlock; j0 < n; j0 += kFittedBlock) {
    const bool within = j0 > i && j0 < end;
    double part[kFittedBlock];
    FittedBlock<Euclidean, P>(xi, panel + static_cast<std::size_t>(j0) * P, within ? di + j0 : part);
    if (!within) EdgeOfRow(i, n, j0, part, di);
  }
}

// FittedPairRow for the p given (1 .. RowDistances::kFewColumns).
template <bool Euclidean, int... P>
[[gnu::always_inline]] inline void FittedPairRowOf(std::integer_sequence<int, P...>, int i, int n, int p,
                                                   const double* xi, const double* panel, double* di) {
  (void)((p == P + 1 && (FittedPairRow<Euclidean, P + 1>(i, n, xi, panel, di), true)) || ...);
}

using FewColumns = std::make_integer_sequence<int, RowDistances::kFewColumns>;

[[gnu::noinline]] VELDRA_VECTOR_KERNEL void SquarePairRow(int i, int n, int p, const double* xi, double** columns,
                                                          double* di) {
  PairRow<true>(i, n, p, xi, columns, di);
}

[[gnu::noinline]] VELDRA_VECTOR_KERNEL void AbsolutePairRow(int i, int n, int p, const double* xi, double** columns,
                                                            double* di) {
  PairRow<false>(i, n, p, xi, columns, di);
}

[[gnu::noinline]] VELDRA_VECTOR_KERNEL void FittedSquareRow(int i, int n, int p, const double* xi,
                                                            const double* panel, double* di) {
  FittedPairRowOf<true>(FewColumns(), i, n, p, xi, panel, di);
}

[[gnu::noinline]] VELDRA_VECTOR_KERNEL void FittedAbsoluteRow(int i, int n, int p, const double* xi,
                                                              const double* panel, double* di) {
  FittedPairRowOf<false>(FewColumns(), i, n, p, xi, panel, di);
}

}  // namespace

std::size_t RowDistances::PanelOffset(int j, int k) const {
  return (static_cast<std::size_t>(j / kFittedBlock) * static_cast<std::size_t>(p_) + static_cast<std::size_t>(k)) *
             kFittedBlock +
         static_cast<std::size_t>(j % kFittedBlock);
}

void RowDistances::Rows(bool euclidean, double** x, double** d) const {
  for (int i = 0; i < n_; ++i) Row(euclidean, x[i], i, d[i]);
}

void RowDistances::Row(bool euclidean, const double* xi, int i, double* row) const {
  if (fitted_) {
    if (euclidean) FittedSquareRow(i, n_, p_, xi, panel_.data(), row);
    else FittedAbsoluteRow(i, n_, p_, xi, panel_.data(), row);
  } else {
    if (euclidean) SquarePairRow(i, n_, p_, xi, columns_.get(), row);
    else AbsolutePairRow(i, n_, p_, xi, columns_.get(), row);
  }
}

RowDistances::RowDistances(int n, int p, bool mayHoldMissing)
    : n_(n > 0 ? n : 0),
      p_(p > 0 ? p : 0),
      mayHoldMissing_(mayHoldMissing),
      fitted_(p_ >= 1 && p_ <= kFewColumns) {
  const int block = fitted_ ? kFittedBlock : kPairBlock;
  const int width = (n_ + block - 1) / block * block;
  if (fitted_) panel_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(p_), 0.0);
  else columns_ = OwnedMatrix<double>(p_, width);
}

bool RowDistances::Complete(double** x) const { return !mayHoldMissing_ || !resemblance::HoldsMissing(n_, p_, x); }

void RowDistances::Columns(double** x) {
  if (fitted_) {
    for (int i = 0; i < n_; ++i)
      for (int k = 0; k < p_; ++k) panel_[PanelOffset(i, k)] = x[i][k];
    return;
  }
  for (int i = 0; i < n_; ++i)
    for (int k = 0; k < p_; ++k) columns_[k][i] = x[i][k];
}

void RowDistances::Euclidean(double** x, double** d) {
  if (!Complete(x)) return EucliDistMV(n_, p_, x, d);
  Columns(x);
  Rows(true, x, d);
}

void RowDistances::TakeRows(double** x) {
  x_ = x;
  Columns(x);
}

void RowDistances::EuclideanRow(int a, double* row) const { Row(true, x_[a], a, row); }

void RowDistances::CityBlock(double** x, double** d) {
  if (!Complete(x)) return AbsValFunctionMV(n_, p_, x, d);
  Columns(x);
  Rows(false, x, d);
}

void RowDistances::Chord(double** x, double** d) {
  if (!Complete(x)) return ChordDistMV(n_, p_, x, d);
  if (normalised_.rows() != n_) normalised_ = OwnedMatrix<double>(n_, p_);
  NormalizeRowsMV(n_, p_, x, normalised_.get());
  Columns(normalised_.get());
  Rows(true, normalised_.get(), d);
}

// ---------------------------------------------------------------------------
// Subsets of columns with shared leading runs.

namespace {

// The running sums of the pairs over one more column without -999 (c its n
// values): to[q] = from[q] + term(c[i] - c[j]) for the pairs (i, j), j > i,
// in the order of the upper triangle's rows, each term in X and summed in
// double. One kernel per element type and term, each in its AVX2 and
// default builds (the same bits).
template <class X, class Term>
[[gnu::always_inline]] inline void AddColumnTerms(int n, const X* c, const double* from, double* to) {
  int q = 0;
  for (int i = 0; i < n; ++i) {
    const X a = c[i];
    const X* b = c + i + 1;
    const int row = n - i - 1;
    for (int t = 0; t < row; ++t) {
      const X term = Term()(static_cast<X>(a - b[t]));
      to[q + t] = from[q + t] + term;
    }
    q += row;
  }
}

VELDRA_VECTOR_KERNEL void AddColumnSquaresF(int n, const float* c, const double* from, double* to) {
  AddColumnTerms<float, Square>(n, c, from, to);
}
VELDRA_VECTOR_KERNEL void AddColumnSquaresD(int n, const double* c, const double* from, double* to) {
  AddColumnTerms<double, Square>(n, c, from, to);
}
VELDRA_VECTOR_KERNEL void AddColumnMagnitudesF(int n, const float* c, const double* from, double* to) {
  AddColumnTerms<float, Absolute>(n, c, from, to);
}
VELDRA_VECTOR_KERNEL void AddColumnMagnitudesD(int n, const double* c, const double* from, double* to) {
  AddColumnTerms<double, Absolute>(n, c, from, to);
}

template <class Term, class X>
void AddColumn(int n, const X* c, const double* from, double* to) {
  constexpr bool squares = std::is_same_v<Term, Square>;
  if constexpr (std::is_same_v<X, float>) {
    if constexpr (squares) AddColumnSquaresF(n, c, from, to);
    else AddColumnMagnitudesF(n, c, from, to);
  } else {
    if constexpr (squares) AddColumnSquaresD(n, c, from, to);
    else AddColumnMagnitudesD(n, c, from, to);
  }
}

}  // namespace

template <class X>
SubsetRowDistances<X>::SubsetRowDistances(int n, int p, X** x)
    : n_(n > 0 ? n : 0),
      p_(p > 0 ? p : 0),
      pairs_(n_ * (n_ - 1) / 2 > 0 ? n_ * (n_ - 1) / 2 : 1),
      columns_(std::max(p_, 1), std::max(n_, 1)),
      leading_(static_cast<std::size_t>(p_) + 1, -1),
      holdsMissing_(static_cast<std::size_t>(p_) + 1, 0) {
  for (int k = 0; k < p_; ++k)
    for (int i = 0; i < n_; ++i) {
      columns_[k][i] = x[i][k];
      if (IsMissing(x[i][k])) holdsMissing_[static_cast<std::size_t>(k)] = 1;
    }
}

template <class X>
template <class Term>
void SubsetRowDistances<X>::Extend(const int* cols, int count, int family) {
  if (sums_.rows() == 0) sums_ = OwnedMatrix<double>(p_ + 1, pairs_);  // zero-filled: row 0 holds the empty sums
  if (family != family_) kept_ = 0;
  family_ = family;
  int s = 0;
  while (s < kept_ && s < count && leading_[s] == cols[s]) ++s;
  for (; s < count; ++s) {
    const X* c = columns_[cols[s]];
    const double* before = sums_[s];
    double* after = sums_[s + 1];
    int q = 0;
    if (!holdsMissing_[static_cast<std::size_t>(cols[s])]) {
      // No -999 in the column: every term is added, without a test.
      AddColumn<Term>(n_, c, before, after);
      leading_[s] = cols[s];
      continue;
    }
    for (int i = 0; i < n_; ++i) {
      const X a = c[i];
      const bool aMissing = IsMissing(a);
      for (int j = i + 1; j < n_; ++j, ++q) {
        const X b = c[j];
        if (aMissing || IsMissing(b)) {
          after[q] = before[q];
        } else {
          const X t = Term()(static_cast<X>(a - b));
          after[q] = before[q] + t;
        }
      }
    }
    leading_[s] = cols[s];
  }
  kept_ = count;
}

template <class X>
void SubsetRowDistances<X>::Euclidean(const int* cols, int count, double** d) {
  Extend<Square>(cols, count, 1);
  const double* sum = sums_[count];
  for (int i = 0, q = 0; i < n_; ++i) {
    d[i][i] = 0;
    for (int j = i + 1; j < n_; ++j, ++q) d[i][j] = sum[q] > 0 ? std::sqrt(sum[q]) : 0.0;
  }
}

template <class X>
void SubsetRowDistances<X>::CityBlock(const int* cols, int count, double** d) {
  Extend<Absolute>(cols, count, 2);
  const double* sum = sums_[count];
  for (int i = 0, q = 0; i < n_; ++i) {
    d[i][i] = 0;
    for (int j = i + 1; j < n_; ++j, ++q) d[i][j] = sum[q];
  }
}

// Each pair's sum from 0 over the columns in order, as the running sums form
// it one column at a time.
template <class X>
template <class Term>
void SubsetRowDistances<X>::SumRow(const int* cols, int count, int a, double* row) const {
  for (int b = a + 1; b < n_; ++b) row[b] = 0;
  for (int s = 0; s < count; ++s) {
    const X* c = columns_[cols[s]];
    const X x = c[a];
    if (!holdsMissing_[static_cast<std::size_t>(cols[s])]) {
      for (int b = a + 1; b < n_; ++b) {
        const X term = Term()(static_cast<X>(x - c[b]));
        row[b] = row[b] + term;
      }
      continue;
    }
    if (IsMissing(x)) continue;
    for (int b = a + 1; b < n_; ++b) {
      if (IsMissing(c[b])) continue;
      const X term = Term()(static_cast<X>(x - c[b]));
      row[b] = row[b] + term;
    }
  }
}

template <class X>
void SubsetRowDistances<X>::EuclideanRow(const int* cols, int count, int a, double* row) const {
  SumRow<Square>(cols, count, a, row);
  for (int b = a + 1; b < n_; ++b) row[b] = row[b] > 0 ? std::sqrt(row[b]) : 0.0;
}

template <class X>
void SubsetRowDistances<X>::CityBlockRow(const int* cols, int count, int a, double* row) const {
  SumRow<Absolute>(cols, count, a, row);
}

template class SubsetRowDistances<float>;
template class SubsetRowDistances<double>;
