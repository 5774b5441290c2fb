// The random composition null model on a random table of 200 OTUs x 400
// communities at 50 % presences (abundances 1-9), records listed as the
// randomization test lists them. Per random set once the test's law is
// chosen (goal: at most 0.1 s), and the first random set of a test, which
// also tries the placement kCompositionRestarts times before it chooses
// the uniform law.
#include <benchmark/benchmark.h>
#include <gsl/gsl_rng.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "base/arrays.hpp"
#include "groups/null_models.hpp"
#include "numeric/random.hpp"

namespace {

constexpr int kOtus = 200, kCommunities = 400;

struct RandomTable {
  OwnedMatrix<float> records{kOtus * kCommunities, 3};
  std::vector<int> richness = std::vector<int>(kCommunities, 0);
  int nRecords = 0;
  RandomTable() {
    gsl_rng* rng = gsl_rng_alloc(gsl_rng_mt19937);
    gsl_rng_set(rng, 5);
    OwnedMatrix<float> w(kOtus, kCommunities);
    std::vector<int> count(kOtus, 0), order(kOtus);
    for (int i = 0; i < kOtus; ++i)
      for (int j = 0; j < kCommunities; ++j)
        if (gsl_rng_uniform(rng) < 0.5) {
          w[i][j] = static_cast<float>(1 + gsl_rng_uniform_int(rng, 9));
          ++count[i];
          ++richness[j];
        }
    gsl_rng_free(rng);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return count[a] > count[b]; });
    for (int i : order)
      for (int j = 0; j < kCommunities; ++j)
        if (w[i][j] > 0) {
          records[nRecords][0] = static_cast<float>(i);
          records[nRecords][1] = static_cast<float>(j);
          records[nRecords][2] = w[i][j];
          ++nRecords;
        }
  }
};

void Draw(benchmark::State& state, CompositionLaw law) {
  RandomTable t;
  OwnedMatrix<float> out(kOtus, kCommunities);
  const int perStep[1] = {t.nRecords};
  InitRndNumberGenerator(1);
  for (auto _ : state) {
    RandomCompositionDiagnosis why;
    why.law = law;
    benchmark::DoNotOptimize(RndCompositionGeneral(out.get(), t.records.get(), kOtus, t.nRecords, kCommunities,
                                                   t.richness.data(), 1, perStep, 1, 1, &why));
  }
}

void BM_RandomSetUniformLaw(benchmark::State& state) { Draw(state, CompositionLaw::kUniformTables); }
BENCHMARK(BM_RandomSetUniformLaw)->Unit(benchmark::kMillisecond);

void BM_FirstRandomSetOfATest(benchmark::State& state) { Draw(state, CompositionLaw::kUndecided); }
BENCHMARK(BM_FirstRandomSetOfATest)->Unit(benchmark::kMillisecond);

}  // namespace
