// Ranks. Every member copies its values into one-based work arrays, sorts
// them carrying their positions (as exact integers) and, for midranks, ranks
// the sorted values and scatters them back through the carried positions.
#include "resemblance/ranks.hpp"

#include <cmath>
#include <cstdint>

#include "numeric/sorting.hpp"
#include "numeric/missing.hpp"
#include "numeric/work_storage.hpp"

using resemblance::IsMissing;
using resemblance::kMissing;
using resemblance::MakeWork;

namespace {

// Midranks of v[1..m] (positions pos[1..m]) scattered into r[pos - 1].
template <class T>
void RankAndScatter(long m, T* v, std::int64_t* pos, T* r) {
  // sort2 orders v[1..m] ascending and moves pos along with it; crank then overwrites the sorted
  // values with their ranks, a run of ties getting the mean of the ranks it spans.
  sort2<T, std::int64_t>(static_cast<unsigned long>(m), v, pos);
  T s;
  crank<T>(static_cast<unsigned long>(m), v, &s);
  // pos[k] is the one-based input position of the k-th sorted value. Example x = {3, 1, 3}: sorted
  // v = {1, 3, 3}, pos = {2, 1, 3}, ranks {1, 2.5, 2.5}, so r = {2.5, 1, 2.5}.
  for (long k = 1; k <= m; ++k) r[pos[k] - 1] = v[k];
}

template <class T>
void RankVectorAdjT(long n, const T* x, T* r) {
  if (n < 1) return;
  // One extra slot because the sorting routines index from 1; ranking a copy leaves x untouched
  // and lets r be the same array as x.
  auto v = MakeWork<T>(n + 1);
  auto pos = MakeWork<std::int64_t>(n + 1);
  for (long k = 0; k < n; ++k) {
    v[k + 1] = x[k];
    pos[k + 1] = k + 1;
  }
  RankAndScatter(n, v.get(), pos.get(), r);
}

// Only the present values are ranked, so a present value below -999 is not
// disturbed by the missing ones.
template <class T>
void RankVectorAdjMVT(int n, T* x, T* r) {
  if (n < 1) return;
  auto v = MakeWork<T>(n + 1);
  auto pos = MakeWork<std::int64_t>(n + 1);
  // m counts the present values; only v[1..m] and pos[1..m] are filled, so missing values never
  // enter the sort.
  long m = 0;
  for (int k = 0; k < n; ++k)
    if (!IsMissing(x[k])) {
      ++m;
      v[m] = x[k];
      pos[m] = k + 1;
    }
  // The scatter below writes only present positions, so these missing marks survive it.
  for (int k = 0; k < n; ++k)
    if (IsMissing(x[k])) r[k] = kMissing<T>;
  RankAndScatter(m, v.get(), pos.get(), r);
}

template <class T>
void RankRowsAdjT(int n, int p, T** in, T** out) {
  for (int i = 0; i < n; ++i) RankVectorAdjT<T>(p, in[i], out[i]);
}

// c[k] counts the values not above x[k], itself included, so equal values share one count t, the
// highest rank their run spans, and runs[t] is the run length q.
void RankVectorDAdjT(int n, const double* x, double* r) {
  if (n < 1) return;
  auto c = MakeWork<int>(n);
  auto runs = MakeWork<int>(n + 1);
  for (int k = 0; k < n; ++k) {
    int count = 0;
    for (int j = 0; j < n; ++j)
      if (x[k] >= x[j]) ++count;
    c[k] = count;
    ++runs[count];
  }
  for (int k = 0; k < n; ++k) {
    // 64-bit so that (t - 1) * (q - 1) cannot overflow for large n.
    const std::int64_t t = c[k], q = runs[t];
    // A NaN also never adds to another value's count, so the other ranks are taken among the
    // non-NaN values.
    if (t == 0) continue;  // compares false with everything (NaN)
    if (q == 1) {
      r[k] = static_cast<double>(t);
    } else {
      // whole is q times the mean rank, t q - q (q - 1) / 2, kept in integers until the division.
      // Example: three equal values give t = 3, q = 3, whole = 4 + 3 - 1 = 6, midrank 2.
      const std::int64_t whole = (t - 1) * (q - 1) + t - (q - 2) * (q - 1) / 2;
      r[k] = static_cast<double>(whole) / static_cast<double>(q);
    }
  }
}

template <class T>
void RankReseAdjT(int n, T** in, T** out) {
  if (n < 2) return;
  const long cells = static_cast<long>(n) * (n - 1) / 2;
  auto v = MakeWork<T>(cells);
  auto r = MakeWork<T>(cells);
  long c = 0;
  // Cells are packed row by row and unpacked in the same order, so each rank returns to its own
  // cell; packing first lets out be the same matrix as in.
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) v[c++] = in[i][j];
  RankVectorAdjT<T>(cells, v.get(), r.get());
  c = 0;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) out[i][j] = r[c++];
}

// Sorting permutation; Key turns a value into its sort key.
template <class T, class Key>
void RankVectorT(int n, const T* x, T* order, Key key) {
  if (n < 1) return;
  auto v = MakeWork<T>(n + 1);
  auto pos = MakeWork<std::int64_t>(n + 1);
  for (int k = 0; k < n; ++k) {
    // The key changes only the order; order receives positions, never keys.
    v[k + 1] = key(x[k]);
    pos[k + 1] = k + 1;
  }
  sort2<T, std::int64_t>(static_cast<unsigned long>(n), v.get(), pos.get());
  for (int k = 0; k < n; ++k) order[k] = static_cast<T>(pos[k + 1]);
}

template <class T>
T Same(T v) {
  return v;
}

}  // namespace

void RankVectorAdj(int n, float* x, float* r) { RankVectorAdjT<float>(n, x, r); }
void RankVectorAdj(int n, double* x, double* r) { RankVectorAdjT<double>(n, x, r); }
void RankVectorAdjMV(int n, float* x, float* r) { RankVectorAdjMVT(n, x, r); }
void RankVectorAdjMV(int n, double* x, double* r) { RankVectorAdjMVT(n, x, r); }
void RankRowsAdj(int n, int p, float** in, float** out) { RankRowsAdjT(n, p, in, out); }
void RankRowsAdj(int n, int p, double** in, double** out) { RankRowsAdjT(n, p, in, out); }
void RankVectorDAdj(int n, double* x, double* r) { RankVectorDAdjT(n, x, r); }
void RankRowsDAdj(int n, int p, double** in, double** out) {
  for (int i = 0; i < n; ++i) RankVectorDAdjT(p, in[i], out[i]);
}
void RankReseAdj(int n, float** in, float** out) { RankReseAdjT(n, in, out); }
void RankReseAdj(int n, double** in, double** out) { RankReseAdjT(n, in, out); }
void RankVector(int n, int* x, int* order) { RankVectorT(n, x, order, Same<int>); }
void RankVector(int n, float* x, float* order) { RankVectorT(n, x, order, Same<float>); }
void RankVector(int n, double* x, double* order) { RankVectorT(n, x, order, Same<double>); }
void RankVectorAbs(int n, double* x, double* order) {
  RankVectorT(n, x, order, [](double v) { return std::fabs(v); });
}
void IndexVector(int n, int* x, int* idx) {
  if (n < 1) return;
  auto v = MakeWork<int>(n + 1);
  auto index = MakeWork<std::int64_t>(n + 1);
  for (int k = 0; k < n; ++k) v[k + 1] = x[k];
  // indexx leaves v unsorted and fills index[1..n] with one-based positions in ascending order of
  // value.
  indexx<int, std::int64_t>(static_cast<unsigned long>(n), v.get(), index.get());
  for (int k = 0; k < n; ++k) idx[k] = static_cast<int>(index[k + 1]);
}
