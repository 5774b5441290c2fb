// Information divergence, the totals step of the mutual information and the
// relative-abundance deviations. Reference values: tests/reference/
// resemblance_information.R (the definitions worked out in R).
#include "resemblance/information.hpp"

#include <cmath>
#include <functional>

#include "fixtures.hpp"

namespace resemblance_information_test {

using namespace rtest;

namespace {
constexpr double kSentinel = 42;
constexpr double kI = 3.2958368660;   // I((3,1,0), (1,1,4))
constexpr double kMI = 3.0944817305;  // the mutual information of the same rows
}  // namespace

template <class P>
class DivergenceTwins : public ::testing::Test {};
TYPED_TEST_SUITE(DivergenceTwins, MixedPrecisions);

TYPED_TEST(DivergenceTwins, MissingCellsLeaveOutTheirColumn) {
  using X = typename TypeParam::XT;
  using D = typename TypeParam::RT;
  // -999 opposite a positive value: the column is left out, no NaN.
  auto x = Matrix<X>({{3, kMv, 1, 0}, {1, 5, 1, 4}, {3, kMv, 1, 0}});
  auto d = Filled<D>(3, 3, kSentinel);
  IDivergenceMV(3, 4, x.get(), d.get());
  ExpectMatrix(d.get(), {{0, kI, 0}, {kSentinel, 0, kI}, {kSentinel, kSentinel, 0}}, 2e-6 * kI);
  // Mutual information: totals over each row's own present cells.
  X t[3] = {4, 11, 4};
  SubtractTotalsDivergence(3, t, d.get());
  ExpectMatrix(d.get(), {{0, 1.597356729, 0}, {kSentinel, 0, 1.597356729}, {kSentinel, kSentinel, 0}}, 1e-5);
}

TEST(Divergence, PlainMembersAndHandValues) {
  auto x = Matrix<float>({{1, 0}, {0, 1}, {3, 1}, {1, 1}});
  auto d = Filled<double>(4, 4, kSentinel);
  IDivergence(4, 2, x.get(), d.get());
  EXPECT_NEAR(d[0][1], 2 * std::log(2.0), 1e-12);  // each zero opposite a 1 gives 1 ln 2
  EXPECT_EQ(d[0][0], 0);
  EXPECT_EQ(d[1][0], kSentinel);
  auto f = Filled<float>(4, 4, kSentinel);
  IDivergence(4, 2, x.get(), f.get());
  EXPECT_NEAR(f[0][1], 1.386294361, 1e-6);

  auto y = Matrix<float>({{3, 1, 0}, {1, 1, 4}, {6, 2, 0}});
  auto e = Filled<double>(3, 3, kSentinel);
  IDivergence(3, 3, y.get(), e.get());
  EXPECT_NEAR(e[0][1], kI, 1e-9);
  float t[3] = {4, 6, 8};
  SubtractTotalsDivergence(3, t, e.get());
  EXPECT_NEAR(e[0][1], kMI, 1e-9);
  EXPECT_NEAR(e[0][2], 0, 1e-12);  // proportional rows: explained by the totals
  EXPECT_EQ(e[1][1], 0);
}

TEST(Divergence, ZeroTotalsCountAsNothing) {
  auto y = Matrix<double>({{0, 0, 0}, {1, 1, 4}});
  auto d = Filled<double>(2, 2, kSentinel);
  IDivergenceMV(2, 3, y.get(), d.get());
  EXPECT_NEAR(d[0][1], 6 * std::log(2.0), 1e-6);  // float sums in this member
  double t[2] = {0, 6};
  SubtractTotalsDivergence(2, t, d.get());
  EXPECT_NEAR(d[0][1], 0, 1e-6);
  EXPECT_EQ(d[0][0], 0);
}

TEST(Divergence, NeighboursWriteOneSuperdiagonal) {
  auto x = Matrix<float>({{3, 1, 0}, {1, 1, 4}, {1, 1, 4}});
  auto d = Filled<double>(3, 3, kSentinel);
  IDivergenceNeighbours(3, 3, x.get(), d.get(), 1);
  EXPECT_NEAR(d[0][1], kI, 1e-9);
  EXPECT_EQ(d[1][2], 0);
  EXPECT_EQ(d[0][2], kSentinel);
  EXPECT_EQ(d[0][0], kSentinel);
  for (int lag : {3, 5, -1}) {
    auto e = Filled<double>(3, 3, kSentinel);
    IDivergenceNeighbours(3, 3, x.get(), e.get(), lag);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_EQ(e[i][j], kSentinel);
  }
}

TEST(Divergence, SumAbsDeviations) {
  double a[] = {3, 1, 0}, b[] = {1, 1, 4};
  EXPECT_NEAR(SumAbsDeviations(3, a, b, false), 0.6666666667, 1e-9);
  EXPECT_NEAR(SumAbsDeviations(3, a, b, true), 0.3958333333, 1e-9);
  double c[] = {1, 0, 0}, e[] = {0, 2, 2}, z[] = {0, 0, 0};
  EXPECT_EQ(SumAbsDeviations(3, c, e, false), 1);  // disjoint
  EXPECT_NEAR(SumAbsDeviations(3, c, e, true), 0.5 * (1 + 0.25 + 0.25), 1e-15);
  EXPECT_EQ(SumAbsDeviations(3, c, z, false), 0);
  EXPECT_EQ(SumAbsDeviations(0, c, e, false), 0);
}

TYPED_TEST(DivergenceTwins, MutualInformationMVTotalsOverPresentCells) {
  using X = typename TypeParam::XT;
  using D = typename TypeParam::RT;
  // Rows 0 and 2 proportional; row 1 opposite a -999 in column 1.
  auto x = Matrix<X>({{3, kMv, 1, 0}, {1, 5, 1, 4}, {6, 4, 2, 0}});
  auto d = Filled<D>(3, 3, kSentinel);
  MutualInformationMV(3, 4, x.get(), d.get());
  EXPECT_NEAR(static_cast<double>(d[0][1]), 1.597356729, 1e-5);
  EXPECT_EQ(d[0][0], 0);
  EXPECT_EQ(d[2][2], 0);
  EXPECT_EQ(d[1][0], kSentinel);
}

TEST(Divergence, MutualInformationPlainMembers) {
  auto y = Matrix<float>({{3, 1, 0}, {1, 1, 4}, {6, 2, 0}, {0, 0, 0}});
  auto e = Filled<double>(4, 4, kSentinel);
  MutualInformation(4, 3, y.get(), e.get());
  EXPECT_NEAR(e[0][1], kMI, 1e-6);  // float totals
  EXPECT_NEAR(e[0][2], 0, 1e-6);    // proportional rows
  EXPECT_NEAR(e[1][3], 0, 1e-6);    // a zero row: 0 ln 0 taken as 0
  EXPECT_EQ(e[1][0], kSentinel);
  auto f = Filled<float>(4, 4, kSentinel);
  MutualInformation(4, 3, y.get(), f.get());
  EXPECT_NEAR(f[0][1], kMI, 2e-6 * kMI);
  EXPECT_EQ(f[3][3], 0);
  auto g = Filled<float>(2, 2, kSentinel);
  MutualInformation(2, 2, Matrix<float>({{1, 0}, {0, 1}}).get(), g.get());
  EXPECT_NEAR(g[0][1], 1.386294361, 1e-6);  // equal totals: MI = I
}

}  // namespace resemblance_information_test
