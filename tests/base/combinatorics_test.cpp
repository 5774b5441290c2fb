/*
 * These tests check the counting routines against exact references. Binomial gives no value when
 * the result would pass int64: C(66,33) fits and C(67,33) does not. Factorial multiplies down and
 * stops at infinity. The comparators are covered too. The capped counts PermutationsWithinGroups
 * and DistinctDraws are compared with enumerated values. GroupArrangements and PooledDraws are
 * each walked from Reset through Next until false, and every list is checked against brute force.
 */
#include "base/combinatorics.hpp"

#include <gtest/gtest.h>

#include "base/compare.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <set>
#include <vector>

namespace base_combinatorics_test {

// Reference values: tests/reference/base_combinatorics.py (math.comb, math.factorial).
TEST(Binomial, ExactValuesAndOverflow) {
  struct Case {
    int n, k;
    std::int64_t expected;
  };
  // A k outside 0 to n, as in (5,6) or (5,-1), gives the value 0 rather than no value.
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
  // A negative argument comes back unchanged.
  EXPECT_EQ(Factorial(-3.0), -3.0);
}

TEST(Comparators, NoOverflowAndDecreasingOrder) {
  int a = INT_MAX, b = INT_MIN;
  // INT_MAX against INT_MIN would overflow a plain subtraction, yet the comparator must still
  // order them.
  EXPECT_GT(compareInt(&a, &b), 0);
  EXPECT_LT(compareInt(&b, &a), 0);
  double v[] = {1, 3, 2};
  std::qsort(v, 3, sizeof(double), compareDoubleDecreasing);
  EXPECT_EQ(v[0], 3);
  EXPECT_EQ(v[1], 2);
  EXPECT_EQ(v[2], 1);
}

// Reference values: tests/reference/arrangement_counts.py (every permutation
// or ordered draw enumerated, and the factorial product or the exponential
// generating function in exact fractions). Counts at or above the cap give the
// cap.
TEST(ArrangementCounts, PermutationsWithinGroupsAndDistinctDraws) {
  constexpr std::uint64_t kBig = std::numeric_limits<std::uint64_t>::max();
  struct Groups {
    std::vector<int> sizes;
    std::uint64_t cap, expected;
  };
  // The count is the product of the group factorials: {3,3} gives 6·6 = 36 and {4,3,2} gives
  // 24·6·2 = 288. An empty group counts 1. The result stops at the cap: cap 99 gives 99, and
  // 21!·21! passes uint64, so it gives kBig.
  const Groups groups[] = {
      {{}, kBig, 1},          {{1, 1, 1}, kBig, 1},    {{2, 1, 1}, kBig, 2},
      {{3, 3}, kBig, 36},     {{4, 3, 2}, kBig, 288},  {{0, 2}, kBig, 2},
      {{4, 3, 2}, 288, 288},  {{4, 3, 2}, 289, 288},   {{4, 3, 2}, 99, 99},
      {{20}, kBig, 2432902008176640000ULL},           {{12, 13}, kBig, 2982752926433280000ULL},
      {{21, 21}, kBig, kBig}, {{1000000}, 999, 999},   {{2}, 0, 1},
  };
  for (const Groups& c : groups) {
    SCOPED_TRACE(::testing::PrintToString(c.sizes) + " cap " + std::to_string(c.cap));
    EXPECT_EQ(PermutationsWithinGroups(c.sizes, c.cap), c.expected);
  }
  struct Draws {
    int length;
    std::vector<int> copies;
    std::uint64_t cap, expected;
  };
  // This counts sequences of the given length that use class k at most copies[k] times. {2,1} of
  // length 2 gives AA, AB and BA, which is 3. For {2,2,1} of length 3: 27 sequences, minus AAA and
  // BBB, minus the 7 with two or more C, leaves 18. A negative copy count acts as 0.
  const Draws draws[] = {
      {0, {}, kBig, 1},          {1, {}, kBig, 0},           {2, {1}, kBig, 0},
      {2, {3}, kBig, 1},         {2, {1, 1}, kBig, 2},       {3, {1, 1, 1}, kBig, 6},
      {2, {2, 1}, kBig, 3},      {3, {2, 1}, kBig, 3},       {2, {2, 2}, kBig, 4},
      {3, {2, 2, 1}, kBig, 18},  {4, {3, 1, 2}, kBig, 38},   {5, {2, 2, 2, 2}, kBig, 600},
      {3, {0, 2, 1}, kBig, 3},   {1, {5}, kBig, 1},          {5, {2, 2, 2, 2}, 600, 600},
      {5, {2, 2, 2, 2}, 599, 599}, {30, {30, 30}, kBig, 1073741824ULL},
      {30, {30, 30}, 1000, 1000}, {60, {60, 60, 60}, kBig, kBig},
      {20, std::vector<int>(20, 1), kBig, 2432902008176640000ULL},
      {40, std::vector<int>(25, 2), kBig, kBig},      {3, {-1, 2, 1}, kBig, 3},
  };
  for (const Draws& c : draws) {
    SCOPED_TRACE(std::to_string(c.length) + " of " + ::testing::PrintToString(c.copies) + " cap " +
                 std::to_string(c.cap));
    EXPECT_EQ(DistinctDraws(c.length, c.copies, c.cap), c.expected);
  }
}

// Every distinct arrangement within groups, objects of one class told apart
// not, enumerated once from the identity: the count is the product of the
// groups' multinomials (by hand: 4!/(2! 1! 1!) = 12, 3!/2! = 3, ...); each
// list keeps every object in its group, no two lists give the same classes
// at every position, and after the last one Next returns false with the
// identity back.
TEST(ArrangementCounts, GroupArrangementsEnumerateEachDistinctListOnce) {
  struct Case {
    const char* name;
    std::vector<int> group, cls;  // empty: null
    std::uint64_t expected;
  };
  const Case cases[] = {
      {"one group of 4", {}, {}, 24},
      {"two groups", {0, 1, 0, 1, 0}, {}, 12},
      {"labels in any order", {7, 3, 7, 3, 3}, {}, 12},
      {"a pair of one class", {0, 0, 0, 0}, {5, 9, 9, 2}, 12},
      {"classes in groups", {0, 1, 0, 1, 0, 1}, {0, 1, 0, 1, 4, 5}, 9},
      {"every object alone", {0, 1, 2}, {}, 1},
      {"one class only", {0, 0, 0}, {1, 1, 1}, 1},
      {"no objects", {}, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // When both vectors are empty, the "one group of 4" case uses 4 objects.
    const int n = std::string(c.name) == "no objects" ? 0
                  : !c.group.empty()                 ? static_cast<int>(c.group.size())
                  : !c.cls.empty()                   ? static_cast<int>(c.cls.size())
                                                     : 4;
    // An empty vector becomes null. With null groups all objects share one group, and with null
    // classes each object is its own class, as the loop's cls ? cls[from] : from assumes.
    const int* group = c.group.empty() ? nullptr : c.group.data();
    const int* cls = c.cls.empty() ? nullptr : c.cls.data();
    GroupArrangements a(n, group, cls);
    // Count stops at its cap. A cap of 1000 is above every expected count, so it gives the exact
    // count; a cap one below the count gives the cap.
    EXPECT_EQ(a.Count(1000), c.expected);
    EXPECT_EQ(a.Count(c.expected), c.expected);
    if (c.expected > 1) {
      EXPECT_EQ(a.Count(c.expected - 1), c.expected - 1);
    }
    // The extra slot stays -1 in both vectors, so the comparison also catches a Reset that writes
    // past n entries.
    std::vector<int> list(static_cast<std::size_t>(n) + 1, -1), identity(static_cast<std::size_t>(n) + 1, -1);
    for (int k = 0; k < n; ++k) identity[static_cast<std::size_t>(k)] = k + 1;
    a.Reset(list.data());
    EXPECT_EQ(list, identity);
    std::set<std::vector<int>> seen;
    std::uint64_t taken = 0;
    bool more = true;
    // The limit of 1000 ends the loop even if Next never returns false.
    while (more && taken < 1000) {
      ++taken;
      std::vector<int> classes, used(static_cast<std::size_t>(n), 0);
      for (int k = 0; k < n; ++k) {
        // Each entry is the 1-based index of the object placed at k, and it must come from k's own
        // group.
        const int from = list[static_cast<std::size_t>(k)] - 1;
        ASSERT_GE(from, 0);
        ASSERT_LT(from, n);
        ++used[static_cast<std::size_t>(from)];
        if (group) {
          EXPECT_EQ(group[from], group[k]);
        }
        classes.push_back(cls ? cls[from] : from);
      }
      for (int u : used) EXPECT_EQ(u, 1);  // a permutation
      // A failed insert would mean the same class list came out twice. In "classes in groups",
      // each group of three holds a pair of one class, giving 3!/2! = 3 per group and 9 in all.
      EXPECT_TRUE(seen.insert(classes).second);
      more = a.Next(list.data());
    }
    EXPECT_EQ(taken, c.expected);
    EXPECT_EQ(list, identity);
  }
}

// Every ordered draw of pool items (copies told apart) by the takers, tallied
// by the list of classes it gives: the distinct lists and how many draws give
// each.
std::map<std::vector<int>, long> TallyPooledDraws(int n, const std::vector<int>& group, const std::vector<int>& cls,
                                                  const std::vector<int>& copies, const std::vector<int>& takes) {
  // The pool repeats each object once per copy. A copy count of 0 or less adds nothing.
  std::vector<int> pool;  // the objects of the copies
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < copies[static_cast<std::size_t>(k)]; ++j) pool.push_back(k);
  std::vector<int> takers;
  for (int k = 0; k < n; ++k)
    if (takes[static_cast<std::size_t>(k)]) takers.push_back(k);
  std::map<std::vector<int>, long> tally;
  std::vector<char> taken(pool.size(), 0);
  std::vector<int> list(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) list[static_cast<std::size_t>(k)] = -1 - k;  // kept in place
  // The recursion gives each taker, in turn, every unused pool item of its own group, then undoes
  // the choice. Each complete pass adds one draw to the tally of the class list it produced.
  std::function<void(std::size_t)> step = [&](std::size_t t) {
    if (t == takers.size()) {
      ++tally[list];
      return;
    }
    const int k = takers[t];
    for (std::size_t i = 0; i < pool.size(); ++i) {
      const int from = pool[i];
      if (taken[i] || group[static_cast<std::size_t>(from)] != group[static_cast<std::size_t>(k)]) continue;
      taken[i] = 1;
      list[static_cast<std::size_t>(k)] = cls[static_cast<std::size_t>(from)];
      step(t + 1);
      taken[i] = 0;
    }
  };
  step(0);
  return tally;
}

TEST(ArrangementCounts, PooledDrawsEnumerateEachListOnceWithTheDrawsGivingIt) {
  struct Case {
    const char* name;
    std::vector<int> group, cls, copies, takes;
  };
  const Case cases[] = {
      {"3 and 1 copies, two takers", {0, 0}, {0, 1}, {3, 1}, {1, 1}},
      {"takers without copies", {0, 0, 0, 0}, {0, 1, 2, 3}, {2, 0, 3, 1}, {1, 1, 1, 1}},
      {"two groups, some keep their place", {0, 1, 0, 1, 0}, {0, 1, 2, 3, 4}, {2, 1, 0, 3, 1}, {1, 1, 0, 1, 1}},
      {"a class of two objects", {0, 0, 0, 0}, {0, 1, 1, 3}, {1, 2, 1, 2}, {1, 1, 1, 0}},
      {"labels in any order", {7, 3, 7, 3}, {9, 4, 9, 1}, {2, 2, 1, 1}, {1, 1, 1, 1}},
      {"one class only", {0, 0, 0}, {5, 5, 5}, {1, 2, 1}, {1, 1, 1}},
      {"no taker", {0, 0}, {0, 1}, {1, 1}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = static_cast<int>(c.group.size());
    const auto tally = TallyPooledDraws(n, c.group, c.cls, c.copies, c.takes);
    long total = 0, fewest = std::numeric_limits<long>::max();
    for (const auto& [list, draws] : tally) {
      total += draws;
      fewest = std::min(fewest, draws);
    }
    // PooledDraws must match the brute force: Count is the number of distinct lists, Draws the
    // total number of draws, and Smallest the fewest draws for any one list over that total. For
    // "3 and 1 copies, two takers", the lists (0,0), (0,1) and (1,0) take 6, 3 and 3 of 12 draws,
    // so Smallest is 3/12.
    PooledDraws d(n, c.group.data(), c.cls.data(), c.copies.data(), c.takes.data());
    const std::uint64_t lists = tally.size();
    EXPECT_EQ(d.Count(1000), lists);
    if (lists > 1) {
      EXPECT_EQ(d.Count(lists - 1), lists - 1);
    }
    EXPECT_EQ(d.Draws(), static_cast<long double>(total));
    EXPECT_DOUBLE_EQ(d.Smallest(), static_cast<double>(fewest) / static_cast<double>(total));
    std::vector<int> list(static_cast<std::size_t>(n), 0), first;
    d.Reset(list.data());
    first = list;
    std::set<std::vector<int>> seen;
    std::uint64_t taken = 0;
    bool more = true;
    while (more && taken < 1000) {
      ++taken;
      std::vector<int> classes(static_cast<std::size_t>(n));
      for (int k = 0; k < n; ++k) {
        // Entries are 1-based source objects. A non-taker must hold its own index.
        const int from = list[static_cast<std::size_t>(k)] - 1;
        ASSERT_GE(from, 0);
        ASSERT_LT(from, n);
        classes[static_cast<std::size_t>(k)] = c.takes[static_cast<std::size_t>(k)] ? c.cls[static_cast<std::size_t>(from)] : -1 - k;
        if (!c.takes[static_cast<std::size_t>(k)]) {
          EXPECT_EQ(from, k);
        }
      }
      EXPECT_TRUE(seen.insert(classes).second);
      const auto found = tally.find(classes);
      ASSERT_NE(found, tally.end());
      // During the walk, Weight is the number of draws giving the current list.
      EXPECT_EQ(d.Weight(), static_cast<long double>(found->second));
      more = d.Next(list.data());
    }
    EXPECT_EQ(taken, lists);
    // After the final Next the list is back to the one Reset gave.
    EXPECT_EQ(list, first);
  }
  // A pool smaller than its takers gives no list.
  const int group[] = {0, 0, 0}, copies[] = {1, 0, 0}, takes[] = {1, 1, 1};
  // One copy cannot fill three takers, so there is no list and Count is 0.
  EXPECT_EQ(PooledDraws(3, group, nullptr, copies, takes).Count(10), 0u);
}

}  // namespace base_combinatorics_test
