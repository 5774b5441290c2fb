/*
 * Checks the numeric helpers in float and in double form: rounding to decimal places and to
 * significant digits, single-precision ULP comparison, strict tolerance, tie rules of Fmax and
 * Fmin, checked truncation to int and counting of distinct integer codes. Each typed test runs
 * once per type, with its own expected value where the two types round apart.
 */
#include "base/rounding.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "base/states.hpp"

namespace base_rounding_test {

namespace {

template <class T>
class RoundingTwins : public testing::Test {};
using Reals = testing::Types<float, double>;
TYPED_TEST_SUITE(RoundingTwins, Reals);

// Reference values: tests/reference/base_rounding.py (Python floats for the
// double form, numpy float32 for the float form).
struct RoundCase {
  double x;
  int d;
  double asDouble;
  float asFloat;
};
// Halves go up: -2.5 + 0.5 = -2, floored, gives -2.0. The double 1.005 lies just below 1.005 and
// gives 1.0, while the float form gives 1.01. With d = -1 the value rounds to tens.
const RoundCase kRoundCases[] = {
    {2.345, 2, 2.35, 2.35f},  {-2.5, 0, -2.0, -2.0f},    {0.5, 0, 1.0, 1.0f},
    {1.005, 2, 1.0, 1.01f},   {123.456, -1, 120.0, 120.0f}, {-0.049, 1, 0.0, 0.0f},
};

TYPED_TEST(RoundingTwins, RoundAddsAHalfAndFloors) {
  using T = TypeParam;
  for (const RoundCase& c : kRoundCases) {
    const T expected = std::is_same_v<T, float> ? static_cast<T>(c.asFloat) : static_cast<T>(c.asDouble);
    EXPECT_EQ(Round(static_cast<T>(c.x), c.d), expected) << c.x << " to " << c.d;
  }
}

TYPED_TEST(RoundingTwins, RoundLeavesWhatItCannotScale) {
  using T = TypeParam;
  const T inf = std::numeric_limits<T>::infinity();
  // 10^400 is out of range in both types, so x comes back unchanged; at -400 the result is 0.
  // Infinity and NaN pass through.
  EXPECT_EQ(Round(static_cast<T>(1.5), 400), static_cast<T>(1.5));
  EXPECT_EQ(Round(static_cast<T>(1.5), -400), static_cast<T>(0));
  EXPECT_EQ(Round(inf, 2), inf);
  EXPECT_TRUE(std::isnan(Round(std::numeric_limits<T>::quiet_NaN(), 2)));
}

// 0.15 is 0.1499999... as a double but 0.150000006 as a float, so the forms part.
struct RoundDigitCase {
  double x;
  int d;
  double asDouble;
  float asFloat;
};
// -999 to two digits carries to -1000; zero digits act as one, so 2/3 gives 0.7.
const RoundDigitCase kRoundDigitCases[] = {
    {0.012345, 3, 0.0123, 0.0123f}, {0.15, 1, 0.1, 0.2f},         {123456.0, 2, 120000.0, 120000.0f},
    {-999.0, 2, -1000.0, -1000.0f}, {2.0 / 3.0, 0, 0.7, 0.7f},
};

TYPED_TEST(RoundingTwins, RoundDigitKeepsSignificantDigitsAsPrintfDoes) {
  using T = TypeParam;
  for (const RoundDigitCase& c : kRoundDigitCases) {
    const T expected = std::is_same_v<T, float> ? static_cast<T>(c.asFloat) : static_cast<T>(c.asDouble);
    EXPECT_EQ(RoundDigit(static_cast<T>(c.x), c.d), expected) << c.x << " to " << c.d;
  }
  const T third = static_cast<T>(1.0 / 3.0);
  // The digit count is capped at 17, enough to hold either type exactly.
  EXPECT_EQ(RoundDigit(third, 2147483647), third);  // cut to 17 digits: exact
}

// Units in the last place between float32 patterns (numpy view as int32).
struct UlpCase {
  double a, b;
  long long apart;
};
// 1e-45 and -1e-45 both become the smallest float subnormal, two steps apart across zero. The
// largest float is one step below infinity, and -inf to inf is 2 x 0x7F800000 = 4278190080 steps.
const UlpCase kUlpCases[] = {
    {1.0, 1.0 + 0x1p-23, 1},
    {1.0, 1.0 + 0x1p-22, 2},
    {0.0, -0.0, 0},
    {-1.0, -1.0 - 0x1p-23, 1},
    {1e-45, -1e-45, 2},
    {3.4028234663852886e38, std::numeric_limits<double>::infinity(), 1},
    {-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(), 4278190080LL},
};

TYPED_TEST(RoundingTwins, UlpComparisonCountsSinglePrecisionSteps) {
  using T = TypeParam;
  for (const UlpCase& c : kUlpCases) {
    const T a = static_cast<T>(c.a), b = static_cast<T>(c.b);
    EXPECT_EQ(AlmostEqual2sComplement(a, b, 1), c.apart <= 1) << c.a << " " << c.b;
    EXPECT_EQ(AlmostEqual2sComplement(b, a, 2), c.apart <= 2) << c.a << " " << c.b;
    // With the fourth argument true, a value and its negation count as equal in every case here,
    // infinities included.
    EXPECT_EQ(AlmostEqual2sComplement(-a, a, 1, true), true);
  }
}

TEST(UlpComparison, TheDoubleFormComparesAsFloats) {
  // 1 + 1e-12 becomes 1.0f, so the two are equal; 1e-6 is about eight float steps of 2^-23 above
  // 1.0, beyond the limit of one.
  EXPECT_TRUE(AlmostEqual2sComplement(1.0, 1.0 + 1e-12, 1));
  EXPECT_FALSE(AlmostEqual2sComplement(1.0, 1.0 + 1e-6, 1));
}

TEST(UlpComparisonDeathTest, MaxUlpsOutsideItsRangeStopsTheProcess) {
  EXPECT_DEATH(AlmostEqual2sComplement(1.0, 1.0, 0), "maxUlps > 0 && maxUlps < 4 \\* 1024 \\* 1024");
  EXPECT_DEATH(AlmostEqual2sComplement(1.0f, 1.0f, 4 * 1024 * 1024), "maxUlps");
}

TEST(UlpComparison, IsLargerThanOrEqual) {
  // With true, -3 passes against 2, and with false it does not. One float step below still counts
  // as larger or equal; two steps do not.
  EXPECT_TRUE(IsLargerThanOrEqual(-3, 2, 1, true));
  EXPECT_FALSE(IsLargerThanOrEqual(-3, 2, 1, false));
  EXPECT_TRUE(IsLargerThanOrEqual(1.0, 1.0 + 0x1p-23, 1, false));
  EXPECT_FALSE(IsLargerThanOrEqual(1.0, 1.0 + 0x1p-22, 1, false));
}

TYPED_TEST(RoundingTwins, ToleranceIsStrict) {
  using T = TypeParam;
  // The difference must be below the tolerance. 1.5 - 1.0 equals 0.5 and fails, and 1.1 - 1.0
  // lands just above 0.1 in both types.
  EXPECT_FALSE(AlmostEqual_Tolerance(T(1.0), T(1.1), T(0.1)));
  EXPECT_TRUE(AlmostEqual_Tolerance(T(1.0), T(1.05), T(0.1)));
  EXPECT_FALSE(AlmostEqual_Tolerance(T(1.0), T(1.5), T(0.5)));
}

TEST(MaxMin, ReturnTheSecondOnTies) {
  EXPECT_EQ(Fmax(2, 3), 3);
  EXPECT_EQ(Fmin(2.5, -1.0), -1.0);
  EXPECT_TRUE(std::signbit(Fmax(0.0, -0.0)));  // not a > b: b
  EXPECT_FALSE(std::signbit(Fmin(-0.0, 0.0)));
}

TEST(TruncToInt, EmptyOutsideInt) {
  EXPECT_EQ(TruncToInt(-7.9), -7);
  EXPECT_EQ(TruncToInt(2147483647.5), 2147483647);
  EXPECT_FALSE(TruncToInt(2147483648.0));
  EXPECT_FALSE(TruncToInt(std::nan("")));
}

// ---- distinct states -------------------------------------------------------------

TYPED_TEST(RoundingTwins, CountStatesListsEveryCodeCounted) {
  using T = TypeParam;
  struct Case {
    std::vector<double> values;
    std::vector<int> states;
  };
  // -999 and NaN are skipped, values are truncated (2.7 and 2.1 both give 2), and values outside
  // int are dropped. Codes come out in ascending order, not in order of appearance.
  const Case cases[] = {
      {{1, 3, 3, -999}, {1, 3}},
      {{0, 2, 0, 2.9}, {0, 2}},
      {{-999, -999}, {}},
      {{}, {}},
      {{-5, 1e9, 2.7, 2.1, std::nan(""), 1e12, -1e12}, {-5, 2, 1000000000}},
  };
  for (const Case& c : cases) {
    std::vector<T> v(c.values.begin(), c.values.end());
    std::vector<int> states(v.size() + 1, -1);
    const int n = static_cast<int>(v.size());
    EXPECT_EQ(CountStates(n, v.data()), static_cast<int>(c.states.size()));
    ASSERT_EQ(CountStates(n, v.data(), states.data()), static_cast<int>(c.states.size()));
    for (std::size_t i = 0; i < c.states.size(); ++i) EXPECT_EQ(states[i], c.states[i]);
    EXPECT_EQ(states[c.states.size()], -1);  // nothing written past the count
  }
}

}  // namespace

}  // namespace base_rounding_test
