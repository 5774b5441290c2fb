// Reference mid-ranks: tests/reference/numeric2_ranks.py (scipy rankdata).
#include "numeric/sorting.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "one_based_fixtures.hpp"

namespace numeric_sorting_test {

namespace {
// Empty typed fixture: every TYPED_TEST below runs once for each type listed in RealTypes.
template <class T>
class Sorting : public ::testing::Test {};
TYPED_TEST_SUITE(Sorting, RealTypes);

// 1-based copy of values (element 0 a sentinel).
template <class T>
std::vector<T> OneBasedVector(const std::vector<double>& values, T sentinel = static_cast<T>(-12345)) {
  // Slot 0 holds the sentinel and the values land at 1..n, so a test can check afterwards that the
  // 1-based routines never wrote below index 1.
  std::vector<T> v(values.size() + 1, sentinel);
  for (std::size_t i = 0; i < values.size(); ++i) v[i + 1] = static_cast<T>(values[i]);
  return v;
}

// The rank transformation of the callers: carry positions, sort, rank (crank),
// put the ranks back through the positions.
TYPED_TEST(Sorting, SortAndRankGiveMidRanksAndTheTieCorrection) {
  using T = TypeParam;
  // One case holds the input, the expected mid-rank of each element in input order, and the
  // expected tie sum from crank.
  struct Case {
    std::vector<double> x, ranks;
    double s;
  };
  // Each expected s is the sum of t^3 - t over tie groups of size t. In {1, 1, 2, 2, 2, 9} the
  // pair gives 6 and the triple gives 24, so s is 30. A tie's rank is the mean of the sorted
  // positions it spans, so the three 2s at positions 3..5 each get 4.
  const Case cases[] = {
      {{1, 2, 2, 3}, {1, 2.5, 2.5, 4}, 6},
      {{5, 5, 5}, {2, 2, 2}, 24},
      {{7, 7}, {1.5, 1.5}, 6},
      {{4}, {1}, 0},
      {{1, 1, 2, 2, 2, 9}, {1.5, 1.5, 4, 4, 4, 6}, 30},
      // scipy rankdata
      {{3, 1, 2, 2, 5}, {4, 1, 2.5, 2.5, 5}, 6},
      {{4, 7, 1, 4, 9, 2, 7, 4, 0.5, 12, 3, 7, 1, -2, 4, 8, 6, 6, 10, 11},
       {8.5, 14, 3.5, 8.5, 17, 5, 14, 8.5, 2, 20, 6, 14, 3.5, 1, 8.5, 16, 11.5, 11.5, 18, 19},
       96},
      {{5, 5, 5, 5, 5, 5, 5, 5, 5}, {5, 5, 5, 5, 5, 5, 5, 5, 5}, 720},
  };
  for (const Case& c : cases) {
    const unsigned long n = c.x.size();
    auto w = OneBasedVector<T>(c.x);
    // position carries each element's original 1-based index as a companion through the sort. Slot
    // 0 gets the sentinel too.
    std::vector<T> position(n + 1, static_cast<T>(-12345));
    for (unsigned long i = 1; i <= n; ++i) position[i] = static_cast<T>(i);
    // sort2 orders w ascending and applies every swap to position as well, so position[i]
    // afterwards names the input slot that w[i] came from.
    sort2(n, w.data(), position.data());
    EXPECT_TRUE(std::is_sorted(w.begin() + 1, w.end()));
    // Starting s at -1 shows that crank really writes it, including the 0 of the tie-free case
    // {4}.
    T s = -1;
    crank(n, w.data(), &s);
    EXPECT_EQ(s, static_cast<T>(c.s));
    std::vector<double> ranks(n);
    // Scatters the ranks, which crank wrote over the sorted values, back to input order. The index
    // is stored as T, so it is cast back and shifted down by one.
    for (unsigned long i = 1; i <= n; ++i) ranks[static_cast<std::size_t>(position[i]) - 1] = w[i];
    // Exact comparison is sound because every expected rank is a whole or half number, which is
    // exact in float as well.
    EXPECT_EQ(ranks, c.ranks);
    EXPECT_EQ(w[0], static_cast<T>(-12345));
    EXPECT_EQ(position[0], static_cast<T>(-12345));
  }
  T s = -1;
  // With n = 0 crank is handed a null array and must still report a tie sum of 0.
  crank(0, static_cast<T*>(nullptr), &s);
  EXPECT_EQ(s, 0);
}

// Runs with input already ascending and with input descending. brr = -arr lets the loop check that
// each companion travelled with its value. In the descending run arr[i] = n - i spans 999..0, so
// the sorted arr[i] is i - 1.
TYPED_TEST(Sorting, LongOrderedInputsComeOutAscendingWithTheirCompanions) {
  using T = TypeParam;
  const unsigned long n = 1000;
  for (bool descending : {false, true}) {
    std::vector<T> arr(n + 1), brr(n + 1);
    for (unsigned long i = 1; i <= n; ++i) {
      arr[i] = static_cast<T>(descending ? n - i : i);
      brr[i] = -arr[i];
    }
    sort2(n, arr.data(), brr.data());
    for (unsigned long i = 1; i <= n; ++i) {
      EXPECT_EQ(arr[i], static_cast<T>(descending ? i - 1 : i));
      EXPECT_EQ(brr[i], -arr[i]);
    }
  }
}

// The three 1s started at positions 2, 4 and 6 and must come out with companions 2, 4, 6 in that
// order. Equal keys therefore keep their input order here.
TYPED_TEST(Sorting, ShortRangesAreStableInsertion) {
  using T = TypeParam;
  auto arr = OneBasedVector<T>({2, 1, 2, 1, 3, 1, 2});
  auto brr = OneBasedVector<T>({1, 2, 3, 4, 5, 6, 7});
  sort2(7, arr.data(), brr.data());
  EXPECT_EQ(std::vector<T>(arr.begin() + 1, arr.end()), (std::vector<T>{1, 1, 1, 2, 2, 2, 3}));
  EXPECT_EQ(std::vector<T>(brr.begin() + 1, brr.end()), (std::vector<T>{2, 4, 6, 1, 3, 7, 5}));
}

// With n of 0 or 1 nothing may move. Slot 0 is outside the 1-based range anyway, and one element
// is already sorted.
TYPED_TEST(Sorting, FewerThanTwoElementsAreLeftAlone) {
  using T = TypeParam;
  T arr[2] = {9, 4}, brr[2] = {8, 3};
  sort2(1, arr, brr);
  sort2(0, arr, brr);
  EXPECT_EQ(arr[0], 9);
  EXPECT_EQ(arr[1], 4);
  EXPECT_EQ(brr[1], 3);
}

// Not-a-number values compare false both ways; the sort must stay inside the
// array and keep every value-companion pair together.
TYPED_TEST(Sorting, NotANumberValuesDoNotBreakTheSort) {
  using T = TypeParam;
  const T nan = std::numeric_limits<T>::quiet_NaN();
  const unsigned long n = 200;
  std::vector<T> arr(n + 1), brr(n + 1);
  for (unsigned long i = 1; i <= n; ++i) {
    arr[i] = i % 3 == 0 ? nan : static_cast<T>((i * 37) % 101);
    brr[i] = static_cast<T>(i);
  }
  // The copy is indexed by original position, which the companions in brr carry, so each sorted
  // value can be traced back to its source.
  const std::vector<T> before = arr;
  sort2(n, arr.data(), brr.data());
  // seen shows that the companions form a permutation of 1..n, so no pair was lost or duplicated.
  std::vector<bool> seen(n + 1, false);
  for (unsigned long i = 1; i <= n; ++i) {
    const auto origin = static_cast<unsigned long>(brr[i]);
    ASSERT_GE(origin, 1u);
    ASSERT_LE(origin, n);
    EXPECT_FALSE(seen[origin]);
    seen[origin] = true;
    // NaN never compares equal to itself, so a NaN slot is checked with isnan instead of
    // EXPECT_EQ.
    if (std::isnan(before[origin]))
      EXPECT_TRUE(std::isnan(arr[i]));
    else
      EXPECT_EQ(arr[i], before[origin]);
  }
}

// This is the int overload. arr[0] = 0 lies outside 1..10 and must stay put. Because brr[0] is the
// only companion equal to 0, a non-zero brr across 1..10 shows that slot 0 never moved in.
TEST(Sorting, IntForm) {
  std::vector<int> arr = {0, 5, -3, 9, 0, 12, 7, 7, 1, -8, 4};
  std::vector<int> brr = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  sort2(10, arr.data(), brr.data());
  EXPECT_EQ(arr, (std::vector<int>{0, -8, -3, 0, 1, 4, 5, 7, 7, 9, 12}));
  for (int i = 1; i <= 10; ++i) EXPECT_NE(brr[i], 0);
}

// indexx writes indx[1..n] so that arr[indx[1]], arr[indx[2]], ... ascend, and it leaves arr
// alone. For arr[1..3] = {3, 1, 2} the smallest value is at 2, then 3, then 1.
TEST(Indexx, IndexTableLeavesTheValuesAlone) {
  float arr[4] = {-1, 3, 1, 2};
  unsigned long indx[4] = {99, 0, 0, 0};
  indexx(3, arr, indx);
  EXPECT_EQ(indx[0], 99u);
  EXPECT_EQ(indx[1], 2u);
  EXPECT_EQ(indx[2], 3u);
  EXPECT_EQ(indx[3], 1u);
  EXPECT_EQ(arr[1], 3.0f);
  indexx(1, arr, indx);
  EXPECT_EQ(indx[1], 1u);

  const unsigned long n = 500;
  std::vector<float> big(n + 1);
  std::vector<unsigned long> table(n + 1);
  // (i * 7919) % 211 repeats over 500 entries, so the table is checked in two ways: sorting it
  // must give exactly 1..n, and the values it points to must never decrease.
  for (unsigned long i = 1; i <= n; ++i) big[i] = static_cast<float>((i * 7919) % 211);
  const std::vector<float> copy = big;
  indexx(n, big.data(), table.data());
  EXPECT_EQ(big, copy);
  std::vector<unsigned long> sortedTable(table.begin() + 1, table.end());
  std::sort(sortedTable.begin(), sortedTable.end());
  for (unsigned long i = 0; i < n; ++i) EXPECT_EQ(sortedTable[i], i + 1);
  for (unsigned long i = 1; i < n; ++i) EXPECT_LE(big[table[i]], big[table[i + 1]]);
}
}  // namespace

}  // namespace numeric_sorting_test
