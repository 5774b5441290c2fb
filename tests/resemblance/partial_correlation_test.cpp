// Partial correlations and the matrix inverse. Reference values: tests/
// reference/resemblance2_partial_correlation.R (partials from the inverse of
// the correlation block in R) and the hand values noted per case.
#include "resemblance/partial_correlation.hpp"

#include <cmath>
#include <map>
#include <string>

#include "common/reference_block.hpp"
#include "fixtures.hpp"

namespace resemblance_partial_correlation_test {

using namespace rtest;

namespace {
template <class T>
OwnedMatrix<T> Correlations() {
  return Matrix<T>({{1.0, 0.6, 0.3, 0.2}, {0.6, 1.0, 0.5, 0.1}, {0.3, 0.5, 1.0, 0.4}, {0.2, 0.1, 0.4, 1.0}});
}
}  // namespace

template <class T>
class PartialTwins : public ::testing::Test {};
TYPED_TEST_SUITE(PartialTwins, FloatAndDouble);

TYPED_TEST(PartialTwins, FirstOrderAndControlsAtPlusOrMinusOne) {
  using T = TypeParam;
  ExpectValue(PartialCorrelation(T(0.5), T(0.5), T(0.5)), 0.25 / 0.75);
  ExpectValue(PartialCorrelation(T(0.6), T(0.3), T(0.5)), 0.5447047794);
  for (T r : {T(1), T(-1)}) {
    EXPECT_EQ(PartialCorrelation(T(0.5), r, T(0.2)), 0);
    EXPECT_EQ(PartialCorrelation(T(0.5), T(0.2), r), 0);
  }
  // Within the tolerance of the float member, outside that of the double one.
  const T near = static_cast<T>(0.9999995);
  if constexpr (sizeof(T) == sizeof(float)) {
    EXPECT_EQ(PartialCorrelation(T(0.5), near, T(0.2)), 0);
    EXPECT_EQ(PartialCorrelation(T(0.5), -near, T(0.2)), 0);
  } else {
    const double expected = (0.5 - 0.9999995 * 0.2) / (std::sqrt(1 - 0.9999995 * 0.9999995) * std::sqrt(1 - 0.04));
    EXPECT_NEAR(PartialCorrelation(0.5, near, 0.2), expected, 1e-6 * std::fabs(expected));
  }
}

TYPED_TEST(PartialTwins, GeneralFormMatchesRAndFailsSoundly) {
  using T = TypeParam;
  auto R = Correlations<T>();
  int one[] = {2}, two[] = {2, 3}, others[] = {1, 2}, same[] = {2, 2}, outside[] = {4};
  EXPECT_NEAR(PartialCorrelation_GeneralProc(4, R.get(), 0, 1, 1, one), 0.5447047794, 1e-7);
  EXPECT_NEAR(PartialCorrelation_GeneralProc(4, R.get(), 0, 1, 2, two), 0.5630628278, 1e-7);
  EXPECT_NEAR(PartialCorrelation_GeneralProc(4, R.get(), 0, 3, 2, others), 0.1924743385, 1e-7);
  EXPECT_NEAR(PartialCorrelation_GeneralProc(4, R.get(), 0, 1, 0, nullptr), 0.6, 1e-7);  // no control
  // Two identical controls: a singular block gives NaN, not infinity.
  EXPECT_TRUE(std::isnan(PartialCorrelation_GeneralProc(4, R.get(), 0, 1, 2, same)));
  EXPECT_TRUE(std::isnan(PartialCorrelation_GeneralProc(4, R.get(), 0, 1, 1, outside)));
  EXPECT_TRUE(std::isnan(PartialCorrelation_GeneralProc(4, R.get(), 0, 4, 1, one)));
}

TYPED_TEST(PartialTwins, InverseMatchesRAndReportsSingularity) {
  using T = TypeParam;
  auto a = Matrix<T>({{4, 2}, {7, 6}});
  auto inv = Filled<T>(2, 2, 42);
  EXPECT_TRUE(MatrixInverse(2, 2, a.get(), inv.get()));
  ExpectMatrix(inv.get(), {{0.6, -0.2}, {-0.7, 0.4}}, 1e-6);
  EXPECT_EQ(a[1][0], 7);  // input kept
  auto R = Correlations<T>();
  auto inv3 = Filled<T>(3, 3, 42);
  EXPECT_TRUE(MatrixInverse(3, 3, R.get(), inv3.get()));
  ExpectMatrix(inv3.get(), {{1.5625, -0.9375, 0}, {-0.9375, 1.8958333333, -0.6666666667}, {0, -0.6666666667, 1.3333333333}},
               1e-6);
  auto singular = Matrix<T>({{1, 1}, {1, 1}});
  auto untouched = Filled<T>(2, 2, 42);
  EXPECT_FALSE(MatrixInverse(2, 2, singular.get(), untouched.get()));
  ExpectMatrix(untouched.get(), {{42, 42}, {42, 42}});
  EXPECT_FALSE(MatrixInverse(2, 3, a.get(), untouched.get()));
}

TEST(Partial, SecondOrderReducesToFirstOrderWithAnUncorrelatedW) {
  EXPECT_FLOAT_EQ(PartialCorrelation2ndOrder(0.6f, 0.3f, 0, 0.5f, 0, 0), PartialCorrelation(0.6f, 0.3f, 0.5f));
  // r(01.23) of the R fixture: x = 0, y = 1, z = 3, w = 2.
  EXPECT_NEAR(PartialCorrelation2ndOrder(0.6f, 0.2f, 0.3f, 0.1f, 0.5f, 0.4f), 0.5630628278, 2e-6);
}

// x lies near z (1 - r(xz) = 4.8e-8) but not within the double tolerance
// (1e-9): z does not explain x, and r(xy.zw) keeps its value (mpmath at 50
// digits: tests/reference/second_order_partial_cut.py); a cut at 1e-6
// would give 0.
TEST(Partial, SecondOrderKeepsAValueBetweenTheDoubleAndTheFloatTolerance) {
  const std::map<std::string, double> ref =
      test_common::ReferenceBlock("second_order_partial_cut.out", "second-order partial, x near z");
  ASSERT_NEAR(ref.at("one_minus_rxz"), 4.8e-8, 1e-9);
  const double rxy = ref.at("rxy"), rxz = ref.at("rxz"), ryz = ref.at("ryz"), rxw = ref.at("rxw"),
               ryw = ref.at("ryw"), rzw = ref.at("rzw");
  EXPECT_NEAR(SecondOrderPartial(rxy, rxz, ryz, rxw, ryw, rzw, true, true), ref.at("rxy.zw"), 1e-7);
  // x and y swapped: r(yx.zw) is the same partial.
  EXPECT_NEAR(SecondOrderPartial(rxy, ryz, rxz, ryw, rxw, rzw, true, true), ref.at("rxy.zw"), 1e-7);
}

}  // namespace resemblance_partial_correlation_test
