// Structure evaluation functions against R (vegan): values in
// tests/reference/groups_structure_evaluation.R and .out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "base/arrays.hpp"
#include "groups/fixtures.hpp"
#include "groups/randomization_support.hpp"
#include "groups/sef_randomization.hpp"
#include "groups/structure_evaluation.hpp"
#include "numeric/random.hpp"

namespace groups_structure_evaluation_test {

namespace {

using gtest_groups::FromUpper;

// |xi - xj| of four values.
OwnedMatrix<double> Line(double a, double b, double c, double d) {
  // The six cells fill the upper triangle row by row: (1,2), (1,3), (1,4), (2,3), (2,4), (3,4).
  // Divergence uses the same order. For example, Line(0, 1, 3, 7) gives 1, 3, 7, 2, 6, 4.
  return FromUpper<double>(4, {std::fabs(a - b), std::fabs(a - c), std::fabs(a - d), std::fabs(b - c),
                               std::fabs(b - d), std::fabs(c - d)});
}

// d12 = 1, d34 = 2, d13 = 3, d14 = 4, d23 = 5, d24 = 6.
OwnedMatrix<double> Divergence() { return FromUpper<double>(4, {1, 3, 4, 5, 6, 2}); }

TEST(EvalStruct, CongruenceIsTheMantelStatistic) {
  auto env = Line(0, 1, 3, 7), x = Line(0, 2, 1, 5);
  SefContext ctx;
  // Worked: env has cells 1, 3, 7, 2, 6, 4 (mean 23/6) and x has cells 2, 1, 5, 1, 3, 4 (mean
  // 8/3). Their cross products sum to 14.667 and their squares sum to 26.833 and 13.333, so r =
  // 14.667 / sqrt(26.833 × 13.333) = 0.7754.
  EXPECT_NEAR(EvalStruct(ctx, 4, env.get(), x.get(), nullptr), 0.775398115, 1e-9);
  ctx.function = StructureFunction::kTraitRedundancy;
  // With only two matrices, trait redundancy gives the same value as congruence.
  EXPECT_NEAR(EvalStruct(ctx, 4, env.get(), x.get(), nullptr), 0.775398115, 1e-9);
}

TEST(EvalStruct, NotComputableValuesAreNaN) {
  SefContext ctx;
  auto flat = FromUpper<double>(3, {1, 1, 1}), x = FromUpper<double>(3, {1, 2, 3});
  EXPECT_TRUE(std::isnan(EvalStruct(ctx, 3, flat.get(), x.get(), nullptr)));  // no variance
  // Two objects give a single cell, so no correlation exists. The expectations fit the smaller
  // cell over the larger, 0.25 / 0.5 = 0.5, which makes two zero cells 0 over 0.
  auto zero = FromUpper<double>(2, {0}), one = FromUpper<double>(2, {0.5});
  EXPECT_TRUE(std::isnan(EvalStruct(ctx, 2, zero.get(), zero.get(), nullptr)));  // max(a, b) = 0
  EXPECT_DOUBLE_EQ(EvalStruct(ctx, 2, one.get(), FromUpper<double>(2, {0.25}).get(), nullptr), 0.5);
  ctx.function = StructureFunction::kGroupDivergence;
  // A single group leaves no between-group pairs, so group divergence cannot be computed and must
  // come back as NaN.
  const int oneGroup[4] = {1, 1, 1, 1}, all[4] = {1, 1, 1, 1};
  ctx.groups = oneGroup;
  auto d = Divergence();
  EXPECT_TRUE(std::isnan(EvalStruct(ctx, 4, nullptr, d.get(), all)));
}

TEST(EvalStruct, GroupDivergenceByMethod) {
  auto d = Divergence();
  const int groups[4] = {1, 1, 2, 2}, all[4] = {1, 1, 1, 1};
  SefContext ctx;
  ctx.function = StructureFunction::kGroupDivergence;
  ctx.groups = groups;
  const struct {
    GroupDissimilarityMethod method;
    double value;
  } cases[] = {{GroupDissimilarityMethod::kAverage, 4.5},
               {GroupDissimilarityMethod::kNearestNeighbour, 3.75},
               {GroupDissimilarityMethod::kBetweenSquares, 3.75},
               {GroupDissimilarityMethod::kSquaresRatio, 2.5}};
  // Average: the between-group cells 3, 4, 5 and 6 give 4.5. Nearest neighbour: each object's
  // smallest cell to the other group is 3, 5, 3 and 4, which average to 3.75.
  for (const auto& c : cases) {
    ctx.groupMethod = c.method;
    EXPECT_NEAR(EvalStruct(ctx, 4, nullptr, d.get(), all), c.value, 1e-12);
    OwnedMatrix<double> pairs(2, 2);
    // The value for groups g and h goes to the upper cell [g][h]. With only groups 1 and 2, that
    // single cell must equal the overall value.
    PairwiseGrComparison(ctx, 4, 2, groups, d.get(), pairs.get());
    EXPECT_NEAR(pairs[0][1], c.value, 1e-12);  // two groups: the overall value
  }
}

TEST(EvalStruct, CorrelationsBecomeSquaredDistancesAndAreSaved) {
  // r = 1 - d / 2 gives back d = 2 (1 - r).
  auto d = Divergence();
  OwnedMatrix<double> r(4, 4);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r[i][j] = i == j ? 1 : 1 - d[i][j] / 2;
  const int groups[4] = {1, 1, 2, 2}, all[4] = {1, 1, 1, 1};
  SefContext ctx;
  ctx.function = StructureFunction::kGroupDivergence;
  ctx.groups = groups;
  ctx.correlations = true;
  std::FILE* f = std::tmpfile();
  // With ctx.structures set, EvalStruct writes the matrix it evaluated to this file.
  ctx.structures = f;
  // 4.5 is the average-method value of the raw fixture, so the conversion back to d must be exact.
  EXPECT_NEAR(EvalStruct(ctx, 4, nullptr, r.get(), all), 4.5, 1e-12);
  // Rewind first, because the write leaves the file position at the end.
  std::rewind(f);
  std::string text;
  for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
  // Each row is written as its cells right of the diagonal, each followed by a tab. Here 5 and 6
  // are d23 and d24, so the saved matrix is the converted one, not r.
  EXPECT_NE(text.find("5\t6\t\n"), std::string::npos) << text;  // row 2 of d = 2 (1 - r)
  std::fclose(f);
}

// Congruence test by relabelling: 3 of the 24 relabellings reach |r_obs|
// (exact p 0.125, R); 20,000 data sets estimate it within 0.007.
TEST(SefEvaluation, CongruenceProbabilityAgreesWithTheExactTest) {
  auto env = Line(0, 1, 3, 7), x = Line(0, 2, 1, 5);
  OwnedMatrix<double> random(4, 4);
  double** obs[1] = {x.get()};
  double** rnd[1] = {random.get()};
  SefContext ctx;
  SefEvaluation eval(ctx, 4, 1, 0, env.get(), nullptr);
  // Observe stores the observed value, which observed(0) returns and which Count compares the
  // random values with.
  eval.Observe(obs);
  EXPECT_NEAR(eval.observed(0), 0.775398115, 1e-9);
  // A fixed seed makes the 19,999 relabellings, and so the estimate, repeatable.
  InitRndNumberGenerator(12345);
  const int niter = 20000;
  // The loop starts at 2 because the observed data are data set 1 of niter, as the one-data-set
  // test shows.
  for (int k = 2; k <= niter; ++k) {
    RndRelLocationSMW(obs, rnd, 4, 1, 1);
    eval.Count(rnd);
  }
  // Near 0.125, 20,000 sets give a standard error of sqrt(0.125 × 0.875 / 20000) ≈ 0.0023, so the
  // tolerance is about three standard errors.
  EXPECT_NEAR(eval.Probability(0, niter), 0.125, 0.007);
}

// One data set: the observed data alone give probability 1 in both tails
// (the lower tail mirrors the upper one rather than leaving the observed data
// out, which gave 0).
TEST(SefEvaluation, OneDataSetGivesOne) {
  auto d = Divergence();
  const int groups[4] = {1, 1, 2, 2}, all[4] = {1, 1, 1, 1};
  double** obs[1] = {d.get()};
  for (auto f : {StructureFunction::kEnvironmentCongruence, StructureFunction::kGroupDivergence,
                 StructureFunction::kTraitRedundancy}) {
    SefContext ctx;
    ctx.function = f;
    ctx.groups = groups;
    auto env = Line(0, 1, 3, 7);
    SefEvaluation eval(ctx, 4, 1, 2, env.get(), all);
    eval.Observe(obs);
    // With niter 1 the observed data are the only data set, and they always reach themselves.
    EXPECT_DOUBLE_EQ(eval.Probability(0, 1), 1.0);
    if (f == StructureFunction::kGroupDivergence) {
      EXPECT_DOUBLE_EQ(eval.PairProbability(0, 0, 1, 1), 1.0);
    }
  }
}

// Divergence is a lower-tail test: a random partition value below the
// observed one counts; the observed value of this fixture is the largest of
// the three partitions into pairs, so every relabelling counts.
TEST(SefEvaluation, DivergenceCountsRandomValuesAtMostTheObservedOne) {
  auto d = Divergence();
  const int groups[4] = {1, 1, 2, 2}, all[4] = {1, 1, 1, 1};
  OwnedMatrix<double> random(4, 4);
  double** obs[1] = {d.get()};
  double** rnd[1] = {random.get()};
  SefContext ctx;
  ctx.function = StructureFunction::kGroupDivergence;
  ctx.groups = groups;
  SefEvaluation eval(ctx, 4, 1, 2, nullptr, all);
  eval.Observe(obs);
  InitRndNumberGenerator(3);
  for (int k = 2; k <= 100; ++k) {
    RndRelLocationSMW(obs, rnd, 4, 1, 1);
    eval.Count(rnd);
  }
  // The other two pair partitions average (1 + 4 + 5 + 2) / 4 = 3 for {1,3 | 2,4} and (1 + 3 + 6 +
  // 2) / 4 = 3 for {1,4 | 2,3}. Both are below 4.5, so all 100 data sets count.
  EXPECT_DOUBLE_EQ(eval.Probability(0, 100), 1.0);
  EXPECT_DOUBLE_EQ(eval.PairProbability(0, 0, 1, 100), 1.0);
  // The free-standing pair comparison counts the same way.
  OwnedMatrix<double> obsPair(2, 2), rndPair(2, 2), counts(2, 2);
  obsPair[0][1] = 4.5;
  // The count starts at 1 for the observed data. The all-ones matrix gives a random pair value of
  // 1, which is below 4.5 and raises the count to 2.
  counts[0][1] = 1;
  auto lower = FromUpper<double>(4, {1, 1, 1, 1, 1, 1});
  RndPairwiseGrComp(ctx, 4, 2, groups, lower.get(), obsPair.get(), rndPair.get(), counts.get());
  EXPECT_DOUBLE_EQ(rndPair[0][1], 1.0);
  EXPECT_DOUBLE_EQ(counts[0][1], 2.0);
}

TEST(SefEvaluation, RedundancyOfTheFirstLevelIsOne) {
  auto a = Line(0, 1, 3, 7), b = Line(0, 2, 1, 5);
  double** levels[2] = {a.get(), b.get()};
  SefContext ctx;
  ctx.function = StructureFunction::kTraitRedundancy;
  SefEvaluation eval(ctx, 4, 2, 0, nullptr, nullptr);
  eval.Observe(levels);
  // Each level's value is its congruence with the first level. The first level against itself
  // gives 1, and the second gives the Mantel value above.
  EXPECT_DOUBLE_EQ(eval.observed(0), 1.0);
  EXPECT_NEAR(eval.observed(1), 0.775398115, 1e-9);
}

TEST(RndRelLocationSMW, RelabelsWithinWindowOffsets) {
  OwnedMatrix<double> in(4, 4), out(4, 4);
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) in[i][j] = 10 * i + j;
  double** inL[1] = {in.get()};
  double** outL[1] = {out.get()};
  InitRndNumberGenerator(9);
  RndRelLocationSMW(inL, outL, 4, 4, 1);  // every offset its own class: identity
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) EXPECT_EQ(out[i][j], in[i][j]);
}

TEST(RandomizationSupport, TailsTiesAndClasses) {
  EXPECT_TRUE(ReachesObserved(0.5, 0.5, Tail::kUpper, TieRule::kSixDecimals));
  EXPECT_TRUE(ReachesObserved(0.4, 0.5, Tail::kLower, TieRule::kSixDecimals));
  EXPECT_FALSE(ReachesObserved(0.6, 0.5, Tail::kLower, TieRule::kSixDecimals));
  // A NaN random value counts as reaching the observed one.
  EXPECT_TRUE(ReachesObserved(NAN, 0.5, Tail::kUpper, TieRule::kSixDecimals));
  EXPECT_TRUE(ReachesObserved(-0.5, 0.5, Tail::kAbsolute, TieRule::kSingleUlp));
  const float below = std::nextafter(0.5f, 0.0f);
  // below is 0.5 less one single-precision unit. kSingleUlp still counts it, but a value two units
  // below is not counted.
  EXPECT_TRUE(ReachesObserved(below, 0.5, Tail::kAbsolute, TieRule::kSingleUlp));
  EXPECT_FALSE(ReachesObserved(std::nextafter(below, 0.0f), 0.5, Tail::kAbsolute, TieRule::kSingleUlp));
  const struct {
    int niter, classes;
  } cases[] = {{25, 2}, {1000, 30}, {10, 2}, {150, 15}};
  // For these cases the flag passed to DistributionClassCount does not change the class count.
  for (const auto& c : cases) {
    EXPECT_EQ(DistributionClassCount(c.niter, true), c.classes) << c.niter;
    EXPECT_EQ(DistributionClassCount(c.niter, false), c.classes) << c.niter;
  }
}

// Every side with both tie rules; u1 and d1 are 0.5 moved by one
// single-precision unit up and down.
TEST(RandomizationSupport, OneCountingRuleForEveryTailAndTie) {
  // Both values are computed in single precision and widened to double, so they sit one
  // single-precision unit from 0.5.
  const double u1 = std::nextafter(0.5f, 1.0f), d1 = std::nextafter(0.5f, 0.0f);
  const struct {
    double random, observed;
    Tail tail;
    bool sixDecimals, singleUlp;  // reached under each tie rule
  } cases[] = {
      {0.6, 0.5, Tail::kUpper, true, true},          {d1, 0.5, Tail::kUpper, false, true},
      {0.4, 0.5, Tail::kUpper, false, false},        {0.4, 0.5, Tail::kLower, true, true},
      {u1, 0.5, Tail::kLower, false, true},          {0.6, 0.5, Tail::kLower, false, false},
      {-0.7, 0.6, Tail::kAbsolute, true, true},      {-0.7, 0.6, Tail::kUpper, false, false},
      {-d1, 0.5, Tail::kAbsolute, false, true},      {-0.5, 0.6, Tail::kAbsoluteLower, true, true},
      {-0.7, 0.6, Tail::kAbsoluteLower, false, false}, {-0.7, 0.6, Tail::kLower, true, true},
      {-u1, 0.5, Tail::kAbsoluteLower, false, true},  {NAN, 0.5, Tail::kUpper, true, true},
      {NAN, 0.5, Tail::kLower, true, true},          {NAN, -0.5, Tail::kAbsoluteLower, true, true},
      {0.5, NAN, Tail::kUpper, false, false},        {0.5, NAN, Tail::kLower, false, false},
  };
  // Worked cases: kAbsoluteLower counts |−0.5| = 0.5 ≤ 0.6 but not |−0.7|, and signed kLower
  // counts −0.7 below 0.6. A NaN random value counts in every tail listed, while a NaN observed
  // value is not reached in the upper or lower tail.
  for (const auto& c : cases) {
    EXPECT_EQ(ReachesObserved(c.random, c.observed, c.tail, TieRule::kSixDecimals), c.sixDecimals)
        << c.random << " vs " << c.observed << ", tail " << static_cast<int>(c.tail);
    EXPECT_EQ(ReachesObserved(c.random, c.observed, c.tail, TieRule::kSingleUlp), c.singleUlp)
        << c.random << " vs " << c.observed << ", tail " << static_cast<int>(c.tail);
  }
}

TEST(RandomizationSupport, SaveDistributionRecord) {
  // Values 1..6 in 2 classes (R: hist(1:6, breaks = seq(1, 6, length = 3)) counts 3 3).
  float v[6] = {1, 2, 3, 4, 5, 6}, limits[2];
  int freq[2];
  double mean = 0, sd = 0;
  std::FILE* f = std::tmpfile();
  // The second line includes 3.5, the mean of 1..6, then the passed 1 and 0.5, then the standard
  // deviation with n − 1: sqrt(17.5 / 5) = 1.87083.
  EXPECT_EQ(SaveDistribution(f, 6, v, freq, 2, limits, 1.0, 0.5, &mean, &sd, 6), '\n');
  std::rewind(f);
  char text[256] = {};
  // At most 255 bytes are read, so the zeroed buffer keeps a terminator; n bounds the string in
  // any case.
  const std::size_t n = std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  EXPECT_EQ(std::string(text, n), "3\t3\t\n3.5\t6\t1\t0.5\t3.5\t1.87083\t\n");
}

TEST(RandomizationSupport, StoreKeepsEveryBlockInOrder) {
  const int blocks = 3, niter = 5;
  DistributionStore store(blocks, niter);
  for (int k = 1; k <= niter; ++k)
    for (int b = 0; b < blocks; ++b) store.Put(b, k, 100 * b + k + 0.25);
  float values[niter];
  // Blocks are read from last to first, with the final flag set only on block 0. This shows that
  // each block's values do not depend on the order of reading.
  for (int b = blocks - 1; b >= 0; --b) {
    store.Read(b, values, b == 0);
    for (int k = 0; k < niter; ++k) EXPECT_FLOAT_EQ(values[k], 100 * b + k + 1.25f);
  }
}

}  // namespace

}  // namespace groups_structure_evaluation_test
