// The joint permutation test on fixed-seed data of 100 communities x 200 OTUs,
// 8 traits (one binary, some -999, one left out of the selection), 20 types
// (200 for one Procrustes variant), 4 ecological variables, 20 taxa and 5
// phylogenetic variables, at 25 % and 100 % occupancy of W; intermediate
// results off. The fast path for each measure, with and without phylogeny,
// and the literal path of the test tree (every matrix of every iteration
// formed in full, every statistic by the library routine) as the reference.
// "per_permutation" is the time of one run divided by its iterations. Then
// the shape of a routine run (below) on 1, 2, 4 and every core's workers,
// with its two hot steps alone: DX and the Rao pass of one permutation.
#include <benchmark/benchmark.h>

#include "base/parallel_permutations.hpp"
#include "functional/joint_permutation.hpp"
#include "numeric/random.hpp"
#include "resemblance/dispatcher.hpp"
#include "resemblance/distances.hpp"
#include "resemblance/rao.hpp"

#include <utility>
#include <vector>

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
  // The same counters as BM_RoutineShape: the CSV output takes its columns
  // from the first benchmark and refuses a counter it has not seen.
  state.counters["workers"] = WorkerPool::Shared().workers();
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

// The shape of a routine run: 100 communities x 200 OTUs with exactly 50
// present in each, 8 mixed traits without missing values, the 200 species as
// 50 fuzzy types, 4 ecological variables, Mantel with Euclidean distances, no
// phylogeny, 9999 permutations.
JointData RoutineShape(int nIter) {
  JointOptions o;
  o.measure = 1;
  o.phylogeny = false;
  o.nIter = nIter;
  o.reseOpt = 6;
  JointData d = JointData::Random(20240612, 100, 200, 8, 50, 4, 0, 0, 0.25, false, o);
  TestData r(99);
  int order[200];
  for (int i = 0; i < 100; ++i) {
    for (int k = 0; k < 200; ++k) {
      d.W[i][k] = 0;
      order[k] = k;
    }
    for (int k = 0; k < 50; ++k) {
      std::swap(order[k], order[k + r.Below(200 - k)]);
      d.W[i][order[k]] = 1 + r.Below(9);
    }
  }
  return d;
}

// workers 0: the process's pool (VELDRA_THREADS or every core).
void BM_RoutineShape(benchmark::State& state) {
  const int nIter = static_cast<int>(state.range(0));
  const int workers = static_cast<int>(state.range(1));
  JointData d = RoutineShape(nIter);
  WorkerPool own(workers > 0 ? workers : 1);
  WorkerPool& pool = workers > 0 ? own : WorkerPool::Shared();
  for (auto _ : state) {
    InitRndNumberGenerator(12345);
    PermTest_FunctionalPhyl_Correl(&d.in(), pool);
    benchmark::DoNotOptimize(d.in().prob[0]);
  }
  state.counters["workers"] = pool.workers();
  state.counters["per_permutation"] =
      benchmark::Counter(nIter, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RoutineShape)
    ->ArgNames({"permutations", "workers"})
    ->Args({9999, 1})
    ->Args({9999, 2})
    ->Args({9999, 4})
    ->Args({9999, 0})
    ->UseRealTime()  // the workers' time is not the calling thread's
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// DX alone at that shape: the distances between 100 communities over 50
// types, as the dispatcher computes them (code 3).
void BM_DXDispatcher(benchmark::State& state) {
  JointData d = RoutineShape(1);
  OwnedMatrix<double> x(100, 50), dx(100, 100);
  for (int i = 0; i < 100; ++i)
    for (int k = 0; k < 200; ++k)
      for (int j = 0; j < 50; ++j) x[i][j] += d.W[i][k] * d.U[k][j];
  for (auto _ : state) {
    ResemblanceLib(100, 50, x.get(), dx.get(), 1, 3, 0, nullptr, 0, 0, 0, false, static_cast<double**>(nullptr));
    benchmark::DoNotOptimize(dx[0][1]);
  }
}
BENCHMARK(BM_DXDispatcher)->Unit(benchmark::kMicrosecond);

// The same distances by the prepared form the joint test runs (X declared
// free of -999).
void BM_DXPrepared(benchmark::State& state) {
  JointData d = RoutineShape(1);
  OwnedMatrix<double> x(100, 50), dx(100, 100);
  for (int i = 0; i < 100; ++i)
    for (int k = 0; k < 200; ++k)
      for (int j = 0; j < 50; ++j) x[i][j] += d.W[i][k] * d.U[k][j];
  RowDistances prepared(100, 50, false);
  for (auto _ : state) {
    prepared.Euclidean(x.get(), dx.get());
    benchmark::DoNotOptimize(dx[0][1]);
  }
}
BENCHMARK(BM_DXPrepared)->Unit(benchmark::kMicrosecond);

// The Rao pass of one permutation at that shape: the abundances of each of
// the 100 communities rearranged by a list, then the prepared entropy.
void BM_RaoPermutedPass(benchmark::State& state) {
  JointData d = RoutineShape(1);
  RaoPrepared rao(200, d.Sb.get(), false, true);
  std::vector<int> list(200);
  for (int k = 0; k < 200; ++k) list[k] = k + 1;
  TestData r(5);
  for (int k = 0; k < 199; ++k) std::swap(list[k], list[k + r.Below(200 - k)]);
  std::vector<double> q(200);
  for (auto _ : state) {
    double sum = 0;
    for (int i = 0; i < 100; ++i) {
      for (int k = 0; k < 200; ++k) q[list[k] - 1] = d.W[i][k];
      sum += rao.Index(q.data());
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_RaoPermutedPass)->Unit(benchmark::kMicrosecond);

// The same pass as the joint test runs it: the rearranged entropy from each
// community's present OTUs.
void BM_RaoRearrangedPass(benchmark::State& state) {
  JointData d = RoutineShape(1);
  RaoPrepared rao(200, d.Sb.get(), false, true);
  std::vector<int> list(200);
  for (int k = 0; k < 200; ++k) list[k] = k + 1;
  TestData r(5);
  for (int k = 0; k < 199; ++k) std::swap(list[k], list[k + r.Below(200 - k)]);
  std::vector<std::vector<int>> present(100);
  for (int i = 0; i < 100; ++i)
    for (int k = 0; k < 200; ++k)
      if (d.W[i][k] != 0) present[i].push_back(k);
  for (auto _ : state) {
    double sum = 0;
    for (int i = 0; i < 100; ++i)
      sum += rao.IndexRearranged(d.W[i], present[i].data(), static_cast<int>(present[i].size()), list.data());
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_RaoRearrangedPass)->Unit(benchmark::kMicrosecond);

void BM_MantelLiteral(benchmark::State& state) {
  Run(state, kLiteral, 1, state.range(0) != 0, 20, 0.25, 999);
}
BENCHMARK(BM_MantelLiteral)->ArgNames({"phylogeny"})->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
