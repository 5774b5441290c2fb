// Reference values: tests/reference/numeric2_eigenvalue_tests_and_classes.R.
#include "numeric/eigenvalue_tests.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "one_based_fixtures.hpp"

namespace numeric_eigenvalue_tests_test {

namespace {
// BrokenStick(k, n) is expected to be the mean of 1/k through 1/n, so BrokenStick(4, 4) = (1/4) /
// 4 = 0.0625. A k above n gives exactly 0, and a k or n of 0 gives NaN.
TEST(BrokenStick, ExpectedShares) {
  EXPECT_NEAR(BrokenStick(1, 4), (1 + 1 / 2.0 + 1 / 3.0 + 1 / 4.0) / 4, 1e-15);
  EXPECT_DOUBLE_EQ(BrokenStick(4, 4), 0.0625);
  EXPECT_EQ(BrokenStick(5, 4), 0);
  EXPECT_TRUE(std::isnan(BrokenStick(0, 4)));
  EXPECT_TRUE(std::isnan(BrokenStick(1, 0)));
}

template <class T>
class EigenvalueTests : public ::testing::Test {};
TYPED_TEST_SUITE(EigenvalueTests, RealTypes);

TYPED_TEST(EigenvalueTests, BartlettMatchesR) {
  using T = TypeParam;
  // Each case passes e, a, k, n and p unchanged to both Bartlett routines. u is the statistic
  // expected and P the probability expected with it.
  struct Case {
    std::vector<double> e;
    int a, k, n, p;
    double u, P;
  };
  const Case cases[] = {
      {{4, 2, 1.5, 0.5}, 4, 2, 10, 4, 3.12680424652238464, 0.68044366426677005},
      {{3, 2, 0}, 3, 2, 8, 3, 1.1538563603898262e+02, 8.7968561181777860e-26},  // a zero counts as 1e-10
      {{5, 3, 3, 3}, 4, 2, 12, 4, 0, 1},                                        // equal eigenvalues
  };
  for (const Case& c : cases) {
    const std::vector<T> e(c.e.begin(), c.e.end());
    // The tolerance on u is absolute near 0 and relative above it, so the equal-eigenvalue case
    // with u = 0 is still checked. P's tolerance is purely relative, so even 8.8e-26 must agree to
    // about nine digits.
    EXPECT_NEAR(Bartlett_u(c.a, c.k, e.data(), c.n, c.p), c.u, 1e-9 * (1 + c.u));
    EXPECT_NEAR(Bartlett_uProb(c.a, c.k, e.data(), c.n, c.p), c.P, 1e-9 * c.P);
  }
}

// Out of range, or a mean of the tested eigenvalues that is not positive: no
// logarithm exists, so no statistic.
TYPED_TEST(EigenvalueTests, BartlettWithoutAStatisticIsNotANumber) {
  using T = TypeParam;
  const std::vector<T> e = {1, -5, 1};
  EXPECT_TRUE(std::isnan(Bartlett_u(3, 1, e.data(), 10, 3)));
  EXPECT_TRUE(std::isnan(Bartlett_uProb(3, 1, e.data(), 10, 3)));
  const std::vector<T> f = {4, 2, 1};
  EXPECT_TRUE(std::isnan(Bartlett_u(3, 0, f.data(), 10, 3)));
  EXPECT_TRUE(std::isnan(Bartlett_u(3, 4, f.data(), 10, 3)));
  EXPECT_TRUE(std::isnan(Bartlett_uProb(2, 2, f.data(), 10, 3)));  // no degrees of freedom
}

TYPED_TEST(EigenvalueTests, RvdimAndPseudoF) {
  using T = TypeParam;
  const std::vector<T> e = {3, 4, 0};
  EXPECT_NEAR(RVDIM(3, 1, e.data()), 0.6, 1e-12);
  EXPECT_DOUBLE_EQ(RVDIM(2, 2, e.data()), 1);
  // As in the Bartlett tests, k = 0 and a k above a = 3 give NaN, while RVDIM(2, 2) shows that k
  // may equal a.
  EXPECT_TRUE(std::isnan(RVDIM(3, 0, e.data())));
  EXPECT_TRUE(std::isnan(RVDIM(3, 4, e.data())));
  const std::vector<T> f = {6, 2, 1};
  EXPECT_DOUBLE_EQ(PseudoF_eig(4, 1, f.data()), 2);
  EXPECT_DOUBLE_EQ(PseudoF_eig(4, 2, f.data()), 2);
  // PseudoF_eig with a = 4 already gives NaN at k = 3, one below a.
  EXPECT_TRUE(std::isnan(PseudoF_eig(4, 3, f.data())));
  EXPECT_TRUE(std::isnan(PseudoF_eig(4, 0, f.data())));
}
}  // namespace

}  // namespace numeric_eigenvalue_tests_test
