// Principal coordinates of n objects (Euclidean distances between random
// points in 10 dimensions, 10 axes retained; or their city-block distances,
// about half of the axes retained): the dispatcher that forms every eigenvector
// (OrdinationLib_D, GSL) against the scores routine that forms the
// eigenvectors of the retained axes only (LAPACK dsyevr by an index range).
#include <benchmark/benchmark.h>
#include <gsl/gsl_rng.h>

#include <cmath>

#include "base/arrays.hpp"
#include "resemblance/ordination.hpp"

namespace {

OwnedMatrix<double> Distances(int n, bool cityBlock) {
  constexpr int kDimensions = 10;
  OwnedMatrix<double> x(n, kDimensions), d(n, n);
  gsl_rng* rng = gsl_rng_alloc(gsl_rng_mt19937);
  gsl_rng_set(rng, 11);
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < kDimensions; ++k) x[i][k] = gsl_rng_uniform(rng);
  gsl_rng_free(rng);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double s = 0;
      for (int k = 0; k < kDimensions; ++k)
        s += cityBlock ? std::fabs(x[i][k] - x[j][k]) : (x[i][k] - x[j][k]) * (x[i][k] - x[j][k]);
      d[i][j] = cityBlock ? s : std::sqrt(s);
    }
  return d;
}

void BM_PCoAEveryEigenvector(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  OwnedMatrix<double> d = Distances(n, state.range(1) != 0), V(n, n), scores(n, n);
  OwnedVector<double> eig(n);
  double** none = nullptr;
  int axes = 0;
  bool ok = false;
  for (auto _ : state)
    OrdinationLib_D(n, n, none, d.get(), V.get(), scores.get(), &axes, eig.get(), &ok, 1, 3, 1);
  state.counters["axes"] = axes;
}
BENCHMARK(BM_PCoAEveryEigenvector)
    ->ArgNames({"objects", "cityblock"})
    ->Args({500, 0})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

void BM_PCoARetainedEigenvectors(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  OwnedMatrix<double> d = Distances(n, state.range(1) != 0), scores(n, n);
  double** none = nullptr;
  int axes = 0;
  for (auto _ : state) axes = OrdinationLib_Scores(n, n, none, d.get(), scores.get(), 1, 3, 1);
  state.counters["axes"] = axes;
}
BENCHMARK(BM_PCoARetainedEigenvectors)
    ->ArgNames({"objects", "cityblock"})
    ->Args({500, 0})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Args({2000, 0})
    ->Args({2000, 1})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}  // namespace
