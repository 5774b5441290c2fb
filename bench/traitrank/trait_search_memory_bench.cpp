// Peak memory of the trait-subset search, criterion 10 under the Mantel
// correlation, at 4,000 communities x 100 OTUs, 4 traits (15 subsets), 3
// ecosystem variables (trait_search_session.hpp), on 1, 2, 4 and 8 workers.
// With many OTUs: criterion 10 at 1,000 communities x 2,000 OTUs, 7 traits
// (6 not nominal: 63 subsets), and criteria 1 and 16 at 50 communities x
// 3,000 OTUs, 4 traits (15 subsets) under an address-space limit of
// 2,000,000 KB (as `ulimit -v 2000000` sets), on one worker and on every
// core (workers 0). Each search is a child process (peak_memory.hpp);
// "peak_MB" is its largest resident set, data included (-1: the search
// failed), and the time is the child's whole run.
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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

// Whether a file of the current folder ends a report ("Elapsed time").
bool FinishedReportInFolder() {
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    std::ifstream in(entry.path());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.find("Elapsed time") != std::string::npos) return true;
  }
  return false;
}

void BM_TraitSearchManyOtus(benchmark::State& state) {
  const int criterion = static_cast<int>(state.range(0));
  const int workers = static_cast<int>(state.range(1));
  double peak = 0;
  for (auto _ : state) {
    peak = peak_memory_bench::PeakMegabytes([&] {
      if (criterion != 10) {
        rlimit r{};
        r.rlim_cur = r.rlim_max = rlim_t{2000000} * 1024;
        setrlimit(RLIMIT_AS, &r);
      }
      InTemporaryFolder folder;
      if (criterion == 10) InstallSession(10, 1, kTypes, 7, 1000, 2000);
      else InstallSession(criterion, 1, kTypes, 4, kCommunities, 3000);
      WorkerPool pool(workers > 0 ? workers : WorkerCount());
      SearchPoolScope scope(pool);
      if (criterion == 10) ChRankTCAP();
      else if (criterion == 1) ChRankTDAP_TCAP();
      else ChRankAlphaBetaDivergence(1);
      // A search that ran out of memory writes no finished report: fail.
      if (!FinishedReportInFolder()) _exit(1);
    });
  }
  state.counters["workers"] = workers > 0 ? workers : WorkerCount();
  state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_TraitSearchManyOtus)
    ->ArgNames({"criterion", "workers"})
    ->Args({10, 1})
    ->Args({10, 0})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({16, 1})
    ->Args({16, 0})
    ->UseRealTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}  // namespace
