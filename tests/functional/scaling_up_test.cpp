// The functional analysis on fixture F (tests/reference/functional_fixtureF.R):
// the matrices it builds, seen through the seam of the joint test, and its
// report. The settings are the ones SettingsHierarchy would leave.
#include "functional/scaling_up.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "fixture_f.hpp"
#include "functional/permutation_test_report.hpp"
#include "resemblance/fixtures.hpp"
#include "resemblance/matrix_comparison.hpp"
#include "base/report_header.hpp"
#include "session/session_files_helpers.hpp"

namespace functional_scaling_up_test {

using namespace rtest;
using fixture_f::Rows;

namespace {

// What the seams saw of a run.
struct Seen {
  int phylogenyCalls = 0;
  int jointCalls = 0;
  std::string reportAtPhylogeny;
  std::vector<std::vector<double>> S, U, X, Xc, T, DT, DE, W, Y, DY;
  std::vector<double> D, Rf, FR, Rp, PR;
  int g = 0, m = 0;
  std::vector<int> members, typeLabels;
  std::vector<float> ranges;
};
Seen seen;

template <class T>
std::vector<std::vector<double>> Copy(T** a, int rows, int cols) {
  std::vector<std::vector<double>> out(rows, std::vector<double>(cols));
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) out[i][j] = a[i][j];
  return out;
}

template <class V>
std::vector<double> CopyVector(const V& v, int n) {
  std::vector<double> out(n);
  for (int i = 0; i < n; ++i) out[i] = v[i];
  return out;
}

void SeePhylogeny(ScalingUpRun& run) {
  ++seen.phylogenyCalls;
  // The report so far, in its temporary file until the run ends.
  std::fflush(run.report);
  for (const auto& e : std::filesystem::directory_iterator(".")) {
    const std::string name = e.path().filename().string();
    if (name.rfind("FPrinda.txt.", 0) == 0 && name.ends_with(".incomplete"))
      seen.reportAtPhylogeny = test_common::ReadWholeFile(e.path());
  }
  run.Rp = OwnedVector<double>(run.nComm);
  for (int i = 0; i < run.nComm; ++i) run.Rp[i] = 0.1 * (i + 1);
}

void SeeJointTest(ScalingUpRun& run) {
  ++seen.jointCalls;
  const int c = run.nComm, n = run.nOTU, p = run.nTraits;
  seen.g = run.g;
  seen.m = run.m;
  seen.S = Copy(run.S.get(), n, n);
  seen.U = Copy(run.U.get(), n, run.g);
  seen.X = Copy(run.X.get(), c, run.g);
  seen.Xc = Copy(run.Xc.get(), c, run.g);
  seen.T = Copy(run.T.get(), c, p);
  seen.DT = Copy(run.DT.get(), c, c);
  seen.DE = Copy(run.DE.get(), c, c);
  seen.W = Copy(run.W.get(), c, n);
  seen.Y = Copy(run.Y.get(), c, n);
  seen.DY = Copy(run.DY.get(), c, c);
  seen.D = CopyVector(run.D, c);
  seen.Rf = CopyVector(run.Rf, c);
  seen.FR = CopyVector(run.FR, c);
  if (run.Rp.get()) seen.Rp = CopyVector(run.Rp, c);
  if (run.PR.get()) seen.PR = CopyVector(run.PR, c);
  seen.members.assign(run.members.get(), run.members.get() + run.g);
  seen.typeLabels.assign(run.typeLabels.get(), run.typeLabels.get() + run.g);
  seen.ranges.assign(run.ranges.get(), run.ranges.get() + run.nTraits);
  // r(TE) of the matrices as the test receives them.
  OwnedMatrix<double> DE(c, c), DT(c, c);
  for (int i = 0; i < c; ++i)
    for (int k = 0; k < c; ++k) {
      DE[i][k] = run.DE[i][k];
      DT[i][k] = run.DT[i][k];
    }
  seen.D.push_back(MatrixCorr(c, DE.get(), DT.get()));  // last element: r(TE)
}

void ExpectNear(const std::vector<std::vector<double>>& actual, const Rows& expected, double tol, bool upperOnly = false) {
  int i = 0;
  for (const auto& row : expected) {
    int k = 0;
    for (double e : row) {
      if (!upperOnly || k >= i) {
        EXPECT_NEAR(actual[i][k], e, tol) << i << "," << k;
      }
      ++k;
    }
    ++i;
  }
}

class ScalingUp : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = MakeData();
    settings_ = fixture_f::Data::Settings();
    seen = Seen();
    seams_.phylogeneticBlock = &SeePhylogeny;
    seams_.jointTestAndDiversity = &SeeJointTest;
  }
  virtual fixture_f::Data MakeData() const { return fixture_f::Data(); }
  void Run() {
    const CommunityDataView view = data_.View();
    PFTs_ScalingUp(settings_, view, seams_);
  }
  std::string Report() const { return test_common::ReadWholeFile("FPrinda.txt"); }

  test_common::TempFolder folder_;
  session_test::StoppedClock clock_;
  fixture_f::Data data_;
  FunctionalSettings settings_;
  ScalingUpSeams seams_;
};

class ScalingUpWithSpecies : public ScalingUp {
  fixture_f::Data MakeData() const override {
    fixture_f::Data d;
    d.species = {"Species A", "Species B"};
    return d;
  }
};

// W of fixture F as presences.
class ScalingUpWithPresences : public ScalingUp {
  fixture_f::Data MakeData() const override { return fixture_f::Data({{1, 1, 1, 0}, {0, 1, 1, 1}, {1, 0, 0, 1}}); }
};

}  // namespace

TEST_F(ScalingUp, FixtureFMatricesMatchTheReference) {
  Run();
  ASSERT_EQ(seen.jointCalls, 1);
  EXPECT_EQ(seen.phylogenyCalls, 0);
  EXPECT_EQ(seen.g, 2);
  EXPECT_EQ(seen.m, 3);
  ExpectNear(seen.S, fixture_f::kS, 1e-6);  // mirrored by the belonging
  ExpectNear(seen.U, fixture_f::kU, 1e-6);
  ExpectNear(seen.X, fixture_f::kX, 1e-6);
  ExpectNear(seen.Xc, fixture_f::kXc, 0);
  ExpectNear(seen.T, fixture_f::kTn, 1e-6);
  ExpectNear(seen.DT, fixture_f::kDT, 1e-6, true);
  ExpectNear(seen.DE, fixture_f::kDE, 1e-6, true);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(seen.D[i], fixture_f::kD[i], 1e-12);
    EXPECT_NEAR(seen.Rf[i], fixture_f::kRf[i], 1e-6);
    EXPECT_NEAR(seen.FR[i], fixture_f::kFR[i], 1e-6);
  }
  EXPECT_NEAR(seen.D[3], fixture_f::kRTE, 1e-6);  // r(TE) from the reported T, not kRTEFromRawW
  EXPECT_EQ(seen.members, (std::vector<int>{2, 2}));
  EXPECT_EQ(seen.typeLabels, (std::vector<int>{1, 2}));
  EXPECT_EQ(seen.ranges[2], 4.0f);  // the range of q over its present values
  EXPECT_EQ(data_.ranges[2], 0.0f);  // the data are not changed
  EXPECT_EQ(data_.View().W[3][2], 7.0f);
  EXPECT_EQ(data_.View().B[3][2], -999.0f);
}

// W standardised: X and Xc come from unit-summed rows; T is the same either way.
TEST_F(ScalingUp, StandardisedW) {
  settings_.unitTotalsForDivergence = true;
  Run();
  ASSERT_EQ(seen.jointCalls, 1);
  const double totals[] = {4, 4, 8};
  int i = 0;
  for (const auto& row : fixture_f::kX) {
    int k = 0;
    for (double e : row) EXPECT_NEAR(seen.X[i][k++], e / totals[i], 1e-6);
    ++i;
  }
  ExpectNear(seen.T, fixture_f::kTn, 1e-6);
  EXPECT_NEAR(seen.W[2][3], 7.0 / 8, 1e-15);
  EXPECT_NEAR(seen.D[3], fixture_f::kRTE, 1e-6);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(seen.Rf[c], fixture_f::kRf[c], 1e-6);
}

TEST_F(ScalingUp, ReportOfFixtureF) {
  Run();
  const std::string r = Report();
  const std::string rule(70, '-');
  const std::string head = std::string("\n") + version + "\n" + rule + "\nEXPLORATION OF COMMUNITY DATA STRUCTURES\n" +
                           rule + "\n";
  ASSERT_EQ(r.compare(0, head.size(), head), 0) << r;
  for (const char* line : {
           "Session:          F\nFormatted data:   FFormda.txt\nUnformatted data: Fixture F B.txt\n\n",
           "Trait set:        b  n  q  \nNumber of states: 2  2  3  \nTrait type:       1  2  3  \n"
           "Trait weights:     1\t1\t1\t\nTrait-based approach: 1 (composition of types)\n",
           "Community data matrix W adjusted to unit totals prior to trait convergence evaluation (TCAP).\n"
           "Community data matrix W NOT adjusted to unit totals prior to evaluation of TDAP.\n",
           "\nPooling of OTUs: 2 (polythetic)\n"
           "Clustering method defining types: none (groups were specified by the user).\n"
           "Resemblance function between OTUs: 1 (Gower index)\n"
           "Gower index modified to count matching absences in binary traits? yes\n",
           "\nPhylogeny: Is NOT considered\n"
           "Rao entropy based on traits computed on square root transformed dissimilarities? yes\n"
           "\nPhylogeny: Is NOT considered\n"
           "All traits were considered in the computation of resemblance between OTUs.\n",
           "\nFuzzy transformation: \tfuzzy (fuzzy belonging of OTUs to types)\nNumber of types examined: \t2\n"
           "\nCorrelation function between matrices: \tmatrix correlation (Mantel)\n"
           "Resemblance option between communities: 6 (Euclidean distance)\n"
           "\nNumber of communities: 3\nCommunity labels: c1    c2    c3    \n",
           "\nEcological variables (factors or effects):\te1\te2\t\n"
           "\nMatrix E with ecological variables (3 communities x 2 variables):\n1\t0\t\n2\t1\t\n4\t1\t\n\n"
           "Resemblance matrix (DE) between community sites based on ecological variables:\n"
           "0\t\n1.41421\t0\t\n3.16228\t2\t0\t\n",
           // T: means over the OTUs with a value (q of c3 from OTU 1 alone), the
           // nominal n left out (community_means.py).
           "\nTraits:\tb\tn\tq\t\n"
           "\nMatrix T with trait averages at community level (3 communities x 3 traits):\n"
           "0.75\t   0\t 2.5\t\n0.75\t   0\t   4\t\n   1\t   0\t   1\t\n\n"
           "Nominal traits left out of T: n\n\nMatrix T with normalized traits",
           "Resemblance matrix (DT) between communities based on selected traits:\n"
           "0\t\n0.311086\t0\t\n0.355227\t0.645375\t0\t\n\nTraits:\tb\tn\tq\t\n",
           "\nPartition vector of 4 OTUs in 2 specified types:\n1\t1\t2\t2\t\n",
           "\nLabels of 2 specified types:\n1\t2\t\n\nNumber of OTUs in each type:\n2\t2\t\n\n"
           "\nAverage trait matrix (2 types x 3 traits):\n0.5\t1.5\t  2\t\n  1\t1.5\t  5\t\n\n",
           "Pooled performance community matrix (3 communities x 2 crisp types) without fuzzy-weighting by the "
           "selected traits.\n3\t1\t\n1\t3\t\n1\t7\t\n\n",
           "Pooled performance matrix X (3 communities x 2 types) after fuzzy-weighting by the selected traits.\n"
           "Traits:\tb\tn\tq\t\n1.99351\t2.00649\t\n1.79351\t2.20649\t\n    3.3\t    4.7\t\n\n\n",
       }) {
    EXPECT_NE(r.find(line), std::string::npos) << "missing:\n" << line << "\nin:\n" << r;
  }
  EXPECT_EQ(r.find("Community matrix W with"), std::string::npos);  // no detail
  EXPECT_EQ(r.find("Similarity matrix between"), std::string::npos);
  EXPECT_EQ(r.substr(r.size() - 3), "\n\n\n");
}

TEST_F(ScalingUp, DetailCrispTypesAndAWeightZeroTrait) {
  settings_.printDetail = true;
  settings_.fuzzy = FuzzyMode::kCrisp;
  data_.weights[1] = 0;
  Run();
  const std::string r = Report();
  for (const char* line : {
           "Trait weights:     1\t0\t1\t\n",
           "Traits considered in the computation of OTUs resemblance:\nb  q  \nFuzzy transformation: \tnone (crisp)\n",
           "\nCommunity matrix W with 3 communities by 4 OTUs: \n2\t1\t1\t0\t\n0\t1\t1\t2\t\n1\t0\t0\t7\t\n\n",
           "\nCommunity matrix W with 3 communities by 4 OTUs adjusted to unit sum within each community: \n",
           "\nTrait matrix B with 4 OTUs by 3 traits: \n",
           "\nTraits:\tb\tq\t\n",
           "\nSimilarity matrix between 4 OTUs, based on 2 traits:\n1\t\n0.25\t1\t\n0.5\t0.25\t1\t\n1\t0\t1\t1\t\n",
           "\nFuzzy degrees of belonging (matrix U) of 4 OTUs (rows) in 2 types (columns):\n",
           "\nCrisp degrees of belonging (matrix C) of 4 OTUs (rows) in 2 types (columns):\n1\t0\t\n1\t0\t\n0\t1\t\n0\t1\t\n\n",
           "\nAverage trait matrix (2 types x 3 traits):\n0.5\t1.5\t  2\t\n  1\t1.5\t  5\t\n\n",
           "\nPooled performance matrix X (3 communities x 2 crisp types):\n3\t1\t\n1\t3\t\n1\t7\t\n\n\n",
       }) {
    EXPECT_NE(r.find(line), std::string::npos) << "missing:\n" << line << "\nin:\n" << r;
  }
  // The weight-0 trait is absent from T: its column is 0.
  EXPECT_EQ(seen.T[0][1], 0.0);
  EXPECT_EQ(seen.m, 2);
}

TEST_F(ScalingUp, AppendModeHasNoVersionLine) {
  test_common::WriteWholeFile("FPrinda.txt", "earlier report\n");
  settings_.appendReport = true;
  Run();
  const std::string r = Report();
  EXPECT_EQ(r.rfind("earlier report\n" + std::string(70, '-') + "\nEXPLORATION", 0), 0u) << r;
  EXPECT_EQ(r.find(version), std::string::npos);
  settings_.appendReport = false;
  Run();  // a second run in the same session starts the file anew
  EXPECT_EQ(Report().rfind(std::string("\n") + version + "\n", 0), 0u);
}

TEST_F(ScalingUp, NoTraitOfPositiveWeightEndsAfterTheComposition) {
  for (float& w : data_.weights) w = 0;
  Run();
  const std::string r = Report();
  EXPECT_NE(r.find("Traits considered in the computation of OTUs resemblance:\n\nFuzzy"), std::string::npos) << r;
  EXPECT_EQ(r.find("Ecological variables"), std::string::npos);
  EXPECT_EQ(seen.jointCalls, 0);
  EXPECT_EQ(r.substr(r.size() - 2), "\n\n");
}

// Every OTU in one type: the run ends after the similarity and says why, in
// the report and to its caller (for the screen); a run with two types says
// nothing of the kind.
TEST_F(ScalingUp, OneTypeEndsAfterTheSimilarityAndSaysWhy) {
  const std::string why =
      "All OTUs belong to one type: no type composition and no statistic are computed (they need at least two "
      "types).";
  EXPECT_EQ(PFTs_ScalingUp(settings_, data_.View(), seams_).stoppedBecause, nullptr);
  EXPECT_EQ(Report().find(why), std::string::npos);
  seen = Seen();
  for (int& t : data_.otuTypes) t = 5;
  settings_.typesExamined = 1;
  const ScalingUpOutcome outcome = PFTs_ScalingUp(settings_, data_.View(), seams_);
  ASSERT_NE(outcome.stoppedBecause, nullptr);
  EXPECT_EQ(outcome.stoppedBecause, why);
  const std::string r = Report();
  EXPECT_NE(r.find("Resemblance matrix (DT)"), std::string::npos);
  EXPECT_EQ(r.find("Partition vector"), std::string::npos);
  EXPECT_EQ(r.substr(r.size() - why.size() - 3), "\n" + why + "\n\n");
  EXPECT_EQ(seen.jointCalls, 0);
}

TEST_F(ScalingUp, PhylogeneticBlockRunsAfterTheCompositionAndGivesPR) {
  settings_.includePhylogeny = true;
  Run();
  EXPECT_EQ(seen.phylogenyCalls, 1);
  EXPECT_NE(seen.reportAtPhylogeny.find("\nPhylogeny: Is considered\n"), std::string::npos);
  EXPECT_NE(seen.reportAtPhylogeny.find("Rao entropy based on phylogeny computed on square root transformed "
                                        "dissimilarities? not\n"),
            std::string::npos);
  EXPECT_EQ(seen.reportAtPhylogeny.find("Ecological variables"), std::string::npos);
  ASSERT_EQ(seen.PR.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(seen.PR[i], fixture_f::kD[i] - 0.1 * (i + 1), 1e-12);
}

TEST_F(ScalingUp, ProcrustesHeaderAndNoResemblanceMatrices) {
  settings_.correlation = CorrelationMeasure::kProcrustes;
  Run();
  const std::string r = Report();
  EXPECT_NE(r.find("\nCorrelation function between matrices: \tProcrustes (traceW)\n"
                   "Factor (f) for limiting the number of predictors in PCA regression in relation to sample size n "
                   "(number of predictors = n/f): 2\n"),
            std::string::npos);
  EXPECT_EQ(r.find("Resemblance matrix (D"), std::string::npos);
}

TEST_F(ScalingUpWithSpecies, SpeciesAsTypesAreListed) {
  settings_.typesAreSpecies = true;
  Run();
  EXPECT_NE(Report().find("\nThe types are species (# labels are used later in these results to identify the "
                          "species) :\n#\tSpecies\n1\tSpecies A\n2\tSpecies B\n"),
            std::string::npos)
      << Report();
}

TEST_F(ScalingUpWithSpecies, TypeNumbersOutsideTheSpeciesPrintNoName) {
  settings_.typesAreSpecies = true;
  data_.otuTypes[2] = data_.otuTypes[3] = 9;
  Run();
  EXPECT_NE(Report().find("#\tSpecies\n1\tSpecies A\n9\t\n"), std::string::npos) << Report();
}

TEST_F(ScalingUp, FailedReportWriteIsCodeThree) {
  ASSERT_EQ(symlink("/dev/full", "FPrinda.txt"), 0);
  const session_test::Raised raised = session_test::RunExpectingRecovery([this] { Run(); });
  EXPECT_EQ(raised.code, kRecoverFailToPrint);
}

TEST_F(ScalingUp, ReportThatCannotBeOpenedIsCodeFour) {
  settings_.reportFile = "missing/FPrinda.txt";
  const session_test::Raised raised = session_test::RunExpectingRecovery([this] { Run(); });
  EXPECT_EQ(raised.code, kRecoverFailToOpen);
  EXPECT_EQ(raised.err, "\ncan't open missing/FPrinda.txt \n");
}

// Y is Beals smoothing with the target included (vegan::beals(include = TRUE)
// on presences); DY the Euclidean distances between its rows.
TEST_F(ScalingUpWithPresences, BealsSmoothedCompositionAndItsResemblance) {
  Run();
  ASSERT_EQ(seen.jointCalls, 1);
  const Rows kY = {{0.666667, 0.833333, 0.833333, 0.5}, {0.5, 0.833333, 0.833333, 0.666667}, {0.75, 0.5, 0.5, 0.75}};
  ExpectNear(seen.Y, kY, 1e-6);
  const std::vector<std::vector<double>> y(kY.begin(), kY.end());
  for (int i = 0; i < 3; ++i) {
    for (int k = i + 1; k < 3; ++k) {
      double ss = 0;
      for (int j = 0; j < 4; ++j) ss += (y[i][j] - y[k][j]) * (y[i][j] - y[k][j]);
      EXPECT_NEAR(seen.DY[i][k], std::sqrt(ss), 2e-6) << i << "," << k;
    }
  }
}

namespace {

// The number printed after `label` and a tab.
double After(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label + "\t");
  if (at == std::string::npos) return std::nan("");
  return std::stod(text.substr(at + label.size() + 1));
}

std::vector<double> LineAfter(const std::string& text, const std::string& title) {
  std::vector<double> v;
  const std::size_t at = text.find(title);
  if (at == std::string::npos) return v;
  const std::size_t from = at + title.size();
  std::istringstream line(text.substr(from, text.find('\n', from) - from));
  for (double x; line >> x;) v.push_back(x);
  return v;
}

}  // namespace

// Only the nominal n selected: T is not formed (no T blocks, no DT), the line
// names n, and every statistic that needs T prints NA with the note while
// r(XE) is still tested.
TEST_F(ScalingUp, OnlyANominalTraitLeavesTheTStatisticsNA) {
  seams_ = ScalingUpSeams();
  data_.weights = {0, 1, 0};
  Run();
  const std::string r = Report();
  EXPECT_EQ(r.find("Matrix T with trait averages"), std::string::npos) << r;
  EXPECT_EQ(r.find("Resemblance matrix (DT)"), std::string::npos) << r;
  EXPECT_NE(r.find("\nNominal traits left out of T: n\n"), std::string::npos) << r;
  for (const char* line : {"Convergence (TCAP): r(TE)=\tNA\tP=\tNA\n", "TDAP: r(XE.T)=\tNA\tP=\tNA\n",
                           "Beta divergence: r(XE.TR)=\tNA\tP=\tNA\n"})
    EXPECT_NE(r.find(line), std::string::npos) << line << r;
  EXPECT_TRUE(std::isfinite(After(r, "Both TCAP and Divergence (TDAP): r(XE)="))) << r;
  EXPECT_NE(r.find(kJointNotComputableNote), std::string::npos) << r;
}

// q alone with q of OTU 1 missing too: OTUs 1 and 4 cannot be typed, and
// c3, which holds only them, is left without OTUs. The report names it and
// the joint test runs over c1 and c2 (the same composition: every
// statistic NA).
TEST_F(ScalingUp, CommunityLeftWithoutOtusLeavesTheJointTest) {
  seams_ = ScalingUpSeams();
  data_.weights = {0, 0, 1};
  CommunityDataView view = data_.View();
  view.B[0][2] = -999;
  PFTs_ScalingUp(settings_, view, seams_);
  const std::string r = Report();
  EXPECT_NE(r.find("\nOTUs without a value for any selected trait, left out of T, U, X and the statistics: 1 4\n"),
            std::string::npos)
      << r;
  EXPECT_NE(r.find("\nCommunities without any OTU left (no composition, no Rao entropy, no T), left out of the "
                   "statistics: 1 of 3: c3\n"),
            std::string::npos)
      << r;
  // One pair left: every statistic is NA, and the note after the NA note
  // says why (not the statistics on T alone).
  EXPECT_NE(r.find(std::string(kJointNotComputableNote) + "NA for the statistics: fewer than 3 pairs of communities.\n"),
            std::string::npos)
      << r;
  for (const char* line : {"Convergence (TCAP): r(TE)=\tNA\tP=\tNA\n", "Both TCAP and Divergence (TDAP): r(XE)=\tNA\tP=\tNA\n",
                           "TDAP: r(XE.T)=\tNA\tP=\tNA\n", "Beta divergence: r(XE.TR)=\tNA\tP=\tNA\n"})
    EXPECT_NE(r.find(line), std::string::npos) << line << r;
}

namespace {

// The line after `heading` in `text` (without its end), or "absent".
std::string RawLineAfter(const std::string& text, const std::string& heading) {
  const std::size_t at = text.find(heading);
  if (at == std::string::npos) return "absent";
  const std::size_t from = at + heading.size();
  return text.substr(from, text.find('\n', from) - from);
}

}  // namespace

// c3 left without OTUs, as above: it has no diversity. Each line of the
// diversity sections is the line of the same data without c3, then "NA" for
// c3 (not the 0 of a community of one OTU); Rp and PR (from the phylogenetic
// block) are NA for c3 too.
TEST_F(ScalingUp, ACommunityLeftWithoutOtusHasNoDiversity) {
  data_.weights = {0, 0, 1};
  const auto run = [&](int communities) {
    CommunityDataView view = data_.View();
    view.B[0][2] = -999;
    view.nComm = communities;
    PFTs_ScalingUp(settings_, view, seams_);
  };
  seams_ = ScalingUpSeams();
  run(2);
  const std::string without = Report();
  run(3);
  const std::string with = Report();
  ASSERT_NE(with.find("left out of the statistics: 1 of 3: c3\n"), std::string::npos) << with;
  for (const char* heading : {"crisp, similarities):\n", "between OTUs (Rf):\n", "(FR = D-Rf):\n"}) {
    SCOPED_TRACE(heading);
    const std::string line = RawLineAfter(without, heading);
    ASSERT_EQ(std::count(line.begin(), line.end(), '\t'), 2) << line;
    EXPECT_EQ(RawLineAfter(with, heading), line + "NA\t");
  }
  // The phylogenetic block's Rp: 0.1, 0.2 and 0.3 from the seam.
  seams_.phylogeneticBlock = &SeePhylogeny;
  seams_.jointTestAndDiversity = &SeeJointTest;
  settings_.includePhylogeny = true;
  seen = Seen();
  run(3);
  ASSERT_EQ(seen.PR.size(), 3u);
  ASSERT_EQ(seen.Rp.size(), 3u);
  for (const std::vector<double>* v : {&seen.D, &seen.Rf, &seen.FR, &seen.Rp, &seen.PR})
    EXPECT_TRUE(std::isnan((*v)[2]));
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(seen.Rp[i], 0.1 * (i + 1), 1e-12);
    EXPECT_NEAR(seen.PR[i], seen.D[i] - seen.Rp[i], 1e-12);
  }
}

// c3 left without OTUs, as above, has its own line: neither its two pairs
// of DT (Mantel) nor c3 itself (RV) are counted again among those without a
// trait of T in common, so that, as on the data without c3, no such line is
// printed.
TEST_F(ScalingUp, TheLinesOnTDoNotCountACommunityLeftWithoutOtusAgain) {
  seams_ = ScalingUpSeams();
  data_.weights = {0, 0, 1};
  for (CorrelationMeasure measure : {CorrelationMeasure::kMantel, CorrelationMeasure::kRV}) {
    settings_.correlation = measure;
    for (int communities : {3, 2}) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(measure) << ", " << communities << " communities");
      CommunityDataView view = data_.View();
      view.B[0][2] = -999;
      view.nComm = communities;
      PFTs_ScalingUp(settings_, view, seams_);
      const std::string r = Report();
      EXPECT_EQ(r.find("left out of the statistics: 1 of 3: c3\n") != std::string::npos, communities == 3) << r;
      EXPECT_EQ(r.find("Pairs of communities without a trait of T in common"), std::string::npos) << r;
      EXPECT_EQ(r.find("Communities without a value of T"), std::string::npos) << r;
    }
  }
}

// Every community left without OTUs (the OTUs with a value of q occur
// nowhere): the joint test gets no community and every statistic is NA.
class ScalingUpWithoutTypedOccurrences : public ScalingUp {
  fixture_f::Data MakeData() const override { return fixture_f::Data({{0, 0, 0, 1}, {0, 0, 0, 2}, {0, 0, 0, 3}}); }
};

TEST_F(ScalingUpWithoutTypedOccurrences, EveryCommunityLeftWithoutOtus) {
  seams_ = ScalingUpSeams();
  data_.weights = {0, 0, 1};
  Run();
  const std::string r = Report();
  EXPECT_NE(r.find("left out of the statistics: 3 of 3: c1 c2 c3\n"), std::string::npos) << r;
  EXPECT_NE(r.find("Convergence (TCAP): r(TE)=\tNA\tP=\tNA\n"), std::string::npos) << r;
}

// The run with its own last step: the joint test, the statistics of fixture F
// (r(TE) against R) and the diversity sections end the report; the
// random-data file is created empty, and filled with saveRndData 'y'.
TEST_F(ScalingUp, TheJointTestAndTheDiversitySectionsEndTheReport) {
  seams_ = ScalingUpSeams();
  for (const int save : {'n', 'y'}) {
    SCOPED_TRACE(static_cast<char>(save));
    settings_.saveRandomData = save == 'y';
    Run();
    const std::string r = Report();
    EXPECT_NEAR(After(r, "Convergence (TCAP): r(TE)="), fixture_f::kRTE, 1e-6);
    const std::vector<double> d = LineAfter(r, "crisp, similarities):\n");
    const std::vector<double> rf = LineAfter(r, "between OTUs (Rf):\n");
    const std::vector<double> fr = LineAfter(r, "(FR = D-Rf):\n");
    ASSERT_EQ(d.size(), 3u);
    ASSERT_EQ(rf.size(), 3u);
    ASSERT_EQ(fr.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(d[i], fixture_f::kD[i], 1e-6);
      EXPECT_NEAR(rf[i], fixture_f::kRf[i], 1e-6);
      EXPECT_NEAR(fr[i], fixture_f::kFR[i], 1e-6);
    }
    EXPECT_EQ(r.substr(r.size() - 3), "\t\n\n");
    const std::string random = test_common::ReadWholeFile("FRDa.txt");
    if (save == 'y') {
      // The 3! arrangements of fixture F's three OTUs, fewer than the
      // iterations: each is written once.
      EXPECT_NE(random.find("\n\nITERATION\t6\n"), std::string::npos);
      EXPECT_EQ(random.find("\n\nITERATION\t7\n"), std::string::npos);
    } else {
      EXPECT_EQ(random, "");
    }
  }
}

namespace {

std::FILE* FullDevice(std::FILE*) { return std::fopen("/dev/full", "w"); }

}  // namespace

// The report and the random-data file replace the old ones together, when a
// run has ended well: a random-data file that cannot be created (a folder of
// that name) ends with code 4, a failed write with code 3, and either way
// both old files stay whole and no temporary file is left, whether the
// report was to be appended to or written anew.
TEST_F(ScalingUp, FailedRunsKeepTheOldReportAndRandomDataFile) {
  seams_ = ScalingUpSeams();
  settings_.saveRandomData = true;
  for (const bool append : {false, true}) {
    SCOPED_TRACE(append ? "append" : "new report");
    settings_.appendReport = append;
    test_common::WriteWholeFile("FPrinda.txt", "old report\n");
    std::filesystem::remove("FRDa.txt");
    std::filesystem::create_directory("FRDa.txt");
    session_test::Raised raised = session_test::RunExpectingRecovery([this] { Run(); });
    EXPECT_EQ(raised.code, kRecoverFailToOpen);
    EXPECT_EQ(raised.err, "\ncan't open FRDa.txt \n");
    EXPECT_EQ(Report(), "old report\n");
    EXPECT_EQ(folder_.Files(), (std::vector<std::string>{"FPrinda.txt", "FRDa.txt"}));
    std::filesystem::remove("FRDa.txt");

    test_common::WriteWholeFile("FRDa.txt", "old random data\n");
    SetSafeWriterRedirect(FullDevice);
    raised = session_test::RunExpectingRecovery([this] { Run(); });
    SetSafeWriterRedirect(nullptr);
    EXPECT_EQ(raised.code, kRecoverFailToPrint);
    EXPECT_EQ(Report(), "old report\n");
    EXPECT_EQ(test_common::ReadWholeFile("FRDa.txt"), "old random data\n");
    EXPECT_EQ(folder_.Files(), (std::vector<std::string>{"FPrinda.txt", "FRDa.txt"}));
  }
}


namespace {

// 16 communities x 36 OTUs (a fixed linear congruential draw): the nominal
// trait nom, q3 missing in OTUs 1 to 10 (communities 1 to 3 hold only
// those), qc = 5 in every OTU, qm = 4 in OTUs 1 to 10 only; OTUs as types,
// crisp, one ecological variable. `otuInNoCommunity` adds a 37th OTU, present nowhere, with qc = 9
// and qm `absentQm`; `emptyCommunity` a 17th community without any OTU (E 0.5).
struct ConstantTraitExtras {
  bool otuInNoCommunity = false;
  bool emptyCommunity = false;
  float absentQm = -999;
  // Two more ecological variables (e2 in other units, e3 ordinal), and
  // the data without communities 1 to 3.
  bool moreVariables = false;
  bool withoutFirstThree = false;
  // E the same in every community but 1 to 3.
  bool eVariesInFirstThreeOnly = false;
};

fixture_f::Data ConstantTraitData(ConstantTraitExtras x = {}) {
  unsigned state = 12345;
  const auto next = [&](int m) {
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state >> 16) % static_cast<unsigned>(m));
  };
  const int otus = x.otuInNoCommunity ? 37 : 36;
  std::vector<std::vector<float>> b, w(16, std::vector<float>(static_cast<std::size_t>(otus), 0)), e;
  std::vector<int> types;
  for (int k = 0; k < 36; ++k) {
    b.push_back({static_cast<float>(1 + next(3)), k < 10 ? -999.0f : static_cast<float>(next(50)) / 4, 5,
                 k < 10 ? 4.0f : -999.0f});
    types.push_back(k + 1);
  }
  for (int c = 0; c < 16; ++c) {
    for (int s = 0; s < 6; ++s) {
      const int k = c < 3 ? next(10) : next(36);
      w[static_cast<std::size_t>(c)][static_cast<std::size_t>(k)] += static_cast<float>(1 + next(5));
    }
    e.push_back({static_cast<float>(next(100)) / 10});
  }
  if (x.otuInNoCommunity) {
    b.push_back({2, 6.25f, 9, x.absentQm});
    types.push_back(37);
  }
  if (x.emptyCommunity) {
    w.emplace_back(static_cast<std::size_t>(otus), 0.0f);
    e.push_back({0.5f});
  }
  if (x.moreVariables)
    for (int c = 0; c < static_cast<int>(e.size()); ++c) {
      // Communities 1 to 3 far from the others on e2 and e3.
      e[static_cast<std::size_t>(c)].push_back(c < 3 ? 9000.0f + 400 * c : static_cast<float>(100 * ((c * 7) % 11) + c));
      e[static_cast<std::size_t>(c)].push_back(c < 3 ? 9.0f : static_cast<float>(1 + (c * 5 + 2) % 4));
    }
  if (x.eVariesInFirstThreeOnly)
    for (int c = 0; c < static_cast<int>(e.size()); ++c)
      for (float& v : e[static_cast<std::size_t>(c)]) v = c < 3 ? static_cast<float>(c + 2) : 1.0f;
  if (x.withoutFirstThree) {
    w.erase(w.begin(), w.begin() + 3);
    e.erase(e.begin(), e.begin() + 3);
  }
  return fixture_f::Data(b, w, e, types, {2, 3, 3, 3}, {"nom", "q3", "qc", "qm"});
}

}  // namespace

// What tells nothing changes no statistic: the report of the data with it
// gives the lines of the data without it, r(TE), r(XE), r(XE.T), r(RE) and
// r(XE.TR) with their P, and the line counting the communities without a
// value of T (RV, Procrustes) or the pairs without a trait of T in common
// (Mantel). A trait without variation among the OTUs that have it and
// reach a community (qc, alone or beside an OTU in no community whose qc
// differs): {nom, q3, qc} against {nom, q3} (the lines on R aside: Gower's
// similarity scores qc a match). A community without any OTU
// in the data: named on the line of the communities left out, as one that
// OTUs left out empty.
TEST_F(ScalingUp, WhatTellsNothingChangesNoStatistic) {
  struct Row {
    const char* name;
    ConstantTraitExtras with, without;
    bool qcWith;          // qc selected in the run with it
    const char* leftOut;  // the line naming the communities left out, with it
  };
  const Row rows[] = {
      {"constant_trait", {}, {}, true, nullptr},
      {"otu_in_no_community", {true, false}, {true, false}, true, nullptr},
      {"empty_community", {false, true}, {}, false,
       "\nCommunities without any OTU left (no composition, no Rao entropy, no T), left out of the statistics: 1 of "
       "17: c17\n"},
  };
  seams_ = ScalingUpSeams();
  settings_.fuzzy = FuzzyMode::kCrisp;
  settings_.iterations = 19;
  const char* const lines[] = {"Convergence (TCAP): r(TE)=", "Both TCAP and Divergence (TDAP): r(XE)=",
                               "TDAP: r(XE.T)=", "r(RE)=", "Beta divergence: r(XE.TR)=",
                               "Communities without a value of T, left out of the statistics on T:",
                               "Pairs of communities without a trait of T in common, left out of the statistics on "
                               "DT:"};
  for (const Row& row : rows) {
    for (CorrelationMeasure measure : {CorrelationMeasure::kRV, CorrelationMeasure::kProcrustes,
                                       CorrelationMeasure::kMantel}) {
      SCOPED_TRACE(testing::Message() << row.name << " " << static_cast<int>(measure));
      settings_.correlation = measure;
      const auto report = [&](ConstantTraitExtras x, bool qc) {
        data_ = ConstantTraitData(x);
        settings_.typesExamined = x.otuInNoCommunity ? 37 : 36;
        data_.weights = {1, 1, qc ? 1.0f : 0.0f, 0};
        Run();
        return Report();
      };
      const std::string with = report(row.with, row.qcWith), without = report(row.without, false);
      const bool mantel = measure == CorrelationMeasure::kMantel;
      // The fixture leaves communities 1 to 3 without a value of T.
      EXPECT_EQ(RawLineAfter(without, lines[mantel ? 6 : 5]), mantel ? " 42 of 120" : " 3 of 16") << without;
      for (int l = 0; l < 7; ++l)
        if (!row.qcWith || (l != 3 && l != 4)) {  // lines 3 and 4 are on R
          EXPECT_EQ(RawLineAfter(with, lines[l]), RawLineAfter(without, lines[l])) << lines[l];
        }
      EXPECT_TRUE(std::isfinite(After(without, "TDAP: r(XE.T)="))) << without;
      EXPECT_EQ(with.find("Communities without any OTU left") != std::string::npos, row.leftOut != nullptr) << with;
      if (row.leftOut) {
        EXPECT_NE(with.find(row.leftOut), std::string::npos) << with;
      }
    }
  }
}

// A T none of whose traits varies tells nothing: with {nom, qm} (qm = 4 in
// OTUs 1 to 10, the others without it) every community counts as one with
// a value of T, and r(XE.T) is r(XE) of the same run, value and P, with no
// line counting communities or pairs without T; each OTU its own type, X
// and so r(XE.T) stay the same in every arrangement: both without P. The
// same beside a 37th OTU in no community whose qc (9) or qm (7) differs:
// both decisions that T varies (the analysis's and the joint test's, which
// fills the cells without a value of qm) take only the OTUs present.
TEST_F(ScalingUp, ATWithoutVaryingTraitsRemovesNothing) {
  struct Row {
    const char* name;
    ConstantTraitExtras extras;
    std::vector<float> weights;
  };
  const Row rows[] = {{"qm", {}, {1, 0, 0, 1}},
                      {"qc beside an OTU in no community", {true, false}, {1, 0, 1, 0}},
                      {"qm beside an OTU in no community", {true, false, 7}, {1, 0, 0, 1}}};
  for (const Row& row : rows) {
    for (CorrelationMeasure measure : {CorrelationMeasure::kRV, CorrelationMeasure::kProcrustes,
                                       CorrelationMeasure::kMantel}) {
      SCOPED_TRACE(testing::Message() << row.name << " " << static_cast<int>(measure));
      seams_ = ScalingUpSeams();
      data_ = ConstantTraitData(row.extras);
      settings_.fuzzy = FuzzyMode::kCrisp;
      settings_.typesExamined = row.extras.otuInNoCommunity ? 37 : 36;
      settings_.iterations = 19;
      data_.weights = row.weights;
      settings_.correlation = measure;
      Run();
      const std::string r = Report();
      const std::string xe = RawLineAfter(r, "Both TCAP and Divergence (TDAP): r(XE)=");
      ASSERT_NE(xe, "absent") << r;
      EXPECT_TRUE(std::isfinite(After(r, "Both TCAP and Divergence (TDAP): r(XE)="))) << r;
      EXPECT_EQ(RawLineAfter(r, "TDAP: r(XE.T)="), xe) << r;
      // Each OTU its own type: X, and so r(XE.T), the same in every arrangement.
      EXPECT_NE(r.find("P NA for r(XE) and r(XE.T) (T, without a trait that varies, removes nothing): the "
                       "permutations of OTUs leave X unchanged"),
                std::string::npos)
          << r;
      EXPECT_EQ(r.find("Communities without a value of T"), std::string::npos) << r;
      EXPECT_EQ(r.find("Pairs of communities without a trait of T in common"), std::string::npos) << r;
    }
  }
}

// A community with a composition but no value of T (communities 1 to 3 hold
// only OTUs typed by nom, none with a value of q3) leaves every statistic on
// T and every partial on T: E is standardised (kind 2) or given Gower's
// ranges and ranks (kind 5 with a nominal variable) over the other
// communities, and r(TE), r(XE.T), r(XE.TR) with their P are those of the
// data without communities 1 to 3 (where they sit far from the others on E);
// r(XE) still takes them.
TEST_F(ScalingUp, TheStatisticsOnTReadEOverTheCommunitiesWithAValueOfT) {
  struct Kind {
    const char* name;
    EcosystemKind kind;
    bool nominal;
    std::vector<int> types;
  };
  const Kind kinds[] = {{"different units", EcosystemKind::kQuantitativeDifferentUnits, false, {3, 3, 3}},
                        {"Gower", EcosystemKind::kMixed, true, {3, 3, 4}}};
  const char* const onT[] = {"Convergence (TCAP): r(TE)=", "TDAP: r(XE.T)=", "Beta divergence: r(XE.TR)="};
  for (const Kind& kind : kinds) {
    for (CorrelationMeasure measure : {CorrelationMeasure::kRV, CorrelationMeasure::kProcrustes,
                                       CorrelationMeasure::kMantel}) {
      SCOPED_TRACE(testing::Message() << kind.name << " " << static_cast<int>(measure));
      const auto report = [&](bool withoutFirstThree, bool nom = true, bool eVariesInFirstThreeOnly = false) {
        seams_ = ScalingUpSeams();
        data_ = ConstantTraitData({.moreVariables = true,
                                   .withoutFirstThree = withoutFirstThree,
                                   .eVariesInFirstThreeOnly = eVariesInFirstThreeOnly});
        data_.envKind = kind.kind;
        data_.envHasNominal = kind.nominal;
        data_.SetEnvTypes(kind.types);
        data_.weights = {nom ? 1.0f : 0.0f, 1, 0, 0};
        settings_.fuzzy = FuzzyMode::kCrisp;
        settings_.typesExamined = 36;
        settings_.iterations = 19;
        settings_.correlation = measure;
        Run();
        return Report();
      };
      const std::string with = report(false), without = report(true);
      for (const char* line : onT) {
        ASSERT_NE(RawLineAfter(with, line), "absent") << with;
        EXPECT_TRUE(std::isfinite(After(with, line))) << line << "\n" << with;
        EXPECT_EQ(RawLineAfter(with, line), RawLineAfter(without, line)) << line;
      }
      EXPECT_NE(After(with, "Both TCAP and Divergence (TDAP): r(XE)="),
                After(without, "Both TCAP and Divergence (TDAP): r(XE)="));
      // Without nom, OTUs 1 to 10 cannot be typed and communities 1 to 3 are
      // left without OTUs: the same r(TE) (its P from other OTUs moved).
      EXPECT_EQ(After(report(false, false), onT[0]), After(with, onT[0]));
      // E varying only in communities 1 to 3: no statistic on T, while r(XE)
      // has its value.
      const std::string constant = report(false, true, true);
      for (const char* line : onT) EXPECT_EQ(RawLineAfter(constant, line), "\tNA\tP=\tNA") << line << "\n" << constant;
      EXPECT_TRUE(std::isfinite(After(constant, "Both TCAP and Divergence (TDAP): r(XE)="))) << constant;
    }
  }
}

}  // namespace functional_scaling_up_test
