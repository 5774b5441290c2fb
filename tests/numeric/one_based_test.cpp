/*
 * Checks the allocators that give vectors, matrices and a 3-D tensor indexed from any lower bound,
 * the views that re-index part of a matrix or a flat array, the converters between 0-based
 * matrices and one-based ones whose row and column 0 stay unused, and nrerror. The layout tests
 * compare element addresses to show that rows, and the planes of a tensor, lie end to end. The
 * death tests run each call in a child process and match its whole error output against an
 * anchored pattern.
 */
#include "numeric/one_based.hpp"

#include <gtest/gtest.h>

#include <climits>

#include "one_based_fixtures.hpp"

namespace numeric_one_based_test {

namespace {
// This is the second line that nrerror writes. The dot is escaped because the expected output is
// matched as a regular expression.
const char* const kSorry = "Sorry, you have to quit and restart the program\\.\n";

TEST(IndexRangeVectors, UsableIndicesStayInsideTheirBlock) {
  // AddressSanitizer catches any write outside the block of n + 1 elements.
  float* v = vector(1, 5);
  for (long i = 1; i <= 5; ++i) v[i] = static_cast<float>(i);
  v[0] = -1;  // the spare element
  EXPECT_EQ(v[5], 5.0f);
  free_vector(v, 1, 5);

  int* iv = ivector(5, 9);  // lower bounds other than 1 are allowed
  for (long i = 5; i <= 9; ++i) iv[i] = static_cast<int>(i);
  EXPECT_EQ(iv[9] - iv[5], 4);
  free_ivector(iv, 5, 9);

  double* dv = dvector(0, 2);
  dv[0] = 1;
  dv[2] = 3;
  free_dvector(dv, 0, 2);
  unsigned char* cv = cvector(1, 3);
  cv[3] = 7;
  free_cvector(cv, 1, 3);
  unsigned long* lv = lvector(1, 2);
  lv[2] = ULONG_MAX;
  EXPECT_EQ(lv[2], ULONG_MAX);
  free_lvector(lv, 1, 2);
}

TEST(IndexRangeMatrices, RowsLieOneAfterAnother) {
  float** m = matrix(1, 3, 1, 2);
  // Row pointers of a 1..3 by 1..2 matrix lie 2 apart, and the element after each row's last one
  // is the next row's first.
  EXPECT_EQ(m[2] - m[1], 2);
  EXPECT_EQ(&m[1][2] + 1, &m[2][1]);
  EXPECT_EQ(&m[2][2] + 1, &m[3][1]);
  for (long i = 1; i <= 3; ++i)
    for (long j = 1; j <= 2; ++j) m[i][j] = static_cast<float>(10 * i + j);
  EXPECT_EQ(m[3][2], 32.0f);
  free_matrix(m, 1, 3, 1, 2);

  double** d = dmatrix(0, 1, 2, 4);
  // Columns 2..4 give rows of 3 elements, so d[0][4] is followed directly by d[1][2].
  EXPECT_EQ(&d[0][4] + 1, &d[1][2]);
  d[1][4] = 1.5;
  free_dmatrix(d, 0, 1, 2, 4);
  int** im = imatrix(1, 2, 1, 2);
  im[2][2] = 4;
  free_imatrix(im, 1, 2, 1, 2);
}

TEST(IndexRangeMatrices, TensorPlanesAndRowsAreContiguous) {
  float*** t = f3tensor(1, 2, 1, 3, 1, 4);
  EXPECT_EQ(&t[1][1][4] + 1, &t[1][2][1]);
  EXPECT_EQ(&t[1][3][4] + 1, &t[2][1][1]);
  // A plane holds 3 rows of 4, so the first rows of consecutive planes lie 12 elements apart.
  EXPECT_EQ(t[2][1] - t[1][1], 3 * 4);
  for (long i = 1; i <= 2; ++i)
    for (long j = 1; j <= 3; ++j)
      for (long k = 1; k <= 4; ++k) t[i][j][k] = static_cast<float>(100 * i + 10 * j + k);
  EXPECT_EQ(t[2][3][4], 234.0f);
  free_f3tensor(t, 1, 2, 1, 3, 1, 4);
}

TEST(IndexRangeMatrices, ViewsShowTheUnderlyingData) {
  float** a = matrix(1, 5, 1, 6);
  for (long i = 1; i <= 5; ++i)
    for (long j = 1; j <= 6; ++j) a[i][j] = static_cast<float>(10 * i + j);
  // The view covers rows 3..4 and columns 2..5 of a, renumbered from 1: view[1][1] is a[3][2] =
  // 32, view[2][4] is a[4][5] = 45, and writing view[1][2] changes a[3][3].
  float** view = submatrix(a, 3, 4, 2, 5, 1, 1);
  EXPECT_EQ(view[1][1], 32.0f);
  EXPECT_EQ(view[2][4], 45.0f);
  view[1][2] = -1;
  EXPECT_EQ(a[3][3], -1.0f);
  free_submatrix(view, 1, 2, 1, 4);
  EXPECT_EQ(a[5][6], 56.0f);  // the underlying matrix is intact
  free_matrix(a, 1, 5, 1, 6);

  float flat[6] = {1, 2, 3, 4, 5, 6};
  // The flat array is read row by row as a 2 x 3 matrix indexed from 1, so c[2][3] is flat[5] = 6.
  float** c = convert_matrix(flat, 1, 2, 1, 3);
  EXPECT_EQ(c[1][1], 1.0f);
  EXPECT_EQ(c[2][3], 6.0f);
  free_convert_matrix(c, 1, 2, 1, 3);
}

template <class T>
class Converters : public ::testing::Test {};
TYPED_TEST_SUITE(Converters, RealTypes);

TYPED_TEST(Converters, RoundTripLeavesRowAndColumnZeroAlone) {
  using T = TypeParam;
  auto A = ZeroBased<T>({{1, 2, 3}, {4, 5, 6}});
  auto A1 = OneBased<T>({{0, 0, 0}, {0, 0, 0}}, static_cast<T>(-7));
  Convertn_n1(2, 3, A.get(), A1.get());
  EXPECT_EQ(A1[2][3], static_cast<T>(6));
  EXPECT_EQ(A1[1][1], static_cast<T>(1));
  auto B = ZeroBased<T>({{0, 0, 0}, {0, 0, 0}});
  Convertn1_n(2, 3, A1.get(), B.get());
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(B[i][j], A[i][j]);
  // Row and column 0 of the one-based matrix still hold the sentinel -7 after copying in both
  // directions.
  for (int j = 0; j <= 3; ++j) EXPECT_EQ(A1[0][j], static_cast<T>(-7));
  for (int i = 0; i <= 2; ++i) EXPECT_EQ(A1[i][0], static_cast<T>(-7));
  Convertn_n1(0, 3, A.get(), A1.get());  // nothing copied
  Convertn1_n(2, 0, A1.get(), B.get());
}

TEST(Converters, MixedFormsRoundToTheNearestFloat) {
  auto D = ZeroBased<double>({{0.1, 1e-40}});
  auto F1 = OneBased<float>({{0, 0}});
  Convertn_n1(1, 2, D.get(), F1.get());
  EXPECT_EQ(F1[1][1], 0.1f);
  auto F = ZeroBased<float>({{0.1}});
  auto D1 = OneBased<double>({{0}});
  // Widening keeps the float's own value, not the double nearest 0.1, and narrowing it back gives
  // 0.1f again.
  Convertn_n1(1, 1, F.get(), D1.get());
  EXPECT_EQ(D1[1][1], static_cast<double>(0.1f));
  auto back = ZeroBased<float>({{0}});
  Convertn1_n(1, 1, D1.get(), back.get());
  EXPECT_EQ(back[0][0], 0.1f);
}

TEST(NrerrorDeathTest, WritesTwoLinesAndExitsWithStatusOne) {
  EXPECT_EXIT(nrerror("Too many iterations in tqli"), ::testing::ExitedWithCode(1),
              std::string("^Too many iterations in tqli\n") + kSorry + "$");
}

TEST(NrerrorDeathTest, AllocationFailuresNameTheirAllocator) {
  struct Case {
    void (*allocate)();
    const char* message;
  };
  // The number in each message tells which allocation step failed. dmatrix and imatrix report
  // under the matrix() name, and lvector(3, 0) has its upper bound below its lower one.
  const Case cases[] = {
      {[] { vector(1, LONG_MAX); }, "allocation failure in vector\\(\\)"},
      {[] { ivector(LONG_MIN, LONG_MAX); }, "allocation failure in ivector\\(\\)"},
      {[] { dvector(1, LONG_MAX / 4); }, "allocation failure in dvector\\(\\)"},
      {[] { lvector(3, 0); }, "allocation failure in lvector\\(\\)"},
      {[] { matrix(1, LONG_MAX, 1, 2); }, "allocation failure 1 in matrix\\(\\)"},
      {[] { dmatrix(1, 2, 1, LONG_MAX / 2); }, "allocation failure 2 in matrix\\(\\)"},
      {[] { imatrix(1, 3, 1, LONG_MAX / 2); }, "allocation failure 2 in matrix\\(\\)"},
      {[] { f3tensor(1, 2, 1, LONG_MAX / 2, 1, 2); }, "allocation failure 2 in f3tensor\\(\\)"},
      {[] { f3tensor(1, 2, 1, 3, 1, LONG_MAX / 4); }, "allocation failure 3 in f3tensor\\(\\)"},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(c.allocate(), ::testing::ExitedWithCode(1), std::string("^") + c.message + "\n" + kSorry + "$")
        << c.message;
  }
}
}  // namespace

}  // namespace numeric_one_based_test
