// The stepwise ranking of 30 ecosystem variables over 300 communities
// (uniform values, GSL MT19937, seed 1), forward against a community
// resemblance: 465 candidates, each a 300 x 300 dissimilarity over up to 30
// standardised columns and its correlation with the resemblance. The ranking
// file goes to a temporary folder.
#include <benchmark/benchmark.h>
#include <gsl/gsl_rng.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/arrays.hpp"
#include "groups/environment_ranking.hpp"

namespace {

constexpr int kCommunities = 300, kVariables = 30;

void BM_EnvRank(benchmark::State& state) {
  gsl_rng* rng = gsl_rng_alloc(gsl_rng_mt19937);
  gsl_rng_set(rng, 1);
  OwnedMatrix<float> env(kCommunities, kVariables);
  std::vector<double> x(kCommunities);
  for (int i = 0; i < kCommunities; ++i) {
    for (int v = 0; v < kVariables; ++v) env[i][v] = static_cast<float>(gsl_rng_uniform(rng));
    x[i] = gsl_rng_uniform(rng);
  }
  gsl_rng_free(rng);
  OwnedMatrix<double> rese(kCommunities, kCommunities);
  for (int i = 0; i < kCommunities; ++i)
    for (int j = 0; j < kCommunities; ++j) rese[i][j] = std::fabs(x[i] - x[j]);
  std::vector<int> types(kVariables, 1);
  double** levels[1] = {rese.get()};

  EnvRankSettings settings;
  settings.criterion = EnvRankCriterion::kCongruenceResemblance;
  settings.ecosystem.kind = EcosystemKind::kQuantitativeDifferentUnits;
  EnvRankData data;
  data.ncsm = kCommunities;
  data.nenv = kVariables;
  data.env = env.get();
  data.envTypes = types.data();
  for (int v = 0; v < kVariables; ++v) data.envLabels.push_back(std::string("e").append(std::to_string(v + 1)));
  data.nlev = 1;
  data.rese = levels;
  const auto dir = std::filesystem::temp_directory_path() / "veldra-bench-envrank";
  std::filesystem::create_directories(dir);
  const EnvRankFiles files{(dir / "bERk.txt").string(), (dir / "bStr.txt").string()};
  for (auto _ : state) benchmark::DoNotOptimize(EnvRank(settings, data, files));
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_EnvRank)->Unit(benchmark::kMillisecond);

}  // namespace
