// The functional analysis when some pairs of OTUs share no selected trait:
// such a pair takes the mean similarity of the other pairs, in S and so in
// U, X and the Rao entropy, and the report counts the pairs. Fixture M and
// its values: tests/reference/mean_similarity_pairs.py (.out), in both OTU
// orders. Fixture D and its values: tests/reference/duplicate_otus.py
// (.out), in both OTU orders.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "common/temp_folder.hpp"
#include "fixture_f.hpp"
#include "functional/scaling_up.hpp"
#include "functional/statistics_report.hpp"
#include "session/session_files_helpers.hpp"

namespace functional_unknown_otu_pairs_test {

namespace {

constexpr float kM = -999;

// Fixture M with its OTUs in `order` (order[a]: the OTU, from 0, given a-th).
fixture_f::Data FixtureM(const std::array<int, 6>& order) {
  const float b[6][2] = {{1, kM}, {2, kM}, {kM, 10}, {kM, 30}, {4, 20}, {3.5f, 12}};
  const int types[6] = {1, 2, 1, 2, 2, 1};
  const float w[5][6] = {{3, 1, 0, 0, 2, 0}, {0, 2, 1, 0, 0, 3}, {1, 0, 0, 4, 1, 0}, {0, 0, 2, 1, 0, 2},
                         {2, 0, 0, 0, 3, 1}};
  std::vector<std::vector<float>> B, W(5);
  std::vector<int> otuTypes;
  for (int k : order) {
    B.push_back({b[k][0], b[k][1]});
    otuTypes.push_back(types[k]);
    for (int c = 0; c < 5; ++c) W[static_cast<std::size_t>(c)].push_back(w[c][k]);
  }
  return fixture_f::Data(B, W, {{0.5f}, {1.7f}, {2.2f}, {3.9f}, {4.1f}}, otuTypes, {3, 3}, {"t1", "t2"});
}

// What the run handed its last step.
struct Seen {
  std::vector<double> S, U, X;
} seen;

void SeeAndReport(ScalingUpRun& run) {
  seen = Seen();
  for (int i = 0; i < run.nOTU; ++i)
    for (int k = i + 1; k < run.nOTU; ++k) seen.S.push_back(run.S[i][k]);
  for (int i = 0; i < run.nOTU; ++i)
    for (int t = 0; t < run.g; ++t) seen.U.push_back(run.U[i][t]);
  for (int c = 0; c < run.nComm; ++c)
    for (int t = 0; t < run.g; ++t) seen.X.push_back(run.X[c][t]);
  JointTestAndDiversityReport(run);
}

// The numbers of the line "  name v1 v2 ..." in the block `title` of the
// reference output `file` (mean_similarity_pairs.out unless given).
std::vector<double> ReferenceLine(const std::string& title, const std::string& name,
                                  const std::string& file = "mean_similarity_pairs.out") {
  std::string path = VELDRA_SOURCE_DIR;
  path += "/tests/reference/";
  path += file;
  std::istringstream in(test_common::ReadWholeFile(path));
  std::string line;
  while (std::getline(in, line) && line != title) {
  }
  std::vector<double> v;
  while (std::getline(in, line) && line.rfind("  ", 0) == 0) {
    std::istringstream cells(line);
    std::string key;
    cells >> key;
    if (key != name) continue;
    for (double x; cells >> x;) v.push_back(x);
  }
  return v;
}

double After(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label + "\t");
  if (at == std::string::npos) return std::nan("");
  return std::stod(text.substr(at + label.size() + 1));
}

// H with the fixture's settings on `data`, in the current folder: the report
// (and in `seen` what the run handed its last step).
std::string Analyse(fixture_f::Data& data) {
  session_test::StoppedClock clock;
  FunctionalSettings s = fixture_f::Data::Settings();
  ScalingUpSeams seams;
  seams.jointTestAndDiversity = &SeeAndReport;
  PFTs_ScalingUp(s, data.View(), seams);
  return test_common::ReadWholeFile("FPrinda.txt");
}

// The tab-separated numbers of the line after `heading` in `text`.
std::vector<double> LineAfter(const std::string& text, const std::string& heading) {
  const std::size_t at = text.find(heading);
  if (at == std::string::npos) return {};
  std::istringstream cells(text.substr(at + heading.size(), text.find('\n', at + heading.size()) - at -
                                                                heading.size()));
  std::vector<double> v;
  for (double x; cells >> x;) v.push_back(x);
  return v;
}

void ExpectNear(const std::vector<double>& got, const std::vector<double>& expected, double tol, const char* what) {
  ASSERT_EQ(got.size(), expected.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[i], tol) << what << " " << i;
}

// Fixture D (tests/reference/duplicate_otus.py) with its OTUs in `order`: a
// nominal t1 and a quantitative t2; OTU 1 has t1 only, equal to that of
// OTUs 2 and 3 of its type, which differ on t2. With `unselected`, a third
// trait of weight 0, missing for OTU 4 only (the duplicate of OTU 6).
fixture_f::Data FixtureD(const std::array<int, 8>& order, bool unselected = false) {
  const float b[8][2] = {{1, kM}, {1, 5}, {1, 9}, {2, 7}, {2, 3}, {2, 7}, {3, kM}, {3, kM}};
  const int types[8] = {1, 1, 1, 2, 2, 2, 2, 2};
  const float w[6][8] = {{3, 1, 0, 0, 2, 0, 1, 0}, {0, 2, 1, 0, 0, 3, 0, 1}, {1, 0, 0, 4, 1, 0, 2, 0},
                         {0, 0, 2, 1, 0, 2, 0, 3}, {2, 0, 1, 0, 3, 1, 0, 0}, {0, 1, 0, 2, 0, 0, 1, 2}};
  std::vector<std::vector<float>> B, W(6);
  std::vector<int> otuTypes;
  for (int k : order) {
    B.push_back({b[k][0], b[k][1]});
    if (unselected) B.back().push_back(k == 3 ? kM : static_cast<float>(k));
    otuTypes.push_back(types[k]);
    for (int c = 0; c < 6; ++c) W[static_cast<std::size_t>(c)].push_back(w[c][k]);
  }
  const std::vector<std::vector<float>> E = {{0.5f}, {1.7f}, {2.2f}, {3.9f}, {4.1f}, {5.3f}};
  if (!unselected) return fixture_f::Data(B, W, E, otuTypes, {2, 3}, {"t1", "t2"});
  fixture_f::Data d(B, W, E, otuTypes, {2, 3, 3}, {"t1", "t2", "t3"});
  d.weights[2] = 0;
  return d;
}

}  // namespace

// OTUs of one type count once in U only when they lack the same traits and
// are equal on the others (4 and 6; 7 and 8): OTU 1, whose only trait equals
// that of OTUs 2 and 3, is neither, so U, X and r(XE) are the same in both
// OTU orders (the earlier rule, similarity 1 to an earlier OTU of the type,
// gave 0.0526 and 0.0931). The missing traits are those of the selection: a
// gap in a trait of weight 0 leaves 4 and 6 one OTU, and every value.
TEST(DuplicateOtus, OnlyOtusOfTheSameMissingTraitsAndValuesCountOnce) {
  struct Order {
    std::array<int, 8> otus;
    const char* title;
    bool unselected = false;
  };
  for (const Order& o : {Order{{0, 1, 2, 3, 4, 5, 6, 7}, "fixture D, OTUs 1 to 8"},
                         Order{{7, 6, 5, 4, 3, 2, 1, 0}, "fixture D, OTUs 8 to 1"},
                         Order{{0, 1, 2, 3, 4, 5, 6, 7}, "fixture D, OTUs 1 to 8", true}}) {
    SCOPED_TRACE(testing::Message() << o.title << (o.unselected ? ", a gap in a trait of weight 0" : ""));
    test_common::TempFolder folder;
    fixture_f::Data data = FixtureD(o.otus, o.unselected);
    const std::string r = Analyse(data);
    ExpectNear(seen.U, ReferenceLine(o.title, "U", "duplicate_otus.out"), 1e-6, "U");
    ExpectNear(seen.X, ReferenceLine(o.title, "X", "duplicate_otus.out"), 1e-5, "X");
    EXPECT_NEAR(After(r, "Both TCAP and Divergence (TDAP): r(XE)="),
                ReferenceLine(o.title, "XE", "duplicate_otus.out").at(0), 1e-5)
        << r;
  }
}

// S holds the mean similarity of the 11 defined pairs at the 4 pairs
// without a trait in common; U, X, r(XE), r(RE) and the printed Rao entropy
// Rf and redundancy FR follow from it, the same in both OTU orders, and the
// report counts the pairs.
TEST(MeanSimilarityPairs, FunctionalAnalysisGivesUnknownPairsTheMeanSimilarity) {
  struct Order {
    std::array<int, 6> otus;
    const char* title;
  };
  for (const Order& o : {Order{{0, 1, 2, 3, 4, 5}, "fixture M, OTUs 1 to 6"},
                         Order{{5, 4, 3, 2, 1, 0}, "fixture M, OTUs 6 to 1"}}) {
    SCOPED_TRACE(o.title);
    test_common::TempFolder folder;
    fixture_f::Data data = FixtureM(o.otus);
    const std::string r = Analyse(data);
    ExpectNear(seen.S, ReferenceLine(o.title, "S"), 1e-6, "S");
    ExpectNear(seen.U, ReferenceLine(o.title, "U"), 1e-6, "U");
    ExpectNear(seen.X, ReferenceLine(o.title, "X"), 1e-5, "X");
    EXPECT_NEAR(After(r, "Both TCAP and Divergence (TDAP): r(XE)="), ReferenceLine(o.title, "XE").at(0), 1e-5) << r;
    EXPECT_NEAR(After(r, "Alpha divergence (correlation between environmental variables and Rao entropy): r(RE)="),
                ReferenceLine(o.title, "RE").at(0), 1e-5)
        << r;
    ExpectNear(LineAfter(r, "between OTUs (Rf):\n"), ReferenceLine(o.title, "Rf"), 2e-6, "Rf");
    ExpectNear(LineAfter(r, "(FR = D-Rf):\n"), ReferenceLine(o.title, "FR"), 2e-6, "FR");
    EXPECT_NE(r.find("\nOTU pairs without a trait in common, given the mean similarity of the others: 4 of 15\n"),
              std::string::npos)
        << r;
  }
}

}  // namespace functional_unknown_otu_pairs_test
