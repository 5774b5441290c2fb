/*
 * These tests check the allocators: zero-filled matrices, row swaps, triangular rows, pointer
 * arrays and 4-D arrays released level by level, OwnedMatrix extents and moves, and the generic
 * nested forms. Death tests check that out-of-limit requests end with status 1 and the expected
 * message.
 */
#include "base/arrays.hpp"
#include "base/compare.hpp"

#include <gtest/gtest.h>

namespace base_arrays_test {

TEST(Arrays, MatrixRowsAreZeroFilledAndSwappable) {
  double** m = dim2Double(3, 4);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(m[i][j], 0.0);
  m[0][3] = 7;
  swap(m, 0, 2);
  EXPECT_EQ(m[2][3], 7);
  free2D(m, 3);
  // Freeing a null matrix is accepted.
  free2D(static_cast<double**>(nullptr), 3);
}

TEST(Arrays, TriangularRowsGrowByOne) {
  double** t = reinterpret_cast<double**>(dim2DT(8, 4));
  for (int i = 0; i < 4; ++i) t[i][i] = i + 1;  // the last element of each row
  EXPECT_EQ(t[3][3], 4);
  // Row i holds i+1 elements laid end to end, so the step from one row start to the next equals
  // the earlier row's length: row 0 gives 1 and row 2 gives 3.
  EXPECT_EQ(t[1] - t[0], 1);
  EXPECT_EQ(t[3] - t[2], 3);
  free2D(t, 4);
}

TEST(Arrays, PointerArrayFilledRowByRowIsReleasedRowByRow) {
  void** p = dim1Dptr(3);
  for (int i = 0; i < 3; ++i) p[i] = dim1Dfloat(i + 2);
  free2D(p, 3);
  int**** x = dim4<int>(2, 3, 4, 5);
  x[1][2][3][4] = 9;
  free4D(x, 2, 3, 4);
}

TEST(Arrays, OwnedMatrixKnowsItsExtents) {
  OwnedMatrix<float> m(2, 5);
  EXPECT_EQ(m.rows(), 2);
  EXPECT_EQ(m.cols(), 5);
  m[1][4] = 1.5f;
  OwnedMatrix<float> n = std::move(m);
  EXPECT_EQ(n[1][4], 1.5f);
  // The moved-from matrix is left holding null.
  EXPECT_EQ(m.get(), nullptr);
}

TEST(Arrays, GenericFormsNestTheirLevels) {
  double*** x = static_cast<double***>(dim(3, sizeof(double), {2, 3, 4}));
  x[1][2][3] = 5;
  EXPECT_EQ(x[0][0][0], 0.0);
  free3D(x, 2, 3);
  double*** t = static_cast<double***>(dimT(3, sizeof(double), {2, 4}));
  t[1][3][3] = 1;
  // With dimT the last level is triangular, so t[1][2] holds 3 elements.
  EXPECT_EQ(t[1][3] - t[1][2], 3);
  free3D(t, 2, 4);
  int* v = static_cast<int*>(dim(1, sizeof(int), {5}));
  v[4] = 1;
  free1D(v);
}

// 21 dimensions pass the limit of 20. dimT refuses 1 or 21 dimensions. dim(2, ...) given only one
// extent is also refused.
TEST(ArraysDeathTest, GenericFormsRefuseTheirLimitsWithStatusOne) {
  EXPECT_EXIT(dim(21, 8, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}),
              testing::ExitedWithCode(1), "^Error!!! No more than 20 dimensions is allowed in an array$");
  EXPECT_EXIT(dimT(1, 8, {}), testing::ExitedWithCode(1), "^Error in array allocation !!!$");
  EXPECT_EXIT(dimT(21, 8, {}), testing::ExitedWithCode(1), "^Error in array allocation !!!$");
  EXPECT_EXIT(dim(2, 8, {3}), testing::ExitedWithCode(1), "^Error in array allocation !!!$");
}

}  // namespace base_arrays_test
