// The type I error and the power of the joint permutation test as the
// simulator measures them, on a model where only trait 1 responds to factor
// 1. Long: run only when the environment variable VELDRA_LONG_TESTS is set
// (e.g. VELDRA_LONG_TESTS=1 ctest -R NullAndPower).
// Bounds: tests/reference/simulator_null_check.py.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "base/test_streams.hpp"
#include "common/temp_folder.hpp"
#include "functional/joint_permutation.hpp"
#include "simulator/joint_test_stage.hpp"
#include "simulator/run.hpp"
#include "simulator/simulator_fixtures.hpp"

namespace {

using sim_test::Matrix;

bool LongTestsWanted() { return std::getenv("VELDRA_LONG_TESTS") != nullptr; }

// 10 sites, 20 OTUs, 2 traits drawn normal from the identity, 2 factors from
// a file (1..10 and 10 fixed values), trait 1 responds 1.5 to factor 1,
// no effects, Nmax 20, threshold and weights 0.5, 300 iterations, 100
// permutations, alpha 0.05, fuzzy belonging, Mantel correlations.
SimulatorSettings ModelSettings(int dataSets, float weight1, float weight2) {
  SimulatorSettings s;
  s.sites = 10;
  s.otus = 20;
  s.traits = 2;
  s.traitsFromFile = false;
  s.traitDistribution = 'n';
  s.traitCorrelation = Matrix<float>({{1, 0}, {0, 1}});
  s.factors = 2;
  s.envData = Matrix<double>({{1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
                              {1.8964, 9.9987, 5.8666, 8.3510, 2.6571, 1.1248, 7.8603, 5.1994, 9.3626, 6.4449}});
  s.response = Matrix<double>({{1.5, 0}, {0, 0}});
  s.effect = Matrix<double>({{0, 0}, {0, 0}});
  s.nmax = 20;
  s.threshold = 0.5;
  s.dispersalWeight = 0.5;
  s.densityWeight = 0.5;
  s.maxIter = 300;
  s.seed = 20240611;
  s.evaluate = true;
  s.dataSets = dataSets;
  s.permutations = 100;
  s.alpha = 0.05;
  s.predictorSelection = {1, 1};
  s.test.fuzzy = 3;
  s.test.corrMeasure = 1;
  s.test.reseOpt = 6;
  s.test.traitWeights = {weight1, weight2};
  return s;
}

SimulationSummary RunModel(const SimulatorSettings& s) {
  test_common::TempFolder folder;
  TextInput keyboard("");
  ConsoleOn console(keyboard);
  JointTestStage stage(s, PermTest_FunctionalPhyl_Correl);
  return RunAssemblySimulation(s, &stage);
}

TEST(SimulatorNullAndPower, TraitTwoAloneKeepsEveryRateAtAlpha) {
  if (!LongTestsWanted()) GTEST_SKIP() << "set VELDRA_LONG_TESTS to run";
  const SimulationSummary summary = RunModel(ModelSettings(400, 0.0f, 1.0f));
  for (const ReportedStatistic& st : kReportOrder) {
    std::printf("r(%s) rejected in %d of 400\n", st.name, summary.tally.rejected(st.index));
    EXPECT_EQ(summary.tally.withProbability(st.index), 400) << st.name;
    EXPECT_GE(summary.tally.rejected(st.index), 5) << st.name;
    EXPECT_LE(summary.tally.rejected(st.index), 39) << st.name;
  }
}

TEST(SimulatorNullAndPower, TraitOneAloneIsDetected) {
  if (!LongTestsWanted()) GTEST_SKIP() << "set VELDRA_LONG_TESTS to run";
  const SimulationSummary summary = RunModel(ModelSettings(40, 1.0f, 0.0f));
  std::printf("r(TE) rejected in %d of 40\n", summary.tally.rejected(kRoTE));
  EXPECT_GE(summary.tally.rejected(kRoTE), 20);
}

}  // namespace
