// The session's entry points of the randomization tests, run as their
// handlers would on tests/fixtures/session_files/coded.txt (loaded with
// OpenFormda_OLD) in a temporary folder. No menu letter reaches them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "session/formatted_data.hpp"
#include "session/globals.hpp"
#include "session/session_files_helpers.hpp"
#include "ui/randomization_inputs.hpp"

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

}  // namespace
