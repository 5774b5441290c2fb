// The assembly dynamics: the chi-square table and its index, density
// dependence, the mortality horizon, the estimate of the remaining steps,
// recording, a replay of every draw against an independent model
// (tests/reference/simulator_reference.py), the feedback identity and the
// invariants of every step over a table of settings.
#include "simulator/assembly.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "base/test_streams.hpp"
#include "common/temp_folder.hpp"
#include "functional/community_traits.hpp"
#include "numeric/random.hpp"
#include "simulator/generation.hpp"
#include "simulator/report.hpp"
#include "simulator/run.hpp"
#include "simulator/simulator_fixtures.hpp"

namespace simulator_assembly_test {

namespace {

using sim_test::Matrix;
using sim_test::Recorder;
using sim_test::StepRecord;

TEST(SimulatorChiSquareTable, GridIndexAndEntries) {
  ChiSquareTable table;
  table.Build(4, 2);
  EXPECT_EQ(table.Range(), 20.0);
  EXPECT_EQ(table.Step(), 0.002);
  EXPECT_EQ(table.Index(2), 1000);
  // x_1000 = 2.0000000000000013 by repeated addition; R: pchisq(x, 2, lower.tail = FALSE).
  EXPECT_NEAR(table.Entry(1000), 0.367879441171, 1e-11);
  EXPECT_NEAR(table.Entry(9999), 4.54453523998e-05, 1e-15);
  EXPECT_EQ(table.Entry(0), 1.0);
  // A distance equal to the range (or beyond, or not a number) takes the last entry.
  EXPECT_EQ(table.Index(20), 9999);
  EXPECT_EQ(table.Index(1e300), 9999);
  EXPECT_EQ(table.Index(std::numeric_limits<double>::quiet_NaN()), 9999);
  EXPECT_EQ(table.Index(0), 0);
}

TEST(SimulatorChiSquareTable, EveryDistanceZeroGivesTheFirstEntry) {
  for (int df : {0, 1, 3}) {
    ChiSquareTable table;
    table.Build(0, df);  // h = 0: no division, index 0
    EXPECT_EQ(table.Step(), 0.0);
    EXPECT_EQ(table.Index(0), 0);
    EXPECT_EQ(table.Probability(0), 1.0) << df;  // Q(0, df) = 1, df 0 included (GSL, R)
  }
}

TEST(SimulatorDensity, AdjustedProbabilities) {
  struct Case {
    double p;
    long long n;
    int nmax;
    double w;
    double expected;
  };
  const Case cases[] = {
      {0.5, 5, 10, 0.5, 0.5},            // sqrt(0.5) * sqrt(0.5)
      {0.0, 7, 10, 1.0, 0.3},            // weight 1: q alone, even for an entry 0
      {0.8, 0, 10, 0.0, 0.8},            // weight 0 (taken as 1e-19): P unchanged
      {0.8, 10, 10, 1.0, 1e-19},         // a full site: q = 1e-19
      {0.8, 12, 10, 1.0, 1e-19},         // beyond Nmax: q <= 0 becomes 1e-19, no NaN
      {0.25, 2, 4, 0.5, 0.5 * std::sqrt(0.5)},
  };
  for (const Case& c : cases) {
    const double adjusted = DensityAdjusted(c.p, DensityFactor(c.n, c.nmax, c.w), c.w);
    EXPECT_NEAR(adjusted, c.expected, 1e-15 + 1e-12 * c.expected) << c.p << " " << c.n << " " << c.w;
  }
  // Beyond Nmax with a density weight below 1: finite and tiny.
  const double frozen = DensityAdjusted(0.9, DensityFactor(30, 10, 0.5), 0.5);
  EXPECT_TRUE(std::isfinite(frozen));
  EXPECT_LT(frozen, 1e-9);
}

TEST(SimulatorSteps, HorizonRemainingStepsAndRecording) {
  EXPECT_EQ(MortalityHorizon(10, 30, 100), 40);
  EXPECT_EQ(MortalityHorizon(10, 95, 100), 100);
  EXPECT_EQ(MortalityHorizon(10, 90, 100), 100);  // not below maxIter - step
  EXPECT_EQ(MortalityHorizon(1, 100, 100), 100);  // first step: s = maxIter
  EXPECT_EQ(MortalityHorizon(10, 0, 100), 100);
  EXPECT_EQ(RemainingSteps(1000, 400, 7, 55), 85);
  EXPECT_EQ(RemainingSteps(1000, 400, 0, 55), 55);
  EXPECT_EQ(RemainingSteps(1000, 400, -3, 55), 55);
  // Strictly exceeds: 0.5 x 10 x 2 = 10, 0.5 x 8 = 4.
  EXPECT_FALSE(RecordingStarts(10, 4, 0.5, 10, 2, 8));
  EXPECT_TRUE(RecordingStarts(11, 4, 0.5, 10, 2, 8));
  EXPECT_TRUE(RecordingStarts(0, 5, 0.5, 10, 2, 8));
  EXPECT_FALSE(RecordingStarts(20, 8, 1.0, 10, 2, 8));  // threshold 1 never starts
}

// Runs the replay fixture through the whole run (intermediate files on) and
// keeps what every step showed.
class SimulatorReplay : public testing::Test {
 protected:
  void SetUp() override {
    settings_ = sim_test::ReplaySettings();
    settings_.saveIntermediate = true;
    TextInput keyboard("");
    ConsoleOn console(keyboard);
    summary_ = RunAssemblySimulation(settings_, nullptr, &recorder_);
  }
  test_common::TempFolder folder_;
  SimulatorSettings settings_;
  Recorder recorder_;
  SimulationSummary summary_;
};

TEST_F(SimulatorReplay, EveryStepMatchesTheIndependentModel) {
  using W = std::vector<std::vector<double>>;
  // Site rows, then the totals row.
  const W colonised[8] = {{{1, 0, 0}, {0, 0, 1}, {1, 0, 1}}, {{1, 0, 0}, {0, 0, 1}, {1, 0, 1}},
                          {{1, 0, 0}, {0, 0, 1}, {1, 0, 1}}, {{1, 1, 0}, {1, 0, 0}, {2, 1, 0}},
                          {{1, 1, 0}, {1, 0, 0}, {2, 1, 0}}, {{1, 1, 0}, {1, 0, 0}, {2, 1, 0}},
                          {{1, 1, 0}, {1, 0, 0}, {2, 1, 0}}, {{1, 1, 0}, {2, 0, 0}, {3, 1, 0}}};
  const W survived[8] = {{{0, 0, 0}, {0, 0, 1}, {0, 0, 1}}, {{1, 0, 0}, {0, 0, 1}, {1, 0, 1}},
                         {{1, 0, 0}, {0, 0, 0}, {1, 0, 0}}, {{1, 1, 0}, {1, 0, 0}, {2, 1, 0}},
                         {{1, 1, 0}, {1, 0, 0}, {2, 1, 0}}, {{1, 1, 0}, {1, 0, 0}, {2, 1, 0}},
                         {{1, 1, 0}, {1, 0, 0}, {2, 1, 0}}, {{1, 1, 0}, {2, 0, 0}, {3, 1, 0}}};
  const double P[8][2][3] = {
      {{0.5561476891, 0.2165136193, 0.01013833589}, {0.9300844435, 0.481651448, 0.04313884703}},
      {{0.5561476891, 0.2165136193, 0.01013833589}, {0.8235595408, 0.4264867003, 0.03819804674}},
      {{0.3692161163, 0.1264453844, 0.00444259327}, {0.8235595408, 0.4264867003, 0.03819804674}},
      {{0.3692161163, 0.1264453844, 0.00444259327}, {0.725410901, 0.3237805455, 0.02059184908}},
      {{0.3359332195, 0.1206016439, 0.004727512721}, {0.5048450736, 0.1987948328, 0.009531853457}},
      {{0.3359332195, 0.1206016439, 0.004727512721}, {0.5048450736, 0.1987948328, 0.009531853457}},
      {{0.3359332195, 0.1206016439, 0.004727512721}, {0.5048450736, 0.1987948328, 0.009531853457}},
      {{0.3359332195, 0.1206016439, 0.004727512721}, {0.5048450736, 0.1987948328, 0.009531853457}}};
  const double E[8][2] = {{-1, 1},
                          {-1, 1},
                          {-1.855235958, 1},
                          {-1.855235958, -0.06904497147},
                          {-1.534522474, -0.9242809296},
                          {-1.534522474, -0.9242809296},
                          {-1.534522474, -0.9242809296},
                          {-1.534522474, -0.9242809296}};
  const bool died[8] = {true, false, true, false, false, false, false, false};
  ASSERT_EQ(recorder_.steps.size(), 8u);
  for (int k = 0; k < 8; ++k) {
    const StepRecord& r = recorder_.steps[k];
    EXPECT_EQ(r.afterColonisation, colonised[k]) << "step " << k + 1;
    EXPECT_EQ(r.afterMortality, survived[k]) << "step " << k + 1;
    EXPECT_EQ(r.died, died[k]) << "step " << k + 1;
    for (int s = 0; s < 2; ++s) {
      EXPECT_NEAR(r.E[0][s], E[k][s], 1e-8) << "step " << k + 1;
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(r.P[s][i], P[k][s][i], 2e-7 * P[k][s][i]) << "step " << k + 1;
    }
  }
  EXPECT_EQ(summary_.lastStep, 8);
  EXPECT_EQ(summary_.calls, 10000);  // built at step 1 only: no later distance beyond the range
}

TEST_F(SimulatorReplay, IntermediateFilesHoldEveryStep) {
  const std::string community = folder_.Read(kCommunityDataFile);
  EXPECT_NE(community.find("\nCommunity data matrix at step 1, BEFORE mortality, for 2 community sites in rows and 3 "
                           "OTUs in columns:\n1\t0\t0\t\n0\t0\t1\t\n\nAbundance in each community:\n1\t1\t\nTotal "
                           "abundance:\t2\n\nCommunity data matrix at step 1, AFTER mortality, for 2 community sites "
                           "in rows and 3 OTUs in columns:\n0\t0\t0\t\n0\t0\t1\t\n\nAbundance in each "
                           "community:\n0\t1\t\nTotal abundance:\t1\n"),
            std::string::npos);
  EXPECT_EQ(community.find("step 2, AFTER"), std::string::npos);
  const std::string env = folder_.Read(kEnvDataFile);
  EXPECT_EQ(env.substr(0, env.find('\n') + 1),
            "Ecosystem data matrix (simulation steps and community sites in rows, 1 environmental variables in "
            "columns):\n");
  EXPECT_NE(env.find("\n3\t1\t-1.85524\t\n3\t2\t1\t\n"), std::string::npos);
  EXPECT_NE(folder_.Read(kDistancesFile)
                .find("Traits that were considered to compute these distances (traits with non-zero parameters for "
                      "community responses to ecosystem conditions): \t1\t\n\n"),
            std::string::npos);
  EXPECT_NE(folder_.Read(kCwmFile).find("2\t1\t-1.06904\t\n2\t2\t1.33631\t\n"), std::string::npos);
  // The report: recording started at step 3 (step 3 > 0.3 x 8).
  const std::string report = folder_.Read(kReportFile);
  EXPECT_NE(report.find("\nOTU richness in each community (at step 3, when either 0.3 of"), std::string::npos);
  EXPECT_NE(report.find("\nAbundance in each community:\n2\t2\t\nTotal abundance:\t4\n"), std::string::npos);
}

// The factors used at step k equal those of step 2 plus the effects times
// the change of the community means from step 1 to step k - 1 (from step 2
// on the feedback telescopes).
TEST_F(SimulatorReplay, FeedbackTelescopes) {
  const auto& steps = recorder_.steps;
  for (std::size_t k = 2; k < steps.size(); ++k) {
    for (int s = 0; s < 2; ++s) {
      const double expected = steps[1].E[0][s] + 0.8 * (steps[k - 1].cwmT[0][s] - steps[0].cwmT[0][s]);
      EXPECT_NEAR(steps[k].E[0][s], expected, 1e-12) << k;
    }
  }
}

// The community means of the dynamics are the functional analysis's T over
// every trait (unit-summed rows times B, -999 terms skipped), bit for bit.
TEST(SimulatorCommunityMeans, SameBitsAsTheSharedRoutine) {
  test_common::TempFolder folder;
  SimulatorSettings s = sim_test::ReplaySettings();
  s.sites = 4;
  s.otus = 6;
  s.traits = 2;
  s.traitData = Matrix<float>({{1, 0.5}, {2, -3}, {4, 1}, {0.3, 2}, {7, 7}, {-2, 1}});
  s.envData = Matrix<double>({{0.5, 2, 1, 3}});
  s.response = Matrix<double>({{0.5}, {0.2}});
  s.effect = Matrix<double>({{0.8, 0.1}});
  s.maxIter = 60;
  class Compare : public AssemblyObserver {
   public:
    void AfterCommunityMeans(const Assembly& a) override {
      const AssemblyModel& m = a.model();
      CommunityWeightedMeans shared(m.sites, m.otus, a.W());
      OwnedMatrix<double> T(m.sites, m.traits);
      std::vector<int> all(m.traits, 1);
      shared.Compute(m.traits, m.B, all.data(), T);
      for (int c = 0; c < m.sites; ++c) {
        for (int i = 0; i < m.otus; ++i) EXPECT_EQ(a.relative()[c][i], shared.UnitSumRows()[c][i]);
        for (int t = 0; t < m.traits; ++t) EXPECT_EQ(a.CWM()[c][t], T[c][t]) << "step " << a.step();
      }
      ++steps;
    }
    int steps = 0;
  } compare;
  TextInput keyboard("");
  ConsoleOn console(keyboard);
  RunAssemblySimulation(s, nullptr, &compare);
  EXPECT_GT(compare.steps, 10);
}

struct InvariantCase {
  const char* name;
  int sites, otus, nmax, maxIter;
  double threshold, dispersal, density;
  bool interactions;
};

class SimulatorInvariants : public testing::TestWithParam<InvariantCase> {};

// Checks every step of three data sets of generated traits and conditions.
TEST_P(SimulatorInvariants, HoldAtEveryStep) {
  const InvariantCase& c = GetParam();
  test_common::TempFolder folder;
  SimulatorSettings s;
  s.sites = c.sites;
  s.otus = c.otus;
  s.traits = 2;
  s.factors = 2;
  s.interactions = c.interactions;
  s.traitsFromFile = false;
  s.envFromFile = false;
  s.traitCorrelation = Matrix<float>({{1, 0.3}, {0.3, 1}});
  s.factorCorrelation = Matrix<double>({{1, -0.2}, {-0.2, 1}});
  s.response = c.interactions ? Matrix<double>({{1.5, 0, 0.3}, {0, 0.7, 0}}) : Matrix<double>({{1.5, 0}, {0, 0.7}});
  s.effect = Matrix<double>({{0.4, 0}, {0, -0.3}});
  s.nmax = c.nmax;
  s.threshold = c.threshold;
  s.dispersalWeight = c.dispersal;
  s.densityWeight = c.density;
  s.maxIter = c.maxIter;
  s.dataSets = 1;
  s.seed = 99;

  class Checker : public AssemblyObserver {
   public:
    explicit Checker(const InvariantCase& c) : c_(c) {}
    void AfterColonisation(const Assembly& a) override {
      const AssemblyModel& m = a.model();
      for (int s = 0; s < m.sites; ++s) {
        long long before = 0;
        if (!previous_.empty()) before = static_cast<long long>(previous_[s]);
        EXPECT_LE(a.N()[s] - before, 1) << "at most one individual per site and step";
      }
      Check(a);
    }
    void AfterMortality(const Assembly& a) override {
      const AssemblyModel& m = a.model();
      Check(a);
      previous_.assign(a.N(), a.N() + m.sites);
      for (int s = 0; s < m.sites; ++s)
        for (int i = 0; i < m.otus; ++i) {
          EXPECT_GE(a.P()[s][i], 0.0);
          EXPECT_LE(a.P()[s][i], 1.0);
        }
      lastDied_ = a.died();
      lastTotal_ = a.total();
      steps_ = a.step();
      if (a.recordingStep() == 0) {
        for (int s = 0; s < m.sites; ++s) EXPECT_EQ(a.extinctions()[s] + a.colonisations()[s] + a.richness()[s], 0);
      }
    }
    void Check(const Assembly& a) {
      const AssemblyModel& m = a.model();
      EXPECT_LE(a.total(), static_cast<long long>(m.nmax) * m.sites);
      long long total = 0;
      for (int s = 0; s < m.sites; ++s) {
        double row = 0;
        for (int i = 0; i < m.otus; ++i) {
          const double w = a.W()[s][i];
          EXPECT_GE(w, 0);
          EXPECT_EQ(w, std::floor(w));
          if (c_.dispersal == 0) {
            EXPECT_LE(w, 1);
          }
          row += w;
        }
        EXPECT_EQ(row, static_cast<double>(a.N()[s]));
        total += a.N()[s];
      }
      for (int i = 0; i < m.otus; ++i) {
        double column = 0;
        for (int s = 0; s < m.sites; ++s) column += a.W()[s][i];
        EXPECT_EQ(a.W()[m.sites][i], column);
      }
      EXPECT_EQ(total, a.total());
      if (c_.dispersal == 1) {
        EXPECT_EQ(a.total(), 0);
      }
    }
    std::vector<long long> previous_;
    bool lastDied_ = false;
    long long lastTotal_ = 0;
    int steps_ = 0;
    const InvariantCase& c_;
  } checker(c);

  TextInput keyboard("");
  ConsoleOn console(keyboard);
  const SimulationSummary summary = RunAssemblySimulation(s, nullptr, &checker);
  if (summary.lastStep < c.maxIter) {
    EXPECT_EQ(checker.lastTotal_, static_cast<long long>(c.nmax) * c.sites) << "a stop before maxIter is full";
    EXPECT_FALSE(checker.lastDied_);
  }
  EXPECT_EQ(summary.lastStep, checker.steps_);
  if (c.threshold == 1) {
    EXPECT_NE(folder.Read(kReportFile).find("(at step 0, when either 1 of"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, SimulatorInvariants,
    testing::Values(InvariantCase{"typical", 5, 8, 4, 200, 0.5, 0.5, 0.5, false},
                    InvariantCase{"dispersal0", 4, 6, 3, 100, 0.3, 0.0, 0.2, true},
                    InvariantCase{"dispersal1", 3, 5, 3, 50, 0.3, 1.0, 0.2, false},
                    InvariantCase{"threshold1", 3, 5, 2, 60, 1.0, 0.3, 0.7, false},
                    InvariantCase{"density1", 3, 4, 2, 300, 0.0, 0.6, 1.0, true},
                    InvariantCase{"density0", 2, 3, 2, 300, 0.9, 0.6, 0.0, false},
                    InvariantCase{"oneSite", 1, 4, 5, 300, 0.5, 0.5, 0.5, false}),
    [](const testing::TestParamInfo<InvariantCase>& info) { return std::string(info.param.name); });

// The recording step of a data set in which recording never starts is 0,
// not the one of the data set before.
TEST(SimulatorRecording, StepIsResetForEveryDataSet) {
  OwnedMatrix<float> B = Matrix<float>({{0}});
  OwnedMatrix<double> response = Matrix<double>({{1}});
  OwnedMatrix<double> effect = Matrix<double>({{0}});
  OwnedVector<double> mean(1), sd(1), lo(1), hi(1);
  OwnedVector<int> considered(1);
  sd[0] = 1;
  considered[0] = 1;
  AssemblyModel m;
  m.sites = 1;
  m.otus = 1;
  m.traits = 1;
  m.factors = 1;
  m.predictors = 1;
  m.nmax = 1;
  m.threshold = 0.15;  // recording from step 2 (2 > 1.5) or a total of 1
  m.dispersalWeight = 0;
  m.densityWeight = 0;
  m.maxIter = 10;
  m.B = B;
  m.traitMean = mean;
  m.traitSd = sd;
  m.traitMin = lo;
  m.traitMax = hi;
  m.response = response;
  m.effect = effect;
  m.considered = considered;
  Assembly assembly(m);
  InitRndNumberGenerator(5);
  // E = 3: distance 9, survival Q(9, 1) = 0.0027; the site stays empty at step 1.
  OwnedMatrix<double> far = Matrix<double>({{3}});
  assembly.Run(far, 1, 2, nullptr);
  EXPECT_GE(assembly.recordingStep(), 2);
  // E = 0: distance 0, survival 1: full at step 1, no death, no recording.
  OwnedMatrix<double> near = Matrix<double>({{0}});
  assembly.Run(near, 2, 2, nullptr);
  EXPECT_EQ(assembly.step(), 1);
  EXPECT_EQ(assembly.total(), 1);
  EXPECT_EQ(assembly.recordingStep(), 0);
  EXPECT_EQ(assembly.calls(), 20000);  // one table per data set
}

}  // namespace

}  // namespace simulator_assembly_test
