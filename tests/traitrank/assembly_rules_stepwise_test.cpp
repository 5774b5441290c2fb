// The stepwise assembly-rules ranking on fixture S (fixture K with its traits
// in the order q2, q1, b) against R (tests/reference/
// traitrank_assembly_rules_stepwise.R; q2 alone, which leaves OTU 2 out of
// the types: community_means_fixture_k.py), the growth of the subset from the
// best of the size before, the lists, and the refusals.
#include "traitrank/assembly_rules_stepwise.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/recovery.hpp"
#include "base/safe_writer.hpp"
#include "common/temp_folder.hpp"
#include "common/failed_writes.hpp"
#include "traitrank/result_text.hpp"
#include "traitrank/session_fixture.hpp"

namespace traitrank_assembly_rules_stepwise_test {

namespace {

using traitrank_test::Fields;
using traitrank_test::K;
using traitrank_test::Lines;
using traitrank_test::S;
using traitrank_test::Trim;

// The settings of every case: crisp types cut from the UPGMA dendrogram,
// up to 4 types, Euclidean distances between communities, sizes 1..3.
void StepwiseSettings() {
  RankingSettings& s = S();
  s.fuzzy = FuzzyMode::kCrisp;
  s.typeClusteringMethod = ClusteringMethod::kAverageUpgma;
  s.pooling = OtuPooling::kPolythetic;
  s.maxTypes = 4;
  s.doubleAbsence = true;
  s.communityResemblance = CommunityResemblanceOption::kEuclidean;
  s.algorithm = RankingAlgorithm::kStepwise;
  s.minTraits = 1;
  s.maxTraits = 3;
  s.printIntermediate = true;
  s.resultFile = "fixSStepwise.txt";
}

// Fixture S over its first `communities` communities (all four by default).
void InstallFixtureS(std::size_t communities = 4) {
  traitrank_test::SessionData d = traitrank_test::FixtureK();
  for (auto& row : d.B) row = {row[2], row[0], row[1]};
  d.types = {3, 3, 1};
  d.labels = {"q2", "q1", "b"};
  d.W.resize(communities);
  d.E.resize(communities);
  traitrank_test::Install(d, 9);
  StepwiseSettings();
}

// The per-size lines: value, groups and labels of the best subset.
struct SizeLine {
  double value;
  std::string groups, labels;
  int otusLeftOut = 0;
};
std::vector<SizeLine> SizeLines(const std::string& text) {
  std::vector<SizeLine> out;
  for (const std::string& l : Lines(text)) {
    if (l.rfind("Ranking criterion values, groups and optimal subset", 0) != 0) continue;
    const std::vector<std::string> f = Fields(l);
    out.push_back({std::stod(f[1]), f[2], traitrank_test::LabelsFrom(f, 3), traitrank_test::OtusLeftOutOf(l)});
  }
  return out;
}

TEST(AssemblyRulesStepwise, FixtureSGrowsFromTheBestOfTheSizeBefore) {
  test_common::TempFolder folder;
  InstallFixtureS();
  const RankingOutcome o = ChRankAssemblyRulesStepwise(S(), K().View());
  ASSERT_TRUE(o.ran);
  const std::string text = test_common::ReadWholeFile(S().resultFile);
  const std::vector<SizeLine> sizes = SizeLines(text);
  ASSERT_EQ(sizes.size(), 3u);
  // Size 2 starts from q2 (the best single trait): {q2, q1} and {q2, b}; the
  // literal rotation would try {b, q2} and {b, q1} (0.883559).
  const std::vector<SizeLine> want = {
      {0.950216, "2 groups", "q2", 1}, {0.867508, "3 groups", "q2 b"}, {0.897218, "4 groups", "q2 b q1"}};
  for (std::size_t k = 0; k < want.size(); ++k) {
    EXPECT_NEAR(sizes[k].value, want[k].value, 2e-6) << k;
    EXPECT_EQ(sizes[k].groups, want[k].groups) << k;
    EXPECT_EQ(sizes[k].labels, want[k].labels) << k;
    EXPECT_EQ(sizes[k].otusLeftOut, want[k].otusLeftOut) << k;
  }
  // The candidates: 3 of size 1, 2 of size 2, 1 of size 3, each for its
  // numbers of types (best per candidate from R).
  std::vector<std::string> tried;
  for (const std::string& l : Lines(text)) {
    if (l.rfind("ro(TE)=", 0) != 0) continue;
    const std::vector<std::string> f = Fields(l);
    std::string labels;
    for (std::size_t j = 9; j < f.size(); ++j)
      if (!Trim(f[j]).empty()) (labels += labels.empty() ? "" : " ") += Trim(f[j]);
    if (tried.empty() || tried.back() != labels) tried.push_back(labels);
  }
  EXPECT_EQ(tried, (std::vector<std::string>{"q2", "q1", "b", "q2 q1", "q2 b", "q2 b q1"}));
  // The summary at the head.
  const std::vector<std::string> lines = Lines(text);
  EXPECT_EQ(Fields(lines[0])[0], "q2");
  EXPECT_EQ(Fields(lines[1])[0] + " " + Fields(lines[1])[1], "q2 b ");
  EXPECT_EQ(Fields(lines[4])[0], "2    ");
  EXPECT_EQ(Fields(lines[4])[2], "4    ");
  EXPECT_NEAR(std::stod(Fields(lines[5])[0]), 0.950216, 2e-6);
  EXPECT_NEAR(std::stod(Fields(lines[5])[2]), 0.897218, 2e-6);
}

TEST(AssemblyRulesStepwise, SingleQualitativeTraitTakesItsDistinctOtus) {
  // b alone: 2 distinct OTUs, so one evaluation with 2 types (R: -0.166409),
  // also when its number of states says more than are present.
  for (int states : {2, 4}) {
    SCOPED_TRACE(states);
    test_common::TempFolder folder;
    InstallFixtureS();
    K().states[2] = states;
    const RankingOutcome o = ChRankAssemblyRulesStepwise(S(), K().View());
    ASSERT_TRUE(o.ran);
    int bLines = 0;
    for (const std::string& l : Lines(test_common::ReadWholeFile(S().resultFile))) {
      const std::vector<std::string> f = Fields(l);
      if (l.rfind("ro(TE)=", 0) != 0 || f.size() < 11 || Trim(f[9]) != "b" || !Trim(f[10]).empty()) continue;
      ++bLines;
      EXPECT_NEAR(std::stod(f[7]), -0.166409, 2e-6);
      EXPECT_EQ(f[8], "2 groups");
    }
    EXPECT_EQ(bLines, 1);
  }
}

TEST(AssemblyRulesStepwise, PairListPrintsOnlyFilledSlotsInSignedOrder) {
  test_common::TempFolder folder;
  InstallFixtureS();
  ASSERT_TRUE(ChRankAssemblyRulesStepwise(S(), K().View()).ran);
  const std::vector<std::string> lines = Lines(test_common::ReadWholeFile(S().resultFile));
  std::size_t at = 0;
  while (at < lines.size() && lines[at].rfind("Trait subsets and number of types", 0) != 0) ++at;
  ASSERT_LT(at + 2, lines.size());
  std::vector<double> values;
  for (std::size_t j = at + 2; j < lines.size() && !lines[j].empty(); ++j) values.push_back(std::stod(lines[j]));
  int intermediate = 0;
  for (const std::string& l : lines) intermediate += l.rfind("ro(TE)=", 0) == 0 ? 1 : 0;
  EXPECT_EQ(static_cast<int>(values.size()), intermediate);
  for (std::size_t j = 1; j < values.size(); ++j) EXPECT_GE(values[j - 1], values[j]) << j;
}

// The subset list holds each candidate with its best number of types when
// that value is above 0 (a signed comparison from 0), largest first: a
// negative value, whatever its size, never enters. Only its filled slots are
// printed: no row without a subset. The candidates' values are read from the
// intermediate lines.
TEST(AssemblyRulesStepwise, SubsetListTakesOnlyValuesAboveZero) {
  int negatives = 0;
  for (const int option : {6, 8, 7}) {
    for (const int method : {1, 2, 3, 4}) {
      SCOPED_TRACE(std::to_string(option) + " " + std::to_string(method));
      test_common::TempFolder folder;
      InstallFixtureS();
      S().communityResemblance = static_cast<CommunityResemblanceOption>(option);
      S().typeClusteringMethod = static_cast<ClusteringMethod>(method);
      ASSERT_TRUE(ChRankAssemblyRulesStepwise(S(), K().View()).ran);
      const std::vector<std::string> lines = Lines(test_common::ReadWholeFile(S().resultFile));
      // Best value of every candidate (consecutive lines of one subset).
      std::vector<double> best;
      std::string last;
      for (const std::string& l : lines) {
        if (l.rfind("ro(TE)=", 0) != 0) continue;
        const std::vector<std::string> f = Fields(l);
        std::string labels;
        for (std::size_t j = 9; j < f.size(); ++j) labels += Trim(f[j]) + " ";
        const double v = std::stod(f[7]);
        if (best.empty() || labels != last) best.push_back(v);
        else best.back() = std::max(best.back(), v);
        last = labels;
      }
      std::vector<double> want;
      for (double v : best) {
        if (v > 0) want.push_back(v);
        negatives += v < 0;
      }
      std::sort(want.rbegin(), want.rend());
      std::size_t at = 0;
      while (at < lines.size() && lines[at].rfind("Trait subsets with maximum partial Mantel", 0) != 0) ++at;
      std::vector<double> listed;
      int rows = 0;
      for (std::size_t j = at + 2; j < lines.size() && !lines[j].empty() && lines[j].rfind("Elapsed", 0) != 0; ++j) {
        ++rows;
        const std::vector<std::string> f = Fields(lines[j]);
        if (f.size() > 2 && !Trim(f[2]).empty()) listed.push_back(std::stod(f[0]));
        else ADD_FAILURE() << "a row without a subset: " << lines[j];
      }
      EXPECT_EQ(rows, static_cast<int>(want.size()));  // the filled slots only
      ASSERT_EQ(listed.size(), want.size());
      for (std::size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(listed[k], want[k], 1e-5 * std::fabs(want[k])) << k;
    }
  }
  EXPECT_GT(negatives, 0);  // the fixture holds candidates below 0
}

void ExpectSizeLines(const std::string& text, const std::vector<SizeLine>& want) {
  const std::vector<SizeLine> sizes = SizeLines(text);
  ASSERT_EQ(sizes.size(), want.size());
  for (std::size_t k = 0; k < want.size(); ++k) {
    EXPECT_NEAR(sizes[k].value, want[k].value, 2e-6 * std::max(1.0, std::fabs(want[k].value))) << k;
    EXPECT_EQ(sizes[k].groups, want[k].groups) << k;
    EXPECT_EQ(sizes[k].labels, want[k].labels) << k;
    EXPECT_EQ(sizes[k].otusLeftOut, want[k].otusLeftOut) << k;
  }
}

// Single linkage (1) and sum of squares (3, whose cut applies the fusions
// by rising within-group sum of squares) against R; the other codes run.
TEST(AssemblyRulesStepwise, EveryClusteringCodeRuns) {
  const std::vector<SizeLine> single = {
      {0.950216, "2 groups", "q2", 1}, {0.867508, "3 groups", "q2 b"}, {0.897218, "4 groups", "q2 b q1"}};
  // Sum of squares: q1 is the best single trait (its cut into 3 rests on two
  // fusions of equal cost, which single precision decides, so size 1 is
  // searched without output); size 2 grows from q1; size 3 is best with 3
  // types, a cut that differs from cutting the tree in fusion order.
  const std::vector<SizeLine> sumOfSquares = {{0.883559, "4 groups", "q1 b"}, {0.919339, "3 groups", "q1 b q2"}};
  for (int method = 0; method <= 5; ++method) {
    SCOPED_TRACE(method);
    test_common::TempFolder folder;
    InstallFixtureS();
    S().typeClusteringMethod = static_cast<ClusteringMethod>(method);
    if (method == 3) S().minTraits = 2;
    const RankingOutcome o = ChRankAssemblyRulesStepwise(S(), K().View());
    EXPECT_TRUE(o.ran);
    const std::string text = test_common::ReadWholeFile(S().resultFile);
    if (method == 1) {
      ExpectSizeLines(text, single);
    } else if (method == 3) {
      ExpectSizeLines(text, sumOfSquares);
    } else {
      EXPECT_EQ(SizeLines(text).size(), 3u);
    }
  }
}

// A size whose every candidate holds a trait of weight 0 has no best: its
// line says so in words, and the summary shows "none" for it. With b of
// weight 0, size 2 keeps {q2, q1} (R: 0.742363) and size 3 (all traits) has
// none.
TEST(AssemblyRulesStepwise, SizeWithoutAnyCandidateReadsNone) {
  test_common::TempFolder folder;
  InstallFixtureS();
  K().weights[2] = 0;
  ASSERT_TRUE(ChRankAssemblyRulesStepwise(S(), K().View()).ran);
  const std::string text = test_common::ReadWholeFile(S().resultFile);
  const std::vector<SizeLine> sizes = SizeLines(text);
  ASSERT_EQ(sizes.size(), 2u);
  EXPECT_EQ(sizes[0].labels, "q2");
  EXPECT_NEAR(sizes[1].value, 0.742363, 2e-6);
  EXPECT_EQ(sizes[1].labels, "q2 q1");
  EXPECT_NE(text.find("\nNo subset with 3 traits has a value.\n"), std::string::npos);
  EXPECT_EQ(text.find("e+308"), std::string::npos);
  // The summary's last value line: sizes 1 and 2 valued, size 3 "none".
  const std::vector<std::string> lines = Lines(text);
  ASSERT_GT(lines.size(), 6u);
  const std::vector<std::string> values = Fields(lines[5]);
  ASSERT_GE(values.size(), 3u);
  EXPECT_NEAR(std::stod(values[1]), 0.742363, 2e-6);
  EXPECT_EQ(Trim(values[2]), "none");
  EXPECT_EQ(Trim(Fields(lines[4])[2]), "-");
}

// Over 3 communities every partial on T has fewer pairs than it needs: no
// candidate has a value, every size says so, the lists hold no row and the
// summary no start value.
TEST(AssemblyRulesStepwise, NoValuedCandidateWritesNoRowAndNoStartValue) {
  test_common::TempFolder folder;
  traitrank_test::Install(traitrank_test::FixtureTwoPairs(), 9);
  StepwiseSettings();
  S().maxTraits = 2;
  ASSERT_TRUE(ChRankAssemblyRulesStepwise(S(), K().View()).ran);
  const std::string text = test_common::ReadWholeFile(S().resultFile);
  EXPECT_NE(text.find("\nNo subset with 1 trait has a value.\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nNo subset with 2 traits has a value.\n"), std::string::npos);
  EXPECT_TRUE(SizeLines(text).empty());
  EXPECT_EQ(text.find("e+308"), std::string::npos);
  EXPECT_EQ(text.find("0 groups"), std::string::npos);
  const std::vector<std::string> lines = Lines(text);
  for (const char* heading : {"Trait subsets and number of types", "Trait subsets with maximum partial Mantel"}) {
    std::size_t at = 0;
    while (at < lines.size() && lines[at].rfind(heading, 0) != 0) ++at;
    ASSERT_LT(at + 2, lines.size()) << heading;
    EXPECT_TRUE(lines[at + 2].empty() || lines[at + 2].rfind("Elapsed", 0) == 0) << heading << ": " << lines[at + 2];
  }
}

// The criterion partials r(XE) on T: over the 3 pairs of three communities
// (fixture S without its fourth) every candidate is below the 4 pairs it
// needs and no intermediate line gives it a value; the four communities
// give some.
TEST(AssemblyRulesStepwise, ThreeCommunitiesAreTooFewForThePartial) {
  for (std::size_t communities : {std::size_t{3}, std::size_t{4}}) {
    SCOPED_TRACE(communities);
    test_common::TempFolder folder;
    InstallFixtureS(communities);
    ASSERT_TRUE(ChRankAssemblyRulesStepwise(S(), K().View()).ran);
    int valued = 0;
    for (const std::string& l : Lines(test_common::ReadWholeFile(S().resultFile))) {
      const std::vector<std::string> f = Fields(l);
      if (f.size() < 8 || f[0] != "ro(TE)=" || f[6] != "ro(XE.T)=") continue;
      valued += Trim(f[7]) != "NA" && std::isfinite(std::atof(f[7].c_str()));
    }
    EXPECT_EQ(valued > 0, communities == 4) << valued;
  }
}

// T of a subset: b nominal alone forms none, so its ro(TE), ro(XT) and
// ro(XE.T) are NA and it is never ranked (not ranked by its ro(XE)); beside
// z, quantitative and 5 in every OTU, b forms a T of no varying trait,
// which tells nothing: the same. No size has a value. Where z varies over
// the OTUs but every community's total of it is 44 up to rounding (z =
// 11 + (-3, 1, 1, -3, 5), a null vector of W's rows; OTU 1's value 8 - 2^-19
// against weights 2 + 2^-21 and 1 + 2^-22 leaves totals 44 - 2^-40 and
// 44 - 2^-41 beside 44), T is formed and constant: ro(XE.T) is ro(XE).
TEST(AssemblyRulesStepwise, ASubsetWithoutTHasNoValueAndAConstantTLeavesROfXE) {
  struct Case {
    const char* labels;
    bool formsT;
  };
  const Case cases[] = {{"b", false}, {"z b", false}, {"z", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.labels);
    test_common::TempFolder folder;
    traitrank_test::SessionData d = traitrank_test::FixtureK();
    d.W = {{2, 1, 0, 0, 1}, {0, 1, 2, 1, 0}, {1, 0, 1, 1, 1}, {0, 0, 1, 2, 1}};
    const float varying[] = {8 - 0x1.0p-19f, 12, 12, 8, 16};
    for (std::size_t i = 0; i < d.B.size(); ++i) d.B[i] = {d.B[i][1], c.formsT ? varying[i] : 5};
    if (c.formsT) d.W[0][0] = 2 + 0x1.0p-21f, d.W[2][0] = 1 + 0x1.0p-22f;
    d.types = {2, 3};
    d.labels = {"b", "z"};
    traitrank_test::Install(d, 9);
    StepwiseSettings();
    S().maxTraits = 2;
    ASSERT_TRUE(ChRankAssemblyRulesStepwise(S(), K().View()).ran);
    const std::string text = test_common::ReadWholeFile(S().resultFile);
    int seen = 0;
    for (const std::string& l : Lines(text)) {
      const std::vector<std::string> f = Fields(l);
      if (l.rfind("ro(TE)=", 0) != 0 || f.size() < 10 || traitrank_test::LabelsFrom(f, 9) != c.labels) continue;
      ++seen;
      EXPECT_EQ(Trim(f[1]), "NA") << "ro(TE)";
      EXPECT_EQ(Trim(f[5]), "NA") << "ro(XT)";
      ASSERT_NE(Trim(f[3]), "NA") << "ro(XE)";
      if (c.formsT) {
        EXPECT_EQ(Trim(f[7]), Trim(f[3])) << "ro(XE.T) = ro(XE)";
      } else {
        EXPECT_EQ(Trim(f[7]), "NA") << "ro(XE.T)";
      }
    }
    EXPECT_GT(seen, 0) << text;
    if (!c.formsT) {
      EXPECT_NE(text.find("\nNo subset with 1 trait has a value.\n"), std::string::npos) << text;
      EXPECT_NE(text.find("\nNo subset with 2 traits has a value.\n"), std::string::npos) << text;
      EXPECT_TRUE(SizeLines(text).empty()) << text;
    }
  }
}

// Two candidates of one size with the same value: the first tried wins. c is
// a copy of b, so at size 2 {q2, b} and {q2, c} tie (R: 0.867508, 3 types).
TEST(AssemblyRulesStepwise, TieKeepsTheFirstCandidateTried) {
  test_common::TempFolder folder;
  traitrank_test::SessionData d = traitrank_test::FixtureK();
  for (auto& row : d.B) row = {row[2], row[1], row[1]};
  d.types = {3, 1, 1};
  d.labels = {"q2", "b", "c"};
  traitrank_test::Install(d, 9);
  StepwiseSettings();
  S().maxTraits = 2;
  ASSERT_TRUE(ChRankAssemblyRulesStepwise(S(), K().View()).ran);
  ExpectSizeLines(test_common::ReadWholeFile(S().resultFile),
                  {{0.950216, "2 groups", "q2", 1}, {0.867508, "3 groups", "q2 b"}});
}

// One binary trait over communities of equal totals: X = (T, total - T), so
// DX is proportional to DT and r(XT) = 1, taken as 0.999999, which keeps the
// criterion finite; with E equal to T, r(TE) = 1 as well and the criterion
// is 0. Values: tests/reference/traitrank_assembly_rules_stepwise_perfect.py.
TEST(AssemblyRulesStepwise, PerfectCorrelationsKeepTheCriterionFinite) {
  struct Case {
    std::vector<std::vector<float>> E;
    const char* rTE;
    double value;
  } cases[] = {{{{1}, {2}, {4}, {5}}, "-0.454545", -0.000363231939}, {{{4}, {1}, {4}, {3}}, "1", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rTE);
    test_common::TempFolder folder;
    traitrank_test::SessionData d;
    d.B = {{1}, {0}, {1}, {0}};
    d.types = {1};
    d.labels = {"b"};
    d.W = {{3, 1, 1, 1}, {1, 3, 0, 2}, {0, 2, 4, 0}, {2, 0, 1, 3}};
    d.E = c.E;
    d.envTypes = {3};
    traitrank_test::Install(d, 9);
    StepwiseSettings();
    S().maxTraits = 1;
    ASSERT_TRUE(ChRankAssemblyRulesStepwise(S(), K().View()).ran);
    std::vector<std::string> f;
    for (const std::string& l : Lines(test_common::ReadWholeFile(S().resultFile)))
      if (l.rfind("ro(TE)=", 0) == 0) f = Fields(l);
    ASSERT_GE(f.size(), 9u);
    EXPECT_EQ(f[1], c.rTE);
    EXPECT_EQ(f[5], "0.999999");
    EXPECT_NEAR(std::stod(f[7]), c.value, 1e-5 * std::fabs(c.value));
    EXPECT_EQ(f[8], "2 groups");
  }
}

// A ranking that fails leaves both old files whole: a result file that
// cannot be written (a folder in its place) ends with code 4 after the
// structures file was begun, a failed write (a full device) with code 3.
TEST(AssemblyRulesStepwise, FailedRunsLeaveEveryOldFileWhole) {
  for (const bool fullDevice : {false, true}) {
    test_common::TempFolder folder;
    InstallFixtureS();
    S().saveStructures = true;
    S().structuresFile = "fixSStr.txt";
    const std::vector<std::string> names{"fixSStepwise.txt", "fixSStr.txt"};
    test_common::WriteOldFiles(names);
    const std::string blocked = fullDevice ? "" : S().resultFile;
    const int code =
        test_common::RecoveryCodeOfFailure(blocked, [&] { ChRankAssemblyRulesStepwise(S(), K().View()); });
    EXPECT_EQ(code, fullDevice ? kRecoverFailToPrint : kRecoverFailToOpen);
    test_common::ExpectOldFilesWhole(names, blocked, blocked);
    EXPECT_EQ(folder.Files(), names) << fullDevice;
  }
}

TEST(AssemblyRulesStepwise, RefusesWithoutEcosystemOrSecondCommunity) {
  {
    test_common::TempFolder folder;
    InstallFixtureS();
    K().nEnv = 0;
    testing::internal::CaptureStdout();
    const RankingOutcome o = ChRankAssemblyRulesStepwise(S(), K().View());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nThis ranking cannot run: no ecosystem variables.\n");
    EXPECT_FALSE(o.ran);
    EXPECT_FALSE(std::filesystem::exists(S().resultFile));
  }
  {
    test_common::TempFolder folder;
    InstallFixtureS();
    K().nComm = 1;
    testing::internal::CaptureStdout();
    const RankingOutcome o = ChRankAssemblyRulesStepwise(S(), K().View());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nThis ranking cannot run: fewer than 2 communities.\n");
    EXPECT_FALSE(o.ran);
    EXPECT_FALSE(std::filesystem::exists(S().resultFile));
  }
}

}  // namespace

}  // namespace traitrank_assembly_rules_stepwise_test
