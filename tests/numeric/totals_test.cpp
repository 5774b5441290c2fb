// Expected values: tests/reference/numeric_algebra.py (numpy sums, numpy.unique)
// and the start values of the extremes.
#include "numeric/totals.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "numeric/matrix_fixture.hpp"
#include "base/missing.hpp"

namespace numeric_totals_test {

namespace {

// Shorthand for the cell value that the MV routines skip and that the plain routines add like any
// other number.
constexpr double M = -999;

template <class T>
class Totals : public ::testing::Test {};
using Precisions = ::testing::Types<float, double>;
// The totals run once with float and once with double matrices.
TYPED_TEST_SUITE(Totals, Precisions);

// Rows (1, -999, 2.5), (-999 x 3), (4, 5, -1): -999 is a number except in MV.
TYPED_TEST(Totals, RowColumnAndGrandTotals) {
  using T = TypeParam;
  // Row 0 worked through: 1 - 999 + 2.5 = -995.5 in plain form, and 1 + 2.5 = 3.5 in MV form. Row
  // 1 is all -999, so its MV total is 0.
  auto A = MakeMatrix<T>(3, 3, {1, M, 2.5, M, M, M, 4, 5, -1});
  T rows[3], rowsMV[3], cols[3], colsMV[3];
  double rowsWide[3], colsMVWide[3];
  // The output array's type is chosen apart from the matrix type. Here a T matrix is summed into
  // double.
  RowTotals(3, 3, A.get(), rowsWide);
  RowTotals(3, 3, A.get(), rows);
  ColTotals(3, 3, A.get(), cols);
  RowTotalsMV(3, 3, A.get(), rowsMV);
  ColTotalsMV(3, 3, A.get(), colsMV);
  ColTotalsMV(3, 3, A.get(), colsMVWide);
  // Column 0 is 1 - 999 + 4 = -994 in plain form and 5 in MV form. The grand totals follow: -995.5
  // - 2997 + 8 = -3984.5, and 3.5 + 0 + 8 = 11.5.
  const double expRows[] = {-995.5, -2997, 8}, expRowsMV[] = {3.5, 0, 8};
  const double expCols[] = {-994, -1993, -997.5}, expColsMV[] = {5, 5, 1.5};
  for (int i = 0; i < 3; ++i) {
    // Every expected total is a multiple of 0.5 well inside float precision, so exact equality
    // holds in both twins.
    EXPECT_EQ(rows[i], T(expRows[i]));
    EXPECT_EQ(rowsWide[i], expRows[i]);
    EXPECT_EQ(rowsMV[i], T(expRowsMV[i]));
    EXPECT_EQ(cols[i], T(expCols[i]));
    EXPECT_EQ(colsMV[i], T(expColsMV[i]));
    EXPECT_EQ(colsMVWide[i], expColsMV[i]);
  }
  EXPECT_EQ(MatrixTotal(3, 3, A.get()), T(-3984.5));
  EXPECT_EQ(MatrixTotalMV(3, 3, A.get()), T(11.5));
  // With no rows, both grand totals are 0.
  EXPECT_EQ(MatrixTotalMV(0, 3, A.get()), T(0));
  EXPECT_EQ(MatrixTotal(0, 3, A.get()), T(0));

  // n < 1 leaves row totals alone, p < 1 column totals; the other way round
  // the totals are 0.
  T keep[3] = {7, 7, 7};
  RowTotals(0, 3, A.get(), keep);
  ColTotalsMV(3, 0, A.get(), keep);
  EXPECT_EQ(keep[0], T(7));
  // n = 2 with p = 0 writes two empty row sums, so keep[0] and keep[1] become 0. Only keep[1] is
  // checked because keep[0] was checked just above.
  RowTotalsMV(2, 0, A.get(), keep);
  EXPECT_EQ(keep[1], T(0));
  // p = 3 with n = 0 writes three empty column sums, so keep[2] becomes 0.
  ColTotals(0, 3, A.get(), keep);
  EXPECT_EQ(keep[2], T(0));
}

// A float matrix with a double output widens each cell: 2^24 + 1 + 1 is
// 2^24 in float (each +1 rounds back to even), 2^24 + 2 in double.
TEST(Totals, FloatMatrixIntoDoubleOutputsIsSummedInDouble) {
  auto A = MakeMatrix<float>(1, 3, {16777216, 1, 1});
  float f[1];
  double d[1];
  RowTotals(1, 3, A.get(), f);
  RowTotals(1, 3, A.get(), d);
  EXPECT_EQ(f[0], 16777216.0f);
  EXPECT_EQ(d[0], 16777218.0);
  RowTotalsMV(1, 3, A.get(), d);
  EXPECT_EQ(d[0], 16777218.0);
  auto At = MakeMatrix<float>(3, 1, {16777216, 1, 1});
  ColTotals(3, 1, At.get(), d);
  EXPECT_EQ(d[0], 16777218.0);
  // Summed back into a float output, the column loses both ones, as in the row case above.
  ColTotals(3, 1, At.get(), f);
  EXPECT_EQ(f[0], 16777216.0f);
}

template <class T>
class Extremes : public ::testing::Test {};
TYPED_TEST_SUITE(Extremes, Precisions);

// Each case gives the expected max and min and the index of each. An empty or all-NaN input
// returns the start values lowest and max of T with index 0. NaN cells are skipped, and among
// equal extremes the first wins: {3, 7, 7, 1} gives max at 1, and {2, 1, 1} gives min at 1.
TYPED_TEST(Extremes, StartValuesTiesAndNaN) {
  using T = TypeParam;
  // lowest() rather than min(), because for float and double min() is the smallest positive normal
  // number.
  const T lowest = std::numeric_limits<T>::lowest(), highest = std::numeric_limits<T>::max();
  struct Case {
    std::vector<double> x;
    double max, min;
    int maxAt, minAt;
  };
  const Case cases[] = {
      {{}, lowest, highest, 0, 0},
      {{M, -5}, -5, M, 1, 0},
      {{3, 7, 7, 1}, 7, 1, 1, 3},
      {{2, 1, 1}, 2, 1, 0, 1},
      {{kNaN, 4, kNaN, -2}, 4, -2, 1, 3},
      {{kNaN, kNaN}, lowest, highest, 0, 0},
      {{-INFINITY, INFINITY}, INFINITY, -INFINITY, 1, 0},
      {{-INFINITY}, lowest, -INFINITY, 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<T> x(c.x.begin(), c.x.end());
    const int n = static_cast<int>(x.size());
    T* p = x.data();
    EXPECT_EQ(maxVector(n, p), T(c.max)) << n;
    EXPECT_EQ(minVector(n, p), T(c.min)) << n;
    EXPECT_EQ(MaxVectorWhich(n, p), c.maxAt) << n;
    EXPECT_EQ(MinVectorWhich(n, p), c.minAt) << n;
  }
}

// maxVector on int starts from -2147483647, so an input made only of INT_MIN, or an empty one,
// reports that start value. maxVectorInt starts from INT_MIN and minVectorInt from INT_MAX.
TEST(Extremes, IntegerStartValues) {
  int allMin[] = {INT_MIN, INT_MIN};
  EXPECT_EQ(maxVector(2, allMin), -2147483647);
  EXPECT_EQ(maxVectorInt(2, allMin), INT_MIN);
  EXPECT_EQ(maxVector(0, allMin), -2147483647);
  EXPECT_EQ(maxVectorInt(0, allMin), INT_MIN);
  EXPECT_EQ(minVectorInt(0, allMin), INT_MAX);
  int x[] = {4, -7, 9, 9};
  EXPECT_EQ(maxVector(4, x), 9);
  EXPECT_EQ(maxVectorInt(4, x), 9);
  EXPECT_EQ(minVectorInt(4, x), -7);
}

// CountGroups writes the distinct labels in ascending order into list[0..found-1]. CountGroupsNew
// called with a null list must report the same count.
TEST(GroupCounts, DistinctLabelsAscending) {
  struct Case {
    std::vector<int> labels;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {{5, 2, 5, 9, 2}, {2, 5, 9}},
      // Labels far apart: an ordering by subtraction would overflow.
      {{2000000000, -2000000000, 7, -2000000000, 2000000000, 0}, {-2000000000, 0, 7, 2000000000}},
      {{INT_MAX, INT_MIN}, {INT_MIN, INT_MAX}},
      {{4}, {4}},
  };
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.labels.size());
    // Filling with 12345 reveals any write past the found entries.
    std::vector<int> list(n, 12345);
    int found = -1;
    CountGroups(n, c.labels.data(), &found, list.data());
    ASSERT_EQ(found, static_cast<int>(c.expected.size()));
    for (int g = 0; g < found; ++g) EXPECT_EQ(list[g], c.expected[g]);
    for (int g = found; g < n; ++g) EXPECT_EQ(list[g], 12345);  // rest untouched
    int counted = -1;
    CountGroupsNew(n, c.labels.data(), &counted, nullptr);
    EXPECT_EQ(counted, found);
  }
  int found = -1;
  // No labels give a count of 0, with null arrays.
  CountGroups(0, nullptr, &found, nullptr);
  EXPECT_EQ(found, 0);
}

// Only objects whose sel value is 1 count. Both 0 and 2 leave an object out, so label 2 drops each
// time and the count is 2.
TEST(GroupCounts, SelectedObjectsOnly) {
  const int labels[] = {1, 2, 3};
  const int sel[] = {1, 0, 1};
  int list[3] = {0, 0, 0};
  int found = -1;
  CountGroupsSelect(3, labels, sel, &found, list);
  EXPECT_EQ(found, 2);
  EXPECT_EQ(list[0], 1);
  EXPECT_EQ(list[1], 3);
  const int selTwo[] = {1, 2, 1};  // 2 deselects
  CountGroupsSelect(3, labels, selTwo, &found, nullptr);
  EXPECT_EQ(found, 2);
}

}  // namespace

}  // namespace numeric_totals_test
