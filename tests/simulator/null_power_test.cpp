// The type I error and the power of the joint permutation test as the
// simulator measures them, on a model where only trait 1 responds to factor
// 1. Long: run only when the environment variable VELDRA_LONG_TESTS is set
// (e.g. VELDRA_LONG_TESTS=1 ctest -R NullAndPower).
// Bounds: tests/reference/simulator_null_check.py.
// - Null: the analysis sees trait 2 alone; over 2,000 data sets each
//   statistic's rejections must lie in [64, 140] (Binomial(2000, 0.05), a
//   family-wise error of 0.001 over the eleven two-sided checks), a rate
//   between 0.032 and 0.070.
// - Power: the analysis sees trait 1; r(TE) must be rejected more often with
//   the response 1 than with 0.3 (300 data sets each, by at least 0.1), and
//   more often than 0.15 with both.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "base/test_streams.hpp"
#include "common/temp_folder.hpp"
#include "functional/joint_permutation.hpp"
#include "simulator/joint_test_stage.hpp"
#include "simulator/run.hpp"
#include "simulator/simulator_fixtures.hpp"

namespace simulator_null_power_test {

namespace {

using sim_test::Matrix;

bool LongTestsWanted() { return std::getenv("VELDRA_LONG_TESTS") != nullptr; }

// 10 sites, 20 OTUs, 2 traits drawn normal from the identity, 2 factors from
// a file (1..10 and 10 fixed values), trait 1 responds `response` (1.5) to
// factor 1,
// no effects, Nmax 20, threshold and weights 0.5, 300 iterations, 100
// permutations, alpha 0.05, fuzzy belonging, Mantel correlations.
SimulatorSettings ModelSettings(int dataSets, float weight1, float weight2, double response = 1.5) {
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
  s.response = Matrix<double>({{response, 0}, {0, 0}});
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
  s.test.fuzzy = FuzzyMode::kBelonging;
  s.test.correlation = CorrelationMeasure::kMantel;
  s.test.communityResemblance = CommunityResemblanceOption::kEuclidean;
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
  constexpr int kDataSets = 2000;
  const SimulationSummary summary = RunModel(ModelSettings(kDataSets, 0.0f, 1.0f));
  std::printf("empty sites: %d data sets, %lld sites\n", summary.emptySites.dataSetsWithEmptySites,
              summary.emptySites.sitesLeftOut);
  for (const ReportedStatistic& st : kReportOrder) {
    const int tests = summary.tally.withProbability(st.index);
    const int rejected = summary.tally.rejected(st.index);
    std::printf("r(%s) rejected in %d of %d\n", st.name, rejected, tests);
    EXPECT_EQ(tests, kDataSets) << st.name;
    EXPECT_GE(rejected, 64) << st.name;
    EXPECT_LE(rejected, 140) << st.name;
  }
}

TEST(SimulatorNullAndPower, PowerGrowsWithTheEffect) {
  if (!LongTestsWanted()) GTEST_SKIP() << "set VELDRA_LONG_TESTS to run";
  constexpr int kDataSets = 300;
  double power[2] = {};
  const double responses[2] = {0.3, 1.0};
  for (int k = 0; k < 2; ++k) {
    const SimulationSummary summary = RunModel(ModelSettings(kDataSets, 1.0f, 0.0f, responses[k]));
    const std::optional<double> rate = summary.tally.Rate(kRoTE);
    ASSERT_TRUE(rate.has_value());
    power[k] = *rate;
    std::printf("response %g: r(TE) rejected in %d of %d (empty sites in %d data sets, %lld sites)\n", responses[k],
                summary.tally.rejected(kRoTE), summary.tally.withProbability(kRoTE),
                summary.emptySites.dataSetsWithEmptySites, summary.emptySites.sitesLeftOut);
    EXPECT_GE(summary.tally.withProbability(kRoTE), kDataSets * 9 / 10);
    EXPECT_GT(power[k], 0.15) << responses[k];
  }
  EXPECT_GT(power[1], power[0] + 0.1);
}

}  // namespace

}  // namespace simulator_null_power_test
