// The handlers of the further community analyses and of the environmental
// menu, run on fixture F (3 traits, 3 communities c1..c3, 4 OTUs, 2 ecosystem
// variables e1, e2) in a temporary folder, with result files written by the
// test and scripted answers.
#include "ui/community_handlers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/sample_correlation.hpp"
#include "common/scripted_dialog.hpp"
#include "session/formatted_data.hpp"
#include "session/globals.hpp"
#include "session/session_files_helpers.hpp"
#include "session/track_file.hpp"
#include "ui/analysis_dialogs.hpp"
#include "ui/analysis_inputs.hpp"
#include "ui/environment_handlers.hpp"
#include "ui/fixture_f_session.hpp"
#include "ui/menu_header.hpp"
#include "ui/randomization_dialogs.hpp"
#include "ui/ranking_dispatch.hpp"
#include "ui/structure_menus.hpp"

namespace ui_community_handlers_test {

namespace {

using test_common::Has;
using test_common::Script;

using test_common::Correlation;

class Handlers : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture_f::LoadSession(fixture_f::FormdaText());
    sessionShortName = "F";
    whichPrinda = "FPrinda.txt";
    optmain1 = 'V';
    optmain = 'V';
    runMacro = true;  // no waits
    isHierarchical = 0;
    // The hierarchy of a functional analysis: traits in their own order.
    for (int t = 0; t < nch; ++t) nchor[t] = t + 1;
  }
  void TearDown() override {
    runMacro = false;
    sessionShortName.clear();
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(name); }
  session_test::SessionFolder folder_;
  session_test::StoppedClock clock_;
};

// ---- profiles --------------------------------------------------------------

TEST_F(Handlers, ProfileOfNeighbourResemblancesLeavesTheLastPointsZero) {
  // Upper triangles with the diagonal: c1-c2 5, c1-c3 7, c2-c3 9.
  folder_.Write("FNRe.txt", "0 5 7\n0 9\n0\n");
  whichNRese = "FNRe.txt";
  hasNRese = 1;
  SMWSize = 1;
  const auto run = Script("6\n1\n1\n", [] { IFProfile(); });
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(Has(run.prompts, "\n\nProfile data saved on file ProfileData.txt\n"));
  const std::string data = folder_.Read("ProfileData.txt");
  // Point i: the resemblance of communities i and i + 1; the last point 0.
  EXPECT_EQ(data.substr(0, data.find("\n\n") + 2), "PROFILE DATA:\nVertical axis coordinates:\n5\n9\n0\n\n") << data;
  EXPECT_EQ(roFrom, 6);
}

TEST_F(Handlers, ProfileOfTheVariableRankingTakesTheChosenLevel) {
  optmain1 = 'E';
  hasEnvRank = 1;
  whichEnvRank = "FERk.txt";
  folder_.Write("FERk.txt", "1\n0.25 0.75\ne2 e1\n");
  auto run = Script("1\n", [] { IFProfile(); });
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(roFrom, 10);
  std::string data = folder_.Read("ProfileData.txt");
  EXPECT_EQ(data.substr(0, data.find("\n\n") + 2), "PROFILE DATA:\nVertical axis coordinates:\n0.25\n0.75\n\n") << data;
  // Two levels: level 2 is asked for and drawn; roFrom 10 + 2.
  folder_.Write("FERk.txt", "2\n0.1 0.2\n0.3 0.4\nx1 x2\nlongname e1\n");
  run = Script("1\n2\n", [] { IFProfile(); });
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(Has(run.prompts, "Hierarchical level to use (among 2 levels): \n"));
  EXPECT_EQ(roFrom, 12);
  data = folder_.Read("ProfileData.txt");
  EXPECT_EQ(data.substr(0, data.find("\n\n") + 2), "PROFILE DATA:\nVertical axis coordinates:\n0.3\n0.4\n\n") << data;
}

// A constant community resemblance gives no congruence with any subset: the
// ranking writes "nan" for every size, and the profile reads them as gaps.
TEST_F(Handlers, ProfileOfARankingWithoutComputableBests) {
  folder_.Write("FNRe.txt", "0 5 5\n0 5\n0\n");
  whichNRese = "FNRe.txt";
  hasNRese = 1;
  auto run = Script("2\n1\n", [] { IFEnvRank(); });
  ASSERT_EQ(run.code, 0) << run.err << run.prompts;
  ASSERT_TRUE(Has(folder_.Read("FERk.txt"), "nan")) << folder_.Read("FERk.txt");
  optmain1 = 'E';
  run = Script("1\n", [] { IFProfile(); });
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(roFrom, 10);
  const std::string data = folder_.Read("ProfileData.txt");
  EXPECT_TRUE(Has(data, "Vertical axis coordinates:\nnan\n")) << data;
}

// ---- bad result files: code 2 naming the file ---------------------------------

struct BadFile {
  const char* name;
  const char* file;
  const char* text;
  void (*state)();
  const char* answers;
  void (*handler)();
};

const BadFile kBadFiles[] = {
    {"scores count -1", "FSco.txt", "-1\n1 2 3\n", [] { hasScores = 1; whichScores = "FSco.txt"; }, "", IFScatter},
    {"scores count huge", "FSco.txt", "99999999999\n", [] { hasScores = 1; whichScores = "FSco.txt"; }, "", IFScatter},
    {"scores count above the row width", "FSco.txt", "4\n1 2 3\n1 2 3\n1 2 3\n1 2 3\n",
     [] { hasScores = 1; whichScores = "FSco.txt"; }, "", IFScatter},
    {"ranking label of 11 characters", "FERk.txt", "1\n0.1 0.2\nabcdefghijk e1\n",
     [] { optmain1 = 'E'; hasEnvRank = 1; whichEnvRank = "FERk.txt"; }, "1\n", IFProfile},
    {"ranking level count 0", "FERk.txt", "0\n", [] { optmain1 = 'E'; hasEnvRank = 1; whichEnvRank = "FERk.txt"; },
     "1\n", IFProfile},
    {"null distributions with no class", "F.Rnd", "0\n", [] { doDistrib = 2; cohe = 1; }, "", IFHistogram},
    {"null distributions too short", "F.Rnd", "2\n1 2 0.1 0.2 0.3 0.4 0.5\n", [] { doDistrib = 2; cohe = 1; }, "",
     IFHistogram},
};

TEST_F(Handlers, BadResultFilesEndWithCode2NamingTheFile) {
  for (const BadFile& b : kBadFiles) {
    SCOPED_TRACE(b.name);
    fixture_f::LoadSession(fixture_f::FormdaText());
    runMacro = true;
    optmain1 = 'V';
    isHierarchical = 0;
    for (int t = 0; t < nch; ++t) nchor[t] = t + 1;
    folder_.Write(b.file, b.text);
    b.state();
    const auto run = Script(b.answers, b.handler);
    EXPECT_EQ(run.code, 2);
    EXPECT_TRUE(Has(run.err, b.file)) << run.err;
    EXPECT_FALSE(Exists("ScatterData.txt") || Exists("ProfileData.txt") || Exists("HistogramData.txt"));
  }
}

TEST_F(Handlers, ScatterWithNoAxisSaysSoAndWritesNothing) {
  hasScores = 1;
  whichScores = "FSco.txt";
  folder_.Write("FSco.txt", "0\n");
  const auto run = Script("", [] { IFScatter(); });
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(Has(run.prompts, "\nNo ordination axes to plot.\n"));
  EXPECT_FALSE(Exists("ScatterData.txt"));
}

TEST_F(Handlers, ScatterOfOneAxisOffersTwo) {
  hasScores = 1;
  whichScores = "FSco.txt";
  folder_.Write("FSco.txt", "1\n0.5 -0.5 1\n");
  // The axes asked are 1 and 2: the second axis is zero-filled.
  const auto run = Script("1\n2\n1\n", [] { IFScatter(); });
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(minRank, 2);
  EXPECT_TRUE(Has(run.prompts, "Specify 2 ordination components (up to component 2) to be plotted:"));
  EXPECT_TRUE(Has(run.prompts, "\n\nScatter data saved on file ScatterData.txt\n"));
  EXPECT_EQ(dirtyOrig, 1);
}

// ---- histograms ----------------------------------------------------------------

TEST_F(Handlers, HistogramOfTheSefTakesTheRecordOfItsLevel) {
  doDistrib = 2;
  cohe = 1;
  // k = 2: records of 2 frequencies, 2 class limits and 4 summary values.
  folder_.Write("F.Rnd", "2\n3 7 0.5 1 0.8 0.04 0.4 0.1\n");
  const auto run = Script("", [] { IFHistogram(); });
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(whichRnd, "F.Rnd");
  EXPECT_TRUE(Has(run.prompts, "\n\nHistogram data saved on file HistogramData.txt\n"));
  EXPECT_TRUE(Exists("HistogramData.txt"));
}

// Records of 2 classes (2 frequencies, 2 class limits, observed value,
// probability, mean, standard deviation); record r (0-based) has the
// frequencies r + 1 and 10 (r + 1) and the observed value 0.1 r.
std::string HistogramRecords(int records) {
  std::string text = "2\n";
  for (int r = 0; r < records; ++r)
    text += std::to_string(r + 1) + " " + std::to_string(10 * (r + 1)) + " 0.2 0.4 " + std::to_string(r) +
            "e-1 0.25 0.3 0.05\n";
  return text;
}

// The text of HistogramData.txt before its title, and the title.
std::string HistogramCounts(const std::string& file) { return file.substr(0, file.find("\n\n") + 1); }
std::string HistogramTitle(const std::string& file) { return file.substr(file.find("\n\n") + 2); }

// Reference for the record chosen: tests/reference/community_handlers.R
// (pairs in combn / itertools.combinations order).
TEST_F(Handlers, HistogramOfAPairTakesItsRecordInEitherOrder) {
  // ndFrom 3: the nominal resemblance of communities c3 and c2, not
  // hierarchical: 3 pair records, (2, 3) is record 2.
  doDistrib = 1;
  rese_opt = 6;
  folder_.Write("F.Rnd", HistogramRecords(3));
  auto run = Script("c3 c2\n", [] { IFHistogram(); });
  ASSERT_EQ(run.code, 0) << run.err << run.prompts;
  EXPECT_EQ(ndFrom, 3);
  EXPECT_EQ(relPair[0], 3);
  EXPECT_EQ(relPair[1], 2);
  EXPECT_TRUE(Has(run.prompts, "\nEnter labels of the pair of communities involved: "));
  EXPECT_TRUE(Has(run.prompts, "\n\nHistogram data saved on file HistogramData.txt\n"));
  std::string file = folder_.Read("HistogramData.txt");
  EXPECT_EQ(HistogramCounts(file), "HISTOGRAM DATA:\nClass\tFrequency\n1\t3\n2\t30\n");
  std::string title = HistogramTitle(file);
  EXPECT_EQ(title.substr(0, title.find("Range")),
            "Null frequency distribution of nominal resemblance of communities c3 and c2\n"
            "Resemblance option: 6 (Euclidean distance)\n"
            "Observed value (X): 0.2  Probability P(Xo < X): 0.25\n");
  EXPECT_TRUE(Has(title, "Hierarchical level: 1\n")) << title;

  // ndFrom 2: the SEF of groups C and A at level 2 of 3, hierarchical: the
  // three whole-group records first, then 3 pairs per level: record 7.
  doDistrib = 2;
  cohe = 3;
  isHierarchical = 1;
  poolCSTopt = 1;  // the level is asked
  nGroups = 3;
  for (int c = 0; c < 3; ++c) {
    groupRel[c] = c + 1;
    std::snprintf(grLabel[c], 2, "%c", 'A' + c);
  }
  folder_.Write("F.Rnd", HistogramRecords(12));
  run = Script("2\n2\nC A\n", [] { IFHistogram(); });
  ASSERT_EQ(run.code, 0) << run.err << run.prompts;
  EXPECT_EQ(ndFrom, 2);
  EXPECT_EQ(whichLevelHist, 2);
  EXPECT_TRUE(Has(run.prompts, "   2  one of the pairwise group comparisons\n"));
  file = folder_.Read("HistogramData.txt");
  EXPECT_EQ(HistogramCounts(file), "HISTOGRAM DATA:\nClass\tFrequency\n1\t8\n2\t80\n");
  title = HistogramTitle(file);
  EXPECT_EQ(title.substr(0, title.find("SEF: ")), "Null frequency distribution of SEF involving groups C and A\n");
  // The SEF of option 3 is a distance: the lower tail.
  EXPECT_TRUE(Has(title, "Observed value (X): 0.7  Probability P(Xo < X): 0.25\n")) << title;
  EXPECT_TRUE(Has(title, "Hierarchical level: 2\n")) << title;

  // A file of the whole-group records only has no pair block: code 2.
  folder_.Write("F.Rnd", HistogramRecords(3));
  run = Script("2\n2\nC A\n", [] { IFHistogram(); });
  EXPECT_EQ(run.code, 2);
  EXPECT_TRUE(Has(run.err, "F.Rnd")) << run.err;
}

// ---- refusals ------------------------------------------------------------------

TEST_F(Handlers, ExportWithPairwiseFuzzyAdjustmentAsksNothing) {
  fuzzy = 2;
  hasHier = 1;
  const auto files = folder_.Files();
  const auto run = Script("", [] { IFExportData(); });
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.prompts, "\n\n\bFuzzy adjustment is not global. Exporting data is not possible.\n");
  EXPECT_EQ(folder_.Files(), files);
}

TEST_F(Handlers, ExportNamesItsFileByTheLevel) {
  hasHier = 1;
  fuzzy = 0;
  WritePlainCompositionTables();
  const auto run = Script("1\n", [] { IFExportData(); });
  ASSERT_EQ(run.code, 0) << run.err << run.prompts;
  EXPECT_EQ(whichTarvix, "Fl1Tarvix.txt");
  EXPECT_TRUE(Exists("Fl1Tarvix.txt"));
  EXPECT_TRUE(Has(run.prompts, "\n\nExported data on file Fl1Tarvix.txt\n"));
  EXPECT_FALSE(Exists("FTrk.txt"));
}

TEST_F(Handlers, ResemblanceOfTypesWithPairwiseFuzzyAdjustmentIsRefused) {
  fuzzy = 2;
  hasHier = 1;
  whichPrinda = "NULL";
  hasCstRese = 0;
  const auto run = Script("c\n", [] { IFResemblance(); });
  EXPECT_EQ(run.code, 0);
  EXPECT_TRUE(Has(run.prompts, "\n\nResemblance of PFTs not available when fuzzy adjustment is pairwise\n"));
  EXPECT_TRUE(Has(run.out, "\a"));
  EXPECT_EQ(whichPrinda, "FPrinda.txt");
  EXPECT_EQ(whichObj, 'c');
  EXPECT_EQ(hasCstRese, 0);
  EXPECT_FALSE(Exists("FTrk.txt"));
}

TEST_F(Handlers, StructuredTableAfterThePartitionDialogs) {
  // The table needs the trait codes of the coded layout: 4 communities, 5 OTUs.
  folder_.Write("CFormda.txt", session_test::Fixture("coded.txt"));
  SetSessionName("C");
  whichFormda = "CFormda.txt";
  whichTrack = "CTrk.txt";
  OpenFormda_OLD(1);
  for (int t = 0; t < nch; ++t) nchor[t] = t + 1;
  hasHier = 1;
  whichPrinda = "NULL";
  const auto run = Script("x\n1\n1\ny\n4\np\n1\n1\ny\n5\n", [] { IFStructTable(); });
  ASSERT_EQ(run.code, 0) << run.err << run.prompts;
  EXPECT_TRUE(Has(run.prompts, "\n\nTable appended to file CPrinda.txt\n"));
  EXPECT_TRUE(Has(folder_.Read("CPrinda.txt"), "STRUCTURED TABLE \n"));
  EXPECT_EQ(dirtyOrig, 1);
}

// ---- the community chain ---------------------------------------------------------

TEST_F(Handlers, CommunityChainResemblanceOrdinationScatterClusterProfileEvaluationHistogram) {
  hasHier = 1;
  WritePlainCompositionTables();
  // R: Euclidean resemblances of communities, no printouts, no randomization.
  auto run = Script("r\n6\nn\nn\nn\n", [] { IFResemblance(); });
  ASSERT_EQ(run.code, 0) << run.err << run.prompts;
  EXPECT_TRUE(Has(run.prompts, "\n\nResults appended to file FPrinda.txt\n"));
  EXPECT_TRUE(Has(run.prompts, "Generate probabilities by randomization for pairwise resemblances? y/n  "));
  EXPECT_EQ(hasNRese, 1);
  EXPECT_EQ(whichNRese, "FNRe.txt");
  EXPECT_EQ(dirtyOrig, 1);
  EXPECT_EQ(cohe, 0);
  EXPECT_TRUE(Exists("FNRe.txt"));
  EXPECT_TRUE(Has(folder_.Read("FTrk.txt"), "FNRe.txt"));
  // O: ordination on the nominal resemblances, no printouts.
  run = Script("1\nn\nn\n", [] { IFOrdination(); });
  ASSERT_EQ(run.code, 0) << run.err << run.prompts;
  EXPECT_EQ(hasScores, 1);
  EXPECT_TRUE(Exists("FSco.txt"));
  EXPECT_TRUE(Has(folder_.Read("FTrk.txt"), "FSco.txt"));
  // S: the scattergram of the scores just written.
  dirtyOrig = 0;
  run = Script("1\n2\n1\n1\n", [] { IFScatter(); });
  ASSERT_EQ(run.code, 0) << run.err << run.prompts;
  EXPECT_TRUE(Exists("ScatterData.txt"));
  EXPECT_EQ(dirtyOrig, 1);
  // U: clustering of the communities (single linkage); the menu letter asks
  // for the record file.
  optmain = 'U';
  run = Script("r\n1\n1\n", [] { IFCluster(); });
  ASSERT_EQ(run.code, 0) << run.err << run.prompts;
  EXPECT_EQ(hasReClus, 1);
  EXPECT_EQ(whichReClus, "F.RCl");
  EXPECT_TRUE(Exists("F.RCl"));
  // P: the profile reads the resemblances.
  run = Script("6\n1\n1\n", [] { IFProfile(); });
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(Exists("ProfileData.txt"));
  // E: congruence with the ecosystem resemblance, then the Mantel test with
  // its null distribution.
  run = Script("1\n1\ny\n9\n2\n7\ny\n", [] { IFEvaluation(); });
  ASSERT_EQ(run.code, 0) << run.err << run.prompts;
  EXPECT_TRUE(Has(run.prompts, "Generate probabilities by randomization (Mantel test)? y/n  "));
  EXPECT_EQ(cohe, 1);
  EXPECT_EQ(hasRo, 1);
  EXPECT_EQ(whichRo, "FRo.txt");
  EXPECT_EQ(empir_opt, 4);
  EXPECT_EQ(doDistrib, 2);
  EXPECT_EQ(hasProbRo, 1);
  EXPECT_EQ(rndTestOpt, 0);
  EXPECT_TRUE(Exists("FPRo.txt"));
  EXPECT_TRUE(Exists("F.Rnd"));
  EXPECT_TRUE(Has(run.prompts, "Null frequency distributions on file F.Rnd\nRun option F to get histograms\n"));
  // F: the histogram of the SEF's null distribution.
  run = Script("", [] { IFHistogram(); });
  ASSERT_EQ(run.code, 0) << run.err << run.prompts;
  EXPECT_TRUE(Exists("HistogramData.txt"));
}

// ---- handlers on routines given by the test ------------------------------------------

TEST_F(Handlers, ClusterOfTypesChecksTheLevelOfTheTrack) {
  hasCstRese = 1;
  whichCstRese = "FCRe.txt";
  whichTrack = "FTrk.txt";
  folder_.Write("FCRe.txt", "0 1\n0\n");
  int runs = 0;
  FurtherAnalyses analyses;
  analyses.cluster = [&runs] { ++runs; };
  struct LevelCase {
    int level, types;
    bool good;
  };
  const LevelCase cases[] = {{1, 2, true}, {0, 2, false}, {4, 2, false}, {1, 0, false}, {2, -3, false}};
  for (const LevelCase& c : cases) {
    SCOPED_TRACE(c.level);
    whichLevelCst = c.level;
    rcst[0] = rcst[1] = c.types;
    const auto run = Script("c\n1\n", [&analyses] { IFCluster(analyses); });
    if (c.good) {
      EXPECT_EQ(run.code, 0) << run.err;
      EXPECT_EQ(whichCstClus, "F.CCl");
      EXPECT_EQ(hasCstClus, 1);
      EXPECT_DOUBLE_EQ(rese.get() == nullptr ? 1.0 : 0.0, 1.0);  // freed after the run
    } else {
      EXPECT_EQ(run.code, 2);
      EXPECT_TRUE(Has(run.err, "FTrk.txt")) << run.err;
    }
  }
  EXPECT_EQ(runs, 1);
}

TEST_F(Handlers, ClusterWithoutResemblancesWaitsAndReturns) {
  hasNRese = 0;
  int runs = 0;
  FurtherAnalyses analyses;
  analyses.cluster = [&runs] { ++runs; };
  const auto run = Script("r\n", [&analyses] { IFCluster(analyses); });
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(hasReClus, 0);
  EXPECT_FALSE(Exists("FTrk.txt"));
}

TEST_F(Handlers, OrdinationReadsItsResemblancesAndRecordsTheScores) {
  folder_.Write("FNRe.txt", "0 5 7\n0 9\n0\n");
  whichNRese = "FNRe.txt";
  hasNRese = 1;
  cohe = 2;
  hasRo = 1;
  double seen = 0;
  FurtherAnalyses analyses;
  analyses.ordination = [&seen] { seen = rese[0][2][1]; };
  const auto run = Script("1\nn\nn\n", [&analyses] { IFOrdination(analyses); });
  ASSERT_EQ(run.code, 0) << run.err << run.prompts;
  EXPECT_EQ(seen, 9);
  EXPECT_EQ(hasScores, 1);
  EXPECT_EQ(whichScores, "FSco.txt");
  EXPECT_EQ(hasRo, 0);
  EXPECT_EQ(whichRo, "NULL");
  EXPECT_TRUE(Has(folder_.Read("FTrk.txt"), "FSco.txt"));
  EXPECT_TRUE(Has(run.prompts, "\n\nResults appended to file FPrinda.txt\n"));
}

TEST_F(Handlers, ConcentrationScoresAreRecordedOnlyWhenComputed) {
  hasHier = 1;
  hasAOCScor = 0;
  FurtherAnalyses analyses;
  bool computes = false;
  analyses.concentration = [&computes] { return computes; };
  const std::string answers = "x\n1\n1\ny\n3\np\n1\n1\ny\n4\n";
  auto run = Script(answers, [&analyses] { IFConcentrationAn(analyses); });
  ASSERT_EQ(run.code, 0) << run.err << run.prompts;
  EXPECT_EQ(hasAOCScor, 0);
  EXPECT_EQ(whichAOCScor, "F.AOC");
  EXPECT_EQ(dirtyOrig, 1);
  EXPECT_TRUE(Has(run.prompts, "\n\nResults appended to file FPrinda.txt\n"));
  computes = true;
  run = Script("x\nx\n", [&analyses] { IFConcentrationAn(analyses); });
  EXPECT_EQ(hasAOCScor, 1) << run.prompts;
}

// The real analysis on F's composition (OTU x community), one group per OTU
// and per community (no block-size adjustment).
// Reference: tests/reference/community_handlers.R (chisq.test, ade4::dudi.coa).
TEST_F(Handlers, ConcentrationOfTheCompositionTable) {
  hasHier = 1;
  hasAOCScor = 0;
  hasReClus = 0;
  hasCstClus = 0;
  nlev = 0;  // as after a fresh load: no other analysis ran
  whichHier = "FHie.txt";
  WritePlainCompositionTables();
  // Communities: new partition "sites", 3 groups, default labels, 1 + 1 + 1;
  // OTUs: new partition "types" (one level), 4 groups, default labels, 1 each.
  const auto run = Script("sites\n3\n1\ny\n1\n1\n1\ntypes\n4\n1\ny\n1\n1\n1\n1\n", [] { IFConcentrationAn(); });
  ASSERT_EQ(run.code, 0) << run.err << run.prompts;
  EXPECT_EQ(hasAOCScor, 1);
  EXPECT_EQ(whichAOCScor, "F.AOC");
  EXPECT_EQ(dirtyOrig, 1);
  EXPECT_TRUE(Has(folder_.Read("FTrk.txt"), "F.AOC"));
  EXPECT_TRUE(Has(run.prompts, "\n\nResults appended to file FPrinda.txt\n"));

  const std::string report = folder_.Read("FPrinda.txt");
  EXPECT_TRUE(Has(report, "\nANALYSIS OF CONCENTRATION\n")) << report;
  EXPECT_TRUE(Has(report, "Chi-squared:\t8.41253\t2.25413\t\n    Percent:\t   78.9\t   21.1\t\n")) << report;
  EXPECT_TRUE(Has(report, "\nScores of column groups on the first 2 components:\n"));
  EXPECT_TRUE(Has(report, "\nScores of row groups on the first 2 components:\n"));
  EXPECT_FALSE(Has(report, "adjusted by block size"));

  std::istringstream in(folder_.Read("F.AOC"));
  int axes = 0;
  in >> axes;
  ASSERT_EQ(axes, 2);
  std::vector<double> v;
  for (double x; in >> x;) v.push_back(x);
  ASSERT_EQ(v.size(), 14u);
  // Per axis: the 3 community groups (dudi.coa c1, the columns), then the 4
  // type groups (l1, the rows), up to the sign of each block.
  const std::vector<std::vector<double>> expected{{1.53818900, 0.23795867, -0.88807383},
                                                  {1.00596527, 1.22474487, 1.22474487, -0.87965281},
                                                  {-0.79622522, 1.71562690, -0.45970084},
                                                  {-1.82246185, 1.22474487, 1.22474487, 0.06315623}};
  std::size_t at = 0;
  for (const auto& block : expected) {
    SCOPED_TRACE(at);
    const std::vector<double> got(v.begin() + static_cast<std::ptrdiff_t>(at),
                                  v.begin() + static_cast<std::ptrdiff_t>(at + block.size()));
    const double sign = got[0] * block[0] < 0 ? -1 : 1;
    for (std::size_t k = 0; k < block.size(); ++k) EXPECT_NEAR(got[k], sign * block[k], 1e-5) << k;
    at += block.size();
  }
}

TEST_F(Handlers, DynamicsMenuOffersWhatItsConditionsAllow) {
  hasHier = 0;
  hasNRese = 0;
  hasComplexity = hasVelocity = 0;
  std::string ran;
  FurtherAnalyses a;
  a.complexity = [&ran] { ran += 'J'; };
  a.velocity = [&ran] { ran += 'V'; };
  a.complexityVelocity = [&ran] { ran += 'R'; };
  a.profileDynamics = [&ran] { ran += 'P'; };
  a.markov = [&ran] { ran += 'M'; };
  a.interpolation = [&ran] { ran += 'I'; };
  auto run = Script("j\nv\nr\np\nm\ni\nc\n", [&a] { IFDynamics(a); });
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(ran, "");
  EXPECT_TRUE(Has(run.prompts, "Options:\n   C  return to analysis of community structures main options\n"));
  hasHier = 1;
  hasNRese = 1;
  hasComplexity = hasVelocity = 1;
  run = Script("j\nv\nr\np\nm\ni\nc\n", [&a] { IFDynamics(a); });
  EXPECT_EQ(ran, "JVRPMI");
  EXPECT_TRUE(Has(run.prompts, "   J  diversity and complexity\n   V  velocity of community change\n"
                               "   R  correlation between complexity and velocity of change\n   P  draw profile\n"
                               "   M  Markov fitting\n   I  data interpolation\n"));
}

TEST_F(Handlers, ResemblanceThenItsRandomizationOnCodedData) {
  // The resemblance test randomizes the trait codes of the coded layout.
  folder_.Write("CFormda.txt", session_test::Fixture("coded.txt"));
  SetSessionName("C");
  whichFormda = "CFormda.txt";
  whichTrack = "CTrk.txt";
  OpenFormda_OLD(1);
  for (int t = 0; t < nch; ++t) nchor[t] = t + 1;
  hasHier = 1;
  WritePlainCompositionTables();
  // Random composition, richness and totals as observed, 9 iterations, seed 7.
  auto run = Script("r\n6\nn\nn\ny\n1\n1\n9\n2\n7\nn\n", [] { IFResemblance(); });
  ASSERT_EQ(run.code, 0) << run.err << run.prompts;
  EXPECT_EQ(empir_opt, 1);
  EXPECT_EQ(hasProbN, 1);
  EXPECT_EQ(whichProbN, "CPrN.txt");
  EXPECT_EQ(rndTestOpt, 0);
  EXPECT_TRUE(Exists("CPrN.txt"));
  EXPECT_EQ(test_common::Count(run.prompts, "\n\nResults appended to file CPrinda.txt\n"), 2);
  // P offers the probabilities now.
  run = Script("8\n1\n1\n", [] { IFProfile(); });
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(Has(run.prompts, "   8  nominal resemblances probabilities\n"));
  EXPECT_EQ(roFrom, 8);
}

TEST_F(Handlers, RandomizationOfResemblancesRefusedUnderPolytheticPooling) {
  hasHier = 1;
  WritePlainCompositionTables();
  poolCSTopt = 2;
  const auto run = Script("r\n6\nn\nn\ny\n", [] { IFResemblance(); });
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(Has(run.prompts, "Option available only under monothetic pooling criterion of types."));
  // The resemblance analysis before the refusal stands.
  EXPECT_EQ(hasNRese, 1);
  EXPECT_EQ(hasProbN, 0);
}

// ---- the population row of the session menu ---------------------------------------

TEST_F(Handlers, PopulationRowRunsTheCharacterOrderingSearchOnce) {
  // One trait: the letter shows nothing.
  const int traits = nch;
  nch = 1;
  auto run = Script("", [] { EXPECT_FALSE(DispatchSessionLetter('P', DefaultSessionHandlers())); });
  EXPECT_EQ(run.prompts, "");
  nch = traits;
  // Codes of the four OTUs on b, n, q; K runs the search once, C leaves.
  const char* codes[] = {"010105", "010205", "020101", "020201"};
  csm = OwnedMatrix<char>(tcst, 2 * nch + 1);
  for (int i = 0; i < tcst; ++i) std::snprintf(csm[i], 2 * nch + 1, "%s", codes[i]);
  optmain1 = 'P';
  int searches = 0;
  const auto ranking = [&searches] {
    RankingRoutines routines = DefaultRankingRoutines();
    const auto search = routines.populationSearch;
    routines.populationSearch = [&searches, search] {
      ++searches;
      return search();
    };
    IFChOrderSearch(routines);
    dirtyOrig = 0;  // the session files of the fixture are not reloaded here
  };
  run = Script("k\nn\n\nc\n", [&ranking] { PopulationStructuresMenu(ranking); });
  ASSERT_EQ(run.code, 0) << run.err << run.prompts;
  EXPECT_EQ(searches, 1);
  EXPECT_TRUE(Exists("FchRankRedncyPopLevel.txt"));
  EXPECT_TRUE(Has(run.prompts, "\n\nResults on file FchRankRedncyPopLevel.txt\n"));
  csm.reset();
}

// ---- randomization ---------------------------------------------------------------

TEST_F(Handlers, RandomizationFlagsFollowTheTestThatRan) {
  folder_.Write("FNRe.txt", "0 5 7\n0 9\n0\n");
  whichNRese = "FNRe.txt";
  hasNRese = 1;
  hasProbN = 0;
  hasProbRo = 0;
  cohe = 1;
  empir_opt = 4;
  // Letter D: no test, no flag; the track is saved and the report message
  // is still printed.
  rndTestOpt = 0;
  int sefRuns = 0;
  RandomizationTests tests;
  tests.sef = [&sefRuns] { ++sefRuns; };
  auto run = Script("10\n1\n", [&tests] { IFRandomization(tests); });
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(sefRuns, 0);
  EXPECT_EQ(hasProbN, 0);
  EXPECT_EQ(hasProbRo, 0);
  EXPECT_TRUE(Has(run.prompts, "\n\nResults appended to file FPrinda.txt\n"));
  EXPECT_TRUE(Exists("FTrk.txt"));
  EXPECT_EQ(dirtyOrig, 1);
  // Test 3 with cohe 1: PRo exists afterwards.
  rndTestOpt = 3;
  run = Script("10\n1\nn\n", [&tests] { IFRandomization(tests); });
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(sefRuns, 1);
  EXPECT_EQ(empir_opt, 4);
  EXPECT_EQ(hasProbRo, 1);
  EXPECT_EQ(whichProbRo, "FPRo.txt");
  EXPECT_EQ(hasProbN, 0);
  EXPECT_TRUE(Has(run.prompts, "\n\nResults appended to file FPrinda.txt\n"));
  // With cohe 2 the flag is cleared even when it was set.
  cohe = 2;
  run = Script("10\n1\nn\n", [&tests] { IFRandomization(tests); });
  EXPECT_EQ(hasProbRo, 0);
  // Test 1 with empir_opt 1: the resemblance test runs and sets the PrN flag.
  rndTestOpt = 1;
  int resemblanceRuns = 0;
  tests.resemblances = [&resemblanceRuns] { ++resemblanceRuns; };
  run = Script("1\n1\n10\n1\nn\n", [&tests] { IFRandomization(tests); });
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(resemblanceRuns, 1);
  EXPECT_EQ(hasProbN, 1);
  EXPECT_EQ(empir_opt, 1);
  rndTestOpt = 0;
}

TEST_F(Handlers, RandomizationWithoutResemblanceFileEndsWithCode4) {
  whichNRese = "FNRe.txt";
  rndTestOpt = 0;
  empir_opt = 4;
  const auto run = Script("10\n1\n", [] { IFRandomization(RandomizationTests{}); });
  EXPECT_EQ(run.code, 4);
}

// ---- environmental analyses ------------------------------------------------------

TEST_F(Handlers, EnvironmentalResemblanceThenRankingThenProfile) {
  hasEnvScores = 1;
  // R: E quantitative in the same units: the vector transformation is asked.
  auto run = Script("0\nn\nn\n", [] { IFEnvRese(); });
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(Has(run.prompts, "\nVector transformation:\n\t0   none\n\t1   centering within communities\n"));
  EXPECT_TRUE(Has(run.prompts, "\n\nResults on file FPrinda.txt\n"));
  EXPECT_EQ(hasEnvRese, 1);
  EXPECT_EQ(hasEnvScores, 0);
  EXPECT_EQ(whichEnvRese, "FERe.txt");
  EXPECT_TRUE(Exists("FERe.txt"));
  EXPECT_TRUE(Has(folder_.Read("FTrk.txt"), "FERe.txt"));
  // O: environmental ordination; S: its scattergram (axes 1 and 2, community labels).
  run = Script("n\nn\n", [] { IFEnvOrdination(); });
  ASSERT_EQ(run.code, 0) << run.err << run.prompts;
  EXPECT_EQ(hasEnvScores, 1);
  EXPECT_EQ(whichEnvScores, "FESc.txt");
  EXPECT_TRUE(Exists("FESc.txt"));
  EXPECT_TRUE(Has(run.prompts, "\n\nResults on file FPrinda.txt\n"));
  optmain1 = 'E';
  run = Script("1\n2\n1\n1\n", [] { IFScatter(); });
  ASSERT_EQ(run.code, 0) << run.err << run.prompts;
  EXPECT_TRUE(Exists("ScatterData.txt"));
  optmain1 = 'V';
  // U: clustering on the environmental resemblances records nothing.
  const std::string track = folder_.Read("FTrk.txt");
  run = Script("4\n", [] { IFEnvCluster(); });
  ASSERT_EQ(run.code, 0) << run.err << run.prompts;
  EXPECT_EQ(folder_.Read("FTrk.txt"), track);
  // K, criterion 1 (the only one offered without community results).
  run = Script("1\n", [] { IFEnvRank(); });
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_FALSE(Has(run.prompts, "   2  congruence"));
  EXPECT_EQ(hasEnvRank, 1);
  EXPECT_EQ(printOrdScores, 'y');
  EXPECT_EQ(dirtyOrig, 1);
  EXPECT_TRUE(Has(run.prompts, "\n\nResults on file FERk.txt\n"));
  // P from the environmental menu draws the ranking.
  optmain1 = 'E';
  run = Script("1\n", [] { IFProfile(); });
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(roFrom, 10);
  EXPECT_TRUE(Exists("ProfileData.txt"));
}

TEST_F(Handlers, RankingByCommunityResemblancesAndByOrdinationAxes) {
  folder_.Write("FNRe.txt", "0 5 7\n0 9\n0\n");
  whichNRese = "FNRe.txt";
  hasNRese = 1;
  auto run = Script("2\n1\n", [] { IFEnvRank(); });
  ASSERT_EQ(run.code, 0) << run.err << run.prompts;
  EXPECT_EQ(optEnvStruct, 2);
  EXPECT_TRUE(Has(folder_.Read("FERk.txt"), "e1"));
  // Criterion 4: two axes of the three communities; the axis count of the
  // file must fit the communities.
  hasScores = 1;
  whichScores = "FSco.txt";
  folder_.Write("FSco.txt", "2\n1 0 -1\n0.5 -1 0.5\n");
  run = Script("4\n2\n", [] { IFEnvRank(); });
  ASSERT_EQ(run.code, 0) << run.err << run.prompts;
  EXPECT_EQ(optEnvStruct, 4);
  EXPECT_EQ(hasEnvRank, 1);
  folder_.Write("FSco.txt", "4\n1 0 -1\n0.5 -1 0.5\n1 1 1\n2 2 2\n");
  run = Script("4\n2\n", [] { IFEnvRank(); });
  EXPECT_EQ(run.code, 2);
  EXPECT_TRUE(Has(run.err, "FSco.txt")) << run.err;
}

// Reference: tests/reference/community_handlers.R (mean dissimilarity of the
// variables between the groups c1 c2 | c3: raw Euclidean for variables in the
// same units, as F declares them; standardised columns for different units).
TEST_F(Handlers, RankingByConvergenceOfCommunityGroups) {
  struct UnitsCase {
    int envVarType;
    std::string head, singles, both;
  };
  const UnitsCase cases[] = {
      {1, "    1\n0.5          \t2.58114      \t\ne2 \te1 \t\n", "2.5         \te1 \t\n0.5         \te2 \t\n",
       "2.58114     \te2 \te1 \t\n"},
      {2, "    1\n0.612372     \t1.38873      \t\ne2 \te1 \t\n", "1.15728     \te1 \t\n0.612372    \te2 \t\n",
       "1.38873     \te2 \te1 \t\n"},
  };
  nGroups = 2;
  const int groups[3] = {1, 1, 2};
  for (int c = 0; c < 3; ++c) groupRel[c] = groups[c];
  std::snprintf(grLabel[0], 2, "A");
  std::snprintf(grLabel[1], 2, "B");
  for (const UnitsCase& c : cases) {
    SCOPED_TRACE(c.envVarType);
    optEnvVarType = c.envVarType;
    hasEnvRank = 0;
    dirtyOrig = 0;
    std::remove("FTrk.txt");
    const auto run = Script("3\n", [] { IFEnvRank(); });
    ASSERT_EQ(run.code, 0) << run.err << run.prompts;
    EXPECT_TRUE(Has(run.prompts, "   3  convergence of community groups\n"));
    EXPECT_EQ(optEnvStruct, 3);
    EXPECT_EQ(hasEnvRank, 1);
    EXPECT_EQ(whichEnvRank, "FERk.txt");
    EXPECT_EQ(printOrdScores, 'y');
    EXPECT_EQ(dirtyOrig, 1);
    EXPECT_TRUE(Has(folder_.Read("FTrk.txt"), "FERk.txt"));
    EXPECT_TRUE(Has(run.prompts, "\n\nResults on file FERk.txt\n"));
    // One level; e2 alone has the smaller mean, then both.
    const std::string ranking = folder_.Read("FERk.txt");
    EXPECT_EQ(ranking.substr(0, c.head.size()), c.head) << ranking;
    EXPECT_TRUE(Has(ranking, "\nGroup membership:   A\t  A\t  B\t\n")) << ranking;
    EXPECT_TRUE(Has(ranking, "SEF         \tvariable subset used:\n" + c.singles + c.both)) << ranking;
  }
}

TEST_F(Handlers, RankingCriteriaAreOfferedByWhatExists) {
  hasNRese = 0;
  nGroups = 0;
  hasScores = 0;
  // 2, 3 and 4 are refused and asked again.
  const auto run = Script("2\n3\n4\n", [] { SettingsEnvRank(); });
  EXPECT_EQ(run.code, 2);  // the answers ran out
  EXPECT_EQ(test_common::Count(run.prompts, "Environmental variables ranking criterion: \n"), 4);
}

}  // namespace

}  // namespace ui_community_handlers_test
