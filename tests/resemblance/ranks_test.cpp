// Ranks. Reference values: tests/reference/resemblance_ranks.R (rank, order)
// and resemblance_ranks_sort2.py (the order among ties left by the quicksort,
// transcribed independently from its description).
#include "resemblance/ranks.hpp"

#include <cmath>
#include <vector>

#include "fixtures.hpp"

namespace resemblance_ranks_test {

using namespace rtest;

namespace {
// Twenty values with ties of two, three and four (counting from 1): 1 at positions 2 and 4, 3 at
// positions 1, 10, 16 and 18, and 9 at positions 6, 13 and 15.
const std::vector<double> kTwenty = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3, 2, 3, 8, 4};
// Midranks of kTwenty: tied values share the mean of the sorted positions they fill, so the two 1s
// take (1+2)/2 = 1.5, the four 3s (5+6+7+8)/4 = 6.5 and the three 9s 19.
const std::vector<double> kTwentyRanks = {6.5, 1.5, 9.5, 1.5, 12.0, 19.0, 3.5, 14.0, 12.0, 6.5,
                                          12.0, 16.5, 19.0, 15.0, 19.0, 6.5, 3.5, 6.5, 16.5, 9.5};
// The 1-based positions of kTwenty in ascending order; ties keep whatever order the quicksort
// leaves, not their positions, e.g. the 3s come as 10, 18, 16, 1.
const std::vector<double> kTwentyOrder = {2, 4, 17, 7, 10, 18, 16, 1, 20, 3, 5, 9, 11, 8, 14, 19, 12, 13, 15, 6};
}  // namespace

template <class T>
class RankTwins : public ::testing::Test {};
TYPED_TEST_SUITE(RankTwins, FloatAndDouble);

TYPED_TEST(RankTwins, MidranksMatchR) {
  using T = TypeParam;
  struct Case {
    std::vector<double> x, ranks, ranksMV;
  } cases[] = {
      {{10, 20, 20, 5}, {2, 3.5, 3.5, 1}, {2, 3.5, 3.5, 1}},
      {{10, kMv, 20, 20, kMv, 5}, {4, 1.5, 5.5, 5.5, 1.5, 3}, {2, kMv, 3.5, 3.5, kMv, 1}},
      // A present value below -999 is ranked among the present values only.
      {{-2000, kMv, 5}, {1, 2, 3}, {1, kMv, 2}},
      {kTwenty, kTwentyRanks, kTwentyRanks},
      {{7}, {1}, {1}},
  };
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.x.size());
    std::vector<T> x(c.x.begin(), c.x.end()), r(n, 0);
    // RankVectorAdj ranks kMv like any other value, so in the second case the two kMv share ranks
    // 1 and 2; RankVectorAdjMV ranks only the present values and leaves kMv in its cells.
    RankVectorAdj(n, x.data(), r.data());
    for (int k = 0; k < n; ++k) ExpectValue(r[k], c.ranks[k]);
    RankVectorAdjMV(n, x.data(), x.data());  // in place
    for (int k = 0; k < n; ++k) ExpectValue(x[k], c.ranksMV[k]);
  }
  // With n zero neither routine writes, so the single element keeps 5.
  T none[1] = {5};
  RankVectorAdj(0, none, none);
  RankVectorAdjMV(0, none, none);
  EXPECT_EQ(none[0], T(5));
}

TYPED_TEST(RankTwins, RowsAndTriangle) {
  using T = TypeParam;
  auto m = Matrix<T>({{10, 20, 20, 5}, {1, 1, 1, 1}});
  auto out = Filled<T>(2, 4, 0);
  // Each row is ranked on its own; the constant row shares (1+2+3+4)/4 = 2.5.
  RankRowsAdj(2, 4, m.get(), out.get());
  ExpectMatrix(out.get(), {{2, 3.5, 3.5, 1}, {2.5, 2.5, 2.5, 2.5}});

  auto s = Matrix<T>({{9, 0.5, 0.2, 0.9}, {9, 9, 0.5, 0.1}, {9, 9, 9, 0.2}, {9, 9, 9, 9}});
  auto r = Filled<T>(4, 4, -1);
  // Only the cells above the diagonal are ranked, all together: 0.1 is 1, the two 0.2s 2.5, the
  // two 0.5s 4.5 and 0.9 is 6; the diagonal 9s are not ranked, and every other cell of r keeps -1.
  RankReseAdj(4, s.get(), r.get());
  ExpectMatrix(r.get(), {{-1, 4.5, 2.5, 6}, {-1, -1, 4.5, 1}, {-1, -1, -1, 2.5}, {-1, -1, -1, -1}});
  auto three = Matrix<T>({{0, 0.5, 0.2}, {0, 0, 0.5}, {0, 0, 0}});
  // Input and output may be the same matrix.
  RankReseAdj(3, three.get(), three.get());
  ExpectMatrix(three.get(), {{0, 2.5, 1}, {0, 0, 2.5}, {0, 0, 0}});
}

TYPED_TEST(RankTwins, RankVectorReturnsTheSortingPermutation) {
  using T = TypeParam;
  struct Case {
    std::vector<double> x, order;
  } cases[] = {
      {{30, 10, 20}, {2, 3, 1}},
      {{5, 3, 9, 1, 7}, {4, 2, 1, 5, 3}},
      {kTwenty, kTwentyOrder},  // ties in the order the quicksort leaves
  };
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.x.size());
    std::vector<T> x(c.x.begin(), c.x.end()), order(n, 0);
    // The permutation is written as T; the int overload and IndexVector must give the same
    // indices. For {30, 10, 20} the smallest is at position 2, then 3, then 1.
    RankVector(n, x.data(), order.data());
    for (int k = 0; k < n; ++k) EXPECT_EQ(order[k], T(c.order[k])) << k;
    std::vector<int> xi(c.x.begin(), c.x.end()), oi(n), idx(n);
    RankVector(n, xi.data(), oi.data());
    IndexVector(n, xi.data(), idx.data());
    for (int k = 0; k < n; ++k) {
      EXPECT_EQ(oi[k], static_cast<int>(c.order[k])) << k;
      EXPECT_EQ(idx[k], static_cast<int>(c.order[k])) << k;
    }
  }
}

TEST(Ranks, RankVectorAbsSortsAbsoluteValues) {
  double x[] = {-30, 10, -20}, order[3];
  // Sorted by absolute value: 10 at position 2, -20 at 3, -30 at 1.
  RankVectorAbs(3, x, order);
  EXPECT_EQ(std::vector<double>(order, order + 3), (std::vector<double>{2, 3, 1}));
}

TEST(Ranks, CountingRanksEqualSortingRanks) {
  std::vector<double> x = kTwenty, r(20, -1);
  // The counting routine must give the same midranks as the sorting one, compared exactly.
  RankVectorDAdj(20, x.data(), r.data());
  for (int k = 0; k < 20; ++k) EXPECT_EQ(r[k], kTwentyRanks[k]) << k;
  auto m = Matrix<double>({{10, 20, 20, 5}, {NAN, 1, 2, 1}});
  auto out = Filled<double>(2, 4, -1);
  RankRowsDAdj(2, 4, m.get(), out.get());
  ExpectMatrix(out.get(), {{2, 3.5, 3.5, 1}, {-1, 1.5, 3, 1.5}});  // a NaN's rank is not written
}

TEST(Ranks, LongVectorsSortAndRankConsistently) {
  // 1000 values with many ties, ascending and descending: the permutation
  // sorts, and the midranks agree with the counting ranks.
  for (int dir : {1, -1}) {
    std::vector<double> x(1000), order(1000), r(1000), rd(1000);
    // 37 and 101 are coprime, so the 1000 values cover 0 to 100 (times dir), each 9 or 10 times.
    for (int k = 0; k < 1000; ++k) x[k] = dir * ((k * 37) % 101);
    RankVector(1000, x.data(), order.data());
    // order holds 1-based positions, hence the -1.
    for (int k = 1; k < 1000; ++k) EXPECT_LE(x[order[k - 1] - 1], x[order[k] - 1]);
    RankVectorAdj(1000, x.data(), r.data());
    RankVectorDAdj(1000, x.data(), rd.data());
    EXPECT_EQ(r, rd);
  }
}

}  // namespace resemblance_ranks_test
