// Randomization test of the congruence SEF: 200 communities, 9,999 random
// relabellings (the observed data make the 10,000th), one level; the
// ecosystem side of the correlation is prepared once. The relabelling loop
// alone, and the whole test (its files in a temporary folder) on the
// process's workers (VELDRA_THREADS).
#include <benchmark/benchmark.h>
#include <gsl/gsl_rng.h>

#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "base/arrays.hpp"
#include "groups/sef_randomization.hpp"
#include "numeric/random.hpp"

namespace {

// kIterations counts the observed data as the first, so the loop below draws 9,999 relabellings.
constexpr int kCommunities = 200, kIterations = 10000;

void BM_CongruenceRelabelling(benchmark::State& state) {
  gsl_rng* rng = gsl_rng_alloc(gsl_rng_mt19937);
  gsl_rng_set(rng, 1);
  OwnedMatrix<double> env(kCommunities, kCommunities), x(kCommunities, kCommunities),
      random(kCommunities, kCommunities);
  std::vector<double> e(kCommunities), v(kCommunities);
  // Making v equal to e plus noise ties the community distances to the ecosystem ones, e.g. e =
  // 0.2 with a draw of 0.5 gives v = 0.7.
  for (int i = 0; i < kCommunities; ++i) e[i] = gsl_rng_uniform(rng), v[i] = e[i] + gsl_rng_uniform(rng);
  gsl_rng_free(rng);
  for (int i = 0; i < kCommunities; ++i)
    for (int j = i + 1; j < kCommunities; ++j) env[i][j] = std::fabs(e[i] - e[j]), x[i][j] = std::fabs(v[i] - v[j]);
  // Each array holds one level's matrix, matching the level count of 1 passed below.
  double** obs[1] = {x.get()};
  double** rnd[1] = {random.get()};
  for (auto _ : state) {
    // Reseeding here makes every iteration draw the same relabellings.
    InitRndNumberGenerator(1);
    // The context and evaluation are rebuilt each iteration, so nothing accumulated in one
    // iteration carries into the next.
    SefContext ctx;
    SefEvaluation eval(ctx, kCommunities, 1, 0, env.get(), nullptr);
    eval.Observe(obs);
    // k starts at 2 because the observed data fill position 1.
    for (int k = 2; k <= kIterations; ++k) {
      RndRelLocationSMW(obs, rnd, kCommunities, 1, 1);
      eval.Count(rnd);
    }
    // The probability is read for level 0 over the kIterations cases.
    benchmark::DoNotOptimize(eval.Probability(0, kIterations));
  }
}
BENCHMARK(BM_CongruenceRelabelling)->Unit(benchmark::kMillisecond);

void BM_RandomizationSEF(benchmark::State& state) {
  gsl_rng* rng = gsl_rng_alloc(gsl_rng_mt19937);
  gsl_rng_set(rng, 1);
  OwnedMatrix<double> x(kCommunities, kCommunities);
  OwnedMatrix<float> env(kCommunities, 1);
  std::vector<double> v(kCommunities);
  for (int i = 0; i < kCommunities; ++i) {
    const double e = gsl_rng_uniform(rng);
    env[i][0] = static_cast<float>(e);
    v[i] = e + gsl_rng_uniform(rng);
  }
  gsl_rng_free(rng);
  for (int i = 0; i < kCommunities; ++i)
    for (int j = i + 1; j < kCommunities; ++j) x[i][j] = std::fabs(v[i] - v[j]);
  double** rese[1] = {x.get()};
  // One type entry per ecosystem variable, matching nenv = 1.
  int types[1] = {3};
  std::vector<int> selection(kCommunities, 1);
  SefRandomizationData d;
  d.ncsm = kCommunities;
  d.nenv = 1;
  d.rese = rese;
  d.env = env.get();
  d.envTypes = types;
  d.selection = selection.data();
  SefRandomizationSettings s;
  s.niter = kIterations;
  s.seed = 1;
  // The test writes its files under relative names, so the working directory is saved to be
  // restored afterwards.
  const std::filesystem::path back = std::filesystem::current_path();
  std::string folder = (std::filesystem::temp_directory_path() / "sef-bench-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so it needs the string's writable buffer, and on failure
  // the benchmark stops before changing directory.
  if (!mkdtemp(folder.data())) {
    state.SkipWithError("no temporary folder");
    return;
  }
  std::filesystem::current_path(folder);
  for (auto _ : state) {
    const SefRandomizationResult result = RandomizationSEF(s, d, {"report.txt", "p.txt", "", ""}, 6, 80);
    benchmark::DoNotOptimize(result.probability[0]);
  }
  // The directory is restored before the folder is removed, so the process never sits in a deleted
  // directory.
  std::filesystem::current_path(back);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_RandomizationSEF)->Unit(benchmark::kMillisecond);

}  // namespace
