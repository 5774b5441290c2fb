// Information measures. The divergence members come from one template over
// the element types, the missing-value rule and the accumulator of the two
// sums.
#include "resemblance/information.hpp"

#include <cmath>

#include "base/progress.hpp"
#include "numeric/totals.hpp"
#include "numeric/missing.hpp"
#include "numeric/work_storage.hpp"

using resemblance::IsMissing;

namespace {

// x ln(2x / (x + y)) when x > 0, else 0.
double Term(double x, double y) { return x > 0 ? x * std::log(2 * x / (x + y)) : 0.0; }

// Both one-sided sums of a row pair are kept in Acc, each term formed in double; with MV a column
// where either cell is -999 adds to neither sum. Example a = {1, 0}, b = {1, 2}: sa = 1 ln(2/2) +
// 0 = 0 and sb = 0 + 2 ln(4/2) ≈ 1.386.
template <bool MV, class Acc, class X>
Acc Divergence(int p, const X* a, const X* b) {
  Acc sa = 0, sb = 0;
  for (int k = 0; k < p; ++k) {
    // MV is a template constant, so the plain builds never test for -999 and use it as a number.
    if (MV && (IsMissing(a[k]) || IsMissing(b[k]))) continue;
    sa += Term(a[k], b[k]);
    sb += Term(b[k], a[k]);
  }
  // The final addition is also done in Acc, so a float accumulator rounds the result before the
  // caller casts it to D.
  return sa + sb;
}

template <bool MV, class Acc, class X, class D>
void IDivergenceT(int n, int p, X** x, D** d) {
  HandleEventInfoWhere(MV ? "IDivergenceMV" : "IDivergence");
  for (int i = 0; i < n; ++i) {
    // The diagonal is written as 0 without a pass, since Term(x, x) is x ln 1 = 0 for every cell
    // anyway.
    d[i][i] = 0;
    // Only j > i is visited, so each unordered pair is computed once and the lower triangle is
    // left as it was.
    for (int j = i + 1; j < n; ++j) d[i][j] = static_cast<D>(Divergence<MV, Acc>(p, x[i], x[j]));
  }
}

template <class T, class D>
void SubtractTotalsT(int n, const T* t, D** d) {
  // The loop starts at j = i, so the diagonal is also touched, but Term(t, t) = t ln 1 = 0 leaves
  // it unchanged.
  for (int i = 0; i < n; ++i)
    for (int j = i; j < n; ++j) d[i][j] = static_cast<D>(d[i][j] - (Term(t[i], t[j]) + Term(t[j], t[i])));
}

// Divergence of the rows, then of their totals (of type Tot) subtracted.
template <bool MV, class Tot, class X, class D>
void MutualInformationT(int n, int p, X** x, D** d) {
  HandleEventInfoWhere(MV ? "MutualInformationMV" : "MutualInformation");
  // An empty matrix returns before the work storage for the totals is requested.
  if (n < 1) return;
  auto t = resemblance::MakeWork<Tot>(n);
  // The divergence and totals members are chosen by X and D through overloading, and the totals
  // step after them by the pair (Tot, D).
  if constexpr (MV) {
    IDivergenceMV(n, p, x, d);
    RowTotalsMV(n, p, x, t.get());
  } else {
    IDivergence(n, p, x, d);
    RowTotals(n, p, x, t.get());
  }
  SubtractTotalsDivergence(n, t.get(), d);
}

}  // namespace

void IDivergence(int n, int p, float** x, float** d) { IDivergenceT<false, float>(n, p, x, d); }
void IDivergence(int n, int p, float** x, double** d) { IDivergenceT<false, double>(n, p, x, d); }
void IDivergenceMV(int n, int p, float** x, float** d) { IDivergenceT<true, float>(n, p, x, d); }
void IDivergenceMV(int n, int p, float** x, double** d) { IDivergenceT<true, double>(n, p, x, d); }
void IDivergenceMV(int n, int p, double** x, double** d) { IDivergenceT<true, float>(n, p, x, d); }

void IDivergenceNeighbours(int n, int p, float** x, double** d, int lag) {
  HandleEventInfoWhere("IDivergenceNeighbours");
  // Out-of-range lags write nothing; lag 0 writes the diagonal, where each row against itself
  // gives 0.
  if (lag < 0 || lag >= n) return;
  // Row i stops at n - lag - 1 so that i + lag stays inside; n = 5, lag = 2 writes (0,2), (1,3)
  // and (2,4).
  for (int i = 0; i < n - lag; ++i) d[i][i + lag] = Divergence<false, double>(p, x[i], x[i + lag]);
}

void SubtractTotalsDivergence(int n, float* t, float** d) { SubtractTotalsT(n, t, d); }
void SubtractTotalsDivergence(int n, float* t, double** d) { SubtractTotalsT(n, t, d); }
void SubtractTotalsDivergence(int n, double* t, double** d) { SubtractTotalsT(n, t, d); }

void MutualInformation(int n, int p, float** x, float** d) { MutualInformationT<false, float>(n, p, x, d); }
void MutualInformation(int n, int p, float** x, double** d) { MutualInformationT<false, float>(n, p, x, d); }
void MutualInformationMV(int n, int p, float** x, float** d) { MutualInformationT<true, float>(n, p, x, d); }
void MutualInformationMV(int n, int p, float** x, double** d) { MutualInformationT<true, double>(n, p, x, d); }
void MutualInformationMV(int n, int p, double** x, double** d) { MutualInformationT<true, double>(n, p, x, d); }

double SumAbsDeviations(int n, double* a, double* b, bool squared) {
  double ta = 0, tb = 0;
  for (int k = 0; k < n; ++k) {
    ta += a[k];
    tb += b[k];
  }
  // Both totals are summed before the test, so a zero or negative total on either side yields 0
  // instead of a division by it.
  if (n < 1 || ta <= 0 || tb <= 0) return 0;
  double s = 0;
  for (int k = 0; k < n; ++k) {
    const double dev = a[k] / ta - b[k] / tb;
    s += squared ? dev * dev : std::fabs(dev);
  }
  // Example a = {1, 3}, b = {2, 2}: both totals are 4, deviations -0.25 and 0.25, giving 0.25 for
  // absolute values and 0.0625 squared.
  return 0.5 * s;
}
