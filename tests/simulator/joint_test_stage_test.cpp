// What the test stage prepares for the joint permutation test, seen through
// a fake test behind the seam: OTU similarities for every fuzzy answer,
// belonging, the selected and adjusted conditions with their distances, the
// relative composition, and what comes back.
#include "simulator/joint_test_stage.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/test_streams.hpp"
#include "common/temp_folder.hpp"
#include "functional/joint_permutation.hpp"
#include "simulator/run.hpp"
#include "simulator/simulator_fixtures.hpp"

namespace simulator_joint_test_stage_test {

namespace {

using sim_test::Matrix;
using sim_test::Rows;
using Grid = std::vector<std::vector<double>>;

struct Seen {
  Grid Sb, U, E, DE, W, B;
  std::vector<int> selection;
  int nIter = 0, nEnv = 0, nTypes = 0, nPhylVar = -1, reseOpt = 0, corrMeasure = 0, restrict = 0;
  bool sqrtRaoTraits = false, twoTailed = false, keep = false, phylogeny = true, interm = true, weighted = true;
  std::vector<int> nesting;
};
std::vector<Seen> seen;

bool FakeTest(PermTest_FunctionalPhyl_Correl_Input* record) {
  PermTest_FunctionalPhyl_Correl_Input& in = *record;
  Seen s;
  s.Sb = Rows(in.Sb, in.nOTU, in.nOTU);
  s.U = Rows(in.U, in.nOTU, in.nOTU);
  s.E = Rows(in.E, in.nComm, in.nEnv);
  s.DE = Rows(in.DE, in.nComm, in.nComm);
  s.W = Rows(in.W, in.nComm, in.nOTU);
  s.B = Rows(in.B, in.nOTU, in.nTraits);
  s.selection.assign(in.traitSelection, in.traitSelection + in.nTraits);
  s.nIter = in.nIter;
  s.nEnv = in.nEnv;
  s.reseOpt = in.reseOpt;
  s.corrMeasure = in.corrMeasure;
  s.restrict = in.restrictPermutation;
  s.sqrtRaoTraits = in.sqrtRaoTraits;
  s.twoTailed = in.twoTailed;
  s.nesting.assign(in.nesting, in.nesting + in.nOTU);
  s.nTypes = in.nTypes;
  s.nPhylVar = in.nPhylVar;
  s.keep = in.keepOutputs;
  s.phylogeny = in.phylogeny;
  s.interm = in.saveIntermediate;
  s.weighted = in.weightedNullModel;
  seen.push_back(s);
  for (int k = 0; k < kTraitStatistics; ++k) {
    in.ro[k] = k;
    in.prob[k] = 0.01 * (k + 1);
  }
  for (int c = 0; c < in.nComm; ++c) in.R[c] = 0.125;
  return true;
}

// 4 sites, 5 OTUs with 3 traits from a file, 2 factors with their
// interaction, the second factor left out of the analysis.
SimulatorSettings StageSettings(int fuzzy, int dataSets) {
  SimulatorSettings s;
  s.sites = 4;
  s.otus = 5;
  s.traits = 3;
  s.factors = 2;
  s.interactions = true;
  s.traitData = Matrix<float>({{1, 0, 5}, {2, 1, 5}, {4, 0, 6}, {3, 1, 9}, {0, 0, 7}});
  s.envData = Matrix<double>({{1, 2, 3, 5}, {2, 2, 0, 1}});
  s.response = Matrix<double>({{0.8, 0, 0}, {0, 0.5, 0}, {0, 0, 0}});
  s.effect = Matrix<double>({{0.1, 0, 0}, {0, 0.1, 0}});
  s.nmax = 5;
  s.threshold = 0.5;
  s.dispersalWeight = 0.5;
  s.densityWeight = 0.5;
  s.maxIter = 60;
  s.seed = 3;
  s.evaluate = true;
  s.dataSets = dataSets;
  s.permutations = 49;
  s.alpha = 0.05;
  s.predictorSelection = {1, 0, 1};
  s.test.fuzzy = static_cast<FuzzyMode>(fuzzy);
  s.test.traitWeights = {1.0f, 0.0f, 1.0f};
  s.test.communityResemblance = CommunityResemblanceOption::kChord;
  s.test.restriction = PermutationRestriction::kWithinNesting;
  s.test.nesting = {1, 1, 2, 2, 2};
  s.test.twoTailed = true;
  return s;
}

class SimulatorTestStage : public testing::Test {
 protected:
  void RunWith(const SimulatorSettings& s) {
    seen.clear();
    TextInput keyboard("");
    ConsoleOn console(keyboard);
    JointTestStage stage(s, FakeTest);
    summary_ = RunAssemblySimulation(s, &stage);
    ASSERT_EQ(stage.ro()[3], 3.0);
    ASSERT_EQ(stage.R()[0], 0.125);
  }
  test_common::TempFolder folder_;
  SimulationSummary summary_;
};

// Gower similarity over the selected traits 1 and 3 of the standardised B.
double Gower(const Grid& B, int i, int j) {
  double sum = 0;
  for (int t : {0, 2}) {
    double lo = B[0][t], hi = B[0][t];
    for (const auto& row : B) {
      lo = std::min(lo, row[t]);
      hi = std::max(hi, row[t]);
    }
    sum += 1 - std::fabs(B[i][t] - B[j][t]) / (hi - lo);
  }
  return sum / 2;
}

TEST_F(SimulatorTestStage, CrispTypesStillPassTheTraitSimilarities) {
  RunWith(StageSettings(0, 1));
  ASSERT_EQ(seen.size(), 1u);
  const Seen& s = seen[0];
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 5; ++j) {
      EXPECT_EQ(s.U[i][j], i == j ? 1.0 : 0.0);
      EXPECT_NEAR(s.Sb[i][j], Gower(s.B, i, j), 1e-6) << i << "," << j;
    }
  }
  EXPECT_LT(s.Sb[0][2], 1.0);
  EXPECT_GT(s.Sb[0][1], 0.0);
  EXPECT_EQ(s.selection, (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(s.nIter, 49);
  EXPECT_EQ(s.nEnv, 3);
  EXPECT_EQ(s.reseOpt, 10);
  EXPECT_EQ(s.restrict, 1);
  EXPECT_EQ(s.nesting, (std::vector<int>{1, 1, 2, 2, 2}));
  EXPECT_TRUE(s.sqrtRaoTraits);
  EXPECT_TRUE(s.twoTailed);
  EXPECT_EQ(s.nTypes, 5);
  EXPECT_EQ(s.nPhylVar, 0);
  EXPECT_TRUE(s.keep);
  EXPECT_FALSE(s.phylogeny);
  EXPECT_FALSE(s.interm);
  EXPECT_FALSE(s.weighted);
  EXPECT_DOUBLE_EQ(*summary_.tally.Rate(kRoXE), 1.0);   // P = 0.01
  EXPECT_DOUBLE_EQ(*summary_.tally.Rate(kRoXE_TR), 1.0);  // P = 0.05 = alpha
  EXPECT_DOUBLE_EQ(*summary_.tally.Rate(kRoTY), 0.0);   // P = 0.06
}

TEST_F(SimulatorTestStage, FuzzyBelongingRowsSumToOne) {
  RunWith(StageSettings(3, 1));
  const Seen& s = seen[0];
  for (int i = 0; i < 5; ++i) {
    double sum = 0;
    for (int j = 0; j < 5; ++j) {
      EXPECT_GT(s.U[i][j], 0.0);
      sum += s.U[i][j];
    }
    EXPECT_NEAR(sum, 1.0, 1e-12);
  }
}

TEST_F(SimulatorTestStage, SelectedConditionsAreAdjustedColumnsAndTheirDistances) {
  RunWith(StageSettings(0, 1));
  const Seen& s = seen[0];
  for (int k = 0; k < 3; ++k) {
    double sum = 0, squares = 0;
    for (int c = 0; c < 4; ++c) {
      sum += s.E[c][k];
      squares += s.E[c][k] * s.E[c][k];
    }
    if (k == 1) {
      EXPECT_EQ(squares, 0.0) << "an unselected predictor is a column of 0";
    } else {
      EXPECT_NEAR(sum, 0, 1e-6);
      EXPECT_NEAR(squares, 1, 1e-6);
    }
  }
  for (int a = 0; a < 4; ++a) {
    for (int b = a + 1; b < 4; ++b) {
      double d = 0;
      for (int k = 0; k < 3; ++k) d += (s.E[a][k] - s.E[b][k]) * (s.E[a][k] - s.E[b][k]);
      EXPECT_NEAR(s.DE[a][b], std::sqrt(d), 1e-9);
    }
  }
  // Relative composition: each inhabited site's row sums to 1.
  for (int c = 0; c < 4; ++c) {
    double total = 0;
    for (double w : s.W[c]) total += w;
    EXPECT_TRUE(total == 0 || std::fabs(total - 1) < 1e-12) << total;
  }
}

TEST_F(SimulatorTestStage, TraitSimilaritiesOfATraitFileAreMadeOnce) {
  RunWith(StageSettings(3, 2));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].Sb, seen[1].Sb);
  EXPECT_EQ(seen[0].U, seen[1].U);
  // Generated traits change every data set, and so do the similarities.
  SimulatorSettings g = StageSettings(3, 2);
  g.traitsFromFile = false;
  g.traitCorrelation = Matrix<float>({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  RunWith(g);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_NE(seen[0].Sb, seen[1].Sb);
}

// Keeps the probabilities of every data set.
class KeepProbabilities : public DataSetTest {
 public:
  explicit KeepProbabilities(DataSetTest& inner) : inner_(inner) {}
  void Evaluate(const SimulatorData& data, const Assembly& a, bool changed) override {
    inner_.Evaluate(data, a, changed);
    kept.emplace_back(inner_.prob(), inner_.prob() + kTraitStatistics);
  }
  const double* ro() const override { return inner_.ro(); }
  const double* prob() const override { return inner_.prob(); }
  double** T() const override { return inner_.T(); }
  const double* R() const override { return inner_.R(); }
  int sitesLeftOut() const override { return inner_.sitesLeftOut(); }
  std::vector<std::vector<double>> kept;

 private:
  DataSetTest& inner_;
};

// With crisp types a permuted X is W with its columns permuted: its
// Euclidean distances never change, so every random r(XE), r(XY), r(XZ)
// equals the observed one and counts: P = 1.
// The arrangements a data set's test enumerates rather than draws, as the
// joint test counts them: 5 distinct OTUs within the nesting groups {1, 2}
// and {3, 4, 5} take 2! x 3! = 12 arrangements, free 5! = 120; the test
// enumerates them where they are no more than the permutations.
TEST_F(SimulatorTestStage, TheArrangementsEnumeratedReachTheFinalResults) {
  struct Case {
    PermutationRestriction restriction;
    int permutations;
    unsigned long long arrangements;  // 0: drawn at random
  };
  const Case cases[] = {
      {PermutationRestriction::kWithinNesting, 49, 12},
      {PermutationRestriction::kWithinNesting, 12, 12},
      {PermutationRestriction::kWithinNesting, 11, 0},
      {PermutationRestriction::kNone, 49, 0},
      {PermutationRestriction::kNone, 120, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.permutations << " permutations, " << c.arrangements);
    SimulatorSettings s = StageSettings(3, 2);
    s.test.restriction = c.restriction;
    s.permutations = c.permutations;
    RunWith(s);
    const TestLevelTally& levels = summary_.levels;
    ASSERT_EQ(levels.tests(), 2);
    EXPECT_EQ(levels.enumerated(), c.arrangements > 0 ? 2 : 0);
    EXPECT_EQ(levels.fewestArrangements(), c.arrangements);
    EXPECT_EQ(levels.mostArrangements(), c.arrangements);
  }
}

TEST_F(SimulatorTestStage, CrispTypesGiveXStatisticsTheProbabilityOne) {
  SimulatorSettings s = StageSettings(0, 2);
  s.test.communityResemblance = CommunityResemblanceOption::kEuclidean;
  s.test.restriction = PermutationRestriction::kNone;
  s.permutations = 29;
  TextInput keyboard("");
  ConsoleOn console(keyboard);
  JointTestStage stage(s, PermTest_FunctionalPhyl_Correl);
  KeepProbabilities keep(stage);
  RunAssemblySimulation(s, &keep);
  ASSERT_EQ(keep.kept.size(), 2u);
  for (const auto& p : keep.kept) {
    EXPECT_EQ(p[kRoXE], 1.0);
    EXPECT_EQ(p[kRoXY], 1.0);
    EXPECT_EQ(p[kRoXZ], 1.0);
    EXPECT_LT(p[kRoTE], 1.0);
  }
}

}  // namespace

}  // namespace simulator_joint_test_stage_test
