// The simulator's type I error run as a user sets it: 20 sites x 50 OTUs, no
// response of the traits to the factors and no effect of the traits, 1,000
// data sets of 999 permutations each, crisp types; the whole run's wall time
// and the time of the tests, on 1 worker and on the process's pool, and the
// CPU time the process spent in the system and in its own code (all its
// threads) over the run.
//
// System time on every core (8 cores, six other builds running; main 82a3083
// side by side): the runs measured the workers of every test by making a
// copy of one and gave the allocator's free pages back to the system after
// each measurement, once per data set, so that the workers faulted their
// pages in again: system_s 9.9 s, user_s 93 s; without that trim
// (measured copies kept as worker 1, nothing given back) FIGURES_NEW.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include "base/parallel_permutations.hpp"
#include "simulator_bench.hpp"

namespace {

using namespace simulator_bench;

// The process's CPU seconds so far: in its own code (user) and in the
// system's.
struct CpuSeconds {
  double user = 0, system = 0;
  static CpuSeconds Now() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return {u.ru_utime.tv_sec + 1e-6 * u.ru_utime.tv_usec, u.ru_stime.tv_sec + 1e-6 * u.ru_stime.tv_usec};
  }
};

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
    const CpuSeconds before = CpuSeconds::Now();
    RunAssemblySimulation(s, &timed);
    const CpuSeconds after = CpuSeconds::Now();
    state.counters["test_s"] = timed.seconds;
    state.counters["user_s"] = after.user - before.user;
    state.counters["system_s"] = after.system - before.system;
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
