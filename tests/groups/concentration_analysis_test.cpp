/*
 * Runs the concentration analysis on a 3x3 table of communities by types and checks its results,
 * the scores file, the report and how failures end. Each test builds a fresh Fixture inside a
 * TempFolder and reads the written files back through it. The first test compares the chi-squared
 * values and scores with reference values up to sign and scale. The other tests cover failed
 * writes, negative cells, bad group numbers and pooled communities.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>

#include "base/recovery.hpp"
#include "base/report_header.hpp"
#include "base/safe_writer.hpp"
#include "common/report_values.hpp"
#include "common/sample_correlation.hpp"
#include "common/temp_folder.hpp"
#include "common/failed_writes.hpp"
#include "groups/ordination_front_ends.hpp"

namespace groups_concentration_analysis_test {

using test_common::TempFolder;

namespace {

// Replaces each asctime-style stamp line (for example "Mon Jan  5 12:00:00 2024") with "<time>",
// so the report can be compared as plain text.
std::string Masked(const std::string& text) {
  static const std::regex stamp(R"([A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\d \d\d:\d\d:\d\d \d{4}\n)");
  return std::regex_replace(text, stamp, "<time>\n");
}

// Table printer hook: prints g rows of h values, each followed by a tab, with %g. The labels are
// ignored, which yields the "4\t1\t2\t" rows of the expected head.
void PrintPooled(std::FILE* fp, int g, int h, double** pooled, const std::vector<std::string>&,
                 const std::vector<std::string>&) {
  for (int i = 0; i < g; ++i) {
    for (int j = 0; j < h; ++j) std::fprintf(fp, "%g\t", pooled[i][j]);
    std::fprintf(fp, "\n");
  }
}

// Each community and each type is its own group, so the pooled table equals the table. data holds
// pointers into table, groups and cstGroups, so a test that edits those members changes what the
// analysis reads.
struct Fixture {
  OwnedMatrix<float> table{3, 3};
  std::vector<int> groups{1, 2, 3}, cstGroups{1, 2, 3};
  ConcentrationSettings settings;
  ConcentrationData data;
  Fixture() {
    const float x[3][3] = {{4, 1, 2}, {1, 3, 1}, {0, 2, 5}};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) table[i][j] = x[i][j];
    settings.reportFile = "sPrinda.txt";
    settings.scoresFile = "s.AOC";
    settings.hierFile = "sHie.txt";
    settings.printTable = &PrintPooled;
    data.ncsm = 3;
    data.nTypes = 3;
    data.table = table.get();
    data.nGroups = 3;
    data.groupRel = groups.data();
    data.nCstGroups = 3;
    data.groupCst = cstGroups.data();
    data.groupLabels = {"G1", "G2", "G3"};
    data.cstGroupLabels = {"P1", "P2", "P3"};
  }
};

using test_common::Correlation;

// Reference: tests/reference/cluster_tree_outputs.R (chisq.test and
// ade4::dudi.coa of the table).
TEST(ConcentrationAn, ChiSquaredAxesAndScores) {
  TempFolder dir;
  Fixture f;
  const ConcentrationResult r = ConcentrationAn(f.settings, f.data);
  ASSERT_TRUE(r.computed);
  // A 3x3 contingency table has at most min(3, 3) - 1 = 2 non-trivial axes.
  ASSERT_EQ(r.nAxes, 2);
  EXPECT_NEAR(r.chiSquared[0], 6.107143, 1e-4);
  EXPECT_NEAR(r.chiSquared[1], 2.614762, 1e-4);
  EXPECT_NEAR(r.chiSquared[0] + r.chiSquared[1], 8.721905, 1e-4);
  // 6.107143 / 8.721905 * 100 gives 70.02 percent for the first axis.
  EXPECT_NEAR(r.percent[0], 70.02075, 1e-3);

  std::istringstream in(dir.Read("s.AOC"));
  int axes = 0;
  in >> axes;
  ASSERT_EQ(axes, 2);
  std::vector<double> v;
  for (double x; in >> x;) v.push_back(x);
  // Two axes times (three community groups + three type groups) gives twelve scores.
  ASSERT_EQ(v.size(), 12u);
  // Community groups (dudi.coa l1) and type groups (c1), up to scale and sign.
  const std::vector<double> l1a{1.19708504, -0.09522267, -1.12906884}, c1a{1.6555762, -0.3958987, -0.7378111};
  const std::vector<double> l1b{0.5303519, -1.6706085, 0.6629399}, c1b{0.2430378, -1.4177203, 0.9113916};
  // An absolute correlation of 1 accepts any positive rescaling and any sign flip of a block.
  EXPECT_NEAR(std::fabs(Correlation({v[0], v[1], v[2]}, l1a)), 1, 1e-5);
  EXPECT_NEAR(std::fabs(Correlation({v[3], v[4], v[5]}, c1a)), 1, 1e-5);
  EXPECT_NEAR(std::fabs(Correlation({v[6], v[7], v[8]}, l1b)), 1, 1e-5);
  EXPECT_NEAR(std::fabs(Correlation({v[9], v[10], v[11]}, c1b)), 1, 1e-5);
  // The file itself: "2 \n", then per axis the community-group and the
  // type-group scores one per line, dudi.coa's l1 and c1 each up to the sign
  // of its block (twelve digits printed, those of single precision checked).
  const std::vector<std::vector<std::string>> blocks{
      {"1.19708503594", "-0.0952226733134", "-1.12906884072"},
      {"1.65557622672", "-0.395898662912", "-0.737811144517"},
      {"0.530351893571", "-1.67060846475", "0.662939866963"},
      {"0.243037769725", "-1.4177203234", "0.911391636469"}};
  std::string expected = "2 \n";
  std::size_t at = 0;
  for (const auto& block : blocks) {
    // Flips a reference block when its first value's sign differs from the written one. For
    // example, v[0] = -1.197 against "1.19708503594" sets negated, and every string in the block
    // toggles its leading minus.
    const bool negated = (v[at] < 0) != (block[0][0] == '-');
    for (const std::string& x : block)
      expected += (negated ? (x[0] == '-' ? x.substr(1) : "-" + x) : x) + "\n";
    at += block.size();
  }
  test_common::ExpectSameTextUpTo(dir.Read("s.AOC"), expected, 1e-6);

  const std::string report = Masked(dir.Read("sPrinda.txt"));
  // The head is a blank line, rule, title and rule, the masked stamp, a blank line, the pooled
  // table and then the chi-squared label.
  const std::string head = std::string("\n") + lineL + "\nANALYSIS OF CONCENTRATION\n" + lineL + "\n<time>\n\n" +
                           "4\t1\t2\t\n1\t3\t1\t\n0\t2\t5\t\nChi-squared:\t";
  EXPECT_EQ(report.substr(0, head.size()), head);
  // 47 characters are the chi-squared line (17) and the percent line (30). The percentages appear
  // rounded as 70 and 30 in width-7 fields.
  EXPECT_EQ(report.substr(head.size(), 47), "6.10714\t2.61476\t\n    Percent:\t     70\t     30\t\n");
  EXPECT_NE(report.find("\nScores of column groups on the first 2 components:\n"), std::string::npos);
  EXPECT_NE(report.find("\nScores of row groups on the first 2 components:\n"), std::string::npos);
  // With as many groups as communities, no block-size adjustment is reported.
  EXPECT_EQ(report.find("adjusted by block size"), std::string::npos);
}

// An analysis that fails leaves both old files whole: a report that cannot be
// written (a folder in its place) ends with code 4 after the scores file was
// begun, a failed write (a full device) with code 3.
TEST(ConcentrationAn, FailedRunsLeaveEveryOldFileWhole) {
  const std::vector<std::string> names{"s.AOC", "sPrinda.txt"};
  // "sPrinda.txt" makes the report unopenable after the scores file was begun. The empty name
  // makes a write fail instead.
  for (const char* blocked : {"sPrinda.txt", ""}) {
    TempFolder dir;
    Fixture f;
    test_common::WriteOldFiles(names);
    const int code = test_common::RecoveryCodeOfFailure(blocked, [&] { ConcentrationAn(f.settings, f.data); });
    EXPECT_EQ(code, *blocked ? kRecoverFailToOpen : kRecoverFailToPrint);
    test_common::ExpectOldFilesWhole(names, blocked, blocked);
    // Only the two old files remain, so nothing partial is left behind.
    EXPECT_EQ(dir.Files(), names) << blocked;
  }
}

TEST(ConcentrationAn, NegativeCellsAndBadGroups) {
  {
    TempFolder dir;
    Fixture f;
    // One negative cell makes the pooled table negative. The analysis prints a message to stdout,
    // returns computed false and writes no file.
    f.table[1][1] = -1;
    testing::internal::CaptureStdout();
    const ConcentrationResult r = ConcentrationAn(f.settings, f.data);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\nAnalysis of concentration not computable: the pooled table of sHie.txt holds negative values.\n");
    EXPECT_FALSE(r.computed);
    EXPECT_TRUE(dir.Files().empty());
  }
  {
    TempFolder dir;
    Fixture f;
    // Type group 4 exceeds nCstGroups = 3. This ends in a RecoveryError with the end-of-file code
    // after "\nfile sHie.txt " reaches stderr.
    f.cstGroups[2] = 4;
    testing::internal::CaptureStderr();
    try {
      ConcentrationAn(f.settings, f.data);
      FAIL();
    } catch (const RecoveryError& e) {
      EXPECT_EQ(e.code(), kRecoverEndOfFile);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\nfile sHie.txt ");
    EXPECT_TRUE(dir.Files().empty());
  }
  {
    // Fewer groups than communities: the block-size sentence.
    TempFolder dir;
    Fixture f;
    // Communities 1 and 2 pool into group 1, leaving two groups for three communities.
    f.groups = {1, 1, 2};
    f.data.nGroups = 2;
    f.data.groupLabels = {"G1", "G2"};
    ASSERT_TRUE(ConcentrationAn(f.settings, f.data).computed);
    EXPECT_NE(dir.Read("sPrinda.txt")
                  .find("Entries in contingency table (rows=PFT groups, columns=community groups) are adjusted by "
                        "block size.\n"),
              std::string::npos);
  }
}

}  // namespace

}  // namespace groups_concentration_analysis_test
