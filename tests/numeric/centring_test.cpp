// Centring, normalisation and z-standardisation. Reference values:
// tests/reference/resemblance_statistics.R (decostand "normalize", scale) and
// hand calculations noted per case.
#include "numeric/centring.hpp"

#include <cmath>
#include <functional>

#include "resemblance/fixtures.hpp"
#include "numeric/cross_products.hpp"

namespace numeric_centring_test {

using namespace rtest;

// Checks the centring, normalisation and z-standardisation routines for float and double through a
// typed fixture whose 3 x 4 matrix, with one missing cell, is shared by most cases. Each case
// calls a routine with n rows, p columns, an input and an output matrix, and compares the output
// with reference numbers. The MV forms leave -999 cells as they are and compute over the present
// values, while the plain forms treat -999 as an ordinary number. One typed case runs every (n, p,
// in, out) routine both in place and into a separate matrix, and a plain case checks float input
// written to double output.
template <class T>
class CentringTwins : public ::testing::Test {
 protected:
  // The 3 x 4 matrix of the reference script, cell (0, 1) missing.
  OwnedMatrix<T> a_ = Matrix<T>({{2, kMv, 6, 1}, {0, 3, 1, 4}, {5, 2, 2, 1}});
};
// Each typed case below runs once for each type in FloatAndDouble.
TYPED_TEST_SUITE(CentringTwins, FloatAndDouble);

TYPED_TEST(CentringTwins, CentringRowsAndColumns) {
  using T = TypeParam;
  auto row = Matrix<T>({{1, kMv, 3}});
  auto out = Filled<T>(1, 3, 0);
  // The mean over the present cells is 2, so 1 becomes -1, 3 becomes 1, and the missing cell is
  // left as -999.
  CenterRowsMV(1, 3, row.get(), out.get());
  ExpectRow(out[0], {-1, kMv, 1});
  CenterRows(1, 3, row.get(), out.get());  // -999 is a number: mean -331.667
  // Subtracting the mean -331.667 adds 331.667 to every cell, so the former marker is an ordinary
  // value afterwards.
  ExpectRow(out[0], {1 + 331.6666666667, -999 + 331.6666666667, 3 + 331.6666666667});

  auto c = Filled<T>(3, 4, 0);
  CenterColsMV(3, 4, this->a_.get(), c.get());  // means 7/3, 2.5, 3, 2 over present values
  // Column 1 has only 3 and 2 present, so its mean is 2.5 and they centre to 0.5 and -0.5.
  ExpectMatrix(c.get(), {{2 - 7 / 3.0, kMv, 3, -1}, {-7 / 3.0, 0.5, -2, 2}, {5 - 7 / 3.0, -0.5, -1, -1}});

  T v[3] = {1, 2, 6}, w[3];
  // The mean is 3, so {1, 2, 6} becomes {-2, -1, 3}.
  CenterVector(3, v, w);
  ExpectRow(w, {-2, -1, 3});
}

TYPED_TEST(CentringTwins, CovarianceScalingMakesCrossProductsVariances) {
  using T = TypeParam;
  auto r = Matrix<T>({{1, 2, 3}});
  // The deviations -1, 0, 1 are divided by sqrt(n - 1) = sqrt(2), so their sum of squares equals
  // the sample variance 1; input and output are the same matrix.
  CenterRowsCovMV(1, 3, r.get(), r.get());
  ExpectRow(r[0], {-0.7071067812, 0, 0.7071067812});
  auto c = Filled<T>(3, 4, 0);
  CenterColsCovMV(3, 4, this->a_.get(), c.get());
  T col0[3] = {c[0][0], c[1][0], c[2][0]}, col1[3] = {c[0][1], c[1][1], c[2][1]};
  // The scaled column's cross product with itself is its variance: deviations -1/3, -7/3, 8/3 give
  // 114/9, and 114/9 / 2 = 6.333.
  EXPECT_NEAR(CrossProduct2VecMV(3, col0, col0), 6.333333333, 1e-5);  // var(2, 0, 5)
  // The divisor counts only the two present values: deviations 0.5 and -0.5 over n - 1 = 1 give
  // 0.5.
  EXPECT_NEAR(CrossProduct2VecMV(3, col1, col1), 0.5, 1e-6);          // var(3, 2)
  EXPECT_EQ(c[0][1], T(-999));
}

TYPED_TEST(CentringTwins, NormalisationMatchesDecostand) {
  using T = TypeParam;
  auto r = Filled<T>(3, 4, 0);
  // Row 0 has norm sqrt(4 + 36 + 1) = 6.403 over its present cells, so 2 / 6.403 = 0.3123.
  NormalizeRowsMV(3, 4, this->a_.get(), r.get());
  ExpectMatrix(r.get(), {{0.3123475238, kMv, 0.9370425713, 0.1561737619},
                         {0.0000000000, 0.5883484054, 0.1961161351, 0.7844645406},
                         {0.8574929257, 0.3429971703, 0.3429971703, 0.1714985851}});
  // The same output buffer is reused; column 0 has norm sqrt(29), giving 2 / 5.385 = 0.3714, and
  // column 1 has norm sqrt(13) over 3 and 2.
  NormalizeColsMV(3, 4, this->a_.get(), r.get());
  ExpectMatrix(r.get(), {{0.3713906764, kMv, 0.9370425713, 0.2357022604},
                         {0.0000000000, 0.8320502943, 0.1561737619, 0.9428090416},
                         {0.9284766909, 0.5547001962, 0.3123475238, 0.2357022604}});
  auto zero = Matrix<T>({{0, kMv, 0}});
  // A zero norm causes no division: the present zeros stay 0 and the missing cell stays -999.
  NormalizeRowsMV(1, 3, zero.get(), zero.get());
  ExpectRow(zero[0], {0, kMv, 0});
  T v[2] = {3, 4};
  // The norm is 5, so the in-place result is {0.6, 0.8}.
  NormalizeVector(2, v, v);
  ExpectRow(v, {0.6, 0.8});
  auto z = Matrix<T>({{0, 0}, {0, 0}});
  // In the plain forms an all-zero matrix likewise stays all zero.
  NormalizeRows(2, 2, z.get(), z.get());
  NormalizeCols(2, 2, z.get(), z.get());
  ExpectMatrix(z.get(), {{0, 0}, {0, 0}});
}

TYPED_TEST(CentringTwins, UnitLengthAdjTakesOutputFirst) {
  using T = TypeParam;
  auto in = Matrix<T>({{0, 3, 1, 4}, {5, 2, 2, 1}});
  auto out = Filled<T>(2, 4, 0);
  // The output matrix comes first and the input second; the expected rows equal rows 1 and 2 of
  // the NormalizeRowsMV result.
  UnitLengthAdj(2, 4, out.get(), in.get());
  ExpectMatrix(in.get(), {{0, 3, 1, 4}, {5, 2, 2, 1}});
  // The 2e-7 tolerance allows for values rounded to float.
  ExpectMatrix(out.get(), {{0, 0.5883484054, 0.1961161351, 0.7844645406},
                           {0.8574929257, 0.3429971703, 0.3429971703, 0.1714985851}},
               2e-7);
  for (int j = 0; j < 4; ++j) EXPECT_TRUE(IsFloatValue(out[0][j]));  // the double member rounds too
}

TYPED_TEST(CentringTwins, ZStandardisationDividesByPopulationDeviationOverAllCells) {
  using T = TypeParam;
  auto r = Matrix<T>({{1, kMv, 3}, {4, 4, 4}});
  // The divisor counts all p cells, missing ones included: deviations -1 and 1 over 3 give a
  // variance of 2/3 and a deviation of 0.8165, hence ±1.2247; the constant row gives 0 rather than
  // a division by zero.
  ZStandardizationRowsMV(2, 3, r.get(), r.get());
  ExpectMatrix(r.get(), {{-1.224744871, kMv, 1.224744871}, {0, 0, 0}});
  auto c = Matrix<T>({{1, 4}, {kMv, 4}, {3, 4}});
  auto out = Filled<T>(3, 2, 9);
  // Columns follow the same rule; the constant column becomes 0, and the missing cell is written
  // as -999 over the 9 the buffer held.
  ZStandardizationColsMV(3, 2, c.get(), out.get());
  ExpectMatrix(out.get(), {{-1.224744871, 0}, {kMv, 0}, {1.224744871, 0}});
  // A centred value that happens to be -999 is still a value: (0, 1998) has
  // mean 999 and standardises to (-1, 1).
  auto odd = Matrix<T>({{0, 1998}});
  // The deviations are -999 and 999 and the population deviation is 999.
  ZStandardizationRowsMV(1, 2, odd.get(), odd.get());
  ExpectRow(odd[0], {-1, 1});
}

TYPED_TEST(CentringTwins, GivenParameterFormsLeaveMissingCellsUnwritten) {
  using T = TypeParam;
  auto in = Matrix<T>({{3, kMv}, {5, 8}});
  auto out = Filled<T>(2, 2, 7);
  T mean[2] = {1, 2}, sd[2] = {2, 4};
  // Row i uses mean[i] and sd[i]: (3 - 1) / 2 = 1, (5 - 2) / 4 = 0.75, (8 - 2) / 4 = 1.5; the
  // missing cell keeps the 7 already in the output.
  ZStandardizationRowsMV(2, 2, mean, sd, in.get(), out.get());
  ExpectMatrix(out.get(), {{1, 7}, {0.75, 1.5}});
  auto out2 = Filled<T>(2, 2, 7);
  // Column j uses mean[j] and sd[j], so 5 in column 0 gives (5 - 1) / 2 = 2.
  ZStandardizationColsMV(2, 2, mean, sd, in.get(), out2.get());
  ExpectMatrix(out2.get(), {{1, 7}, {2, 1.5}});
}

// Every (n, p, in, out) member gives the same result in place as into a
// separate matrix.
TYPED_TEST(CentringTwins, InPlaceEqualsSeparateOutput) {
  using T = TypeParam;
  using Fn = std::function<void(int, int, T**, T**)>;
  // The wrappers give every routine one signature; UnitLengthAdj's arguments are swapped because
  // it takes the output first.
  const Fn members[] = {
      [](int n, int p, T** i, T** o) { CenterRows(n, p, i, o); },
      [](int n, int p, T** i, T** o) { CenterRowsMV(n, p, i, o); },
      [](int n, int p, T** i, T** o) { CenterRowsCovMV(n, p, i, o); },
      [](int n, int p, T** i, T** o) { CenterCols(n, p, i, o); },
      [](int n, int p, T** i, T** o) { CenterColsMV(n, p, i, o); },
      [](int n, int p, T** i, T** o) { CenterColsCovMV(n, p, i, o); },
      [](int n, int p, T** i, T** o) { NormalizeRows(n, p, i, o); },
      [](int n, int p, T** i, T** o) { NormalizeRowsMV(n, p, i, o); },
      [](int n, int p, T** i, T** o) { NormalizeCols(n, p, i, o); },
      [](int n, int p, T** i, T** o) { NormalizeColsMV(n, p, i, o); },
      [](int n, int p, T** i, T** o) { UnitLengthAdj(n, p, o, i); },
      [](int n, int p, T** i, T** o) { ZStandardizationRowsMV(n, p, i, o); },
      [](int n, int p, T** i, T** o) { ZStandardizationColsMV(n, p, i, o); },
  };
  int k = 0;
  for (const Fn& f : members) {
    // Both inputs are rebuilt on each pass because the in-place call overwrites its matrix.
    auto inplace = Matrix<T>({{2, kMv, 6, 1}, {0, 3, 1, 4}, {5, 2, 2, 1}});
    auto in = Matrix<T>({{2, kMv, 6, 1}, {0, 3, 1, 4}, {5, 2, 2, 1}});
    auto out = Filled<T>(3, 4, 0);
    f(3, 4, inplace.get(), inplace.get());
    f(3, 4, in.get(), out.get());
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 4; ++j) EXPECT_EQ(inplace[i][j], out[i][j]) << "member " << k << " cell " << i << "," << j;
    // k is the routine's index in members, reported when a cell differs.
    ++k;
  }
}

TEST(Centring, FloatToDoubleColumnCentringStoresFloatValues) {
  auto in = Matrix<float>({{0.1, 1}, {0.7, kMv}, {0.35, 3}});
  auto out = Filled<double>(3, 2, 0);
  // The plain form treats the -999 in column 1 as a number, so only column 0 is checked here.
  CenterCols(3, 2, in.get(), out.get());
  // Although the output is double, each centred value is one a float can hold.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(IsFloatValue(out[i][0]));
  // The mean of 0.1, 0.7 and 0.35 is 0.3833; the tolerance allows for the float input.
  EXPECT_NEAR(out[0][0], 0.1 - (0.1 + 0.7 + 0.35) / 3, 1e-7);
  CenterColsMV(3, 2, in.get(), out.get());
  // Column 1 has 1 and 3 present with mean 2, so the missing cell stays -999 and 3 becomes 1.
  EXPECT_EQ(out[1][1], -999);
  EXPECT_EQ(out[2][1], 1);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(IsFloatValue(out[i][0]));
}

}  // namespace numeric_centring_test
