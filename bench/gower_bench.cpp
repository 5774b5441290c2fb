// Gower similarity between 500 objects described by 20 mixed variables (5
// binary, 5 nominal, 5 quantitative, 5 ordinal, 2 % missing values): the whole
// similarity as the functional analysis computes it once per analysis, and the
// 20 per-variable partial matrices the trait-subset search keeps.
#include <benchmark/benchmark.h>
#include <gsl/gsl_rng.h>

#include <vector>

#include "base/arrays.hpp"
#include "resemblance/gower.hpp"

namespace {

constexpr int kObjects = 500, kVariables = 20;

// Each benchmark builds its own Data from seed 1, so both time identical values.
struct Data {
  OwnedMatrix<float> x{kObjects, kVariables};
  std::vector<int> type;
  Data() {
    gsl_rng* rng = gsl_rng_alloc(gsl_rng_mt19937);
    gsl_rng_set(rng, 1);
    // Types run in blocks of five columns: j = 12 gives 1 + 12 / 5 = 3, and columns 15-19 get type
    // 4.
    for (int j = 0; j < kVariables; ++j) type.push_back(1 + j / 5);
    for (int i = 0; i < kObjects; ++i)
      for (int j = 0; j < kVariables; ++j) {
        const int t = type[j];
        // Type 1 gives 0 or 1, type 2 integers 1-6, type 3 reals in [0, 100) and type 4 integers
        // 1-5.
        float v = t == 1   ? static_cast<float>(gsl_rng_uniform_int(rng, 2))
                  : t == 2 ? static_cast<float>(1 + gsl_rng_uniform_int(rng, 6))
                  : t == 3 ? static_cast<float>(100 * gsl_rng_uniform(rng))
                           : static_cast<float>(1 + gsl_rng_uniform_int(rng, 5));
        // The missing draw comes after the value, so each cell uses two draws whether or not it is
        // replaced.
        if (gsl_rng_uniform(rng) < 0.02) v = -999;
        x[i][j] = v;
      }
    gsl_rng_free(rng);
  }
};

void BM_GowerMVOpt(benchmark::State& state) {
  // Data and the output matrix are built before the loop, so only the similarity is timed.
  Data d;
  OwnedMatrix<double> s(kObjects, kObjects);
  for (auto _ : state) {
    GowerMVOpt(kObjects, kVariables, d.type.data(), d.x.get(), s.get(), nullptr, nullptr, 0);
    benchmark::DoNotOptimize(s[1][0]);
  }
}
BENCHMARK(BM_GowerMVOpt)->Unit(benchmark::kMillisecond);

void BM_GowerPartialAllVariables(benchmark::State& state) {
  Data d;
  std::vector<OwnedMatrix<double>> partial;
  for (int j = 0; j < kVariables; ++j) partial.emplace_back(kObjects, kObjects);
  std::vector<float> col(kObjects);
  for (auto _ : state) {
    for (int j = 0; j < kVariables; ++j) {
      // Column j is copied into a contiguous buffer because the partial routine takes one
      // variable's values as a flat array.
      for (int i = 0; i < kObjects; ++i) col[i] = d.x[i][j];
      GowerMVPartial_dAbsences(kObjects, d.type[j], col.data(), partial[j].get(), 0, 1, 0);
    }
    benchmark::DoNotOptimize(partial[0][1][0]);
  }
}
BENCHMARK(BM_GowerPartialAllVariables)->Unit(benchmark::kMillisecond);

}  // namespace
