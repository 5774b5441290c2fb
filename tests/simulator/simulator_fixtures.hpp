// Fixtures shared by the simulator tests: matrices from literals, the small
// run of tests/reference/simulator_reference.py, and an observer that keeps
// what every step showed.
#pragma once

#include <initializer_list>
#include <vector>

#include "base/arrays.hpp"
#include "resemblance/fixtures.hpp"
#include "simulator/assembly.hpp"
#include "simulator/settings.hpp"

namespace sim_test {

using rtest::Matrix;

template <class T>
std::vector<std::vector<double>> Rows(T** m, int n, int p) {
  std::vector<std::vector<double>> out(n, std::vector<double>(p));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < p; ++j) out[i][j] = m[i][j];
  return out;
}

// The replayed run of simulator_reference.py: 2 sites, 3 OTUs (trait 1, 2,
// 4), one factor (0.5, 2), response 0.5, effect 0.8, Nmax 3, threshold 0.3,
// dispersal 0.5, density 0.3, 8 steps, seed 21, simulation mode.
inline SimulatorSettings ReplaySettings() {
  SimulatorSettings s;
  s.sites = 2;
  s.otus = 3;
  s.traits = 1;
  s.factors = 1;
  s.traitsFromFile = true;
  s.envFromFile = true;
  s.traitData = Matrix<float>({{1}, {2}, {4}});
  s.envData = Matrix<double>({{0.5, 2}});
  s.response = Matrix<double>({{0.5}});
  s.effect = Matrix<double>({{0.8}});
  s.nmax = 3;
  s.threshold = 0.3;
  s.dispersalWeight = 0.5;
  s.densityWeight = 0.3;
  s.maxIter = 8;
  s.seed = 21;
  s.traitFileName = "B.txt";
  s.envFileName = "E.txt";
  s.responseFileName = "R.txt";
  s.effectFileName = "F.txt";
  return s;
}

// What one step showed to the observer.
struct StepRecord {
  int step = 0;
  std::vector<std::vector<double>> afterColonisation, afterMortality, P, D, M, E, cwmT;
  std::vector<long long> N;
  long long total = 0;
  bool died = false;
};

class Recorder : public AssemblyObserver {
 public:
  void AfterColonisation(const Assembly& a) override {
    const AssemblyModel& m = a.model();
    StepRecord r;
    r.step = a.step();
    r.afterColonisation = Rows(a.W(), m.sites + 1, m.otus);
    steps.push_back(r);
  }
  void AfterMortality(const Assembly& a) override {
    const AssemblyModel& m = a.model();
    StepRecord& r = steps.back();
    r.afterMortality = Rows(a.W(), m.sites + 1, m.otus);
    r.P = Rows(a.P(), m.sites, m.otus);
    r.D = Rows(a.D(), m.sites, m.otus);
    r.M = Rows(a.M(), m.traits, m.sites);
    r.E = Rows(a.E(), m.predictors, m.sites);
    r.N.assign(a.N(), a.N() + m.sites);
    r.total = a.total();
    r.died = a.died();
  }
  void AfterCommunityMeans(const Assembly& a) override {
    const AssemblyModel& m = a.model();
    steps.back().cwmT = Rows(a.CWMt(), m.traits, m.sites);
  }
  std::vector<StepRecord> steps;
};

}  // namespace sim_test
