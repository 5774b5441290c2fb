// Randomization test of resemblances between variables. Reference values:
// tests/reference/resemblance4_permutation_replays.py (.out): the lists drawn
// again from libgsl, the correlations recomputed with numpy.
#include "resemblance/randomization_var.hpp"

#include <cmath>
#include <limits>

#include "permutation_fixture.hpp"

namespace resemblance_randomization_var_test {

using namespace rtest;

namespace {


// Correlations (code 17) between the columns, no transformation.
template <class T>
int Run(int n, int p, T** X, double** P, int nIter, unsigned seed = 1, int orientation = 2) {
  float elapsed = -1;
  const int r = RandomizationVar(n, p, X, P, nIter, seed, 0, 0, 0, 2, orientation, 17, nullptr, 0, 0, 0, &elapsed);
  if (r == 1) {
    EXPECT_GE(elapsed, 0);
  }
  return r;
}

}  // namespace

template <class T>
class RandomizationVarTwins : public ::testing::Test {};
TYPED_TEST_SUITE(RandomizationVarTwins, FloatAndDouble);

TYPED_TEST(RandomizationVarTwins, ReplayAndOneIteration) {
  using T = TypeParam;
  auto X = ReplayX<T>();
  const double r01 = 0.486224, r02 = 0.386335, r12 = 0.286857;
  const struct {
    int nIter;
    double p01, p02, p12;
  } cases[] = {{20, 0.30, 0.60, 0.55}, {1, 1, 1, 1}};
  for (const auto& c : cases) {
    auto P = Filled<double>(3, 3, 7);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Run(6, 3, X.get(), P.get(), c.nIter), 1);
    testing::internal::GetCapturedStdout();
    ExpectMatrix(P.get(), {{7, c.p01, c.p02}, {r01, 7, c.p12}, {r02, r12, 7}}, 1e-6);
  }
}

TYPED_TEST(RandomizationVarTwins, TwoSidedZeroAndNotANumber) {
  using T = TypeParam;
  // Column 2 is column 1 reversed in sign: the same probabilities as
  // column 1 against itself shifted; columns 1 and 3 are uncorrelated.
  auto X = Matrix<T>({{1, -1, 1}, {2, -2, -1}, {3, -3, -1}, {4, -4, 1}});
  auto Y = Matrix<T>({{1, 1, 1}, {2, 2, -1}, {3, 3, -1}, {4, 4, 1}});
  auto P = Filled<double>(3, 3, 7), Q = Filled<double>(3, 3, 7);
  testing::internal::CaptureStdout();
  Run(4, 3, X.get(), P.get(), 30, 5);
  Run(4, 3, Y.get(), Q.get(), 30, 5);
  testing::internal::GetCapturedStdout();
  EXPECT_NEAR(P[1][0], -1, 1e-6);
  EXPECT_NEAR(Q[1][0], 1, 1e-6);
  EXPECT_EQ(P[0][1], Q[0][1]);
  EXPECT_LT(P[0][1], 0.5);
  EXPECT_NEAR(P[2][0], 0, 1e-6);
  EXPECT_EQ(P[0][2], 1.0);
  // A variable with a NaN value: its observed correlations are NaN, and so
  // are their probabilities.
  auto Z = ReplayX<T>();
  Z[2][1] = std::numeric_limits<T>::quiet_NaN();
  auto R = Filled<double>(3, 3, 7);
  testing::internal::CaptureStdout();
  Run(6, 3, Z.get(), R.get(), 20);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(std::isnan(R[0][1]) && std::isnan(R[1][2]) && std::isnan(R[1][0]));
  EXPECT_NEAR(R[0][2], 0.60, 1e-6);
}

TYPED_TEST(RandomizationVarTwins, RefusesWhatItCannotSize) {
  using T = TypeParam;
  auto X = ReplayX<T>();
  const struct {
    int nIter, orientation;
  } cases[] = {{0, 2}, {-3, 2}, {20, 1}};
  for (const auto& c : cases) {
    auto P = Filled<double>(3, 3, 7);
    EXPECT_EQ(Run(6, 3, X.get(), P.get(), c.nIter, 1, c.orientation), 0);
    ExpectMatrix(P.get(), {{7, 7, 7}, {7, 7, 7}, {7, 7, 7}});
  }
  // Rows compared in a square matrix: sizes agree, the test runs.
  auto S = Matrix<T>({{1, 2, 3}, {2, 1, 5}, {4, 6, 1}});
  auto P = Filled<double>(3, 3, 7);
  testing::internal::CaptureStdout();
  EXPECT_EQ(Run(3, 3, S.get(), P.get(), 5, 1, 1), 1);
  testing::internal::GetCapturedStdout();
}

}  // namespace resemblance_randomization_var_test
