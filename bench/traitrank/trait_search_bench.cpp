// The trait-subset search over every subset of 15 traits (32,767 subsets;
// 20 traits, 1,048,575 subsets, for criteria 10 and 1) at 50 communities x 100
// OTUs, 10 user types, 3 ecosystem variables: criteria 10, 1 (fuzzy) and 9,
// under the Mantel correlation and under RV
// (trait_search_session.hpp). The counters give the time per subset. And a
// short search on every core (below).
#include "base/parallel_permutations.hpp"
#include "traitrank/convergence_divergence.hpp"
#include "traitrank/search.hpp"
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
// Instruction counts of a whole row under callgrind (VELDRA_THREADS=1), the
// Mantel correlations that enter criterion 9's partial (and criterion 17's,
// BM_AlphaBetaSearch/17/2 of alpha_beta_bench) kept in double against
// cc26bb1, which rounded them to single precision: criterion 1 39.2359e9
// against 39.2358e9, criterion 9 42.5790e9 against 42.5793e9, criterion 17
// 64.5936e9 against 64.5966e9.
// Criteria 10, 1 and 14 forming E, W, T, P and their distances in double
// as criterion 9 does (the running sums of the subset distances adding a
// column's terms in a vector kernel), against 7c13be7, which formed them in
// single precision: criterion 10 Mantel 0.1464e9 against 0.1655e9 (15
// traits) and 2.0347e9 against 2.3402e9 (20 traits), RV 0.3310e9 against
// 0.3514e9; criterion 1 Mantel 39.0736e9 against 39.0736e9, RV 39.7711e9
// against 39.7711e9; criterion 9 under RV 51.5854e9 against 51.7979e9;
// criterion 14 (phylogeny_search_bench) 42.6490e9 against 42.7931e9.
// Every subset of 20 traits (1,048,575), criteria 10 and 1 under the Mantel
// correlation.
BENCHMARK(BM_TraitSubsetSearch)->Args({10, 1, 20})->Args({1, 1, 20})->Iterations(1)->Unit(benchmark::kSecond);

// A short search on every core, where what the pool learns before it starts
// weighs most: criterion 1 under Mantel (fuzzy), 1,500 OTUs each a type of
// its own (one worker's storage grows with the OTUs squared) in 100
// communities, 6 traits, subsets of 1 and 2 traits (21 subsets); the
// session made once, the time of each search. Measured side by side on 8
// cores (alternated runs, each the mean of 5 searches), 82a3083, which made
// another worker's copy and evaluated it on every trait before the pool
// started, against now, where worker 1's copy is measured on the search's
// first subset and kept: at a load of 15 to 20, 3.54 s (3.40 to 3.66, 3
// runs) against 2.81 s (2.71 to 2.90); at a load of 2 to 3, 1.05 s (0.99 to
// 1.28, 6 runs) against 0.84 s (0.77 to 1.00).
// The machine quiet, against 7ddafdc (which measured nothing and started
// the pool at once), 3 alternated runs: 0.624, 0.605, 0.560 s against 0.677,
// 0.658, 0.634 s: the first subset, evaluated alone on worker 1's copy to
// measure it, still cost about a tenth of so short a search. Where the
// memory holds every worker at twice what one is counted for (here), they
// now all start once worker 1's copy is prepared and measured: 5 alternated
// runs at a load of 1 to 2.5, 7ddafdc 0.728, 0.762, 0.747, 0.735, 0.718 s
// against 0.703, 0.713, 0.694, 0.671, 0.533 s.
void BM_ShortTraitSearchOnEveryCore(benchmark::State& state) {
  InTemporaryFolder folder;
  InstallSession(1, 1, 1500, 6, 100, 1500);
  nMaxTraitsChRank = 2;
  WorkerPool pool(WorkerCount());
  SearchPoolScope scope(pool);
  for (auto _ : state) RunQuietly([] { ChRankTDAP_TCAP(); });
  state.counters["workers"] = pool.workers();
}
BENCHMARK(BM_ShortTraitSearchOnEveryCore)->Iterations(5)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

namespace {

// A wide trait table of which 12 traits are selected (weight above 0) against
// a session of 12 traits alone: criterion 10 under Mantel, sizes 1 to 12
// (4,095 subsets), on one worker and on every core. Only the selected traits'
// subsets are walked, so the wide table costs what the narrow one costs.
// 300 communities x 100 OTUs (10 of the 12 selected traits enter T: 1,023
// subsets). Measured on 8 cores with other builds running (load about 18),
// the walk over every trait (before) against the walk over the selected
// ones: 29 traits, 1 worker 1.85 s against 0.25 s, every core 4.13 s against
// 0.17 s; the session of 12 traits alone 0.28 s and 0.23 s.
void BM_SelectedTraitsOfAWideTable(benchmark::State& state) {
  const int traits = static_cast<int>(state.range(0));
  const bool everyCore = state.range(1) != 0;
  InTemporaryFolder folder;
  InstallSession(10, 1, kTypes, traits, 300, kOtus);
  for (int j = 12; j < nch; ++j) weight[j] = 0;
  nMaxTraitsChRank = 12;
  WorkerPool pool(everyCore ? WorkerCount() : 1);
  SearchPoolScope scope(pool);
  for (auto _ : state) RunQuietly([] { ChRankTCAP(); });
  state.counters["workers"] = pool.workers();
  state.SetLabel(std::to_string(traits) + " traits, 12 selected");
}
BENCHMARK(BM_SelectedTraitsOfAWideTable)
    ->Args({29, 0})
    ->Args({29, 1})
    ->Args({12, 0})
    ->Args({12, 1})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace
