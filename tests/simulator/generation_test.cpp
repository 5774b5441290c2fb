// Preparation of traits and conditions. Expected values: by hand and
// tests/reference/simulator_reference.py (section "preparation").
#include "simulator/generation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "numeric/random.hpp"
#include "resemblance/statistics.hpp"
#include "simulator/settings.hpp"
#include "simulator/simulator_fixtures.hpp"

namespace simulator_generation_test {

namespace {

using sim_test::Matrix;

TEST(SimulatorPredictors, CountsAndPairOrder) {
  struct Case {
    int factors;
    bool interactions;
    long long predictors;
  };
  for (const Case& c : {Case{1, false, 1}, Case{1, true, 1}, Case{2, true, 3}, Case{3, true, 6}, Case{3, false, 3},
                        Case{2147483647, true, 2147483647LL + 2147483647LL * 2147483646LL / 2}}) {
    EXPECT_EQ(PredictorCount(c.factors, c.interactions), c.predictors) << c.factors;
  }
  // Pairs of 4 factors: (0,1), (0,2), (0,3), (1,2), (1,3), (2,3).
  const int expected[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
  for (int k = 0; k < 6; ++k) {
    int i = -1, j = -1;
    InteractionPair(4, k, i, j);
    EXPECT_EQ(i, expected[k][0]);
    EXPECT_EQ(j, expected[k][1]);
  }
}

// The count ceilings: each bound is the largest count whose matrices stay
// within 2^26 cells (worked out by hand), the next count passing it.
TEST(SimulatorCountCeilings, EachBoundIsTheLargestCountThatFits) {
  const long long C = kMaxSimulatorCells;
  EXPECT_EQ(C, 67108864);
  EXPECT_EQ(MaxSimulatorSites(), 67108863);  // (sites + 1) rows of W
  EXPECT_EQ(MaxSimulatorOtus(3), 16777216);  // 4 x 16777216 = 2^26
  EXPECT_EQ(MaxSimulatorOtus(67108863), 1);
  EXPECT_EQ(MaxSimulatorTraits(3, 4), 8192);  // traits x traits: 8192^2 = 2^26
  EXPECT_EQ(MaxSimulatorTraits(3, 100000), 671);  // 2^26 / 100000 = 671.08864
  EXPECT_EQ(MaxSimulatorTraits(1000000, 4), 67);  // traits x sites
  // 6688 factors: 6688 x 6689 / 2 = 22368016 predictors with interactions,
  // times 3 sites = 67104048 cells; 6689 factors give 67124115.
  EXPECT_EQ(MaxSimulatorFactors(3, 2), 6688);
  EXPECT_LE(PredictorCount(6688, true) * 3, C);
  EXPECT_GT(PredictorCount(6689, true) * 3, C);
  EXPECT_EQ(MaxSimulatorFactors(67108863, 1), 1);
  EXPECT_EQ(MaxSimulatorFactors(1, 1), 8192);  // factors x factors bounds it
}

TEST(SimulatorPreparation, ConsideredTraitsAreThoseWithANonZeroResponse) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  OwnedMatrix<double> response = Matrix<double>({{0, 0, 0}, {0, -0.5, 0}, {nan, 0, 0}, {0, 0, 1e-300}});
  OwnedVector<int> considered(4);
  EXPECT_EQ(ConsideredTraits(4, 3, response, considered), 3);
  EXPECT_EQ(considered[0], 0);
  EXPECT_EQ(considered[1], 1);
  EXPECT_EQ(considered[2], 1);  // not a number counts as not 0
  EXPECT_EQ(considered[3], 1);
}

TEST(SimulatorPreparation, TraitsStandardisedWithDivisorNAndStatisticsWithNMinusOne) {
  // Columns (1, 3, 5), (2, 2, 8) and the constant (0.1, 0.1, 0.1).
  OwnedMatrix<float> B = Matrix<float>({{1, 2, 0.1}, {3, 2, 0.1}, {5, 8, 0.1}});
  OwnedVector<double> mean(3), sd(3), lo(3), hi(3);
  PrepareTraits(3, 3, B, mean, sd, lo, hi);
  const double expectedMean[3] = {3, 4, 0.1f};
  const double expectedSd[3] = {2, 3.464101615, 1};
  const float expectedZ[3][3] = {{-1.2247449f, -0.70710677f, 0}, {0, -0.70710677f, 0}, {1.2247449f, 1.4142135f, 0}};
  for (int t = 0; t < 3; ++t) {
    EXPECT_NEAR(mean[t], expectedMean[t], 1e-9) << t;
    EXPECT_NEAR(sd[t], expectedSd[t], 1e-6) << t;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(B[i][t], expectedZ[i][t], 1e-6) << i << "," << t;
  }
  EXPECT_FLOAT_EQ(static_cast<float>(lo[0]), -1.2247449f);
  EXPECT_FLOAT_EQ(static_cast<float>(hi[1]), 1.4142135f);
  // The constant trait: exactly 0, sd 1, range 0.
  EXPECT_EQ(B[0][2], 0.0f);
  EXPECT_EQ(lo[2], 0.0);
  EXPECT_EQ(hi[2], 0.0);
}

TEST(SimulatorPreparation, ConstantTraitsAreZeroWhereRoundingWouldNotBe) {
  // MeanStDev itself gives 2e-5 for a constant 0.1 and not a number for 0.3.
  float c1[3] = {0.1f, 0.1f, 0.1f}, c3[3] = {0.3f, 0.3f, 0.3f};
  double m = 0, s1 = 0, s3 = 0;
  MeanStDev(3, c1, &m, &s1);
  MeanStDev(3, c3, &m, &s3);
  EXPECT_GT(s1, 0);
  EXPECT_TRUE(std::isnan(s3));
  for (float value : {0.1f, 0.3f, -7.25f}) {
    for (int otus : {1, 3}) {
      OwnedMatrix<float> B(otus, 1);
      for (int i = 0; i < otus; ++i) B[i][0] = value;
      OwnedVector<double> mean(1), sd(1), lo(1), hi(1);
      PrepareTraits(otus, 1, B, mean, sd, lo, hi);
      EXPECT_EQ(sd[0], 1.0);
      EXPECT_EQ(mean[0], static_cast<double>(value));
      for (int i = 0; i < otus; ++i) EXPECT_EQ(B[i][0], 0.0f);
    }
  }
}

TEST(SimulatorPreparation, FactorRowsStandardisedAcrossSitesConstantRowsZero) {
  OwnedMatrix<double> E = Matrix<double>({{1, 2, 4}, {0.3, 0.3, 0.3}, {5, 5, 5}});
  StandardizeFactorRows(3, 3, E);
  EXPECT_NEAR(E[0][0], -1.069044968, 1e-9);
  EXPECT_NEAR(E[0][1], -0.2672612419, 1e-9);
  EXPECT_NEAR(E[0][2], 1.33630621, 1e-8);
  for (int k = 1; k < 3; ++k)
    for (int s = 0; s < 3; ++s) EXPECT_EQ(E[k][s], 0.0);
  // One site: every factor is constant.
  OwnedMatrix<double> one = Matrix<double>({{3.5}, {-2}});
  StandardizeFactorRows(2, 1, one);
  EXPECT_EQ(one[0][0], 0.0);
  EXPECT_EQ(one[1][0], 0.0);
}

TEST(SimulatorPreparation, InteractionRowsArePairProductsInPairOrder) {
  OwnedMatrix<double> E = Matrix<double>({{1, 2}, {3, 5}, {7, 11}, {0, 0}, {0, 0}, {0, 0}});
  ComputeInteractionRows(3, 2, true, E);
  const double expected[3][2] = {{3, 10}, {7, 22}, {21, 55}};  // 1x2, 1x3, 2x3
  for (int k = 0; k < 3; ++k)
    for (int s = 0; s < 2; ++s) EXPECT_EQ(E[3 + k][s], expected[k][s]);
  // One factor: no pair; without interactions nothing is written.
  OwnedMatrix<double> single = Matrix<double>({{4, 5}});
  ComputeInteractionRows(1, 2, true, single);
  EXPECT_EQ(single[0][1], 5.0);
  OwnedMatrix<double> noPairs = Matrix<double>({{1, 2}, {3, 5}, {9, 9}});
  ComputeInteractionRows(2, 2, false, noPairs);
  EXPECT_EQ(noPairs[2][0], 9.0);
}

TEST(SimulatorPreparation, GeneratedConditionsAreStandardisedWithInteractions) {
  InitRndNumberGenerator(7);
  OwnedMatrix<double> corr = Matrix<double>({{1, 0.5}, {0.5, 1}});
  OwnedMatrix<double> work(20, 2), E(3, 20);
  for (char distribution : {'u', 'n'}) {
    ASSERT_TRUE(GenerateEcosystem(20, 2, true, corr, distribution, work, E));
    for (int k = 0; k < 2; ++k) {
      double sum = 0, squares = 0;
      for (int s = 0; s < 20; ++s) sum += E[k][s];
      for (int s = 0; s < 20; ++s) squares += (E[k][s] - sum / 20) * (E[k][s] - sum / 20);
      EXPECT_NEAR(sum, 0, 1e-9);
      EXPECT_NEAR(squares / 20, 1, 1e-9);
    }
    for (int s = 0; s < 20; ++s) EXPECT_DOUBLE_EQ(E[2][s], E[0][s] * E[1][s]);
  }
  // A matrix that is not positive definite is refused (checked when read).
  OwnedMatrix<double> bad = Matrix<double>({{1, 0.6, 0.6}, {0.6, 1, -0.6}, {0.6, -0.6, 1}});
  OwnedMatrix<double> work3(5, 3), E3(3, 5);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(GenerateEcosystem(5, 3, false, bad, 'n', work3, E3));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\ncholdc failed");
}

}  // namespace

}  // namespace simulator_generation_test
