// Peak memory of the joint permutation test at 3,000 OTUs on 1, 2, 4 and 8
// workers: 100 communities x 3,000 OTUs (5 % occupancy of W), 8 traits
// (some -999), 20 types, 4 ecological variables, Mantel with Euclidean
// distances, with the phylogeny (20 taxa) and without, 199 permutations,
// intermediate results off; and at 1,000 communities x 2,000 OTUs (2.5 %
// occupancy) without the phylogeny, on 1 and 8 workers. Each run is a child process (peak_memory.hpp);
// "peak_MB" is its largest resident set, data included, and the time is the
// child's whole run.
#include <benchmark/benchmark.h>

#include "../peak_memory.hpp"
#include "base/parallel_permutations.hpp"
#include "functional/joint_permutation.hpp"
#include "numeric/random.hpp"

#define VELDRA_SOURCE_DIR "."
#include "../../tests/functional/joint_fixture.cpp"

namespace {

void BM_JointPeakMemory(benchmark::State& state) {
  const int workers = static_cast<int>(state.range(0));
  const bool phylogeny = state.range(1) != 0;
  const int communities = static_cast<int>(state.range(2)), otus = static_cast<int>(state.range(3));
  double peak = 0;
  for (auto _ : state) {
    peak = peak_memory_bench::PeakMegabytes([&] {
      JointOptions o;
      o.measure = 1;
      o.phylogeny = phylogeny;
      o.nIter = 200;
      o.reseOpt = 6;
      const double occupancy = communities == 100 ? 0.05 : 0.025;
      JointData d = JointData::Random(20240613, communities, otus, 8, 20, 4, 20, 5, occupancy, true, o);
      WorkerPool pool(workers);
      InitRndNumberGenerator(12345);
      PermTest_FunctionalPhyl_Correl(&d.in(), pool);
    });
  }
  state.counters["workers"] = workers;
  state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_JointPeakMemory)
    ->ArgNames({"workers", "phylogeny", "communities", "otus"})
    ->ArgsProduct({{1, 2, 4, 8}, {0, 1}, {100}, {3000}})
    ->ArgsProduct({{1, 8}, {0}, {1000}, {2000}})
    ->UseRealTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}  // namespace
