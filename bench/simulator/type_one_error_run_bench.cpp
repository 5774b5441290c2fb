// The simulator's type I error run as a user sets it: 20 sites x 50 OTUs, no
// response of the traits to the factors and no effect of the traits, 1,000
// data sets of 999 permutations each, crisp types; the whole run's wall time
// and the time of the tests, on 1 worker and on the process's pool.
#include <benchmark/benchmark.h>

#include "base/parallel_permutations.hpp"
#include "simulator_bench.hpp"

namespace {

using namespace simulator_bench;

void BM_TypeIErrorRun(benchmark::State& state) {
  ScratchFolder folder;
  SimulatorSettings s = BenchSettings(20, 50, 0);
  s.response = OwnedMatrix<double>(4, 6);
  s.effect = OwnedMatrix<double>(3, 4);
  s.dataSets = 1000;
  const int workers = static_cast<int>(state.range(0));
  WorkerPool own(workers > 0 ? workers : 1);
  gPool = workers > 0 ? &own : &WorkerPool::Shared();
  for (auto _ : state) {
    JointTestStage stage(s, TestOnPool);
    TimedTest timed(stage);
    RunAssemblySimulation(s, &timed);
    state.counters["test_s"] = timed.seconds;
  }
  state.counters["workers"] = gPool->workers();
}
BENCHMARK(BM_TypeIErrorRun)
    ->ArgNames({"workers"})
    ->Arg(1)
    ->Arg(0)
    ->UseRealTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}  // namespace
