// The simulator's type I error run as a user sets it: 20 sites x 50 OTUs, no
// response of the traits to the factors and no effect of the traits, 1,000
// data sets of 999 permutations each, crisp types; the whole run's wall time
// and the time of the tests, on 1 worker and on the process's pool, and the
// CPU time the process spent in the system and in its own code (all its
// threads) over the run.
//
// On every core, the 8-core development machine with other builds running
// (load average 19-25), main 82a3083 started together with this one three
// times: main measured each test's workers by making a copy of one and gave
// the allocator's free pages back to the system after each measurement, once
// per data set, so that the workers faulted their pages in again (process
// times under /usr/bin/time: user 40.9, 39.5, 39.6 s, system 15.6, 16.5,
// 14.5 s, wall 69, 73, 76 s); the measured copy kept as worker 1 and nothing
// given back: user_s 37.8, 39.2, 39.3 s, system_s 2.4, 2.0, 1.9 s, wall 53,
// 55, 58 s (strace: 7 madvise and 8 brk calls in the whole run).
//
// The same machine quiet, every core (8 workers), the bench programs run one
// after another under /usr/bin/time: 7ddafdc, which measured nothing, user
// 29.5, 32.3, 32.5 s, system 1.42, 1.71, 1.66 s, wall 15.8, 17.2, 18.5 s;
// 82a3083 user 32.2 s, system 3.08 s, wall 17.4 s; now user 31.5, 31.2, 31.0
// s, system 1.29, 1.19, 1.43 s, wall 16.1, 15.4, 17.0 s.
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
