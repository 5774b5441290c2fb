// The evaluation of structures on files in a temporary folder (date line
// masked); values from tests/reference/groups_structure_evaluation.R.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "base/arrays.hpp"
#include "base/report_header.hpp"
#include "common/scripted_dialog.hpp"
#include "common/temp_folder.hpp"
#include "groups/fixtures.hpp"
#include "groups/structure_evaluation.hpp"

namespace {

using gtest_groups::FromUpper;
using test_common::TempFolder;

std::string Body(const std::string& report) {
  std::istringstream in(report);
  std::string line, out;
  int n = 0;
  while (std::getline(in, line))
    if (++n > 5) out += line + "\n";  // after the blank line, the banner and the date
  return out;
}

OwnedMatrix<double> Line(double a, double b, double c, double d) {
  return FromUpper<double>(4, {std::fabs(a - b), std::fabs(a - c), std::fabs(a - d), std::fabs(b - c),
                               std::fabs(b - d), std::fabs(c - d)});
}

struct Fixture {
  OwnedMatrix<double> e = Line(0, 1, 3, 7), x = Line(0, 2, 1, 5), y = Line(0, 1, 1, 4);
  OwnedMatrix<double> d = FromUpper<double>(4, {1, 3, 4, 5, 6, 2});
  OwnedMatrix<float> env{4, 1};
  int types[1] = {3};
  int groups[4] = {1, 1, 2, 2};
  int selection[4] = {1, 1, 1, 1};
  double** rese[3] = {nullptr, nullptr, nullptr};
  EvaluationData data;
  EvaluationSettings settings;
  EvaluationFiles files{"sPrinda.txt", "sRo.txt", "sStr.txt"};
  explicit Fixture(StructureFunction f) {
    const float v[4] = {0, 1, 3, 7};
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
    settings.sef.function = f;
  }
};

TEST(Evaluation, CongruenceReportValuesAndStructures) {
  TempFolder folder;
  Fixture fx(StructureFunction::kEnvironmentCongruence);
  fx.rese[0] = fx.x.get();
  fx.settings.saveStructures = true;
  const auto r = Evaluation(fx.settings, fx.data, fx.files, 6, 80);
  EXPECT_NEAR(r.values[0], 0.775398114535, 1e-12);
  EXPECT_EQ(Body(folder.Read("sPrinda.txt")),
            "Based on nominal resemblances.\n"
            "Structure evaluation function: 1 (congruence community/environmental resemblance)\n0.775398 \n");
  EXPECT_EQ(folder.Read("sRo.txt"), "0.775398114535 \n");
  const std::string structures = folder.Read("sStr.txt");
  EXPECT_NE(structures.find("The arrays are upper half 4 x 4 communities matrices,\n"
                            "1st array: euclidean distances environmental structure.\n"
                            "Next 1 array(s): distances community structure.\n"),
            std::string::npos);
}

TEST(Evaluation, PartialResemblancesEndWithTheGlobalLevel) {
  TempFolder folder;
  Fixture fx(StructureFunction::kEnvironmentCongruence);
  fx.rese[0] = fx.x.get();
  fx.rese[1] = fx.e.get();
  fx.data.nch = 1;
  fx.data.nlev = 2;
  fx.settings.hierarchical = true;
  fx.settings.resemblanceKind = 2;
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
    fx.data.nch = fx.data.nlev = 3;
    fx.settings.hierarchical = true;
    fx.settings.pooling = pooling;
    Evaluation(fx.settings, fx.data, fx.files, 6, 80);
    if (pooling == OtuPooling::kPolythetic) {
      EXPECT_EQ(Body(folder.Read("sPrinda.txt")),
                "Based on nominal resemblances.\n"
                "Structure evaluation function: 4 (trait redundancy in community data structure)\nLevel 1: 1 \n");
      EXPECT_EQ(folder.Read("sRo.txt"), "1 \n0.775398114535 \n0.891645140121 \n");
    } else {
      EXPECT_NE(folder.Read("sPrinda.txt").find("Level 1: 1 \nLevel 2: 0.775398 \nLevel 3: 0.948683 \n"),
                std::string::npos);
      EXPECT_EQ(folder.Read("sRo.txt"), "1 \n0.775398114535 \n0.948683298051 \n");
    }
  }
}

TEST(Evaluation, GroupDivergenceListsWrapAndPairs) {
  TempFolder folder;
  Fixture fx(StructureFunction::kGroupDivergence);
  fx.rese[0] = fx.d.get();
  const auto r = Evaluation(fx.settings, fx.data, fx.files, 6, 30);
  EXPECT_DOUBLE_EQ(r.values[0], 4.5);
  const std::string body = Body(folder.Read("sPrinda.txt"));
  // maxColsPrint 30: the counter is 27 after the first item, 31 before the second
  // (a new line, back to 23), 27 after the third, 31 before the fourth.
  const std::string wrap = "\n                     ";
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
  fx.data.groups = one;
  fx.data.nGroups = 1;
  fx.rese[0] = fx.d.get();
  Evaluation(fx.settings, fx.data, fx.files, 6, 80);
  EXPECT_NE(folder.Read("sPrinda.txt").find("(average dissimilarity)\nNA \n"), std::string::npos);
  EXPECT_EQ(folder.Read("sRo.txt"), "nan \n");
}

// The ordination SEF asks how many axes enter the distances (one of two,
// answered on the console), then correlates the distances on the chosen axes
// and on all axes with the ecosystem dissimilarity (R: cor(dist(scores), e)).
TEST(Evaluation, OrdinationCongruenceOnTheChosenAxes) {
  TempFolder folder;
  Fixture fx(StructureFunction::kOrdinationCongruence);
  fx.data.axisCounts = {2};
  fx.data.scores = {{{0, 2, 1, 5}, {1, 0, 0, 2}}};
  EvaluationResult r;
  const test_common::DialogRun run =
      test_common::Script("3\n1\n", [&] { r = Evaluation(fx.settings, fx.data, fx.files, 6, 80); });
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(test_common::Has(run.prompts, "Level 1, rank=2, dimensions:"));
  EXPECT_TRUE(test_common::Has(run.err, "Accepted input: 0 to 2"));  // 3 axes refused
  ASSERT_EQ(r.values.size(), 1u);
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
  const float cells[2][4] = {{1, 1, 0, 0}, {0, 1, 2, 3}};
  for (int t = 0; t < 2; ++t)
    for (int c = 0; c < 4; ++c) tables[0][t][c] = cells[t][c];
  fx.data.typeTables = &tables;
  const auto r = Evaluation(fx.settings, fx.data, fx.files, 6, 80);
  EXPECT_NEAR(r.values[0], 0.673021048904, 1e-6);
  EXPECT_EQ(folder.Read("sRo.txt").substr(0, 8), "0.673021");
}

}  // namespace
