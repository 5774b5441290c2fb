// The joint permutation test on fixed-seed data of 100 communities x 200 OTUs,
// 8 traits (one binary, some -999, one left out of the selection), 20 types
// (200 for one Procrustes variant), 4 ecological variables, 20 taxa and 5
// phylogenetic variables, at 25 % and 100 % occupancy of W; intermediate
// results off. The fast path for each measure, with and without phylogeny,
// and the literal path of the test tree (every matrix of every iteration
// formed in full, every statistic by the library routine) as the reference.
// "per_permutation" is the time of one run divided by its iterations.
#include <benchmark/benchmark.h>

#include "functional/joint_permutation.hpp"
#include "numeric/random.hpp"

// The data generator and the literal path of the test tree (the reference
// data set of the tests is not read here).
#define VELDRA_SOURCE_DIR "."
#include "../../tests/functional/joint_fixture.cpp"
#include "../../tests/functional/literal_joint_test.cpp"

namespace {

enum Path { kFast, kLiteral };

void Run(benchmark::State& state, Path path, int measure, bool phylogeny, int types, double occupancy, int nIter) {
  JointOptions o;
  o.measure = measure;
  o.phylogeny = phylogeny;
  o.nIter = nIter;
  o.reseOpt = 6;
  JointData d = JointData::Random(20240611, 100, 200, 8, types, 4, 20, 5, occupancy, true, o);
  for (auto _ : state) {
    InitRndNumberGenerator(12345);
    if (path == kFast)
      PermTest_FunctionalPhyl_Correl(&d.in());
    else
      LiteralJointTest(&d.in());
    benchmark::DoNotOptimize(d.in().prob[0]);
  }
  state.counters["per_permutation"] =
      benchmark::Counter(nIter, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Mantel(benchmark::State& state) {
  Run(state, kFast, 1, state.range(0) != 0, 20, state.range(1) / 100.0, static_cast<int>(state.range(2)));
}
BENCHMARK(BM_Mantel)
    ->ArgNames({"phylogeny", "occupancy", "permutations"})
    ->Args({0, 25, 999})
    ->Args({0, 25, 9999})
    ->Args({1, 25, 999})
    ->Args({1, 25, 9999})
    ->Args({0, 100, 999})
    ->Args({1, 100, 999})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_Procrustes(benchmark::State& state) {
  Run(state, kFast, 2, state.range(0) != 0, static_cast<int>(state.range(1)), 0.25, 999);
}
BENCHMARK(BM_Procrustes)
    ->ArgNames({"phylogeny", "types"})
    ->Args({0, 20})
    ->Args({1, 20})
    ->Args({0, 200})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_RV(benchmark::State& state) { Run(state, kFast, 3, state.range(0) != 0, 20, 0.25, 999); }
BENCHMARK(BM_RV)->ArgNames({"phylogeny"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MantelLiteral(benchmark::State& state) {
  Run(state, kLiteral, 1, state.range(0) != 0, 20, 0.25, 999);
}
BENCHMARK(BM_MantelLiteral)->ArgNames({"phylogeny"})->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
