// The session's entry points of the randomization tests, run as their
// handlers would on tests/fixtures/session_files/coded.txt (loaded with
// OpenFormda_OLD) in a temporary folder. No menu letter reaches them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "session/formatted_data.hpp"
#include "session/globals.hpp"
#include "session/session_files_helpers.hpp"
#include "ui/randomization_inputs.hpp"

namespace ui_randomization_inputs_test {

namespace {

class RandomizationInputs : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.Write("CFormda.txt", session_test::Fixture("coded.txt"));
    SetSessionName("C");
    volumeName.clear();
    whichFormda = "CFormda.txt";
    OpenFormda_OLD(1);
    whichPrinda = sessionName + prindaExt;
    whichProbN = sessionName + "PrN.txt";
    whichProbRo = sessionName + "PRo.txt";
    whichRo = sessionName + "Ro.txt";
    whichHier = sessionName + hierExt;
    isHierarchical = 0;
    for (int t = 0; t < nch; ++t) nchor[t] = t + 1;  // as SettingsHierarchy leaves it
    nlev = nch;
    rese = OwnedArray3<double>(nlev, ncsm, ncsm);
    niter = 1;
    seedOpt = 2;
    rseed = 3;
    adjacentRelOpt = 1;
    SMWSize = 1;
    doDistrib = 0;
    doMeanStOpt = 0;
    saveRndData = 'n';
    empir_opt = 4;
    rese_opt = 6;
  }
  session_test::SessionFolder folder_;
  session_test::StoppedClock clock_;
};

// The observed data alone: every probability is 1; the squared distances
// between the communities' OTU tables (c1 and c2: 1 + 9 + 16 + 4) above the
// diagonal.
TEST_F(RandomizationInputs, ResemblanceTestFillsTheSessionMatrix) {
  ASSERT_EQ(ncsm, 4);
  Randomization();
  EXPECT_DOUBLE_EQ(rese[0][0][1], 30);
  for (int i = 0; i < ncsm; ++i)
    for (int j = i + 1; j < ncsm; ++j) EXPECT_EQ(rese[0][j][i], 1.0) << i << " " << j;
  EXPECT_EQ(rseed, 3u);
  EXPECT_NE(folder_.Read("CPrinda.txt").find("Reference set option: 4 (random community location hypothesis)\n"),
            std::string::npos);
  EXPECT_EQ(folder_.Read("CPrN.txt").substr(0, 4), "0\n1\n");
}

// Saved random data: the observed type table of the session's one level
// ("\nContingency table: \n" without a hierarchy) goes to the random-data
// file with the tables of the types.
TEST_F(RandomizationInputs, RandomDataFileHoldsTheTypeTables) {
  saveRndData = 'y';
  whichRndData = sessionName + "RDa.txt";
  Randomization();
  const std::string data = folder_.Read("CRDa.txt");
  EXPECT_NE(data.find("\nContingency table: \nPFT\t"), std::string::npos) << data;
}

// The SEF test of the divergence of the session's groups on the resemblances
// held in rese: its probability file has one line per level in use.
TEST_F(RandomizationInputs, SefTestOnTheSessionResemblances) {
  for (int i = 0; i < ncsm; ++i)
    for (int j = i + 1; j < ncsm; ++j) rese[0][i][j] = i + j;
  cohe = 3;
  groupDissMeth = 1;
  niter = 20;
  RandomizationSEF();
  EXPECT_NE(folder_.Read("CPrinda.txt").find("Structure evaluation function: 3 (divergence community groups)\n"),
            std::string::npos);
  const std::string p = folder_.Read("CPRo.txt");
  EXPECT_EQ(std::count(p.begin(), p.end(), '\n'), 1);
}

// The sharpness of the table read from the hierarchy-tables file (types by
// communities there): the coherence coefficient of
// tests/reference/groups_sharpness.py, and the type count kept in rcst.
TEST_F(RandomizationInputs, SharpnessFromTheHierarchyTables) {
  folder_.Write("CHie.txt", "2\t4\n1\t1\t0\t0\t\n0\t1\t2\t3\t\n");
  cohe = 6;
  Evaluation();
  EXPECT_EQ(rcst[0], 2);
  EXPECT_EQ(folder_.Read("CRo.txt").substr(0, 8), "0.673021");
  EXPECT_NE(folder_.Read("CPrinda.txt").find("EVALUATION OF STRUCTURES\n"), std::string::npos);
}

// The correlations of the ordination axes read from the scores file with the
// ecosystem variables (R: cor(env, scores), groups_structure_evaluation.R);
// a report only.
TEST_F(RandomizationInputs, OrdinationAxesAgainstTheSessionVariables) {
  folder_.Write("CSco.txt", "2 \n0\n2\n1\n5\n1\n0\n0\n2\n");
  whichScores = "CSco.txt";
  hasVegOrdiCorrel = 0;
  nenv = 2;
  env = OwnedMatrix<float>(ncsm, nenv);
  const float v[4][2] = {{0, 2}, {1, 0}, {3, 1}, {7, 1}};
  for (int i = 0; i < ncsm; ++i)
    for (int k = 0; k < nenv; ++k) env[i][k] = v[i][k];
  envLabel = OwnedMatrix<char>(nenv, 16);
  std::strcpy(envLabel[0], "v1");
  std::strcpy(envLabel[1], "v2");
  cohe = 5;
  Evaluation();
  EXPECT_NE(folder_.Read("CPrinda.txt")
                .find("Hierarchical level: 1\nVariable\t   Axis 1\t   Axis 2\t\n      v1\t 0.897201\t  0.64667\t\n"
                      "      v2\t-0.377964\t 0.426401\t\n"),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(folder_.dir() / "CRo.txt"));
}

// The homogeneity of the session's groups: each group's communities are
// clustered by complete linkage on the level chosen (whichLevelRel), and the
// session is left with whichObj 'r' and clusMeth 2; no record file although
// the analysis letter is U, no values file.
TEST_F(RandomizationInputs, GroupHomogeneityOfTheSessionGroups) {
  const int labels[4] = {1, 1, 2, 2};
  for (int i = 0; i < ncsm; ++i) groupRelP[0][i] = labels[i];
  groupRel = groupRelP[0];
  std::strcpy(grLabelP[0][0], "A");
  std::strcpy(grLabelP[0][1], "B");
  grLabel = grLabelP[0];
  nGroups = 2;
  for (int i = 0; i < ncsm; ++i)
    for (int j = i + 1; j < ncsm; ++j) rese[0][i][j] = i + j;
  whichLevelRel = 1;
  whichObj = 'c';
  clusMeth = 3;
  optmain = 'U';
  whichReClus = sessionName + ".RCl";
  cohe = 7;
  Evaluation();
  const std::string report = folder_.Read("CPrinda.txt");
  EXPECT_NE(report.find("indicated by cluster analysis (complete linkage) of 2 groups\n"), std::string::npos);
  // plotA and plotB at 0 + 1, plotC and plotD at 2 + 3.
  EXPECT_NE(report.find("Group A:\n"), std::string::npos);
  EXPECT_NE(report.find("1    \t1            \tplotA\tplotB\t\n"), std::string::npos) << report;
  EXPECT_NE(report.find("1    \t5            \tplotC\tplotD\t\n"), std::string::npos);
  EXPECT_EQ(whichObj, 'r');
  EXPECT_EQ(clusMeth, 2);
  EXPECT_FALSE(std::filesystem::exists(folder_.dir() / "C.RCl"));
  EXPECT_FALSE(std::filesystem::exists(folder_.dir() / "CRo.txt"));
}

}  // namespace

}  // namespace ui_randomization_inputs_test
