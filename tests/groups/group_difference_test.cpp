// Group-difference criteria. Reference values: tests/reference/groups_permutation_manova.R
// (vegan::anosim, vegan::mrpp, anova(lm)) and hand calculation.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "base/arrays.hpp"
#include "groups/fixtures.hpp"
#include "groups/group_difference.hpp"
#include "resemblance/ranks.hpp"

namespace groups_group_difference_test {

namespace {

using gtest_groups::FromUpper;

// d12 = 1, d13 = 3, d14 = 4, d23 = 5, d24 = 6, d34 = 2.
OwnedMatrix<double> FourObjects() { return FromUpper<double>(4, {1, 3, 4, 5, 6, 2}); }

OwnedMatrix<double> Column(std::initializer_list<std::initializer_list<double>> rows) {
  const int n = static_cast<int>(rows.size());
  const int p = static_cast<int>(rows.begin()->size());
  OwnedMatrix<double> m(n, p);
  int i = 0;
  for (auto row : rows) {
    int j = 0;
    for (double v : row) m[i][j++] = v;
    ++i;
  }
  return m;
}

TEST(GroupDifference, FSumAndLikelihoodRatioAgreeWithAnova) {
  auto x = Column({{1}, {2}, {4}, {6}});
  const int groups[] = {1, 1, 2, 2};
  EXPECT_NEAR(F_SUM(4, 1, groups, x.get()), 9.8, 1e-12);                         // anova(lm)
  EXPECT_NEAR(LR_IND(4, 1, groups, x.get()), 4 * std::log(14.75 / 2.5), 1e-12);  // 7.0998094036467
  EXPECT_EQ(F_SUM(4, 0, groups, x.get()), 0);
  EXPECT_EQ(LR_IND(4, 0, groups, x.get()), 0);
}

TEST(GroupDifference, FSumAndLikelihoodRatioSkipMissingValuesPerVariable) {
  // Second variable: 3, 5, -999, 10; F and LR over the three present objects.
  auto x = Column({{1, 3}, {2, 5}, {4, -999}, {6, 10}});
  const int groups[] = {1, 1, 2, 2};
  EXPECT_NEAR(F_SUM(4, 2, groups, x.get()), 21.8, 1e-12);
  EXPECT_NEAR(LR_IND(4, 2, groups, x.get()), 14.7946574760313, 1e-12);
}

TEST(GroupDifference, GroupsAfterAGapOrOutsideCountInTheTotalOnly) {
  // Numbers 1, 2, 4 (no 3): g = 2; the object numbered 4 counts in n and SST.
  // Hand: n = 5, mean 3, SST = 4+1+0+1+4 = 10; group means 1.5 and 3.5;
  // SSB = 2(1.5-3)^2 + 2(3.5-3)^2 = 5; SSW = 5; F = 5 / (5/3) = 3.
  // LR_IND: SSW over the two groups = 0.5 + 0.5 = 1; 5 ln(10/1).
  auto x = Column({{1}, {2}, {3}, {4}, {5}});
  const int gap[] = {1, 1, 2, 2, 4};
  const int gapAt2[] = {1, 1, 3, 3, 3};  // no number 2: only group 1 leads
  EXPECT_NEAR(F_SUM(5, 1, gap, x.get()), 3.0, 1e-12);
  EXPECT_NEAR(LR_IND(5, 1, gap, x.get()), 5 * std::log(10.0), 1e-12);
  // Numbers beyond n or below 1 behave like the object after the gap.
  const int outside[] = {1, 1, 2, 2, 99};
  const int negative[] = {1, 1, 2, 2, -3};
  EXPECT_NEAR(F_SUM(5, 1, outside, x.get()), 3.0, 1e-12);
  EXPECT_NEAR(F_SUM(5, 1, negative, x.get()), 3.0, 1e-12);
  EXPECT_NEAR(LR_IND(5, 1, outside, x.get()), 5 * std::log(10.0), 1e-12);
  // Group 1 alone leads: F cannot be computed (g - 1 = 0).
  EXPECT_TRUE(std::isnan(F_SUM(5, 1, gapAt2, x.get())));
  const int one[] = {1, 1, 1, 1, 1};
  EXPECT_TRUE(std::isnan(F_SUM(5, 1, one, x.get())));
}

TEST(GroupDifference, FSumSkipsVariablesWithoutWithinVariation) {
  auto x = Column({{1, 7}, {2, 7}, {4, 9}, {6, 9}});
  const int groups[] = {1, 1, 2, 2};
  EXPECT_NEAR(F_SUM(4, 2, groups, x.get()), 9.8, 1e-12);
  // Identical group means: LR adds ln(1) = 0.
  auto y = Column({{1}, {3}, {1}, {3}});
  EXPECT_NEAR(LR_IND(4, 1, groups, y.get()), 0.0, 1e-15);
}

TEST(GroupDifference, MrppWeightsAndForms) {
  auto d = FourObjects();
  const int g1122[] = {1, 1, 2, 2};
  const int g1112[] = {1, 1, 1, 2};
  struct Case {
    const int* groups;
    bool inputSquared, useSquared;
    double expected;
  } cases[] = {
      {g1122, false, false, 1.5},  // mrpp(d, weight.type = 1)
      {g1122, false, true, 2.5},   // mrpp(d^2, weight.type = 2)
      {g1122, true, true, 1.5},    // cells as they stand, (n_k - 1)/(n - g)
      {g1122, true, false, (std::sqrt(1.0) + std::sqrt(2.0)) / 2},
      {g1112, false, false, 2.25},  // vegan gives 3: it drops the singleton and reweights
  };
  for (const auto& c : cases)
    EXPECT_NEAR(MRPP(4, 2, c.groups, d.get(), c.inputSquared, c.useSquared), c.expected, 1e-12);
  EXPECT_EQ(MRPP(4, 0, g1122, d.get(), false, false), 0);
  // Numbers outside 1..g belong to no group.
  const int outside[] = {1, 1, 7, -1};
  EXPECT_NEAR(MRPP(4, 1, outside, d.get(), false, false), 0.5, 1e-12);  // (2/4) x 1
  // The list form reads the lower half of the listed units.
  const int identity[] = {1, 2, 3, 4};
  GroupDifferenceWork work;
  EXPECT_NEAR(MRPP(4, 2, g1122, d.get(), identity, false, false, work), 1.5, 1e-12);
  const int swap23[] = {1, 3, 2, 4};  // positions 1, 2 hold units 1, 3: d13 = 3; positions 3, 4: d24 = 6
  EXPECT_NEAR(MRPP(4, 2, g1122, d.get(), swap23, false, false, work), 4.5, 1e-12);
}

TEST(GroupDifference, AnosimAgreesWithVegan) {
  auto d = FourObjects();
  const int g1122[] = {1, 1, 2, 2};
  EXPECT_NEAR(ANOSIM(4, 2, g1122, d.get(), false), 1.0, 1e-12);
  auto ties = FromUpper<double>(4, {1, 2, 2, 2, 3, 1});
  const int g1212[] = {1, 2, 1, 2};
  EXPECT_NEAR(ANOSIM(4, 2, g1212, ties.get(), false), -0.75, 1e-12);
  // Every object its own group: R = (M + 1)/M; one group: -(M + 1)/M (M = 6).
  const int own[] = {5, 6, 7, 8};
  const int all[] = {3, 3, 3, 3};
  EXPECT_NEAR(ANOSIM(4, 0, own, d.get(), false), 7.0 / 6, 1e-12);
  EXPECT_NEAR(ANOSIM(4, 0, all, d.get(), false), -7.0 / 6, 1e-12);
  EXPECT_EQ(ANOSIM(1, 1, all, d.get(), false), 0);
  // Already ranked: the cells are the ranks.
  auto ranks = FromUpper<double>(4, {1, 3, 4, 5, 6, 2});
  EXPECT_NEAR(ANOSIM(4, 2, g1122, ranks.get(), true), 1.0, 1e-12);
  const int identity[] = {1, 2, 3, 4};
  EXPECT_NEAR(ANOSIMRanked(4, g1122, ranks.get(), identity), 1.0, 1e-12);
}

TEST(GroupDifference, PairListFormsEqualTheFullPasses) {
  auto d = FromUpper<double>(6, {1, 2.5, 4, 2, 7, 3, 1.5, 6, 2, 5, 2.5, 1, 8, 3, 4});
  const int groups[] = {1, 2, 1, 2, 3, 1};
  const int order[] = {3, 1, 6, 2, 5, 4};
  // The permuted matrix written out, for the plain forms.
  OwnedMatrix<double> permuted(6, 6);
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) permuted[i][j] = d[order[i] - 1][order[j] - 1];
  GroupDifferenceWork work;
  const auto numbered = ListWithinGroupPairs(6, groups, 3);
  for (bool inputSquared : {false, true})
    for (bool useSquared : {false, true})
      EXPECT_EQ(MRPP(numbered, d.get(), order, inputSquared, useSquared, work),
                MRPP(6, 3, groups, permuted.get(), inputSquared, useSquared));
  OwnedMatrix<double> ranks(6, 6);
  RankReseAdj(6, d.get(), ranks.get());
  double total = 0;
  for (int i = 0; i < 6; ++i)
    for (int j = i + 1; j < 6; ++j) {
      ranks[j][i] = ranks[i][j];
      total += ranks[i][j];
    }
  EXPECT_NEAR(ANOSIMRanked(ListWithinGroupPairs(6, groups, 0), ranks.get(), total, order),
              ANOSIM(6, 3, groups, permuted.get(), false), 1e-15);
}

TEST(GroupDifference, NotANumberDissimilarityGivesNotANumber) {
  auto d = FourObjects();
  d[1][2] = d[2][1] = std::numeric_limits<double>::quiet_NaN();
  const int g1122[] = {1, 1, 2, 2};
  EXPECT_TRUE(std::isnan(ANOSIM(4, 2, g1122, d.get(), false)));
  d[0][1] = d[1][0] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(std::isnan(MRPP(4, 2, g1122, d.get(), false, false)));
}

}  // namespace

}  // namespace groups_group_difference_test
