// The complexity and velocity analyses on a session in a temporary folder:
// scripted answers, then the report (date masked), side files and flags.
// Values: tests/reference/dynamics_complexity.py, dynamics_renyi.R and
// dynamics_velocity.R, printed with 4 significant digits.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "base/recovery.hpp"
#include "base/report_header.hpp"
#include "base/safe_writer.hpp"
#include "common/scripted_dialog.hpp"
#include "common/failed_writes.hpp"
#include "dynamics/complexity.hpp"
#include "dynamics/dynamics_fixture.hpp"
#include "dynamics/velocity.hpp"

namespace dynamics_analyses_test {

using dynamics_test::Fixture;
using dynamics_test::MaskDate;
using test_common::Has;
using test_common::Script;

namespace {

// Builds the heading that each report section is expected to start with after MaskDate: a blank
// line, the ruling line lineL, the title, lineL again and the "<date>" line that stands where the
// run's date was.
std::string Banner(const char* title) {
  return std::string("\n") + lineL + "\n" + title + "\n" + lineL + "\n<date>\n";
}

// A single-level table of 3 types over the four units c1 to c4, answered with order 1 (Shannon
// entropy). Column c1 holds 2, 1, 1, so its proportions are 0.5, 0.25, 0.25 and its entropy is
// 1.04 nats or 1.5 bits. Column c2 holds 1, 1, 1, giving ln 3 = 1.099 and log2 3 = 1.585. Column
// c3 holds one type only and c4 holds nothing but the absent marker, so both come out 0.
TEST(ComplexityAnalysis, ReportSideFileAndFlag) {
  Fixture f({0, 1, 2, 3});
  f.session.sDigits = 4;
  // Types by communities; -999 is an absent type.
  f.Write("SHie.txt", "3\t4\n2\t1\t1\t0\t\n1\t1\t0\t0\t\n1\t1\t0\t-999\t\n");
  const test_common::DialogRun r = Script("1\n", [&] { IFComplexity(f.session); });
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(Has(r.prompts, "Alpha value for Renyi entropy functions: "));
  EXPECT_TRUE(Has(r.prompts, "\n\nResults appended to file SPrinda.txt\n"));
  const std::string units = "Sampling units:    \tc1\tc2\tc3\tc4\t\n";
  EXPECT_EQ(MaskDate(f.Read("SPrinda.txt")),
            Banner("DIVERSITY AND COMPLEXITY") +
                "\nRenyi general entropy of order 1 in sampling units (nats):\n" + units +
                "Entropy (nats):    \t1.04\t1.099\t0\t0\t\n"
                "\nRenyi general entropy (H) of order 1 in sampling units (bits):\n" + units +
                "Entropy (bits):    \t1.5\t1.585\t0\t0\t\n"
                "\nKolmogorov complexity (Irvash & Zelnik 1996) in sampling units:\n"
                "Sampling units:     \t       \tc1\tc2\tc3\tc4\t\n"
                "Total complexity (L):       \t1.5\t1.667\t0\t0\t\n"
                "Structural complexity (L-H):\t0\t0.0817\t0\t0\t\n");
  // The side file holds the bits entropy, the total complexity and L-H as three unlabelled rows;
  // for c2 the last row is 1.667 - 1.585 = 0.0817 at 4 digits.
  EXPECT_EQ(f.Read("SComplexity.txt"), "1.5\t1.585\t0\t0\t\n1.5\t1.667\t0\t0\t\n0\t0.0817\t0\t0\t\n");
  // A successful run commits the session exactly once, with the complexity flag set and the type
  // count taken from the table's header line.
  ASSERT_EQ(f.committed.size(), 1u);
  EXPECT_EQ(f.committed[0].hasComplexity, 1);
  EXPECT_EQ(f.committed[0].typeCounts, (std::vector<int>{3}));
}

// Two levels over two communities: the answer 2 picks level 2, with columns (1, 1, 1) and (2, 0,
// 0), giving 1.585 bits and 0. The level-1 table must still be read through, since typeCounts
// keeps both levels.
TEST(ComplexityAnalysis, ChosenLevelAndFaultyTables) {
  Fixture f({0, 1});
  f.session.sDigits = 4;
  f.session.nch = 2;
  f.session.isHierarchical = 1;
  // Level 1 with 1 type, level 2 with 3 types over 2 communities.
  f.Write("SHie.txt", "1\t2\n5\t5\t\n3\t2\n1\t2\t\n1\t0\t\n1\t0\t\n");
  test_common::DialogRun r = Script("2\n1\n", [&] { IFComplexity(f.session); });
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(Has(r.prompts, "Specify hierarchical level: "));
  EXPECT_EQ(f.Read("SComplexity.txt"), "1.585\t0\t\n1.667\t0\t\n0.0817\t0\t\n");
  EXPECT_EQ(f.committed.back().typeCounts, (std::vector<int>{1, 3}));
  // A table cut short, or a community count that is not the session's: code 2.
  for (const char* text : {"3\t2\n1\t2\t\n1\t0\t\n", "3\t3\n1\t2\t1\t\n1\t0\t1\t\n1\t0\t1\t\n", "-1\t2\n"}) {
    f.Write("SHie.txt", text);
    r = Script("1\n1\n", [&] { IFComplexity(f.session); });
    EXPECT_EQ(r.code, 2) << text;
  }
  // A report or side file that cannot be written: code 4.
  f.Write("SHie.txt", "1\t2\n5\t5\t\n3\t2\n1\t2\t\n1\t0\t\n1\t0\t\n");
  // A folder under the side file's name cannot be opened as a file, so writing there fails while
  // the input is still readable.
  std::filesystem::remove("SComplexity.txt");
  std::filesystem::create_directory("SComplexity.txt");
  EXPECT_EQ(Script("1\n1\n", [&] { IFComplexity(f.session); }).code, 4);
  std::filesystem::remove("SPrinda.txt");
  std::filesystem::create_directory("SPrinda.txt");
  EXPECT_EQ(Script("1\n1\n", [&] { IFComplexity(f.session); }).code, 4);
  // With SHie.txt gone, and the two output names still folders, the run again ends with code 4.
  std::filesystem::remove("SHie.txt");
  r = Script("1\n1\n", [&] { IFComplexity(f.session); });
  EXPECT_EQ(r.code, 4);
}

// A resemblance matrix for a series of n units in which only the entries just above the diagonal
// are set, so the velocity reads steps[i] as the change from unit i to unit i + 1.
OwnedMatrix<double> Chain(int n, const std::vector<double>& steps) {
  OwnedMatrix<double> d(n, n);
  for (int i = 0; i + 1 < n; ++i) d[i][i + 1] = steps[i];
  return d;
}

TEST(VelocityAnalysis, TimeLabelSentinelAndSideFile) {
  Fixture f({0, 1, 3, 3});
  f.session.sDigits = 4;
  int selector = 0, level = 0;
  f.session.loadResemblance = [&](int s, int l) {
    selector = s;
    level = l;
    return Chain(4, {0.4, 0.6, 0.5});
  };
  // "Tx" is not an offered label, so it is refused with the error line before "T" is taken.
  const test_common::DialogRun r = Script("Tx\nT\n", [&] { IFVelocity(f.session); });
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(selector, 1);
  EXPECT_EQ(level, 1);
  EXPECT_TRUE(Has(r.prompts, "\nThe following environmental variables are available:   T\tDepth\t"
                             "\nEnter variable (label) to be taken as time scale for velocity computation: "));
  EXPECT_TRUE(Has(r.err, "\nError!! Enter again. \n"));
  EXPECT_EQ(MaskDate(f.Read("SPrinda.txt")), Banner("VELOCITY OF COMMUNITY CHANGE") +
                                                 "Time scale:\n0\t1\t3\t3\t\n\nVelocity:\n0.4\t0.3\t3.403e+38\t\n");
  EXPECT_EQ(f.Read("SVelocity.txt"), "0.4\t0.3\t3.403e+38\t\n0\t1\t3\t3\t\n");
  ASSERT_EQ(f.committed.size(), 1u);
  EXPECT_EQ(f.committed[0].hasVelocity, 1);
  EXPECT_EQ(f.committed[0].whichEnv, 0);
  // "end" keeps the variable of the session (the second: 0, 10, 20, 30),
  // only when there is such a variable; a label of five letters is taken
  // whole.
  f.session.whichEnv = 2;
  const test_common::DialogRun e = Script("end\nDepth\n", [&] { IFVelocity(f.session); });
  EXPECT_TRUE(Has(e.err, "\nError!! Enter again. \n"));
  EXPECT_EQ(f.Read("SVelocity.txt"), "0.04\t0.06\t0.05\t\n0\t10\t20\t30\t\n");
  // Index 1 is Depth, so "end" is accepted at once, the side file is unchanged and the index is
  // committed as it stood.
  f.session.whichEnv = 1;
  Script("end\n", [&] { IFVelocity(f.session); });
  EXPECT_EQ(f.Read("SVelocity.txt"), "0.04\t0.06\t0.05\t\n0\t10\t20\t30\t\n");
  EXPECT_EQ(f.committed.back().whichEnv, 1);
}

// Writes five velocities over the six times 0 to 5. The complexity side file gets the same row h
// three times, as entropy, total and structural complexity, so the three correlation rows always
// agree.
void WriteSeries(const Fixture& f, const std::string& h) {
  f.Write("SVelocity.txt", "0.4\t0.3\t0.5\t0.1\t0.2\t\n0\t1\t2\t3\t4\t5\t\n");
  f.Write("SComplexity.txt", h + "\n" + h + "\n" + h + "\n");
}

// An analysis that fails leaves the old report and side file whole: a side
// file that cannot be written (a folder in its place) ends with code 4 after
// the report was begun, a failed write (a full device) with code 3.
TEST(ComplexityAnalysis, FailedRunsLeaveEveryOldFileWhole) {
  // Each case pairs a side file with the answers that reach it and the analysis that writes it.
  struct Case {
    const char* side;
    const char* answers;
    bool velocity;
  } cases[] = {{"SComplexity.txt", "1\n", false}, {"SVelocity.txt", "T\n", true}};
  for (const Case& c : cases) {
    for (const bool fullDevice : {false, true}) {
      Fixture f({0, 1, 3, 3});
      f.Write("SHie.txt", "3\t4\n2\t1\t1\t0\t\n1\t1\t0\t0\t\n1\t1\t0\t1\t\n");
      f.session.loadResemblance = [](int, int) { return Chain(4, {0.4, 0.6, 0.5}); };
      const std::vector<std::string> names{"SPrinda.txt", c.side};
      test_common::WriteOldFiles(names);
      // An empty name blocks no file and stands for the full-device case.
      const std::string blocked = fullDevice ? "" : c.side;
      test_common::PrepareFailure(blocked);
      const test_common::DialogRun r = Script(c.answers, [&] {
        if (c.velocity) IFVelocity(f.session);
        else IFComplexity(f.session);
      });
      test_common::EndFailure();
      // The recovery code tells the two failures apart: kRecoverFailToPrint for a failed write,
      // kRecoverFailToOpen for a file that cannot be opened.
      EXPECT_EQ(r.code, fullDevice ? kRecoverFailToPrint : kRecoverFailToOpen) << c.side << fullDevice;
      test_common::ExpectOldFilesWhole(names, blocked, c.side);
      // A failed run commits nothing to the session.
      EXPECT_TRUE(f.committed.empty()) << c.side;
    }
  }
}

// With velocity ahead, diversity 1, 1.5, 1.2, 2, 1.7 is paired with velocity 0.4, 0.3, 0.5, 0.1,
// 0.2, and the sixth value goes unused. That gives sums of -0.23, 0.628 and 0.1, so r = -0.23 /
// sqrt(0.0628) = -0.9178. The first window of 3 (times 0 to 2, mean time 1) gives -0.03 /
// sqrt(0.1267 × 0.02) = -0.596.
TEST(ComplexityVelocityAnalysis, WindowsReportSideFileAndFlags) {
  Fixture f({0, 1, 2, 3, 4, 5});
  f.session.sDigits = 4;
  WriteSeries(f, "1\t1.5\t1.2\t2\t1.7\t1.1\t");
  test_common::DialogRun r = Script("y\n1\nn\n3\n", [&] { IFComplexityVelocity(f.session); });
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(Has(r.prompts, "Time steps are equal.\nSpecify sliding window size (in time equal steps) for "
                             "correlation computations: "));
  const std::string rows = "Velocity vs. Diversity:\t-0.596\t-0.9897\t-0.9905\t\n"
                           "Velocity vs. Total Complexity:\t-0.596\t-0.9897\t-0.9905\t\n"
                           "Velocity vs. Structural Complexity:\t-0.596\t-0.9897\t-0.9905\t\n";
  EXPECT_EQ(MaskDate(f.Read("SPrinda.txt")),
            Banner("CORRELATION OF DIVERSITY OR COMPLEXITY VS. VELOCITY OF COMMUNITY CHANGE") +
                "Correlation computed with velocity ahead, i.e., diversity or complexity at time i vs. velocity from "
                "time i to i+1\n"
                "\nVelocity vs. Diversity:\t-0.9178\nVelocity vs. Total Complexity:\t-0.9178\n"
                "Velocity vs. Structural Complexity:\t-0.9178\n"
                "\nUsing a sliding window size of 3 time units (series with equal time steps)\n"
                "Average time scale (for diversity or complexity) within sliding window:\t1\t2\t3\t\n" + rows);
  // The side file starts with the window size and the second answer. It then holds the windows'
  // mean times, three rows of correlations and three rows of probabilities, which stay 0 when no
  // test was asked for.
  EXPECT_EQ(f.Read("SRoVelComplex.txt"), "3\n1\n1\t2\t3\t\n-0.596\t-0.9897\t-0.9905\t\n-0.596\t-0.9897\t-0.9905\t\n"
                                         "-0.596\t-0.9897\t-0.9905\t\n0\t0\t0\t\n0\t0\t0\t\n0\t0\t0\t\n");
  EXPECT_EQ(f.committed.back().hasRoVelComplex, 1);
  EXPECT_EQ(f.committed.back().hasRoVelComplexPROB, 0);

  // Windows and a test: both flags; one order only gives probabilities 1.
  r = Script("y\n2\ny\n1\n3\n", [&] { IFComplexityVelocity(f.session); });
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(f.committed.back().hasRoVelComplex, 1);
  EXPECT_EQ(f.committed.back().hasRoVelComplexPROB, 1);
  EXPECT_TRUE(Has(f.Read("SPrinda.txt"), "Number of random permutations: \t1\n\nVelocity vs. Diversity:\t1\n"));
  EXPECT_EQ(f.Read("SRoVelComplex.txt").substr(0, 24), "3\n2\n2\t3\t4\t\n0.9897\t0.3712");

  // Steps not constant: no window question, no side file, both flags 0, even
  // with a test.
  std::filesystem::remove("SRoVelComplex.txt");
  // The first answer "n" marks the steps as unequal, so no window size is asked for.
  r = Script("n\n1\ny\n5\n", [&] { IFComplexityVelocity(f.session); });
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_FALSE(Has(r.prompts, "sliding window"));
  EXPECT_FALSE(std::filesystem::exists("SRoVelComplex.txt"));
  EXPECT_EQ(f.committed.back().hasRoVelComplex, 0);
  EXPECT_EQ(f.committed.back().hasRoVelComplexPROB, 0);

  // Constant steps but three units: no window fits, none is asked.
  Fixture three({0, 1, 2});
  three.Write("SVelocity.txt", "0.4\t0.3\t\n0\t1\t2\t\n");
  three.Write("SComplexity.txt", "1\t2\t4\t\n1\t2\t4\t\n1\t2\t4\t\n");
  r = Script("y\n1\nn\n", [&] { IFComplexityVelocity(three.session); });
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_FALSE(Has(r.prompts, "sliding window"));
  EXPECT_EQ(three.committed.back().hasRoVelComplex, 0);
}

TEST(ComplexityVelocityAnalysis, NotComputableAndFaultySideFiles) {
  Fixture f({0, 1, 2, 3, 4, 5});
  WriteSeries(f, "1\t1\t1\t1\t1\t1\t");
  // Every complexity value is 1, so the correlations have no variance and are printed as NA; the
  // report holds six NA lines in all.
  test_common::DialogRun r = Script("n\n1\ny\n3\n", [&] { IFComplexityVelocity(f.session); });
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string report = f.Read("SPrinda.txt");
  EXPECT_TRUE(Has(report, "\nVelocity vs. Diversity:\tNA\nVelocity vs. Total Complexity:\tNA\n"));
  EXPECT_EQ(test_common::Count(report, "\tNA\n"), 6);
  // A velocity written as the sentinel with few digits is still missing.
  WriteSeries(f, "1\t1.5\t1.2\t2\t1.7\t1.1\t");
  f.Write("SVelocity.txt", "0.4\t3e+38\t0.5\t0.1\t0.2\t\n0\t1\t2\t3\t4\t5\t\n");
  r = Script("n\n1\nn\n", [&] { IFComplexityVelocity(f.session); });
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(Has(f.Read("SPrinda.txt"), "\nVelocity vs. Diversity:\t-0.9181"));
  // A side file cut short: code 2; a missing one: code 4.
  f.Write("SComplexity.txt", "1\t2\t\n");
  // A complexity side file with one short row ends with code 2 before any question is asked, so no
  // answers are needed.
  EXPECT_EQ(Script("", [&] { IFComplexityVelocity(f.session); }).code, 2);
  std::filesystem::remove("SVelocity.txt");
  // A missing velocity side file ends the run with code 4.
  EXPECT_EQ(Script("", [&] { IFComplexityVelocity(f.session); }).code, 4);
}

}  // namespace

}  // namespace dynamics_analyses_test
