// The Euclidean distances between 50 communities over every subset of 20
// columns (1,048,575 subsets, in lexicographic order within each size), as
// criterion 10 of the trait-subset search forms DT: the compacted columns
// through EucliDistMV for each subset, against the kept sums over the
// leading columns (SubsetRowDistances). The counter gives the time per subset.
#include <benchmark/benchmark.h>
#include <gsl/gsl_rng.h>

#include <vector>

#include "base/arrays.hpp"
#include "resemblance/distances.hpp"

namespace {

constexpr int kRows = 50, kColumns = 20;

OwnedMatrix<float> Table() {
  OwnedMatrix<float> x(kRows, kColumns);
  gsl_rng* rng = gsl_rng_alloc(gsl_rng_mt19937);
  gsl_rng_set(rng, 17);
  for (int i = 0; i < kRows; ++i)
    for (int k = 0; k < kColumns; ++k) x[i][k] = static_cast<float>(gsl_rng_uniform(rng));
  gsl_rng_free(rng);
  return x;
}

// Calls visit(cols, size) for every subset of every size.
template <class Visit>
long EverySubset(Visit&& visit) {
  long count = 0;
  std::vector<int> cols(kColumns);
  for (int size = 1; size <= kColumns; ++size) {
    for (int s = 0; s < size; ++s) cols[s] = s;
    for (bool more = true; more; ++count) {
      visit(cols.data(), size);
      int s = size - 1;
      while (s >= 0 && cols[s] == kColumns - size + s) --s;
      more = s >= 0;
      if (more) {
        ++cols[s];
        for (int t = s + 1; t < size; ++t) cols[t] = cols[t - 1] + 1;
      }
    }
  }
  return count;
}

void BM_SubsetDistancesCompacted(benchmark::State& state) {
  OwnedMatrix<float> x = Table(), compact(kRows, kColumns);
  OwnedMatrix<double> d(kRows, kRows);
  long subsets = 0;
  for (auto _ : state)
    subsets = EverySubset([&](const int* cols, int size) {
      for (int i = 0; i < kRows; ++i)
        for (int s = 0; s < size; ++s) compact[i][s] = x[i][cols[s]];
      EucliDistMV(kRows, size, compact.get(), d.get());
      benchmark::DoNotOptimize(d[0][1]);
    });
  state.counters["per_subset"] = benchmark::Counter(static_cast<double>(subsets) * state.iterations(),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SubsetDistancesCompacted)->Unit(benchmark::kSecond)->Iterations(1);

void BM_SubsetDistancesLeadingSums(benchmark::State& state) {
  OwnedMatrix<float> x = Table();
  OwnedMatrix<double> d(kRows, kRows);
  SubsetRowDistances<float> subsetsOf(kRows, kColumns, x.get());
  long subsets = 0;
  for (auto _ : state)
    subsets = EverySubset([&](const int* cols, int size) {
      subsetsOf.Euclidean(cols, size, d.get());
      benchmark::DoNotOptimize(d[0][1]);
    });
  state.counters["per_subset"] = benchmark::Counter(static_cast<double>(subsets) * state.iterations(),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SubsetDistancesLeadingSums)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
