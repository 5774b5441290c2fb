// K's partial Mantel criteria where a side is near explained by T: X an
// exact function of T spread by the community totals by a little, or E
// following T closely. Criteria 9, r(XE.T), and 17, r(XE.TR), equal the
// partials computed at 50 digits (tests/reference/traitrank_near_explained.py,
// mpmath) within two units of their sixth significant digit; 0 only where X
// is T's exact function. The functional analysis prints the same r(XE.T)
// and r(XE.TR) where E follows T, within one unit of the reference.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/reference_block.hpp"
#include "common/temp_folder.hpp"
#include "traitrank/functional_analysis_run.hpp"
#include "traitrank/session_fixture.hpp"

namespace traitrank_near_explained_test {

namespace {

using namespace traitrank_test;

constexpr std::int64_t kTotal = 1 << 20;
constexpr int kCommunities = 12;
constexpr std::int64_t kSixteenths[kCommunities] = {2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 4};
constexpr std::int64_t kSpread[kCommunities] = {3, -1, 4, 1, -5, 9, -2, 6, -5, 3, 5, -8};
constexpr std::int64_t kBeside[kCommunities] = {1, 0, -2, 1, 0, 2, -1, 0, 1, -2, 0, 1};
constexpr std::int64_t kOffT[kCommunities] = {2, -1, 0, 3, -2, 1, -3, 0, 2, -1, 1, -2};
constexpr std::int64_t kSpreadOfDesignE = 20000;

// The data of the reference script: b binary (OTUs 1 to 4 class A), the
// user's types (1, 1, 2, 3, 2, 3, 4, 4), community c with total
// 2^20 + k d_c, p_c / 16 of it in class A spread over its four OTUs.
// `design` "x": E = d + v; "e": E = round(2^22 t) + m e (k = 20000).
SessionData Design(const std::string& design, std::int64_t parameter) {
  const bool x = design == "x";
  const std::int64_t k = x ? parameter : kSpreadOfDesignE;
  SessionData d;
  d.B = {{1}, {1}, {1}, {1}, {0}, {0}, {0}, {0}};
  d.types = {1};
  d.labels = {"b"};
  d.partition = {1, 1, 2, 3, 2, 3, 4, 4};
  d.envTypes = {3};
  d.envKind = 1;
  for (int c = 0; c < kCommunities; ++c) {
    const std::int64_t s = kTotal + k * kSpread[c], a = kSixteenths[c] * s / 16;
    std::vector<float> row;
    for (std::int64_t total : {a, s - a})
      for (std::int64_t j = 0; j < 4; ++j) row.push_back(static_cast<float>(total / 4 + (j < total % 4 ? 1 : 0)));
    d.W.push_back(row);
    const std::int64_t e = x ? kSpread[c] + kBeside[c] : ((std::int64_t{1} << 22) * a + s / 2) / s + parameter * kOffT[c];
    d.E.push_back({static_cast<float>(e)});
  }
  return d;
}

// The intermediate value of the subset {b}: criterion 9's r(XE.T), 17's
// r(XE.TR).
double Criterion(const SessionData& d, int criterion) {
  Install(d, 9);
  if (criterion == 17) {
    S().criterion = 17;
    S().resultFile = S().sessionName + "ChRank_BetaDivergence.txt";
    ChRankAlphaBetaDivergence(2);
    for (const std::string& line : Lines(test_common::ReadWholeFile(S().resultFile))) {
      const std::vector<std::string> f = Fields(line);
      if (f.size() >= 4 && f[0] == "r(XE.TR)=" && f[2] == "Traits:" && LabelsFrom(f, 3) == "b")
        return f[1] == "NA" ? std::nan("") : std::atof(f[1].c_str());
    }
    return std::nan("");
  }
  EXPECT_TRUE(RunCriterion(9));
  for (const Candidate& c : Intermediate(test_common::ReadWholeFile(S().resultFile), 9))
    if (c.labels == "b") return c.values.at(3);
  return std::nan("");
}

// Two units of the sixth significant digit of `reference`.
double TwoUnitsOfTheSixthDigit(double reference) {
  return 2 * std::pow(10.0, std::floor(std::log10(std::fabs(reference))) - 5);
}

TEST(NearExplainedSide, PartialsEqualTheirValuesAtFiftyDigitsDownToOneMinusRAtOneInAHundredMillion) {
  struct Row {
    const char* design;
    const char* level;
  };
  const Row rows[] = {{"x", "1e-5"}, {"x", "1e-6"}, {"x", "1e-7"}, {"x", "1e-8"},
                      {"e", "1e-6"}, {"e", "1e-7"}, {"e", "1e-8"}};
  test_common::TempFolder folder;
  for (const Row& row : rows) {
    const std::string title = std::string("design ") + row.design + " " + row.level;
    SCOPED_TRACE(title);
    const std::map<std::string, double> ref = test_common::ReferenceBlock("traitrank_near_explained.out", title);
    ASSERT_FALSE(ref.empty());
    const SessionData d = Design(row.design, static_cast<std::int64_t>(ref.at("k")));
    const double c9 = Criterion(d, 9), c17 = Criterion(d, 17);
    EXPECT_NEAR(c9, ref.at("rXET"), TwoUnitsOfTheSixthDigit(ref.at("rXET")));
    EXPECT_NEAR(c17, ref.at("rXETR"), TwoUnitsOfTheSixthDigit(ref.at("rXETR")));
  }
}

// E following T down to 1 - r(TE) = 1e-8 (a partial left of -0.16): the
// functional analysis' r(XE.T) and r(XE.TR) within one unit of the sixth
// digit of the values at 50 digits, the digits K's criteria 9 and 17 print.
// (DE formed from E in single precision, each squared difference rounded,
// put them 1 to 8 units off.)
TEST(NearExplainedSide, FunctionalAnalysisPartialsWhereEFollowsTEqualTheirValuesAtFiftyDigits) {
  test_common::TempFolder folder;
  for (const char* level : {"1e-6", "1e-7", "1e-8"}) {
    const std::string title = std::string("design e ") + level;
    SCOPED_TRACE(title);
    const std::map<std::string, double> ref = test_common::ReferenceBlock("traitrank_near_explained.out", title);
    ASSERT_FALSE(ref.empty());
    const SessionData d = Design("e", static_cast<std::int64_t>(ref.at("k")));
    const std::string report = FunctionalReport(d, FuzzyMode::kBelonging);
    const double xet = FunctionalStatistic(report, "TDAP: r(XE.T)="),
                 xetr = FunctionalStatistic(report, "Beta divergence: r(XE.TR)=");
    EXPECT_NEAR(xet, ref.at("rXET"), UnitOfTheSixthDigit(ref.at("rXET")));
    EXPECT_NEAR(xetr, ref.at("rXETR"), UnitOfTheSixthDigit(ref.at("rXETR")));
    EXPECT_EQ(xet, Criterion(d, 9));
    EXPECT_EQ(xetr, Criterion(d, 17));
  }
}

// X T's exact function (equal totals): explained, both partials 0.
TEST(NearExplainedSide, AnExplainedSideGivesZero) {
  test_common::TempFolder folder;
  const std::map<std::string, double> ref = test_common::ReferenceBlock("traitrank_near_explained.out", "design x exact");
  ASSERT_EQ(ref.at("rXET"), 0.0);
  const SessionData d = Design("x", 0);
  EXPECT_EQ(Criterion(d, 9), 0.0);
  EXPECT_EQ(Criterion(d, 17), 0.0);
}

}  // namespace

}  // namespace traitrank_near_explained_test
