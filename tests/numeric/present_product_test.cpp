#include "base/missing.hpp"
#include "numeric/present_product.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "base/arrays.hpp"
#include "numeric/matrix_algebra.hpp"

namespace numeric_present_product_test {

namespace {
constexpr double M = -999;
using Precisions = ::testing::Types<float, double>;
}  // namespace

// The product over the present cells of a fixed A against MatrixProdMV, bit
// for bit (NaN for NaN): A in float and double with zeros (of both signs),
// -999, negative values, a NaN and an empty row; B with -999 and zeros, one B
// with a NaN and one with an infinity (handed to MatrixProdMV), and
// several widths of B through one object.
template <class T>
class PresentRowProducts : public ::testing::Test {};
TYPED_TEST_SUITE(PresentRowProducts, Precisions);

TYPED_TEST(PresentRowProducts, EqualMatrixProdMV) {
  using T = TypeParam;
  constexpr int rows = 5, cols = 7;
  OwnedMatrix<T> A(rows, cols);
  for (int i = 0; i < rows; ++i)
    for (int k = 0; k < cols; ++k) A[i][k] = (i + k) % 3 == 0 ? T(0) : static_cast<T>(std::sin(1.1 * i + 2.3 * k) * 7);
  A[0][1] = static_cast<T>(-0.0);
  A[1][2] = static_cast<T>(M);
  A[2][4] = std::numeric_limits<T>::quiet_NaN();
  for (int k = 0; k < cols; ++k) A[3][k] = 0;
  const PresentRowProduct<T> product(rows, cols, A.get());
  enum Special { kPlain, kNaN, kInfinity };
  for (int width : {1, 3, 6})
    for (Special special : {kPlain, kNaN, kInfinity}) {
      OwnedMatrix<double> B(cols, width), expected(rows, width), got(rows, width);
      for (int k = 0; k < cols; ++k)
        for (int j = 0; j < width; ++j) B[k][j] = (k * width + j) % 4 == 0 ? 0.0 : std::cos(0.7 * k - 1.9 * j) / 3;
      B[2][0] = M;
      if (special == kNaN) B[5][width - 1] = kNaN;
      if (special == kInfinity) B[0][0] = std::numeric_limits<double>::infinity();
      MatrixProdMV(rows, cols, cols, width, A.get(), B.get(), expected.get());
      product.Multiply(width, B.get(), got.get());
      for (int i = 0; i < rows; ++i)
        for (int j = 0; j < width; ++j) {
          if (std::isnan(expected[i][j])) {
            EXPECT_TRUE(std::isnan(got[i][j])) << width << " " << special << " cell " << i << "," << j;
            continue;
          }
          EXPECT_EQ(got[i][j], expected[i][j]) << width << " " << special << " cell " << i << "," << j;
          EXPECT_EQ(std::signbit(got[i][j]), std::signbit(expected[i][j])) << "cell " << i << "," << j;
        }
    }
}

// The product over some columns of A, at unit row totals over them or not,
// against MatrixProdMV on that matrix formed outright, bit for bit: a row
// whose kept cells are all zero (its total taken as 1), a row with -999 and
// a negative cell among the kept columns, a column left out that holds the
// row's only weight; one object formed twice over other columns (its lists
// kept), and a B with an infinity (handed to MatrixProdMV).
TYPED_TEST(PresentRowProducts, OverSomeColumnsEqualTheMatrixOfThoseColumns) {
  using T = TypeParam;
  constexpr int rows = 4, cols = 6, width = 3;
  OwnedMatrix<T> A(rows, cols);
  for (int i = 0; i < rows; ++i)
    for (int k = 0; k < cols; ++k) A[i][k] = (i * cols + k) % 4 == 1 ? T(0) : static_cast<T>(1 + (i * 7 + k * 3) % 10) / 3;
  for (int k = 0; k < cols; ++k) A[0][k] = 0;
  A[0][5] = 2;  // row 0 holds weight only in a column left out by the first set
  A[1][2] = static_cast<T>(M);
  A[1][3] = static_cast<T>(-0.5);
  PresentRowProduct<T> product;
  for (const std::vector<int>& columns : {std::vector<int>{1, 2, 3, 4}, std::vector<int>{0, 3, 5}})
    for (bool unit : {false, true})
      for (bool infinite : {false, true}) {
        const int kept = static_cast<int>(columns.size());
        OwnedMatrix<T> K(rows, kept);
        for (int i = 0; i < rows; ++i) {
          T total = 0;
          for (int k : columns)
            if (A[i][k] != static_cast<T>(M)) total += A[i][k];
          if (total == 0) total = 1;
          for (int a = 0; a < kept; ++a) {
            const T v = A[i][columns[static_cast<std::size_t>(a)]];
            K[i][a] = unit && v != static_cast<T>(M) ? static_cast<T>(v / total) : v;
          }
        }
        OwnedMatrix<double> B(kept, width), expected(rows, width), got(rows, width);
        for (int a = 0; a < kept; ++a)
          for (int j = 0; j < width; ++j) B[a][j] = std::cos(0.3 * a + 1.7 * j) / 7;
        B[kept - 1][1] = M;
        if (infinite) B[0][2] = std::numeric_limits<double>::infinity();
        product.FormOverColumns(rows, A.get(), columns, unit);
        MatrixProdMV(rows, kept, kept, width, K.get(), B.get(), expected.get());
        product.Multiply(width, B.get(), got.get());
        for (int i = 0; i < rows; ++i)
          for (int j = 0; j < width; ++j) {
            if (std::isnan(expected[i][j])) {
              EXPECT_TRUE(std::isnan(got[i][j])) << "cell " << i << "," << j;
              continue;
            }
            EXPECT_EQ(got[i][j], expected[i][j]) << kept << " columns, unit " << unit << ", cell " << i << "," << j;
          }
      }
}

}  // namespace numeric_present_product_test
