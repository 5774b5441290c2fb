// Basic statistics. Reference values: tests/reference/resemblance_statistics.R
// and hand calculations noted per case.
#include "resemblance/statistics.hpp"

#include <cfloat>
#include <cmath>

#include "fixtures.hpp"

namespace resemblance_statistics_test {

using namespace rtest;

// Each TYPED_TEST of this fixture runs once per type of FloatAndDouble and is checked against the
// same reference numbers.
template <class T>
class StatisticsTwins : public ::testing::Test {};
TYPED_TEST_SUITE(StatisticsTwins, FloatAndDouble);

TYPED_TEST(StatisticsTwins, VectorStatisticsMatchR) {
  using T = TypeParam;
  auto x = Vec<T>({1, 2, 4, 8});
  T mean, sd;
  // For 1, 2, 4, 8 the mean is 3.75. The squared deviations sum to 28.75, and dividing by n - 1 =
  // 3 gives sd 3.0957. Moment 3 is the central moment over n: 50.625 / 4 = 12.65625.
  MeanStDev(4, x.data(), &mean, &sd);
  ExpectValue(mean, 3.75);
  ExpectValue(sd, 3.095695937);
  double dm, dsd;  // float squares, double sums for the float data
  MeanStDev(4, x.data(), &dm, &dsd);
  ExpectValue<T>(dsd, 3.095695937);
  ExpectValue<double>(Moment(4, x.data(), 3), 12.65625);

  auto y = Vec<T>({2, kMv, 3, 7});  // -999 skipped
  // The present values 2, 3, 7 have mean 4 and squared deviations 4 + 1 + 9 = 14, which Variance
  // divides by 3 - 1.
  ExpectValue<double>(SumOfSquaresDev(4, y.data()), 14);
  ExpectValue(Variance(4, y.data()), 7.0);
  ExpectValue<double>(SumOfSquares(3, y.data()), 13);  // (2, -999, 3)
  ExpectValue(Mean(3, y.data()), (2 - 999 + 3) / 3.0);  // -999 is a number
}

TYPED_TEST(StatisticsTwins, UnguardedCountsGiveNaN) {
  using T = TypeParam;
  auto one = Vec<T>({kMv, 5, kMv});
  // No count is checked before dividing: one present value leaves n - 1 = 0 and none leaves no
  // mean, so the result is NaN, not 0.
  EXPECT_TRUE(std::isnan(Variance(3, one.data())));
  auto none = Vec<T>({kMv, kMv});
  EXPECT_TRUE(std::isnan(SumOfSquaresDev(2, none.data())));
  EXPECT_TRUE(std::isnan(Mean(0, none.data())));
}

TYPED_TEST(StatisticsTwins, MatrixMeansAndVariancesMatchR) {
  using T = TypeParam;
  auto m = Matrix<T>({{1, 2, 4}, {3, 5, 9}, {0, 1, 8}});
  T cm[3], rm[3];
  MeanVectorCols(3, 3, m.get(), cm);
  MeanVectorRows(3, 3, m.get(), rm);
  ExpectRow(cm, {1.333333333, 2.666666667, 7.0});
  ExpectRow(rm, {2.333333333, 5.666666667, 3.0});
  // The row form sums each row's sample variance, 2.333 + 9.333 + 19; the column form sums 2.333 +
  // 4.333 + 7.
  EXPECT_NEAR(MatrixVarianceRows(3, 3, m.get()), 30.66666667, 1e-5);
  EXPECT_NEAR(MatrixVarianceCols(3, 3, m.get()), 13.66666667, 1e-7);
}

TYPED_TEST(StatisticsTwins, GowerStandardizationDividesBySquareRootOfMeanSquare) {
  using T = TypeParam;
  // Column form: objects are rows; squares sum to 8, n - 1 = 2, divisor 2.
  auto c = Matrix<T>({{2, 0}, {0, kMv}, {0, -2}});
  // One divisor serves the whole matrix: column 0 alone would give sqrt(4 / 2), not 2. The -999 is
  // neither counted nor changed.
  GowerStandardizationCols(3, 2, c.get());
  ExpectMatrix(c.get(), {{1, 0}, {0, kMv}, {0, -1}});
  // Row form: objects are columns; p - 1 = 2.
  auto r = Matrix<T>({{2, kMv, 0}, {0, 0, -2}});
  GowerStandardizationRows(2, 3, r.get());
  ExpectMatrix(r.get(), {{1, kMv, 0}, {0, 0, -1}});
}

TEST(Statistics, MeanStDevNonZeroUsesPositiveValuesOnly) {
  struct Case {
    std::vector<float> x;
    double mean, sd;
  } cases[] = {
      {{0, 0, 5}, 5, 0},
      {{-1, 0}, 0, 0},
      {{0, 2, -1, 4}, 3, 1.414213562},
      {{}, 0, 0},
  };
  for (auto& c : cases) {
    double mean = -1, sd = -1;
    // Only values above 0 count: 2 and 4 give mean 3 and sd sqrt 2 over n - 1. A single positive
    // value gives sd 0, and with none both -1 starts are overwritten with 0.
    MeanStDev_NonZero(static_cast<int>(c.x.size()), c.x.data(), &mean, &sd);
    EXPECT_NEAR(mean, c.mean, 1e-9);
    EXPECT_NEAR(sd, c.sd, 1e-9);
  }
}

TEST(Statistics, RangeAndMatrixMaxStartAtZero) {
  double neg[] = {-3, -1}, pos[] = {2, 7};
  EXPECT_EQ(Range(2, neg), 3);  // max stays 0
  EXPECT_EQ(Range(2, pos), 5);
  // With no values the minimum keeps its DBL_MAX start, so the range is 0 - DBL_MAX.
  EXPECT_EQ(Range(0, pos), -DBL_MAX);
  auto m = Matrix<double>({{-1, -5}, {NAN, -2}});
  // NaN loses every comparison and the other values are negative, so the maximum stays at its
  // start of 0.
  EXPECT_EQ(MatrixMax(2, 2, m.get()), 0);
  m[1][1] = 4;
  EXPECT_EQ(MatrixMax(2, 2, m.get()), 4);
  EXPECT_EQ(MatrixMax(0, 0, m.get()), 0);
}

}  // namespace resemblance_statistics_test
