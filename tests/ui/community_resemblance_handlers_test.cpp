// The session's entry points of the community resemblance procedures and of
// the hierarchy-tables file, run as their handlers would on
// tests/fixtures/session_files/coded.txt (loaded with OpenFormda_OLD) in a
// temporary folder. No menu letter reaches them. Reference values:
// tests/reference/functional_resemblance_procedures.R ("coded_nonhier6").
#include <gtest/gtest.h>

#include <string>

#include "session/formatted_data.hpp"
#include "session/globals.hpp"
#include "session/session_files_helpers.hpp"
#include "ui/analysis_inputs.hpp"

namespace ui_community_resemblance_handlers_test {

namespace {

class CommunityResemblanceHandlers : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.Write("CFormda.txt", session_test::Fixture("coded.txt"));
    SetSessionName("C");
    volumeName.clear();
    whichFormda = "CFormda.txt";
    OpenFormda_OLD(1);
    whichPrinda = sessionName + prindaExt;
    whichHier = sessionName + hierExt;
    whichNRese = sessionName + "NRe.txt";
    whichRelReseNoDiag = sessionName + "l1Rese.txt";
  }
  session_test::SessionFolder folder_;
  session_test::StoppedClock clock_;
};

TEST_F(CommunityResemblanceHandlers, PlainCompositionTablesThenNonHierarchicalResemblance) {
  ASSERT_EQ(tcst, 5);
  ASSERT_EQ(ncsm, 4);
  WritePlainCompositionTables();
  EXPECT_EQ(rcst[0], 5);
  EXPECT_EQ(folder_.Read("CHie.txt"),
            "5\t4\n1\t0\t2.5\t0\t\n0\t3\t0\t-999\t\n4\t0\t0\t1\t\n0\t0\t7\t0\t\n2\t0\t0\t0.5\t\n");
  rese_opt = 6;
  printNRese = 'n';
  ResemblanceNonHier();
  EXPECT_EQ(folder_.Read("CNRe.txt"), "0\n5.47723\n8.44097\n3.5\n0\n8.01561\n1.11803\n0\n7.51665\n0\n");
  const std::string report = folder_.Read("CPrinda.txt");
  EXPECT_NE(report.find("RESEMBLANCE OF COMMUNITIES\n"), std::string::npos);
  EXPECT_NE(report.find("Resemblance function: 6 (Euclidean distance)\n"), std::string::npos);
}

TEST_F(CommunityResemblanceHandlers, ResemblanceRowExportOfTheSession) {
  OwnedMatrix<double> r(ncsm, ncsm);
  r[0][1] = 1;
  r[0][2] = 2;
  r[0][3] = 3;
  r[1][2] = 4;
  r[1][3] = 5;
  r[2][3] = 6;
  PrintReseRowFormat(r.get());
  EXPECT_EQ(folder_.Read("Cl1Rese.txt"), "1\t2\t3\t4\t5\t6\t");
}

}  // namespace

}  // namespace ui_community_resemblance_handlers_test
