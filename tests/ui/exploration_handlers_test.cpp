// The session's entry points of the older explorations and of the structured
// table, run as their handlers would on small coded sessions loaded with
// OpenFormda_OLD in a temporary folder (no menu letter reaches them).
//
// coded_twins.txt: traits sz (quantitative, range 4) and fm (nominal); OTUs
// 0301 (twice: the first two OTUs share every code), 0502, 0102, 0501 over
// communities r1..r3; species Abies alba (OTUs 1, 4, 5) and Betula (2, 3,
// 5). coded_single.txt: one community, one trait labelled "sp";
// coded_six.txt: six OTUs over r1..r3 for the polythetic groups. Tables,
// indeterminacies, Gower similarities, the complete-linkage cut and Xp are in
// tests/reference/functional_contingency_tables.R (.out).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/recovery.hpp"
#include "base/safe_writer.hpp"
#include "session/formatted_data.hpp"
#include "session/globals.hpp"
#include "session/session_files_helpers.hpp"
#include "ui/exploration_inputs.hpp"
#include "common/failed_writes.hpp"

namespace ui_exploration_handlers_test {

namespace {

const std::string kDashes43(43, '-');
const std::string kSpeciesHead = "PFT#\tSpecies\n----\t" + kDashes43 + "\n";
const std::string kSummaryHead =
    "Presence(%) and dominance (average peformance when PFT is present):\n"
    "PFT\t\tPresence(%)\t\tAvg.perf.\n---\t\t-----------\t\t---------\n";

// The first `count` numbers that follow `heading` in `text`.
std::vector<double> NumbersAfter(const std::string& text, const std::string& heading, std::size_t count) {
  const std::size_t at = text.find(heading);
  if (at == std::string::npos) {
    ADD_FAILURE() << "missing: " << heading;
    return {};
  }
  std::istringstream in(text.substr(at + heading.size()));
  std::vector<double> v(count);
  for (double& x : v) in >> x;
  if (!in) ADD_FAILURE() << "fewer than " << count << " numbers after: " << heading;
  return v;
}

void ExpectValues(const std::vector<double>& got, const std::vector<double>& want, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t k = 0; k < want.size(); ++k)
    EXPECT_NEAR(got[k], want[k], 1e-5 * std::max(1.0, std::fabs(want[k]))) << what << " " << k;
}

class ExplorationHandlers : public ::testing::Test {
 protected:
  void Load(const std::string& fixture) { LoadText(session_test::Fixture(fixture)); }
  void LoadText(const std::string& text) {
    folder_.Write("CFormda.txt", text);
    SetSessionName("C");
    volumeName.clear();
    whichFormda = "CFormda.txt";
    OpenFormda_OLD(1);
    whichPrinda = sessionName + prindaExt;
    whichHier = sessionName + hierExt;
    prindaMode = "a";
    // What the track file holds for a session: priorities and weights.
    for (int i = 0; i < nch; ++i) {
      nchor[i] = i + 1;
      weight[i] = 1;
    }
    nGrPoly[0] = 2;
    fuzzy = 0;
    fuzziness = 1;
    part = 1;
    poolCSTopt = 1;
    isHierarchical = 1;
    countDoubleAbsence = 1;
    clusMethPoolCSTs = 2;
    princont = 'y';
    printSpp = 'y';
    print_indet = 'n';
    print_gindex = 'n';
  }
  // The report after its time stamp (the line after the third rule line).
  std::string ReportFromSession() {
    const std::string report = folder_.Read("CPrinda.txt");
    const std::size_t at = report.find("Session:");
    return at == std::string::npos ? report : report.substr(at);
  }
  static bool HasFile(const std::string& name) { return std::filesystem::exists(name); }
  session_test::SessionFolder folder_;
  session_test::StoppedClock clock_;
};

TEST_F(ExplorationHandlers, HierarchicalAccumEveryLevelWithSpecies) {
  Load("coded_twins.txt");
  HierarchicalAccum();
  const std::string head =
      "Session:          C\nFormatted data:   CFormda.txt\nUnformatted data: Twin data\n\n"
      "Trait set:        \nOrder:            sz fm \nNumber of states: 3  2  \nTrait types:       3  2  "
      "\nTrait weights:     1\t1\t\nPooling of populations: 1 (monothetic)\n"
      "\nNumber of communities: 3\nCommunity labels: r1    r2    r3    "
      "\nFuzzy transformation: none (crisp)\nData partition type: mixed\n\n";
  const std::string level1 =
      "\nContingency table level 1: \nPFT\t  \tsz\tfm\t r1\t r2\t r3\t\n---\t  \t--\t--\t---\t---\t---\t\n"
      "1  \t  \t 3\t 1\t  3\t  1\t  1\t\n2  \t  \t 5\t 2\t  0\t  3\t  1\t\n3  \t  \t 1\t 2\t  0\t  0\t  2\t\n"
      "4  \t  \t 5\t 1\t  1\t  0\t  0\t\n\n" +
      kSummaryHead +
      "  1\t        100\t\t  1.66667\n  2\t    66.6667\t\t        2\n  3\t    33.3333\t\t        2\n"
      "  4\t    33.3333\t\t        1\n\n"
      "\nPFT/Species correspondence, level 1:\n" +
      kSpeciesHead + "1   \tAbie\tBetu\t\n2   \tBetu\t\n3   \tAbie\t\n4   \tAbie\tBetu\t\n" +
      "\nLevel 1: \nAverage indeterminacy: 0.583333\n";
  const std::string level2 =
      "\nContingency table level 2: \nPFT\t  \tsz\t r1\t r2\t r3\t\n---\t  \t--\t---\t---\t---\t\n"
      "1  \t  \t 3\t  3\t  1\t  1\t\n2  \t  \t 5\t  1\t  3\t  1\t\n3  \t  \t 1\t  0\t  0\t  2\t\n\n" +
      kSummaryHead + "  1\t        100\t\t  1.66667\n  2\t        100\t\t  1.66667\n  3\t    33.3333\t\t        2\n\n" +
      "\nPFT/Species correspondence, level 2:\n" + kSpeciesHead +
      "1   \tAbie\tBetu\t\n2   \tAbie\tBetu\t\n3   \tAbie\t\n" + "\nLevel 2: \nAverage indeterminacy: 0.222222\n";
  const std::string sorted = "\nSpecies name\n" + std::string(46, '-') + "\nAbies alba\nBetula\n";
  EXPECT_EQ(ReportFromSession(), head + level1 + level2 + sorted);
  EXPECT_EQ(folder_.Read("CHie.txt"), "4\t3\n3 1 1 \n0 3 1 \n0 0 2 \n1 0 0 \n3\t3\n3 1 1 \n1 3 1 \n0 0 2 \n");
  EXPECT_EQ(rcst[0], 4);
  EXPECT_EQ(rcst[1], 3);
}

// part 2: no indeterminacy (reported 0); one level without a hierarchy; the
// indeterminacy matrix printed on request.
TEST_F(ExplorationHandlers, HierarchicalAccumQuantitativePartitionOneLevel) {
  Load("coded_twins.txt");
  part = 2;
  isHierarchical = 0;
  princont = 'n';
  printSpp = 'n';
  print_indet = 'y';
  HierarchicalAccum();
  const std::string report = ReportFromSession();
  EXPECT_NE(report.find("Trait set:        sz fm \n"), std::string::npos);
  EXPECT_NE(report.find("Data partition type: quantitative\n\n\nAverage indeterminacy: 0\nIndeterminacy matrix: \n"),
            std::string::npos);
  EXPECT_EQ(report.find("Level 1"), std::string::npos);
  EXPECT_EQ(report.find("Species name"), std::string::npos);
  // One block; W was partitioned (cells minus the community's mean per OTU).
  const std::string hie = folder_.Read("CHie.txt");
  EXPECT_EQ(hie.substr(0, 4), "4\t3\n");
  EXPECT_EQ(std::count(hie.begin(), hie.end(), '\t'), 1);
}

// The type similarities (Gower over the codes 0301, 0502, 0102, 0501), the
// globally adjusted table and the pairwise adjusted tables. Values:
// tests/reference/functional_exploration.R (.out).
TEST_F(ExplorationHandlers, HierarchicalAccumFuzzyForms) {
  Load("coded_twins.txt");
  fuzzy = 1;
  isHierarchical = 0;
  print_gindex = 'y';
  HierarchicalAccum();
  std::string report = ReportFromSession();
  EXPECT_NE(report.find("Fuzzy transformation: fuzzy global\n      Degree of fuzziness: 1\n"), std::string::npos);
  ExpectValues(NumbersAfter(report, "Monothetic PFT similarity index: \n", 16),
               {1, 0.25, 0.25, 0.75, 0.25, 1, 0.5, 0.5, 0.25, 0.5, 1, 0, 0.75, 0.5, 0, 1}, "S");
  EXPECT_NE(report.find("\nContingency tables weighted by fuzzy sets: \n\nContingency table: \n"), std::string::npos);
  // The adjusted table, types in rows; each community keeps its total (5, 4, 4).
  const std::string adjusted = folder_.Read("CHie.txt");
  EXPECT_EQ(adjusted.substr(0, 4), "4\t3\n");
  ExpectValues(NumbersAfter(adjusted, "4\t3\n", 12),
               {5.0 / 3, 7.0 / 9, 0.875, 5.0 / 9, 13.0 / 9, 1.125, 1.0 / 3, 7.0 / 9, 1.375, 13.0 / 9, 1, 0.625},
               "CHie.txt");

  // Pairwise: one table per pair of communities, no hierarchy-tables file;
  // each pair is adjusted over the types present in either community, so
  // type 3 (absent from r1 and r2) stays 0 in their pair, type 4 in r2 r3.
  Load("coded_twins.txt");
  std::remove("CHie.txt");
  std::remove("CPrinda.txt");
  fuzzy = 2;
  isHierarchical = 0;
  HierarchicalAccum();
  report = ReportFromSession();
  EXPECT_NE(report.find("Community pair r1 r2:\n\nContingency table: \nPFT\t  \tsz\tfm\t      r1\t      r2\t\n"),
            std::string::npos);
  // Per pair, the two columns of the four types in rows.
  const struct {
    const char* pair;
    std::vector<double> columns;
  } pairs[] = {{"r1 r2", {20.0 / 11, 28.0 / 29, 20.0 / 33, 52.0 / 29, 0, 0, 52.0 / 33, 36.0 / 29}},
               {"r1 r3", {5.0 / 3, 0.875, 5.0 / 9, 1.125, 1.0 / 3, 1.375, 13.0 / 9, 0.625}},
               {"r2 r3", {28.0 / 27, 28.0 / 27, 52.0 / 27, 36.0 / 27, 28.0 / 27, 44.0 / 27, 0, 0}}};
  for (const auto& p : pairs) {
    const std::string heading = std::string("Community pair ") + p.pair + ":\n";
    const std::size_t at = report.find(heading);
    ASSERT_NE(at, std::string::npos) << p.pair;
    std::istringstream in(report.substr(at + heading.size()));
    std::string line;
    for (int skip = 0; skip < 4; ++skip) std::getline(in, line);  // blank, title, heads, rule
    std::vector<double> columns;
    for (int t = 0; t < 4 && std::getline(in, line); ++t) {
      std::vector<std::string> fields;
      std::istringstream cells(line);
      for (std::string f; std::getline(cells, f, '\t');) fields.push_back(f);
      ASSERT_GE(fields.size(), 6u) << line;
      columns.push_back(std::stod(fields[4]));
      columns.push_back(std::stod(fields[5]));
    }
    ExpectValues(columns, p.columns, p.pair);
  }
  EXPECT_FALSE(HasFile("CHie.txt"));
}

// fuzzy 3 leaves the tables as they are; with polythetic pooling the header
// names the Gower option.
TEST_F(ExplorationHandlers, HierarchicalAccumFuzzyBelongingAndPolytheticHeader) {
  Load("coded_twins.txt");
  fuzzy = 3;
  poolCSTopt = 2;
  countDoubleAbsence = 0;
  princont = 'n';
  printSpp = 'n';
  HierarchicalAccum();
  const std::string report = ReportFromSession();
  EXPECT_NE(report.find("Pooling of populations: 2 (polythetic)\nGower similarity index between populations modified "
                        "to count matching absences in binary traits? not\n\nNumber of communities: 3\n"),
            std::string::npos);
  EXPECT_NE(report.find("\nFuzzy transformation: fuzzy (fuzzy belonging of OTUs to types)\nData partition type: mixed\n"),
            std::string::npos);
  EXPECT_EQ(folder_.Read("CHie.txt"), "4\t3\n3 1 1 \n0 3 1 \n0 0 2 \n1 0 0 \n3\t3\n3 1 1 \n1 3 1 \n0 0 2 \n");
}

// A single community: the average indeterminacy has no pair (NA); a single
// trait "sp": species columns, species heads in the summary, no
// correspondence lists, the sorted species list.
TEST_F(ExplorationHandlers, SingleCommunityAndSpeciesTrait) {
  Load("coded_single.txt");
  HierarchicalAccum();
  const std::string report = ReportFromSession();
  const std::string tail = "Data partition type: mixed\n\n"
                           "\nContingency table level 1: \nPFT\t  \tsp  \t r1\t\n---\t  \t--  \t---\t\n"
                           "1  \t  \tQuer\t  1\t\n2  \t  \tFagu\t  2\t\n\n" +
                           kSummaryHead + "Fagu\t        100\t\t        2\nQuer\t        100\t\t        1\n\n" +
                           "\nLevel 1: \nAverage indeterminacy: NA\n" + "\nSpecies name\n" + std::string(46, '-') +
                           "\nFagus\nQuercus\n";
  ASSERT_GE(report.size(), tail.size());
  EXPECT_EQ(report.substr(report.size() - tail.size()), tail);
  EXPECT_EQ(report.find("PFT/Species correspondence"), std::string::npos);
  EXPECT_EQ(folder_.Read("CHie.txt"), "2\t1\n1 \n2 \n");

  // The polythetic form: two groups of one OTU each; species lists skipped,
  // the sorted list kept.
  Load("coded_single.txt");
  std::remove("CPrinda.txt");
  poolCSTopt = 2;
  HierarchicalAccumPolythetic();
  const std::string polythetic = ReportFromSession();
  EXPECT_NE(polythetic.find("Populations pooled according to groups (polythetic PFTs):\nContingency table level 1: \n"
                            "PFT\t  \tsp  \t r1\t\n---\t  \t--  \t---\t\n1  \t  \tQuer\t  1\t\n"
                            "2  \t  \tFagu\t  2\t\n\n"),
            std::string::npos);
  EXPECT_EQ(polythetic.find("PFT/Species correspondence"), std::string::npos);
  EXPECT_NE(polythetic.find("\nSpecies name\n"), std::string::npos);
  EXPECT_EQ(folder_.Read("CHie.txt"), "2\t1\n1\t\n2\t\n");
}

TEST_F(ExplorationHandlers, PolytheticGroupsOfTwinOtus) {
  Load("coded_twins.txt");
  poolCSTopt = 2;
  nGrPoly[0] = 9;  // lowered to the 4 distinct OTUs, then cut into 4 groups
  HierarchicalAccumPolythetic();
  EXPECT_EQ(nGrPoly[0], 4);
  EXPECT_EQ(isHierarchical, 0);

  Load("coded_twins.txt");
  std::remove("CPrinda.txt");
  poolCSTopt = 2;
  HierarchicalAccumPolythetic();
  EXPECT_EQ(nGrPoly[0], 2);
  const std::string report = ReportFromSession();
  EXPECT_NE(report.find("Trait set:        sz fm \nNumber of states: 3  2  \nTrait type:       3  2  "
                        "\nTrait weight:     1  1  \nPooling of populations: 2 (polythetic)\n"
                        "\nClustering method of populations: 2 (complete linkage)\n"
                        "Gower similarity index between populations modified to count matching absences in binary "
                        "traits? yes\nAll traits were considered in the computation of Gower similarity index.\n"),
            std::string::npos);
  EXPECT_NE(report.find("Monothetic PFTs (identical populations for the selected traits were pooled): \n"),
            std::string::npos);
  // Each type of level 1 shows the group of its representative OTU: types
  // 1..4 are OTUs 1, 3, 4, 5, in groups 1, 2, 2, 1.
  EXPECT_NE(report.find("\nContingency table: \nOTU\tGr\tsz\tfm\t r1\t r2\t r3\t\n---\t--\t--\t--\t---\t---\t---\t\n"
                        "1  \t1 \t 3\t 1\t  3\t  1\t  1\t\n2  \t2 \t 5\t 2\t  0\t  3\t  1\t\n"
                        "3  \t2 \t 1\t 2\t  0\t  0\t  2\t\n4  \t1 \t 5\t 1\t  1\t  0\t  0\t\n\n"),
            std::string::npos);
  EXPECT_NE(report.find("\nDegrees of belonging of 5 populations (rows) in 4 monothetic groups (columns):\n"),
            std::string::npos);
  // Pooled states: group 1 (types 1 and 4) sz mean 4, fm 1; group 2 sz 3, fm 2.
  EXPECT_NE(report.find("\nPopulations pooled according to groups (polythetic PFTs):\nContingency table level 1: \n"
                        "PFT\t  \tsz\tfm\t r1\t r2\t r3\t\n---\t  \t--\t--\t---\t---\t---\t\n"
                        "1  \t  \t4\t1\t  4\t  1\t  1\t\n2  \t  \t3\t2\t  0\t  3\t  3\t\n\n"),
            std::string::npos);
  EXPECT_NE(report.find("\nPFT/Species correspondence, level 1 (monothetic PFTs):\n" + kSpeciesHead +
                        "1   \tAbie\tBetu\t\n2   \tBetu\t\n2   \tAbie\t\n1   \tAbie\tBetu\t\n"
                        "\n\nPopulations pooled according to groups (polythetic PFTs):\n" +
                        kSpeciesHead + "1   \tAbie\tBetu\t\n2   \tAbie\tBetu\t\n"),
            std::string::npos);
  EXPECT_EQ(folder_.Read("CHie.txt"), "2\t3\n4\t1\t1\t\n0\t3\t3\t\n");
}

// Under monothetic pooling the table of the polythetic groups shows the
// pooled states as under polythetic pooling (not a 0 for every trait).
TEST_F(ExplorationHandlers, PolytheticGroupsShowPooledStatesUnderMonotheticPooling) {
  Load("coded_twins.txt");
  ASSERT_EQ(poolCSTopt, 1);
  HierarchicalAccumPolythetic();
  const std::string report = ReportFromSession();
  EXPECT_NE(report.find("\nPopulations pooled according to groups (polythetic PFTs):\nContingency table level 1: \n"
                        "PFT\t  \tsz\tfm\t r1\t r2\t r3\t\n---\t  \t--\t--\t---\t---\t---\t\n"
                        "1  \t  \t4\t1\t  4\t  1\t  1\t\n2  \t  \t3\t2\t  0\t  3\t  3\t\n\n"),
            std::string::npos);
}

// Each procedure changes the session's data in place: the session is marked
// for reloading, also when the procedure refuses its settings.
TEST_F(ExplorationHandlers, ProceduresMarkTheSessionForReloading) {
  struct Case {
    const char* what;
    void (*run)();
    int fuzzy;
  } cases[] = {{"HierarchicalAccum", [] { HierarchicalAccum(); }, 0},
               {"HierarchicalAccumPolythetic", [] { HierarchicalAccumPolythetic(); }, 0},
               {"HierarchicalAccumPolythetic refused", [] { HierarchicalAccumPolythetic(); }, 1},
               {"StructTable", [] { StructTable(); }, 0}};
  for (const Case& c : cases) {
    Load("coded_twins.txt");
    whichLevelGrCST = 1;
    fuzzy = c.fuzzy;
    dirtyOrig = 0;
    try {
      c.run();
    } catch (const std::invalid_argument&) {
    }
    EXPECT_EQ(dirtyOrig, 1) << c.what;
  }
}

// A run that fails leaves the old report and tables file whole: a tables
// file that cannot be written (a folder in its place) ends with code 4 after
// the report was begun, a failed write (a full device) with code 3.
TEST_F(ExplorationHandlers, FailedRunsLeaveEveryOldFileWhole) {
  struct Case {
    const char* what;
    void (*run)();
    const char* blocked;  // empty: every write fails
  } cases[] = {{"HierarchicalAccum", [] { HierarchicalAccum(); }, "CHie.txt"},
               {"HierarchicalAccum", [] { HierarchicalAccum(); }, ""},
               {"HierarchicalAccumPolythetic", [] { HierarchicalAccumPolythetic(); }, "CHie.txt"},
               {"HierarchicalAccumPolythetic", [] { HierarchicalAccumPolythetic(); }, ""},
               {"StructTable", [] { StructTable(); }, ""},
               {"PrintEnvMatrix", [] { PrintEnvMatrix(); }, ""}};
  const std::vector<std::string> names{"CHie.txt", "CPrinda.txt"};
  for (const Case& c : cases) {
    Load("coded_twins.txt");
    whichLevelGrCST = 1;
    test_common::WriteOldFiles(names);
    test_common::PrepareFailure(c.blocked);
    const session_test::Raised r = session_test::RunExpectingRecovery(c.run);
    test_common::EndFailure();
    EXPECT_EQ(r.code, *c.blocked ? kRecoverFailToOpen : kRecoverFailToPrint) << c.what << c.blocked;
    test_common::ExpectOldFilesWhole(names, c.blocked, c.what);
    std::filesystem::remove_all("CHie.txt");
  }
}

// coded_six.txt: six OTUs (OTUs 1 and 4 share every code) clustered by sum
// of squares and cut into 3 groups, OTUs 1 4 6 | 2 5 | 3; crisp and fuzzy
// belonging. Values: tests/reference/functional_exploration.R (.out).
TEST_F(ExplorationHandlers, PolytheticSumOfSquaresAndFuzzyBelonging) {
  struct Case {
    int fuzzy;
    std::vector<double> U, Xp;  // OTUs by groups, communities by groups
  } cases[] = {
      {0, {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 1, 0, 0}, {6, 0, 1, 0, 5, 1, 4, 2, 0}},
      {3,
       {0.625, 0.208333, 0.166667, 0.115385, 0.576923, 0.307692, 0.166667, 0.3, 0.533333, 0.625, 0.208333, 0.166667,
        0.166667, 0.5, 0.333333, 0.625, 0.125, 0.25},
       {3.91667, 1.3, 1.78333, 0.846154, 3.03077, 2.12308, 2.78205, 1.82692, 1.39103}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fuzzy);
    Load("coded_six.txt");
    std::remove("CPrinda.txt");
    clusMethPoolCSTs = 3;
    nGrPoly[0] = 3;
    fuzzy = c.fuzzy;
    printSpp = 'n';
    HierarchicalAccumPolythetic();
    const std::string report = ReportFromSession();
    // The monothetic groups pool the twins' columns (OTUs 1 and 4).
    ExpectValues(NumbersAfter(report, "\nPooled performance matrix (3 relevs x 5 population monothetic groups):\n", 15),
                 {3, 0, 1, 0, 3, 0, 3, 1, 2, 0, 3, 1, 0, 1, 1}, "Xm");
    ExpectValues(NumbersAfter(report, "\nDegrees of belonging of 6 populations (rows) in 3 polythetic groups (columns):\n",
                              18),
                 c.U, "U");
    ExpectValues(NumbersAfter(report, "\nPooled performance matrix (3 relevs x 3 population polythetic groups):\n", 9),
                 c.Xp, "Xp");
    // The tables file holds Xp with the groups in rows.
    const std::string hie = folder_.Read("CHie.txt");
    ASSERT_EQ(hie.substr(0, 4), "3\t3\n");
    std::vector<double> byGroups;
    for (int g = 0; g < 3; ++g)
      for (int k = 0; k < 3; ++k) byGroups.push_back(c.Xp[static_cast<std::size_t>(3 * k + g)]);
    ExpectValues(NumbersAfter(hie, "3\t3\n", 9), byGroups, "CHie.txt");
  }
}

TEST_F(ExplorationHandlers, PolytheticRefusesFuzzyAdjustmentsBeforeWriting) {
  for (int f : {1, 2}) {
    Load("coded_twins.txt");
    fuzzy = f;
    EXPECT_THROW(HierarchicalAccumPolythetic(), std::invalid_argument) << f;
    EXPECT_FALSE(HasFile("CPrinda.txt"));
    EXPECT_FALSE(HasFile("CHie.txt"));
  }
}

TEST_F(ExplorationHandlers, StructTableOwnGroupsAndPartitions) {
  Load("coded_twins.txt");
  whichLevelGrCST = 1;
  printSpp = 'n';
  StructTable();
  const std::string report = folder_.Read("CPrinda.txt");
  EXPECT_EQ(report.substr(0, 1), "\n");
  EXPECT_NE(report.find("STRUCTURED TABLE \n"), std::string::npos);
  const std::string own =
      "Level on trait hierarchy: 1\nCommunities and PFTs are arranged according to groups.\n"
      "Community group label below each community label.\n\n"
      "OTU\tGr\tsz\tfm\t r1\t r2\t r3\t\n   \t  \t  \t  \t  1\t  2\t  3\t\n---\t--\t--\t--\t---\t---\t---\t\n"
      "1  \t1 \t 3\t 1\t  3\t  1\t  1\t\n2  \t2 \t 5\t 2\t  0\t  3\t  1\t\n3  \t3 \t 1\t 2\t  0\t  0\t  2\t\n"
      "4  \t4 \t 5\t 1\t  1\t  0\t  0\t\n\n";
  ASSERT_GE(report.size(), own.size());
  EXPECT_EQ(report.substr(report.size() - own.size()), own);
  EXPECT_EQ(rcst[0], 4);

  // Partitions: communities r2 | r1 r3, types 2 3 | 1 4.
  Load("coded_twins.txt");
  std::remove("CPrinda.txt");
  whichLevelGrCST = 1;
  nGroups = 2;
  groupRel[0] = 2;
  groupRel[1] = 1;
  groupRel[2] = 2;
  std::snprintf(grLabel[0], 2, "A");
  std::snprintf(grLabel[1], 2, "B");
  nCstGroups = 2;
  const int typeGroups[] = {2, 1, 1, 2};
  for (int t = 0; t < 4; ++t) groupCst[t] = typeGroups[t];
  std::snprintf(grCstLabel[0], 2, "x");
  std::snprintf(grCstLabel[1], 2, "y");
  StructTable();
  const std::string arranged =
      "OTU\tGr\tsz\tfm\t r2\t r1\t r3\t\n   \t  \t  \t  \t  A\t  B\t  B\t\n---\t--\t--\t--\t---\t---\t---\t\n"
      "2  \tx \t 5\t 2\t  3\t  0\t  1\t\n3  \tx \t 1\t 2\t  0\t  0\t  2\t\n1  \ty \t 3\t 1\t  1\t  3\t  1\t\n"
      "4  \ty \t 5\t 1\t  0\t  1\t  0\t\n\n"
      "\nPFT/Species correspondence, level 1:\n" +
      kSpeciesHead + "2   \tBetu\t\n3   \tAbie\t\n1   \tAbie\tBetu\t\n4   \tAbie\tBetu\t\n";
  const std::string second = folder_.Read("CPrinda.txt");
  ASSERT_GE(second.size(), arranged.size());
  EXPECT_EQ(second.substr(second.size() - arranged.size()), arranged);
}

TEST_F(ExplorationHandlers, StructTableRefusesPartitionsThatDoNotFit) {
  struct Case {
    const char* name;
    int nCstGroups, badType, nGroups, badCommunity;
  } cases[] = {{"type group above the count", 2, 3, 0, 0},
               {"type group 0", 2, 0, 0, 0},
               {"community group above the count", 0, 1, 2, 5}};
  for (const Case& c : cases) {
    Load("coded_twins.txt");
    whichLevelGrCST = 1;
    nCstGroups = c.nCstGroups;
    for (int t = 0; t < tcst; ++t) groupCst[t] = 1;
    groupCst[3] = c.badType;
    nGroups = c.nGroups;
    for (int k = 0; k < ncsm; ++k) groupRel[k] = 1;
    groupRel[2] = c.badCommunity;
    EXPECT_THROW(StructTable(), std::invalid_argument) << c.name;
    EXPECT_FALSE(HasFile("CPrinda.txt")) << c.name;
  }
  Load("coded_twins.txt");
  whichLevelGrCST = 3;
  EXPECT_THROW(StructTable(), std::invalid_argument);
}

TEST_F(ExplorationHandlers, CommunityLabelLinesOf40Communities) {
  // 40 communities: 18 labels on the first line, then 22.
  std::string data = "Wide data\n1 \nab\t\n2\t\n1\t\n1\t\n40 \n";
  for (int c = 1; c <= 40; ++c) ((data += "c") += std::to_string(c)) += "\t";
  data += "\n1 \n";
  for (int c = 0; c < 40; ++c) data += "1\t";
  data += "\n0\t0\t0\t0\t0\t0\t0\t\n\n01\t";
  for (int c = 0; c < 40; ++c) data += "1\t";
  data += "\n0 \n0 \nSMW 1\nMon Dec 14 06:13:57 2026\n";
  LoadText(data);
  princont = 'n';
  printSpp = 'n';
  HierarchicalAccum();
  std::string first = "Community labels: ", second = "\n";
  for (int c = 1; c <= 18; ++c) {
    std::string label = std::string("c").append(std::to_string(c));
    first += label + std::string(6 - label.size(), ' ');
  }
  for (int c = 19; c <= 40; ++c) ((second += "c") += std::to_string(c)) += "   ";
  EXPECT_NE(folder_.Read("CPrinda.txt").find(first + second + "\nFuzzy transformation"), std::string::npos);
}

}  // namespace

}  // namespace ui_exploration_handlers_test
