// Pearson correlation. Reference values: tests/reference/
// resemblance2_correlation.R (R's cor, pairwise deletion for -999) and hand
// calculations noted per case.
#include "numeric/correlation.hpp"

#include <cmath>

#include "resemblance/fixtures.hpp"

namespace numeric_correlation_test {

using namespace rtest;

namespace {
// Tests Pearson correlation between two vectors, from a covariance matrix, between neighbouring
// variables, and between matrix rows with pairwise deletion of -999 cells. Result matrices start
// filled with kSentinel, so the checks show that only the upper triangle and diagonal, or one
// superdiagonal, are written. The expected values show that constant data gives 0 in the plain
// forms and with complete data, but NaN once a missing value is involved.
constexpr double kSentinel = 42;
}

template <class T>
class CorrelationTwins : public ::testing::Test {};
TYPED_TEST_SUITE(CorrelationTwins, FloatAndDouble);

TYPED_TEST(CorrelationTwins, TwoVectorsMatchR) {
  using T = TypeParam;
  auto a = Vec<T>({1, 2, 3, 4, 5}), b = Vec<T>({2, 1, 4, 3, 5}), c = Vec<T>({5, 5, 5, 5, 5});
  // The deviations from mean 3 give products summing to 8 and sums of squares of 10 each, so r = 8
  // / 10 = 0.8.
  ExpectValue<float>(Correlation2Vec(5, a.data(), b.data()), 0.8);  // float copies in both
  // A constant vector gives 0 in the plain form, as does n = 0.
  EXPECT_EQ(Correlation2Vec(5, a.data(), c.data()), 0);  // constant: 0
  EXPECT_EQ(Correlation2Vec(0, a.data(), b.data()), 0);
  EXPECT_TRUE(std::isnan(Correlation2VecMV(3, a.data(), c.data())));  // constant: NaN here

  auto m = Vec<T>({1, kMv, 3, 4, 6}), k = Vec<T>({2, 5, kMv, 8, 7});
  // Only positions 0, 3 and 4 are present in both vectors, so the correlation is taken over (1,
  // 2), (4, 8) and (6, 7).
  EXPECT_NEAR(Correlation2VecMV(5, m.data(), k.data()), 0.8446877845, 1e-9);
  auto p = Vec<T>({1, kMv, 3, 4}), q = Vec<T>({2, 5, kMv, 8});
  EXPECT_NEAR(Correlation2VecMV(4, p.data(), q.data()), 1, 1e-15);  // positions 0 and 3
  auto none = Vec<T>({kMv, kMv});
  // No common pairs give 0.
  EXPECT_EQ(Correlation2VecMV(2, none.data(), a.data()), 0);
}

TYPED_TEST(CorrelationTwins, FromCrossProductsClampedWithUnitDiagonal) {
  using T = TypeParam;
  // Covariances of the R fixture; row 3 has no variance.
  auto c = Matrix<T>({{7, 1.333333333333, 4.833333333333, 5},
                      {kSentinel, 1.666666666667, 1.5, 1},
                      {kSentinel, kSentinel, 3.583333333333, 1},
                      {kSentinel, kSentinel, kSentinel, 0}});
  // Each upper cell becomes c[i][j] / sqrt(c[i][i] c[j][j]), for example 1.3333 / sqrt(7 × 1.6667)
  // = 0.3904; the zero-variance row gets 0 off the diagonal and 1 on it, and the lower triangle is
  // left as it was.
  Correlation(4, c.get(), c.get());  // in place
  ExpectMatrix(c.get(), {{1, 0.3903600292, 0.9650595722, 0},
                         {kSentinel, 1, 0.6137949055, 0},
                         {kSentinel, kSentinel, 1, 0},
                         {kSentinel, kSentinel, kSentinel, 1}},
               1e-6);
  auto e = Matrix<T>({{1, 1.0000001}, {kSentinel, 1}});  // rounding excess clamped
  auto r = Filled<T>(2, 2, kSentinel);
  // 1.0000001 / sqrt(1 × 1) exceeds 1 and is clamped to 1; the lower cell stays unwritten.
  Correlation(2, e.get(), r.get());
  EXPECT_EQ(r[0][1], 1);
  EXPECT_EQ(r[1][0], kSentinel);
}

TEST(Correlation, NeighboursWriteOneSuperdiagonalAndTheDiagonal) {
  auto c = Matrix<double>({{4, 2, 3, 1}, {0, 1, 0.5, 1}, {0, 0, 9, -9}, {0, 0, 0, 9}});
  auto r = Filled<double>(4, 4, kSentinel);
  // With lag 2 only the diagonal and cells (i, i + 2) are written: 3 / sqrt(4 × 9) = 0.5 and 1 /
  // sqrt(1 × 9) = 1/3.
  CorrelationNeighbours(4, c.get(), r.get(), 2);
  ExpectMatrix(r.get(), {{1, kSentinel, 0.5, kSentinel},
                         {kSentinel, 1, kSentinel, 1.0 / 3},
                         {kSentinel, kSentinel, 1, kSentinel},
                         {kSentinel, kSentinel, kSentinel, 1}});
  auto s = Filled<double>(4, 4, kSentinel);
  // A lag of 4 reaches past every row, so only the diagonal is written.
  CorrelationNeighbours(4, c.get(), s.get(), 4);
  EXPECT_EQ(s[0][0], 1);
  EXPECT_EQ(s[0][1], kSentinel);
}

TEST(Correlation, RowsWithAndWithoutMissingValuesMatchR) {
  auto x = Matrix<double>({{1, 2, 4, 7}, {2, 1, 0, 3}, {5, 5, 6, 9}, {3, 3, 3, 3}});
  auto r = Filled<double>(4, 4, kSentinel);
  // Rows are the variables; this is the data behind the covariance fixture above, and the constant
  // row gets 0 even on its diagonal.
  CorrelationMV(4, 4, x.get(), r.get());
  ExpectMatrix(r.get(), {{1, 0.3903600292, 0.9650595722, 0},
                         {kSentinel, 1, 0.6137949055, 0},
                         {kSentinel, kSentinel, 1, 0},
                         {kSentinel, kSentinel, kSentinel, 0}});  // constant row: 0 without -999
  auto xm = Matrix<double>({{1, kMv, 4, 7}, {2, 1, 0, 3}, {5, 5, kMv, 9}, {3, 3, 3, 3}});
  // Rows 0 and 2 share only columns 0 and 3, so two points give r = 1; the constant row now gives
  // NaN in every cell, diagonal included.
  CorrelationMV(4, 4, xm.get(), r.get());
  ExpectMatrix(r.get(), {{1, 0.3273268354, 1, NAN},
                         {kSentinel, 1, 0.8660254038, NAN},
                         {kSentinel, kSentinel, 1, NAN},
                         {kSentinel, kSentinel, kSentinel, NAN}});  // ... NaN with -999
}

}  // namespace numeric_correlation_test
