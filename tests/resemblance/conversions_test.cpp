// Resemblance-matrix conversions, the score correlations and the two members
// they rest on. Reference values: tests/reference/resemblance_conversions.R
// (-1/2 J D^2 J, cmdscale, cor), resemblance_correlation_partition.py and
// hand calculations noted per case.
#include "resemblance/conversions.hpp"

#include <cmath>

#include "fixtures.hpp"
#include "numeric/correlation.hpp"
#include "numeric/cross_products.hpp"

namespace resemblance_conversions_test {

using namespace rtest;

namespace {
// Marks cells a member must leave alone: an expected 42 below the diagonal shows that only the
// upper triangle and the diagonal were read and written.
constexpr double kSentinel = 42;
}

template <class T>
class ConversionTwins : public ::testing::Test {};
// Each test runs once with float and once with double matrices.
TYPED_TEST_SUITE(ConversionTwins, FloatAndDouble);

TYPED_TEST(ConversionTwins, GowerCentredProductsOfPointsOnALine) {
  using T = TypeParam;
  // Points 0, 1, 3: 9 G = ((16,4,-20),(4,1,-5),(-20,-5,25)), eigenvalue 14/3.
  auto d = Matrix<T>({{0, 1, 3}, {kSentinel, 0, 2}, {kSentinel, kSentinel, 0}});
  auto g = Filled<T>(3, 3, kSentinel);
  // With false the member squares the distances itself (1, 3, 2 become 1, 9, 4) before the double
  // centring; the 42s below d's diagonal must not reach the result.
  DissToCenterProdMatrix(3, d.get(), g.get(), false);
  ExpectMatrix(g.get(), {{16 / 9.0, 4 / 9.0, -20 / 9.0}, {kSentinel, 1 / 9.0, -5 / 9.0}, {kSentinel, kSentinel, 25 / 9.0}});
  // Points on a line give a rank-one G, so its trace 16/9 + 1/9 + 25/9 = 42/9 is its one nonzero
  // eigenvalue.
  EXPECT_NEAR(g[0][0] + g[1][1] + g[2][2], 14 / 3.0, 1e-5);  // the single eigenvalue
  // Squared input centred unchanged, in place.
  auto sq = Matrix<T>({{0, 1, 9}, {0, 0, 4}, {0, 0, 0}});
  // The same matrix serves as input and output, and true says the values are already squared; its
  // zero lower triangle stays zero.
  DissToCenterProdMatrix(3, sq.get(), sq.get(), true);
  ExpectMatrix(sq.get(), {{16 / 9.0, 4 / 9.0, -20 / 9.0}, {0, 1 / 9.0, -5 / 9.0}, {0, 0, 25 / 9.0}});
  for (int i = 0; i < 3; ++i) {  // each row, read symmetrically, sums to 0
    double s = 0;
    // Only the upper triangle holds results, so cells left of the diagonal are read mirrored; row
    // 0 gives 16/9 + 4/9 - 20/9 = 0.
    for (int j = 0; j < 3; ++j) s += j >= i ? sq[i][j] : sq[j][i];
    EXPECT_NEAR(s, 0, 1e-6);
  }
}

TYPED_TEST(ConversionTwins, ProductsCorrelationsAndProbabilities) {
  using T = TypeParam;
  auto s = Matrix<T>({{1, 0.4, -0.5}, {kSentinel, 1, 1}, {kSentinel, kSentinel, 1}});
  auto d = Filled<T>(3, 3, kSentinel);
  // Each upper cell becomes s_ii + s_jj - 2 s_ij: (0,1) is 1 + 1 - 0.8 = 1.2 and (1,2) is 1 + 1 -
  // 2 = 0; the lower triangle keeps the sentinel.
  ProdToSqDist(3, s.get(), d.get());
  ExpectMatrix(d.get(), {{0, 1.2, 3}, {kSentinel, 0, 0}, {kSentinel, kSentinel, 0}});
  // The values match those above, but this member also fills the lower triangle, overwriting the
  // sentinels the previous call left.
  CorrToSqDist(3, s.get(), d.get());  // r = 1 gives 0, r = -0.5 gives 3
  ExpectMatrix(d.get(), {{0, 1.2, 3}, {1.2, 0, 0}, {3, 0, 0}});
  auto r = Matrix<T>({{1, -1}, {kSentinel, 1}});
  CorrToSqDist(2, r.get(), r.get());
  ExpectMatrix(r.get(), {{0, 4}, {4, 0}});
  auto p = Matrix<T>({{0.9, 0.25}, {kSentinel, 1}});
  // Each cell becomes 1 - p, the diagonal included (0.9 gives 0.1), mirrored into the lower
  // triangle.
  ProbToDissim(2, p.get(), p.get());
  ExpectMatrix(p.get(), {{0.1, 0.75}, {0.75, 0}});
  auto a = Matrix<T>({{4, 9}, {kSentinel, -1}});
  auto b = Filled<T>(2, 2, kSentinel);
  // Squares the upper triangle and diagonal and mirrors them: -1 gives 1 and 9 gives 81 on both
  // sides.
  SquareSqMatrix(2, a.get(), b.get());
  ExpectMatrix(b.get(), {{16, 81}, {81, 1}});
  // Works in place; the root of the negative diagonal cell -1 is NaN.
  SquareRootSqMatrix(2, a.get(), a.get());
  ExpectMatrix(a.get(), {{2, 3}, {3, NAN}});
  auto one = Matrix<T>({{5}});
  // A single object: s_11 + s_11 - 2 s_11 = 0.
  ProdToSqDist(1, one.get(), one.get());
  EXPECT_EQ(one[0][0], T(0));
}

TYPED_TEST(ConversionTwins, ScoreCorrelationsMatchR) {
  using T = TypeParam;
  auto scores = Matrix<T>({{1.2, -0.4, 0.3, -1.5, 0.4}, {0.1, 0.9, -0.8, 0.2, -0.4}, {9, 9, 9, 9, 8}});
  // byCols holds the same two variables as byRows, stored as columns instead of rows.
  auto byRows = Matrix<T>({{3, 5, 4, 1, 6}, {10, 7, 8, 9, 2}});
  auto byCols = Matrix<T>({{3, 10}, {5, 7}, {4, 8}, {1, 9}, {6, 2}});
  // Entry [v][a] is Pearson's r between variable v and the scores on axis a; the third column
  // keeps the sentinel because only two axes are computed.
  const std::initializer_list<std::initializer_list<double>> r = {{0.47498395352, -0.1210504334, kSentinel},
                                                                  {-0.08721373663, 0.2367465692, kSentinel}};
  auto out = Filled<T>(2, 3, kSentinel);
  // Three score rows of five objects, two variables, orientation 1 for variables stored in rows,
  // two axes.
  ScoreCorrComp(3, 5, scores.get(), byRows.get(), 2, 1, 2, out.get());
  ExpectMatrix(out.get(), r, 1e-6);
  auto out2 = Filled<T>(2, 3, kSentinel);
  // Orientation 0 reads the variables from columns.
  ScoreCorrComp(2, 5, scores.get(), byCols.get(), 2, 0, 7, out2.get());  // nAxes > m: two axes only
  ExpectMatrix(out2.get(), r, 1e-6);
}

TYPED_TEST(ConversionTwins, CorrelationPartitionSkipsMissingValues) {
  using T = TypeParam;
  // Row 1 centres to (-999, 999): a value, not a missing cell.
  auto x = Matrix<T>({{1, 2, 3, 4}, {0, 1998, 0, 1998}, {2, kMv, 6, 8}, {4, 3, 2, 1}});
  auto r = Filled<T>(2, 2, kSentinel);
  // Here r[i][j] pairs row 2 + i with row j; r[1][1] correlates (4,3,2,1) with (0,1998,0,1998),
  // which is proportional to (0,1,0,1), giving -1/sqrt(5) = -0.4472.
  CorrelationPartition(2, 2, 4, x.get(), r.get());
  // tests/reference/resemblance_correlation_partition.py
  ExpectMatrix(r.get(), {{0.966091783079, 0.617213399848}, {-1, -0.4472135955}}, 1e-6);
}

TEST(CrossProducts, TwoVectorsOverCommonPresentPositions) {
  float xf[] = {1, kMv, 2}, yf[] = {3, 4, kMv};
  double xd[] = {1, kMv, 2, 0.5}, yd[] = {3, 4, kMv, 4};
  // Only positions where both values are present count: 1 * 3 = 3 in float, 1 * 3 + 0.5 * 4 = 5 in
  // double; with no positions the sum is 0.
  EXPECT_EQ(CrossProduct2VecMV(3, xf, yf), 3);
  EXPECT_EQ(CrossProduct2VecMV(4, xd, yd), 5);
  EXPECT_EQ(CrossProduct2VecMV(0, xd, yd), 0);
}

}  // namespace resemblance_conversions_test
