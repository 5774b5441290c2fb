// The community assembly simulator's evaluation run at a realistic size,
// fixed seed, driven through the settings struct in a temporary folder: 30
// sites, 60 OTUs, 4 generated traits, 3 factors with their interactions, Nmax
// 50, 500 iterations, 10 data sets of 999 permutations each, quiet report,
// fuzzy answers 1 (fuzzy belonging) and 0 (crisp types); counters give the
// time per data set spent in the assembly and in the test, the time per
// permutation and the chi-square calls; the tests on 1 worker and on the
// process's pool (VELDRA_THREADS or every core). The type I error run and
// the assembly alone, which report other counters, are programs of their own
// (type_one_error_run_bench.cpp, assembly_alone_bench.cpp).
#include <benchmark/benchmark.h>

#include <chrono>

#include "base/parallel_permutations.hpp"
#include "simulator_bench.hpp"

namespace {

using namespace simulator_bench;

void BM_EvaluationRun(benchmark::State& state) {
  ScratchFolder folder;
  const int fuzzyAnswer = static_cast<int>(state.range(0));
  const int workers = static_cast<int>(state.range(1));
  const SimulatorSettings s = BenchSettings(30, 60, fuzzyAnswer == 1 ? 3 : 0);
  WorkerPool own(workers > 0 ? workers : 1);
  gPool = workers > 0 ? &own : &WorkerPool::Shared();
  double total = 0, test = 0;
  long long calls = 0;
  int runs = 0;
  for (auto _ : state) {
    JointTestStage stage(s, TestOnPool);
    TimedTest timed(stage);
    const auto start = std::chrono::steady_clock::now();
    const SimulationSummary summary = RunAssemblySimulation(s, &timed);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    test += timed.seconds;
    calls = summary.calls;
    ++runs;
  }
  const double dataSets = static_cast<double>(runs) * s.dataSets;
  state.counters["assembly_ms_per_data_set"] = 1e3 * (total - test) / dataSets;
  state.counters["test_ms_per_data_set"] = 1e3 * test / dataSets;
  state.counters["test_us_per_permutation"] = 1e6 * test / (dataSets * s.permutations);
  state.counters["chisq_calls"] = static_cast<double>(calls);
  state.counters["workers"] = gPool->workers();
}
// workers 0: the process's pool.
BENCHMARK(BM_EvaluationRun)
    ->ArgNames({"fuzzy_answer", "workers"})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({0, 0})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
