// The Mantel correlation as the permutation tests compute it, at n = 200 and
// 500 objects: the two-pass reference member, the fixed-side form, and 9,999
// calls of the fixed-side form with the other side's objects permuted (the
// lists drawn beforehand), against a plain loop that recomputes only the
// cross product of a centred fixed triangle with the permuted other one.
#include <benchmark/benchmark.h>
#include <gsl/gsl_rng.h>

#include <cmath>
#include <vector>

#include "base/arrays.hpp"
#include "resemblance/matrix_comparison.hpp"

namespace {

constexpr int kPermutations = 9999;

struct Data {
  int n;
  OwnedMatrix<double> a, b;
  std::vector<std::vector<int>> lists;
  explicit Data(int n_, int nLists) : n(n_), a(n_, n_), b(n_, n_) {
    gsl_rng* rng = gsl_rng_alloc(gsl_rng_mt19937);
    gsl_rng_set(rng, 3);
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) {
        a[i][j] = a[j][i] = gsl_rng_uniform(rng);
        b[i][j] = b[j][i] = 0.3 * a[i][j] + gsl_rng_uniform(rng);
      }
    for (int k = 0; k < nLists; ++k) {
      std::vector<int> list(n);
      for (int i = 0; i < n; ++i) list[i] = i + 1;
      for (int i = 0; i < n - 1; ++i) std::swap(list[i], list[i + gsl_rng_uniform_int(rng, n - i)]);
      lists.push_back(list);
    }
    gsl_rng_free(rng);
  }
};

void BM_MatrixCorrReference(benchmark::State& state) {
  Data d(static_cast<int>(state.range(0)), 0);
  for (auto _ : state) benchmark::DoNotOptimize(MatrixCorr(d.n, d.a.get(), d.b.get()));
  state.SetItemsProcessed(state.iterations() * d.n * (d.n - 1) / 2);
}
BENCHMARK(BM_MatrixCorrReference)->Arg(200)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_MatrixCorrFixedSide(benchmark::State& state) {
  Data d(static_cast<int>(state.range(0)), 0);
  MatrixCorrFixedSide fixed(d.n, d.b.get());
  for (auto _ : state) benchmark::DoNotOptimize(fixed.Corr(d.a.get()));
  state.SetItemsProcessed(state.iterations() * d.n * (d.n - 1) / 2);
}
BENCHMARK(BM_MatrixCorrFixedSide)->Arg(200)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_MatrixCorrFixedSidePermutations(benchmark::State& state) {
  Data d(static_cast<int>(state.range(0)), 64);
  MatrixCorrFixedSide fixed(d.n, d.b.get());
  const MatrixCorrFixedSide::KeptMoving kept = fixed.Keep(d.a.get());  // a stays as it is
  for (auto _ : state) {
    double sum = 0;
    for (int k = 0; k < kPermutations; ++k) sum += fixed.Corr(kept, d.lists[k % 64].data());
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_MatrixCorrFixedSidePermutations)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond);

// The plain loop: the fixed side centred once into a full matrix, the moving
// side read through the permutation (both triangles filled), only the cross
// product recomputed; the moving sums of squares are invariant and not redone.
void BM_PlainCrossProductPermutations(benchmark::State& state) {
  Data d(static_cast<int>(state.range(0)), 64);
  const int n = d.n;
  double mean = 0;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) mean += d.b[i][j];
  mean /= n * (n - 1) / 2.0;
  OwnedMatrix<double> c(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) c[i][j] = d.b[i][j] - mean;
  for (auto _ : state) {
    double sum = 0;
    for (int k = 0; k < kPermutations; ++k) {
      const int* list = d.lists[k % 64].data();
      double s = 0;
      for (int i = 0; i < n; ++i) {
        const double* row = d.a[list[i] - 1];
        for (int j = i + 1; j < n; ++j) s += row[list[j] - 1] * c[i][j];
      }
      sum += s;
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_PlainCrossProductPermutations)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
