// Scaling-up by community trait averages on fixture F (reference values in
// tests/functional/fixture_f.hpp, from tests/reference/functional_fixtureF.R),
// and ro(TE) with fewer than three communities.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "base/recovery.hpp"
#include "base/safe_writer.hpp"
#include "common/row_pointers.hpp"
#include "common/temp_folder.hpp"
#include "common/failed_writes.hpp"
#include "fixture_f.hpp"
#include "functional/trait_average_scaling_up.hpp"

namespace functional_trait_average_scaling_up_test {

namespace {

// Finds the second dashed rule and replaces the rest of the line after it with "<time>", so the
// run's time line compares as fixed text. If there is no second rule, the text is returned
// unchanged; if no newline follows that line, nothing is replaced either.
std::string Masked(std::string text) {
  const std::string rule = "----------------------------------------------------------------------\n";
  std::size_t at = text.find(rule);
  if (at == std::string::npos) return text;
  at = text.find(rule, at + rule.size());
  if (at == std::string::npos) return text;
  const std::size_t begin = at + rule.size(), end = text.find('\n', begin);
  if (end != std::string::npos) text.replace(begin, end - begin, "<time>");
  return text;
}

// Settings shared by every test: trait averages with monothetic pooling, the report appended to,
// and the tables written to FHie.txt, which the tests then read from the temporary folder.
TraitAverageSettings Settings() {
  TraitAverageSettings s;
  s.functional = fixture_f::Data::Settings();
  s.functional.approach = TraitBasedApproach::kTraitAverages;
  s.functional.pooling = OtuPooling::kMonothetic;
  s.functional.appendReport = true;
  s.hierarchyFile = "FHie.txt";
  return s;
}

// Formats like the tables file prints numbers, with "%g" and six significant digits: for example 1
// / sqrt(41) = 0.15617376… gives "0.156174".
std::string G(double x) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", x);
  return buf;
}

TEST(TraitAverageScalingUp, FixtureFReportAndHierarchyTables) {
  test_common::TempFolder folder;
  fixture_f::Data data;
  const TraitAverageResult r = FrequencyTraitsScalingUp(Settings(), data.View());
  // All three traits of fixture F take part in the scaling up.
  EXPECT_EQ(r.selectedTraits, 3);
  // One block of the normalised T, traits as rows: "3\t3", then each trait's
  // column of Tn.
  std::istringstream hie(folder.Read("FHie.txt"));
  // The file starts with two counts, trait rows and then communities, before the values.
  int rows = 0, comms = 0;
  hie >> rows >> comms;
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(comms, 3);
  std::vector<std::vector<double>> tn;
  for (const auto& row : fixture_f::kTn) tn.emplace_back(row.begin(), row.end());
  // The file is written trait by trait, but kTn is indexed community first, so value j, c of the
  // file is compared with tn[c][j].
  for (int j = 0; j < 3; ++j) {
    for (int c = 0; c < 3; ++c) {
      double x = 0;
      hie >> x;
      EXPECT_NEAR(x, tn[c][j], 1e-6) << j << " " << c;
    }
  }
  // Still good after nine reads means every read succeeded and text remained after the last value,
  // so the end of the stream was not reached.
  EXPECT_TRUE(hie.good());
  // Checks the exact separators: "3\t3\n" is 4 characters and "0.514496\t" is 9, which gives 13.
  EXPECT_EQ(folder.Read("FHie.txt").substr(0, 13), "3\t3\n0.514496\t");
  // Masked first, so the time line under the second rule can be matched exactly in the expected
  // head.
  const std::string report = Masked(folder.Read("FPrinda.txt"));
  const std::string head =
      "----------------------------------------------------------------------\n"
      "EXPLORATION OF COMMUNITY DATA STRUCTURES\n"
      "----------------------------------------------------------------------\n<time>\n"
      "Session:          F\nFormatted data:   FFormda.txt\nUnformatted data: Fixture F B.txt\n\n"
      "Trait set:        b  n  q  \nNumber of states: 2  2  3  \nTrait type:       1  2  3  \n"
      "Trait weight:     1  1  1  \nTrait-based approach: ";
  // Compares only the prefix the size of head, so a mismatch prints the whole report.
  EXPECT_EQ(report.substr(0, head.size()), head) << report;
  EXPECT_NE(report.find("Community data matrix adjusted to unit totals prior to trait convergence evaluation.\n"
                        "All traits were considered in the scaling up to community level.\n"),
            std::string::npos)
      << report;
  // The nominal n is left out of T, the line says so after T; r(TE) as
  // community_means.py gives it.
  EXPECT_NE(report.find("\nNominal traits left out of T: n\n\nMatrix with normalized traits"), std::string::npos)
      << report;
  // ro(TE) is printed with six significant digits, and each trait name is followed by a space and
  // a tab.
  EXPECT_NE(report.find("\nTrait ranking criterion:\tro(TE)=\t-0.0662713\tTraits:\tb \tn \tq \t\n\n"), std::string::npos)
      << report;
  // The whole section: B+ = kB, T = kT without the nominal n, its normalised
  // form kTn, DT = kDT and DE = kDE as lower halves, r(TE) = kRTE.
  EXPECT_EQ(report,
            head +
                "2 (trait averages at community level)\n"
                "Community data matrix adjusted to unit totals prior to trait convergence evaluation.\n"
                "All traits were considered in the scaling up to community level.\n"
                "Resemblance option between communities: 6 (Euclidean distance)\n"
                "\nNumber of communities: 3\nCommunity labels: c1    c2    c3    \n"
                "\nTrait matrix with 4 OTUs by 3 traits: \n"
                "   1\t   1\t   1\t\n   0\t   2\t   3\t\n   1\t   1\t   5\t\n   1\t   2\t-999\t\n\n"
                "\nTraits:\tb\tn\tq\t\n"
                "\nMatrix with trait averages at community level (3 communities x 3 traits):\n"
                "0.75\t   0\t 2.5\t\n0.75\t   0\t   4\t\n   1\t   0\t   1\t\n\n"
                "Nominal traits left out of T: n\n"
                "\nMatrix with normalized traits at community level (3 communities x 3 traits adjusted to unit length):\n"
                "0.514496\t       0\t0.518476\t\n0.514496\t       0\t0.829561\t\n0.685994\t       0\t 0.20739\t\n\n"
                "Resemblance matrix between communities based on selected traits (matrix T):\n"
                "0\t\n0.311086\t0\t\n0.355227\t0.645375\t0\t\n"
                "\nResemblance matrix between 3 communities based on 2 environmental variables:\n"
                "0\t\n1.41421\t0\t\n3.16228\t2\t0\t\n"
                "\nTrait ranking criterion:\tro(TE)=\t-0.0662713\tTraits:\tb \tn \tq \t\n\n");
}

// A run that fails leaves the old report and tables file whole: a tables
// file that cannot be written (a folder in its place) ends with code 4 after
// the report was begun, a failed write (a full device) with code 3.
TEST(TraitAverageScalingUp, FailedRunsLeaveEveryOldFileWhole) {
  // Each pass blocks the tables file in a different way. A non-empty name expects
  // kRecoverFailToOpen; the other pass expects kRecoverFailToPrint.
  for (const char* blocked : {"FHie.txt", ""}) {
    test_common::TempFolder folder;
    fixture_f::Data data;
    const TraitAverageSettings s = Settings();
    const std::vector<std::string> names{"FHie.txt", s.functional.reportFile};
    // The old report and tables file exist before the run, so the test can check that the failure
    // left them whole.
    test_common::WriteOldFiles(names);
    const int code = test_common::RecoveryCodeOfFailure(blocked, [&] { FrequencyTraitsScalingUp(s, data.View()); });
    EXPECT_EQ(code, *blocked ? kRecoverFailToOpen : kRecoverFailToPrint);
    test_common::ExpectOldFilesWhole(names, blocked, blocked);
    // Only the two old files remain, so the failed run left no extra file in the folder.
    EXPECT_EQ(folder.Files().size(), 2u) << blocked;
  }
}

TEST(TraitAverageScalingUp, MissingEcosystemValueIsSkipped) {
  test_common::TempFolder folder;
  fixture_f::Data data;
  CommunityDataView d = data.View();
  // Marks one environmental value of community 1 as missing (-999), so that community's value is
  // skipped in r(TE).
  d.E[1][1] = -999;
  FrequencyTraitsScalingUp(Settings(), d);
  const std::string report = folder.Read("FPrinda.txt");
  const std::string key = "ro(TE)=\t";
  const std::size_t at = report.find(key);
  ASSERT_NE(at, std::string::npos);
  // The tolerance covers the few digits the report prints; the reference value comes from numpy.
  EXPECT_NEAR(std::stod(report.substr(at + key.size())), 0.0784479206, 2e-6) << report;  // numpy, community_means.py rule
}

TEST(TraitAverageScalingUp, WeightZeroTraitIsARowOfZerosAndLeftOutOfTheLists) {
  test_common::TempFolder folder;
  fixture_f::Data data;
  // Trait n gets weight zero: it drops out of the trait set and the selected count, but keeps a
  // row of zeros in the tables file.
  data.weights = {1, 0, 1};
  const TraitAverageResult r = FrequencyTraitsScalingUp(Settings(), data.View());
  EXPECT_EQ(r.selectedTraits, 2);
  const std::string hie = folder.Read("FHie.txt");
  EXPECT_NE(hie.find("\n0\t0\t0\t\n"), std::string::npos) << hie;
  const std::string report = folder.Read("FPrinda.txt");
  EXPECT_NE(report.find("Trait set:        b  q  \n"), std::string::npos) << report;
  // With one trait left out, the report no longer says that all traits were considered.
  EXPECT_EQ(report.find("All traits were considered"), std::string::npos);
  EXPECT_NE(report.find("Traits:\tb \tq \t\n"), std::string::npos);
}

// Two communities give one pair, one community none: fewer than the 3 pairs
// a correlation needs, "NA" (no longer 1 by the two-community rule).
TEST(TraitAverageScalingUp, FewerThanThreeCommunities) {
  // The arrays are sized for two communities; d.nComm alone decides whether the run sees two or
  // one.
  for (int nComm : {2, 1}) {
    test_common::TempFolder folder;
    // Both rows of E hold the same value 5.
    std::vector<std::vector<float>> B = {{1}, {3}}, W = {{1, 1}, {2, 2}}, E = {{5}, {5}};
    auto rb = test_common::RowPointers(B), rw = test_common::RowPointers(W), re = test_common::RowPointers(E);
    std::vector<std::string> names = {"t"}, comms = {"c1", "c2"};
    auto ln = test_common::RowPointers(names), lc = test_common::RowPointers(comms);
    std::vector<int> types = {3}, states = {0}, envTypes = {3};
    std::vector<float> weights = {1};
    CommunityDataView d;
    d.nOTU = 2;
    d.nTraits = 1;
    d.nComm = nComm;
    d.nEnv = 1;
    d.B = rb.data();
    d.W = rw.data();
    d.E = re.data();
    d.traitLabels = ln.data();
    d.communityLabels = lc.data();
    d.traitTypes = types.data();
    d.traitStates = states.data();
    d.traitWeights = weights.data();
    d.envTypes = std::span<int>(envTypes);
    FrequencyTraitsScalingUp(Settings(), d);
    const std::string report = folder.Read("FPrinda.txt");
    // With one pair of communities or none, a correlation cannot be formed, so the report prints
    // "NA" instead of a number.
    const char* expected = "ro(TE)=\tNA\tTraits:\tt \t\n";
    EXPECT_NE(report.find(expected), std::string::npos) << report;
  }
}

TEST(TraitAverageScalingUp, OlderFormReadsTheCodesAndBreaksTheLabelLines) {
  test_common::TempFolder folder;
  // 2 OTUs, 2 traits coded "0304" and "1002"; 41 communities, 1 of each OTU.
  std::vector<std::string> codeText = {"0304", "1002"};
  auto codes = test_common::RowPointers(codeText);
  // B is all zeros, so the trait values come from the codes rather than from B; W holds one of
  // each OTU in each of the 41 communities.
  std::vector<std::vector<float>> B = {{0, 0}, {0, 0}}, W(2, std::vector<float>(41, 1.0f));
  auto rb = test_common::RowPointers(B), rw = test_common::RowPointers(W);
  std::vector<std::string> names = {"a", "b"}, comms;
  for (int c = 0; c < 41; ++c) comms.push_back(std::string("r").append(std::to_string(c)));
  auto ln = test_common::RowPointers(names), lc = test_common::RowPointers(comms);
  // The order {2, 1} puts trait b first, as the "Order:" line of the report shows.
  std::vector<int> types = {3, 3}, states = {0, 0}, order = {2, 1};
  std::vector<float> weights = {1, 1};
  CommunityDataView d;
  d.nOTU = 2;
  d.nTraits = 2;
  d.nComm = 41;
  d.B = rb.data();
  d.W = rw.data();
  d.traitLabels = ln.data();
  d.communityLabels = lc.data();
  d.traitTypes = types.data();
  d.traitStates = states.data();
  d.traitWeights = weights.data();
  // Unlike the other tests, the older entry point also takes the order of priority and the code
  // strings.
  FrequencyTraitsScalingUp_Old(Settings(), d, order.data(), codes.data());
  // T = W B+: every community has 3 + 10 = 13 of trait a, 4 + 2 = 6 of trait b;
  // normalised over 41 equal rows: 1 / sqrt(41).
  const std::string hie = folder.Read("FHie.txt");
  // All 41 communities have the same row, so unit length gives 1 / sqrt(41) for every entry of a
  // trait's column.
  const std::string row = G(1 / std::sqrt(41.0)) + "\t";
  EXPECT_EQ(hie.substr(0, 5), "2\t41\n");
  // The header "2\t41\n" is 5 characters, so the first value starts at offset 5.
  EXPECT_EQ(hie.substr(5, row.size()), row);
  const std::string report = folder.Read("FPrinda.txt");
  // In the older form the trait set line stays empty, and the order line follows it.
  EXPECT_NE(report.find("Trait set:        \nOrder:            b  a  \n"), std::string::npos) << report;
  EXPECT_NE(report.find("All traits were considered.\n"), std::string::npos);
  // A line end after the 18th label and after every 22 more, none after the last.
  EXPECT_NE(report.find("r17   \nr18   "), std::string::npos);
  EXPECT_NE(report.find("r39   \nr40   "), std::string::npos);
  // Each label is padded to six characters, and the report ends right after the last label, with
  // no line end.
  EXPECT_EQ(report.substr(report.size() - 6), "r40   ");
}

}  // namespace

}  // namespace functional_trait_average_scaling_up_test
