// The evaluation of structures on files in a temporary folder (date line
// masked); values from tests/reference/groups_structure_evaluation.R.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/arrays.hpp"
#include "base/option_text.hpp"
#include "base/recovery.hpp"
#include "base/report_header.hpp"
#include "base/safe_writer.hpp"
#include "common/scripted_dialog.hpp"
#include "common/temp_folder.hpp"
#include "common/failed_writes.hpp"
#include "groups/fixtures.hpp"
#include "groups/structure_evaluation.hpp"

namespace groups_evaluation_test {

namespace {

using gtest_groups::FromUpper;
using test_common::TempFolder;

// Returns the report from its sixth line on, each line ending in a newline again, so a last line
// without one gains it. Whatever changes in the first five lines (the date among them) never
// reaches the comparison. A report of five lines or fewer gives an empty string.
std::string Body(const std::string& report) {
  std::istringstream in(report);
  std::string line, out;
  int n = 0;
  while (std::getline(in, line))
    if (++n > 5) out += line + "\n";  // after the blank line, the banner and the date
  return out;
}

// Distances between four points on a line, taken two at a time as absolute differences in
// FromUpper order. For example, Line(0, 1, 3, 7) gives d12 = 1, d13 = 3, d14 = 7, d23 = 2, d24 =
// 6, d34 = 4.
OwnedMatrix<double> Line(double a, double b, double c, double d) {
  return FromUpper<double>(4, {std::fabs(a - b), std::fabs(a - c), std::fabs(a - d), std::fabs(b - c),
                               std::fabs(b - d), std::fabs(c - d)});
}

// Four communities with one environmental variable 0, 1, 3, 7, in groups A A B B, all selected.
// data stores raw pointers into this object's own members, so the fixture must outlive every
// Evaluation call that uses it.
struct Fixture {
  // e has the same points as the environmental variable. x and y place the four communities
  // differently, so their congruence with the environment is below 1.
  OwnedMatrix<double> e = Line(0, 1, 3, 7), x = Line(0, 2, 1, 5), y = Line(0, 1, 1, 4);
  // d12 = 1, d13 = 3, d14 = 4, d23 = 5, d24 = 6, d34 = 2. The pairs between groups A {1, 2} and B
  // {3, 4} are 3, 4, 5 and 6.
  OwnedMatrix<double> d = FromUpper<double>(4, {1, 3, 4, 5, 6, 2});
  OwnedMatrix<float> env{4, 1};
  int types[1] = {3};
  int groups[4] = {1, 1, 2, 2};
  int selection[4] = {1, 1, 1, 1};
  // One slot per hierarchical level; each test fills only the levels it asks for with nlev, and
  // the rest stay null.
  double** rese[3] = {nullptr, nullptr, nullptr};
  EvaluationData data;
  EvaluationSettings settings;
  // The report, values (Ro) and structures file names, in the order the tests read them.
  EvaluationFiles files{"sPrinda.txt", "sRo.txt", "sStr.txt"};
  explicit Fixture(StructureFunction f) {
    const float v[4] = {0, 1, 3, 7};
    // The same values as e, so the environmental distances equal e exactly.
    for (int i = 0; i < 4; ++i) env[i][0] = v[i];
    data.ncsm = 4;
    data.nenv = 1;
    data.env = env.get();
    data.envTypes = types;
    data.rese = rese;
    data.nGroups = 2;
    data.groups = groups;
    data.selection = selection;
    data.communityLabels = {"c1", "c2", "c3", "c4"};
    data.groupLabels = {"A", "B"};
    // Only the function is set here; each test sets the other settings it needs before calling
    // Evaluation.
    settings.sef.function = f;
  }
};

TEST(Evaluation, CongruenceReportValuesAndStructures) {
  TempFolder folder;
  Fixture fx(StructureFunction::kEnvironmentCongruence);
  fx.rese[0] = fx.x.get();
  fx.settings.saveStructures = true;
  // The last argument is the column count at which the report's lists wrap (see the divergence
  // test).
  const auto r = Evaluation(fx.settings, fx.data, fx.files, 6, 80);
  // This is the Pearson correlation of x's six distances with the environmental distances 1, 3, 7,
  // 2, 6, 4.
  EXPECT_NEAR(r.values[0], 0.775398114535, 1e-12);
  EXPECT_EQ(Body(folder.Read("sPrinda.txt")),
            "Based on nominal resemblances.\n"
            "Structure evaluation function: 1 (congruence community/environmental resemblance)\n0.775398 \n");
  // The values file carries twelve significant digits, while the report carries six.
  EXPECT_EQ(folder.Read("sRo.txt"), "0.775398114535 \n");
  const std::string structures = folder.Read("sStr.txt");
  // Only the heading of the structures file is checked, not the arrays after it.
  EXPECT_NE(structures.find("The arrays are upper half 4 x 4 communities matrices,\n"
                            "1st array: euclidean distances environmental structure.\n"
                            "Next 1 array(s): distances community structure.\n"),
            std::string::npos);
}

// One -999 in E: the environmental distances skip it, as the ranking of the
// variables does (tests/reference/groups_sef_missing_environment.py, the
// pairs without community 3 being the plain Euclidean distances).
TEST(Evaluation, CongruenceSkipsAMissingEnvironmentalValue) {
  TempFolder folder;
  Fixture fx(StructureFunction::kEnvironmentCongruence);
  gtest_groups::MissingEnvironmentCase c;
  // Fill sets five communities and their groups, but not the labels, so five labels follow.
  // groupLabels stay A, B, which the case's groups {1, 1, 2, 2, 2} use.
  c.Fill(fx.data, fx.rese);
  fx.data.communityLabels = {"c1", "c2", "c3", "c4", "c5"};
  fx.settings.saveStructures = true;
  const auto result = Evaluation(fx.settings, fx.data, fx.files, 6, 80);
  EXPECT_NEAR(result.values[0], c.kCongruence, 1e-9);
  // These are the first four rows of the environmental array, each upper half row padded with
  // blanks below the diagonal. Pairs with community 3 use variable 1 alone: d13 = |0 - 3| = 3, d34
  // = |3 - 7| = 4. Other pairs use both variables: d12 = sqrt(1 + 4) = 2.23607, d45 = sqrt(9 + 16)
  // = 5.
  const std::string head =
      "      0\t2.23607\t      3\t7.07107\t6.40312\t\n"
      "       \t      0\t      2\t6.08276\t4.24264\t\n"
      "       \t       \t      0\t      4\t      1\t\n"
      "       \t       \t       \t      0\t      5\t\n";
  EXPECT_EQ(folder.Read("sStr.txt").substr(0, head.size()), head);
}

// An evaluation that fails leaves every old file whole: its values (Ro) or
// structures file that cannot be written (a folder in its place) ends with
// code 4, a failed write (a full device) with code 3.
TEST(Evaluation, FailedRunsLeaveEveryOldFileWhole) {
  const std::vector<std::string> names{"sPrinda.txt", "sRo.txt", "sStr.txt"};
  // Each name in turn is the file that cannot be opened. The empty name blocks none and makes a
  // write fail instead.
  for (const char* blocked : {"sRo.txt", "sStr.txt", "sPrinda.txt", ""}) {
    TempFolder folder;
    // Puts the old versions of all three files in place before the run, so the check at the end
    // can see that none was cut short or replaced.
    test_common::WriteOldFiles(names);
    Fixture fx(StructureFunction::kEnvironmentCongruence);
    fx.rese[0] = fx.x.get();
    fx.settings.saveStructures = true;
    const int code =
        test_common::RecoveryCodeOfFailure(blocked, [&] { Evaluation(fx.settings, fx.data, fx.files, 6, 80); });
    // Expects code 4 for a file that could not be opened, and code 3 for the failed write.
    EXPECT_EQ(code, *blocked ? kRecoverFailToOpen : kRecoverFailToPrint) << blocked;
    test_common::ExpectOldFilesWhole(names, blocked, blocked);
    // Exactly the three old files are left, with nothing else beside them.
    EXPECT_EQ(folder.Files(), names) << blocked;
  }
}

TEST(Evaluation, PartialResemblancesEndWithTheGlobalLevel) {
  TempFolder folder;
  Fixture fx(StructureFunction::kEnvironmentCongruence);
  fx.rese[0] = fx.x.get();
  // The second level is e, built from the same points as the variable, which the expected global
  // value of 1 reflects.
  fx.rese[1] = fx.e.get();
  fx.data.nch = 1;
  fx.data.nlev = 2;
  fx.settings.hierarchical = true;
  fx.settings.resemblanceKind = ResemblanceType::kPartial;
  // With partial resemblances the report lists each level and then a Global line, and the values
  // file gets the same values one per line.
  Evaluation(fx.settings, fx.data, fx.files, 6, 80);
  EXPECT_EQ(Body(folder.Read("sPrinda.txt")),
            "Based on partial resemblances.\n"
            "Structure evaluation function: 1 (congruence community/environmental resemblance)\n"
            "Level 1: 0.775398 \nGlobal: 1\n");
  EXPECT_EQ(folder.Read("sRo.txt"), "0.775398114535 \n1 \n");
}

TEST(Evaluation, RedundancyAgainstLevelOneOrTheLevelAbove) {
  for (auto pooling : {OtuPooling::kPolythetic, OtuPooling::kMonothetic}) {
    TempFolder folder;
    Fixture fx(StructureFunction::kTraitRedundancy);
    fx.rese[0] = fx.e.get();
    fx.rese[1] = fx.x.get();
    fx.rese[2] = fx.y.get();
    // Three levels: e, x, y. Level 1 compared with itself gives 1.
    fx.data.nch = fx.data.nlev = 3;
    fx.settings.hierarchical = true;
    fx.settings.pooling = pooling;
    Evaluation(fx.settings, fx.data, fx.files, 6, 80);
    if (pooling == OtuPooling::kPolythetic) {
      EXPECT_EQ(Body(folder.Read("sPrinda.txt")),
                "Based on nominal resemblances.\n"
                "Structure evaluation function: 4 (trait redundancy in community data structure)\nLevel 1: 1 \n");
      // Polythetic pooling compares each level with level 1. Level 2 (x against e) gives 0.775398;
      // level 3 (y against e) gives 0.891645.
      EXPECT_EQ(folder.Read("sRo.txt"), "1 \n0.775398114535 \n0.891645140121 \n");
    } else {
      EXPECT_NE(folder.Read("sPrinda.txt").find("Level 1: 1 \nLevel 2: 0.775398 \nLevel 3: 0.948683 \n"),
                std::string::npos);
      // Monothetic pooling compares each level with the level above. y against x: six deviation
      // products summing to 12, over sqrt(13.333 * 12), gives 0.948683.
      EXPECT_EQ(folder.Read("sRo.txt"), "1 \n0.775398114535 \n0.948683298051 \n");
    }
  }
}

TEST(Evaluation, GroupDivergenceListsWrapAndPairs) {
  TempFolder folder;
  Fixture fx(StructureFunction::kGroupDivergence);
  fx.rese[0] = fx.d.get();
  const auto r = Evaluation(fx.settings, fx.data, fx.files, 6, 30);
  // The average of the between-group dissimilarities (3 + 4 + 5 + 6) / 4 = 4.5.
  EXPECT_DOUBLE_EQ(r.values[0], 4.5);
  const std::string body = Body(folder.Read("sPrinda.txt"));
  // maxColsPrint 30: the counter is 27 after the first item, 31 before the second
  // (a new line, back to 23), 27 after the third, 31 before the fourth.
  const std::string wrap = "\n                     ";
  // rfind(..., 0) == 0 checks only that the body begins with this text; the listed pairwise
  // comparisons after it are not compared.
  EXPECT_EQ(body.rfind("Based on nominal resemblances.\n"
                       "Structure evaluation function: 3 (divergence community groups)\n"
                       "     Communities:          c1    " + wrap + "c2    c3    " + wrap + "c4    \n"
                       "     Communities selected: 1   " + wrap + "1   1   " + wrap + "1   \n"
                       "     Group membership: A   " + wrap + "A   B   " + wrap + "B   \n"
                       "Group dissimilarity computation method: 1 (average dissimilarity)\n4.5 \n"
                       "\nAll pairwise group comparisons:\nLevel 1:\n", 0),
            0u);
  EXPECT_EQ(folder.Read("sRo.txt"), "4.5 \n");
}

TEST(Evaluation, OneGroupIsNotComputable) {
  TempFolder folder;
  Fixture fx(StructureFunction::kGroupDivergence);
  int one[4] = {1, 1, 1, 1};
  // All four communities in one group leave no pair between groups.
  fx.data.groups = one;
  fx.data.nGroups = 1;
  fx.rese[0] = fx.d.get();
  Evaluation(fx.settings, fx.data, fx.files, 6, 80);
  EXPECT_NE(folder.Read("sPrinda.txt").find("(average dissimilarity)\nNA \n"), std::string::npos);
  // The undefined value appears as NA in the report but as nan in the values file.
  EXPECT_EQ(folder.Read("sRo.txt"), "nan \n");
}

// The ordination SEF asks how many axes enter the distances (one of two,
// answered on the console), then correlates the distances on the chosen axes
// and on all axes with the ecosystem dissimilarity (R: cor(dist(scores), e)).
TEST(Evaluation, OrdinationCongruenceOnTheChosenAxes) {
  TempFolder folder;
  Fixture fx(StructureFunction::kOrdinationCongruence);
  fx.data.axisCounts = {2};
  // The first index is the level, then the axis; each axis holds one score per community. Axis 1
  // (0, 2, 1, 5) has the same distances as x.
  fx.data.scores = {{{0, 2, 1, 5}, {1, 0, 0, 2}}};
  EvaluationResult r;
  const test_common::DialogRun run =
      test_common::Script("3\n1\n", [&] { r = Evaluation(fx.settings, fx.data, fx.files, 6, 80); });
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(test_common::Has(run.prompts, "Level 1, rank=2, dimensions:"));
  EXPECT_TRUE(test_common::Has(run.err, "Accepted input: 0 to 2"));  // 3 axes refused
  ASSERT_EQ(r.values.size(), 1u);
  // One axis gives the distances of x, hence the same congruence as the first test. All axes
  // together give 0.791389, which appears only in the report.
  EXPECT_NEAR(r.values[0], 0.775398114535, 1e-12);
  EXPECT_EQ(Body(folder.Read("sPrinda.txt")),
            "Based on nominal resemblances.\n"
            "Structure evaluation function: 2 (congruence community ordination axes/environmental resemblance)\n"
            "Level 1 (1 axes): 0.775398\n"
            "\nCongruence of all community ordination axes/environmental resemblance:\n"
            "Level 1 (2 axes): 0.791389\n");
  EXPECT_EQ(folder.Read("sRo.txt"), "0.775398114535 \n");
}

TEST(Evaluation, SharpnessKeepsTheTypeCounts) {
  TempFolder folder;
  Fixture fx(StructureFunction::kSharpness);
  std::vector<OwnedMatrix<float>> tables;
  tables.emplace_back(2, 4);
  // Two rows, each marking two of the four communities with 1. The count kept for the level's
  // table is 2.
  tables[0][0][0] = tables[0][0][1] = 1;
  tables[0][1][2] = tables[0][1][3] = 1;
  fx.data.typeTables = &tables;
  const auto r = Evaluation(fx.settings, fx.data, fx.files, 6, 80);
  ASSERT_EQ(r.typeCounts.size(), 1u);
  EXPECT_EQ(r.typeCounts[0], 2);
  const std::string body = Body(folder.Read("sPrinda.txt"));
  EXPECT_EQ(body.rfind("Structure evaluation function: 6 (sharpness of information structure)\n", 0), 0u);
}

// The sharpness is the coherence coefficient of the level's table
// (tests/reference/groups_sharpness.py).
TEST(Evaluation, SharpnessIsTheCoherenceOfTheTable) {
  TempFolder folder;
  Fixture fx(StructureFunction::kSharpness);
  std::vector<OwnedMatrix<float>> tables;
  tables.emplace_back(2, 4);
  // Unequal counts across the two rows, unlike the 0/1 table of the test above.
  const float cells[2][4] = {{1, 1, 0, 0}, {0, 1, 2, 3}};
  for (int t = 0; t < 2; ++t)
    for (int c = 0; c < 4; ++c) tables[0][t][c] = cells[t][c];
  fx.data.typeTables = &tables;
  const auto r = Evaluation(fx.settings, fx.data, fx.files, 6, 80);
  EXPECT_NEAR(r.values[0], 0.673021048904, 1e-6);
  // Only the first eight characters are compared, in line with the 1e-6 tolerance.
  EXPECT_EQ(folder.Read("sRo.txt").substr(0, 8), "0.673021");
}

}  // namespace

namespace {

// The correlations of the two axes above with v1 = 0, 1, 3, 7 and
// v2 = 2, 0, 1, 1 (R: cor(env, scores)), in a hierarchy of two levels whose
// second level has its axes in the opposite order; no values file.
TEST(Evaluation, OrdinationAxesAgainstTheVariables) {
  TempFolder folder;
  Fixture fx(StructureFunction::kOrdinationVariables);
  // Replaces the fixture's one-variable table with two variables. data.env must point at this
  // local matrix until the Evaluation call returns.
  OwnedMatrix<float> env(4, 2);
  const float v[4][2] = {{0, 2}, {1, 0}, {3, 1}, {7, 1}};
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 2; ++k) env[i][k] = v[i][k];
  fx.data.env = env.get();
  fx.data.nenv = 2;
  fx.data.envLabels = {"v1", "v2"};
  fx.data.nch = fx.data.nlev = 2;
  fx.settings.hierarchical = true;
  fx.data.axisCounts = {2, 2};
  // Level 2 holds the two axes of level 1 in swapped order, so its table shows the same
  // coefficients with the columns exchanged.
  fx.data.scores = {{{0, 2, 1, 5}, {1, 0, 0, 2}}, {{1, 0, 0, 2}, {0, 2, 1, 5}}};
  Evaluation(fx.settings, fx.data, fx.files, 6, 80);
  const std::string table1 =
      "Variable\t   Axis 1\t   Axis 2\t\n"
      "      v1\t 0.897201\t  0.64667\t\n"
      "      v2\t-0.377964\t 0.426401\t\n\n";
  const std::string table2 =
      "Variable\t   Axis 1\t   Axis 2\t\n"
      "      v1\t  0.64667\t 0.897201\t\n"
      "      v2\t 0.426401\t-0.377964\t\n\n";
  const std::string top1 = "Axis 1:\nv1:0.897201\tv2:-0.377964\t\n";
  const std::string top2 = "Axis 2:\nv1:0.64667\tv2:0.426401\t\n";
  const std::string heading = "Variables with the highest correlation coeficients:\n";
  EXPECT_EQ(Body(folder.Read("sPrinda.txt")),
            "Based on nominal resemblances.\n"
            "Structure evaluation function: 5 (correlation community ordination axes/environmental variables)\n"
            "Hierarchical level: 1\n" + table1 + heading + top1 + top2 +
            "Hierarchical level: 2\n" + table2 + heading + "Axis 1:\nv1:0.64667\tv2:0.426401\t\n" +
            "Axis 2:\nv1:0.897201\tv2:-0.377964\t\n");
  // This function writes no values or structures file, only the report.
  EXPECT_EQ(folder.Files(), std::vector<std::string>{"sPrinda.txt"});
}

}  // namespace

namespace {

std::string MaskedTimes(const std::string& text) {
  // Matches a date line of the form weekday, month, day (space padded), hh:mm:ss and year, then
  // newline. It is replaced so that the clustering headers compare equal on any clock.
  static const std::regex stamp(R"([A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\d \d\d:\d\d:\d\d \d{4}\n)");
  return std::regex_replace(text, stamp, "<time>\n");
}

// Six communities in groups A A B B A C; within A (c1, c2, c5) d12 = 1,
// d15 = 4, d25 = 3, within B d34 = 2, every other pair 9. Complete linkage of
// each group (R: hclust heights 1, 4 and cutree 1 1 2; height 2); group C has
// one community and no cluster analysis; no values file.
TEST(Evaluation, GroupHomogeneityClustersEachGroup) {
  TempFolder folder;
  Fixture fx(StructureFunction::kGroupHomogeneity);
  OwnedMatrix<double> d =
      FromUpper<double>(6, {1, 9, 9, 4, 9, /* c2 */ 9, 9, 3, 9, /* c3 */ 2, 9, 9, /* c4 */ 9, 9, /* c5 */ 9});
  int groups[6] = {1, 1, 2, 2, 1, 3};
  // Level 1 is never clustered here; clusterLevel picks rese[1].
  fx.rese[0] = fx.x.get();
  fx.rese[1] = d.get();
  fx.data.nch = fx.data.nlev = 2;
  fx.data.ncsm = 6;
  fx.data.groups = groups;
  fx.data.nGroups = 3;
  fx.data.groupLabels = {"A", "B", "C"};
  fx.data.communityLabels = {"c1", "c2", "c3", "c4", "c5", "c6"};
  // Level 2 is the matrix d above; a level beyond nlev throws (see the end of the test).
  fx.settings.clusterLevel = 2;
  fx.settings.clustering.reseOpt = CommunityResemblanceOption::kEuclidean;
  // The evaluation always takes complete linkage.
  fx.settings.clustering.report.method = ClusteringMethod::kSumOfSquares;
  fx.settings.clustering.writeRecordFile = true;
  // A record file is asked for, yet the last checks show none is written.
  fx.settings.clustering.recordFile = "s.RCl";
  // The count of dendrograms printed to stdout, 3, matches the three groups, including C, which is
  // never clustered.
  testing::internal::CaptureStdout();
  Evaluation(fx.settings, fx.data, fx.files, 6, 80);
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\n\nThe 3 dendrograms showed on screen correspond to the groups in the same order as given in file "
            "sPrinda.txt\n");
  const std::string rule(lineL);
  // The header repeated for each clustered group, with the date line already masked.
  const std::string cluster = std::string("\n") + rule + "\nCLUSTER ANALYSIS\n" + rule +
                              "\n<time>\nObjects: communities\nBased on nominal resemblances.\nResemblance option: " +
                              OptionText(rese_optInfo, 5) + "\nClustering method: " + OptionText(clusMethInfo, 2) +
                              "\nFusion directory:\nStep \tResemblance  \tObjects in group\n";
  const std::string note =
      "\nThe dendrogram places the objects from the bottom up as ordered in the last clustering step.\n"
      "\nGroup partitions at each clustering level (cl):\nObjects:                 \t";
  // Group A's partitions follow the dendrogram order c1, c2, c5. Cutting at 2 groups keeps {c1,
  // c2} apart from c5.
  EXPECT_EQ(MaskedTimes(Body(folder.Read("sPrinda.txt"))),
            "Based on nominal resemblances.\n"
            "Structure evaluation function: 7 (group homogeneity)\n"
            "     Communities:          c1    c2    c3    c4    c5    c6    \n"
            "     Group membership: A   A   B   B   A   C   \n" +
                rule + "\nGROUP HOMOGENEITY:\nindicated by cluster analysis (complete linkage) of 3 groups\n" + rule +
                "\n\n" + rule + "\nGroup A:" + cluster +
                "1    \t1            \tc1 \tc2 \t\n"
                "2    \t4            \tc1 \tc2 \tc5 \t\n" +
                note + "c1\tc2\tc5\t\n2 groups (cl = 1):     \t1\t1\t2\t\n3 groups (cl = 0):     \t1\t2\t3\t\n" + rule +
                "\nGroup B:" + cluster + "1    \t2            \tc3 \tc4 \t\n" + note +
                "c3\tc4\t\n2 groups (cl = 0):     \t1\t2\t\n" + rule + "\nGroup C:\n");
  const std::string report = folder.Read("sPrinda.txt");
  // The last 9 characters are the final group heading, with no newline after it.
  EXPECT_EQ(report.substr(report.size() - 9), "\nGroup C:");  // the report ends without a newline
  EXPECT_EQ(folder.Files(), std::vector<std::string>{"sPrinda.txt"});  // neither values nor records
  // Clustering within groups leaves the caller's level 2 matrix unchanged.
  EXPECT_DOUBLE_EQ(d[0][1], 1);  // the session's matrix is not the clustering's work space

  fx.settings.clusterLevel = 3;
  // Level 3 exceeds nlev = 2.
  EXPECT_THROW(Evaluation(fx.settings, fx.data, fx.files, 6, 80), std::invalid_argument);
}

}  // namespace

}  // namespace groups_evaluation_test
