// The joint permutation test: probabilities against the numpy replay, the
// rules of counting, the draws, the edge cases of few communities and
// iterations, the values that cannot be computed, the record's outputs and
// refused records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "base/missing.hpp"
#include "common/sample_correlation.hpp"
#include "functional/joint_fixture.hpp"
#include "functional/joint_permutation.hpp"
#include "groups/randomization_support.hpp"
#include "resemblance/beals.hpp"
#include "resemblance/matrix_comparison.hpp"
#include "resemblance/partial_correlation.hpp"
#include "resemblance/partial_matrix_correlation.hpp"
#include "resemblance/rv_procrustes.hpp"
#include "numeric/random.hpp"

namespace functional_joint_permutation_cases_test {

namespace {

using Input = PermTest_FunctionalPhyl_Correl_Input;


// ---------------------------------------------------------------------------
// Probabilities against functional2_replay.py (numpy MT19937 with GSL's
// seeding, lists and statistics recomputed from their definitions). Setting
// VELDRA_REPLAY_TRACE to a path keeps the random-data file of run "plain"
// there, for `functional2_replay.py <path>` to check line by line.

struct ReplayCase {
  const char* name;
  bool missing;
  int reseOpt;
  unsigned long seed;
  int nIter;
  int restrict;
  bool twoTailed;
  bool across;  // the OTUs permuted across the patterns of missing trait values
  double prob[kJointCounted];
};

const ReplayCase kReplay[] = {
    {"plain", false, 6, 12345, 25, 0, false, false,
     {0.4, 0.2, 0.44, 0.28, 0.44, 0.4, 0.16, 0.8, 0.4, 0.72, 0.52,
      0.84, 0.6, 0.28, 0.56, 1, 0.76, 0.32, 0.72, 0.48, 0.6, 0.6}},
    {"nested_chord_missing", true, 10, 99, 30, 1, true, false,
     // The OTUs within the groups of the same nesting label and missing traits.
     {6 / 30.0, 6 / 30.0, 10 / 30.0, 4 / 30.0, 9 / 30.0, 30 / 30.0, 7 / 30.0, 21 / 30.0, 9 / 30.0, 18 / 30.0, 13 / 30.0,
      9 / 30.0, 20 / 30.0, 8 / 30.0, 11 / 30.0, 26 / 30.0, 18 / 30.0, 7 / 30.0, 5 / 30.0, 6 / 30.0, 11 / 30.0, 3 / 30.0}},
    // Every OTU pair of B_mv shares a trait. Within the patterns of missing
    // values OTUs 3 and 7 stay in place; across them every OTU moves, by the
    // plain list as with complete traits, or within the nesting groups alone.
    {"chord_missing", true, 10, 99, 30, 0, true, false,
     {10 / 30.0, 4 / 30.0, 13 / 30.0, 12 / 30.0, 11 / 30.0, 26 / 30.0, 11 / 30.0, 17 / 30.0, 12 / 30.0, 17 / 30.0,
      20 / 30.0, 6 / 30.0, 22 / 30.0, 16 / 30.0, 5 / 30.0, 23 / 30.0, 14 / 30.0, 7 / 30.0, 10 / 30.0, 12 / 30.0,
      18 / 30.0, 9 / 30.0}},
    {"chord_missing_across", true, 10, 99, 30, 0, true, true,
     {4 / 30.0, 11 / 30.0, 8 / 30.0, 7 / 30.0, 10 / 30.0, 30 / 30.0, 10 / 30.0, 16 / 30.0, 18 / 30.0, 18 / 30.0,
      23 / 30.0, 9 / 30.0, 21 / 30.0, 17 / 30.0, 12 / 30.0, 27 / 30.0, 21 / 30.0, 10 / 30.0, 5 / 30.0, 6 / 30.0,
      20 / 30.0, 12 / 30.0}},
    {"nested_chord_missing_across", true, 10, 99, 30, 1, true, true,
     {4 / 30.0, 8 / 30.0, 6 / 30.0, 8 / 30.0, 8 / 30.0, 27 / 30.0, 11 / 30.0, 16 / 30.0, 12 / 30.0, 16 / 30.0,
      22 / 30.0, 11 / 30.0, 25 / 30.0, 12 / 30.0, 9 / 30.0, 24 / 30.0, 14 / 30.0, 10 / 30.0, 4 / 30.0, 7 / 30.0,
      15 / 30.0, 11 / 30.0}},
};

class Replay : public ::testing::TestWithParam<ReplayCase> {};

TEST_P(Replay, ProbabilitiesMatchTheIndependentReplay) {
  const ReplayCase& k = GetParam();
  JointOptions o;
  o.missing = k.missing;
  o.reseOpt = k.reseOpt;
  o.nIter = k.nIter;
  o.restrictPermutation = k.restrict;
  o.twoTailed = k.twoTailed;
  JointData d = JointData::Reference(o);
  d.in().permuteAcrossPatterns = k.across;
  const char* keep = std::getenv("VELDRA_REPLAY_TRACE");
  std::FILE* trace = nullptr;
  if (std::string(k.name) == "plain") {
    trace = keep ? std::fopen(keep, "w") : std::tmpfile();
    ASSERT_NE(trace, nullptr);
    d.in().saveIntermediate = true;
    d.in().rndDataFile = trace;
  }
  InitRndNumberGenerator(k.seed);
  ASSERT_TRUE(PermTest_FunctionalPhyl_Correl(&d.in()));
  for (int s = 0; s < kJointCounted; ++s) EXPECT_DOUBLE_EQ(RecordProbability(d.in(), s), k.prob[s]) << kJointNames[s];
  if (trace) std::fclose(trace);
}

INSTANTIATE_TEST_SUITE_P(Numpy, Replay, ::testing::ValuesIn(kReplay),
                         [](const auto& info) { return std::string(info.param.name); });

// The arrangements of a traced run of the reference data set: each
// "Order of original OTUs" line of its random-data file.
std::vector<std::string> TracedArrangements(bool missing, bool across, unsigned long seed, int nIter) {
  JointOptions o;
  o.missing = missing;
  o.nIter = nIter;
  JointData d = JointData::Reference(o);
  d.in().permuteAcrossPatterns = across;
  std::FILE* f = std::tmpfile();
  EXPECT_NE(f, nullptr);
  if (!f) return {};
  d.in().saveIntermediate = true;
  d.in().rndDataFile = f;
  InitRndNumberGenerator(seed);
  EXPECT_TRUE(PermTest_FunctionalPhyl_Correl(&d.in()));
  std::string text;
  std::rewind(f);
  for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) text.push_back(static_cast<char>(c));
  std::fclose(f);
  const std::string label = "Order of original OTUs in permuted ";
  std::vector<std::string> lines;
  for (std::size_t at = text.find(label); at != std::string::npos; at = text.find(label, at + 1)) {
    const std::size_t from = text.find(":\t", at);
    lines.push_back(text.substr(from + 2, text.find('\n', from) - from - 2));
  }
  return lines;
}

// Every OTU pair of B_mv shares a trait. Across the patterns of its missing
// values the lists are those drawn where no value is missing (B, the same
// seed: the plain list, as functional2_replay.py checks on run "plain");
// within them OTUs 3 and 7, alone in their patterns, stay in place in every
// arrangement.
TEST(JointDraws, AcrossMissingPatternsTheListsOfCompleteTraits) {
  const std::vector<std::string> complete = TracedArrangements(false, false, 12345, 25);
  ASSERT_EQ(complete.size(), 24u * 5u);
  EXPECT_EQ(TracedArrangements(true, true, 12345, 25), complete);
  const std::vector<std::string> within = TracedArrangements(true, false, 12345, 25);
  ASSERT_EQ(within.size(), complete.size());
  EXPECT_NE(within, complete);
  int moved = 0;
  for (const std::string& line : within) {
    std::vector<int> order;
    for (std::size_t at = 0; at < line.size();) {
      std::size_t used = 0;
      order.push_back(std::stoi(line.substr(at), &used));
      at += used;
      while (at < line.size() && line[at] == '\t') ++at;
    }
    ASSERT_EQ(order.size(), 8u) << line;
    EXPECT_EQ(order[2], 3) << line;
    EXPECT_EQ(order[6], 7) << line;
    for (int k = 0; k < 8; ++k) moved += order[k] != k + 1;
  }
  EXPECT_GT(moved, 0);
}

// ---------------------------------------------------------------------------
// Counting.

struct ReachCase {
  double random, observed;
  bool absFlag, reaches;
};

TEST(JointCounting, RandomReachesObservedWhenLargerOrWithinOneFloatUlp) {
  const float seven = 0.7f;
  const ReachCase cases[] = {
      {0.71, 0.7, false, true},
      {0.69, 0.7, false, false},
      {0.7, 0.7, false, true},
      {std::nextafter(seven, 0.0f), seven, false, true},                              // one ulp below
      {std::nextafter(std::nextafter(seven, 0.0f), 0.0f), seven, false, false},       // two ulps below
      {-0.8, 0.7, true, true},                                                        // two-tailed
      {-0.8, 0.7, false, false},                                                      // one-tailed
      {0.0, 0.0, true, true},                                                         // both partials 0
      {kNaN, 0.5, false, true},                                                       // NaN counts
      {kNaN, -0.5, true, true},
      {std::numeric_limits<double>::infinity(), 0.9, false, true},
      {-std::numeric_limits<double>::infinity(), 0.9, false, false},
  };
  for (const ReachCase& c : cases)
    EXPECT_EQ(ReachesObserved(c.random, c.observed, c.absFlag ? Tail::kAbsolute : Tail::kUpper, TieRule::kSingleUlp), c.reaches) << c.random << " vs " << c.observed;
}

TEST(JointCounting, PartialsAreTheTenPartialCorrelationsAndTheWorkingPartials) {
  int counted = 0;
  for (int s = 0; s < kJointCounted; ++s) counted += JointStatisticIsPartial(s);
  EXPECT_EQ(counted, 10);
  for (int s : {kJXE_T, kJXY_T, kJXZ_T, kJPX_T, kJTE_P, kJXE_P, kJXE_TP, kJPE_T, kJPE_X, kJXE_TR})
    EXPECT_TRUE(JointStatisticIsPartial(s)) << s;
}

TEST(JointCounting, TwoCommunityAgreementAndPartials) {
  EXPECT_DOUBLE_EQ(TwoCommunityAgreement(0.2, 0.5, MissingPairRule::kNotComputable), 0.4);
  EXPECT_DOUBLE_EQ(TwoCommunityAgreement(0.5, 0.2, MissingPairRule::kNotComputable), 0.4);
  EXPECT_EQ(TwoCommunityAgreement(0.5, 0.5, MissingPairRule::kNotComputable), 1.0);
  EXPECT_EQ(TwoCommunityAgreement(0.0, 0.0, MissingPairRule::kNotComputable), 1.0);  // not 0/0
  EXPECT_TRUE(std::isnan(TwoCommunityAgreement(-999, 0.3, MissingPairRule::kNotComputable)));
  EXPECT_TRUE(std::isnan(TwoCommunityAgreement(0.3, -999, MissingPairRule::kNotComputable)));
  EXPECT_NEAR(ControlledPartial(0.5, 0.5, 0.5, true), 1.0 / 3.0, 1e-12);
  EXPECT_EQ(ControlledPartial(0.3, 1.0, 0.5, true), 0.0);  // a control correlation of 1
  EXPECT_TRUE(std::isnan(ControlledPartial(kNaN, 1.0, 0.5, true)));
  EXPECT_TRUE(std::isnan(ControlledPartial(0.3, kNaN, 0.5, true)));
}

TEST(JointCounting, ResemblanceOptionTranslation) {
  const int expected[12] = {1, 0, 0, 1, 0, 17, 3, 0, 2, 0, 18, 1};  // options 0 .. 11
  for (int opt = 0; opt <= 11; ++opt) EXPECT_EQ(TranslateReseOpt_VELDRA_TARVIX(opt), expected[opt]) << opt;
}

// ---------------------------------------------------------------------------
// Draws: one list per iteration, nothing else.

TEST(JointDraws, OneListPerIterationAndNoOtherDraw) {
  struct Case {
    const char* name;
    int restrict;
    bool weighted;
  };
  for (const Case& c : {Case{"plain", 0, false}, Case{"nested", 1, false}, Case{"weighted", 0, true}}) {
    JointOptions o;
    o.nIter = 6;
    o.restrictPermutation = c.restrict;
    o.weightedNullModel = c.weighted;
    JointData d = JointData::Reference(o);
    InitRndNumberGenerator(2024);
    ASSERT_TRUE(PermTest_FunctionalPhyl_Correl(&d.in()));
    const unsigned long after = gsl_rng_get(r);

    InitRndNumberGenerator(2024);
    std::vector<int> list;
    if (c.weighted) {
      for (int i = 0; i < d.c; ++i)
        for (int k = 0; k < d.n; ++k)
          if (d.W[i][k] > 0) list.push_back(k + 1);
    } else {
      for (int k = 0; k < d.n; ++k) list.push_back(k + 1);
    }
    for (int k = 1; k < o.nIter; ++k) {
      if (c.restrict == 1)
        RndListNestedNew(d.n, d.nesting.get(), 1, list.data());
      else
        RndListSpecified(static_cast<int>(list.size()), list.data());
    }
    EXPECT_EQ(gsl_rng_get(r), after) << c.name;
  }
}

TEST(JointDraws, OneNestingGroupIsAsFreeAsNone) {
  // The nested list restarts from 1..n while the plain one is reshuffled: the
  // P values differ, their distributions do not.
  JointOptions o;
  o.nIter = 2000;
  JointData free = JointData::Reference(o);
  o.restrictPermutation = 1;
  JointData nested = JointData::Reference(o);
  for (int k = 0; k < nested.n; ++k) nested.nesting[k] = 7;
  InitRndNumberGenerator(5);
  ASSERT_TRUE(PermTest_FunctionalPhyl_Correl(&free.in()));
  InitRndNumberGenerator(6);
  ASSERT_TRUE(PermTest_FunctionalPhyl_Correl(&nested.in()));
  for (int s = 0; s < kJointCounted; ++s) EXPECT_NEAR(RecordProbability(free.in(), s), RecordProbability(nested.in(), s), 0.07) << kJointNames[s];
}

// ro(BF) under Mantel compares the OTU pairs the traits compare: with Sb
// filled at three pairs that share no trait (SbDefinedPairs -999 there), it
// is minus the correlation of Sb with the dissimilarities Sf over the 18
// other pairs of the 7 OTUs, whatever value the filled Sb holds at the
// three.
TEST(JointPhylogeny, RoBFLeavesOutThePairsWithoutACommonTrait) {
  const int undefined[3][2] = {{0, 3}, {1, 5}, {4, 6}};
  for (float fill : {0.05f, 0.95f}) {
    SCOPED_TRACE(fill);
    JointOptions o;
    o.nIter = 5;
    JointData d = JointData::Random(31, 6, 7, 2, 2, 1, 2, 2, 0.6, false, o);
    ASSERT_TRUE(o.SfIsDissimilarity);
    OwnedMatrix<float> defined(d.n, d.n);
    for (int a = 0; a < d.n; ++a)
      for (int b = 0; b < d.n; ++b) defined[a][b] = d.Sb[a][b];
    for (const auto& pair : undefined) {
      const int a = pair[0], b = pair[1];
      defined[a][b] = defined[b][a] = -999;
      d.Sb[a][b] = d.Sb[b][a] = fill;
    }
    std::vector<double> sb, sf;
    for (int a = 0; a < d.n; ++a)
      for (int b = a + 1; b < d.n; ++b)
        if (defined[a][b] != -999) sb.push_back(defined[a][b]), sf.push_back(d.Sf[a][b]);
    ASSERT_EQ(sb.size(), 18u);
    d.in().SbDefinedPairs = defined.get();
    InitRndNumberGenerator(3);
    ASSERT_TRUE(PermTest_FunctionalPhyl_Correl(&d.in()));
    EXPECT_NEAR(RecordStatistic(d.in(), kJBF), -test_common::Correlation(sb, sf), 1e-6);
  }
}

// ---------------------------------------------------------------------------
// Few communities, few iterations.

// Two communities, two OTUs: T from the unit-summed W = (1, 3) / sqrt(10),
// DT = 2 / sqrt(10); X from the raw W = diag(4, 1), DX = sqrt(17); DE = 0.2,
// DY = DZ = 0.5.
JointData TwoCommunities(int nIter) {
  JointData d = JointData::Blank(2, 2, 1, 2, 1);
  d.B[0][0] = 1, d.B[1][0] = 3;
  d.W[0][0] = 4, d.W[1][1] = 1;
  d.U[0][0] = d.U[1][1] = 1;
  d.Sb[0][0] = d.Sb[1][1] = 1, d.Sb[0][1] = 0.5f;
  d.E[1][0] = 0.2;
  d.Y[1][1] = 0.5;
  d.Z[1][0] = 0.5;
  JointOptions o;
  o.phylogeny = false;
  o.nIter = nIter;
  d.Finish(o);
  return d;
}

// One pair of communities is fewer than the 3 a correlation needs: every
// statistic between communities is NA, without a probability (no longer
// the two-community agreement 1 - |a - b| / max(|a|, |b|) of the pair).
TEST(JointFewCommunities, TwoCommunitiesAreTooFew) {
  for (int nIter : {1, 10}) {
    JointData d = TwoCommunities(nIter);
    InitRndNumberGenerator(3);
    ASSERT_TRUE(PermTest_FunctionalPhyl_Correl(&d.in()));
    EXPECT_EQ(d.in().observations, 1);
    for (int s = 0; s < kTraitStatistics; ++s) {
      EXPECT_TRUE(std::isnan(d.in().ro[s])) << kJointNames[s] << " " << d.in().ro[s];
      EXPECT_TRUE(std::isnan(d.in().prob[s])) << kJointNames[s];
    }
  }
}

TEST(JointFewCommunities, OneCommunityGivesNothingAndDrawsNothing) {
  JointOptions o;
  o.nIter = 50;
  o.keepOutputs = true;
  JointData d = JointData::Reference(o);
  d.in().nComm = 1;
  InitRndNumberGenerator(11);
  ASSERT_TRUE(PermTest_FunctionalPhyl_Correl(&d.in()));
  const unsigned long after = gsl_rng_get(r);
  InitRndNumberGenerator(11);
  EXPECT_EQ(gsl_rng_get(r), after);
  for (int s = 0; s < kJointCounted; ++s) {
    EXPECT_TRUE(std::isnan(RecordStatistic(d.in(), s))) << kJointNames[s];
    EXPECT_TRUE(std::isnan(RecordProbability(d.in(), s))) << kJointNames[s];
  }
  EXPECT_GT(d.T[0][0], 0.0);  // the outputs are still formed
}

TEST(JointFewIterations, NoIterationOrFewerGivesNoProbability) {
  for (int nIter : {0, -5}) {
    JointOptions o;
    o.nIter = nIter;
    JointData d = JointData::Reference(o);
    ASSERT_TRUE(PermTest_FunctionalPhyl_Correl(&d.in()));
    for (int s = 0; s < kJointCounted; ++s) {
      EXPECT_TRUE(std::isfinite(RecordStatistic(d.in(), s))) << kJointNames[s];
      EXPECT_TRUE(std::isnan(RecordProbability(d.in(), s))) << kJointNames[s];
    }
  }
}

TEST(JointFewIterations, ObservedAboveEveryRandomValueGivesOneOverNIter) {
  // E = the observed T, so DE = DT and r(TE) = 1: no arrangement reaches it.
  JointOptions o;
  o.nIter = 1;
  JointData probe = JointData::Reference(o);
  ASSERT_TRUE(PermTest_FunctionalPhyl_Correl(&probe.in()));
  o.nIter = 100;
  JointData d = JointData::Reference(o);
  d.e = d.t;
  d.E = OwnedMatrix<double>(d.c, d.t);
  for (int i = 0; i < d.c; ++i)
    for (int j = 0; j < d.t; ++j) d.E[i][j] = probe.T[i][j];
  d.Resemblances();
  d.Link(o);
  InitRndNumberGenerator(1);
  ASSERT_TRUE(PermTest_FunctionalPhyl_Correl(&d.in()));
  EXPECT_NEAR(d.in().ro[kRoTE], 1.0, 1e-12);
  EXPECT_EQ(d.in().prob[kRoTE], 0.01);
}

// ---------------------------------------------------------------------------
// Values that cannot be computed.

enum class Degenerate { kConstantE, kZeroSb, kFullSfDiagonal };

struct NotComputableCase {
  const char* name;
  int measure;
  Degenerate what;
  std::vector<int> na;        // statistics that must be NA (value and P)
  std::vector<int> computed;  // statistics that must still be given
};

const NotComputableCase kNotComputable[] = {
    {"mantel_constant_E", 1, Degenerate::kConstantE,
     {kJTE, kJXE, kJXE_T, kJRE, kJXE_TR, kJFE, kJPE, kJPE_T, kJPE_X, kJTE_P, kJXE_P, kJXE_TP},
     {kJTY, kJXY, kJXY_T, kJBF, kJPT, kJPX, kJPX_T}},
    {"rv_constant_E", 3, Degenerate::kConstantE,
     {kJTE, kJXE, kJXE_T, kJRE, kJXE_TR, kJFE, kJPE, kJPE_T, kJPE_X, kJTE_P, kJXE_P, kJXE_TP},
     {kJTY, kJXY, kJXY_T, kJBF, kJPT, kJPX, kJPX_T}},
    {"procrustes_constant_E", 2, Degenerate::kConstantE, {kJTE, kJXE, kJXE_T, kJRE, kJFE, kJPE}, {kJTY, kJXZ}},
    {"mantel_zero_Sb", 1, Degenerate::kZeroSb, {kJRE, kJXE_TR}, {kJTE, kJXE, kJFE}},
    {"rv_zero_Sb", 3, Degenerate::kZeroSb, {kJRE, kJXE_TR}, {kJTE, kJXE, kJFE}},
    {"mantel_full_Sf_diagonal", 1, Degenerate::kFullSfDiagonal, {kJFE}, {kJRE, kJTE}},
};

// The statistics `na` are NA, value and P; those `computed` have a value
// and a P.
void ExpectNaAndComputed(const Input& in, const std::vector<int>& na, const std::vector<int>& computed) {
  for (int s : na) {
    EXPECT_TRUE(std::isnan(RecordStatistic(in, s))) << kJointNames[s] << " " << RecordStatistic(in, s);
    EXPECT_TRUE(std::isnan(RecordProbability(in, s))) << kJointNames[s];
  }
  for (int s : computed) {
    EXPECT_TRUE(std::isfinite(RecordStatistic(in, s))) << kJointNames[s];
    EXPECT_TRUE(RecordProbability(in, s) > 0 && RecordProbability(in, s) <= 1) << kJointNames[s];
  }
}

class NotComputable : public ::testing::TestWithParam<NotComputableCase> {};

TEST_P(NotComputable, GivesNaNForValueAndProbability) {
  const NotComputableCase& k = GetParam();
  JointOptions o;
  o.measure = k.measure;
  o.nIter = 20;
  JointData d = JointData::Reference(o);
  switch (k.what) {
    case Degenerate::kConstantE:
      for (int i = 0; i < d.c; ++i)
        for (int j = 0; j < d.e; ++j) d.E[i][j] = 3.5;
      d.Resemblances();
      d.Link(o);
      break;
    case Degenerate::kZeroSb:  // every dissimilarity 1, the diagonal too: Q = 1
      for (int a = 0; a < d.n; ++a)
        for (int b = 0; b < d.n; ++b) d.Sb[a][b] = 0;
      break;
    case Degenerate::kFullSfDiagonal:
      for (int a = 0; a < d.n; ++a)
        for (int b = 0; b < d.n; ++b) d.Sf[a][b] = 1;
      break;
  }
  InitRndNumberGenerator(8);
  ASSERT_TRUE(PermTest_FunctionalPhyl_Correl(&d.in()));
  ExpectNaAndComputed(d.in(), k.na, k.computed);
}

INSTANTIATE_TEST_SUITE_P(Cases, NotComputable, ::testing::ValuesIn(kNotComputable),
                         [](const auto& info) { return std::string(info.param.name); });

// A fixed side without spread beyond rounding: E a regular simplex (row i =
// a + 0.1 e_i, six communities and variables: every pair of DE is 0.1 sqrt 2
// in exact arithmetic, and differs from the others in its last bits, also
// with E shifted by a constant), or Y of every OTU in every community (the
// Beals smoothing, 1 in every cell up to rounding: tests/reference/
// rounding_spread.py). Every statistic on it is NA, value and P, under each
// measure that reads it that way and in either OTU order; the other side
// keeps its values. Under RV and Procrustes the simplex E is a configuration
// that varies, and keeps its values.
enum class RoundingSide { kSimplexE, kEverywhereY };

struct RoundingSideCase {
  const char* name;
  int measure;
  RoundingSide side;
  double shift;               // added to every cell of E
  std::vector<int> na;        // statistics that must be NA (value and P)
  std::vector<int> computed;  // statistics that must keep a value
};

const RoundingSideCase kRoundingSides[] = {
    {"mantel_simplex_E", 1, RoundingSide::kSimplexE, 0,
     {kJTE, kJXE, kJXE_T, kJRE, kJXE_TR}, {kJTY, kJTZ, kJXY, kJXZ_T}},
    {"mantel_simplex_E_shifted", 1, RoundingSide::kSimplexE, 10,
     {kJTE, kJXE, kJXE_T, kJRE, kJXE_TR}, {kJTY, kJTZ, kJXY, kJXZ_T}},
    {"rv_simplex_E", 3, RoundingSide::kSimplexE, 0, {}, {kJTE, kJXE, kJXE_T, kJRE}},
    {"mantel_everywhere_Y", 1, RoundingSide::kEverywhereY, 0, {kJTY, kJXY, kJXY_T}, {kJTE, kJXE, kJTZ, kJXZ_T}},
    {"rv_everywhere_Y", 3, RoundingSide::kEverywhereY, 0, {kJTY, kJXY, kJXY_T}, {kJTE, kJXE, kJTZ, kJXZ_T}},
    {"procrustes_everywhere_Y", 2, RoundingSide::kEverywhereY, 0, {kJTY, kJXY, kJXY_T}, {kJTE, kJXE, kJTZ}},
};

// Six communities, eight OTUs of two traits in three types, every OTU in
// every community at unrounded weights; Y their Beals smoothing (or, with
// the simplex E, Z's cross products, which vary), Z varying; `reversed`
// lists the OTUs backwards.
JointData RoundingSideData(const RoundingSideCase& k, bool reversed) {
  const int c = 6, n = 8;
  JointData d = JointData::Blank(c, n, 2, 3, 6);
  TestData r(59);
  for (int a = 0; a < n; ++a) {
    const int o = reversed ? n - 1 - a : a;  // the OTU's place
    d.B[o][0] = static_cast<float>(1 + r.Below(40) / 4.0);
    d.B[o][1] = static_cast<float>(2 + r.Below(30) / 3.0);
    for (int g = 0; g < 3; ++g) d.U[o][g] = g == a % 3 ? 0.6 : 0.2;
    for (int i = 0; i < c; ++i) {
      d.W[i][o] = 0.1 + r.Uniform();
      d.Z[i][o] = r.Uniform() < 0.5 ? 0 : 0.1 + r.Uniform();
    }
  }
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b)
      d.Sb[a][b] = static_cast<float>(1 - std::fabs(d.B[a][0] - d.B[b][0]) / 10);
  const double corner[] = {1.3, 2.7, 5.1, 11.9, 0.37, 7.7};
  for (int i = 0; i < c; ++i)
    for (int e = 0; e < 6; ++e)
      d.E[i][e] = k.side == RoundingSide::kSimplexE ? corner[e] + k.shift + (i == e ? 0.1 : 0.0) : r.Uniform() * 10;
  if (k.side == RoundingSide::kEverywhereY) BealsSmoothing(c, n, d.W.get(), d.W.get(), d.Y.get(), true);
  else BealsSmoothing(c, n, d.W.get(), d.W.get(), d.Y.get(), true, 2, true);
  JointOptions o;
  o.phylogeny = false;
  o.measure = k.measure;
  o.nIter = 30;
  d.Finish(o);
  return d;
}

class RoundingSpreadSide : public ::testing::TestWithParam<RoundingSideCase> {};

TEST_P(RoundingSpreadSide, GivesNaInEitherOtuOrder) {
  const RoundingSideCase& k = GetParam();
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "reversed" : "given order");
    JointData d = RoundingSideData(k, reversed);
    // The side differs from cell to cell (equality would not decide) but
    // not beyond rounding.
    double** side = k.side == RoundingSide::kSimplexE ? d.DE.get() : d.Y.get();
    bool differ = false;
    for (int i = 0; i < d.c; ++i)
      for (int j = i + 1; j < d.c; ++j) differ = differ || side[i][j] != side[0][1];
    ASSERT_TRUE(differ);
    InitRndNumberGenerator(17);
    ASSERT_TRUE(PermTest_FunctionalPhyl_Correl(&d.in()));
    ExpectNaAndComputed(d.in(), k.na, k.computed);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RoundingSpreadSide, ::testing::ValuesIn(kRoundingSides),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JointWeightedNullModel, TooFewOccurrencesGiveNoProbability) {
  JointOptions o;
  o.nIter = 10;
  o.weightedNullModel = true;
  JointData d = JointData::Reference(o);
  for (int i = 0; i < d.c; ++i)
    for (int k = 0; k < d.n; ++k)
      if (k != i) d.W[i][k] = 0;  // six occurrences for eight OTUs
  d.Resemblances();
  InitRndNumberGenerator(9);
  ASSERT_TRUE(PermTest_FunctionalPhyl_Correl(&d.in()));
  for (int s = 0; s < kJointCounted; ++s) EXPECT_TRUE(std::isnan(RecordProbability(d.in(), s))) << kJointNames[s];
  EXPECT_TRUE(std::isfinite(d.in().ro[kRoXE]));
}

// ---------------------------------------------------------------------------
// Outputs of the record.

TEST(JointOutputs, WithoutKeepOnlyTAndPAreWritten) {
  JointOptions o;
  o.keepOutputs = false;
  JointData d = JointData::Reference(o);
  for (int i = 0; i < d.c; ++i) {
    d.R[i] = d.Rf[i] = 42;
    for (int j = 0; j < d.g; ++j) d.X[i][j] = 42;
    for (int j = 0; j < d.t; ++j) d.T[i][j] = 42;
    for (int j = 0; j < d.x; ++j) d.P[i][j] = 42;
  }
  ASSERT_TRUE(PermTest_FunctionalPhyl_Correl(&d.in()));
  for (int i = 0; i < d.c; ++i) {
    EXPECT_EQ(d.R[i], 42);
    EXPECT_EQ(d.Rf[i], 42);
    for (int j = 0; j < d.g; ++j) EXPECT_EQ(d.X[i][j], 42);
    for (int j = 0; j < d.t; ++j) EXPECT_LT(d.T[i][j], 1.0);
  }
  // P = W Q, observed: community 1 holds OTUs 3, 4, 5, 7, 8 of taxa 2, 2, 2, 3, 1.
  EXPECT_EQ(d.P[0][0], 5);
  EXPECT_EQ(d.P[0][1], 3 + 3 + 1);
  EXPECT_EQ(d.P[0][2], 3);
}

TEST(JointOutputs, KeepCopiesXAndRaoQ) {
  JointOptions o;
  o.keepOutputs = true;
  JointData d = JointData::Reference(o);
  ASSERT_TRUE(PermTest_FunctionalPhyl_Correl(&d.in()));
  // X = W U, first row: 3 U3 + 3 U4 + U5 + 3 U7 + 5 U8.
  const double x0 = 3 * 0.504 + 3 * 0.477 + 0.06 + 3 * 0.755 + 5 * 0.398;
  EXPECT_NEAR(d.X[0][0], x0, 1e-12);
  for (int i = 0; i < d.c; ++i) {
    EXPECT_GT(d.R[i], 0.0);
    EXPECT_LT(d.R[i], 1.0);  // Q, not 1 / (1 - Q)
  }
}

TEST(JointOutputs, WithoutPhylogenyNullPhylogeneticInputsAreAccepted) {
  JointOptions o;
  o.phylogeny = false;
  o.nIter = 10;
  for (int measure : {1, 2, 3}) {
    o.measure = measure;
    JointData d = JointData::Reference(o);
    d.in().nTaxa = 0;
    d.in().nPhylVar = 0;
    d.in().P = nullptr;
    InitRndNumberGenerator(4);
    ASSERT_TRUE(PermTest_FunctionalPhyl_Correl(&d.in()));
    EXPECT_TRUE(std::isfinite(d.in().ro[kRoTE]));
    for (int s = 0; s < kPhylStatistics; ++s) {
      EXPECT_TRUE(std::isnan(d.in().roPhyl[s]));
      EXPECT_TRUE(std::isnan(d.in().probPhyl[s]));
    }
  }
}

// ---------------------------------------------------------------------------
// Refused records.

TEST(JointRefused, RecordsThatCannotBeRunComputeNothing) {
  EXPECT_FALSE(PermTest_FunctionalPhyl_Correl(nullptr));
  struct Case {
    const char* name;
    void (*spoil)(Input&);
  };
  const Case cases[] = {
      {"measure 0", [](Input& in) { in.corrMeasure = 0; }},
      {"measure 4", [](Input& in) { in.corrMeasure = 4; }},
      {"negative communities", [](Input& in) { in.nComm = -1; }},
      {"negative OTUs", [](Input& in) { in.nOTU = -3; }},
      {"no DE", [](Input& in) { in.DE = nullptr; }},
      {"no W", [](Input& in) { in.W = nullptr; }},
      {"no Sb", [](Input& in) { in.Sb = nullptr; }},
      {"no T", [](Input& in) { in.T = nullptr; }},
      {"no Sf with phylogeny", [](Input& in) { in.Sf = nullptr; }},
      {"no nesting", [](Input& in) { in.restrictPermutation = 1, in.nesting = nullptr; }},
      {"no file", [](Input& in) { in.saveIntermediate = true, in.rndDataFile = nullptr; }},
      {"no E for RV", [](Input& in) { in.corrMeasure = 3, in.E = nullptr; }},
      {"no phylVar for RV", [](Input& in) { in.corrMeasure = 3, in.phylVar = nullptr; }},
  };
  for (const Case& c : cases) {
    JointOptions o;
    JointData d = JointData::Reference(o);
    c.spoil(d.in());
    EXPECT_FALSE(PermTest_FunctionalPhyl_Correl(&d.in())) << c.name;
    for (int s = 0; s < kJointCounted; ++s) EXPECT_TRUE(std::isnan(RecordStatistic(d.in(), s))) << c.name;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// The constant-control rule: a partial whose control has no variance is the
// correlation of its two tested sides; a tested side without variance makes
// it NA.

enum class ConstantSide { kT, kP, kR, kX };

struct ConstantControlCase {
  const char* name;
  int measure;
  ConstantSide what;
  std::vector<std::pair<int, int>> equal;  // (partial, the statistic it must equal)
  std::vector<int> na;
};

const ConstantControlCase kConstantControl[] = {
    {"mantel_constant_T", 1, ConstantSide::kT,
     {{kJXE_T, kJXE}, {kJXY_T, kJXY}, {kJXZ_T, kJXZ}, {kJPX_T, kJPX}, {kJPE_T, kJPE}, {kJXE_TP, kJXE_P}},
     {kJTE, kJTY, kJTZ, kJPT, kJTE_P}},
    {"rv_constant_T", 3, ConstantSide::kT,
     {{kJXE_T, kJXE}, {kJXY_T, kJXY}, {kJXZ_T, kJXZ}, {kJPX_T, kJPX}, {kJPE_T, kJPE}, {kJXE_TP, kJXE_P}},
     {kJTE, kJTY, kJTZ, kJPT, kJTE_P}},
    {"mantel_constant_P", 1, ConstantSide::kP,
     {{kJXE_P, kJXE}, {kJTE_P, kJTE}, {kJXE_TP, kJXE_T}},
     {kJPE, kJPT, kJPX, kJPX_T, kJPE_T, kJPE_X}},
    {"procrustes_constant_P", 2, ConstantSide::kP,
     {{kJXE_P, kJXE}, {kJTE_P, kJTE}, {kJXE_TP, kJXE_T}},
     {kJPE, kJPT, kJPX, kJPX_T, kJPE_T, kJPE_X}},
    {"mantel_constant_R", 1, ConstantSide::kR, {{kJXE_TR, kJXE_T}}, {kJRE}},
    {"rv_constant_R", 3, ConstantSide::kR, {{kJXE_TR, kJXE_T}}, {kJRE}},
    {"mantel_constant_X_tested", 1, ConstantSide::kX, {},
     {kJXE, kJXY, kJXZ, kJXE_T, kJXY_T, kJXZ_T, kJXE_TR, kJXE_P, kJXE_TP, kJPX}},
};

class ConstantControl : public ::testing::TestWithParam<ConstantControlCase> {};

TEST_P(ConstantControl, PartialIsTheLowerOrderCorrelation) {
  const ConstantControlCase& k = GetParam();
  JointOptions o;
  o.measure = k.measure;
  o.nIter = 20;
  JointData d = JointData::Reference(o);
  switch (k.what) {
    case ConstantSide::kT:  // every OTU with the traits of the first: T the same in every community
      for (int a = 1; a < d.n; ++a)
        for (int j = 0; j < d.t; ++j) d.B[a][j] = d.B[0][j];
      break;
    case ConstantSide::kP:  // no OTU in any taxon: P = 0
      for (int a = 0; a < d.n; ++a)
        for (int j = 0; j < d.x; ++j) d.Q[a][j] = 0;
      break;
    case ConstantSide::kR:  // every trait similarity 1: Q = 0 and R = 1 everywhere
      for (int a = 0; a < d.n; ++a)
        for (int b = 0; b < d.n; ++b) d.Sb[a][b] = 1;
      break;
    case ConstantSide::kX:  // no OTU in any type: X = 0
      for (int a = 0; a < d.n; ++a)
        for (int j = 0; j < d.g; ++j) d.U[a][j] = 0;
      break;
  }
  InitRndNumberGenerator(8);
  ASSERT_TRUE(PermTest_FunctionalPhyl_Correl(&d.in()));
  for (const auto& [partial, simple] : k.equal) {
    const double a = RecordStatistic(d.in(), partial), b = RecordStatistic(d.in(), simple);
    ASSERT_TRUE(std::isfinite(b)) << kJointNames[simple];
    EXPECT_NEAR(a, b, 1e-12 * std::max(1.0, std::fabs(b))) << kJointNames[partial] << " vs " << kJointNames[simple];
    const double p = RecordProbability(d.in(), partial);
    EXPECT_TRUE(p > 0 && p <= 1) << kJointNames[partial];
  }
  for (int s : k.na) {
    EXPECT_TRUE(std::isnan(RecordStatistic(d.in(), s))) << kJointNames[s] << " " << RecordStatistic(d.in(), s);
    EXPECT_TRUE(std::isnan(RecordProbability(d.in(), s))) << kJointNames[s];
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ConstantControl, ::testing::ValuesIn(kConstantControl),
                         [](const auto& info) { return std::string(info.param.name); });

// A trait of T that does not vary beyond rounding leaves the controls of
// every RV and Procrustes partial on T: the same trait in every OTU (its
// means carry rounding noise, different in each OTU order), or a trait with
// a value for one OTU only (its communities take that value, the others its
// column's mean). With the trait selected, every partial on T equals the
// partial with q1 alone (the same U, so the same X), in either OTU order,
// and none is 1.
struct ConstantTraitCase {
  const char* name;
  int measure;
  bool oneOtu;  // q2 known for the first OTU only (in communities 1 to 5); else q2 = 5 everywhere
};

const ConstantTraitCase kConstantTrait[] = {
    {"rv_one_otu_trait", 3, true},
    {"procrustes_one_otu_trait", 2, true},
    {"rv_constant_trait", 3, false},
    {"procrustes_constant_trait", 2, false},
};

// 10 communities x 8 OTUs (one OTU's trait) or 12 x 30 (the constant
// trait); q1 varies, W holds unrounded weights; `reversed` lists the OTUs
// backwards; `both` selects q1 and q2, otherwise q1 alone.
JointData ConstantTraitData(const ConstantTraitCase& k, bool reversed, bool both) {
  const int c = k.oneOtu ? 10 : 12, n = k.oneOtu ? 8 : 30;
  JointData d = JointData::Blank(c, n, 2, 3, 2);
  TestData r(k.oneOtu ? 73 : 37);
  for (int a = 0; a < n; ++a) {
    const int o = reversed ? n - 1 - a : a;  // the OTU's place
    d.B[o][0] = static_cast<float>(1 + r.Below(40) / 4.0);
    d.B[o][1] = k.oneOtu ? (a == 0 ? 5.0f : static_cast<float>(kMissing<double>)) : 5.0f;
    for (int g = 0; g < 3; ++g) d.U[o][g] = g == a % 3 ? 0.6 : 0.2;
    for (int i = 0; i < c; ++i) {
      const bool present = k.oneOtu && a == 0 ? i < 5 : r.Uniform() < 0.6;
      d.W[i][o] = d.Y[i][o] = d.Z[i][o] = present ? 0.1 + r.Uniform() : 0;
    }
  }
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b)
      d.Sb[a][b] = static_cast<float>(1 - std::fabs(d.B[a][0] - d.B[b][0]) / 10);
  for (int i = 0; i < c; ++i)
    for (int e = 0; e < 2; ++e) d.E[i][e] = r.Uniform() * 10;
  d.selection[1] = both ? 1 : 0;
  JointOptions o;
  o.phylogeny = false;
  o.measure = k.measure;
  o.nIter = 50;
  d.Finish(o);
  return d;
}

class ConstantTrait : public ::testing::TestWithParam<ConstantTraitCase> {};

TEST_P(ConstantTrait, LeavesThePartialsOnTAsWithoutItInEitherOtuOrder) {
  const ConstantTraitCase& k = GetParam();
  const int partials[] = {kJXE_T, kJXY_T, kJXZ_T, kJXE_TR};
  JointData alone = ConstantTraitData(k, false, false);
  InitRndNumberGenerator(21);
  ASSERT_TRUE(PermTest_FunctionalPhyl_Correl(&alone.in()));
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "reversed" : "given order");
    JointData d = ConstantTraitData(k, reversed, true);
    InitRndNumberGenerator(21);
    ASSERT_TRUE(PermTest_FunctionalPhyl_Correl(&d.in()));
    for (int s : partials) {
      const double expected = RecordStatistic(alone.in(), s), got = RecordStatistic(d.in(), s);
      ASSERT_TRUE(std::isfinite(expected)) << kJointNames[s];
      EXPECT_LT(std::fabs(expected), 1 - 1e-6) << kJointNames[s];
      EXPECT_NEAR(got, expected, 1e-12) << kJointNames[s];
      // The same arrangements where the trait is known everywhere (the
      // OTUs are then exchanged as with q1 alone).
      if (!k.oneOtu && !reversed) {
        EXPECT_EQ(RecordProbability(d.in(), s), RecordProbability(alone.in(), s)) << kJointNames[s];
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ConstantTrait, ::testing::ValuesIn(kConstantTrait),
                         [](const auto& info) { return std::string(info.param.name); });

// Under RV and Procrustes with a phylogeny, T as the side P is removed
// from (ro(TE.P)) takes the missing-cell rule of T as a control: a trait
// with a value for one OTU only, present in two communities, leaves the
// other communities at its column's mean, so ro(TE.P) has a value: that of
// the observed T (the record's) filled so, against E, partialled by P. With
// a community without any value of T (the last, holding only OTU 20, which
// has no trait), the value is over the other communities, T filled over
// those.
TEST(SparseTrait, TAsTheSideOfPTakesItsColumnMeans) {
  for (bool communityWithoutT : {false, true}) {
    for (int measure : {2, 3}) {
      SCOPED_TRACE(testing::Message() << measure << (communityWithoutT ? " community without T" : ""));
      JointOptions o;
      o.measure = measure;
      o.nIter = 9;
      JointData d = JointData::Random(41, 12, 20, 2, 3, 2, 4, 2, 0.6, false, o);
      for (int k = 0; k < d.n; ++k) d.B[k][1] = k == 0 ? 3.0f : static_cast<float>(kMissing<double>);
      for (int i = 0; i < d.c; ++i) d.W[i][0] = i < 2 ? 2 : 0;
      const int last = d.n - 1;
      if (communityWithoutT) {
        d.B[last][0] = static_cast<float>(kMissing<double>);
        for (int i = 0; i < d.c; ++i) d.W[i][last] = i == d.c - 1 ? 1 : 0;
        for (int k = 0; k < last; ++k) d.W[d.c - 1][k] = 0;
      }
      d.Finish(o);
      InitRndNumberGenerator(5);
      ASSERT_TRUE(PermTest_FunctionalPhyl_Correl(&d.in()));
      const int m = communityWithoutT ? d.c - 1 : d.c;  // the communities with a value of T, first
      OwnedMatrix<double> filled(m, d.t);
      for (int j = 0; j < d.t; ++j) {
        double sum = 0;
        int present = 0;
        for (int i = 0; i < m; ++i)
          if (!IsMissing(d.T[i][j])) sum += d.T[i][j], ++present;
        ASSERT_GT(present, 0);
        EXPECT_EQ(present, j == 1 ? 2 : m);
        for (int i = 0; i < m; ++i) filled[i][j] = IsMissing(d.T[i][j]) ? sum / present : d.T[i][j];
      }
      for (int j = 0; j < d.t && communityWithoutT; ++j) EXPECT_TRUE(IsMissing(d.T[m][j]));
      const double expected = PartialMatrixCorrelation(m, d.t, d.e, filled.get(), d.E.get(), measure,
                                                       o.overfitFactor, 1, d.x, nullptr, d.P.get());
      ASSERT_TRUE(std::isfinite(expected));
      EXPECT_NEAR(RecordStatistic(d.in(), kJTE_P), expected, 1e-10);
    }
  }
}

// A trait of T that varies by a tiny part of its values: q4 = 100000 in
// every OTU but 100001 in OTU 6, present in community 1 only beside OTUs of
// abundance 1,000,000 and 400,000, so q4's column of T varies by about 7e-12
// of its values (above the rounding threshold). Centring T itself would
// leave that variation to the rounding of each community's sums, which
// changes with the OTU order; the coefficients take T less each trait's mean
// over the OTUs, and r(XE.T) is the exact value in either order
// (tests/reference/tiny_trait_variation.py, exact rational means).
struct TinyVariationCase {
  const char* name;
  int measure;
  double expected;
};

const TinyVariationCase kTinyVariation[] = {
    {"rv", 3, 0.7312634744},
    {"procrustes", 2, 0.7380785757},
};

JointData TinyVariationData(int measure, bool reversed) {
  constexpr int c = 10, n = 12;
  static const int kWeights[c - 1][n] = {
      {0, 0, 2, 2, 0, 0, 0, 1, 0, 4, 0, 2}, {1, 7, 0, 0, 3, 0, 0, 0, 0, 0, 3, 0}, {4, 0, 2, 4, 9, 0, 6, 8, 0, 0, 0, 2},
      {9, 6, 5, 2, 0, 0, 6, 0, 1, 2, 6, 0}, {0, 8, 0, 0, 0, 0, 2, 0, 8, 0, 0, 1}, {6, 0, 0, 0, 3, 0, 7, 0, 2, 0, 5, 7},
      {5, 6, 7, 3, 0, 0, 0, 1, 3, 0, 0, 6}, {6, 9, 1, 9, 0, 0, 0, 0, 1, 0, 8, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0}};
  static const double kE[c][2] = {{3.6, 1.2}, {8.5, 9.9}, {4.7, 4.8}, {0.9, 1.0}, {3.4, 2.6},
                                  {8.3, 1.6}, {0.2, 9.5}, {5.3, 1.5}, {5.4, 0.3}, {5.3, 9.8}};
  static const float kQ1[n] = {3.5f, 1.25f, 7, 2.5f, 5.75f, 4, 6.5f, 1.75f, 3, 8.25f, 2, 5.5f};
  static const float kQ3[n] = {12, 7, 9.5f, 15, 4, 11, 6.5f, 13, 8, 10.5f, 5, 14};
  JointData d = JointData::Blank(c, n, 3, 3, 2);
  for (int a = 0; a < n; ++a) {
    const int o = reversed ? n - 1 - a : a;  // the OTU's place
    d.B[o][0] = kQ1[a];
    d.B[o][1] = kQ3[a];
    d.B[o][2] = a == 5 ? 100001.0f : 100000.0f;
    for (int g = 0; g < 3; ++g) d.U[o][g] = g == a % 3 ? 0.6 : 0.2;
    for (int i = 0; i < c; ++i) {
      const double w = i == 0 ? (a == 0 ? 1e6 : a == 3 ? 4e5 : a == 5 ? 1 : 0) : kWeights[i - 1][a] * 1e5;
      d.W[i][o] = d.Y[i][o] = d.Z[i][o] = w;
    }
  }
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b) d.Sb[a][b] = static_cast<float>(1 - std::fabs(d.B[a][0] - d.B[b][0]) / 10);
  for (int i = 0; i < c; ++i)
    for (int e = 0; e < 2; ++e) d.E[i][e] = kE[i][e];
  JointOptions o;
  o.phylogeny = false;
  o.measure = measure;
  o.nIter = 20;
  d.Finish(o);
  return d;
}

class TinyVariation : public ::testing::TestWithParam<TinyVariationCase> {};

TEST_P(TinyVariation, KeepsItsTraitInEitherOtuOrder) {
  const TinyVariationCase& k = GetParam();
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "reversed" : "given order");
    JointData d = TinyVariationData(k.measure, reversed);
    InitRndNumberGenerator(3);
    ASSERT_TRUE(PermTest_FunctionalPhyl_Correl(&d.in()));
    EXPECT_NEAR(RecordStatistic(d.in(), kJXE_T), k.expected, 1e-8);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, TinyVariation, ::testing::ValuesIn(kTinyVariation),
                         [](const auto& info) { return std::string(info.param.name); });

// A community without any OTU present keeps T's row of 0 under RV and
// Procrustes (the traits less their means move every row alike): r(TE) is
// the coefficient of the record's T (a row of 0) and E, and r(XE.T) the
// partial on it.
TEST(TinyVariation, ACommunityWithoutOtusKeepsItsRowOfZero) {
  for (int measure : {2, 3}) {
    SCOPED_TRACE(measure);
    JointOptions o;
    o.measure = measure;
    o.phylogeny = false;
    o.nIter = 9;
    o.keepOutputs = true;
    JointData d = JointData::Random(17, 12, 20, 3, 3, 2, 0, 0, 0.6, false, o);
    for (int k = 0; k < d.n; ++k) d.W[0][k] = 0;
    d.Finish(o);
    InitRndNumberGenerator(5);
    ASSERT_TRUE(PermTest_FunctionalPhyl_Correl(&d.in()));
    for (int j = 0; j < d.t; ++j) ASSERT_EQ(d.T[0][j], 0.0);
    const double rTE = measure == 3 ? RVcoeff(d.c, d.t, d.e, d.T.get(), d.E.get())
                                    : ProcrustesCoeff(d.c, d.t, d.e, d.T.get(), d.E.get());
    EXPECT_NEAR(RecordStatistic(d.in(), kJTE), rTE, 1e-10);
    const double rXE_T = PartialMatrixCorrelation(d.c, d.g, d.e, d.X.get(), d.E.get(), measure, o.overfitFactor, 1,
                                                  d.t, d.selection.get(), d.T.get());
    EXPECT_NEAR(RecordStatistic(d.in(), kJXE_T), rXE_T, 1e-10);
  }
}

// Fuzzy types with one binary trait selected alone: an OTU's degrees of
// belonging follow its state (u0 for 0, u1 for 1), so with W at unit totals
// X = u0 + T (u1 - u0) in every arrangement, an exact function of T. X is
// then explained by T (and by T and R): under RV and Procrustes r(XE.T),
// r(XY.T), r(XZ.T) and r(XE.TR) are 0 in either OTU order, as under Mantel
// (a control correlation of 1), never the coefficient of the rounding left;
// each arrangement gives 0 again, so their P are Mantel's.
// `phylogeny` adds four taxa that do not follow the trait (the OTU's
// number modulo 4) for P.
JointData ExplainedByTData(int measure, bool reversed, bool phylogeny = false) {
  constexpr int c = 12, n = 20;
  static const double kU[2][3] = {{0.6, 0.3, 0.1}, {0.1, 0.2, 0.7}};
  JointData d = JointData::Blank(c, n, 1, 3, 2);
  TestData random(82);
  std::vector<int> state(n);
  for (int a = 0; a < n; ++a) state[a] = a % 3 == 0 || a % 7 == 1 ? 1 : 0;
  for (int i = 0; i < c; ++i) {
    double total = 0;
    std::vector<double> w(n);
    for (int a = 0; a < n; ++a) total += w[a] = random.Uniform() < 0.5 ? 1 + random.Below(9) : 0;
    if (total == 0) total += w[i] = 1;
    for (int a = 0; a < n; ++a) {
      const int o = reversed ? n - 1 - a : a;  // the OTU's place
      d.W[i][o] = w[a] / total;
      d.Y[i][o] = d.Z[i][o] = w[a];
    }
    for (int e = 0; e < 2; ++e) d.E[i][e] = 10 * random.Uniform();
  }
  for (int a = 0; a < n; ++a) {
    const int o = reversed ? n - 1 - a : a;
    d.B[o][0] = static_cast<float>(state[a]);
    for (int g = 0; g < 3; ++g) d.U[o][g] = kU[state[a]][g];
    for (int b = 0; b < n; ++b) d.Sb[o][reversed ? n - 1 - b : b] = state[a] == state[b] ? 1.0f : 0.25f;
  }
  if (phylogeny) {
    d.x = 4;
    d.f = 1;
    d.Q = OwnedMatrix<double>(n, d.x);
    d.Sf = OwnedMatrix<double>(n, n);
    d.phylVar = OwnedMatrix<float>(n, d.f);
    for (int a = 0; a < n; ++a) {
      const int o = reversed ? n - 1 - a : a;
      d.Q[o][a % 4] = 1;
      d.phylVar[o][0] = static_cast<float>(a % 4);
      for (int b = 0; b < n; ++b)
        d.Sf[o][reversed ? n - 1 - b : b] = a % 4 == b % 4 ? 0 : 0.2 * (1 + std::abs(a % 4 - b % 4));
    }
  }
  JointOptions o;
  o.phylogeny = phylogeny;
  o.measure = measure;
  o.nIter = 19;
  d.Finish(o);
  return d;
}

TEST(ExplainedSide, XAFunctionOfTGivesZeroInEitherOtuOrder) {
  const int partials[] = {kJXE_T, kJXY_T, kJXZ_T, kJXE_TR};
  JointData mantel = ExplainedByTData(1, false);
  InitRndNumberGenerator(7);
  ASSERT_TRUE(PermTest_FunctionalPhyl_Correl(&mantel.in()));
  for (int s : partials) ASSERT_EQ(RecordStatistic(mantel.in(), s), 0.0) << kJointNames[s];
  for (int measure : {2, 3}) {
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(std::string(measure == 3 ? "RV" : "Procrustes") + (reversed ? ", reversed" : ", given order"));
      JointData d = ExplainedByTData(measure, reversed);
      InitRndNumberGenerator(7);
      ASSERT_TRUE(PermTest_FunctionalPhyl_Correl(&d.in()));
      // The simple coefficients stand.
      EXPECT_GT(std::fabs(RecordStatistic(d.in(), kJXE)), 0.01);
      EXPECT_GT(std::fabs(RecordStatistic(d.in(), kJTE)), 0.01);
      for (int s : partials) {
        EXPECT_EQ(RecordStatistic(d.in(), s), 0.0) << kJointNames[s];
        EXPECT_EQ(RecordProbability(d.in(), s), RecordProbability(mantel.in(), s)) << kJointNames[s];
      }
    }
  }
}

// A side that a part of its controls explains is explained by all of them.
// 8 OTUs in two classes of a binary trait (4 each), fuzzy types following
// the state, W at unit totals: X = u0 + T (u1 - u0), an exact function of
// T in every arrangement. Each community's share of class 1 lies within
// 0.3 +- `spread` (5e-4 to 5e-5), so that T and R (the Rao entropy, the
// classes 0.25 similar) correlate within about 1e-7 to 1e-10 of 1 (DT and DR
// within 1e-8 and less). r(XE.T) is 0;
// r(XE.TR) was 0, NA or a residue of 1e-7 to 1e-4 under Mantel (r(XT.R) is
// 1 only to the rounding of 1 - r(TR)^2) and 0.03 or 0.15 under RV and
// Procrustes (the pooled components drop the difference of T and R, on
// which X keeps about 1e-9 of its sum of squares), by the OTU order. Now 0
// in every order and under every measure, and each of the 70 arrangements
// (the classes enumerated) gives 0 too: P 1.
JointData NearlyCollinearControlsData(int measure, const std::vector<int>& place, double spread) {
  constexpr int c = 10, n = 8;
  static const double kU[2][3] = {{0.6, 0.3, 0.1}, {0.1, 0.2, 0.7}};
  JointData d = JointData::Blank(c, n, 1, 3, 2);
  TestData random(4);
  for (int i = 0; i < c; ++i) {
    const double share = 0.3 + spread * (2 * random.Uniform() - 1);
    double w[n], one = 0, zero = 0;
    for (int a = 0; a < n; ++a) (a < 4 ? one : zero) += w[a] = 1 + random.Below(9);
    for (int a = 0; a < n; ++a) {
      const double v = a < 4 ? share * w[a] / one : (1 - share) * w[a] / zero;
      d.W[i][place[a]] = v;
      d.Y[i][place[a]] = d.Z[i][place[a]] = w[a];
    }
    for (int e = 0; e < 2; ++e) d.E[i][e] = 10 * random.Uniform();
  }
  for (int a = 0; a < n; ++a) {
    const int state = a < 4 ? 1 : 0;
    d.B[place[a]][0] = static_cast<float>(state);
    for (int g = 0; g < 3; ++g) d.U[place[a]][g] = kU[state][g];
    for (int b = 0; b < n; ++b) d.Sb[place[a]][place[b]] = (a < 4) == (b < 4) ? 1.0f : 0.25f;
  }
  JointOptions o;
  o.phylogeny = false;
  o.measure = measure;
  o.nIter = 999;
  d.Finish(o);
  return d;
}

// The OTU orders: given, reversed and four shuffles.
std::vector<std::vector<int>> OtuOrders(int n) {
  std::vector<std::vector<int>> orders;
  std::vector<int> place(n);
  for (int a = 0; a < n; ++a) place[a] = a;
  orders.push_back(place);
  for (int a = 0; a < n; ++a) place[a] = n - 1 - a;
  orders.push_back(place);
  for (int step : {3, 5, 7}) {
    for (int a = 0; a < n; ++a) place[a] = (step * a + 1) % n;
    orders.push_back(place);
  }
  for (int a = 0; a < n; ++a) place[a] = a % 2 == 0 ? a / 2 : n - 1 - a / 2;
  orders.push_back(place);
  return orders;
}

TEST(ExplainedSide, OneOfNearlyCollinearControlsExplainsXInEveryOtuOrder) {
  for (int measure : {1, 2, 3}) {
    for (double spread : {5e-4, 2e-4, 1e-4, 5e-5}) {
      for (const std::vector<int>& place : OtuOrders(8)) {
        SCOPED_TRACE(std::string(measure == 1 ? "Mantel" : measure == 3 ? "RV" : "Procrustes") + ", spread " +
                     std::to_string(spread) + ", order " + std::to_string(place[0]) + std::to_string(place[1]) +
                     std::to_string(place[2]));
        JointData d = NearlyCollinearControlsData(measure, place, spread);
        InitRndNumberGenerator(7);
        ASSERT_TRUE(PermTest_FunctionalPhyl_Correl(&d.in()));
        ASSERT_EQ(d.in().listsFound.count, 70u);
        EXPECT_EQ(RecordStatistic(d.in(), kJXE_T), 0.0);
        EXPECT_EQ(RecordStatistic(d.in(), kJXE_TR), 0.0);
        EXPECT_EQ(RecordProbability(d.in(), kJXE_T), 1.0);
        EXPECT_EQ(RecordProbability(d.in(), kJXE_TR), 1.0);
      }
    }
  }
}

// A phylogeny whose taxa are the types (Q = U): P equal to X. X is T's
// function plus a part of eps in each OTU's degrees of belonging, so that
// the share of X left by T is about 1e-11 to 1e-5 as eps goes: where it is
// 1e-9 to 1e-7, the components of P (or of T and P) dropped that part's
// direction (an eigenvalue below 1e-8 of their sum) and X's remnant on it
// passed the test of an explained side, so ro(XE.P) and ro(XE.TP) were 0.21
// (RV) and 0.39 (Procrustes), 0 on either side of that band. X lies in P's
// whole span: 0 for every eps, under every measure, in either OTU order.
// `c` communities and `t` traits (the first the binary state, the others
// other values of the OTUs): with 3 traits at 8 communities, the limit
// trunc((8 - 2) / 2) = 3 keeps 3 of the directions of T and P together,
// so that ro(XE.TP) asks whether P alone, on its own components, explains
// X.
JointData PhylogenyEqualToXData(int measure, bool reversed, double eps, int c = 12, int t = 1) {
  constexpr int n = 20;
  static const double kU[2][3] = {{0.6, 0.3, 0.1}, {0.1, 0.2, 0.7}};
  JointData d = JointData::Blank(c, n, t, 3, 2);
  d.x = 3;
  d.f = 1;
  d.Q = OwnedMatrix<double>(n, 3);
  d.phylVar = OwnedMatrix<float>(n, 1);
  d.Sf = OwnedMatrix<double>(n, n);
  TestData random(82);
  auto place = [&](int a) { return reversed ? n - 1 - a : a; };
  std::vector<int> state(n);
  for (int a = 0; a < n; ++a) state[a] = a % 3 == 0 || a % 7 == 1 ? 1 : 0;
  for (int i = 0; i < c; ++i) {
    double total = 0;
    std::vector<double> w(n);
    for (int a = 0; a < n; ++a) total += w[a] = random.Uniform() < 0.5 ? 1 + random.Below(9) : 0;
    if (total == 0) total += w[i] = 1;
    for (int a = 0; a < n; ++a) {
      d.W[i][place(a)] = w[a] / total;
      d.Y[i][place(a)] = d.Z[i][place(a)] = w[a];
    }
    for (int e = 0; e < 2; ++e) d.E[i][e] = 10 * random.Uniform();
  }
  for (int a = 0; a < n; ++a) {
    const int o = place(a);
    d.B[o][0] = static_cast<float>(state[a]);
    for (int j = 1; j < t; ++j) d.B[o][j] = static_cast<float>((a * (2 * j + 1)) % (4 + 3 * j));
    const double part = eps * ((a * 7) % 5 - 2);
    for (int g = 0; g < 3; ++g) d.U[o][g] = d.Q[o][g] = kU[state[a]][g] + (g == 0 ? part : g == 1 ? -part : 0);
    d.phylVar[o][0] = static_cast<float>(state[a] + 0.1 * (a % 4));
    for (int b = 0; b < n; ++b) {
      d.Sb[o][place(b)] = state[a] == state[b] ? 1.0f : 0.25f;
      d.Sf[o][place(b)] = a == b ? 0 : 0.2 + 0.5 * (state[a] != state[b]) + 0.01 * ((a + b) % 3);
    }
  }
  JointOptions o;
  o.phylogeny = true;
  o.measure = measure;
  o.nIter = 19;
  d.Finish(o);
  return d;
}

TEST(ExplainedSide, APhylogenyEqualToXExplainsItWhateverThePartBeyondT) {
  const struct {
    int communities, traits;
  } shapes[] = {{12, 1}, {8, 3}};
  for (const auto& shape : shapes)
  for (int measure : {1, 2, 3}) {
    for (double eps : {1e-7, 1e-6, 3e-6, 1e-5, 3e-5, 1e-4, 1e-3}) {
      for (bool reversed : {false, true}) {
        SCOPED_TRACE(std::string(measure == 1 ? "Mantel" : measure == 3 ? "RV" : "Procrustes") + ", eps " +
                     std::to_string(eps) + (reversed ? ", reversed" : "") + ", " +
                     std::to_string(shape.communities) + " communities, " + std::to_string(shape.traits) +
                     " traits");
        JointData d = PhylogenyEqualToXData(measure, reversed, eps, shape.communities, shape.traits);
        InitRndNumberGenerator(7);
        ASSERT_TRUE(PermTest_FunctionalPhyl_Correl(&d.in()));
        EXPECT_GT(std::fabs(RecordStatistic(d.in(), kJXE)), 0.01);
        EXPECT_EQ(RecordStatistic(d.in(), kJXE_P), 0.0);
        EXPECT_EQ(RecordStatistic(d.in(), kJXE_TP), 0.0);
        // Each arrangement moves an OTU's taxa with its types: 0 again.
        EXPECT_EQ(RecordProbability(d.in(), kJXE_P), 1.0);
        EXPECT_EQ(RecordProbability(d.in(), kJXE_TP), 1.0);
      }
    }
  }
}

// With a phylogeny, X explained by T is the second side of r(PX.T): its
// value is 0 under RV and Procrustes in either OTU order, as under Mantel,
// and so is every arrangement's, so its P is Mantel's (r(PT) and r(PX)
// stand).
TEST(ExplainedSide, XExplainedByTGivesRPXTZeroOnTheSecondSideInEitherOtuOrder) {
  JointData mantel = ExplainedByTData(1, false, true);
  InitRndNumberGenerator(7);
  ASSERT_TRUE(PermTest_FunctionalPhyl_Correl(&mantel.in()));
  ASSERT_EQ(RecordStatistic(mantel.in(), kJPX_T), 0.0);
  for (int measure : {3, 2}) {
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(std::string(measure == 3 ? "RV" : "Procrustes") + (reversed ? ", reversed" : ", given order"));
      JointData d = ExplainedByTData(measure, reversed, true);
      InitRndNumberGenerator(7);
      ASSERT_TRUE(PermTest_FunctionalPhyl_Correl(&d.in()));
      EXPECT_GT(std::fabs(RecordStatistic(d.in(), kJPX)), 0.01);
      EXPECT_GT(std::fabs(RecordStatistic(d.in(), kJPT)), 0.01);
      EXPECT_EQ(RecordStatistic(d.in(), kJPX_T), 0.0);
      EXPECT_EQ(RecordProbability(d.in(), kJPX_T), RecordProbability(mantel.in(), kJPX_T));
    }
  }
}

TEST(JointCounting, ConstantControlRuleOfOnePartial) {
  const struct {
    double rxy, rxz, ryz;
    bool constantControl;
    double expected;  // NaN: not computable
  } cases[] = {
      {0.4, kNaN, kNaN, true, 0.4},   // the control without variance
      {0.4, kNaN, 0.2, true, 0.4},
      {0.4, 0.0, 0.0, true, 0.4},     // a random pass: the correlations with it are 0
      {0.4, 0.3, -0.2, true, 0.4},    // or they come from rounding noise
      {kNaN, kNaN, kNaN, true, kNaN}, // a tested side without variance
      {0.4, kNaN, kNaN, false, kNaN}, // not computable for another reason
      {0.5, 0.5, 0.5, false, 1.0 / 3.0},
  };
  for (const auto& c : cases) {
    const double r = ControlledPartial(c.rxy, c.rxz, c.ryz, !c.constantControl);
    if (std::isnan(c.expected))
      EXPECT_TRUE(std::isnan(r)) << c.rxy << " " << c.rxz << " " << c.ryz;
    else
      EXPECT_NEAR(r, c.expected, 1e-15) << c.rxy << " " << c.rxz << " " << c.ryz;
  }
}

}  // namespace functional_joint_permutation_cases_test
