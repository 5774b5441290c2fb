// The trait-subset search over every subset of 15 traits (32,767 subsets) at
// 50 communities x 100 OTUs, 10 user types, 3 ecosystem variables: criteria
// 10, 1 (fuzzy) and 9, under the Mantel correlation and under RV.
// Intermediate lines and the structures file are off. Fixed-seed data
// (MT19937): mixed traits (quantitative, binary, nominal, ordinal) with 3 %
// -999, a sparse W. The counters give the time per subset; the result file
// goes to a temporary folder.
#include <benchmark/benchmark.h>

#include "search_session.hpp"
#include "traitrank/convergence_divergence.hpp"

namespace {

using namespace trait_search_bench;

void BM_TraitSubsetSearch(benchmark::State& state) {
  const int criterion = static_cast<int>(state.range(0));
  const int measure = static_cast<int>(state.range(1));
  InTemporaryFolder folder;
  InstallSession(criterion, measure);
  QuietConsole quiet;
  for (auto _ : state) {
    switch (criterion) {
      case 1:
        ChRankTDAP_TCAP();
        break;
      case 9:
        ChRankTDAP();
        break;
      default:
        ChRankTCAP();
    }
  }
  CountSubsets(state);
  state.SetLabel("criterion " + std::to_string(criterion) + (measure == 1 ? " Mantel" : " RV"));
}
BENCHMARK(BM_TraitSubsetSearch)
    ->Args({10, 1})
    ->Args({10, 3})
    ->Args({1, 1})
    ->Args({1, 3})
    ->Args({9, 1})
    ->Args({9, 3})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
