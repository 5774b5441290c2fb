// Peak memory of the trait-subset search, criterion 10 under the Mantel
// correlation, at 4,000 communities x 100 OTUs, 4 traits (15 subsets), 3
// ecosystem variables (trait_search_session.hpp), on 1, 2, 4 and 8 workers.
// Each search is a child process (peak_memory.hpp); "peak_MB" is its largest
// resident set, data included, and the time is the child's whole run.
#include "../peak_memory.hpp"
#include "base/parallel_permutations.hpp"
#include "traitrank/search.hpp"
#include "trait_search_session.hpp"
#include "ui/ranking_dispatch.hpp"  // the searches on the session

namespace {

using namespace trait_search_bench;

void BM_TraitSearchPeakMemory(benchmark::State& state) {
  const int workers = static_cast<int>(state.range(0));
  double peak = 0;
  for (auto _ : state) {
    peak = peak_memory_bench::PeakMegabytes([&] {
      InTemporaryFolder folder;
      InstallSession(10, 1, kTypes, 4, 4000);
      WorkerPool pool(workers);
      SearchPoolScope scope(pool);
      ChRankTCAP();
    });
  }
  state.counters["workers"] = workers;
  state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_TraitSearchPeakMemory)
    ->ArgName("workers")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->UseRealTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}  // namespace
