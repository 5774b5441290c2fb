// OTU similarity from per-trait partial Gower similarities, at the size of a
// trait-subset search: 500 OTUs, 12 mixed traits with some missing values.
//   Partials/500/12        the partial array, built once per search
//   SubsetAverage/500/12   S of one trait subset (half of the traits), done
//                          once per subset of the search
//   WeightedAverage/500/12 S of the functional analysis (all weights 1)
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "base/arrays.hpp"
#include "functional/otu_similarity.hpp"

namespace {

struct Data {
  int n, p;
  OwnedMatrix<float> B;
  std::vector<int> types;
  std::vector<float> ranges, weights;
  Data(int otus, int traits) : n(otus), p(traits), B(otus, traits), types(traits), ranges(traits), weights(traits, 1) {
    std::uint64_t state = 2024;
    auto next = [&state] {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      return static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    for (int j = 0; j < p; ++j) types[j] = 1 + j % 4;
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < p; ++j) {
        const double u = next();
        const int t = types[j];
        float v = t == 1 ? (u < 0.5f ? 0.0f : 1.0f) : t == 2 || t == 4 ? static_cast<float>(1 + static_cast<int>(u * 5))
                                                                         : static_cast<float>(u * 100);
        if (next() < 0.05) v = -999.0f;
        B[i][j] = v;
      }
    }
  }
};

void Partials(benchmark::State& state) {
  Data d(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  PartialSimilarityArray<double> P(d.n, d.p);
  for (auto _ : state) {
    gower_similarityPartial(d.p, d.B.get(), d.n, P, d.types.data(), d.ranges.data(), d.weights.data(), 1);
    benchmark::DoNotOptimize(P.Pair(0, 1));
  }
}

void SubsetAverage(benchmark::State& state) {
  Data d(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  PartialSimilarityArray<float> P(d.n, d.p);
  gower_similarityPartial(d.p, d.B.get(), d.n, P, d.types.data(), d.ranges.data(), d.weights.data(), 1);
  std::vector<int> flags(d.p);
  for (int j = 0; j < d.p; j += 2) flags[j] = 1;
  OwnedMatrix<float> S(d.n, d.n);
  for (auto _ : state) {
    gower_similarityAverage(d.p, d.n, P, S.get(), flags.data());
    benchmark::DoNotOptimize(S[0][1]);
  }
}

void WeightedAverage(benchmark::State& state) {
  Data d(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  PartialSimilarityArray<double> P(d.n, d.p);
  gower_similarityPartial(d.p, d.B.get(), d.n, P, d.types.data(), d.ranges.data(), d.weights.data(), 1);
  OwnedMatrix<float> S(d.n, d.n);
  for (auto _ : state) {
    gower_similarityAverage(d.p, d.n, P, S.get(), d.weights.data());
    benchmark::DoNotOptimize(S[0][1]);
  }
}

}  // namespace

BENCHMARK(Partials)->Args({500, 12})->Unit(benchmark::kMillisecond);
BENCHMARK(SubsetAverage)->Args({500, 12})->Unit(benchmark::kMillisecond);
BENCHMARK(WeightedAverage)->Args({500, 12})->Unit(benchmark::kMillisecond);
