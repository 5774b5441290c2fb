// A simulated data set that ends with empty sites, tested with the real
// joint permutation test on its non-empty sites only, against the numpy
// replay of that restricted test (tests/reference/simulator_empty_sites.py):
// the assembly's raw files (written with 17 digits) are the replay's input,
// and the generator is seeded afresh just before the test so that the
// replay draws the same permutations.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/test_streams.hpp"
#include "common/temp_folder.hpp"
#include "functional/joint_permutation.hpp"
#include "numeric/random.hpp"
#include "simulator/joint_test_stage.hpp"
#include "simulator/report.hpp"
#include "simulator/run.hpp"
#include "simulator/simulator_fixtures.hpp"

namespace simulator_empty_sites_test {

namespace {

using sim_test::Matrix;

constexpr unsigned long kTestSeed = 777;

// Seeds the generator with kTestSeed before the test of each data set.
class SeededTest : public DataSetTest {
 public:
  explicit SeededTest(DataSetTest& inner) : inner_(inner) {}
  void Evaluate(const SimulatorData& data, const Assembly& a, bool changed) override {
    InitRndNumberGenerator(kTestSeed);
    inner_.Evaluate(data, a, changed);
  }
  const double* ro() const override { return inner_.ro(); }
  const double* prob() const override { return inner_.prob(); }
  double** T() const override { return inner_.T(); }
  const double* R() const override { return inner_.R(); }
  int sitesLeftOut() const override { return inner_.sitesLeftOut(); }

 private:
  DataSetTest& inner_;
};

// 8 sites, 6 OTUs with 2 traits from a file (both selected), 1 factor from
// a file; trait 1 responds to it; Nmax 2 and 6 steps leave sites empty.
// Crisp types, Mantel correlations on Euclidean distances, 49 iterations.
SimulatorSettings EmptySiteSettings() {
  SimulatorSettings s;
  s.sites = 8;
  s.otus = 6;
  s.traits = 2;
  s.factors = 1;
  s.traitData = Matrix<float>({{1, 3}, {2, 1}, {4, 2}, {3, 5}, {6, 4}, {5, 6}});
  s.envData = Matrix<double>({{1, 2, 3, 4, 5, 6, 7, 8}});
  s.response = Matrix<double>({{0.6}, {0}});
  s.effect = Matrix<double>({{0.2, 0}});
  s.nmax = 4;
  s.threshold = 0.5;
  s.dispersalWeight = 0.3;
  s.densityWeight = 0.3;
  s.maxIter = 24;
  s.seed = 5;
  s.digits = 17;
  s.evaluate = true;
  s.dataSets = 1;
  s.permutations = 49;
  s.alpha = 0.05;
  s.predictorSelection = {1};
  s.test.fuzzy = FuzzyMode::kCrisp;
  s.test.communityResemblance = CommunityResemblanceOption::kEuclidean;
  s.test.correlation = CorrelationMeasure::kMantel;
  s.test.traitWeights = {1.0f, 1.0f};
  s.test.printDetail = true;
  return s;
}

TEST(SimulatorEmptySites, TheRestrictedTestAgreesWithTheReplay) {
  test_common::TempFolder folder;
  const SimulatorSettings s = EmptySiteSettings();
  TextInput keyboard("");
  ConsoleOn console(keyboard);
  JointTestStage stage(s, PermTest_FunctionalPhyl_Correl);
  SeededTest seeded(stage);
  const SimulationSummary summary = RunAssemblySimulation(s, &seeded);
  // The replay read these very files.
  const std::string reference = std::string(VELDRA_SOURCE_DIR) + "/tests/reference/simulator_empty_sites/";
  for (const char* f : {kBSimulatedFile, kWSimulatedFile, kESimulatedFile})
    ASSERT_EQ(folder.Read(f), test_common::ReadWholeFile(reference + f)) << f;
  // simulator_empty_sites.out: sites 1 and 2 left out, 6 tested.
  struct Expected {
    JointTraitStatistic k;
    double r, p;
  };
  const Expected expected[] = {
      {kRoXE, -0.1400405997, 1},           {kRoTE, 0.2634057322, 3.0 / 49},    {kRoXE_T, -0.4025950837, 14.0 / 49},
      {kRoRE, 0.1996373453, 29.0 / 49},    {kRoXE_TR, -0.3716084968, 1.0 / 49}, {kRoTY, 0.6456576951, 48.0 / 49},
      {kRoTZ, 0.4977774824, 47.0 / 49},    {kRoXY, 0.9981067024, 1},           {kRoXZ, 0.9752307462, 1},
      {kRoXY_T, 0.9975892972, 21.0 / 49},  {kRoXZ_T, 0.98022314, 10.0 / 49},
  };
  for (const Expected& e : expected) {
    EXPECT_NEAR(stage.ro()[e.k], e.r, 1e-6) << e.k;
    EXPECT_NEAR(stage.prob()[e.k], e.p, 1e-12) << e.k;
  }
  EXPECT_EQ(stage.sitesLeftOut(), 2);
  EXPECT_EQ(summary.emptySites.dataSetsWithEmptySites, 1);
  EXPECT_EQ(summary.emptySites.sitesLeftOut, 2);
  EXPECT_EQ(summary.emptySites.untestedDataSets, 0);
  // The sites left out have no community means and no Rao entropy.
  for (int c = 0; c < s.sites; ++c) {
    EXPECT_EQ(std::isnan(stage.R()[c]), c < 2) << c;
    EXPECT_EQ(std::isnan(stage.T()[c][0]), c < 2) << c;
  }
  const std::string report = folder.Read(kReportFile);
  EXPECT_NE(report.find("for 2 traits in rows and 8 community sites in columns:\nNA\tNA\t"), std::string::npos);
  EXPECT_NE(report.find("\nRao entropy at final step 24, for 8 community sites:\nNA\tNA\t"), std::string::npos);
  EXPECT_NE(report.find("Convergence (TCAP): r(TE)\trate=\t0\tn=\t1\n"), std::string::npos);
  EXPECT_NE(report.find("Data sets with empty community sites at the final step:\t1 of 1\n"
                        "Empty community sites left out of the tests, in all:\t2\n"
                        "Data sets with fewer than 3 non-empty community sites (not tested):\t0\n"),
            std::string::npos);
}

}  // namespace

}  // namespace simulator_empty_sites_test
