// The simulator's assembly alone at 100 sites x 200 OTUs: the steps of one
// data set and the time per step.
#include <benchmark/benchmark.h>

#include <chrono>

#include "numeric/random.hpp"
#include "simulator/assembly.hpp"
#include "simulator/generation.hpp"
#include "simulator_bench.hpp"

namespace {

using namespace simulator_bench;

void BM_AssemblyAlone(benchmark::State& state) {
  ScratchFolder folder;
  SimulatorSettings s = BenchSettings(100, 200, 0);
  s.evaluate = false;
  s.dataSets = 1;
  InitRndNumberGenerator(s.seed);
  SimulatorData data(s);
  FindConsideredTraits(s, data);
  Assembly assembly(ModelOf(s, data));
  long long steps = 0;
  double seconds = 0;
  for (auto _ : state) {
    // Drawing a fresh data set's traits and ecosystem each iteration is left out of the
    // benchmark's time, so the reported time per iteration covers the assembly alone.
    state.PauseTiming();
    DataSetTraits(s, data);
    DataSetEcosystem(s, data);
    state.ResumeTiming();
    // The program's own clock times only the run, so us_per_step divides assembly time by the
    // steps taken.
    const auto start = std::chrono::steady_clock::now();
    assembly.Run(data.E, 1, 1, nullptr);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    steps += assembly.step();
  }
  // Steps are summed over all iterations, so this is the mean per data set.
  state.counters["steps"] = static_cast<double>(steps) / state.iterations();
  state.counters["us_per_step"] = 1e6 * seconds / static_cast<double>(steps);
  // Only the last iteration's assembly is reported here.
  state.counters["individuals_at_end"] = static_cast<double>(assembly.total());
}
BENCHMARK(BM_AssemblyAlone)->Unit(benchmark::kMillisecond);

}  // namespace
