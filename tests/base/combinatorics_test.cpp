#include "base/combinatorics.hpp"

#include <gtest/gtest.h>

#include "base/compare.hpp"

#include <climits>
#include <cstdlib>

// Reference values: Python math.comb and R choose.
TEST(Binomial, ExactValuesAndOverflow) {
  struct Case {
    int n, k;
    std::int64_t expected;
  };
  const Case cases[] = {{24, 1, 24}, {25, 8, 1081575}, {20, 10, 184756}, {5, 0, 1}, {5, 5, 1},
                        {5, 6, 0},   {5, -1, 0},       {66, 33, 7219428434016265740LL}};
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
