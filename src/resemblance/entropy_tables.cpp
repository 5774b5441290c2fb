// Entropies of contingency tables. One range template over the missing-value
// rule, the table type, the output precision and the order type; the
// single-order forms run it over a one-order range.
#include "resemblance/entropy_tables.hpp"

#include <cmath>
#include <limits>

#include "base/arrays.hpp"
#include "numeric/missing.hpp"
#include "numeric/work_storage.hpp"

using resemblance::IsMissing;
using resemblance::MakeWork;

namespace {

// Counts the orders a0, a0 + step, ... that stay <= a1. It steps in AT exactly as EntropyRangeT
// does, so the count matches the entries written. Example: a0 = 0, a1 = 1, step = 0.5 visits 0,
// 0.5 and 1, then 1.5 exceeds a1, giving 3.
template <class AT>
int OrderCount(AT a0, AT a1, AT step) {
  // The negated comparison also returns 0 when either bound is NaN.
  if (!(a0 <= a1)) return 0;
  // A zero, negative or NaN step cannot advance, so only the single order a0 == a1 can be counted.
  if (!(step > 0)) return a0 == a1 ? 1 : 0;
  int count = 0;
  AT a = a0;
  while (a <= a1) {
    ++count;
    const AT next = static_cast<AT>(a + step);
    // Stops once adding step no longer raises the value (a step lost to rounding at a large a, or
    // an infinite a), and at the kMaxEntropyOrders cap, so the loop always ends.
    if (!(next > a) || count == kMaxEntropyOrders) break;
    a = next;
  }
  return count;
}

// Whether a cell takes part in the totals.
template <bool MV, class TT>
bool Counted(TT v) {
  // Without MV every cell counts, -999 included.
  return !(MV && IsMissing(v));
}

// Totals of the table in OT: returns S, writes the row and column totals.
template <bool MV, class OT, class TT>
OT Totals(int n, int p, TT** T, double* rows, double* cols) {
  // S and each row total are summed in OT. Rows and cols are double storage, but each column total
  // is rounded back through OT after every addition, so float outputs see float sums.
  OT S = 0;
  for (int j = 0; j < p; ++j) cols[j] = 0;
  for (int i = 0; i < n; ++i) {
    OT r = 0;
    for (int j = 0; j < p; ++j) {
      if (!Counted<MV>(T[i][j])) continue;
      const OT v = static_cast<OT>(T[i][j]);
      r += v;
      cols[j] = static_cast<OT>(static_cast<OT>(cols[j]) + v);
    }
    rows[i] = r;
    S += r;
  }
  return S;
}

// sum of v^alpha, or of v ln v at order 1, folded into the entropy.
template <class OT>
struct RenyiSum {
  // The order in the output precision, used as the exponent of each share.
  OT alpha;
  // Set by EntropyRangeT when the order equals 1 exactly; selects the v ln v terms.
  bool shannon;
  OT sum = 0;
  void Add(OT v) {
    // Zero, negative and NaN shares add nothing, so empty cells and the negative shares of -999
    // cells drop out.
    if (!(v > 0)) return;
    sum += shannon ? static_cast<OT>(v * std::log(v)) : static_cast<OT>(std::pow(v, alpha));
  }
  OT Value() const {
    // Shannon form: the v ln v terms are not positive for shares up to 1, and their magnitude is
    // the entropy. Example: shares 0.5 and 0.5 sum to -0.693, returned as 0.693 = ln 2.
    if (shannon) return std::fabs(sum);
    if (sum == 0) return kNaNOf<OT>;
    // Example at alpha 2 with shares 0.5 and 0.5: the sum is 0.5, and ln 0.5 / (1 - 2) = 0.693,
    // the same ln 2 as the Shannon form.
    return static_cast<OT>(std::log(sum) / (OT(1) - alpha));
  }
};

// Fills Hj, Hc and Hr for each order of the range and returns the count. w receives the margins,
// which are turned into shares in place before the orders are run. With a count of 0 nothing is
// written and the table is not read.
template <bool MV, class OT, class TT, class AT>
int EntropyRangeT(int n, int p, TT** T, OT* Hj, OT* Hc, OT* Hr, AT a0, AT a1, AT step, entropy_tables::Margins w) {
  const int count = OrderCount(a0, a1, step);
  if (count == 0) return 0;
  const OT S = Totals<MV, OT>(n, p, T, w.rows, w.cols);
  // A zero, negative or NaN total leaves no shares to form, so every requested entry is NaN.
  if (!(S > 0)) {
    for (int m = 0; m < count; ++m) Hj[m] = Hc[m] = Hr[m] = kNaNOf<OT>;
    return count;
  }
  // The margins are divided once and reused at every order, while joint shares are divided again
  // per cell inside the loop.
  for (int i = 0; i < n; ++i) w.rows[i] = static_cast<OT>(static_cast<OT>(w.rows[i]) / S);
  for (int j = 0; j < p; ++j) w.cols[j] = static_cast<OT>(static_cast<OT>(w.cols[j]) / S);
  AT a = a0;
  // a advances by the same cast addition as OrderCount, so the m-th order here is the m-th order
  // counted there.
  for (int m = 0; m < count; ++m, a = static_cast<AT>(a + step)) {
    // Exact equality: an order that reaches 1 only approximately after repeated steps uses the
    // Rényi form.
    const bool shannon = a == AT(1);
    const OT alpha = static_cast<OT>(a);
    RenyiSum<OT> joint{alpha, shannon}, rows{alpha, shannon}, cols{alpha, shannon};
    // Joint shares come from the cells that pass the same Counted test as Totals, so they agree
    // with the margins.
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < p; ++j)
        if (Counted<MV>(T[i][j])) joint.Add(static_cast<OT>(static_cast<OT>(T[i][j]) / S));
    for (int i = 0; i < n; ++i) rows.Add(static_cast<OT>(w.rows[i]));
    for (int j = 0; j < p; ++j) cols.Add(static_cast<OT>(w.cols[j]));
    Hj[m] = joint.Value();
    Hr[m] = rows.Value();
    Hc[m] = cols.Value();
  }
  return count;
}

// I, d and coh from the entropies of one order.
template <class OT>
void Rajski(OT hj, OT hc, OT hr, OT* I, OT* d, OT* coh) {
  // Mutual information at one order. Example: a 2x2 table with all weight on the diagonal has hr =
  // hc = hj = ln 2, so I = ln 2, d = 0 and coh = 1. A uniform 2x2 table has hj = 2 ln 2, so I = 0,
  // d = 1 and coh = 0.
  const OT info = hr + hc - hj;
  if (info < 0) {
    *I = 0;
    *d = 1;
    *coh = 0;
    return;
  }
  *I = info;
  // A zero joint entropy would be a divisor, so d and coh become NaN instead.
  if (hj == 0) {
    *d = *coh = kNaNOf<OT>;
    return;
  }
  *d = 1 - info / hj;
  *coh = std::sqrt(1 - *d * *d);
}

template <bool MV, class OT, class TT, class AT>
int RangeMutualT(int n, int p, TT** T, OT* Hj, OT* Hc, OT* Hr, OT* I, OT* d, OT* coh, AT a0, AT a1, AT step,
                 entropy_tables::Margins w) {
  // I, d and coh are written only for the count orders that EntropyRangeT filled.
  const int count = EntropyRangeT<MV>(n, p, T, Hj, Hc, Hr, a0, a1, step, w);
  for (int m = 0; m < count; ++m) Rajski(Hj[m], Hc[m], Hr[m], &I[m], &d[m], &coh[m]);
  return count;
}

// The public range members on work storage of their own.
template <bool MV, class OT, class TT, class AT>
int Range(int n, int p, TT** T, OT* Hj, OT* Hc, OT* Hr, AT a0, AT a1, AT step) {
  // Margin storage sized to the table lives only for this call; the caller never sees the margins.
  auto rows = MakeWork<double>(n), cols = MakeWork<double>(p);
  return EntropyRangeT<MV>(n, p, T, Hj, Hc, Hr, a0, a1, step, {rows.get(), cols.get()});
}

template <bool MV, class OT, class TT, class AT>
int RangeMutual(int n, int p, TT** T, OT* Hj, OT* Hc, OT* Hr, OT* I, OT* d, OT* coh, AT a0, AT a1, AT step) {
  auto rows = MakeWork<double>(n), cols = MakeWork<double>(p);
  return RangeMutualT<MV>(n, p, T, Hj, Hc, Hr, I, d, coh, a0, a1, step, {rows.get(), cols.get()});
}

// All six values at one order.
template <class OT>
struct OneOrder {
  // The NaN defaults are what the single-order members return for a NaN order, because the range
  // then holds no order and nothing is written.
  OT hj = kNaNOf<OT>, hc = kNaNOf<OT>, hr = kNaNOf<OT>, I = kNaNOf<OT>, d = kNaNOf<OT>, coh = kNaNOf<OT>;
};

template <bool MV, class OT, class TT, class AT>
OneOrder<OT> AtOrder(int n, int p, TT** T, AT alpha, entropy_tables::Margins w) {
  OneOrder<OT> o;
  // A one-order range: a0 = a1 = alpha with step 1 counts exactly one order for any alpha that is
  // not NaN.
  RangeMutualT<MV>(n, p, T, &o.hj, &o.hc, &o.hr, &o.I, &o.d, &o.coh, alpha, alpha, AT(1), w);
  return o;
}

template <bool MV, class OT, class TT, class AT>
OneOrder<OT> AtOrder(int n, int p, TT** T, AT alpha) {
  auto rows = MakeWork<double>(n), cols = MakeWork<double>(p);
  return AtOrder<MV, OT>(n, p, T, alpha, {rows.get(), cols.get()});
}

// Result of a divergence sum: the sum at order 1, ln(sum) / (alpha - 1)
// otherwise (NaN for a zero sum).
double DivergenceValue(double sum, double alpha) {
  // At order 1 the sum of pi ln(pi / e) is itself the result. The divisor below is alpha - 1, the
  // opposite sign to the entropy form in RenyiSum.
  if (alpha == 1) return sum;
  if (sum == 0) return kNaNOf<double>;
  return std::log(sum) / (alpha - 1);
}

// A table with a side below 1 gives 0 for the Shannon form and NaN at other orders.
double EmptyTableValue(double alpha) { return alpha == 1 ? 0.0 : kNaNOf<double>; }

// pi^alpha / e^(alpha - 1), or pi ln(pi / e) at order 1.
double DivergenceTerm(double pi, double e, double alpha) {
  // Example at alpha 2 for a cell with pi = e = 0.25: 0.0625 / 0.25 = 0.25. Four such cells sum to
  // 1, and ln 1 gives 0.
  return alpha == 1 ? pi * std::log(pi / e) : std::pow(pi, alpha) / std::pow(e, alpha - 1);
}

// Three-way margins in double: S, one-way and two-way totals over the
// counted cells.
template <class TT>
double CubeTotals(int n, int p, int q, TT*** T, entropy_tables::CubeMargins w) {
  // Every margin is zeroed first, since a caller's workspace may hold earlier values.
  for (int i = 0; i < n; ++i) w.a[i] = 0;
  for (int j = 0; j < p; ++j) w.b[j] = 0;
  for (int k = 0; k < q; ++k) w.c[k] = 0;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < p; ++j) w.ab[i][j] = 0;
    for (int k = 0; k < q; ++k) w.ac[i][k] = 0;
  }
  for (int j = 0; j < p; ++j)
    for (int k = 0; k < q; ++k) w.bc[j][k] = 0;
  double S = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < p; ++j)
      for (int k = 0; k < q; ++k) {
        const TT v = T[i][j][k];
        // Missing cells are always skipped here; no three-way member counts -999 as a value.
        if (IsMissing(v)) continue;
        S += v;
        w.a[i] += v;
        w.b[j] += v;
        w.c[k] += v;
        w.ab[i][j] += v;
        w.ac[i][k] += v;
        w.bc[j][k] += v;
      }
  return S;
}

// Sum over the present cells with a positive share of the divergence term
// against expected(i, j, k), accumulated in Acc.
template <class Acc, class TT, class Expected>
double CubeDivergence(int n, int p, int q, TT*** T, double S, double alpha, Expected expected) {
  // Acc sets the accumulation precision: with float each added term is rounded to float, with
  // double it is not.
  Acc sum = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < p; ++j)
      for (int k = 0; k < q; ++k) {
        const TT v = T[i][j][k];
        if (IsMissing(v)) continue;
        const double pi = v / S;
        // Zero shares contribute nothing and are skipped, which also keeps ln 0 out of the terms.
        if (!(pi > 0)) continue;
        sum += static_cast<Acc>(DivergenceTerm(pi, expected(i, j, k), alpha));
      }
  return DivergenceValue(sum, alpha);
}

// Owns the margin storage for one cube. View hands out raw pointers that are valid only while this
// object lives.
struct CubeWork {
  resemblance::WorkVector<double> a, b, c;
  OwnedMatrix<double> ab, ac, bc;
  CubeWork(int n, int p, int q)
      : a(MakeWork<double>(n)), b(MakeWork<double>(p)), c(MakeWork<double>(q)), ab(n, p), ac(n, q), bc(p, q) {}
  entropy_tables::CubeMargins View() { return {a.get(), b.get(), c.get(), ab.get(), ac.get(), bc.get()}; }
};

template <class TT>
double ThreeWayInteractionT(int n, int p, int q, TT*** T, double alpha) {
  // Checked before CubeWork is built, so no storage is made for an empty table.
  if (n < 1 || p < 1 || q < 1) return EmptyTableValue(alpha);
  CubeWork work(n, p, q);
  const auto w = work.View();
  const double S = CubeTotals(n, p, q, T, w);
  if (!(S > 0)) return kNaNOf<double>;
  // The expected share is a_i b_j c_k, each margin divided by S: the product for fully independent
  // dimensions.
  return CubeDivergence<double>(n, p, q, T, S, alpha,
                                [&](int i, int j, int k) { return (w.a[i] / S) * (w.b[j] / S) * (w.c[k] / S); });
}

}  // namespace

namespace entropy_tables {

template <bool MV, class OT, class TT, class AT>
OT Coherence(int n, int p, TT** T, AT alpha, Margins work) {
  // Runs one order through AtOrder on the caller's margins, which hold shares afterwards, and
  // returns only coh.
  return AtOrder<MV, OT>(n, p, T, alpha, work).coh;
}

template <bool MV, class TT>
double Mutual(int n, int p, TT** T, double alpha, Margins w) {
  if (n < 1 || p < 1) return EmptyTableValue(alpha);
  // Unlike EntropyRangeT, this keeps the margins as raw totals and divides them by S on the fly.
  const double S = Totals<MV, double>(n, p, T, w.rows, w.cols);
  if (!(S > 0)) return kNaNOf<double>;
  double sum = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < p; ++j) {
      if (!Counted<MV>(T[i][j])) continue;
      const double pi = T[i][j] / S;
      if (!(pi > 0)) continue;
      // The expected share under independence is the row share times the column share. Example: a
      // 2x2 table of equal counts gives pi = 0.25 and e = 0.5 x 0.5 = 0.25 in every cell, so the
      // order-1 sum is 0.
      sum += DivergenceTerm(pi, (w.rows[i] / S) * (w.cols[j] / S), alpha);
    }
  return DivergenceValue(sum, alpha);
}

template <class Acc, class TT>
double Mutual3D(int n, int p, int q, TT*** T, double alpha, CubeMargins w) {
  if (n < 1 || p < 1 || q < 1) return EmptyTableValue(alpha);
  const double S = CubeTotals(n, p, q, T, w);
  if (!(S > 0)) return kNaNOf<double>;
  // The expected value is formed from the raw counted totals of the margins, as the header formula
  // states.
  return CubeDivergence<Acc>(n, p, q, T, S, alpha, [&](int i, int j, int k) {
    return w.ab[i][j] * w.ac[i][k] * w.bc[j][k] / (w.a[i] * w.b[j] * w.c[k]);
  });
}

// Explicit instantiations: these are the only combinations of the entropy_tables templates that
// other files can use through the header.
template float Coherence<true, float, float, float>(int, int, float**, float, Margins);
template double Coherence<true, double, float, float>(int, int, float**, float, Margins);
template double Coherence<true, double, double, double>(int, int, double**, double, Margins);
template float Coherence<false, float, float, float>(int, int, float**, float, Margins);
template double Coherence<false, double, float, float>(int, int, float**, float, Margins);
template double Mutual<false, float>(int, int, float**, double, Margins);
template double Mutual<true, float>(int, int, float**, double, Margins);
template double Mutual<true, double>(int, int, double**, double, Margins);
template double Mutual3D<float, float>(int, int, int, float***, double, CubeMargins);
template double Mutual3D<double, double>(int, int, int, double***, double, CubeMargins);

}  // namespace entropy_tables

// Counts the orders that the range members will write for the same bounds and order type.
int EntropyOrders(float a0, float a1, float step) { return OrderCount(a0, a1, step); }
int EntropyOrders(double a0, double a1, double step) { return OrderCount(a0, a1, step); }

int Entropy(int n, int p, float** T, float* Hj, float* Hc, float* Hr, float a0, float a1, float step) {
  return Range<false>(n, p, T, Hj, Hc, Hr, a0, a1, step);
}
// Double outputs with float orders: totals and sums are kept in double, while the orders are still
// stepped and compared in float.
int Entropy(int n, int p, float** T, double* Hj, double* Hc, double* Hr, float a0, float a1, float step) {
  return Range<false>(n, p, T, Hj, Hc, Hr, a0, a1, step);
}
int EntropyMV(int n, int p, float** T, float* Hj, float* Hc, float* Hr, float a0, float a1, float step) {
  return Range<true>(n, p, T, Hj, Hc, Hr, a0, a1, step);
}
int EntropyMV(int n, int p, float** T, double* Hj, double* Hc, double* Hr, float a0, float a1, float step) {
  return Range<true>(n, p, T, Hj, Hc, Hr, a0, a1, step);
}
int EntropyMV(int n, int p, double** T, double* Hj, double* Hc, double* Hr, double a0, double a1, double step) {
  return Range<true>(n, p, T, Hj, Hc, Hr, a0, a1, step);
}

int Entropy_(int n, int p, float** T, float* Hj, float* Hc, float* Hr, float* I, float* d, float* coh, float a0,
             float a1, float step) {
  return RangeMutual<false>(n, p, T, Hj, Hc, Hr, I, d, coh, a0, a1, step);
}
int Entropy_(int n, int p, float** T, double* Hj, double* Hc, double* Hr, double* I, double* d, double* coh,
             float a0, float a1, float step) {
  return RangeMutual<false>(n, p, T, Hj, Hc, Hr, I, d, coh, a0, a1, step);
}
int Entropy_MV(int n, int p, float** T, float* Hj, float* Hc, float* Hr, float* I, float* d, float* coh, float a0,
               float a1, float step) {
  return RangeMutual<true>(n, p, T, Hj, Hc, Hr, I, d, coh, a0, a1, step);
}
int Entropy_MV(int n, int p, float** T, double* Hj, double* Hc, double* Hr, double* I, double* d, double* coh,
               float a0, float a1, float step) {
  return RangeMutual<true>(n, p, T, Hj, Hc, Hr, I, d, coh, a0, a1, step);
}
int Entropy_MV(int n, int p, double** T, double* Hj, double* Hc, double* Hr, double* I, double* d, double* coh,
               double a0, double a1, double step) {
  return RangeMutual<true>(n, p, T, Hj, Hc, Hr, I, d, coh, a0, a1, step);
}

float CoheCoef(int n, int p, float** T, float alpha) { return AtOrder<false, float>(n, p, T, alpha).coh; }
double CoheCoef(int n, int p, float** T, double alpha) {
  // The double order is narrowed to float before the run, so orders are matched in float. For
  // example, 1.0 still selects the Shannon form.
  return AtOrder<false, double>(n, p, T, static_cast<float>(alpha)).coh;
}
float CoheCoefMV(int n, int p, float** T, float alpha) { return AtOrder<true, float>(n, p, T, alpha).coh; }
double CoheCoefMV(int n, int p, float** T, double alpha) {
  return AtOrder<true, double>(n, p, T, static_cast<float>(alpha)).coh;
}
double CoheCoefMV(int n, int p, double** T, double alpha) { return AtOrder<true, double>(n, p, T, alpha).coh; }

double EntropyRows(int n, int p, float** T, double alpha) {
  // Float tables take the non-MV path, so -999 counts as a value; the double-table form below
  // leaves -999 cells out.
  return AtOrder<false, double>(n, p, T, static_cast<float>(alpha)).hr;
}
double EntropyRows(int n, int p, double** T, double alpha) { return AtOrder<true, double>(n, p, T, alpha).hr; }
double EntropyCols(int n, int p, float** T, double alpha) {
  return AtOrder<false, double>(n, p, T, static_cast<float>(alpha)).hc;
}
double EntropyCols(int n, int p, double** T, double alpha) { return AtOrder<true, double>(n, p, T, alpha).hc; }

namespace {
template <bool MV, class TT>
double MutualOwnWork(int n, int p, TT** T, double alpha) {
  // The margins are allocated per call and released at return.
  auto rows = MakeWork<double>(n), cols = MakeWork<double>(p);
  return entropy_tables::Mutual<MV>(n, p, T, alpha, {rows.get(), cols.get()});
}
template <class Acc, class TT>
double Mutual3DOwnWork(int n, int p, int q, TT*** T, double alpha) {
  // Checked before CubeWork is allocated; Mutual3D repeats the same check.
  if (n < 1 || p < 1 || q < 1) return EmptyTableValue(alpha);
  CubeWork work(n, p, q);
  return entropy_tables::Mutual3D<Acc>(n, p, q, T, alpha, work.View());
}
}  // namespace

// The float order is widened to double exactly, so 1.0f still matches order 1.
double MutualEntropy(int n, int p, float** T, float alpha) { return MutualOwnWork<false>(n, p, T, alpha); }
double MutualEntropyMV(int n, int p, float** T, float alpha) { return MutualOwnWork<true>(n, p, T, alpha); }
double MutualEntropyMV(int n, int p, double** T, double alpha) { return MutualOwnWork<true>(n, p, T, alpha); }

double MutualEntropy3D_MV(int n, int p, int q, float*** T, float alpha) {
  // Acc is float here, so the divergence terms are summed in float before the logarithm.
  return Mutual3DOwnWork<float>(n, p, q, T, alpha);
}
double MutualEntropy3D_MV(int n, int p, int q, double*** T, double alpha) {
  return Mutual3DOwnWork<double>(n, p, q, T, alpha);
}
double ThreeWayInteraction_MV(int n, int p, int q, float*** T, float alpha) {
  // Float tables only. Totals, expected shares and the sum are kept in double.
  return ThreeWayInteractionT(n, p, q, T, alpha);
}
