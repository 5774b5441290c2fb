// Expected arrangements: tests/reference/numeric_algebra.py
// (itertools.combinations, then the complement ascending); counts: math.comb.
#include "numeric/subsets.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/combinatorics.hpp"

namespace numeric_subsets_test {

namespace {

using List = std::vector<int>;

class PermuteArrayTest : public ::testing::Test {
 protected:
  void SetUp() override { PermuteArrayReset(); }
  void TearDown() override { PermuteArrayReset(); }
};

TEST_F(PermuteArrayTest, LexicographicSubsetsThenTheRest) {
  struct Case {
    int n, k;
    std::vector<List> expected;
  };
  const Case cases[] = {
      {4, 2, {{1, 2, 3, 4}, {1, 3, 2, 4}, {1, 4, 2, 3}, {2, 3, 1, 4}, {2, 4, 1, 3}, {3, 4, 1, 2}}},
      {4, 3, {{1, 2, 3, 4}, {1, 2, 4, 3}, {1, 3, 4, 2}, {2, 3, 4, 1}}},
      {5, 2, {{1, 2, 3, 4, 5}, {1, 3, 2, 4, 5}, {1, 4, 2, 3, 5}, {1, 5, 2, 3, 4}, {2, 3, 1, 4, 5},
              {2, 4, 1, 3, 5}, {2, 5, 1, 3, 4}, {3, 4, 1, 2, 5}, {3, 5, 1, 2, 4}, {4, 5, 1, 2, 3}}},
      {4, 0, {{1, 2, 3, 4}}},
      {4, 4, {{1, 2, 3, 4}}},
  };
  for (const Case& c : cases) {
    List a(c.n, 0);
    for (std::size_t s = 0; s < c.expected.size(); ++s) {
      EXPECT_EQ(PermuteArray(c.n, c.k, a.data(), s == 0), static_cast<std::int64_t>(s + 1));
      EXPECT_EQ(a, c.expected[s]) << c.n << " " << c.k << " subset " << s;
      // Idle exactly after the last subset.
      EXPECT_EQ(PermuteArrayIdle(), s + 1 == c.expected.size());
    }
  }
}

// The count is the exact C(24, 1) = 24; a truncated quotient of double
// factorials gives 23 and would stop before {24}.
TEST_F(PermuteArrayTest, AllTwentyFourSingletons) {
  List a(24);
  std::int64_t count = 0;
  for (int s = 0; s < 24; ++s) {
    ASSERT_FALSE(s > 0 && PermuteArrayIdle()) << "idle after " << s;
    count = PermuteArray(24, 1, a.data(), s == 0);
  }
  EXPECT_EQ(count, 24);
  EXPECT_TRUE(PermuteArrayIdle());
  List last = {24};
  for (int i = 1; i <= 23; ++i) last.push_back(i);
  EXPECT_EQ(a, last);
  // C(24, 23) likewise: 24 subsets, the last leaving out 1.
  for (int s = 0; s < 24; ++s) count = PermuteArray(24, 23, a.data(), s == 0);
  EXPECT_EQ(count, 24);
  EXPECT_TRUE(PermuteArrayIdle());
  EXPECT_EQ(a[0], 2);
  EXPECT_EQ(a[23], 1);
}

TEST_F(PermuteArrayTest, EveryCallAfterTheStartIsANewSubset) {
  for (int k = 0; k <= 10; ++k) {
    const std::int64_t total = *Binomial(10, k);
    List a(10), previous;
    for (std::int64_t s = 0; s < total; ++s) {
      ASSERT_EQ(PermuteArray(10, k, a.data(), s == 0), s + 1);
      List chosen(a.begin(), a.begin() + k), rest(a.begin() + k, a.end());
      EXPECT_TRUE(std::is_sorted(chosen.begin(), chosen.end()));
      EXPECT_TRUE(std::is_sorted(rest.begin(), rest.end()));
      if (s > 0) {
        EXPECT_LT(previous, chosen);  // strictly increasing
      }
      previous = chosen;
    }
    EXPECT_TRUE(PermuteArrayIdle()) << k;
  }
}

TEST_F(PermuteArrayTest, StartsRestartsAndRefusals) {
  List a(5, 0);
  // Start false while idle: nothing written, 0.
  EXPECT_EQ(PermuteArray(5, 2, a.data(), false), 0);
  EXPECT_EQ(a, List(5, 0));
  // Restart mid-way: back to the first subset.
  PermuteArray(5, 2, a.data(), true);
  PermuteArray(5, 2, a.data(), false);
  PermuteArray(5, 2, a.data(), false);
  EXPECT_EQ(PermuteArray(5, 3, a.data(), true), 1);
  EXPECT_EQ(a, (List{1, 2, 3, 4, 5}));
  EXPECT_EQ(PermuteArray(5, 3, a.data(), false), 2);
  EXPECT_EQ(a, (List{1, 2, 4, 3, 5}));
  // Past the last subset: idle again, 0, nothing written.
  PermuteArray(2, 1, a.data(), true);
  EXPECT_EQ(PermuteArray(2, 1, a.data(), false), 2);
  List after = a;
  EXPECT_EQ(PermuteArray(2, 1, a.data(), false), 0);
  EXPECT_EQ(a, after);
  // k out of range, or a count beyond int64 (C(67, 33)): stays idle, 0; a
  // start also drops the enumeration under way.
  List big(67, -1);
  PermuteArray(5, 2, a.data(), true);
  for (auto [n, k] : {std::pair{5, -1}, std::pair{5, 6}, std::pair{67, 33}, std::pair{-1, 0}}) {
    EXPECT_EQ(PermuteArray(n, k, big.data(), true), 0) << n << " " << k;
    EXPECT_TRUE(PermuteArrayIdle());
    EXPECT_EQ(big[0], -1);
  }
  // C(66, 33) = 7219428434016265740 fits: the enumeration starts.
  EXPECT_EQ(PermuteArray(66, 33, big.data(), true), 1);
  EXPECT_FALSE(PermuteArrayIdle());
  EXPECT_EQ(big[32], 33);
  EXPECT_EQ(big[33], 34);
  EXPECT_EQ(PermuteArray(66, 33, big.data(), false), 2);
  EXPECT_EQ(big[32], 34);
  EXPECT_EQ(big[33], 33);
  PermuteArrayReset();
  EXPECT_TRUE(PermuteArrayIdle());
}

}  // namespace

}  // namespace numeric_subsets_test
