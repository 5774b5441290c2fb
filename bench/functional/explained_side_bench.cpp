// The cost of the explained-side rule in H under RV: the joint test with 99
// permutations on the fixed-seed data of joint_permutation_bench.cpp (100
// communities x 200 OTUs, 8 traits with -999 cells, 20 types, 4 ecological
// variables, 25 % occupancy, no phylogeny). Measured by instructions, one
// worker: VELDRA_THREADS=1 valgrind --tool=callgrind bench_explained_side_bench
// --benchmark_filter='^BM_JointRVMissingTraits/phylogeny:0/' (the whole
// program, the data made too):
//   82a3083                                        595,205,279
//   f4a1fde (the explained test's own passes)      602,648,242  +1.25 %
//   the sums of squares the coefficients form      595,343,095  +0.02 %
// (K's figures in bench/traitrank/explained_criteria_bench.cpp).
#include <benchmark/benchmark.h>

#include "base/parallel_permutations.hpp"
#include "functional/joint_permutation.hpp"
#include "numeric/random.hpp"

#define VELDRA_SOURCE_DIR "."
#include "../../tests/functional/joint_fixture.cpp"

namespace {

void BM_JointRVMissingTraits(benchmark::State& state) {
  JointOptions o;
  o.measure = 3;
  o.phylogeny = state.range(0) != 0;
  o.nIter = 99;
  o.reseOpt = 6;
  JointData d = JointData::Random(20240611, 100, 200, 8, 20, 4, 20, 5, 0.25, true, o);
  for (auto _ : state) {
    InitRndNumberGenerator(12345);
    PermTest_FunctionalPhyl_Correl(&d.in());
    benchmark::DoNotOptimize(d.in().prob[0]);
  }
}
BENCHMARK(BM_JointRVMissingTraits)->ArgNames({"phylogeny"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
