// The session adapter of the analysis of concentration on a session whose
// globals are set by hand: the hierarchy tables file is read with its sizes
// checked, the pooled table is printed by the contingency-table printer, and
// a negative cell leaves no file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/temp_folder.hpp"
#include "session/globals.hpp"
#include "ui/ordination.hpp"

namespace ui_ordination_adapters_test {

namespace {

class ConcentrationAdapter : public ::testing::Test {
 protected:
  test_common::TempFolder folder_;
  std::vector<int> groups_{1, 2, 3}, cstGroups_{1, 2, 3};
  std::vector<std::string> grText_{"G1", "G2", "G3"}, cstText_{"P1", "P2", "P3"};
  std::vector<char*> grRows_, cstRows_;
  void SetUp() override {
    InitGlobals();
    for (auto& s : grText_) grRows_.push_back(s.data());
    for (auto& s : cstText_) cstRows_.push_back(s.data());
    ncsm = 3;
    tcst = 3;
    nch = 1;
    nlev = 1;
    isHierarchical = 0;
    rcst = OwnedVector<int>(1);
    volumeName.clear();
    whichHier = "sHie.txt";
    whichPrinda = "sPrinda.txt";
    whichAOCScor = "s.AOC";
    whichLevelGrCST = 1;
    nGroups = 3;
    groupRel = groups_.data();
    grLabel = grRows_.data();
    nCstGroups = 3;
    groupCst = cstGroups_.data();
    grCstLabel = cstRows_.data();
  }
  void TearDown() override {
    groupRel = nullptr;
    grLabel = nullptr;
    groupCst = nullptr;
    grCstLabel = nullptr;
    InitGlobals();
  }
};

// Rows are types, columns communities: the table [community][type] is
// (4,1,2 / 1,3,1 / 0,2,5).
TEST_F(ConcentrationAdapter, ReadsPoolsAndPrints) {
  folder_.Write("sHie.txt", "3\t3\n4\t1\t0\t\n1\t3\t2\t\n2\t1\t5\t\n");
  ASSERT_TRUE(ConcentrationAn());
  EXPECT_EQ(rcst[0], 3);
  EXPECT_EQ(printOrdScores, 'y');
  const std::string report = folder_.Read("sPrinda.txt");
  EXPECT_NE(report.find("Contingency table"), std::string::npos) << report;
  EXPECT_NE(report.find("Chi-squared:\t6.10714\t2.61476\t\n"), std::string::npos) << report;
  EXPECT_EQ(folder_.Read("s.AOC").substr(0, 3), "2 \n");
}

TEST_F(ConcentrationAdapter, NegativeCellAndTooManyTypes) {
  folder_.Write("sHie.txt", "3\t3\n4\t1\t0\t\n1\t-1\t2\t\n2\t1\t5\t\n");
  testing::internal::CaptureStdout();
  EXPECT_FALSE(ConcentrationAn());
  EXPECT_NE(testing::internal::GetCapturedStdout().find("holds negative values"), std::string::npos);
  EXPECT_EQ(folder_.Files(), std::vector<std::string>{"sHie.txt"});
  // More types than the type partitions hold: a failed read of the file.
  folder_.Write("sHie.txt", "4\t3\n4\t1\t0\t\n1\t1\t2\t\n2\t1\t5\t\n1\t1\t1\t\n");
  testing::internal::CaptureStderr();
  EXPECT_ANY_THROW(ConcentrationAn());
  EXPECT_NE(testing::internal::GetCapturedStderr().find("sHie.txt"), std::string::npos);
}

}  // namespace

}  // namespace ui_ordination_adapters_test
