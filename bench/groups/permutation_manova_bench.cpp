// Permutation analysis of variance of 200 random 5-D points (uniform, GSL
// MT19937, seed 1) in a crossed design A (2 groups) x B (4 groups), 9,999
// permutations: the full test (free permutations, and within nesting groups),
// and the statistic-choice test with ANOSIM and with MRPP.
#include <benchmark/benchmark.h>
#include <gsl/gsl_rng.h>

#include <cmath>
#include <vector>

#include "base/arrays.hpp"
#include "groups/permutation_manova.hpp"

namespace {

constexpr int kUnits = 200, kDims = 5, kIterations = 10000;

struct Design {
  OwnedMatrix<double> data{kUnits, kDims};
  OwnedMatrix<double> d{kUnits, kUnits};
  OwnedMatrix<int> factors{2, kUnits};
  std::vector<int> nesting = std::vector<int>(kUnits);
  manovaInput in;
  Design() {
    gsl_rng* rng = gsl_rng_alloc(gsl_rng_mt19937);
    gsl_rng_set(rng, 1);
    for (int i = 0; i < kUnits; ++i)
      for (int k = 0; k < kDims; ++k) data[i][k] = gsl_rng_uniform(rng);
    gsl_rng_free(rng);
    for (int i = 0; i < kUnits; ++i)
      for (int j = 0; j < kUnits; ++j) {
        double s = 0;
        for (int k = 0; k < kDims; ++k) s += (data[i][k] - data[j][k]) * (data[i][k] - data[j][k]);
        d[i][j] = std::sqrt(s);
      }
    for (int i = 0; i < kUnits; ++i) {
      factors[0][i] = i % 2 + 1;
      factors[1][i] = (i / 2) % 4 + 1;
      nesting[i] = factors[0][i];
    }
    in.nUnits = kUnits;
    in.nVariables = kDims;
    in.nIterations = kIterations;
    in.dissim = d.get();
    in.data = data.get();
    in.nFactors = 2;
    in.factors = factors.get();
    in.initRandom = true;
    in.seed = 1;
  }
};

void BM_FullTest(benchmark::State& state) {
  Design design;
  design.in.withinNesting = state.range(0) == 1;
  design.in.nestingGroups = design.nesting.data();
  for (auto _ : state) {
    RandomizationTestManova t(&design.in);
    benchmark::DoNotOptimize(t.probs[0][0]);
  }
}
BENCHMARK(BM_FullTest)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_StatisticChoice(benchmark::State& state) {
  Design design;
  for (auto _ : state) {
    RandomizationTestManova t(&design.in, static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(t.probs[0][0]);
  }
}
BENCHMARK(BM_StatisticChoice)->Arg(3)->Arg(4)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
