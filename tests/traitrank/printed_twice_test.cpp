// One statistic printed by several analyses prints the same digits in each,
// within one unit of its sixth digit of the value at 40 digits
// (tests/reference/statistics_printed_twice.py, mpmath): r(TE) by K's
// criteria 9, 10 and 14 and by the functional analysis, r(XE) by K's
// criteria 1, 9 and 15 and by the functional analysis, under the Mantel
// correlation. The data make single precision show: a trait of a large mean
// beside a small spread (T in single precision put criterion 10's and 14's
// r(TE) tens of units off), and |r(XE)| near 5e-5 (DE in single precision,
// or with its squared differences rounded, put criterion 1's, 15's and the
// functional analysis' r(XE) tens of units off). The values criteria 10, 9
// and 14 rank on r(TE), printed at twelve digits, hold them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "common/reference_block.hpp"
#include "common/temp_folder.hpp"
#include "traitrank/functional_analysis_run.hpp"
#include "traitrank/phylogeny_reference.hpp"
#include "traitrank/session_fixture.hpp"

namespace traitrank_printed_twice_test {

namespace {

using namespace traitrank_test;

// The data of the reference script.
SessionData TraitOffset() {
  SessionData d;
  d.B = {{1000.5f}, {1001.25f}, {1002}, {1003.5f}, {1004.25f}, {1006}};
  d.types = {3};
  d.labels = {"q"};
  d.partition = {1, 1, 2, 2, 3, 3};
  d.W = {{3, 1, 0, 2, 0, 1}, {0, 2, 4, 1, 1, 0}, {1, 0, 2, 0, 3, 2}, {2, 2, 0, 0, 1, 4},
         {0, 1, 1, 3, 0, 2}, {4, 0, 0, 1, 2, 1}, {1, 3, 2, 0, 0, 1}, {0, 0, 1, 2, 4, 3}};
  d.E = {{188773, 847639}, {644699, 675449}, {492642, 175484}, {667071, 591465},
         {523254, 40410},  {680557, 607694}, {656387, 820321}, {291433, 470814}};
  d.envTypes = {3, 3};
  d.envKind = 1;
  return d;
}

// The report of K's `criterion` (1, 9, 10, 14 or 15) on `d` with crisp
// types, its values printed at `digits` significant digits where given (the
// preference); 14 and 15 with the linear phylogeny, its taxa crisp with
// `crispTaxa`.
std::string KReport(const SessionData& d, int criterion, int digits = 0, bool crispTaxa = false) {
  Install(d, criterion >= 14 ? 9 : criterion);
  S().fuzzy = FuzzyMode::kCrisp;
  if (digits > 0) S().print.digits = digits;
  if (criterion >= 14) {
    InstallLinearPhylogeny();
    if (crispTaxa) S().fuzzyTaxa = false;
    S().criterion = criterion;
    S().resultFile = S().sessionName + PhylogenySuffix(criterion);
    ChRank_Phylogeny_x_Trait_Assembly();
  } else {
    EXPECT_TRUE(RunCriterion(criterion));
  }
  return test_common::ReadWholeFile(S().resultFile);
}

// The intermediate values of the subset {q} of K's `criterion` (1, 9, 10,
// 14 or 15) with crisp types: criterion 9's r(TE), r(XE), r(XT), r(XE.T),
// 14's and 15's fifteen values, the others' value.
std::vector<double> KValues(const SessionData& d, int criterion) {
  const std::string report = KReport(d, criterion);
  if (criterion >= 14) {
    for (const std::string& line : Lines(report)) {
      const std::vector<std::string> f = Fields(line);
      if (f.size() < 34 || f[0] != "ro(PT)=" || f[31] != "Traits:" || Trim(f[32]) != "q" ||
          f[33].rfind("Group sizes", 0) != 0)
        continue;
      std::vector<double> v;
      for (int i = 1; i < 30; i += 2) v.push_back(std::atof(f[static_cast<std::size_t>(i)].c_str()));
      return v;
    }
    return {};
  }
  for (const Candidate& c : Intermediate(report, criterion))
    if (c.labels == "q") return c.values;
  return {};
}

// The value of the best subset of one trait as the report prints it; NaN
// when there is no such line.
double BestOfOneTrait(const std::string& report) {
  for (const std::string& line : Lines(report)) {
    if (line.rfind("Ranking criterion value", 0) != 0 || line.find("with 1 traits:") == std::string::npos) continue;
    const std::vector<std::string> f = Fields(line);
    if (f.size() > 1) return std::strtod(f[1].c_str(), nullptr);
  }
  return std::nan("");
}

TEST(StatisticPrintedTwice, SameDigitsInEveryCriterionAndInTheFunctionalAnalysis) {
  test_common::TempFolder folder;
  const std::map<std::string, double> ref = test_common::ReferenceBlock("statistics_printed_twice.out", "trait offset");
  ASSERT_EQ(ref.size(), 2u);
  const SessionData d = TraitOffset();
  const std::vector<double> c1 = KValues(d, 1), c9 = KValues(d, 9), c10 = KValues(d, 10), c14 = KValues(d, 14),
                            c15 = KValues(d, 15);
  ASSERT_EQ(c1.size(), 1u);
  ASSERT_EQ(c9.size(), 4u);
  ASSERT_EQ(c10.size(), 1u);
  ASSERT_EQ(c14.size(), 15u);
  ASSERT_EQ(c15.size(), 15u);
  const std::string report = FunctionalReport(d, FuzzyMode::kCrisp);
  const double hTE = FunctionalStatistic(report, "Convergence (TCAP): r(TE)="),
               hXE = FunctionalStatistic(report, "Both TCAP and Divergence (TDAP): r(XE)=");

  // r(TE): criterion 9's against the reference, the others its digits.
  EXPECT_NEAR(c9[0], ref.at("rTE"), UnitOfTheSixthDigit(ref.at("rTE")));
  EXPECT_EQ(c10[0], c9[0]);
  EXPECT_EQ(c14[5], c9[0]);
  EXPECT_EQ(hTE, c9[0]);
  // r(XE) likewise.
  EXPECT_NEAR(c9[1], ref.at("rXE"), UnitOfTheSixthDigit(ref.at("rXE")));
  EXPECT_EQ(c1[0], c9[1]);
  EXPECT_EQ(c15[4], c9[1]);
  EXPECT_EQ(hXE, c9[1]);
}

// The value each of criteria 10, 9 and 14 ranks, built on r(TE), printed at
// 12 significant digits, within one unit of the twelfth digit of the value
// at 40 digits: criterion 10's r(TE), 9's r(XE.T), 14's roBetaNiche =
// r(PT) r(TE) with the taxa, crisp, the types (P is X). Six printed digits
// hide r(TE) rounded to single precision (about 1e-8 of it), which twelve
// show.
TEST(StatisticPrintedTwice, TheValuesRankedOnRTEHoldTwelveDigits) {
  test_common::TempFolder folder;
  const std::map<std::string, double> ref =
      test_common::ReferenceBlock("statistics_printed_twice.out", "trait offset, ranked on r(TE)");
  ASSERT_EQ(ref.size(), 3u);
  const SessionData d = TraitOffset();
  const struct {
    int criterion;
    const char* value;
  } rows[] = {{10, "rTE"}, {9, "rXE.T"}, {14, "betaNiche"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "criterion " << row.criterion);
    const double expected = ref.at(row.value);
    const double unit = std::pow(10.0, std::floor(std::log10(std::fabs(expected))) - 11);
    EXPECT_NEAR(BestOfOneTrait(KReport(d, row.criterion, 12, true)), expected, unit);
  }
}

}  // namespace

}  // namespace traitrank_printed_twice_test
