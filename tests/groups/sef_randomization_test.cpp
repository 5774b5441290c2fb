// The randomization test of an SEF on a session's files in a temporary
// folder: report (time lines masked), probability file, null distributions,
// random data.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "base/arrays.hpp"
#include "base/recovery.hpp"
#include "base/report_header.hpp"
#include "base/safe_writer.hpp"
#include "common/randomization_report.hpp"
#include "common/temp_folder.hpp"
#include "common/failed_writes.hpp"
#include "groups/fixtures.hpp"
#include "groups/sef_randomization.hpp"

namespace groups_sef_randomization_test {

namespace {

using gtest_groups::FromUpper;
using test_common::TempFolder;

using test_common::MaskedRandomizationReport;

// The rule line above and below the RANDOMIZATION heading of the expected report.
const std::string kRule = lineL;

// Four communities, one environmental variable and two groups of two, all selected. data holds
// pointers into the fixture's own arrays, so a copied Fixture would still point at the original's
// members.
struct Fixture {
  // FromUpper takes the upper half row by row: d12, d13, d14, d23, d24, d34.
  OwnedMatrix<double> x = FromUpper<double>(4, {2, 1, 5, 1, 3, 4});  // |xi - xj| of 0, 2, 1, 5
  OwnedMatrix<double> d = FromUpper<double>(4, {1, 3, 4, 5, 6, 2});  // d12 1, d13 3, d14 4, d23 5, d24 6, d34 2
  // Filled with 0, 1, 3, 7 by the constructor.
  OwnedMatrix<float> env{4, 1};
  // The type code of the single environmental variable, handed over as envTypes.
  int types[1] = {3};
  int groups[4] = {1, 1, 2, 2};
  int selection[4] = {1, 1, 1, 1};
  // One slot per resemblance level. The constructor points it at d or x.
  double** rese[1] = {nullptr};
  SefRandomizationData data;
  SefRandomizationSettings settings;
  // The report, probability, distribution and random-data files, in that order. They are relative
  // paths that the tests read back through folder.Read.
  SefRandomizationFiles files{"sPrinda.txt", "sPRo.txt", "s.Rnd", "sRDa.txt"};
  explicit Fixture(StructureFunction f) {
    const float e[4] = {0, 1, 3, 7};
    for (int i = 0; i < 4; ++i) env[i][0] = e[i];
    // Group divergence is tested on d. Every other structure function is tested on x.
    rese[0] = f == StructureFunction::kGroupDivergence ? d.get() : x.get();
    data.ncsm = 4;
    data.nenv = 1;
    data.rese = rese;
    data.env = env.get();
    data.envTypes = types;
    data.nGroups = 2;
    data.groups = groups;
    data.selection = selection;
    data.groupLabels = {"A", "B"};
    settings.sef.function = f;
    // A fixed seed, so runs repeat and the report's seed line reads 5.
    settings.seed = 5;
  }
};

TEST(RandomizationSEF, CongruenceWithTheObservedDataAlone) {
  TempFolder folder;
  Fixture fx(StructureFunction::kEnvironmentCongruence);
  // One iteration leaves only the observed data set, so its count is 1 of 1 and the probability is
  // 1.
  fx.settings.niter = 1;
  const auto result = RandomizationSEF(fx.settings, fx.data, fx.files, 6, 80);
  EXPECT_NEAR(result.sef[0], 0.775398115, 1e-9);
  // The masking turns the time stamp and elapsed time into placeholders, so the rest of the report
  // can be compared exactly.
  EXPECT_EQ(MaskedRandomizationReport(folder.Read("sPrinda.txt")),
            "\n" + kRule + "\nRANDOMIZATION\n" + kRule +
                "\n<time stamp>\nElapsed time: <t>\n"
                "Reference set option: 4 (random community location hypothesis)\n"
                "Number of iterations: 1\nRandom generator seed: 5\n\n\n"
                "Probabilities P(|Xo| >= |X|) for structure evaluation (two-sided):\n"
                "Structure evaluation function: 1 (congruence community/environmental resemblance)\n"
                "Based on nominal resemblances.\n \tSEF\tProbability\n0.775398\t1\n");
  // The probability file holds one probability per line.
  EXPECT_EQ(folder.Read("sPRo.txt"), "1\n");
}

// One -999 in E: skipped in the environmental distances, as in the
// evaluation of structures and the ranking of the variables
// (tests/reference/groups_sef_missing_environment.py).
TEST(RandomizationSEF, CongruenceSkipsAMissingEnvironmentalValue) {
  TempFolder folder;
  Fixture fx(StructureFunction::kEnvironmentCongruence);
  gtest_groups::MissingEnvironmentCase c;
  // Fill sets up the data and the resemblance slot from the case; the expected congruence is the
  // case's own constant.
  c.Fill(fx.data, fx.rese);
  fx.settings.niter = 1;
  const auto result = RandomizationSEF(fx.settings, fx.data, fx.files, 6, 80);
  EXPECT_NEAR(result.sef[0], c.kCongruence, 1e-9);
}

// A negative observed congruence (r = -0.8158) of 6 communities: the count
// compares absolute values, so P is the two-sided one, 2 of the 720
// relabellings, not the upper tail's 719 of 720
// (tests/reference/groups_sef_negative_congruence.py); the report says so.
TEST(RandomizationSEF, NegativeCongruenceIsCountedTwoSided) {
  TempFolder folder;
  Fixture fx(StructureFunction::kEnvironmentCongruence);
  OwnedMatrix<float> env(6, 1);
  const float e[6] = {0, 1, 3, 6, 10, 15};
  for (int i = 0; i < 6; ++i) env[i][0] = e[i];
  // The upper half of a 6 x 6 matrix: 15 values, row by row.
  OwnedMatrix<double> r = FromUpper<double>(6, {9, 8, 6, 3, 1, 7, 5, 2, 1, 6, 3, 2, 4, 3, 1});
  fx.rese[0] = r.get();
  fx.data.ncsm = 6;
  // These local arrays replace the fixture's four-entry ones because ncsm is now 6. They must
  // outlive the call.
  int groups[6] = {1, 1, 1, 2, 2, 2}, selection[6] = {1, 1, 1, 1, 1, 1};  // one per community
  fx.data.groups = groups;
  fx.data.selection = selection;
  fx.data.env = env.get();
  fx.settings.niter = 20000;
  const auto result = RandomizationSEF(fx.settings, fx.data, fx.files, 6, 80);
  EXPECT_NEAR(result.sef[0], -0.815819165336, 1e-9);
  // The binomial standard error at 20,000 draws is about 0.00037. The tolerance is four of them
  // plus one iteration's step of 1/20000, about 0.0015.
  const double exact = 2.0 / 720, se = std::sqrt(exact * (1 - exact) / 20000);
  EXPECT_NEAR(result.probability[0], exact, 4 * se + 1.0 / 20000);
  EXPECT_NE(folder.Read("sPrinda.txt").find("Probabilities P(|Xo| >= |X|) for structure evaluation (two-sided):\n"),
            std::string::npos);
}

TEST(RandomizationSEF, CongruenceProbabilityOfTheRelabellings) {
  TempFolder folder;
  Fixture fx(StructureFunction::kEnvironmentCongruence);
  fx.settings.niter = 20000;
  // Four communities give 4! = 24 relabellings. The standard error at p = 0.125 is about 0.0023,
  // so 0.007 is three of them.
  const auto result = RandomizationSEF(fx.settings, fx.data, fx.files, 6, 80);
  EXPECT_NEAR(result.probability[0], 0.125, 0.007);  // exact test: 3 of 24 (R)
}

TEST(RandomizationSEF, DivergenceDistributionsAndRandomData) {
  TempFolder folder;
  Fixture fx(StructureFunction::kGroupDivergence);
  fx.settings.niter = 100;
  fx.settings.distributions = true;
  fx.settings.saveRandomData = true;
  const auto result = RandomizationSEF(fx.settings, fx.data, fx.files, 6, 80);
  // 4.5 is the mean of the four between-group distances 3, 4, 5 and 6. The other two pairings,
  // {1,3}{2,4} and {1,4}{2,3}, give 3 by the same mean.
  EXPECT_DOUBLE_EQ(result.sef[0], 4.5);
  EXPECT_DOUBLE_EQ(result.probability[0], 1.0);  // every partition into pairs lies at most at 4.5
  EXPECT_EQ(folder.Read("sPRo.txt"), "1\n");
  const std::string report = MaskedRandomizationReport(folder.Read("sPrinda.txt"));
  EXPECT_NE(report.find("Probabilities P(Xo < X) for structure evaluation:\n"), std::string::npos);
  EXPECT_NE(report.find(" \tSEF\tProbability\n4.5\t1\n"), std::string::npos);
  EXPECT_NE(report.find("\nAll pairwise group contrasts:\nProbabilities P(Xo < X) below the diagonal.\n"
                        "SEF 3 (divergence community groups) in the upper half matrix.\n"),
            std::string::npos);
  // The values run from 3 to 4.5, so each of the 10 classes is 0.15 wide and the first upper limit
  // is 3.15.
  EXPECT_NE(report.find("\n\nFrequency distribution (based on 100 random permutations):"
                        "\nUpper limits for 10 frequency classes:3.15\t"),
            std::string::npos);
  // Two records (the SEF, the one pair), each 10 frequencies adding up to 100.
  std::istringstream rnd(folder.Read("s.Rnd"));
  // s.Rnd begins with the class count. Each record then holds 10 frequencies, 10 upper limits, the
  // observed value, the probability, the mean and the standard deviation.
  int classes = 0;
  rnd >> classes;
  EXPECT_EQ(classes, 10);
  for (int record = 0; record < 2; ++record) {
    int total = 0, nonzero = 0;
    for (int c = 0; c < 10; ++c) {
      int f = 0;
      rnd >> f;
      total += f;
      nonzero += f > 0;
    }
    EXPECT_EQ(total, 100);
    EXPECT_EQ(nonzero, 2);  // the values 3 and 4.5 only
    double limit = 0, observed = 0, probability = 0;
    for (int c = 0; c < 10; ++c) rnd >> limit;
    rnd >> observed >> probability;
    // After the loop, limit holds the last class's upper limit, which is the largest value, 4.5.
    EXPECT_EQ(limit, 4.5);
    EXPECT_EQ(observed, 4.5);
    EXPECT_EQ(probability, 1);
    double mean, sd;
    // The mean and standard deviation are read only to move past them; they are not checked.
    rnd >> mean >> sd;
  }
  const std::string rdata = folder.Read("sRDa.txt");
  // rfind from position 0 tests that the file begins with this text.
  EXPECT_EQ(rdata.rfind("Observed data:\n\nObserved resemblance matrix:\n", 0), 0u);
  EXPECT_NE(rdata.find("\nObserved SEF:\n4.5\t\n\nObserved group pairwise SEF:\n"), std::string::npos);
  EXPECT_NE(rdata.find("\nRandom data, iteration 100:\n"), std::string::npos);
  EXPECT_NE(rdata.find("\nRandom pairwise group SEF, iteration 100:\n"), std::string::npos);
}

// Without random data sets there is nothing to test: no probability section
// and no probability file (a probability of 1 / niter would be false).
TEST(RandomizationSEF, NoRandomDataSetsNoProbabilities) {
  TempFolder folder;
  Fixture fx(StructureFunction::kEnvironmentCongruence);
  fx.settings.niter = 100;
  // A random-composition null model that keeps each community's richness and sets keepReleveTotal
  // to 0.
  fx.settings.nullModel = NullModel::kRandomComposition;
  fx.settings.keepRichness = true;
  fx.settings.keepReleveTotal = 0;
  const auto result = RandomizationSEF(fx.settings, fx.data, fx.files, 6, 80);
  EXPECT_TRUE(std::isnan(result.probability[0]));
  const std::string report = MaskedRandomizationReport(folder.Read("sPrinda.txt"));
  EXPECT_EQ(report.find("Probabilities"), std::string::npos);
  EXPECT_NE(report.find("Richness in random community = richness in observed community\n"
                        "Performance total in random community variable\n"),
            std::string::npos);
  // Only the report is written.
  EXPECT_EQ(folder.Files(), (std::vector<std::string>{"sPrinda.txt"}));
}

TEST(RandomizationSEF, UncomputableObservedValueIsNA) {
  TempFolder folder;
  Fixture fx(StructureFunction::kGroupDivergence);
  // With a single group there is no pair of groups, so the divergence has nothing to compare.
  int oneGroup[4] = {1, 1, 1, 1};
  fx.data.groups = oneGroup;
  fx.data.nGroups = 1;
  fx.settings.niter = 10;
  const auto result = RandomizationSEF(fx.settings, fx.data, fx.files, 6, 80);
  EXPECT_TRUE(std::isnan(result.probability[0]));
  EXPECT_NE(folder.Read("sPrinda.txt").find(" \tSEF\tProbability\nNA\tNA\n"), std::string::npos);
  // The probability file writes the not-a-number probability as "nan", where the report shows NA.
  EXPECT_EQ(folder.Read("sPRo.txt"), "nan\n");
}

TEST(RandomizationSEF, ProbabilityFileThatCannotBeOpenedIsCodeFour) {
  TempFolder folder;
  Fixture fx(StructureFunction::kEnvironmentCongruence);
  fx.settings.niter = 2;
  // The folder "missing" does not exist, so the probability file cannot be opened.
  fx.files.probabilities = "missing/sPRo.txt";
  try {
    RandomizationSEF(fx.settings, fx.data, fx.files, 6, 80);
    // Reached only if the run returns without throwing.
    FAIL() << "no recovery code";
  } catch (const RecoveryError& e) {
    EXPECT_EQ(e.code(), kRecoverFailToOpen);
  }
}

// A test that fails leaves every old file whole: any of its files that
// cannot be written (a folder in its place) ends with code 4, a failed write
// (a full device) with code 3, whichever files were begun before.
TEST(RandomizationSEF, FailedRunsLeaveEveryOldFileWhole) {
  // Kept in byte order. The final check expects the folder to hold exactly these names, so a
  // failed run leaves no stray file.
  const std::vector<std::string> names{"s.Rnd", "sPRo.txt", "sPrinda.txt", "sRDa.txt"};
  // Each file is blocked in turn. The empty name blocks none, and the failure comes from a write
  // instead.
  for (const char* blocked : {"sPRo.txt", "sPrinda.txt", "s.Rnd", "sRDa.txt", ""}) {
    TempFolder folder;
    test_common::WriteOldFiles(names);
    Fixture fx(StructureFunction::kGroupDivergence);
    fx.settings.niter = 20;
    fx.settings.distributions = true;
    fx.settings.saveRandomData = true;
    const int code =
        test_common::RecoveryCodeOfFailure(blocked, [&] { RandomizationSEF(fx.settings, fx.data, fx.files, 6, 80); });
    // A blocked file gives the open code. The empty name gives the print code.
    EXPECT_EQ(code, *blocked ? kRecoverFailToOpen : kRecoverFailToPrint) << blocked;
    test_common::ExpectOldFilesWhole(names, blocked, blocked);
    EXPECT_EQ(folder.Files(), names) << blocked;
  }
}

}  // namespace

}  // namespace groups_sef_randomization_test
