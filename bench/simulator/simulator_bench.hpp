// What the simulator's benchmarks share: a fresh current folder for the
// run's files, the settings of a realistic run (fixed seed, 4 generated
// traits, 3 factors with their interactions, Nmax 50, 500 iterations, 999
// permutations, quiet report), the test of every data set timed, and the
// joint test on the pool of the benchmark run.
//
// Each program holds benchmarks that report the same counters: Google
// Benchmark's CSV output (--benchmark_format=csv or --benchmark_out_format=csv)
// takes its columns from the first benchmark it reports and aborts on a
// counter that a later one adds.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "base/arrays.hpp"
#include "base/parallel_permutations.hpp"
#include "functional/joint_permutation.hpp"
#include "simulator/joint_test_stage.hpp"
#include "simulator/run.hpp"
#include "simulator/settings.hpp"

namespace simulator_bench {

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

inline SimulatorSettings BenchSettings(int sites, int otus, int fuzzy) {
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
inline WorkerPool* gPool = nullptr;
inline bool TestOnPool(PermTest_FunctionalPhyl_Correl_Input* in) { return PermTest_FunctionalPhyl_Correl(in, *gPool); }

}  // namespace simulator_bench
