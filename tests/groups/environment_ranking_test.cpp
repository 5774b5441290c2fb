// The stepwise ranking of ecosystem variables against R: values in
// tests/reference/groups_environment_ranking.R and .out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/arrays.hpp"
#include "base/recovery.hpp"
#include "base/safe_writer.hpp"
#include "common/report_values.hpp"
#include "common/temp_folder.hpp"
#include "common/failed_writes.hpp"
#include "groups/environment_ranking.hpp"
#include "groups/fixtures.hpp"

namespace groups_environment_ranking_test {

namespace {

using gtest_groups::FromUpper;
using test_common::TempFolder;

const std::string kRule(70, '-');

// Lines of the ranking file, the time stamp (the line after the title's
// closing rule) replaced.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  for (std::size_t i = 1; i + 1 < lines.size(); ++i)
    if (lines[i - 1] == "ENVIRONMENTAL VARIABLES RANKING" && lines[i] == kRule) lines[i + 1] = "<time stamp>";
  return lines;
}

std::string Joined(const std::vector<std::string>& lines, std::size_t from, std::size_t to) {
  std::string s;
  for (std::size_t i = from; i < to && i < lines.size(); ++i) s += lines[i] + "\n";
  return s;
}

// Five communities; v1 = 1..5, v2 = (2, 1, 4, 3, 6), v3 = (0, 1, 1, 3, 3),
// standardised before the Euclidean distance; the community resemblance of
// level 1 is |xi - xj| of x = (0, 1, 3, 6, 10).
struct Fixture {
  OwnedMatrix<float> env{5, 3};
  int types[3] = {1, 1, 1};
  OwnedMatrix<double> rese = FromUpper<double>(5, {1, 3, 6, 10, 2, 5, 9, 3, 7, 4});
  double** levels[1] = {nullptr};
  int groups[5] = {1, 1, 2, 2, 2};
  OwnedMatrix<float> scores{5, 2};
  float** levelScores[1] = {nullptr};
  int axes[1] = {2};
  EnvRankSettings settings;
  EnvRankData data;
  EnvRankFiles files{"sERk.txt", "sStr.txt"};

  explicit Fixture(EnvRankCriterion criterion) {
    const float v[5][3] = {{1, 2, 0}, {2, 1, 1}, {3, 4, 1}, {4, 3, 3}, {5, 6, 3}};
    const float sc[5][2] = {{-2, 1}, {-1, -1}, {0, 0}, {1, 1}, {2, -1}};
    for (int i = 0; i < 5; ++i) {
      for (int j = 0; j < 3; ++j) env[i][j] = v[i][j];
      for (int a = 0; a < 2; ++a) scores[i][a] = sc[i][a];
    }
    levels[0] = rese.get();
    levelScores[0] = scores.get();
    settings.criterion = criterion;
    settings.ecosystem.kind = EcosystemKind::kQuantitativeDifferentUnits;
    settings.session = "s";
    settings.formattedData = "sFormda.txt";
    data.ncsm = 5;
    data.nenv = 3;
    data.env = env.get();
    data.envTypes = types;
    data.envLabels = {"v1", "v2", "v3"};
    data.communityLabels = {"c1", "c2", "c3", "c4", "c5"};
    data.groupLabels = {"g1", "g2"};
    data.groups = groups;
    data.nlev = 1;
    data.rese = levels;
    data.axes = axes;
    data.scores = levelScores;
  }
};

// The report between the rank sentence and the table, by criterion.
std::string ReportFor(const std::string& criterionText, const std::string& vegetation) {
  return "The variables listed above are ordered by decreasing rank.\n\n\n"
         "CHARACTER-BASED COMMUNITY ANALYSIS                    VELDRA v.2.11.08\n" +
         kRule + "\nENVIRONMENTAL VARIABLES RANKING\n" + kRule +
         "\n<time stamp>\n"
         "Session:        s \n"
         "Formatted data: sFormda.txt \n"
         "Ranking criterion: " +
         criterionText +
         "\nEnvironmental data structure:\n"
         "   Number of variables: 3 \n"
         "   Vector transformation: 6 (centering and normalization within variables)\n"
         "   Resemblance option: Euclidean distances\n\n"
         "Vegetation data structure:\n" +
         vegetation;
}

const std::string kCommunityBlock =
    "   Data partition type: mixed\n"
    "   Fuzzy transformation: none (crisp)\n"
    "   Resemblance option: 6 (Euclidean distance)\n"
    "   Based on nominal resemblances\n";

TEST(EnvRank, CongruenceWithCommunityResemblanceWholeFile) {
  TempFolder folder;
  Fixture fx(EnvRankCriterion::kCongruenceResemblance);
  const auto result = EnvRank(fx.settings, fx.data, fx.files);
  EXPECT_EQ(result.order, (std::vector<int>{1, 2, 3}));
  const std::string expected =
      "    1\n"
      "0.883883     \t0.876403     \t0.943605     \t\n"
      "v1 \tv2 \tv3 \t\n" +
      ReportFor("2 (congruence environmental resemblance/community resemblance)", kCommunityBlock) +
      "\nSEF         \tvariable subset used:\n"
      "0.883883    \tv1 \t\n"
      "0.634981    \tv2 \t\n"
      "0.693375    \tv3 \t\n"
      "0.876403    \tv1 \tv2 \t\n"
      "0.834504    \tv1 \tv3 \t\n"
      "0.943605    \tv1 \tv2 \tv3 \t\n"
      "\n";
  const auto lines = Lines(folder.Read("sERk.txt"));
  EXPECT_EQ(Joined(lines, 0, lines.size()), expected);
  EXPECT_EQ(folder.Files(), (std::vector<std::string>{"sERk.txt"}));
}

TEST(EnvRank, StructuralRedundancyRunsBackward) {
  TempFolder folder;
  Fixture fx(EnvRankCriterion::kStructuralRedundancy);
  const auto result = EnvRank(fx.settings, fx.data, fx.files);
  EXPECT_EQ(result.order, (std::vector<int>{2, 3, 1}));
  const auto lines = Lines(folder.Read("sERk.txt"));
  EXPECT_EQ(Joined(lines, 0, 3), "    1\n0.692564     \t0.981199     \t0            \t\nv2 \tv3 \tv1 \t\n");
  // The vegetation block is empty for the backward search.
  EXPECT_EQ(Joined(lines, 3, lines.size()),
            ReportFor("1 (structural redundancy)", "") +
            "\nSEF         \tvar.out\t\tvariable subset used:\n"
            "0.923471    \tv3 \t\tv1 \tv2 \t\n"
            "0.890566    \tv2 \t\tv1 \tv3 \t\n"
            "0.981199    \tv1 \t\tv2 \tv3 \t\n"
            "0.692564    \tv3 \t\tv2 \t\n"
            "0.660397    \tv2 \t\tv3 \t\n"
            "\n");
}

TEST(EnvRank, ConvergenceOfGroupsTakesTheSmallestMean) {
  TempFolder folder;
  Fixture fx(EnvRankCriterion::kConvergenceGroups);
  const auto result = EnvRank(fx.settings, fx.data, fx.files);
  EXPECT_EQ(result.order, (std::vector<int>{3, 1, 2}));
  const auto lines = Lines(folder.Read("sERk.txt"));
  EXPECT_EQ(Joined(lines, 0, 3), "    1\n0.683243     \t1.0648       \t1.3489       \t\nv3 \tv1 \tv2 \t\n");
  EXPECT_EQ(Joined(lines, 3, lines.size()),
            ReportFor("3 (convergence community groups)",
                      kCommunityBlock +
                          "Communities:    c1\t   c2\t   c3\t   c4\t   c5\t\n"
                          "\nGroup membership:  g1\t g1\t g2\t g2\t g2\t\n") +
                "\nSEF         \tvariable subset used:\n"
                "0.790569    \tv1 \t\n0.73649     \tv2 \t\n0.683243    \tv3 \t\n"
                "1.0648      \tv3 \tv1 \t\n1.08352     \tv3 \tv2 \t\n"
                "1.3489      \tv3 \tv1 \tv2 \t\n\n");
}

TEST(EnvRank, CongruenceWithOrdinationAxes) {
  TempFolder folder;
  Fixture fx(EnvRankCriterion::kCongruenceOrdination);
  const auto result = EnvRank(fx.settings, fx.data, fx.files);
  EXPECT_EQ(result.order, (std::vector<int>{1, 3, 2}));
  const auto lines = Lines(folder.Read("sERk.txt"));
  EXPECT_EQ(Joined(lines, 0, 3), "    1\n0.905031     \t0.816888     \t0.838587     \t\nv1 \tv3 \tv2 \t\n");
  EXPECT_EQ(Joined(lines, 3, lines.size()),
            ReportFor("4 (congruence environmental resemblance/community ordination axes)",
                      "   Number of vegetation ordination components considered:\n   2\t\n" + kCommunityBlock) +
                "\nSEF         \tvariable subset used:\n"
                "0.905031    \tv1 \t\n0.454421    \tv2 \t\n0.665123    \tv3 \t\n"
                "0.781872    \tv1 \tv2 \t\n0.816888    \tv1 \tv3 \t\n"
                "0.838587    \tv1 \tv3 \tv2 \t\n\n");
}

// At ten digits the values and a long label fill their reserved fields
// without reaching the lines after the head.
TEST(EnvRank, RewrittenHeadCoversTheReservedOneExactly) {
  TempFolder folder;
  Fixture fx(EnvRankCriterion::kCongruenceResemblance);
  fx.settings.digits = 10;
  fx.data.envLabels = {"v1", "longlabel1", "v3"};
  EnvRank(fx.settings, fx.data, fx.files);
  const auto lines = Lines(folder.Read("sERk.txt"));
  ASSERT_GE(lines.size(), 4u);
  // Three fields of 17 characters (ten digits and an exponent of three
  // would take 17) and a tab; the values are those of R to the precision of
  // the single-precision working copy.
  ASSERT_EQ(lines[1].size(), 3u * 18u);
  const double expected[3] = {0.8838834765, 0.8764032669, 0.943605353};
  for (int f = 0; f < 3; ++f) {
    const std::string field = lines[1].substr(18 * f, 18);
    EXPECT_EQ(field.back(), '\t');
    EXPECT_EQ(field.find_last_not_of(' ', 16), field.find(' ') - 1) << field;  // value, then blanks only
    EXPECT_NEAR(std::stod(field), expected[f], 1e-6);
  }
  EXPECT_EQ(lines[2], "v1        \tlonglabel1\tv3        \t");
  EXPECT_EQ(lines[3], "The variables listed above are ordered by decreasing rank.");
  EXPECT_NE(Joined(lines, 3, lines.size()).find("\nSEF             \tvariable subset used:\n0.88388"),
            std::string::npos);
  // The whole file with R's values to ten digits (groups_environment_ranking.R),
  // the working copy's single precision allowed for (the field widths are
  // those checked above).
  test_common::ExpectSameTextUpTo(
      Joined(lines, 0, lines.size()),
      "    1\n0.8838834765     \t0.8764032669     \t0.943605353      \t\nv1        \tlonglabel1\tv3        \t\n" +
          ReportFor("2 (congruence environmental resemblance/community resemblance)", kCommunityBlock) +
          "\nSEF             \tvariable subset used:\n"
          "0.8838834765    \tv1 \t\n"
          "0.6349812749    \tlonglabel1\t\n"
          "0.6933752453    \tv3 \t\n"
          "0.8764032669    \tv1 \tlonglabel1\t\n"
          "0.8345043701    \tv1 \tv3 \t\n"
          "0.943605353     \tv1 \tlonglabel1\tv3 \t\n"
          "\n",
      1e-7, true);
}

// Values that cannot be computed never become a best: a constant variable
// gives no correlation, and with a single community group nothing lies
// between groups. The step keeps its order and its head value is "nan".
TEST(EnvRank, NotComputableCandidatesPrintNA) {
  {
    TempFolder folder;
    Fixture fx(EnvRankCriterion::kCongruenceResemblance);
    for (int i = 0; i < 5; ++i) fx.env[i][0] = 7;  // v1 constant
    const auto result = EnvRank(fx.settings, fx.data, fx.files);
    const auto lines = Lines(folder.Read("sERk.txt"));
    const std::string text = Joined(lines, 0, lines.size());
    EXPECT_NE(text.find("NA          \tv1 \t\n0.634981    \tv2 \t\n"), std::string::npos) << text;
    EXPECT_EQ(result.order[0], 3);  // v3 (0.693375) beats v2
  }
  {
    TempFolder folder;
    Fixture fx(EnvRankCriterion::kConvergenceGroups);
    for (int& g : fx.groups) g = 1;
    fx.data.groupLabels = {"g1"};
    const auto result = EnvRank(fx.settings, fx.data, fx.files);
    EXPECT_EQ(result.order, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(std::isnan(result.best[0]));
    const auto lines = Lines(folder.Read("sERk.txt"));
    EXPECT_EQ(lines[1], "nan          \tnan          \tnan          \t");
    EXPECT_NE(Joined(lines, 0, lines.size()).find("\nNA          \tv1 \t\nNA          \tv2 \t\n"), std::string::npos);
  }
}

// Two communities: the single pair ratio 1 - |a - b| / max(a, b), NA when
// both values are 0.
TEST(EnvRank, TwoCommunitiesUseTheSinglePair) {
  TempFolder folder;
  Fixture fx(EnvRankCriterion::kCongruenceResemblance);
  fx.data.ncsm = 2;  // rows c1, c2: v1 (1, 2), v2 (2, 1), v3 (0, 1); resemblance 1
  // Each standardised variable puts the two communities sqrt(2) apart.
  auto result = EnvRank(fx.settings, fx.data, fx.files);
  EXPECT_EQ(result.order, (std::vector<int>{1, 2, 3}));  // ties: the first tried stays
  auto lines = Lines(folder.Read("sERk.txt"));
  EXPECT_EQ(lines[1], "0.707107     \t0.5          \t0.408248     \t");
  fx.rese[0][1] = fx.rese[1][0] = 0;
  fx.env[1][0] = 1;  // v1 equal in both: max(a, b) = 0
  result = EnvRank(fx.settings, fx.data, fx.files);
  lines = Lines(folder.Read("sERk.txt"));
  const std::string text = Joined(lines, 0, lines.size());
  EXPECT_NE(text.find("\nNA          \tv1 \t\n0           \tv2 \t\n"), std::string::npos) << text;
  EXPECT_EQ(result.order[0], 2);
}

TEST(EnvRank, RefusesBeforeAnyFileOpens) {
  TempFolder folder;
  EXPECT_THROW(EnvRankCriterionOf(5), std::invalid_argument);
  EXPECT_THROW(EnvRankCriterionOf(0), std::invalid_argument);
  EXPECT_EQ(EnvRankCriterionOf(3), EnvRankCriterion::kConvergenceGroups);
  {
    Fixture fx(EnvRankCriterion::kConvergenceGroups);
    fx.groups[4] = 3;  // no label for group 3
    EXPECT_THROW(EnvRank(fx.settings, fx.data, fx.files), std::invalid_argument);
  }
  {
    Fixture fx(EnvRankCriterion::kCongruenceResemblance);
    fx.data.envLabels.pop_back();
    EXPECT_THROW(EnvRank(fx.settings, fx.data, fx.files), std::invalid_argument);
  }
  {
    Fixture fx(EnvRankCriterion::kCongruenceOrdination);
    fx.data.axes = nullptr;
    EXPECT_THROW(EnvRank(fx.settings, fx.data, fx.files), std::invalid_argument);
  }
  EXPECT_TRUE(folder.Files().empty());
}

TEST(EnvRank, FileThatCannotBeOpenedIsCodeFour) {
  TempFolder folder;
  Fixture fx(EnvRankCriterion::kCongruenceResemblance);
  fx.files.ranking = "missing/sERk.txt";
  try {
    EnvRank(fx.settings, fx.data, fx.files);
    FAIL() << "no recovery code";
  } catch (const RecoveryError& e) {
    EXPECT_EQ(e.code(), kRecoverFailToOpen);
  }
}

// A ranking that fails leaves both old files whole: a structures file that
// cannot be written (a folder in its place) ends with code 4 after the
// ranking file was begun, a failed write (a full device) with code 3.
TEST(EnvRank, FailedRunsLeaveEveryOldFileWhole) {
  const std::vector<std::string> names{"sERk.txt", "sStr.txt"};
  for (const char* blocked : {"sStr.txt", ""}) {
    TempFolder folder;
    test_common::WriteOldFiles(names);
    Fixture fx(EnvRankCriterion::kCongruenceResemblance);
    fx.settings.saveStructures = true;
    const int code = test_common::RecoveryCodeOfFailure(blocked, [&] { EnvRank(fx.settings, fx.data, fx.files); });
    EXPECT_EQ(code, *blocked ? kRecoverFailToOpen : kRecoverFailToPrint) << blocked;
    test_common::ExpectOldFilesWhole(names, blocked, blocked);
    EXPECT_EQ(folder.Files(), names) << blocked;
  }
}

TEST(EnvRankLoops, PredicatesByDirection) {
  const auto back = EnvRankCriterion::kStructuralRedundancy, fwd = EnvRankCriterion::kCongruenceOrdination;
  EXPECT_TRUE(test_ek(back, 1, 3));
  EXPECT_FALSE(test_ek(back, 0, 3));
  EXPECT_TRUE(test_ek(fwd, 2, 3));
  EXPECT_FALSE(test_ek(fwd, 3, 3));
  EXPECT_TRUE(test_em(back, 0, 3));
  EXPECT_FALSE(test_em(back, -1, 3));
  EXPECT_FALSE(test_em(fwd, 3, 3));
  EXPECT_EQ(incr_em(back, 2), 1);
  EXPECT_EQ(incr_ek(fwd, 2), 3);
  EXPECT_EQ(incr_ev(back, 2), 3);
  EXPECT_EQ(incr_ev(fwd, 2), 1);
}

}  // namespace

namespace {

// Correlations between communities are turned into squared distances
// 2 (1 - r) in place before the search, and with the matrices saved the
// structures file receives that level and then one matrix per candidate.
TEST(EnvRank, CorrelationsBecomeSquaredDistancesAndAreSaved) {
  TempFolder folder;
  Fixture fx(EnvRankCriterion::kCongruenceResemblance);
  fx.settings.reseOpt = CommunityResemblanceOption::kCorrelation;
  fx.settings.saveStructures = true;
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) fx.rese[i][j] = i == j ? 1 : 1 - fx.rese[i][j] / 20;
  EnvRank(fx.settings, fx.data, fx.files);
  EXPECT_DOUBLE_EQ(fx.rese[0][4], 2 * (10.0 / 20));
  EXPECT_DOUBLE_EQ(fx.rese[4][0], 2 * (10.0 / 20));
  EXPECT_DOUBLE_EQ(fx.rese[2][2], 0);
  // r(2(1 - r), d) is the correlation with d itself: the values stand.
  const std::string ranking = folder.Read("sERk.txt");
  EXPECT_NE(ranking.find("0.883883    \tv1 \t\n0.634981    \tv2 \t\n"), std::string::npos);
  const std::string structures = folder.Read("sStr.txt");
  EXPECT_FALSE(structures.empty());
  EXPECT_EQ(structures.find("1.8"), std::string::npos);  // no correlation left unconverted
}

}  // namespace

namespace {

// A missing value leaves its variable out of the pairs it touches; it is
// never taken as the number -999.
TEST(EnvRank, MissingValuesLeaveTheirPairs) {
  TempFolder folder;
  Fixture fx(EnvRankCriterion::kCongruenceResemblance);
  fx.settings.ecosystem.kind = EcosystemKind::kQuantitativeSameUnits;
  fx.env[4][1] = -999;
  EnvRank(fx.settings, fx.data, fx.files);
  const std::string text = folder.Read("sERk.txt");
  EXPECT_NE(text.find("0.883883    \tv1 \t\n-0.636396   \tv2 \t\n"), std::string::npos) << text;
  EXPECT_NE(text.find("0.559066    \tv1 \tv2 \t\n"), std::string::npos) << text;
}

}  // namespace

}  // namespace groups_environment_ranking_test
