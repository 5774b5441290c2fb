// The pairwise fuzzy resemblance of every pair of communities, the dear step
// of the fuzzy-pairwise community resemblances: 100 communities x 200 types
// (every pair adjusted over the types of the pair, about 4e8 multiply-adds
// when every type is present), fixed-seed tables at 25 % and 100 %
// occupancy, type similarities of a fuzzy Gower kind, squared Euclidean
// distance (option 6) and correlation (option 5).
#include <benchmark/benchmark.h>

#include <gsl/gsl_rng.h>

#include "base/arrays.hpp"
#include "functional/nominal_resemblance.hpp"

namespace {

void PairFuzzy(benchmark::State& state, double occupancy, CommunityResemblanceOption option) {
  const int nComm = 100, nTypes = 200;
  gsl_rng* rng = gsl_rng_alloc(gsl_rng_mt19937);
  gsl_rng_set(rng, 20261214);
  auto u = [rng](int) { return gsl_rng_uniform(rng); };
  const int gen = 0;
  OwnedMatrix<float> X(nComm, nTypes), marg(nComm, 1);
  for (int i = 0; i < nComm; ++i)
    for (int t = 0; t < nTypes; ++t) {
      X[i][t] = u(gen) < occupancy ? static_cast<float>(1 + 9 * u(gen)) : 0.0f;
      marg[i][0] += X[i][t];
    }
  OwnedMatrix<double> S(nTypes, nTypes), R(nComm, nComm), R2(nComm, nComm);
  for (int t = 0; t < nTypes; ++t) {
    S[t][t] = 1;
    for (int v = t + 1; v < nTypes; ++v) S[t][v] = S[v][t] = u(gen) * u(gen);
  }
  gsl_rng_free(rng);
  for (auto _ : state) {
    PairFuzzyRese(nComm, nTypes, X.get(), R.get(), R2.get(), marg.get(), 1, nTypes, S.get(), 0, option);
    benchmark::DoNotOptimize(R[0][nComm - 1]);
  }
}

}  // namespace

BENCHMARK_CAPTURE(PairFuzzy, occupancy25_euclidean, 0.25, CommunityResemblanceOption::kEuclidean)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PairFuzzy, occupancy100_euclidean, 1.0, CommunityResemblanceOption::kEuclidean)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PairFuzzy, occupancy100_correlation, 1.0, CommunityResemblanceOption::kCorrelation)
    ->Unit(benchmark::kMillisecond);
