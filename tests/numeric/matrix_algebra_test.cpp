// Expected values: tests/reference/numeric_algebra.py (numpy with -999 set to
// 0) and hand calculations noted beside the cases.
#include "numeric/matrix_algebra.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "numeric/matrix_fixture.hpp"
#include "base/missing.hpp"

namespace numeric_matrix_algebra_test {

namespace {

// The missing-value code. Products skip any term with a -999 factor and ScalarMatrixProd keeps
// missing cells missing, while MatrixSum and VectorProd treat -999 as an ordinary number.
constexpr double M = -999;

template <class T>
class SameTypeProducts : public ::testing::Test {};
using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(SameTypeProducts, Precisions);

// Every same-type product, through one signature.
template <class T>
using ProductFn = std::function<int(int, int, int, int, T**, T**, T**)>;

// Wraps the four same-type products, with their names, as one callable type so each test can loop
// over all of them. The Select forms receive the mask pointer held by the lambdas, so the array
// must outlive the returned list.
template <class T>
std::vector<std::pair<const char*, ProductFn<T>>> AllProducts(const int* mask) {
  auto plain = [](int a, int b, int c, int d, T** A, T** B, T** C) { return MatrixProd(a, b, c, d, A, B, C); };
  auto mv = [](int a, int b, int c, int d, T** A, T** B, T** C) { return MatrixProdMV(a, b, c, d, A, B, C); };
  auto sel = [mask](int a, int b, int c, int d, T** A, T** B, T** C) {
    return MatrixProdSelect(a, b, c, d, A, B, C, mask);
  };
  auto selmv = [mask](int a, int b, int c, int d, T** A, T** B, T** C) {
    return MatrixProdSelectMV(a, b, c, d, A, B, C, mask);
  };
  return {{"MatrixProd", plain}, {"MatrixProdMV", mv}, {"MatrixProdSelect", sel}, {"MatrixProdSelectMV", selmv}};
}

// Worked cells: C[0][0] = 1*3 + 2*1 = 5 with -999*5 skipped; C[0][1] = 2*2 = 4, since both other
// terms hold -999; C[1][0] = 0.5*3 + 4*5 = 21.5; C[1][1] = 4*6 = 24. C starts at 77, so an
// unwritten cell would show.
TYPED_TEST(SameTypeProducts, SkipMissingTermsAndFollowTheMask) {
  using T = TypeParam;
  auto A = MakeMatrix<T>(2, 3, {1, 2, M, 0.5, M, 4});
  auto B = MakeMatrix<T>(3, 2, {3, M, 1, 2, 5, 6});
  const int allColumns[] = {1, 1};
  for (auto& [name, product] : AllProducts<T>(allColumns)) {
    auto C = FilledMatrix<T>(2, 2, 77);
    ASSERT_EQ(product(2, 3, 3, 2, A, B, C), 0) << name;
    EXPECT_EQ(C[0][0], T(5)) << name;
    EXPECT_EQ(C[0][1], T(4)) << name;
    EXPECT_EQ(C[1][0], T(21.5)) << name;
    EXPECT_EQ(C[1][1], T(24)) << name;
  }
  // A mask entry other than exactly 1 leaves its column 0.
  const int secondOff[] = {1, 2};
  for (auto& [name, product] : AllProducts<T>(secondOff)) {
    // Only the Select forms read the mask, so the other two are left out of this check.
    if (std::string(name).find("Select") == std::string::npos) continue;
    auto C = FilledMatrix<T>(2, 2, 77);
    ASSERT_EQ(product(2, 3, 3, 2, A, B, C), 0);
    EXPECT_EQ(C[0][0], T(5)) << name;
    EXPECT_EQ(C[0][1], T(0)) << name;
    EXPECT_EQ(C[1][1], T(0)) << name;
  }
}

TYPED_TEST(SameTypeProducts, ShapesAndNaN) {
  using T = TypeParam;
  const int mask[] = {1, 1, 1};
  for (auto& [name, product] : AllProducts<T>(mask)) {
    // Inner sizes differ: 1 and C untouched.
    auto A = FilledMatrix<T>(2, 3, 1);
    auto B = FilledMatrix<T>(2, 2, 1);
    auto C = FilledMatrix<T>(2, 2, 77);
    EXPECT_EQ(product(2, 3, 2, 2, A, B, C), 1) << name;
    EXPECT_EQ(C[0][0], T(77)) << name;
    EXPECT_EQ(C[1][1], T(77)) << name;
    // rowsA = 0: nothing written.
    EXPECT_EQ(product(0, 2, 2, 2, A, B, C), 0) << name;
    EXPECT_EQ(C[0][0], T(77)) << name;
    // colsA = rowsB = 0: every cell 0.
    EXPECT_EQ(product(2, 0, 0, 2, A, B, C), 0) << name;
    EXPECT_EQ(C[0][0], T(0)) << name;
    EXPECT_EQ(C[1][1], T(0)) << name;
    // NaN is present and spreads; a (-999, NaN) term is skipped.
    auto An = MakeMatrix<T>(2, 2, {kNaN, 1, M, 1});
    auto Bn = MakeMatrix<T>(2, 1, {kNaN, 3});
    auto Cn = FilledMatrix<T>(2, 1, 0);
    // Cn[0][0] = NaN*NaN + 1*3 is NaN. Cn[1][0] skips -999*NaN and keeps 1*3 = 3, so a -999 factor
    // excludes its term even when the other factor is NaN.
    ASSERT_EQ(product(2, 2, 2, 1, An, Bn, Cn), 0);
    EXPECT_TRUE(std::isnan(Cn[0][0])) << name;
    EXPECT_EQ(Cn[1][0], T(3)) << name;
  }
}

// The sum lives in C's type, rounded after every term: (1e8 + 4) + 4 stays
// 1e8 in float (100000004 is a tie, rounded to even), while summed in double
// it is 100000008, which float holds exactly.
TEST(MixedProducts, RunningSumRoundedToTheOutputType) {
  auto Ad = MakeMatrix<double>(1, 3, {1e8, 4, 4});
  auto Af = MakeMatrix<float>(1, 3, {1e8, 4, 4});
  auto Bd = MakeMatrix<double>(3, 1, {1, 1, 1});
  auto Bf = MakeMatrix<float>(3, 1, {1, 1, 1});
  auto Cf = FilledMatrix<float>(1, 1, 0);
  auto Cd = FilledMatrix<double>(1, 1, 0);

  // run calls one product on the fixed 1 x 3 and 3 x 1 operands. floatOutput chooses whether Cf or
  // Cd holds the result.
  struct Case {
    const char* name;
    std::function<int()> run;
    double expected;
    bool floatOutput;
  };
  // In each listed case a float output gives 1e8 and a double output gives 100000008, whatever the
  // input types, so only the type of C decides the rounding.
  const Case cases[] = {
      {"float*float->float", [&] { return MatrixProd(1, 3, 3, 1, Af, Bf, Cf); }, 1e8, true},
      {"double*float->float", [&] { return MatrixProd(1, 3, 3, 1, Ad, Bf, Cf); }, 1e8, true},
      {"double*double->float", [&] { return MatrixProd(1, 3, 3, 1, Ad, Bd, Cf); }, 1e8, true},
      {"MV float*double->float", [&] { return MatrixProdMV(1, 3, 3, 1, Af, Bd, Cf); }, 1e8, true},
      {"MV double*float->float", [&] { return MatrixProdMV(1, 3, 3, 1, Ad, Bf, Cf); }, 1e8, true},
      {"SelectMV double*float->float", [&] {
         const int mask[] = {1};
         return MatrixProdSelectMV(1, 3, 3, 1, Ad, Bf, Cf, mask);
       }, 1e8, true},
      {"SelectMV double*double->float", [&] {
         const int mask[] = {1};
         return MatrixProdSelectMV(1, 3, 3, 1, Ad, Bd, Cf, mask);
       }, 1e8, true},
      {"MV float*double->double", [&] { return MatrixProdMV(1, 3, 3, 1, Af, Bd, Cd); }, 100000008, false},
      {"MV double*float->double", [&] { return MatrixProdMV(1, 3, 3, 1, Ad, Bf, Cd); }, 100000008, false},
      {"MV float*float->double", [&] { return MatrixProdMV(1, 3, 3, 1, Af, Bf, Cd); }, 100000008, false},
      {"SelectMV double*float->double", [&] {
         const int mask[] = {1};
         return MatrixProdSelectMV(1, 3, 3, 1, Ad, Bf, Cd, mask);
       }, 100000008, false},
  };
  for (const Case& c : cases) {
    // Both outputs are reset each time, so no case starts from the previous case's sum.
    Cf[0][0] = 0;
    Cd[0][0] = 0;
    ASSERT_EQ(c.run(), 0) << c.name;
    if (c.floatOutput) {
      EXPECT_EQ(Cf[0][0], static_cast<float>(c.expected)) << c.name;
    } else {
      EXPECT_EQ(Cd[0][0], c.expected) << c.name;
    }
  }
}

// Only the double x float -> float MV product marks a cell -999: at least one
// skipped term and a sum of exactly 0.
TEST(MixedProducts, MarkEmptyCellsOfTheDoubleFloatFloatForm) {
  struct Case {
    const char* name;
    double a[3];
    double b[3];
    double expected;
  };
  // In the first case every term has a -999 factor. In the second, 1*2 + -1*2 = 0 with one term
  // skipped, which gives -999. The third also sums to 0 but skips nothing, so it stays 0. The
  // fourth skips a term but sums to 4.
  const Case cases[] = {
      {"all terms missing", {M, M, 1}, {1, 2, M}, M},
      {"1*2 + -1*2 + missing", {1, -1, M}, {2, 2, 5}, M},
      {"1*2 + -1*2 + 0*5, nothing missing", {1, -1, 0}, {2, 2, 5}, 0},
      {"nonzero sum with a skipped term", {1, 1, M}, {2, 2, 5}, 4},
  };
  for (const Case& c : cases) {
    auto A = MakeMatrix<double>(1, 3, {c.a[0], c.a[1], c.a[2]});
    auto B = MakeMatrix<float>(3, 1, {c.b[0], c.b[1], c.b[2]});
    auto C = FilledMatrix<float>(1, 1, 77);
    ASSERT_EQ(MatrixProdMV(1, 3, 3, 1, A, B, C), 0);
    EXPECT_EQ(C[0][0], static_cast<float>(c.expected)) << c.name;
    // No other product writes -999.
    auto Ad = MakeMatrix<double>(1, 3, {c.a[0], c.a[1], c.a[2]});
    auto Bd = MakeMatrix<double>(3, 1, {c.b[0], c.b[1], c.b[2]});
    auto Cd = FilledMatrix<double>(1, 1, 77);
    ASSERT_EQ(MatrixProdMV(1, 3, 3, 1, Ad, Bd, Cd), 0);
    // The double form, fed the same values, must not give -999, even where every term is skipped.
    EXPECT_NE(Cd[0][0], M) << c.name;
  }
}

// Weighted mean of the selected columns: S / W over the included terms; a
// cell whose divisor is 0 (no included term, or B values summing to 0) is
// -999, not 0/0 or x/0.
TEST(MixedProducts, AdjustedProductDividesByTheIncludedWeights) {
  // Worked: C[0][0] takes 2*1 and 1*3 and skips -999*5, so S = 5, W = 1 + 3 = 4 and S / W = 1.25.
  // C[0][1] has W = 1 - 1 = 0, so it is -999. Column 2 of B is all -999. Column 3 is masked off
  // and gives 0. Row 1 gives 0/9 and row 2 gives 9/9.
  auto A = MakeMatrix<double>(3, 3, {2, 1, M, 0, 0, 0, 1, 1, 1});
  auto B = MakeMatrix<float>(3, 4, {1, 1, M, 1, 3, -1, M, 1, 5, 0, M, 1});
  auto C = FilledMatrix<double>(3, 4, 77);
  const int mask[] = {1, 1, 1, 0};
  ASSERT_EQ(MatrixProdSelectMV_Adjust(3, 3, 3, 4, A, B, C, mask), 0);
  const double expected[3][4] = {{1.25, M, M, 0}, {0, M, M, 0}, {1, M, M, 0}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(C[i][j], expected[i][j]) << i << "," << j;
  // B has two rows against A's three columns, so the call is refused with 1.
  EXPECT_EQ(MatrixProdSelectMV_Adjust(3, 3, 2, 4, A, B, C, mask), 1);
}

template <class T>
class SameTypeAlgebra : public ::testing::Test {};
TYPED_TEST_SUITE(SameTypeAlgebra, Precisions);

TYPED_TEST(SameTypeAlgebra, TransposeCopyAndMirror) {
  using T = TypeParam;
  auto A = MakeMatrix<T>(2, 3, {1, 2, 3, 4, 5, 6});
  auto Tr = FilledMatrix<T>(3, 2, 0);
  // The 3 x 2 target gets Tr[j][i] = A[i][j], so Tr[0][1] = A[1][0] = 4. A call with zero rows
  // leaves the target as it was filled.
  TransposeMatrix(2, 3, A, Tr);
  EXPECT_EQ(Tr[0][1], T(4));
  EXPECT_EQ(Tr[2][0], T(3));
  auto untouched = FilledMatrix<T>(3, 2, 9);
  TransposeMatrix(0, 3, A, untouched);
  EXPECT_EQ(untouched[0][0], T(9));

  auto S = MakeMatrix<T>(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  // Source and target are the same matrix here. The full transpose is expected, so each mirrored
  // pair must end up swapped.
  TransposeSqMatrix(3, S.get(), S.get());
  const double transposed[9] = {1, 4, 7, 2, 5, 8, 3, 6, 9};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(S[i / 3][i % 3], T(transposed[i]));

  auto copy = FilledMatrix<T>(2, 3, 0);
  CopyMatrix(2, 3, A, copy);
  EXPECT_EQ(copy[1][2], T(6));

  auto U = MakeMatrix<T>(3, 3, {1, 2, 3, 0, 5, 6, 0, 0, 9});
  auto L = MakeMatrix<T>(3, 3, {1, 0, 0, 2, 5, 0, 3, 6, 9});
  // The lower triangle is copied over the upper one, giving the same symmetric matrix that
  // UpperToLowerMatrix produces from U.
  LowerToUpperMatrix(3, L.get());
  const double symmetric[9] = {1, 2, 3, 2, 5, 6, 3, 6, 9};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(L[i / 3][i % 3], T(symmetric[i]));
  // UpperToLowerMatrix is exercised for double only. A 1 x 1 matrix has nothing to mirror and
  // keeps its value.
  if constexpr (std::is_same_v<T, double>) {
    UpperToLowerMatrix(3, U.get());
    for (int i = 0; i < 9; ++i) EXPECT_EQ(U[i / 3][i % 3], symmetric[i]);
    auto one = MakeMatrix<double>(1, 1, {4});
    UpperToLowerMatrix(1, one.get());
    EXPECT_EQ(one[0][0], 4);
  }
}

TYPED_TEST(SameTypeAlgebra, ScalarsSumsAndVectors) {
  using T = TypeParam;
  auto A = MakeMatrix<T>(2, 2, {1, M, 3, 4});
  // The trace adds 1 + 4 = 5, and an order of 0 gives 0.
  EXPECT_EQ(MatrixTrace(2, A.get()), T(5));
  EXPECT_EQ(MatrixTrace(0, A.get()), T(0));

  // s = 0 turns present cells into 0, missing cells stay missing.
  auto B = FilledMatrix<T>(2, 2, 7);
  EXPECT_EQ(ScalarMatrixProd(2, 2, T(0), A.get(), B.get()), 0);
  EXPECT_EQ(B[0][0], T(0));
  EXPECT_EQ(B[0][1], kMissing<T>);
  EXPECT_EQ(ScalarMatrixProd(2, 2, T(2), A.get(), B.get()), 0);
  EXPECT_EQ(B[1][1], T(8));

  // C = B * k + A, -999 an ordinary number.
  auto C = FilledMatrix<T>(2, 2, 0);
  auto Bs = MakeMatrix<T>(2, 2, {1, 1, 2, 2});
  // Worked with k = -3: C[0][0] = 1 + 1*(-3) = -2, C[0][1] = -999 - 3 = -1002, C[1][1] = 4 +
  // 2*(-3) = -2.
  EXPECT_EQ(MatrixSum(2, 2, 2, 2, A.get(), Bs.get(), C.get(), -3), 0);
  EXPECT_EQ(C[0][0], T(-2));
  EXPECT_EQ(C[0][1], T(-1002));
  EXPECT_EQ(C[1][1], T(-2));
  auto D = FilledMatrix<T>(2, 2, 77);
  // B is declared with 3 columns against A's 2, so the call is refused with 1 and D stays at 77.
  EXPECT_EQ(MatrixSum(2, 2, 2, 3, A.get(), Bs.get(), D.get(), 1), 1);
  EXPECT_EQ(D[0][0], T(77));

  T x[] = {1, 2, M};
  T y[] = {3, 4, 1};
  EXPECT_EQ(VectorProd(3, x, y), T(1 * 3 + 2 * 4 - 999));
  EXPECT_EQ(VectorProd(0, x, y), T(0));
  auto outer = FilledMatrix<T>(3, 3, 0);
  // VectorOuterProd returns 1 after filling the 3 x 3 result, where outer[1][0] = x[1]*y[0] = 6,
  // and it also returns 1 for an empty first vector.
  EXPECT_EQ(VectorOuterProd(3, 3, x, y, outer.get()), 1);
  EXPECT_EQ(outer[1][0], T(6));
  EXPECT_EQ(VectorOuterProd(0, 3, x, y, outer.get()), 1);
}

TEST(MixedAlgebra, WideningForms) {
  // 0.1 is first rounded to float, so the widened transpose holds that float's value, not the
  // double nearest 0.1.
  auto A = MakeMatrix<float>(1, 2, {0.1, 2});
  auto Td = FilledMatrix<double>(2, 1, 0);
  TransposeMatrix(1, 2, A.get(), Td.get());
  EXPECT_EQ(Td[0][0], static_cast<double>(0.1f));
  float x[] = {1.5f, 2};
  int y[] = {2, -3};
  // Mixed float and int inputs: 1.5*2 + 2*(-3) = -3.
  EXPECT_EQ(VectorProd(2, x, y), -3.0f);
  auto I = MakeMatrix<int>(2, 2, {1, 2, 3, 4});
  TransposeSqMatrix(2, I.get(), I.get());
  EXPECT_EQ(I[0][1], 3);
  EXPECT_EQ(I[1][0], 2);
}

}  // namespace

}  // namespace numeric_matrix_algebra_test
