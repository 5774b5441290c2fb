// Cross products and covariances. Reference values: tests/reference/
// resemblance2_correlation.R (R's cov on the transposed data) and hand sums.
#include "numeric/cross_products.hpp"

#include <cmath>
#include <vector>

#include "resemblance/fixtures.hpp"

namespace numeric_cross_products_test {

using namespace rtest;

namespace {
// Tests cross products and covariances of matrix rows, in the mixed input and result types of
// MixedPrecisions and in float and double. Each routine writes the upper triangle of a result
// matrix pre-filled with kSentinel, which shows the cells left alone. The MV forms leave out any
// pair in which either cell is -999, while the plain forms use -999 as a number. Further cases
// cover selected result columns, per-variable products summed over chosen variables, rows a fixed
// lag apart, two-vector forms, pairwise covariance counts, and a column product of two matrices.
constexpr double kSentinel = 42;
}

template <class P>
class CrossProductTwins : public ::testing::Test {};
// TypeParam supplies XT, the input type, and RT, the result type.
TYPED_TEST_SUITE(CrossProductTwins, MixedPrecisions);

TYPED_TEST(CrossProductTwins, MissingPairsAreLeftOutAndTheLowerTriangleKept) {
  using X = typename TypeParam::XT;
  using R = typename TypeParam::RT;
  auto x = Matrix<X>({{1, kMv, 2}, {3, 4, kMv}, {kMv, kMv, kMv}});
  auto c = Filled<R>(3, 3, kSentinel);
  // Only columns present in both rows count: c[0][0] = 1 + 4, c[0][1] = 1 × 3, c[1][1] = 9 + 16,
  // and the all-missing row gives 0.
  CrossProductMV(3, 3, x.get(), c.get());
  ExpectMatrix(c.get(), {{5, 3, 0}, {kSentinel, 25, 0}, {kSentinel, kSentinel, 0}});
  // The plain form is checked only for float-sized input.
  if constexpr (sizeof(X) == sizeof(float)) {
    CrossProduct(3, 3, x.get(), c.get());  // -999 is a number here
    // With -999 as a value, 1 × 3 + (-999) × 4 + 2 × (-999).
    ExpectValue(c[0][1], 3 - 999 * 4 - 999 * 2.0);
    ExpectValue(c[2][2], 3 * 999 * 999.0);
  }
}

TYPED_TEST(CrossProductTwins, CovarianceMatchesR) {
  using X = typename TypeParam::XT;
  using R = typename TypeParam::RT;
  auto x = Matrix<X>({{1, 2, 4, 7}, {2, 1, 0, 3}, {5, 5, 6, 9}});
  auto c = Filled<R>(3, 3, kSentinel);
  // Rows are variables and columns observations, divided by n - 1: row 0 has mean 3.5 and squared
  // deviations summing to 21, and 21 / 3 = 7.
  Covariance(3, 4, x.get(), c.get());
  const double upper[3][3] = {{7, 1.333333333, 4.833333333}, {0, 1.666666667, 1.5}, {0, 0, 3.583333333}};
  for (int i = 0; i < 3; ++i)
    for (int j = i; j < 3; ++j) EXPECT_NEAR(c[i][j], upper[i][j], 1e-5);
  // Only the double member mirrors the lower triangle.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < i; ++j) EXPECT_EQ(c[i][j], (std::is_same_v<X, double> ? c[j][i] : R(kSentinel)));
}

TEST(CrossProducts, CovarianceMVBothPathsMatchR) {
  auto x = Matrix<double>({{1, 2, 4, 7}, {2, 1, 0, 3}, {5, 5, 6, 9}});
  auto c = Filled<double>(3, 3, kSentinel);
  // Without missing cells the MV form matches Covariance and writes the upper triangle only.
  CovarianceMV(3, 4, x.get(), c.get());
  ExpectMatrix(c.get(), {{7, 1.333333333, 4.833333333}, {kSentinel, 1.666666667, 1.5}, {kSentinel, kSentinel, 3.583333333}});
  // One missing value anywhere: pairwise deletion, diagonals over each row.
  auto xm = Matrix<double>({{1, kMv, 4, 7}, {2, 1, 0, 3}, {5, 5, kMv, 9}});
  // Row 0 alone has 1, 4 and 7 present, giving variance 18 / 2 = 9; rows 0 and 2 share (1, 5) and
  // (7, 9), so (-3)(-2) + (3)(2) = 12 over 1.
  CovarianceMV(3, 4, xm.get(), c.get());
  ExpectMatrix(c.get(), {{9, 1.5, 12}, {kSentinel, 1.666666667, 2}, {kSentinel, kSentinel, 5.333333333}});
}

TEST(CrossProducts, SelectedObjectsPartialProductsAndLags) {
  auto x = Matrix<float>({{1, 2, 3}, {4, kMv, 6}, {7, 8, 9}});
  auto c = Filled<float>(3, 3, kSentinel);
  int sel[] = {1, 0, 2};
  // In numbers: c[0][2] = 7 + 16 + 27 = 50, c[1][2] = 28 + 54 = 82 without the missing cell, while
  // c[0][1] and c[1][1] stay unwritten.
  CrossProductMVSelect(3, 3, x.get(), c.get(), sel);  // columns j with sel[j] != 0
  ExpectMatrix(c.get(), {{14, kSentinel, 50}, {kSentinel, kSentinel, 82}, {kSentinel, kSentinel, 194}});

  // Per-variable products, then the sum over variables 0 and 2 (sel == 1).
  float*** c3 = dim3<float>(3, 3, 3);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) c3[i][j][k] = -999;
  // c3[i][j][k] holds x[i][k] × x[j][k], for example c3[0][2][1] = 2 × 8.
  CrossProductMVPartial(3, 3, x.get(), c3);
  EXPECT_EQ(c3[0][1][1], -999);  // not written: x[1][1] is missing
  EXPECT_EQ(c3[0][2][1], 16);
  int vars[] = {1, 2, 1};
  auto s = Filled<float>(3, 3, kSentinel);
  // For example s[0][1] = 1 × 4 + 3 × 6 = 22, and s[1][2] = 28 + 54 = 82.
  CrossProductMVSum(3, 3, c3, s.get(), vars);
  ExpectMatrix(s.get(), {{10, 22, 34}, {kSentinel, 52, 82}, {kSentinel, kSentinel, 130}});
  free3D(c3, 3, 3);

  auto d = Filled<double>(3, 3, kSentinel);
  // With lag 1 the routine writes (i, i) and (i, i + 1) for rows 0 and 1 only, using -999 as a
  // number, and the last row is untouched.
  CrossProductNeighbours(3, 3, x.get(), d.get(), 1);
  ExpectMatrix(d.get(), {{14, 4 - 1998 + 18, kSentinel}, {kSentinel, 16 + 999 * 999 + 36, 28 - 999 * 8 + 54},
                         {kSentinel, kSentinel, kSentinel}});
  // A lag of 3 or more, or a negative lag, writes nothing.
  for (int lag : {3, -1}) {
    auto e = Filled<double>(3, 3, kSentinel);
    CrossProductNeighbours(3, 3, x.get(), e.get(), lag);
    ExpectMatrix(e.get(), {{kSentinel, kSentinel, kSentinel}, {kSentinel, kSentinel, kSentinel}, {kSentinel, kSentinel, kSentinel}});
  }
}

template <class T>
class VectorTwins : public ::testing::Test {};
TYPED_TEST_SUITE(VectorTwins, FloatAndDouble);

TYPED_TEST(VectorTwins, TwoVectorForms) {
  using T = TypeParam;
  auto a = Vec<T>({1, 2, 3, 4, 5}), b = Vec<T>({2, 1, 4, 3, 5});
  // 2 + 2 + 12 + 12 + 25 = 53.
  EXPECT_EQ(CrossProduct2Vec(5, a.data(), b.data()), 2 + 2 + 12 + 12 + 25);
  // The deviation products from the means 3 and 3 sum to 8.
  ExpectValue<T>(CenteredCrossProduct2Vec(5, a.data(), b.data()), 8);
  EXPECT_EQ(CrossProduct2Vec(0, a.data(), b.data()), 0);
  auto m = Vec<T>({1, kMv, 3}), k = Vec<T>({2, 5, kMv});
  // Only position 0 is present in both: 1 × 2.
  EXPECT_EQ(CrossProduct2VecMV(3, m.data(), k.data()), 2);
}

TEST(CrossProducts, PairwiseCovarianceCounts) {
  auto x = Vec<double>({1, kMv, 3, 4}), y = Vec<double>({2, 5, kMv, 8});
  // With only one common pair the divisor n - 1 is 0.
  EXPECT_TRUE(std::isnan(Covariance2VecMV(3, x.data(), y.data())));  // one common pair: 0 / 0
  auto z = Vec<double>({kMv, 1, kMv, kMv});
  EXPECT_EQ(Covariance2VecMV(4, x.data(), z.data()), 0);  // nothing in common
  // The means 2.5 and 5 give deviation products of 4.5 each, divided by 1.
  EXPECT_EQ(Covariance2VecMV(4, x.data(), y.data()), 9);  // pairs (1, 2), (4, 8): (4.5 + 4.5) / 1
  EXPECT_EQ(Covariance2VecMV(0, x.data(), y.data()), 0);
}

// L' R by hand (five columns: one group of four and one left over), every
// cell exact in double.
TEST(CrossProducts, ColumnCrossProductsByHand) {
  auto l = Matrix<double>({{1, 2}, {3, -1}, {0.5, 4}});
  auto r = Matrix<double>({{1, 0, 2, -1, 3}, {2, 1, 0, 4, -2}, {-2, 6, 1, 0, 1}});
  auto out = Filled<double>(2, 5, kSentinel);
  // out = L' R, so out[0][0] = 1 × 1 + 3 × 2 + 0.5 × (-2) = 6.
  ColumnCrossProducts(3, 2, 5, l.get(), r.get(), out.get());
  ExpectMatrix(out.get(), {{6, 6, 2.5, 11, -2.5}, {-8, 23, 8, -6, 12}});
}

}  // namespace numeric_cross_products_test
