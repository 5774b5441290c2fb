// H's set-up where many OTUs share their trait values: 50 communities x
// 1,000 and 2,000 OTUs, two binary traits (four distinct rows of B), U of 4
// fuzzy types and Sb from them, and a phylogeny: a balanced binary tree over
// the OTUs (Sf one less the depth of the pair's common ancestor over the
// tree's, so that many rows share every value), taxa of 10 consecutive OTUs,
// 5 phylogenetic variables. The lists the joint test allows found once (the
// classes of identical OTUs, their count), and the whole test with 9
// iterations on one worker, under Mantel and RV.
//
// Figures (Release, one worker, a loaded machine): the lists found in 8 ms at
// 1,000 OTUs and 35 ms at 2,000 (Mantel; 28 ms under RV), once per run; the
// test with 9 iterations 80 ms and 2.0 s. The whole of H on such data
// (bench/h_tied_phylogeny.py), where each OTU was compared with every
// earlier class over whole rows three times per run: 1,000 OTUs 33.74 G ->
// 26.45 G instructions (callgrind); 2,000 OTUs user 26.8-28.0 s -> 16.6-20.2
// s, the report and random-data file unchanged where U moves.
#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>

#include "base/parallel_permutations.hpp"
#include "functional/joint_permutation.hpp"
#include "functional/missing_pattern_groups.hpp"
#include "numeric/random.hpp"

#define VELDRA_SOURCE_DIR "."
#include "../../tests/functional/joint_fixture.cpp"

namespace {

JointData TiedOtus(int n, int measure) {
  JointOptions o;
  o.measure = measure;
  o.phylogeny = true;
  o.nIter = 9;
  JointData d = JointData::Random(2026, 50, n, 2, 4, 2, n / 10, 5, 0.1, false, o);
  TestData r(99);
  for (int k = 0; k < n; ++k) {
    d.B[k][0] = static_cast<float>(r.Below(2));
    d.B[k][1] = static_cast<float>(r.Below(2));
    const double v = 2 * d.B[k][0] + d.B[k][1];
    double total = 0;
    for (int j = 0; j < 4; ++j) total += (d.U[k][j] = 1 / (1 + std::fabs(v - j)));
    for (int j = 0; j < 4; ++j) d.U[k][j] /= total;
    for (int x = 0; x < d.x; ++x) d.Q[k][x] = x == k / 10 ? 1 : 0;
  }
  const int depth = std::bit_width(static_cast<unsigned>(n));
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b) {
      d.Sb[a][b] = static_cast<float>(1 - (std::fabs(d.B[a][0] - d.B[b][0]) + std::fabs(d.B[a][1] - d.B[b][1])) / 2);
      d.Sf[a][b] = 1 - static_cast<double>(std::bit_width(static_cast<unsigned>(a ^ b))) / depth;
    }
  d.Link(o);
  return d;
}

void BM_JointListsFound(benchmark::State& state) {
  JointData d = TiedOtus(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) benchmark::DoNotOptimize(JointTestArrangements(d.in(), static_cast<std::uint64_t>(d.in().nIter) + 1));
}
BENCHMARK(BM_JointListsFound)
    ->ArgNames({"otus", "measure"})
    ->Args({1000, 1})
    ->Args({2000, 1})
    ->Args({2000, 3})
    ->Unit(benchmark::kMillisecond);

void BM_JointTestNineIterations(benchmark::State& state) {
  JointData d = TiedOtus(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  WorkerPool pool(1);
  for (auto _ : state) {
    InitRndNumberGenerator(12345);
    PermTest_FunctionalPhyl_Correl(&d.in(), pool);
    benchmark::DoNotOptimize(d.in().prob[0]);
  }
}
BENCHMARK(BM_JointTestNineIterations)
    ->ArgNames({"otus", "measure"})
    ->Args({1000, 1})
    ->Args({2000, 1})
    ->Args({2000, 3})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
