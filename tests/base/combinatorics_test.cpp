#include "base/combinatorics.hpp"

#include <gtest/gtest.h>

#include "base/compare.hpp"

#include <climits>
#include <cmath>
#include <cstdlib>

namespace base_combinatorics_test {

// Reference values: tests/reference/base_combinatorics.py (math.comb, math.factorial).
TEST(Binomial, ExactValuesAndOverflow) {
  struct Case {
    int n, k;
    std::int64_t expected;
  };
  const Case cases[] = {{24, 1, 24}, {25, 8, 1081575}, {20, 10, 184756}, {5, 0, 1}, {5, 5, 1},
                        {5, 6, 0},   {5, -1, 0},       {66, 33, 7219428434016265740LL},
                        {62, 31, 465428353255261088LL}, {100, 2, 4950}};
  for (const Case& c : cases) {
    auto v = Binomial(c.n, c.k);
    ASSERT_TRUE(v.has_value()) << c.n << " " << c.k;
    EXPECT_EQ(*v, c.expected) << c.n << " " << c.k;
  }
  EXPECT_FALSE(Binomial(67, 33).has_value());
}

TEST(Factorial, SmallValues) {
  EXPECT_EQ(Factorial(0.0), 1.0);
  EXPECT_EQ(Factorial(1.0), 1.0);
  EXPECT_EQ(Factorial(2.0), 2.0);
  EXPECT_EQ(Factorial(5.0), 120.0);
  EXPECT_EQ(Factorial(5), 120.0L);
  EXPECT_EQ(Factorial(20.0), 2432902008176640000.0);
  EXPECT_EQ(Factorial(5.5), 5.5 * 4 * 3 * 2);  // x times the whole numbers below it
}

TEST(Factorial, OverflowEndsTheProductAndOddInputsStayDefined) {
  EXPECT_TRUE(std::isfinite(Factorial(170.0)));
  EXPECT_TRUE(std::isinf(Factorial(171.0)));
  EXPECT_TRUE(std::isinf(Factorial(35.0f)));
  EXPECT_TRUE(std::isinf(Factorial(1e300)));  // ends at the first overflow, no long loop
  EXPECT_TRUE(std::isinf(Factorial(1e30L)));
  EXPECT_TRUE(std::isnan(Factorial(std::nan(""))));
  EXPECT_EQ(Factorial(-3.0), -3.0);
}

TEST(Comparators, NoOverflowAndDecreasingOrder) {
  int a = INT_MAX, b = INT_MIN;
  EXPECT_GT(compareInt(&a, &b), 0);
  EXPECT_LT(compareInt(&b, &a), 0);
  double v[] = {1, 3, 2};
  std::qsort(v, 3, sizeof(double), compareDoubleDecreasing);
  EXPECT_EQ(v[0], 3);
  EXPECT_EQ(v[1], 2);
  EXPECT_EQ(v[2], 1);
}

}  // namespace base_combinatorics_test
