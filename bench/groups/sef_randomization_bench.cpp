// Randomization test of the congruence SEF: 200 communities, 9,999 random
// relabellings (the observed data make the 10,000th), one level; the
// ecosystem side of the correlation is prepared once.
#include <benchmark/benchmark.h>
#include <gsl/gsl_rng.h>

#include <cmath>

#include "base/arrays.hpp"
#include "groups/sef_randomization.hpp"
#include "numeric/random.hpp"

namespace {

constexpr int kCommunities = 200, kIterations = 10000;

void BM_CongruenceRelabelling(benchmark::State& state) {
  gsl_rng* rng = gsl_rng_alloc(gsl_rng_mt19937);
  gsl_rng_set(rng, 1);
  OwnedMatrix<double> env(kCommunities, kCommunities), x(kCommunities, kCommunities),
      random(kCommunities, kCommunities);
  std::vector<double> e(kCommunities), v(kCommunities);
  for (int i = 0; i < kCommunities; ++i) e[i] = gsl_rng_uniform(rng), v[i] = e[i] + gsl_rng_uniform(rng);
  gsl_rng_free(rng);
  for (int i = 0; i < kCommunities; ++i)
    for (int j = i + 1; j < kCommunities; ++j) env[i][j] = std::fabs(e[i] - e[j]), x[i][j] = std::fabs(v[i] - v[j]);
  double** obs[1] = {x.get()};
  double** rnd[1] = {random.get()};
  for (auto _ : state) {
    InitRndNumberGenerator(1);
    SefContext ctx;
    SefEvaluation eval(ctx, kCommunities, 1, 0, env.get(), nullptr);
    eval.Observe(obs);
    for (int k = 2; k <= kIterations; ++k) {
      RndRelLocationSMW(obs, rnd, kCommunities, 1, 1);
      eval.Count(rnd);
    }
    benchmark::DoNotOptimize(eval.Probability(0, kIterations));
  }
}
BENCHMARK(BM_CongruenceRelabelling)->Unit(benchmark::kMillisecond);

}  // namespace
