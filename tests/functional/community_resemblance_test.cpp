// Resemblance between communities of a plain matrix. Reference values:
// tests/reference/functional_fixtureF.R (dist, dist "manhattan" and
// decostand "normalize" of fixture F's X = W U), and hand calculations.
#include "functional/community_resemblance.hpp"

#include <gtest/gtest.h>

#include "fixture_f.hpp"
#include "resemblance/fixtures.hpp"

namespace functional_community_resemblance_test {

using namespace rtest;
using fixture_f::Rows;

namespace {

const Rows kEuclidean = {{0, 0.282843, 2.993644}, {0.282843, 0, 2.913262}, {2.993644, 2.913262, 0}};
const Rows kAbsolute = {{0, 0.4, 4}, {0.4, 0, 4}, {4, 4, 0}};
const Rows kChord = {{0, 0.099594, 0.169794}, {0.099594, 0, 0.070349}, {0.169794, 0.070349, 0}};

template <class T>
OwnedMatrix<double> Resemblance(const OwnedMatrix<T>& X, int opt) {
  auto D = Filled<double>(X.rows(), X.rows(), 42);
  NominalReseNonHier(X.rows(), X.cols(), X.get(), D.get(), static_cast<CommunityResemblanceOption>(opt));
  return D;
}

// The upper triangle and diagonal against the reference; the lower one unwritten.
void ExpectUpper(const OwnedMatrix<double>& D, const Rows& expected, double tol) {
  int i = 0;
  for (const auto& row : expected) {
    int k = 0;
    for (double e : row) {
      if (k >= i) EXPECT_NEAR(D[i][k], e, tol) << i << "," << k;
      else EXPECT_EQ(D[i][k], 42.0) << "lower cell written " << i << "," << k;
      ++k;
    }
    ++i;
  }
}

}  // namespace

template <class T>
class CommunityResemblance : public ::testing::Test {};
TYPED_TEST_SUITE(CommunityResemblance, FloatAndDouble);

TYPED_TEST(CommunityResemblance, OptionsOnFixtureF) {
  // X = W U of fixture F, rounded to 6 decimals as R printed it.
  const auto X = Matrix<TypeParam>(fixture_f::kX);
  const double tol = 2e-6;
  struct Case {
    int opt;
    const Rows* expected;
  };
  for (const Case& c : {Case{6, &kEuclidean}, Case{7, &kEuclidean}, Case{8, &kAbsolute}, Case{9, &kAbsolute},
                        Case{10, &kChord}}) {
    SCOPED_TRACE(c.opt);
    ExpectUpper(Resemblance(X, c.opt), *c.expected, tol);
  }
  EXPECT_EQ(X[2][0], static_cast<TypeParam>(3.3));  // X is not changed
}

TYPED_TEST(CommunityResemblance, OtherOptionsLeaveDAsItWas) {
  const auto X = Matrix<TypeParam>(fixture_f::kX);
  for (int opt : {0, 1, 2, 3, 4, 5, 11, -6}) {
    const auto D = Resemblance(X, opt);
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 3; ++k) EXPECT_EQ(D[i][k], 42.0) << opt;
  }
}

TYPED_TEST(CommunityResemblance, MissingValuesAndZeroRows) {
  // Rows 0 and 1 share no present variable; row 2 is all zero; row 3 has unit length.
  const auto X = Matrix<TypeParam>({{1, kMv}, {kMv, 2}, {0, 0}, {0.6, 0.8}});
  const auto euclid = Resemblance(X, 6);
  EXPECT_EQ(euclid[0][1], 0.0);
  EXPECT_NEAR(euclid[0][2], 1.0, 1e-12);
  const auto chord = Resemblance(X, 10);
  EXPECT_EQ(chord[0][1], 0.0);
  EXPECT_NEAR(chord[2][3], 1.0, 1e-6);  // a zero row stays zero: distance 1 to a unit row
  EXPECT_NEAR(chord[0][2], 1.0, 1e-6);
  const auto absolute = Resemblance(X, 8);
  EXPECT_EQ(absolute[0][1], 0.0);
  EXPECT_NEAR(absolute[1][3], 1.2, 1e-6);
}

}  // namespace functional_community_resemblance_test
