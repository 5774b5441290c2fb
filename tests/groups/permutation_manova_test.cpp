// The permutation analysis of variance and the statistic-choice test.
// Reference values: tests/reference/groups_permutation_manova.R (vegan::adonis2,
// anosim, mrpp, exact enumeration of labellings) and hand calculation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <vector>

#include "base/arrays.hpp"
#include "base/missing.hpp"
#include "groups/fixtures.hpp"
#include "groups/manova_fixture.hpp"
#include "groups/permutation_manova.hpp"
#include "numeric/random.hpp"

namespace groups_permutation_manova_test {

namespace {

using gtest_groups::FromUpper;
using gtest_groups::ManovaDesign;
using gtest_groups::TwoByTwo;
using gtest_groups::TwoByTwoByTwo;


ManovaDesign FourObjects() {
  ManovaDesign m({{0}, {0}, {0}, {0}}, {{1, 1, 2, 2}});
  auto d = FromUpper<double>(4, {1, 3, 4, 5, 6, 2});
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m.d[i][j] = d[i][j];
  return m;
}

// x = 0, 1, 2, 4, 5, 7 in groups {1,2,3} and {4,5,6}.
ManovaDesign SixOnALine() { return ManovaDesign({{0}, {1}, {2}, {4}, {5}, {7}}, {{1, 1, 1, 2, 2, 2}}); }

TEST(PermutationManova, SumsOfSquaresAgreeWithAdonis) {
  auto four = FourObjects();
  RandomizationTestManova t(&four.in);
  EXPECT_NEAR(t.stats[0][0], 20.25, 1e-12);
  EXPECT_NEAR(t.stats[2][2], 22.75, 1e-12);
  EXPECT_NEAR(t.Qw, 2.5, 1e-12);
  EXPECT_EQ(t.probs[0][0], 1);  // nIterations 1
  four.in.fCriterion = true;
  RandomizationTestManova f(&four.in);
  EXPECT_NEAR(f.stats[0][0], 8.1, 1e-12);  // adonis2 F 16.2 = 8.1 (N - g)/(g - 1)

  auto two = TwoByTwo();
  RandomizationTestManova a(&two.in);
  EXPECT_NEAR(a.stats[0][0], 2.125, 1e-9);
  EXPECT_NEAR(a.stats[1][1], 19.125, 1e-9);
  EXPECT_NEAR(a.stats[0][1], 86.125, 1e-9);
  EXPECT_NEAR(a.stats[2][2], 107.375, 1e-9);
  EXPECT_NEAR(a.stats[3][3], 170.875, 1e-9);
  EXPECT_NEAR(a.Qw, 63.5, 1e-9);
  EXPECT_EQ(a.allCombinations[0][1], 1);
  two.in.blockDesign = true;
  RandomizationTestManova b(&two.in);
  EXPECT_NEAR(b.Qw, 149.625, 1e-9);
  two.in.blockDesign = false;
  two.in.fCriterion = true;
  RandomizationTestManova fc(&two.in);
  EXPECT_NEAR(fc.stats[0][1], 86.125 / 63.5, 1e-12);  // adonis2 F of A:B is 5.425 = this x 4
  EXPECT_NEAR(fc.stats[2][2], 107.375 / 63.5, 1e-12);

  auto three = TwoByTwoByTwo();
  RandomizationTestManova c(&three.in);
  const double ss[] = {2.40124999999999, 6.94124999999999, 49.79125, 23.90625, 6.70625, 4.74125, 34.53125, 108.78};
  EXPECT_NEAR(c.stats[0][0], ss[0], 1e-9);
  EXPECT_NEAR(c.stats[1][1], ss[1], 1e-9);
  EXPECT_NEAR(c.stats[2][2], ss[2], 1e-9);
  EXPECT_NEAR(c.stats[0][1], ss[3], 1e-9);
  EXPECT_NEAR(c.stats[0][2], ss[4], 1e-9);
  EXPECT_NEAR(c.stats[1][2], ss[5], 1e-9);
  EXPECT_NEAR(c.otherInteractions, ss[6], 1e-9);
  EXPECT_NEAR(c.Qw, ss[7], 1e-9);
  EXPECT_NEAR(c.stats[4][4], 237.79875, 1e-9);
}

TEST(PermutationManova, ProbabilitiesMatchTheExactTest) {
  auto six = SixOnALine();
  six.in.nIterations = 20000;
  RandomizationTestManova t(&six.in);
  EXPECT_NEAR(t.stats[0][0], 28.1666666666667, 1e-12);
  EXPECT_NEAR(t.probs[0][0], 0.1, 0.0065);  // exact p over the 20 labellings
  // One factor: the all-factor combination is the same partition and gets
  // the same probability, not 1/nIterations.
  EXPECT_EQ(t.probs[1][1], t.probs[0][0]);
  EXPECT_GT(t.probs[1][1], 10.0 / 20000);
  // After the run the caller's matrix is whole and symmetric.
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) EXPECT_EQ(six.d[i][j], std::fabs(six.points[i][0] - six.points[j][0]));
}

// The interaction terms against tests/reference/groups_manova_interactions.py:
// P(A:B) of the 2 x 2 design over all 8! arrangements is 1152/40320 = 1/35;
// the three-factor "other interactions" of the 2 x 2 x 2 design is 0.10521
// (400,000 random arrangements, standard error 0.0005). At 20,000 iterations
// the program's standard error is about 0.0012 and 0.0022: the bounds are
// four to five of them.
TEST(PermutationManova, InteractionProbabilitiesMatchTheEnumeration) {
  struct Case {
    const char* name;
    ManovaDesign (*design)();
    double expected, tolerance;
  } cases[] = {{"2x2", TwoByTwo, 1.0 / 35, 0.006}, {"2x2x2", TwoByTwoByTwo, 0.105213, 0.01}};
  for (const auto& c : cases) {
    auto m = c.design();
    m.in.nIterations = 20000;
    RandomizationTestManova t(&m.in);
    const int nf = m.in.nFactors;
    if (nf == 2) {
      EXPECT_NEAR(t.stats[0][1], 86.125, 1e-9) << c.name;
      EXPECT_NEAR(t.probs[0][1], c.expected, c.tolerance) << c.name;
      // The mirrored cell is not a term of the design: it keeps nothing.
      EXPECT_EQ(t.probs[1][0], 0) << c.name;
    } else {
      EXPECT_NEAR(t.otherInteractions, 34.53125, 1e-9) << c.name;
      EXPECT_NEAR(t.otherProbability, c.expected, c.tolerance) << c.name;
      EXPECT_NEAR(t.GetManovaResults()->otherProbability, c.expected, c.tolerance) << c.name;
    }
    // Every interaction probability is a count over the iterations, well above
    // the observed data set alone.
    for (int k = 0; k < nf; ++k)
      for (int l = k + 1; l < nf; ++l) EXPECT_GT(t.probs[k][l], 10.0 / 20000) << c.name << " " << k << l;
  }
}

TEST(PermutationManova, StatisticChoiceAgreesWithVeganAndTheExactTest) {
  struct Case {
    int statistic;
    double observed;
  } cases[] = {{1, 16.9},
               {2, 6 * std::log((209.0 / 6) / (20.0 / 3))},  // hand: SST = 209/6, SSW = 2 + 14/3
               {3, 1.66666666666667},
               {4, 0.888888888888889}};
  for (const auto& c : cases) {
    auto six = SixOnALine();
    six.in.nIterations = 20000;
    RandomizationTestManova t(&six.in, c.statistic);
    EXPECT_NEAR(t.stats[0][0], c.observed, 1e-12) << c.statistic;
    EXPECT_NEAR(t.probs[0][0], 0.1, 0.0065) << c.statistic;
    // No statistic of the whole model, so no probability of it (not 1/n).
    EXPECT_TRUE(std::isnan(t.probs[1][1])) << c.statistic;
  }
  // nIterations 1: every probability is 1; a statistic outside 1..4 gives 1.
  auto six = SixOnALine();
  RandomizationTestManova one(&six.in, 3);
  EXPECT_EQ(one.probs[0][0], 1);
  six.in.nIterations = 50;
  RandomizationTestManova other(&six.in, 7);
  EXPECT_EQ(other.stats[0][0], 0);
  EXPECT_EQ(other.probs[0][0], 1);
}

TEST(PermutationManova, NotComputableStatisticsGetNotANumber) {
  auto four = FourObjects();
  four.d[2][3] = four.d[3][2] = kNaN;
  four.in.nIterations = 20;
  RandomizationTestManova t(&four.in);
  EXPECT_TRUE(std::isnan(t.stats[0][0]));
  EXPECT_TRUE(std::isnan(t.probs[0][0]));
  RandomizationTestManova a(&four.in, 4);
  EXPECT_TRUE(std::isnan(a.probs[0][0]));
  // A permuted value that cannot be computed counts as reaching the observed
  // one. MRPP of groups {1,2}{3,4} is 1.5, of {1,3}{2,4} 4.5, of {1,4}{2,3}
  // NaN (d14 missing): each arrangement a third of the permutations, so
  // p = 2/3 (1/3 if NaN never counted).
  auto mrpp = FourObjects();
  mrpp.d[0][3] = mrpp.d[3][0] = kNaN;
  mrpp.in.nIterations = 6000;
  RandomizationTestManova m(&mrpp.in, 3);
  EXPECT_NEAR(m.stats[0][0], 1.5, 1e-15);
  EXPECT_NEAR(m.probs[0][0], 2.0 / 3, 0.02);
  // F_SUM with a single group divides by g - 1 = 0.
  ManovaDesign single({{1}, {2}, {3}, {5}}, {{1, 1, 1, 1}});
  single.in.nIterations = 10;
  RandomizationTestManova f(&single.in, 1);
  EXPECT_TRUE(std::isnan(f.stats[0][0]));
  EXPECT_TRUE(std::isnan(f.probs[0][0]));
}

TEST(PermutationManova, RefusesRecordsItCannotTrust) {
  struct Case {
    const char* what;
    std::function<void(manovaInput&)> spoil;
    int statistic;  // 0: the analysis of variance
  };
  static int noNames[1] = {0};
  const std::vector<Case> cases = {
      {"no units", [](manovaInput& in) { in.nUnits = 0; }, 0},
      {"no factors", [](manovaInput& in) { in.nFactors = 0; }, 0},
      {"no iterations", [](manovaInput& in) { in.nIterations = 0; }, 0},
      {"no factor rows", [](manovaInput& in) { in.factors = nullptr; }, 0},
      {"nesting without groups", [](manovaInput& in) { in.withinNesting = true; }, 0},
      {"bundles without labels", [](manovaInput& in) { in.bundles = true; }, 0},
      {"no dissim", [](manovaInput& in) { in.dissim = nullptr; }, 0},
      {"asymmetric", [](manovaInput& in) { in.dissim[0][1] += 1; }, 0},
      {"no data for F_SUM", [](manovaInput& in) { in.data = nullptr; }, 1},
      {"no data for LR_IND", [](manovaInput& in) { in.data = nullptr; }, 2},
      {"contrasts without counts", [](manovaInput& in) { in.hasContrasts = true; }, 0},
      {"synchronized without nesting", [](manovaInput& in) { in.synchronized = true; }, 0},
      {"reports without a stream", [](manovaInput& in) { in.printIntermediate = true; }, 0},
      {"removed factor out of range",
       [](manovaInput& in) {
         in.residualOrder = 1;
         in.removedFactors = noNames;
       },
       0},
      {"labels not 1..g", [](manovaInput& in) { in.factors[0][0] = 5; }, 3},
      {"labels with a gap", [](manovaInput& in) { for (int i = 4; i < 8; ++i) in.factors[0][i] = 3; }, 4},
      {"labels below 1", [](manovaInput& in) { in.factors[1][0] = 0; }, 1},
  };
  for (const auto& c : cases) {
    auto two = TwoByTwo();
    c.spoil(two.in);
    const double upper = two.d[0][1], lower = two.d[1][0];
    if (c.statistic == 0) EXPECT_THROW(RandomizationTestManova t(&two.in), std::invalid_argument) << c.what;
    else EXPECT_THROW(RandomizationTestManova t(&two.in, c.statistic), std::invalid_argument) << c.what;
    EXPECT_EQ(two.d[0][1], upper) << c.what;  // the caller's halves untouched
    EXPECT_EQ(two.d[1][0], lower) << c.what;
  }
  EXPECT_THROW(RandomizationTestManova t(nullptr), std::invalid_argument);
}

TEST(PermutationManova, SynchronizedPermutationsGiveEveryNestingGroupOneArrangement) {
  // Nesting groups of 3 and 2 units are refused before any draw.
  auto unequal = ManovaDesign({{0}, {1}, {2}, {3}, {4}}, {{1, 2, 3, 1, 2}});
  int nesting5[] = {1, 1, 1, 2, 2};
  unequal.in.withinNesting = unequal.in.synchronized = true;
  unequal.in.nestingGroups = nesting5;
  unequal.in.nIterations = 5;
  InitRndNumberGenerator(1);
  const double before = gsl_rng_uniform(r);
  InitRndNumberGenerator(1);
  unequal.in.initRandom = false;
  EXPECT_THROW(RandomizationTestManova t(&unequal.in), std::invalid_argument);
  EXPECT_EQ(gsl_rng_uniform(r), before);  // nothing was drawn

  // Two nesting groups of four; factor B varies within them in the order 2 1 2 1.
  auto two = TwoByTwo();
  for (int i = 0; i < 8; ++i) two.factors[1][i] = i % 2 == 0 ? 2 : 1;
  int nesting[] = {1, 1, 1, 1, 2, 2, 2, 2};
  two.in.withinNesting = two.in.synchronized = true;
  two.in.nestingGroups = nesting;
  for (unsigned seed = 1; seed <= 5; ++seed) {
    two.in.seed = seed;
    two.in.nIterations = 2;
    RandomizationTestManova t(&two.in);
    // The order of the first group's units by their labels of factor B
    // (factor A does not vary there).
    std::vector<int> order(t.syncIndex, t.syncIndex + 4);
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(two.factors[1][t.syncIndex[0] - 1], 1);
    EXPECT_EQ(two.factors[1][t.syncIndex[3] - 1], 2);
    for (int k = 0; k < 4; ++k) {
      EXPECT_GE(t.list[k], 1);
      EXPECT_LE(t.list[k], 4);
      EXPECT_EQ(t.list[k + 4] - 4, t.list[k]) << "seed " << seed;
    }
  }
}

TEST(PermutationManova, RestrictedPermutationsStayInsideTheirNestingGroups) {
  int nesting[] = {1, 1, 1, 1, 2, 2, 2, 2};
  int bundle[] = {1, 1, 2, 2, 3, 3, 4, 4};
  for (int form = 0; form < 3; ++form) {
    auto two = TwoByTwo();
    two.in.withinNesting = true;
    two.in.nestingGroups = nesting;
    two.in.bundles = form > 0;
    two.in.bundleLabels = bundle;
    two.in.bundlesWithinNesting = form == 2;
    for (unsigned seed = 1; seed <= 4; ++seed) {
      two.in.seed = seed;
      two.in.nIterations = 2;
      RandomizationTestManova t(&two.in);
      RandomizationTestManova s(&two.in, 3);
      // Form 1 (units within nesting groups, then bundles anywhere) is only a permutation.
      std::vector<int> sorted(t.list, t.list + 8);
      std::sort(sorted.begin(), sorted.end());
      EXPECT_EQ(sorted, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
      for (int i = 0; i < 8; ++i) {
        if (form != 1) {
          EXPECT_EQ(nesting[t.list[i] - 1], nesting[i]) << form;
          EXPECT_EQ(nesting[s.list[i] - 1], nesting[i]) << form;
        }
        if (form == 2 && i % 2 == 1) {
          EXPECT_EQ(bundle[t.list[i] - 1], bundle[t.list[i - 1] - 1]);  // bundles move whole
        }
      }
    }
  }
  // Bundles of unequal size cannot be exchanged: refused before any draw.
  auto two = TwoByTwo();
  int uneven[] = {1, 1, 1, 2, 2, 3, 3, 4};
  two.in.bundles = true;
  two.in.bundleLabels = uneven;
  EXPECT_THROW(RandomizationTestManova t(&two.in), std::invalid_argument);
}

// Statistics of the last permutation, recomputed with the members that read
// the matrix one set at a time, equal the one-pass sums to the bit.
TEST(PermutationManova, OnePassSumsEqualTheSetBySetSums) {
  auto three = TwoByTwoByTwo();
  three.in.nIterations = 2;
  RandomizationTestManova t(&three.in);
  t.RandomizationTestManova_NotThreadSafe(&three.in);
  OwnedMatrix<double> st(5, 5);
  double other = 0, qw = 0;
  t.SumOfSquaresStats(&three.in, st.get(), &other, &qw, t.groupMasks, t.permuteSelection, t.list);
  for (int k = 0; k < 5; ++k)
    for (int l = k; l < 5; ++l)
      if (k == l || l < 3) {
        EXPECT_EQ(st[k][l], t.permStats[k][l]) << k << " " << l;
      }
  EXPECT_EQ(other, t.permOther);
  EXPECT_EQ(qw, t.permQw);
  t.SumOfSquaresStats(&three.in, st.get(), &other, &qw, t.groupMasks, t.allUnits);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(st[k][k], t.stats[k][k]);
  EXPECT_EQ(qw, t.Qw);
}

TEST(PermutationManova, SecondRunRepeatsTheConstructorForTheSameSeed) {
  struct Case {
    const char* what;
    std::function<void(ManovaDesign&)> set;
  } cases[] = {
      {"free", [](ManovaDesign&) {}},
      {"F criterion", [](ManovaDesign& m) { m.in.fCriterion = true; }},
      {"balanced subsamples",
       [](ManovaDesign& m) {
         m.factors[0][0] = 2;  // groups of 3 and 5 units
         m.in.balancing = true;
       }},
  };
  for (const auto& c : cases) {
    auto two = TwoByTwo();
    c.set(two);
    two.in.nIterations = 200;
    RandomizationTestManova a(&two.in);
    std::vector<double> expected;
    for (int k = 0; k < 3; ++k)
      for (int l = k; l < 3; ++l) expected.push_back(a.probs[k][l]);
    RandomizationTestManova b(&two.in, 3);  // made by the other constructor
    b.RandomizationTestManova_NotThreadSafe(&two.in);
    a.RandomizationTestManova_NotThreadSafe(&two.in);
    std::size_t at = 0;
    for (int k = 0; k < 3; ++k)
      for (int l = k; l < 3; ++l, ++at) {
        EXPECT_EQ(a.probs[k][l], expected[at]) << c.what;
        EXPECT_EQ(b.probs[k][l], expected[at]) << c.what;
      }
    EXPECT_EQ(b.stats[2][2], a.stats[2][2]);
  }
}

TEST(PermutationManova, BalancingDrawsTheSubsampleBeforeThePermutation) {
  auto two = TwoByTwo();
  two.factors[0][0] = 2;
  two.in.balancing = true;
  two.in.nIterations = 2;
  RandomizationTestManova t(&two.in);
  ASSERT_TRUE(t.doBalance);
  EXPECT_EQ(t.minGroupSize[2], 1);  // cells of sizes 1, 2, 2 and 3
  std::vector<int> drawn(t.list, t.list + 8);
  InitRndNumberGenerator(two.in.seed);
  t.SampleObjSelect();
  std::vector<int> again(8);
  t.RndListSelect_(8, again.data(), t.permuteSelection);
  EXPECT_EQ(again, drawn);
  int selected = 0;
  for (int i = 0; i < 8; ++i) selected += t.permuteSelection[i];
  EXPECT_EQ(selected, 4);  // one unit of each of the four cells
}

TEST(PermutationManova, BalancingAlwaysWithEqualGroupsKeepsEveryUnit) {
  auto two = TwoByTwo();
  two.in.balancing = two.in.balanceAlways = true;
  two.in.nIterations = 30;
  RandomizationTestManova t(&two.in);
  EXPECT_TRUE(t.doBalance);
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(t.permuteSelection[i]);
  // Whole groups are shuffled, then the whole sample permuted: p stays in a
  // sensible range rather than 1/nIterations.
  EXPECT_GT(t.probs[0][0], 1.0 / 30);
}

TEST(PermutationManova, ContrastsCountUnderBalancing) {
  // Groups 1 and 2 of factor A have the same mean: their contrast is about 0
  // and nearly every permutation reaches it. Group sizes 2, 3, 4: balancing
  // is in effect.
  ManovaDesign m({{0}, {1}, {0}, {1}, {0.5}, {9}, {9}, {3}, {8}}, {{1, 1, 2, 2, 2, 3, 3, 3, 3}});
  int nContrasts[] = {1};
  double coef[] = {1, -1, 0};
  double* row[] = {coef};
  double** perFactor[] = {row};
  m.in.hasContrasts = true;
  m.in.nContrasts = nContrasts;
  m.in.contrastCoef = perFactor;
  m.in.nIterations = 40;
  m.in.balancing = true;
  RandomizationTestManova t(&m.in);
  ASSERT_TRUE(t.doBalance);
  EXPECT_EQ(t.minSideSize[0][0], 2);
  EXPECT_GT(t.contrastResults[0][0][1], 0.5);
  EXPECT_NEAR(t.contrastResults[0][0][1] * 40, 1 + t.balancedContrastCounts[0][0][1], 1e-9);
}

TEST(PermutationManova, ContrastsAgreeWithTheirSidesAndTheFCriterion) {
  auto two = TwoByTwo();
  int nContrasts[] = {1, 0};
  double coef[] = {1, -1};
  double* row[] = {coef};
  double** perFactor[] = {row, nullptr};
  two.in.hasContrasts = true;
  two.in.nContrasts = nContrasts;
  two.in.contrastCoef = perFactor;
  two.in.nIterations = 99;
  RandomizationTestManova t(&two.in);
  // A contrast of the only two groups of A is A's between-group sum of squares.
  EXPECT_NEAR(t.contrastResults[0][0][0], t.stats[0][0], 1e-12);
  EXPECT_NEAR(t.contrastResults[0][0][0] + t.contrastResults[0][0][2], t.stats[3][3], 1e-12);
  EXPECT_GT(t.contrastResults[0][0][1], 1.0 / 99);
  // The set-by-set members: plain (upper half), through a list, and on a
  // float copy of the matrix (integer squares: exact in float).
  const int identity[] = {1, 2, 3, 4, 5, 6, 7, 8};
  OwnedMatrix<float> single(8, 8);
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j) single[i][j] = static_cast<float>(two.d[i][j] * two.d[i][j]);
  double within = 0;
  EXPECT_EQ(t.GrContrastSS(8, two.d.get(), t.contrastMasks[0][0], t.allUnits, &within), t.contrastResults[0][0][0]);
  EXPECT_EQ(within, t.contrastResults[0][0][2]);
  EXPECT_EQ(t.GrContrastSS(8, two.d.get(), t.contrastMasks[0][0], t.allUnits, &within, const_cast<int*>(identity)),
            t.contrastResults[0][0][0]);
  t.squared = true;  // the float copy holds squares
  EXPECT_NEAR(t.GrContrastSS(8, single.get(), t.contrastMasks[0][0], t.allUnits, &within), t.stats[0][0], 1e-9);
  EXPECT_NEAR(t.GrContrastSS(8, single.get(), t.contrastMasks[0][0], t.allUnits, &within, const_cast<int*>(identity)),
              t.stats[0][0], 1e-9);
  EXPECT_NEAR(t.WithinGrSqDissim(8, single.get(), t.allUnits, t.allUnits, true), 170.875, 1e-9);
  t.squared = false;
  two.in.fCriterion = true;
  RandomizationTestManova f(&two.in);
  EXPECT_NEAR(f.contrastResults[0][0][0], t.contrastResults[0][0][0] / t.contrastResults[0][0][2], 1e-12);
}

TEST(PermutationManova, ResultsRecordHandsOutTheObjectsArrays) {
  auto two = TwoByTwo();
  two.in.meanVectors = true;
  two.points[0][0] = -999;  // skipped by the mean of group 1 of A
  RandomizationTestManova t(&two.in);
  manovaResults* r = t.GetManovaResults();
  EXPECT_EQ(r->stats, t.stats);
  EXPECT_EQ(r->probs, t.probs);
  EXPECT_EQ(r->groupMeans, t.groupMeans);
  EXPECT_EQ(r->contrastResults, nullptr);
  EXPECT_NEAR(r->groupMeans[0][0][0], (-4 - 2 - 1) / 3.0, 1e-12);
  EXPECT_EQ(t.nonMissing[0][0][0], 3);
  EXPECT_EQ(t.groupSizes[0][0], 4);
  EXPECT_NEAR(r->groupMeans[0][0][1], 4.0, 1e-12);
  // A group without any present value in a variable has the missing value as its mean.
  for (int i = 0; i < 4; ++i) two.points[i][1] = -999;
  RandomizationTestManova none(&two.in);
  EXPECT_EQ(none.groupMeans[0][0][1], -999);
  EXPECT_EQ(none.nonMissing[0][0][1], 0);
  t.SetElapsedTime(2.5f);
  EXPECT_EQ(t.GetManovaResults()->elapsedTime, 2.5);
  OwnedMatrix<double> p(3, 3);
  p[0][0] = 0.25;
  p[0][1] = 0.5;
  EXPECT_TRUE(t.ReplaceProbabilities(p.get(), nullptr));
  EXPECT_EQ(r->probs[0][0], 0.25);
  EXPECT_EQ(r->probs[0][1], 0.5);
}

TEST(PermutationManova, RestrictedSelectionsPermuteOnlyTheirPositions) {
  auto two = TwoByTwo();
  RandomizationTestManova t(&two.in);
  bool a[] = {true, false, true, true, false, true, false, false};
  bool b[] = {true, true, false, true, false, true, true, false};
  std::vector<int> out(8);
  for (int rep = 0; rep < 20; ++rep) {
    t.RndListTwoSelect_(8, out.data(), a, b);
    std::vector<int> moved;
    for (int i = 0; i < 8; ++i) {
      if (a[i] && b[i]) moved.push_back(out[i]);
      else EXPECT_EQ(out[i], i + 1);
    }
    std::sort(moved.begin(), moved.end());
    EXPECT_EQ(moved, (std::vector<int>{1, 4, 6}));
  }
  // The same draws as RndListSelect.
  std::vector<int> library(8);
  InitRndNumberGenerator(7);
  RndListSelect(8, library.data(), a);
  InitRndNumberGenerator(7);
  t.RndListSelect_(8, out.data(), a);
  for (int i = 0; i < 8; ++i)
    if (a[i]) {
      EXPECT_EQ(out[i], library[i]);
    }
}

}  // namespace

}  // namespace groups_permutation_manova_test
