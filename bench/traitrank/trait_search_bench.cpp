// The trait-subset search over every subset of 15 traits (32,767 subsets;
// 20 traits, 1,048,575 subsets, for criteria 10 and 1) at 50 communities x 100
// OTUs, 10 user types, 3 ecosystem variables: criteria 10, 1 (fuzzy) and 9,
// under the Mantel correlation and under RV
// (trait_search_session.hpp). The counters give the time per subset.
#include "traitrank/convergence_divergence.hpp"
#include "trait_search_session.hpp"
#include "ui/ranking_dispatch.hpp"  // the searches on the session

namespace {

using namespace trait_search_bench;

void BM_TraitSubsetSearch(benchmark::State& state) {
  const int criterion = static_cast<int>(state.range(0));
  const int measure = static_cast<int>(state.range(1));
  const int traits = state.range(2) > 0 ? static_cast<int>(state.range(2)) : kTraits;
  InTemporaryFolder folder;
  InstallSession(criterion, measure, kTypes, traits);
  for (auto _ : state) {
    RunQuietly([&] {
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
    });
  }
  SetSubsetCounters(state, traits);
  state.SetLabel("criterion " + std::to_string(criterion) + (measure == 1 ? " Mantel" : " RV") + ", " +
                 std::to_string(traits) + " traits");
}
BENCHMARK(BM_TraitSubsetSearch)
    ->Args({10, 1, 0})
    ->Args({10, 3, 0})
    ->Args({1, 1, 0})
    ->Args({1, 3, 0})
    ->Args({9, 1, 0})
    ->Args({9, 3, 0})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
// Every subset of 20 traits (1,048,575), criteria 10 and 1 under the Mantel
// correlation.
BENCHMARK(BM_TraitSubsetSearch)->Args({10, 1, 20})->Args({1, 1, 20})->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
