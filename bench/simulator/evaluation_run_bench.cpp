// The community assembly simulator at a realistic size, fixed seed, driven
// through the settings struct in a temporary folder:
// - the evaluation run: 30 sites, 60 OTUs, 4 generated traits, 3 factors
//   with their interactions, Nmax 50, 500 iterations, 10 data sets of 999
//   permutations each, quiet report, fuzzy answers 1 (fuzzy belonging) and 0
//   (crisp types); counters give the time per data set spent in the assembly
//   and in the test, the time per permutation and the chi-square calls; the
//   tests on 1 worker and on the process's pool (VELDRA_THREADS or every
//   core);
// - a type I error run of 1,000 data sets at 20 sites x 50 OTUs;
// - the assembly alone at 100 sites x 200 OTUs.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "base/arrays.hpp"
#include "base/parallel_permutations.hpp"
#include "numeric/random.hpp"
#include "simulator/assembly.hpp"
#include "simulator/generation.hpp"
#include "functional/joint_permutation.hpp"
#include "simulator/joint_test_stage.hpp"
#include "simulator/run.hpp"
#include "simulator/settings.hpp"

namespace {

// Runs the benchmark's files in a fresh folder, removed afterwards.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "veldra-bench-XXXXXX").string();
    dir_ = mkdtemp(tmpl.data());
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
    std::filesystem::remove_all(dir_, ec);
  }

 private:
  std::filesystem::path dir_, previous_;
};

template <class T>
OwnedMatrix<T> Identity(int n, double offDiagonal) {
  OwnedMatrix<T> m(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) m[i][j] = static_cast<T>(i == j ? 1.0 : offDiagonal);
  return m;
}

SimulatorSettings BenchSettings(int sites, int otus, int fuzzy) {
  SimulatorSettings s;
  s.sites = sites;
  s.otus = otus;
  s.traits = 4;
  s.factors = 3;
  s.interactions = true;
  s.traitsFromFile = false;
  s.traitDistribution = 'n';
  s.traitCorrelation = Identity<float>(4, 0.2);
  s.envFromFile = false;
  s.envDistribution = 'u';
  s.factorCorrelation = Identity<double>(3, 0.1);
  s.response = OwnedMatrix<double>(4, 6);
  s.response[0][0] = 1.5;
  s.response[1][1] = -1.0;
  s.response[2][3] = 0.5;
  s.effect = OwnedMatrix<double>(3, 4);
  s.effect[0][0] = 0.3;
  s.effect[1][1] = -0.2;
  s.nmax = 50;
  s.threshold = 0.5;
  s.dispersalWeight = 0.5;
  s.densityWeight = 0.5;
  s.maxIter = 500;
  s.seed = 2024;
  s.evaluate = true;
  s.dataSets = 10;
  s.permutations = 999;
  s.alpha = 0.05;
  s.predictorSelection.assign(6, 1);
  s.test.fuzzy = static_cast<FuzzyMode>(fuzzy);
  s.test.correlation = CorrelationMeasure::kMantel;
  s.test.communityResemblance = CommunityResemblanceOption::kEuclidean;
  s.test.traitWeights.assign(4, 1.0f);
  s.test.nesting.assign(otus, 1);
  return s;
}

// Times the test of every data set.
class TimedTest : public DataSetTest {
 public:
  explicit TimedTest(DataSetTest& inner) : inner_(inner) {}
  void Evaluate(const SimulatorData& data, const Assembly& a, bool changed) override {
    const auto start = std::chrono::steady_clock::now();
    inner_.Evaluate(data, a, changed);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double* ro() const override { return inner_.ro(); }
  const double* prob() const override { return inner_.prob(); }
  double** T() const override { return inner_.T(); }
  const double* R() const override { return inner_.R(); }
  int sitesLeftOut() const override { return inner_.sitesLeftOut(); }
  double seconds = 0;

 private:
  DataSetTest& inner_;
};

// The joint test on the pool of the benchmark run.
WorkerPool* gPool = nullptr;
bool TestOnPool(PermTest_FunctionalPhyl_Correl_Input* in) { return PermTest_FunctionalPhyl_Correl(in, *gPool); }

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

// A type I error run as a user sets it: 20 sites x 50 OTUs, no response of
// the traits to the factors and no effect of the traits, 1,000 data sets of
// 999 permutations each, crisp types; the whole run's wall time.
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
    state.PauseTiming();
    DataSetTraits(s, data);
    DataSetEcosystem(s, data);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    assembly.Run(data.E, 1, 1, nullptr);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    steps += assembly.step();
  }
  state.counters["steps"] = static_cast<double>(steps) / state.iterations();
  state.counters["us_per_step"] = 1e6 * seconds / static_cast<double>(steps);
  state.counters["individuals_at_end"] = static_cast<double>(assembly.total());
}
BENCHMARK(BM_AssemblyAlone)->Unit(benchmark::kMillisecond);

}  // namespace
