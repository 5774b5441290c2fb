// The trait-subset search over every subset of 15 traits (32,767 subsets) at
// 50 communities x 100 OTUs, 10 user types, 3 ecosystem variables: criteria
// 10, 1 (fuzzy) and 9, under the Mantel correlation and under RV
// (trait_search_session.hpp). The counters give the time per subset.
#include "traitrank/convergence_divergence.hpp"
#include "trait_search_session.hpp"
#include "ui/ranking_dispatch.hpp"  // the searches on the session

namespace {

using namespace trait_search_bench;

void BM_TraitSubsetSearch(benchmark::State& state) {
  const int criterion = static_cast<int>(state.range(0));
  const int measure = static_cast<int>(state.range(1));
  InTemporaryFolder folder;
  InstallSession(criterion, measure);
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
  SetSubsetCounters(state);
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
