// K's criteria on a side without spread beyond rounding. E under the
// Mantel correlation: E the same in every community, or varying only in the
// community that q2 alone empties, or DE whose pairs differ by less than
// 1e-12 of their value. Every statistic on E is NA, as in the functional
// analysis (DE without variance), and a subset without a value is never
// ranked: criteria 1, 9, 10, 16, 17 and, with a phylogeny, 14 and 15;
// criterion 9's r(TE) under RV and Procrustes too; the statistics on T where
// DE varies only on a pair DT lacks. Y of criteria 21 to 23 where every OTU
// occurs in every community (1 in every cell up to rounding): NA under every
// measure, in either order of the OTUs; Z and Y at the corners of a simplex
// (columns that vary, DZ and DY without spread beyond rounding): NA under
// Mantel. Their values: tests/reference/rounding_spread.py.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/temp_folder.hpp"
#include "traitrank/functional_analysis_run.hpp"
#include "traitrank/phylogeny_reference.hpp"
#include "traitrank/session_fixture.hpp"

namespace traitrank_ecosystem_without_spread_test {

namespace {

using namespace traitrank_test;

// FixtureEmptied (q2 alone empties the fifth community), or `d`, with one
// variable of E, `fifth` in the fifth community and 1 in the others.
SessionData WithE(float fifth, SessionData d = FixtureEmptied()) {
  for (std::size_t c = 0; c < d.E.size(); ++c) d.E[c] = {c == 4 ? fifth : 1.0f};
  d.envTypes = {1};
  return d;
}

// FixtureEmptied with E a corner each in six variables (0.5 in the
// community's own) and 1e-7 in a seventh variable of the first community:
// every pair of DE is sqrt 0.5, those of the first community larger by
// 1e-14 of it, a spread below the rule's 1e-12 (the rounding of a distance
// equal in exact arithmetic spreads about 5e-15).
SessionData WithDEWithinRounding() {
  SessionData d = FixtureEmptied();
  for (std::size_t c = 0; c < d.E.size(); ++c) {
    d.E[c].assign(7, 0.0f);
    d.E[c][c] = 0.5f;
  }
  d.E[0][6] = 1e-7f;
  d.envTypes.assign(7, 1);
  return d;
}

// Five communities each holding all six OTUs at unrounded weights: Y, the
// Beals smoothing of criteria 21 to 23, is 1 in every cell up to rounding.
// `reversed` lists the OTUs backwards.
SessionData EveryOtuEverywhere(bool reversed) {
  const float q1[] = {1, 2, 4, 7, 11, 5}, q2[] = {10, 12, 14, 18, 11, 9};
  const float w[5][6] = {{0.37f, 1.3f, 0.71f, 2.9f, 0.13f, 0.53f},
                         {1.7f, 0.29f, 3.1f, 0.43f, 0.61f, 1.9f},
                         {0.23f, 0.47f, 0.83f, 1.1f, 2.3f, 0.17f},
                         {2.7f, 0.19f, 0.31f, 0.59f, 1.3f, 0.97f},
                         {0.11f, 3.7f, 0.41f, 0.67f, 0.89f, 1.4f}};
  const int types[] = {1, 1, 2, 2, 3, 3};
  SessionData d;
  d.types = {3, 3};
  d.labels = {"q1", "q2"};
  d.W.assign(5, std::vector<float>(6, 0.0f));
  for (int a = 0; a < 6; ++a) {
    const int o = reversed ? 5 - a : a;
    d.B.push_back({q1[o], q2[o]});
    d.partition.push_back(types[o]);
    for (int c = 0; c < 5; ++c) d.W[static_cast<std::size_t>(c)][static_cast<std::size_t>(a)] = w[c][o];
  }
  d.E = {{1, 0}, {2, 1}, {4, 1}, {5, 3}, {3, 3}};
  d.envTypes = {1, 1};
  return d;
}

// FixtureUncommonPairs (c5 and c6 have values of T but no trait of it in
// common, so DT lacks their pair) with E a corner each: c1..c4 and c7 at 0.5
// along a variable of their own, c5 and c6 at 0.5 and -0.5 along a sixth.
// DE is sqrt 0.5 on every pair but (c5, c6), where it is 1
// (tests/reference/rounding_spread.py).
SessionData WithDEVaryingOnlyOnAnUncommonPair() {
  SessionData d = FixtureUncommonPairs();
  const int axis[] = {0, 1, 2, 3, 5, 5, 4};
  for (std::size_t c = 0; c < d.E.size(); ++c) {
    d.E[c].assign(6, 0.0f);
    d.E[c][static_cast<std::size_t>(axis[c])] = c == 5 ? -0.5f : 0.5f;
  }
  d.envTypes.assign(6, 1);
  return d;
}

// Six communities, each holding OTU 1 and an OTU of its own, both at a (1,
// 2, 3, 5, 7, 11 in turn): Z and Y, the Beals smoothings of criteria 18 to
// 23, place the communities at the corners of a regular simplex. Their
// columns vary, but every pair of DZ and DY is equal in exact arithmetic and
// differs only in its last bits (tests/reference/rounding_spread.py).
// `reversed` lists the OTUs backwards.
SessionData SmoothedSimplex(bool reversed) {
  const float a[] = {1, 2, 3, 5, 7, 11};
  SessionData d;
  d.B = {{6, 13}, {1, 10}, {2, 12}, {4, 14}, {7, 18}, {11, 11}, {5, 9}};
  d.types = {3, 3};
  d.labels = {"q1", "q2"};
  d.partition = {1, 1, 1, 2, 2, 3, 3};
  for (std::size_t c = 0; c < 6; ++c) {
    d.W.emplace_back(7, 0.0f);
    d.W[c][0] = d.W[c][c + 1] = a[c];
  }
  d.E = {{1, 0}, {2, 1}, {4, 1}, {5, 3}, {3, 3}, {0, 2}};
  d.envTypes = {1, 1};
  if (reversed) {
    std::reverse(d.B.begin(), d.B.end());
    std::reverse(d.partition.begin(), d.partition.end());
    for (auto& row : d.W) std::reverse(row.begin(), row.end());
  }
  return d;
}

// The result file of `criterion` (1, 9, 10, 14 to 23) under `measure`
// (Mantel unless told); 14 and 15 with phylogenetic distances |i - j| / 5
// between the OTUs, the types their taxa.
std::string ResultOf(const SessionData& d, int criterion,
                     CorrelationMeasure measure = CorrelationMeasure::kMantel) {
  Install(d, criterion >= 14 ? 9 : criterion);
  S().correlation = measure;
  if (criterion == 14 || criterion == 15) {
    InstallLinearPhylogeny();
    S().criterion = criterion;
    S().resultFile = S().sessionName + PhylogenySuffix(criterion);
    ChRank_Phylogeny_x_Trait_Assembly();
  } else if (criterion >= 16) {
    S().criterion = criterion;
    S().resultFile = S().sessionName + "ChRank_AlphaBeta.txt";
    int mode = 1;
    while (AlphaBetaCriterion(mode) != criterion && mode < 9) ++mode;
    ChRankAlphaBetaDivergence(mode);
  } else {
    EXPECT_TRUE(RunCriterion(criterion));
  }
  return test_common::ReadWholeFile(S().resultFile);
}

// The values of the intermediate line of `labels`: criterion 9 r(TE),
// r(XE), r(XT), r(XE.T); 14 and 15 the fifteen niche values; the others
// their value.
std::vector<double> LineValues(const std::string& text, int criterion, const std::string& labels) {
  const auto number = [](const std::string& f) { return Trim(f) == "NA" ? std::nan("") : std::atof(f.c_str()); };
  if (criterion == 14 || criterion == 15) {
    for (const std::string& line : Lines(text)) {
      const std::vector<std::string> f = Fields(line);
      if (f.size() < 33 || f[0] != "ro(PT)=" || f[31] != "Traits:") continue;
      std::string own;
      for (std::size_t i = 32; i < f.size() && f[i].rfind("Group sizes", 0) != 0; ++i)
        if (!Trim(f[i]).empty()) own += (own.empty() ? "" : " ") + Trim(f[i]);
      if (own != labels) continue;
      std::vector<double> v;
      for (int i = 0; i < 15; ++i) v.push_back(number(f[2 * i + 1]));
      return v;
    }
    return {};
  }
  if (criterion < 16) {
    for (const Candidate& c : Intermediate(text, criterion))
      if (c.labels == labels) return c.values;
    return {};
  }
  for (const std::string& line : Lines(text)) {
    const std::vector<std::string> f = Fields(line);
    if (f.size() >= 4 && f[2] == "Traits:" && LabelsFrom(f, 3) == labels)
      return {number(f[1])};
  }
  return {};
}

// The subsets the file ranks: the best of each size and the top list.
std::vector<std::string> Ranked(const std::string& text) {
  std::vector<std::string> out;
  bool list = false;
  for (const std::string& line : Lines(text)) {
    const std::vector<std::string> f = Fields(line);
    // The labels after the value and the number of groups (when printed).
    const auto labels = [&f](std::size_t at) {
      return LabelsFrom(f, f.size() > at && f[at].find("groups") != std::string::npos ? at + 1 : at);
    };
    if (line.rfind("Trait subsets with maximum", 0) == 0) list = true;
    else if (line.rfind("Ranking criterion value", 0) == 0) out.push_back(labels(2));
    else if (list && f.size() >= 2 && line.rfind("TRC", 0) != 0 && !Trim(f[0]).empty()) out.push_back(labels(1));
  }
  return out;
}

const int kCriteriaOnE[] = {1, 9, 10, 14, 15, 16, 17};

// The number of values of an intermediate line and the position of the
// criterion's.
std::size_t Count(int criterion) { return criterion == 9 ? 4 : criterion == 14 || criterion == 15 ? 15 : 1; }
std::size_t Position(int criterion) { return criterion == 14 ? 12 : criterion == 15 ? 13 : Count(criterion) - 1; }
// Whether value i of the line is on E.
bool OnE(int criterion, std::size_t i) {
  if (criterion == 9) return i != 2;
  if (criterion == 14 || criterion == 15) return i >= 4;
  return true;
}

// E the same in every community, or DE whose pairs differ by less than
// 1e-12 of their value: every value on E is NA (criterion 9's r(TE), r(XE)
// and r(XE.T); r(XT) keeps its value), and nothing is ranked.
TEST(EcosystemWithoutSpread, EConstantGivesNaEverywhereAndRanksNothing) {
  test_common::TempFolder folder;
  const struct {
    const char* what;
    SessionData data;
  } cases[] = {{"E constant", WithE(1)}, {"DE within rounding", WithDEWithinRounding()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (int criterion : kCriteriaOnE) {
      SCOPED_TRACE(criterion);
      const std::string text = ResultOf(c.data, criterion);
      for (const char* subset : {"q1", "q2", "q1 q2"}) {
        SCOPED_TRACE(subset);
        const std::vector<double> v = LineValues(text, criterion, subset);
        ASSERT_EQ(v.size(), Count(criterion));
        for (std::size_t i = 0; i < v.size(); ++i) EXPECT_EQ(std::isnan(v[i]), OnE(criterion, i)) << i;
      }
      EXPECT_TRUE(Ranked(text).empty()) << text;
    }
  }
}

// Criterion 9 under RV and Procrustes with E the same in every community:
// the line's r(TE) (which reads DE) is NA as under Mantel, beside the
// criterion's NA, and nothing is ranked.
TEST(EcosystemWithoutSpread, CriterionNineLineUnderRvAndProcrustesGivesNaForTE) {
  test_common::TempFolder folder;
  for (CorrelationMeasure measure : {CorrelationMeasure::kRV, CorrelationMeasure::kProcrustes}) {
    SCOPED_TRACE(static_cast<int>(measure));
    const std::string text = ResultOf(WithE(1), 9, measure);
    for (const char* subset : {"q1", "q2", "q1 q2"}) {
      SCOPED_TRACE(subset);
      const std::vector<double> v = LineValues(text, 9, subset);
      ASSERT_EQ(v.size(), 4u);
      EXPECT_TRUE(std::isnan(v[0])) << v[0];
      EXPECT_TRUE(std::isnan(v[3])) << v[3];
    }
    EXPECT_TRUE(Ranked(text).empty()) << text;
  }
}

// Every OTU in every community: criteria 21 to 23 (r(XY), r(TY), r(XY.T))
// are NA for every subset under every measure, in the file's order of the
// OTUs and reversed, and nothing is ranked.
TEST(SidesWithoutSpread, YOfEveryOtuEverywhereGivesNaInEitherOtuOrder) {
  test_common::TempFolder folder;
  for (CorrelationMeasure measure :
       {CorrelationMeasure::kMantel, CorrelationMeasure::kProcrustes, CorrelationMeasure::kRV}) {
    for (bool reversed : {false, true}) {
      for (int criterion : {21, 22, 23}) {
        SCOPED_TRACE(testing::Message() << "measure " << static_cast<int>(measure) << ", criterion " << criterion
                                        << (reversed ? ", reversed" : ""));
        const std::string text = ResultOf(EveryOtuEverywhere(reversed), criterion, measure);
        for (const char* subset : {"q1", "q2", "q1 q2"}) {
          const std::vector<double> v = LineValues(text, criterion, subset);
          ASSERT_EQ(v.size(), 1u) << subset;
          EXPECT_TRUE(std::isnan(v[0])) << subset << " " << v[0];
        }
        EXPECT_TRUE(Ranked(text).empty()) << text;
      }
    }
  }
}

// Z and Y at the corners of a simplex (SmoothedSimplex): under Mantel
// criteria 18 to 23 are NA for every subset, never 0, in either order of
// the OTUs, and nothing is ranked.
TEST(SidesWithoutSpread, ZAndYAtTheCornersOfASimplexGiveNaUnderMantel) {
  test_common::TempFolder folder;
  for (bool reversed : {false, true}) {
    for (int criterion = 18; criterion <= 23; ++criterion) {
      SCOPED_TRACE(testing::Message() << "criterion " << criterion << (reversed ? ", reversed" : ""));
      const std::string text = ResultOf(SmoothedSimplex(reversed), criterion);
      for (const char* subset : {"q1", "q2", "q1 q2"}) {
        const std::vector<double> v = LineValues(text, criterion, subset);
        ASSERT_EQ(v.size(), 1u) << subset;
        EXPECT_TRUE(std::isnan(v[0])) << subset << " " << v[0];
      }
      EXPECT_TRUE(Ranked(text).empty()) << text;
    }
  }
}

// E varying only in the community q2 alone empties: q2's values on E are
// NA, never ranked, and q1 is the best subset of one trait; q1 and both
// keep the community and their values.
TEST(EcosystemWithoutSpread, EVaryingOnlyInAnEmptiedCommunityLeavesThatSubsetUnranked) {
  test_common::TempFolder folder;
  for (int criterion : kCriteriaOnE) {
    SCOPED_TRACE(criterion);
    const std::string text = ResultOf(WithE(5), criterion);
    const std::vector<double> q2 = LineValues(text, criterion, "q2");
    ASSERT_EQ(q2.size(), Count(criterion));
    // On E NA; the others (criterion 9's r(XT), 14's and 15's values of P,
    // X and T) keep theirs.
    for (std::size_t i = 0; i < q2.size(); ++i) EXPECT_EQ(std::isnan(q2[i]), OnE(criterion, i)) << i;
    for (const char* subset : {"q1", "q1 q2"}) {
      const std::vector<double> v = LineValues(text, criterion, subset);
      ASSERT_EQ(v.size(), Count(criterion)) << subset;
      EXPECT_FALSE(std::isnan(v[Position(criterion)])) << subset;
    }
    const std::vector<std::string> ranked = Ranked(text);
    ASSERT_FALSE(ranked.empty()) << text;
    EXPECT_EQ(ranked[0], "q1") << text;
    for (const std::string& s : ranked) EXPECT_NE(s, "q2") << text;
  }
}

// E varying only in a community the statistics on T leave out though a
// subset keeps it: FixtureTypedWithoutT, whose fifth community holds OTUs
// with a value of the nominal n (or of k, the same in every OTU) alone, so
// that n or k with q1 or q2 keeps it with a composition but no value of T.
// Criterion 9's r(TE), r(XE) and r(XE.T) (its r(XT) kept), criterion 17
// and criterion 14's values on T and E are NA, as on the data without the
// fifth, and nothing is ranked (q1 and q2 without n or k empty the fifth;
// n or k alone forms no T); criterion 14's values on E alone and criterion
// 15's value, over the communities with a composition, the fifth among
// them, keep theirs, and criterion 15 ranks.
TEST(EcosystemWithoutSpread, EVaryingOnlyWhereTIsMissingLeavesTheStatisticsOnTNA) {
  test_common::TempFolder folder;
  for (bool constant : {false, true}) {
    const std::string third = constant ? "k" : "n";
    const SessionData d = WithE(5, FixtureTypedWithoutT(constant, 1));
    for (int criterion : {9, 14, 15, 17}) {
      SCOPED_TRACE(testing::Message() << "criterion " << criterion << ", " << third);
      const std::string text = ResultOf(d, criterion);
      for (const std::string& subset : {"q1 " + third, third + " q2", "q1 " + third + " q2"}) {
        SCOPED_TRACE(subset);
        const std::vector<double> v = LineValues(text, criterion, subset);
        ASSERT_EQ(v.size(), Count(criterion));
        for (std::size_t i = 0; i < v.size(); ++i) {
          // On E and T (criterion 9's and 17's values on E are all on T).
          const bool onT = criterion == 9 || criterion == 17 || i == 5 || i == 6 || i == 8 || i == 9 || i == 11 ||
                           i == 12 || i == 14;
          EXPECT_EQ(std::isnan(v[i]), OnE(criterion, i) && onT) << i;
        }
      }
      EXPECT_EQ(Ranked(text).empty(), criterion != 15) << text;
    }
  }
}

// DE varying only on a pair DT lacks (WithDEVaryingOnlyOnAnUncommonPair):
// the statistics on T read DE over the pairs DT defines, where it is sqrt
// 0.5 throughout, so criterion 9's ro(TE), ro(XE) and ro(XE.T) (its ro(XT)
// kept) and criterion 17 are NA for q1 q2, never 0, and nothing is ranked
// (q1 alone empties c6, q2 alone c5 and c7: DE is constant over the
// rest). Criterion 1's r(XE), over every pair, keeps its value.
TEST(EcosystemWithoutSpread, DEVaryingOnlyOnAPairWithoutATraitOfTInCommonLeavesTheStatisticsOnTNA) {
  test_common::TempFolder folder;
  const SessionData d = WithDEVaryingOnlyOnAnUncommonPair();
  for (int criterion : {9, 17}) {
    SCOPED_TRACE(criterion);
    const std::string text = ResultOf(d, criterion);
    const std::vector<double> v = LineValues(text, criterion, "q1 q2");
    ASSERT_EQ(v.size(), Count(criterion));
    for (std::size_t i = 0; i < v.size(); ++i) EXPECT_EQ(std::isnan(v[i]), OnE(criterion, i)) << i << " " << v[i];
    EXPECT_TRUE(Ranked(text).empty()) << text;
  }
  const std::vector<double> xe = LineValues(ResultOf(d, 1), 1, "q1 q2");
  ASSERT_EQ(xe.size(), 1u);
  EXPECT_FALSE(std::isnan(xe[0]));
  // H on the same data judges DE over the same pairs: its statistics on T
  // and E are NA (they were 2.4e-17, -6.9e-17 and -2.8e-16), r(XE) keeps
  // its value.
  for (FuzzyMode fuzzy : {FuzzyMode::kCrisp, FuzzyMode::kGlobal}) {
    const std::string report = FunctionalReport(d, fuzzy);
    for (const char* label : {"r(TE)=", "r(XE.T)=", "r(XE.TR)="}) {
      EXPECT_TRUE(std::isnan(FunctionalStatistic(report, label))) << label << "\n" << report;
    }
    EXPECT_FALSE(std::isnan(FunctionalStatistic(report, "r(XE)=")));
  }
}

}  // namespace

}  // namespace traitrank_ecosystem_without_spread_test
