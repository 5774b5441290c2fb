// The alpha and beta divergence and smoothed-composition searches (criteria
// 16 to 24) on fixture K and small hand-made cases. Reference values:
// tests/reference/traitrank_fixture_k_divergence.R (vegan::beals, ade4::divc,
// ade4::RV.rtest, vegan::protest, cluster::daisy).
#include "traitrank/alpha_beta_divergence.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "base/arrays.hpp"
#include "base/recovery.hpp"
#include "common/reference_block.hpp"
#include "common/temp_folder.hpp"
#include "traitrank/fixture_k_divergence_reference.hpp"
#include "traitrank/search.hpp"
#include "traitrank/session_fixture.hpp"

namespace traitrank_alpha_beta_divergence_test {

namespace {

using namespace traitrank_test;

struct CriterionRow {
  int criterion, mode;
  const char* suffix;
};
// The criteria, their modes and result files.
constexpr CriterionRow kCriteria[] = {
    {16, 1, "ChRank_AlphaDivergence.txt"}, {17, 2, "ChRank_BetaDivergence.txt"}, {24, 3, "ChRank_DarkDiversity.txt"},
    {18, 4, "ChRank_roXZ.txt"},            {19, 5, "ChRank_roTZ.txt"},           {20, 6, "ChRank_roXZ_T.txt"},
    {21, 7, "ChRank_roXY.txt"},            {22, 8, "ChRank_roTY.txt"},           {23, 9, "ChRank_roXY_T.txt"},
};

const CriterionRow& RowOf(int criterion) {
  for (const CriterionRow& r : kCriteria)
    if (r.criterion == criterion) return r;
  return kCriteria[0];
}

// Fixture K as the ranking dialogs leave it for `criterion` (fuzzy, Mantel,
// Euclidean distance, user's types, all sizes, intermediate lines).
void InstallCriterion(const SessionData& d, int criterion) {
  Install(d, 9);
  S().criterion = criterion;
  S().resultFile = S().sessionName + RowOf(criterion).suffix;
}

std::string RunAlphaBeta(int criterion) {
  ChRankAlphaBetaDivergence(RowOf(criterion).mode);
  return test_common::ReadWholeFile(S().resultFile);
}

SessionData OwnTypes(std::vector<int> labels = {1, 2, 3, 4, 5}) {
  SessionData d = FixtureK();
  d.partition = std::move(labels);
  return d;
}

// The intermediate lines "name=\tvalue\tTraits:\tlabels".
std::vector<Candidate> ValueLines(const std::string& text, const std::string& name) {
  std::vector<Candidate> out;
  for (const std::string& line : Lines(text)) {
    const std::vector<std::string> f = Fields(line);
    if (f.size() < 4 || f[0] != name + "=" || f[2] != "Traits:") continue;
    out.push_back({{f[1] == "NA" ? std::nan("") : std::atof(f[1].c_str())}, LabelsFrom(f, 3)});
  }
  return out;
}

TEST(AlphaBetaFixtureK, EveryCriterionMatchesTheReferenceForEverySubset) {
  for (int c = 0; c < 9; ++c) {
    const int criterion = kDivergenceCriteria[c];
    SCOPED_TRACE(criterion);
    test_common::TempFolder folder;
    InstallCriterion(criterion == 24 ? OwnTypes() : FixtureK(), criterion);
    const std::vector<Candidate> got =
        ValueLines(RunAlphaBeta(criterion), AlphaBetaValueName(RowOf(criterion).mode));
    ASSERT_EQ(got.size(), 7u);
    for (int s = 0; s < 7; ++s) {
      EXPECT_EQ(got[s].labels, kDivergenceSubsets[s]);
      EXPECT_NEAR(got[s].values[0], kDivergenceValues[s][c], 2e-5) << kDivergenceSubsets[s];
    }
  }
}

// q2 alone leaves OTU 2 (no value of q2) out of X, R and S; Z and Y stay
// over every OTU (row q2 of kDivergenceValues, community_means_fixture_k.py).
// The OTUs in the reverse order give the same values, and the lists count the
// OTU left out after q2 only.
TEST(AlphaBetaFixtureK, QTwoAloneLeavesItsUntypedOtuOutInEitherOrder) {
  for (int c = 0; c < 9; ++c) {
    const int criterion = kDivergenceCriteria[c];
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(testing::Message() << criterion << (reversed ? " reversed" : ""));
      SessionData d = criterion == 24 ? OwnTypes() : FixtureK();
      if (reversed) {
        std::reverse(d.B.begin(), d.B.end());
        std::reverse(d.partition.begin(), d.partition.end());
        for (auto& row : d.W) std::reverse(row.begin(), row.end());
      }
      test_common::TempFolder folder;
      InstallCriterion(d, criterion);
      S().maxTraits = 1;
      const std::string text = RunAlphaBeta(criterion);
      const std::vector<Candidate> got = ValueLines(text, AlphaBetaValueName(RowOf(criterion).mode));
      ASSERT_EQ(got.size(), 3u);
      for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(got[s].labels, kDivergenceSubsets[s]);
        EXPECT_NEAR(got[s].values[0], kDivergenceValues[s][c], 2e-5) << kDivergenceSubsets[s];
      }
      for (const Candidate& listed : PerSize(text)) EXPECT_EQ(listed.otusLeftOut, listed.labels == "q2" ? 1 : 0);
      for (const Candidate& listed : TopList(text, "Trait subsets with maximum "))
        EXPECT_EQ(listed.otusLeftOut, listed.labels == "q2" ? 1 : 0) << listed.labels;
    }
  }
}

// q2 missing for every OTU: alone it types none, and no criterion gives it
// a value (with the structures file too).
TEST(AlphaBetaFixtureK, ASubsetThatTypesNoOtuHasNoValue) {
  for (int criterion : kDivergenceCriteria) {
    SCOPED_TRACE(criterion);
    SessionData d = criterion == 24 ? OwnTypes() : FixtureK();
    for (auto& row : d.B) row[2] = -999;
    test_common::TempFolder folder;
    InstallCriterion(d, criterion);
    S().maxTraits = 1;
    S().saveStructures = true;
    const std::string text = RunAlphaBeta(criterion);
    const std::vector<Candidate> got = ValueLines(text, AlphaBetaValueName(RowOf(criterion).mode));
    ASSERT_EQ(got.size(), 2u);
    for (const Candidate& c : got) EXPECT_NE(c.labels, "q2");
  }
}

TEST(AlphaBetaFixtureK, DarkDiversityPairsByTheLabelsOrder) {
  // The labels' order, not the OTUs', decides the columns: (3, 1, 2, 5, 4)
  // gives the same S, hence the same values.
  test_common::TempFolder folder;
  InstallCriterion(OwnTypes({3, 1, 2, 5, 4}), 24);
  const std::string text = RunAlphaBeta(24);
  const std::vector<Candidate> got = ValueLines(text, "r(SE)");
  ASSERT_EQ(got.size(), 7u);
  for (int s = 0; s < 7; ++s) EXPECT_NEAR(got[s].values[0], kDivergenceValues[s][8], 2e-5) << kDivergenceSubsets[s];
  EXPECT_NE(text.find("with 3 traits: \t-0.268676   \t5 groups\tq1\tb \tq2\t\n"), std::string::npos);
}

TEST(AlphaBetaFixtureK, DarkDiversityIsZeroUnderCrispBelongingAndNotEvaluatedWithPooledTypes) {
  {
    // X = W: S is 0 everywhere, so r(SE), a correlation of a side without
    // variance, is NA (as under RV) and never a best; the signed top list
    // stays empty.
    test_common::TempFolder folder;
    InstallCriterion(OwnTypes(), 24);
    S().fuzzy = static_cast<FuzzyMode>(0);
    const std::string text = RunAlphaBeta(24);
    const std::vector<Candidate> lines = ValueLines(text, "r(SE)");
    EXPECT_FALSE(lines.empty());
    for (const Candidate& c : lines) EXPECT_TRUE(std::isnan(c.values[0])) << c.labels;
    EXPECT_NE(text.find("\nNo subset with 1 trait has a value.\n"), std::string::npos);
    EXPECT_TRUE(TopList(text, "Trait subsets with maximum Mantel correlation ro(SE):").empty());
    // RV of a constant S: not a number, printed NA, never a best.
    S().correlation = static_cast<CorrelationMeasure>(3);
    const std::string rv = RunAlphaBeta(24);
    for (const Candidate& c : ValueLines(rv, "r(SE)")) EXPECT_TRUE(std::isnan(c.values[0]));
    EXPECT_NE(rv.find("\nNo subset with 1 trait has a value.\n"), std::string::npos);
  }
  {
    // Types that pool OTUs: no number of types is evaluated.
    test_common::TempFolder folder;
    InstallCriterion(FixtureK(), 24);
    const std::string text = RunAlphaBeta(24);
    EXPECT_TRUE(ValueLines(text, "r(SE)").empty());
    EXPECT_NE(text.find("\nNo subset with 3 traits has a value.\n"), std::string::npos);
    EXPECT_EQ(text.find("e+308"), std::string::npos);
  }
}

TEST(AlphaBetaFixtureK, CongruenceOfAllThreeTraitsMatchesRvAndProcrustes) {
  struct Case {
    int criterion;
    double rv, procrustes;
  };
  // 17, 19, 20, 22 and 23 (T): community_means_fixture_k.py. r(XE.TR)
  // partials out T and R, and over the 4 communities of fixture K, fewer
  // than the 5 it needs, it is NA (no longer 0.839011 and 0.921214).
  const double na = std::nan("");
  const Case cases[] = {{16, 0.113903, 0.328198}, {18, 0.908722, 0.928805}, {19, 0.885778, 0.954138},
                        {21, 0.884326, 0.924589}, {22, 0.849126, 0.941728}, {17, na, na},
                        {20, 0.632812, 0.795721}, {23, 0.636710, 0.802684}};
  for (const Case& c : cases) {
    for (int measure : {3, 2}) {
      SCOPED_TRACE(testing::Message() << c.criterion << " / " << measure);
      test_common::TempFolder folder;
      InstallCriterion(FixtureK(), c.criterion);
      S().correlation = static_cast<CorrelationMeasure>(measure);
      S().minTraits = S().maxTraits = 3;
      const std::vector<Candidate> got = ValueLines(RunAlphaBeta(c.criterion), AlphaBetaValueName(RowOf(c.criterion).mode));
      ASSERT_EQ(got.size(), 1u);
      const double expected = measure == 3 ? c.rv : c.procrustes;
      if (std::isnan(expected)) EXPECT_TRUE(std::isnan(got[0].values[0])) << got[0].values[0];
      else EXPECT_NEAR(got[0].values[0], expected, 2e-5);
    }
  }
  test_common::TempFolder folder;
  InstallCriterion(OwnTypes(), 24);
  S().minTraits = S().maxTraits = 3;
  S().correlation = static_cast<CorrelationMeasure>(3);
  EXPECT_NEAR(ValueLines(RunAlphaBeta(24), "r(SE)").at(0).values[0], 0.090774, 2e-5);
  S().correlation = static_cast<CorrelationMeasure>(2);
  EXPECT_NEAR(ValueLines(RunAlphaBeta(24), "r(SE)").at(0).values[0], 0.292988, 2e-5);
}

TEST(AlphaBetaFixtureK, CovariableRemovedFromTheCorrelationsWithEAndT) {
  // (3, 1, 4, 2) as a third variable: r(TE), r(XE) and r(XT) become their
  // partials on DC; the correlations with R and Z stay.
  const std::map<int, double> expected = {{17, -0.153153}, {20, 0.369384}};
  for (const auto& [criterion, value] : expected) {
    SCOPED_TRACE(criterion);
    test_common::TempFolder folder;
    SessionData d = FixtureK();
    const float covariable[] = {3, 1, 4, 2};
    for (int i = 0; i < 4; ++i) d.E[i].push_back(covariable[i]);
    d.envTypes.push_back(3);
    InstallCriterion(d, criterion);
    S().covariable = true;
    S().minTraits = S().maxTraits = 3;
    S().saveStructures = true;
    const std::string text = RunAlphaBeta(criterion);
    EXPECT_NEAR(ValueLines(text, AlphaBetaValueName(RowOf(criterion).mode)).at(0).values[0], value, 2e-5);
    EXPECT_NE(text.find("Effect of variable e3 removed by partial Mantel correlation.\n"), std::string::npos);
    EXPECT_NE(folder.Read("fixKStr.txt").find("based on one (the last) environmental co-variable"), std::string::npos);
  }
}

TEST(AlphaBetaFixtureK, PreferencesOfTheRaoEntropyAndTheBealsSmoothing) {
  test_common::TempFolder folder;
  InstallCriterion(FixtureK(), 16);
  S().minTraits = S().maxTraits = 3;
  S().sqrtRaoTraits = false;
  const std::string text = RunAlphaBeta(16);
  EXPECT_NEAR(ValueLines(text, "r(RE)").at(0).values[0], -0.444114, 2e-5);
  EXPECT_NE(text.find("Rao entropy based on traits computed on square root transformed dissimilarities? not\n"),
            std::string::npos);
  InstallCriterion(FixtureK(), 21);
  S().minTraits = S().maxTraits = 3;
  S().bealsIncludeTarget = false;
  EXPECT_NEAR(ValueLines(RunAlphaBeta(21), "r(XY)").at(0).values[0], 0.815829, 2e-5);
}

TEST(AlphaBetaFixtureK, BestPerSizeAndTopListByKind) {
  struct Case {
    int criterion;
    std::vector<std::string> perSize;
    std::vector<double> perSizeValue;
    std::vector<std::string> top;
  };
  const Case cases[] = {
      // Signed: only values above 0 enter the top list.
      {16, {"q2", "b q2", "q1 b q2"}, {0.053914, -0.135308, -0.381148}, {"q2", "b"}},
      // By magnitude, printed with the sign.
      {17, {"q2", "b q2", "q1 b q2"}, {0.992224, 0.929524, 0.033937},
       {"q2", "b", "b q2", "q1 b", "q1", "q1 b q2", "q1 q2"}},
      {20, {"q1", "q1 b", "q1 b q2"}, {0.910489, 0.632347, 0.294416},
       {"q1", "q1 b", "q1 q2", "q2", "b", "q1 b q2", "b q2"}},
      {18, {"b", "q1 b", "q1 b q2"}, {0.842426, 0.824121, 0.827315},
       {"b", "q1 b q2", "q1 b", "q1 q2", "b q2", "q1", "q2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.criterion);
    test_common::TempFolder folder;
    InstallCriterion(FixtureK(), c.criterion);
    const std::string text = RunAlphaBeta(c.criterion);
    const std::vector<Candidate> sizes = PerSize(text);
    ASSERT_EQ(sizes.size(), 3u);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(sizes[k].labels, c.perSize[k]);
      EXPECT_NEAR(sizes[k].values[0], c.perSizeValue[k], 2e-5);
    }
    const std::vector<Candidate> top = TopList(text, "Trait subsets with maximum ");
    ASSERT_EQ(top.size(), c.top.size());
    for (std::size_t i = 0; i < top.size(); ++i) EXPECT_EQ(top[i].labels, c.top[i]) << i;
  }
}

// A trait that does not vary beyond rounding leaves the controls of the RV
// and Procrustes partials on T: q2 known for one OTU only (present in 5 of
// 10 communities: its communities take its value, the others the column's
// mean), or q2 = 5 for each of 30 OTUs in 12 communities (its means carry
// rounding noise that differs with the OTU order).
SessionData ConstantTraitData(bool oneOtu, bool reversed) {
  const int c = oneOtu ? 10 : 12, n = oneOtu ? 8 : 30;
  SessionData d;
  d.types = {3, 3};
  d.labels = {"q1", "q2"};
  d.B.assign(n, std::vector<float>(2));
  d.partition.assign(n, 0);
  d.W.assign(c, std::vector<float>(n, 0.0f));
  std::uint64_t state = oneOtu ? 73 : 37;
  const auto uniform = [&state] {  // a linear congruential sequence in [0, 1)
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) * 0x1.0p-53;
  };
  for (int a = 0; a < n; ++a) {
    const int o = reversed ? n - 1 - a : a;
    d.B[o][0] = static_cast<float>(1 + static_cast<int>(uniform() * 40) / 4.0);
    d.B[o][1] = oneOtu ? (a == 0 ? 5.0f : -999.0f) : 5.0f;
    d.partition[o] = 1 + a % 3;
    for (int i = 0; i < c; ++i) {
      const bool present = oneOtu && a == 0 ? i < 5 : uniform() < 0.6;
      d.W[i][o] = present ? static_cast<float>(0.1 + uniform()) : 0.0f;
    }
  }
  for (int i = 0; i < c; ++i) d.E.push_back({static_cast<float>(uniform() * 10), static_cast<float>(uniform() * 10)});
  d.envTypes = {3, 3};
  d.envKind = 1;
  return d;
}

// Criterion 9's r(XE.T) and criterion 17's r(XE.TR) of every subset, as
// printed, by labels.
std::map<std::string, double> PrintedValues(const std::string& text, int criterion) {
  std::map<std::string, double> values;
  if (criterion == 9) {
    for (const Candidate& c : Intermediate(text, 9)) values[c.labels] = c.values.at(3);
  } else {
    for (const Candidate& c : ValueLines(text, AlphaBetaValueName(RowOf(criterion).mode)))
      values[c.labels] = c.values.at(0);
  }
  return values;
}

// The subset with q2 has the value of q1 alone where X and R do not read q2:
// the one-OTU trait is compared in no pair of OTUs, and with crisp types X
// does not read S; the constant trait enters the Gower similarity of every
// pair (a trait without range counts as a match), so criterion 17's Rao
// entropy differs there and only the OTU order is checked. In either OTU
// order the values are those printed in the given order, and no subset is
// ranked first with a value of 1. q2 alone, a T without a varying trait, has
// no value.
TEST(AlphaBetaConstantTrait, LeavesThePartialsOnTAsWithoutItInEitherOtuOrder) {
  for (bool oneOtu : {true, false}) {
    for (CorrelationMeasure measure : {CorrelationMeasure::kRV, CorrelationMeasure::kProcrustes}) {
      for (int criterion : {9, 17}) {
        std::map<std::string, double> given;
        for (bool reversed : {false, true}) {
          SCOPED_TRACE(testing::Message() << (oneOtu ? "one OTU's trait" : "constant trait") << " measure "
                                          << static_cast<int>(measure) << " criterion " << criterion
                                          << (reversed ? " reversed" : ""));
          test_common::TempFolder folder;
          InstallCriterion(ConstantTraitData(oneOtu, reversed), criterion);
          S().correlation = measure;
          if (!oneOtu) S().fuzzy = FuzzyMode::kCrisp;
          std::string text;
          if (criterion == 9) {
            ASSERT_TRUE(RunCriterion(9));
            text = test_common::ReadWholeFile(S().resultFile);
          } else {
            text = RunAlphaBeta(criterion);
          }
          const std::map<std::string, double> values = PrintedValues(text, criterion);
          ASSERT_EQ(values.count("q1"), 1u);
          ASSERT_EQ(values.count("q1 q2"), 1u);
          for (const auto& [labels, v] : values) {
            if (labels == "q2") EXPECT_TRUE(std::isnan(v)) << labels;
            else EXPECT_LT(std::fabs(v), 1 - 1e-6) << labels;
          }
          if (oneOtu || criterion == 9) {
            EXPECT_EQ(values.at("q1 q2"), values.at("q1"));
          }
          if (reversed) {
            ASSERT_EQ(values.size(), given.size());
            for (const auto& [labels, v] : values) {
              if (std::isnan(given.at(labels))) EXPECT_TRUE(std::isnan(v)) << labels;
              else EXPECT_EQ(v, given.at(labels)) << labels;
            }
          } else {
            given = values;
          }
          const std::vector<Candidate> top = TopList(text, "Trait subsets with maximum ");
          ASSERT_FALSE(top.empty());
          EXPECT_LT(std::fabs(top[0].values[0]), 1 - 1e-6) << top[0].labels;
        }
      }
    }
  }
}

// R constant while T varies: q = 1 to 6, each community two neighbours of
// equal abundance (Gower distance 1/5 in each, so the same Rao entropy in
// every community) and T's means 1.5 to 5.5. R removes nothing, so under
// the Mantel correlation criterion 17's r(XE.TR) of q is criterion 9's
// r(XE.T) of q.
TEST(AlphaBetaConstantRao, LeavesRXeTrAsRXeT) {
  test_common::TempFolder folder;
  SessionData d;
  d.types = {3};
  d.labels = {"q"};
  for (int i = 0; i < 6; ++i) d.B.push_back({static_cast<float>(i + 1)});
  d.W.assign(5, std::vector<float>(6, 0.0f));
  for (int c = 0; c < 5; ++c) d.W[c][c] = d.W[c][c + 1] = 1;
  d.E = {{1, 0}, {2, 1}, {4, 1}, {5, 3}, {3, 2}};
  d.envTypes = {3, 3};
  d.partition = {1, 1, 2, 2, 3, 3};
  Install(d, 9);
  ASSERT_TRUE(RunCriterion(9));
  const std::map<std::string, double> nine = PrintedValues(test_common::ReadWholeFile(S().resultFile), 9);
  InstallCriterion(d, 17);
  const std::map<std::string, double> seventeen = PrintedValues(RunAlphaBeta(17), 17);
  ASSERT_EQ(nine.count("q"), 1u);
  ASSERT_EQ(seventeen.count("q"), 1u);
  ASSERT_FALSE(std::isnan(nine.at("q")));
  EXPECT_NEAR(seventeen.at("q"), nine.at("q"), 2e-6);
}

TEST(AlphaBetaKinds, PartialCriteriaAreComparedByMagnitude) {
  for (const CriterionRow& r : kCriteria) {
    const bool partial = r.criterion == 17 || r.criterion == 20 || r.criterion == 23;
    EXPECT_EQ(AlphaBetaModeAbsolute(r.mode), partial) << r.criterion;
    EXPECT_EQ(AlphaBetaCriterion(r.mode), r.criterion);
  }
  EXPECT_EQ(AlphaBetaCriterion(0), 0);
  EXPECT_EQ(AlphaBetaCriterion(10), 0);
  EXPECT_STREQ(AlphaBetaValueName(10), "");
}

TEST(AlphaBetaHeadings, TopListHeadingPerModeAndMeasure) {
  struct Case {
    int mode, measure;
    const char* phrase;
  };
  const Case cases[] = {
      {1, 1, "Mantel correlation ro(RE)"},
      {1, 2, "congruence in a symmetric Procrustes rotation ro(RE)"},
      {1, 3, "congruence measured by the RV coefficient r(RE)"},
      {2, 1, "partial Mantel correlation ro(XE.TR)"},
      {2, 2, "partial congruence in a partial Procrustes correlation ro(XE.TR)"},
      {2, 3, "partial congruence measured by a partial RV coefficient r(XE.TR)"},
      {3, 1, "Mantel correlation ro(SE)"},
      {6, 2, "congruence in a partial Procrustes correlation ro(XZ.T)"},
      {8, 3, "congruence measured by the RV coefficient r(TY)"},
      {9, 1, "partial Mantel correlation ro(XY.T)"},
      {9, 3, "partial congruence measured by a partial RV coefficient r(XY.T)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AlphaBetaTopListHeading(c.mode, c.measure),
              std::string("\n\nTrait subsets with maximum ") + c.phrase + ":\nTRC\toptimal subset of traits\n");
  const char* names[] = {"r(RE)", "r(XE.TR)", "r(SE)", "r(XZ)", "r(TZ)", "r(XZ.T)", "r(XY)", "r(TY)", "r(XY.T)"};
  for (int mode = 1; mode <= 9; ++mode) EXPECT_STREQ(AlphaBetaValueName(mode), names[mode - 1]);
}

TEST(AlphaBetaHeadings, ReportHeaderOfTheSearch) {
  test_common::TempFolder folder;
  InstallCriterion(FixtureK(), 16);
  S().minTraits = S().maxTraits = 3;
  const std::string text = RunAlphaBeta(16);
  const std::string header =
      "Formatted data: fixKFormda.txt \n"
      "Trait-based approach: ";
  EXPECT_NE(text.find(header), std::string::npos);
  EXPECT_NE(text.find("Community data matrix W adjusted to unit totals prior to trait convergence evaluation.\n"
                      "Community data matrix W NOT adjusted to unit totals prior to evaluation.\n"
                      "Trait ranking criterion (TRC): 16 (alpha divergence: ro(RE))\t"),
            std::string::npos);
  EXPECT_NE(text.find("Partition of OTUs into types specified by the user:\n1\t1\t2\t2\t3\t\n"
                      "Resemblance function between OTUs: "),
            std::string::npos);
  EXPECT_NE(text.find("Rao entropy based on traits computed on square root transformed dissimilarities? yes\n"
                      "Ranking algorithm: "),
            std::string::npos);
  EXPECT_NE(text.find("\nTRC         \tGroups\tTrait subset used:\n"
                      "r(RE)=\t-0.381147\tTraits:\tq1\tb \tq2\t\n"
                      "Ranking criterion value, groups and optimal subset with 3 traits: \t-0.381147   \t3 "
                      "groups\tq1\tb \tq2\t\n"),
            std::string::npos);
  EXPECT_EQ(text.find("considered"), std::string::npos);  // no trait line
  EXPECT_NE(text.find("\n\nTrait subsets with maximum Mantel correlation ro(RE):\nTRC\toptimal subset of traits\n\n"
                      "\nTrait subsets with maximum rank for each number of traits:\n"),
            std::string::npos);
  // Under RV the factor of the PCA regression replaces the resemblance line.
  S().correlation = static_cast<CorrelationMeasure>(3);
  const std::string rv = RunAlphaBeta(16);
  EXPECT_EQ(rv.find("Resemblance option between communities"), std::string::npos);
  EXPECT_NE(rv.find("(number of predictors = n/f): 2\n"), std::string::npos);
  // Without intermediate lines, neither their heading nor any line.
  S().printIntermediate = false;
  const std::string quiet = RunAlphaBeta(16);
  EXPECT_EQ(quiet.find("TRC         \tGroups"), std::string::npos);
  EXPECT_EQ(quiet.find("r(RE)=\t"), std::string::npos);
}

// Two communities give one pair, fewer than the 3 a correlation needs:
// every criterion prints NA (no longer 0 for r(RE) and r(SE), nor the
// two-community agreement 0.540170 and 0.637260 for r(XZ) and r(TZ)).
TEST(AlphaBetaEdgeCases, TwoCommunities) {
  SessionData d = OwnTypes();
  d.W.resize(2);
  d.E.resize(2);
  for (int criterion : {16, 24}) {
    test_common::TempFolder folder;
    InstallCriterion(d, criterion);
    S().minTraits = S().maxTraits = 3;
    const double v = ValueLines(RunAlphaBeta(criterion), AlphaBetaValueName(RowOf(criterion).mode)).at(0).values[0];
    EXPECT_TRUE(std::isnan(v)) << criterion << " " << v;
  }
  d.partition = {1, 1, 2, 2, 3};
  for (int criterion : {18, 19}) {
    test_common::TempFolder folder;
    InstallCriterion(d, criterion);
    S().minTraits = S().maxTraits = 3;
    const double v = ValueLines(RunAlphaBeta(criterion), AlphaBetaValueName(RowOf(criterion).mode)).at(0).values[0];
    EXPECT_TRUE(std::isnan(v)) << criterion << " " << v;
  }
}

// X's spread is judged over every type column: crisp types of fixture K
// with W changed so that type 1 holds 3 individuals in every community (X's
// first column constant) while types 2 and 3 vary (0, 4, 3, 5 and 1, 0, 2,
// 1): every criterion on X has a value.
TEST(AlphaBetaEdgeCases, XVaryingBeyondItsFirstTypeColumnHasAValue) {
  SessionData d = FixtureK();
  d.W = {{2, 1, 0, 0, 1}, {2, 1, 3, 1, 0}, {1, 2, 1, 2, 2}, {3, 0, 1, 4, 1}};
  for (int criterion : {17, 18, 20, 21, 23}) {
    SCOPED_TRACE(criterion);
    test_common::TempFolder folder;
    InstallCriterion(d, criterion);
    S().fuzzy = FuzzyMode::kCrisp;
    S().minTraits = S().maxTraits = 3;
    const std::vector<Candidate> got =
        ValueLines(RunAlphaBeta(criterion), AlphaBetaValueName(RowOf(criterion).mode));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FALSE(std::isnan(got[0].values[0]));
  }
}

TEST(AlphaBetaEdgeCases, WithoutEcosystemVariablesTheSmoothedCriteriaKeepTheirValues) {
  SessionData d = FixtureK();
  d.E.clear();
  d.envTypes.clear();
  const std::map<int, double> expected = {{18, 0.827315}, {19, 0.839164}, {20, 0.294416},
                                          {21, 0.814824}, {22, 0.800147}, {23, 0.356099}};
  for (const auto& [criterion, value] : expected) {
    for (char structures : {'n', 'y'}) {
      test_common::TempFolder folder;
      InstallCriterion(d, criterion);
      ASSERT_EQ(K().nEnv, 0);
      S().saveStructures = (structures) == 'y';
      S().minTraits = S().maxTraits = 3;
      const std::string text = RunAlphaBeta(criterion);
      EXPECT_NEAR(ValueLines(text, AlphaBetaValueName(RowOf(criterion).mode)).at(0).values[0], value, 2e-5);
      if (structures == 'y') {
        EXPECT_EQ(folder.Read("fixKStr.txt").find("environmental variables"), std::string::npos);
      }
    }
  }
}

TEST(AlphaBetaEdgeCases, ValueOfModesOneFiveAndEightDoesNotDependOnTheTypes) {
  // Types by clustering (UPGMA) of the single quantitative trait q1, g = 2..5.
  for (int criterion : {16, 19, 22}) {
    test_common::TempFolder folder;
    InstallCriterion(FixtureK(), criterion);
    K().weights[1] = K().weights[2] = 0;
    S().typeClusteringMethod = ClusteringMethod::kCompleteLinkage;
    S().minTypes = 2;
    S().maxTypes = 5;
    S().minTraits = S().maxTraits = 1;
    const std::string text = RunAlphaBeta(criterion);
    const std::vector<Candidate> got = ValueLines(text, AlphaBetaValueName(RowOf(criterion).mode));
    ASSERT_EQ(got.size(), 4u);
    for (const Candidate& c : got) EXPECT_EQ(c.values[0], got[0].values[0]);
    // The smallest g is reported with the value.
    EXPECT_NE(text.find("\t2 groups\t"), std::string::npos);
  }
}

TEST(AlphaBetaResults, IdenticalWithAndWithoutTheStructuresFile) {
  for (const CriterionRow& r : kCriteria) {
    for (int measure : {1, 3}) {
      SCOPED_TRACE(testing::Message() << r.criterion << " / " << measure);
      test_common::TempFolder folder;
      const SessionData d = r.criterion == 24 ? OwnTypes() : FixtureK();
      InstallCriterion(d, r.criterion);
      S().correlation = static_cast<CorrelationMeasure>(measure);
      const std::string without = MaskClock(RunAlphaBeta(r.criterion));
      S().saveStructures = true;
      const std::string with = MaskClock(RunAlphaBeta(r.criterion));
      EXPECT_EQ(with, without);
      const std::string st = folder.Read("fixKStr.txt");
      EXPECT_NE(st.find("Group sizes:\t"), std::string::npos);
      const bool mantel = measure == 1;
      EXPECT_EQ(st.find("Resemblance matrix DR comparing communities based on their Rao entropy expressed as "
                        "equivalent numbers of OTUs (Kembry 2007): \n") != std::string::npos,
                mantel);
      const bool dx = mantel && r.mode != 1 && r.mode != 3;
      EXPECT_EQ(st.find("(residuals after removing the effect of DT):\n") != std::string::npos, dx);
    }
  }
}

TEST(AlphaBetaResults, BlocksOfTheStructuresFileInOrder) {
  test_common::TempFolder folder;
  InstallCriterion(FixtureK(), 17);
  S().saveStructures = true;
  S().minTraits = S().maxTraits = 3;
  RunAlphaBeta(17);
  const std::string st = folder.Read("fixKStr.txt");
  ExpectInOrder(st, {"Resemblance matrix between 4 communities based on 2 environmental variables:\n",
                     "\nTrait matrix with 5 OTUs by 3 traits: \n", "\nTraits:\tq1\tb\tq2\t\n",
                     "\nMatrix with trait averages at community level (4 communities x 3 traits):\n",
                     "Resemblance matrix between communities based on selected traits (matrix T):\n",
                     "\nSimilarity matrix between 5 populations, based on 3 traits:\n",
                     "\nPartition vector of 5 populations in 3 specified groups (types):\n",
                     "\nDegrees of belonging of 5 populations (rows) in 3 types (columns):\n",
                     "\nDegrees of belonging (crisp) of 5 populations (rows) in 3 types (columns):\n",
                     "\nGroup sizes:\n", "\nAverage trait matrix (3 types x 3 traits):\n",
                     "\nPooled performance matrix X (4 communities x 3 types):\n",
                     "\nResemblance matrix DR comparing communities based on their Rao entropy expressed as "
                     "equivalent numbers of OTUs (Kembry 2007): \n",
                     "Resemblance matrix between communities based on composition of types (matrix X):\n",
                     "Group sizes:\t2\t2\t1\t\n",
                     "\nResemblance matrix between communities (residuals after removing the effect of DT):\n"});
  EXPECT_EQ(st.find("Trait ranking criterion"), std::string::npos);
  // DR of R = (1.921835, 1.610619, 2.205791, 1.549127), lower half:
  // |R2 - R1| = 0.311216.
  EXPECT_NE(st.find("0.311216"), std::string::npos);
}

TEST(AlphaBetaFiles, AFailedWriteIsCodeThree) {
  test_common::TempFolder folder;
  InstallCriterion(FixtureK(), 18);
  S().resultFile = "/dev/full";
  int code = 0;
  try {
    ChRankAlphaBetaDivergence(4);
  } catch (const RecoveryError& e) {
    code = e.code();
  }
  EXPECT_EQ(code, kRecoverFailToPrint);
}

TEST(AlphaBetaMantelValue, TheTableOfTheModes) {
  AlphaBetaCorrelations r;
  r.rTE = 0.3f;
  r.rXE = 0.6f;
  r.rXT = 0.4f;
  r.rXZ = 0.7f;
  r.rTZ = 0.2f;
  r.rER = 0.1;
  r.rES = -0.25;
  const auto pc = [](double a, double b, double c) { return (a - b * c) / std::sqrt((1 - b * b) * (1 - c * c)); };
  EXPECT_DOUBLE_EQ(AlphaBetaMantelValue(1, r), 0.1);
  EXPECT_DOUBLE_EQ(AlphaBetaMantelValue(3, r), -0.25);
  EXPECT_FLOAT_EQ(AlphaBetaMantelValue(4, r), 0.7f);
  EXPECT_FLOAT_EQ(AlphaBetaMantelValue(7, r), 0.7f);
  EXPECT_FLOAT_EQ(AlphaBetaMantelValue(5, r), 0.2f);
  EXPECT_NEAR(AlphaBetaMantelValue(6, r), pc(0.7, 0.4, 0.2), 1e-6);
  EXPECT_NEAR(AlphaBetaMantelValue(9, r), pc(0.7, 0.4, 0.2), 1e-6);
  // Mode 2 with T constant and R varying: T removes nothing, r(XE.R).
  r.rXR = 0.5;
  r.rTR = 0.35;
  r.tVaries = false;
  EXPECT_NEAR(AlphaBetaMantelValue(2, r), pc(0.6, 0.5, 0.1), 1e-6);
  r.tVaries = true;
  // Mode 2 with R unrelated to everything: r(XE.T).
  r.rER = r.rXR = r.rTR = 0;
  EXPECT_NEAR(AlphaBetaMantelValue(2, r), pc(0.6, 0.4, 0.3), 1e-6);
  // R explaining X entirely: 0, not a division by zero.
  r.rXR = 1;
  EXPECT_EQ(AlphaBetaMantelValue(2, r), 0.0);
  // r(XT) of 1 makes the partial 0.
  r.rXT = 1;
  EXPECT_EQ(AlphaBetaMantelValue(6, r), 0.0);
  EXPECT_EQ(AlphaBetaMantelValue(0, r), 0.0);
}

// Mode 2 (criterion 17, r(XE.TR)) where X is explained by T (r(XT) 1) and
// T and R correlate within a few 1e-6 of 1 (within single precision's
// tolerance of 1e-6 only for some): r(XT.R) reaches 1 only to the rounding
// of 1 - r(TR)^2 (1.000001 to 1.0002 here), so the chain gave NaN; X
// explained by T is explained by T and R: 0, whatever the gap. So is E
// explained by R.
TEST(AlphaBetaMantelValue, ASideThatOneControlExplainsGivesZero) {
  for (double gap : {1.5e-6, 3e-6, 7e-6, 2e-5}) {
    for (double rER : {0.3, -0.45}) {
      SCOPED_TRACE(gap);
      AlphaBetaCorrelations r;
      r.rXT = 1;
      // r(XR) one unit in the last place from r(TR), as rounding leaves them.
      r.rTR = static_cast<float>(1 - gap);
      r.rXR = std::nextafter(static_cast<float>(1 - gap), 1.0f);
      r.rTE = static_cast<float>(rER + gap / 3);
      r.rXE = r.rTE;
      r.rER = rER;
      EXPECT_EQ(AlphaBetaMantelValue(2, r), 0.0);
      // E explained by R instead.
      AlphaBetaCorrelations e;
      e.rER = 1;
      e.rXR = 0.2;
      e.rXE = 0.2f;
      e.rTR = 1 - gap;
      e.rTE = static_cast<float>(1 - gap);
      e.rXT = 0.2f;
      EXPECT_EQ(AlphaBetaMantelValue(2, e), 0.0);
    }
  }
}

TEST(DarkDiversityPiece, PairsEachOtuWithItsTypeColumn) {
  // Community 0: w (1, 3, 0, -999) against x; OTU 3 is missing and leaves
  // both sides: 0.5 (|1/4 - 2/4| + |3/4 - 1/4| + |0 - 1/4|) = 0.5.
  // Community 1: x equal to w: 0. Columns given in reverse.
  OwnedMatrix<double> W(2, 4), X(2, 4);
  const double w[2][4] = {{1, 3, 0, -999}, {2, 2, 1, 0}};
  const double x[2][4] = {{7, 1, 1, 2}, {0, 1, 2, 2}};
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < 4; ++i) {
      W[c][i] = w[c][i];
      X[c][i] = x[c][i];
    }
  const int column[] = {3, 2, 1, 0};
  double S[2], a[4], b[4];
  DarkDiversity(2, 4, 4, W.get(), X.get(), column, S, a, b);
  EXPECT_DOUBLE_EQ(S[0], 0.5);
  EXPECT_DOUBLE_EQ(S[1], 0.0);
  // A column outside the matrix leaves its OTU out; nothing left gives 0.
  const int outside[] = {-1, 4, 9, 4};
  DarkDiversity(2, 4, 4, W.get(), X.get(), outside, S, a, b);
  EXPECT_EQ(S[0], 0.0);
  EXPECT_EQ(S[1], 0.0);
}

}  // namespace

// ---- pairs of communities without a trait of T in common ------------------

namespace {

// The example data (12 species, 8 plots, 3 variables) with SLA missing for
// the species of plot P8 and Height for those of P1 (Height 50 for species
// 8): every species keeps a value of SLA or Height, but P1 has only SLA's and
// P8 only Height's, so the pair (P1, P8) has no distance in DT. Types by
// species, crisp. `reversed` gives the species and the plots in the reverse
// order.
SessionData SplitExamples(bool reversed) {
  constexpr float kM = -999;
  const std::vector<std::vector<float>> B = {{18.5f, kM}, {16.2f, 15}, {17.9f, kM}, {kM, 35},   {kM, 70}, {19.8f, kM},
                                             {27.4f, kM}, {kM, 50},    {24.1f, kM}, {kM, 45},   {kM, 28}, {kM, 8}};
  const std::vector<std::vector<float>> W = {
      {35, 0, 20, 0, 0, 5, 10, 0, 15, 0, 0, 0},       {25, 5, 25, 5, 0, 10, 10, 0, 10, 0, 5, 0},
      {10, 15, 20, 10, 0, 10, 0.5f, 5, 5, 5, 5, 0},   {5, 8, 15, 15, 5, 10, 5, 10, 0, 5, 10, 0},
      {0, 0, 10, 20, 15, 10, 0, 10, 0, 10, 10, 5},    {0, 0, 5, 15, 25, 5, 0, 10, 0, 10, 10, 10},
      {0, 0, 0, 10, 35, 5, 0, 5, 0, 10, 5, 15},       {0, 0, 0, 5, 40, 0, 0, 5, 0, 10, 5, 20}};
  const std::vector<std::vector<float>> E = {{45, 0.2f, 5.1f}, {40, 0.4f, 5.4f}, {35, 0.6f, 5.8f},
                                             {30, 0.8f, 6.2f}, {25, 1.0f, 6.6f}, {20, 1.2f, 7.0f},
                                             {15, 1.5f, 7.4f}, {10, 1.8f, 7.8f}};
  SessionData d;
  d.types = {3, 3};
  d.labels = {"SLA", "Height"};
  d.envTypes = {3, 3, 3};
  d.envKind = 2;
  for (int k = 0; k < 12; ++k) {
    const int from = reversed ? 11 - k : k;
    d.B.push_back(B[from]);
    d.partition.push_back(k + 1);
  }
  for (int c = 0; c < 8; ++c) {
    const int from = reversed ? 7 - c : c;
    d.E.push_back(E[from]);
    std::vector<float> row;
    for (int k = 0; k < 12; ++k) row.push_back(W[from][reversed ? 11 - k : k]);
    d.W.push_back(row);
  }
  return d;
}

// The value of the subset named `labels`, criterion
// `criterion` on `d` (Mantel, Euclidean distances, crisp types).
double SplitValue(const SessionData& d, int criterion, const std::string& labels) {
  InstallCriterion(d, criterion);
  S().fuzzy = FuzzyMode::kCrisp;
  const std::vector<Candidate> got = ValueLines(RunAlphaBeta(criterion), AlphaBetaValueName(RowOf(criterion).mode));
  for (const Candidate& c : got)
    if (c.labels == labels) return c.values[0];
  ADD_FAILURE() << "no line for " << labels;
  return 0;
}

}  // namespace

// Criteria 17, 19, 20, 22 and 23 take every correlation (those without T
// too: r(XE), r(XR), r(ER), r(XZ), r(XY)) over the 27 pairs DT defines,
// against numpy (tests/reference/defined_pairs.py); the order of the species
// and of the plots changes nothing.
TEST(AlphaBetaDefinedPairs, CriteriaOnTTakeEveryCorrelationOverThePairsDTDefines) {
  const std::map<std::string, double> ref = test_common::ReferenceBlock(
      "defined_pairs.out", "examples, SLA missing for the species of P8, Height for those of P1, SLA Height");
  ASSERT_EQ(ref.at("pairs"), 27);
  for (int criterion : {17, 19, 20, 22, 23}) {
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(testing::Message() << criterion << (reversed ? " reversed" : ""));
      test_common::TempFolder folder;
      const std::string labels = "SLA Height";
      EXPECT_NEAR(SplitValue(SplitExamples(reversed), criterion, labels), ref.at(std::to_string(criterion)), 5e-6);
    }
  }
}

// With pH as the co-variable the partials on C take r(CE), r(CT) and r(CX)
// over the same 27 pairs.
TEST(AlphaBetaDefinedPairs, PartialsOnTheCovariableTakeThePairsDTDefines) {
  const std::map<std::string, double> ref = test_common::ReferenceBlock(
      "defined_pairs.out", "examples, SLA missing for the species of P8, Height for those of P1, SLA Height");
  for (int criterion : {17, 20}) {
    SCOPED_TRACE(criterion);
    test_common::TempFolder folder;
    InstallCriterion(SplitExamples(false), criterion);
    S().fuzzy = FuzzyMode::kCrisp;
    S().covariable = true;
    S().minTraits = S().maxTraits = 2;
    const std::vector<Candidate> got = ValueLines(RunAlphaBeta(criterion), AlphaBetaValueName(RowOf(criterion).mode));
    ASSERT_EQ(got.size(), 1u);
    // Single-precision partials of partials: 2e-5, as for fixture K. With the
    // pairs of species without a trait in common given the mean similarity,
    // a partial inside r(XE.TR) on C leaves [-1, 1] and numpy has none (nan):
    // NA.
    const double expected = ref.at(std::to_string(criterion) + ".C");
    if (std::isnan(expected)) EXPECT_TRUE(std::isnan(got[0].values[0])) << got[0].values[0];
    else EXPECT_NEAR(got[0].values[0], expected, 2e-5);
  }
}

// With RV, Height alone on the example data with Height missing for the
// species 1, 3, 6, 7, 8 and 9: plot P1 has no value of T, and r(TZ) and r(TY)
// compare T with Z and Y over the 7 plots left, Z and Y smoothing the species
// with a height (the others cannot be typed; numpy).
TEST(AlphaBetaDefinedPairs, WithRvTheCommunitiesWithoutTAreLeftOut) {
  const std::map<std::string, double> ref = test_common::ReferenceBlock(
      "defined_pairs.out", "examples, Height of species 1 3 6 7 8 9 missing, Height alone, RV of T with Z and Y");
  SessionData d = SplitExamples(false);
  const float height[12] = {-999, 15, -999, 35, 70, -999, -999, -999, -999, 45, 28, 8};
  for (int k = 0; k < 12; ++k) d.B[k] = {height[k]};
  d.types = {3};
  d.labels = {"Height"};
  for (int criterion : {19, 22}) {
    SCOPED_TRACE(criterion);
    test_common::TempFolder folder;
    InstallCriterion(d, criterion);
    S().fuzzy = FuzzyMode::kCrisp;
    S().correlation = CorrelationMeasure::kRV;
    const std::vector<Candidate> got = ValueLines(RunAlphaBeta(criterion), AlphaBetaValueName(RowOf(criterion).mode));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NEAR(got[0].values[0], ref.at(std::to_string(criterion)), 5e-6);
  }
}

// Three communities, the first with only q1's values, the second with only
// q2's: the pair (1, 2) has no distance, 2 pairs are left, and every
// criterion on T is NA for q1 q2, while r(XZ) and r(XY) keep their values.
// With RV or Procrustes, q1 or q2 alone leaves 2 communities with a value of
// T: NA again; and it leaves the other community without a typed OTU, so
// r(XZ) and r(XY) over the 2 communities left are NA too.
TEST(AlphaBetaDefinedPairs, FewerThanThreePairsLeaveTheCriteriaOnTNA) {
  const SessionData d = FixtureTwoPairs();
  for (const CriterionRow& r : kCriteria) {
    if (r.criterion == 16 || r.criterion == 24) continue;
    SCOPED_TRACE(r.criterion);
    test_common::TempFolder folder;
    InstallCriterion(d, r.criterion);
    S().minTraits = S().maxTraits = 2;
    const std::vector<Candidate> got = ValueLines(RunAlphaBeta(r.criterion), AlphaBetaValueName(r.mode));
    ASSERT_EQ(got.size(), 1u);
    const bool onT = r.criterion != 18 && r.criterion != 21;
    EXPECT_EQ(std::isnan(got[0].values[0]), onT) << got[0].values[0];
    for (CorrelationMeasure measure : {CorrelationMeasure::kProcrustes, CorrelationMeasure::kRV}) {
      S().correlation = measure;
      S().minTraits = S().maxTraits = 1;
      const std::vector<Candidate> single = ValueLines(RunAlphaBeta(r.criterion), AlphaBetaValueName(r.mode));
      ASSERT_EQ(single.size(), 2u);
      for (const Candidate& c : single) EXPECT_TRUE(std::isnan(c.values[0])) << c.labels << " " << c.values[0];
    }
  }
}

}  // namespace traitrank_alpha_beta_divergence_test
