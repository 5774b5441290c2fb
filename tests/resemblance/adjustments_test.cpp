// Correlation, unit-sum, Hellinger, maximum, range and chi-square adjustments.
// Reference values: tests/reference/resemblance_statistics.R (decostand
// "total", "hellinger", "range"; scale; the chi-square deviations) and hand
// calculations noted per case.
#include "resemblance/adjustments.hpp"

#include <cmath>

#include "fixtures.hpp"

namespace resemblance_adjustments_test {

using namespace rtest;

// Typed fixture sharing a 3 x 4 input with one missing cell. ExpectInputIntact confirms that a
// routine writing to a separate output leaves its input unchanged.
template <class T>
class AdjustmentTwins : public ::testing::Test {
 protected:
  // The 3 x 4 matrix of the reference script, cell (0, 1) missing.
  OwnedMatrix<T> a_ = Matrix<T>({{2, kMv, 6, 1}, {0, 3, 1, 4}, {5, 2, 2, 1}});
  void ExpectInputIntact() { ExpectMatrix(a_.get(), {{2, kMv, 6, 1}, {0, 3, 1, 4}, {5, 2, 2, 1}}); }
};
TYPED_TEST_SUITE(AdjustmentTwins, FloatAndDouble);

// The output starts filled with 7, so the missing cell's output keeping 7 shows it was never
// written.
TYPED_TEST(AdjustmentTwins, CorrAdjMatchesScaleAndLeavesMissingOutputUnwritten) {
  using T = TypeParam;
  auto out = Filled<T>(3, 4, 7);
  // Each column is centred and divided by the square root of its sum of squared deviations. Column
  // 2 is {6, 1, 2}: mean 3, deviations 3, -2, -1, squares summing to 14, so the first cell is 3 /
  // sqrt(14) = 0.8018. Column 1 skips its missing cell, giving {3, 2} and ±0.7071.
  CorrAdj(3, 4, out.get(), this->a_.get());
  this->ExpectInputIntact();
  // Results are rounded to float precision in both twins.
  ExpectMatrix(out.get(), {{-0.09365858116, 7, 0.8017837257, -0.4082482905},
                           {-0.65561006811, 0.7071067812, -0.5345224838, 0.8164965809},
                           {0.74926864927, -0.7071067812, -0.2672612419, -0.4082482905}},
               1e-7);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(IsFloatValue(out[i][0]));
  auto col = Matrix<T>({{1}, {kMv}, {3}, {kMv}});
  // In place, the column {1, 3} has mean 2 and sum of squares 2, giving ±1 / sqrt(2). The -999
  // cells stay out of the mean and are not overwritten.
  CorrAdj(4, 1, col.get(), col.get());  // in place: missing cells stay -999
  ExpectMatrix(col.get(), {{-0.7071067812}, {kMv}, {0.7071067812}, {kMv}}, 1e-7);
  auto constant = Matrix<T>({{4}, {4}});
  // A column with no spread must come out as 0, not NaN.
  CorrAdj(2, 1, constant.get(), constant.get());
  ExpectMatrix(constant.get(), {{0}, {0}});
}

TYPED_TEST(AdjustmentTwins, UnitSumAndHellingerMatchDecostand) {
  using T = TypeParam;
  auto out = Filled<T>(3, 4, 0);
  // Row 0 sums to 9 once the missing cell is skipped, so 2 becomes 2 / 9 = 0.2222. The Hellinger
  // forms below take the square root of these shares, for example sqrt(2 / 9) = 0.4714.
  UnitSumRowsAdjMV(3, 4, out.get(), this->a_.get());
  this->ExpectInputIntact();
  ExpectMatrix(out.get(), {{0.2222222222, kMv, 0.6666666667, 0.1111111111},
                           {0, 0.375, 0.125, 0.5},
                           {0.5, 0.2, 0.2, 0.1}});
  // Column 0 is {2, 0, 5}, with total 7, so its first cell is 2 / 7 = 0.2857. Column 1 has total 5
  // once the missing cell is skipped, so 3 / 5 = 0.6.
  UnitSumColsAdjMV(3, 4, out.get(), this->a_.get());
  ExpectMatrix(out.get(), {{0.2857142857, kMv, 0.6666666667, 0.1666666667},
                           {0, 0.6, 0.1111111111, 0.6666666667},
                           {0.7142857143, 0.4, 0.2222222222, 0.1666666667}});
  HellingerRowsAdjMV(3, 4, out.get(), this->a_.get());
  ExpectMatrix(out.get(), {{0.4714045208, kMv, 0.8164965809, 0.3333333333},
                           {0, 0.6123724357, 0.3535533906, 0.7071067812},
                           {0.7071067812, 0.4472135955, 0.4472135955, 0.3162277660}});
  HellingerColsAdjMV(3, 4, out.get(), this->a_.get());
  ExpectMatrix(out.get(), {{0.5345224838, kMv, 0.8164965809, 0.4082482905},
                           {0, 0.7745966692, 0.3333333333, 0.8164965809},
                           {0.8451542547, 0.6324555320, 0.4714045208, 0.4082482905}});
  this->ExpectInputIntact();

  auto c = Matrix<T>({{0, 3, 1, 4}, {5, 2, 2, 1}});  // complete rows: plain members
  auto o = Filled<T>(2, 4, 0);
  // For rows with no missing cells, the plain routines must give the same shares as the MV
  // routines.
  UnitSumRowsAdj(2, 4, o.get(), c.get());
  ExpectMatrix(o.get(), {{0, 0.375, 0.125, 0.5}, {0.5, 0.2, 0.2, 0.1}});
  UnitSumColsAdj(2, 4, o.get(), c.get());
  ExpectMatrix(o.get(), {{0, 0.6, 1 / 3.0, 0.8}, {1, 0.4, 2 / 3.0, 0.2}});

  auto zero = Matrix<T>({{0, kMv, 0}});
  // A row summing to zero keeps its zeros instead of being divided by zero, and the missing cell
  // stays -999.
  UnitSumRowsAdjMV(1, 3, zero.get(), zero.get());
  ExpectRow(zero[0], {0, kMv, 0});
  T v[3] = {2, kMv, 6};
  // 2 and 6 total 8, so the shares are 0.25 and 0.75.
  UnitSumVectorAdjMV(3, v, v);
  ExpectRow(v, {0.25, kMv, 0.75});
  auto h = Matrix<T>({{1, 3}});
  // The row {1, 3} gives shares 0.25 and 0.75, and their square roots are 0.5 and 0.866.
  HellingerRowsAdjMV(1, 2, h.get(), h.get());
  ExpectRow(h[0], {0.5, 0.8660254038});
}

TYPED_TEST(AdjustmentTwins, RangeAdjustments) {
  using T = TypeParam;
  auto out = Filled<T>(3, 4, 0);
  // Each column becomes (x - min) / (max - min), skipping missing cells. Column 0 is {2, 0, 5}: 2
  // / 5 = 0.4. Column 1 has {3, 2} after the skip, giving 1 and 0.
  RangeColsAdjMV(3, 4, out.get(), this->a_.get());
  ExpectMatrix(out.get(), {{0.4, kMv, 1, 0}, {0, 1, 0, 1}, {1, 0, 0.2, 0}});
  auto col = Matrix<T>({{2}, {4}, {kMv}, {6}});
  RangeColsAdjMV(4, 1, col.get(), col.get());
  ExpectMatrix(col.get(), {{0}, {0.5}, {kMv}, {1}});
  auto row = Matrix<T>({{2, 4, kMv, 6}});
  RangeRowsAdjMV(1, 4, row.get(), row.get());  // keeps the origin: x / range
  // The row {2, 4, 6} has range 4, so the cells are 0.5, 1 and 1.5.
  ExpectRow(row[0], {0.5, 1, kMv, 1.5});
  auto flat = Matrix<T>({{3, 3}});
  RangeRowsAdjMV(1, 2, flat.get(), flat.get());  // range 0 -> 1
  ExpectRow(flat[0], {3, 3});
}

// The plain row form starts its maximum at 0. For {-3, -1} the range is 0 - (-3) = 3, so -1 maps
// to 2 / 3. The column form uses the true maximum -1, so -1 maps to 1.
TEST(Adjustments, PlainRangeRowsStartTheMaximumAtZero) {
  auto row = Matrix<float>({{-3, -1}});
  auto out = Filled<float>(1, 2, 0);
  RangeRowsAdj(1, 2, out.get(), row.get());
  ExpectRow(out[0], {0, 2 / 3.0});
  auto col = Matrix<float>({{-3}, {-1}});
  auto outc = Filled<float>(2, 1, 0);
  RangeColsAdj(2, 1, outc.get(), col.get());
  ExpectMatrix(outc.get(), {{0}, {1}});
}

TEST(Adjustments, UnitSumRowsFromFloatIntoDouble) {
  auto in = Matrix<float>({{2, kMv, 6}, {0.1, 0.2, 0.3}});
  auto out = Filled<double>(2, 3, 0);
  // A float input with a double output still forms the total and the quotients in float, which the
  // IsFloatValue check on row 1 (0.1 + 0.2 + 0.3) confirms.
  UnitSumRowsAdjMV(2, 3, out.get(), in.get());
  ExpectMatrix(out.get(), {{0.25, kMv, 0.75}, {1 / 6.0, 1 / 3.0, 0.5}}, 1e-7);
  for (int j = 0; j < 3; ++j) EXPECT_TRUE(IsFloatValue(out[1][j]));  // float total and quotient
}

// MaxAdjMV divides by the largest non-missing value only if that value is positive. Otherwise the
// divisor is 1 and the values pass through unchanged, as {0, 0} and {-2, -4} show.
TYPED_TEST(AdjustmentTwins, MaxAdjDividesByAPositiveMaximumOnly) {
  using T = TypeParam;
  struct Case {
    std::vector<double> in, out;
  } cases[] = {
      {{2, kMv, 4}, {0.5, kMv, 1}},
      {{-2, kMv, 4}, {-0.5, kMv, 1}},
      {{0, 0}, {0, 0}},
      {{-2, -4}, {-2, -4}},  // all negative: divisor 1, not the smallest normal number
      {{kMv}, {kMv}},
  };
  for (const Case& c : cases) {
    std::vector<T> in(c.in.begin(), c.in.end()), out(c.in.size(), 7);
    MaxAdjMV(static_cast<int>(in.size()), in.data(), out.data());
    for (size_t k = 0; k < out.size(); ++k) ExpectValue(out[k], c.out[k]);
  }
}

TYPED_TEST(AdjustmentTwins, ChiSquareDeviations) {
  using T = TypeParam;
  auto t = Matrix<T>({{10, 2, 3}, {4, 6, 1}, {0, 5, 9}});
  auto out = Filled<T>(3, 3, 0);
  // Each cell is (o - e) / sqrt(e * N), where e = row total * column total / N. Here the row
  // totals are 15, 11, 14, the column totals 14, 13, 13, and N = 40. For cell (2, 0): e = 4.9, so
  // -4.9 / sqrt(196) = -0.35.
  const std::initializer_list<std::initializer_list<double>> full = {
      {0.32778114069, -0.20588302629, -0.1342715389},
      {0.01208734446, 0.20278868743, -0.2153323176},
      {-0.35, 0.03335621925, 0.3298559459}};
  DeviationsExpectationsMV(3, 3, t.get(), out.get());
  ExpectMatrix(out.get(), full, 1e-6);
  // The missing cell drops out of its row total, its column total and N, which shifts every other
  // cell. It stays -999 in the output.
  t[1][2] = static_cast<T>(kMv);
  DeviationsExpectationsMV(3, 3, t.get(), t.get());  // in place
  ExpectMatrix(t.get(), {{0.31849179662, -0.21483446221, -0.1204036603},
                         {0.03467299507, 0.23388213848, kMv},
                         {-0.35897435897, 0.02470831056, 0.3620193980}},
               1e-6);
  // Here each observed count equals its expectation, so every deviation is 0.
  auto independent = Matrix<T>({{1, 2}, {2, 4}});
  DeviationsExpectationsMV(2, 2, independent.get(), independent.get());
  ExpectMatrix(independent.get(), {{0, 0}, {0, 0}}, 1e-7);
  auto empty = Matrix<T>({{1, 2}, {0, 0}});  // a zero row is copied
  DeviationsExpectationsMV(2, 2, empty.get(), empty.get());
  ExpectMatrix(empty.get(), {{0, 0}, {0, 0}}, 1e-7);
}

TEST(Adjustments, PlainChiSquareDeviationsAreUnguarded) {
  auto t = Matrix<float>({{10, 2, 3}, {4, 6, 1}, {0, 5, 9}});
  auto out = Filled<float>(3, 3, 0);
  DeviationsExpectations(3, 3, t.get(), out.get());
  ExpectMatrix(out.get(), {{0.32778114069, -0.20588302629, -0.1342715389},
                           {0.01208734446, 0.20278868743, -0.2153323176},
                           {-0.35, 0.03335621925, 0.3298559459}},
               1e-6);
  // The plain form has no zero-row guard. The zero row gives 0 / 0 in its cells, so they are not
  // finite.
  auto empty = Matrix<float>({{1, 2}, {0, 0}});
  DeviationsExpectations(2, 2, empty.get(), empty.get());
  EXPECT_FALSE(std::isfinite(empty[1][0]));
}

}  // namespace resemblance_adjustments_test
