// K's criteria on E under the Mantel correlation where E has no spread over
// the communities a subset keeps: E the same in every community, or varying
// only in the community that q2 alone empties. Every statistic on E is NA,
// as in the functional analysis (DE without variance), and a subset without
// a value is never ranked.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/temp_folder.hpp"
#include "traitrank/session_fixture.hpp"

namespace traitrank_ecosystem_without_spread_test {

namespace {

using namespace traitrank_test;

// FixtureEmptied (q2 alone empties the fifth community) with one variable
// of E, `fifth` in the fifth community and 1 in the others.
SessionData WithE(float fifth) {
  SessionData d = FixtureEmptied();
  for (std::size_t c = 0; c < d.E.size(); ++c) d.E[c] = {c == 4 ? fifth : 1.0f};
  d.envTypes = {1};
  return d;
}

// The result file of `criterion` (1, 9, 10, 16 or 17) under Mantel.
std::string ResultOf(const SessionData& d, int criterion) {
  Install(d, criterion >= 16 ? 9 : criterion);
  if (criterion >= 16) {
    S().criterion = criterion;
    S().resultFile = S().sessionName + (criterion == 16 ? "ChRank_AlphaDivergence.txt" : "ChRank_BetaDivergence.txt");
    ChRankAlphaBetaDivergence(criterion - 15);
  } else {
    EXPECT_TRUE(RunCriterion(criterion));
  }
  return test_common::ReadWholeFile(S().resultFile);
}

// The values of the intermediate line of `labels`: criterion 9 r(TE),
// r(XE), r(XT), r(XE.T); the others their value.
std::vector<double> LineValues(const std::string& text, int criterion, const std::string& labels) {
  if (criterion < 16) {
    for (const Candidate& c : Intermediate(text, criterion))
      if (c.labels == labels) return c.values;
    return {};
  }
  for (const std::string& line : Lines(text)) {
    const std::vector<std::string> f = Fields(line);
    if (f.size() >= 4 && f[2] == "Traits:" && LabelsFrom(f, 3) == labels)
      return {Trim(f[1]) == "NA" ? std::nan("") : std::atof(f[1].c_str())};
  }
  return {};
}

// The subsets the file ranks: the best of each size and the top list.
std::vector<std::string> Ranked(const std::string& text) {
  std::vector<std::string> out;
  bool list = false;
  for (const std::string& line : Lines(text)) {
    const std::vector<std::string> f = Fields(line);
    if (line.rfind("Trait subsets with maximum", 0) == 0) {
      list = true;
    } else if (line.rfind("Ranking criterion value", 0) == 0) {
      const std::size_t first = f.size() > 2 && f[2].find("groups") != std::string::npos ? 3 : 2;
      out.push_back(LabelsFrom(f, first));
    } else if (list && f.size() >= 2 && line.rfind("TRC", 0) != 0 && !Trim(f[0]).empty()) {
      out.push_back(LabelsFrom(f, 1));
    }
  }
  return out;
}

const int kCriteriaOnE[] = {1, 9, 10, 16, 17};

// E the same in every community: every value on E is NA (criterion 9's
// r(TE), r(XE) and r(XE.T); r(XT) keeps its value), and nothing is ranked.
TEST(EcosystemWithoutSpread, EConstantGivesNaEverywhereAndRanksNothing) {
  test_common::TempFolder folder;
  for (int criterion : kCriteriaOnE) {
    SCOPED_TRACE(criterion);
    const std::string text = ResultOf(WithE(1), criterion);
    for (const char* subset : {"q1", "q2", "q1 q2"}) {
      SCOPED_TRACE(subset);
      const std::vector<double> v = LineValues(text, criterion, subset);
      ASSERT_EQ(v.size(), criterion == 9 ? 4u : 1u);
      for (std::size_t i = 0; i < v.size(); ++i) {
        if (criterion == 9 && i == 2) EXPECT_FALSE(std::isnan(v[i])) << "r(XT)";
        else EXPECT_TRUE(std::isnan(v[i])) << i;
      }
    }
    EXPECT_TRUE(Ranked(text).empty()) << text;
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
    ASSERT_EQ(q2.size(), criterion == 9 ? 4u : 1u);
    EXPECT_TRUE(std::isnan(q2.back()));
    if (criterion == 9) {
      EXPECT_TRUE(std::isnan(q2[0]) && std::isnan(q2[1])) << "r(TE) and r(XE)";
      EXPECT_FALSE(std::isnan(q2[2])) << "r(XT)";
    }
    for (const char* subset : {"q1", "q1 q2"}) {
      const std::vector<double> v = LineValues(text, criterion, subset);
      ASSERT_FALSE(v.empty()) << subset;
      EXPECT_FALSE(std::isnan(v.back())) << subset;
    }
    const std::vector<std::string> ranked = Ranked(text);
    ASSERT_FALSE(ranked.empty()) << text;
    EXPECT_EQ(ranked[0], "q1") << text;
    for (const std::string& s : ranked) EXPECT_NE(s, "q2") << text;
  }
}

}  // namespace

}  // namespace traitrank_ecosystem_without_spread_test
