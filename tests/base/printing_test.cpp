/*
 * Tests the matrix, half-matrix and vector printers by capturing their output in a TextOutput and
 * comparing the exact text. Most cases are typed tests that run once for float and once for
 * double. Where float rounding changes the printed digits, the expected text branches on the type.
 * The cases cover wrapping, digit clamping, half-matrix offsets, square-root forms, empty inputs,
 * ordering arrays, file-positioned writes and non-real element types.
 */
#include "base/printing.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/arrays.hpp"
#include "test_streams.hpp"

namespace base_printing_test {

// Reference texts: tests/reference/base_printing.py (Python's % follows C printf).

namespace {

// Empty typed fixture: each TYPED_TEST below runs for both float and double.
template <class T>
class PrintingTwins : public testing::Test {};
using Reals = testing::Types<float, double>;
TYPED_TEST_SUITE(PrintingTwins, Reals);

// Sizes the matrix by the row count and the first row's length (zero columns when there are no
// rows), so every row must be as long as the first; static_cast<T> makes float cases see already
// rounded values.
template <class T>
OwnedMatrix<T> MatrixOf(const std::vector<std::vector<double>>& rows) {
  OwnedMatrix<T> m(static_cast<int>(rows.size()), rows.empty() ? 0 : static_cast<int>(rows[0].size()));
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (std::size_t j = 0; j < rows[i].size(); ++j) m[static_cast<int>(i)][j] = static_cast<T>(rows[i][j]);
  return m;
}

TYPED_TEST(PrintingTwins, LongRowsContinueWithABlankCell) {
  using T = TypeParam;
  std::vector<double> row;
  for (int i = 0; i < 12; ++i) row.push_back(1000 + i);
  OwnedMatrix<T> m = MatrixOf<T>({row});
  TextOutput out;
  // The expected return of 4 matches the width of "1000"; after each wrap, a continuation line
  // opens with a blank cell padded to that width.
  EXPECT_EQ(PrintMatrix(out.fp(), 1, 12, m.get(), 4, 0, 20), 4);
  EXPECT_EQ(out.Text(),
            "1000\t1001\t1002\t1003\t1004\t\n    \t1005\t1006\t1007\t1008\t1009\t\n    \t1010\t1011\t\n");
}

TYPED_TEST(PrintingTwins, TheDefaultWidthNeverWraps) {
  using T = TypeParam;
  OwnedMatrix<T> m(2, 3000);
  TextOutput out;
  // With kNoWrap, each of the 2 rows stays on one line of 3000 zero cells.
  PrintMatrix(out.fp(), 2, 3000, m.get(), 6, 0, kNoWrap);
  std::string expected;
  for (int j = 0; j < 3000; ++j) expected += "0\t";
  expected += "\n";
  EXPECT_EQ(out.Text(), expected + expected);
}

TYPED_TEST(PrintingTwins, DigitsAreClampedAndMissingValuesPrintAsNumbers) {
  using T = TypeParam;
  OwnedMatrix<T> m = MatrixOf<T>({{-999, 123.4, 0.1}});
  // At 17 significant digits, 0.1 prints differently because float stores it less exactly than
  // double.
  const std::string tenth17 = std::is_same_v<T, float> ? "0.10000000149011612" : "0.10000000000000001";
  // Digit counts of 0 and -5 both print like one significant digit ("-1e+03"); the huge count
  // prints 17 digits, as 123.4 shows.
  const struct {
    int digits;
    std::string text;
  } cases[] = {
      {3, "-999\t123\t0.1\t\n"},
      {2, "-1e+03\t1.2e+02\t0.1\t\n"},
      {0, "-1e+03\t1e+02\t0.1\t\n"},
      {-5, "-1e+03\t1e+02\t0.1\t\n"},
      {2147483647, "-999\t123.40000000000001\t" + tenth17 + "\t\n"},
  };
  for (const auto& c : cases) {
    TextOutput out;
    EXPECT_EQ(PrintMatrixTab(out.fp(), 1, 3, m.get(), c.digits), 1);
    std::string expected = c.text;
    // Above 17 digits a float input shows its own rounding of 123.4, which is 123.40000152587891.
    if (std::is_same_v<T, float> && c.digits > 17) expected = "-999\t123.40000152587891\t" + tenth17 + "\t\n";
    EXPECT_EQ(out.Text(), expected) << c.digits;
  }
  EXPECT_EQ(GetWidthMax(1, 3, m.get(), 2), 7);  // "1.2e+02"
  // With zero rows there is nothing to measure, so the width is 0.
  EXPECT_EQ(GetWidthMax(0, 3, m.get(), 2), 0);
}

TYPED_TEST(PrintingTwins, HalfMatricesLeaveBlankCellsBeforeTheOffset) {
  using T = TypeParam;
  // Each entry is 10*i+j, so the printed numbers show which cells were visited.
  std::vector<std::vector<double>> rows(4, std::vector<double>(4));
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) rows[i][j] = 10 * i + j;
  OwnedMatrix<T> m = MatrixOf<T>(rows);
  TextOutput half, none, ff, row, lower, lowerTab, neighbors;
  // With offset 1 the diagonal is skipped. Row i begins after i+1 blank cells of width 2, and the
  // last row, having no cells, is not printed; the call with n of 1 prints nothing.
  PrintHalfMatrix(half.fp(), 4, m.get(), 1, 6, kNoWrap);
  PrintHalfMatrix(none.fp(), 1, m.get(), 1, 6, kNoWrap);
  // One value per line from offset 2: cells (0,2), (0,3) and (1,3).
  PrintHalfMatrix_ff(ff.fp(), 4, m.get(), 2);
  // Every upper-triangle value goes on one tab-separated line, with no final newline.
  PrintHalfMatrix_row(row.fp(), 4, m.get(), 1);
  // The lower half includes the diagonal, and the return of 2 is the width of "22".
  EXPECT_EQ(PrintLowerHalfMatrix(lower.fp(), 3, m.get(), 6, 0, kNoWrap), 2);
  PrintLowerHalfMatrixTab(lowerTab.fp(), 3, m.get(), 6);
  // Prints the subdiagonal m[i+1][i], giving 10, 21 and 32 for n of 4.
  PrintNeighborRese(neighbors.fp(), 4, m.get(), 6);
  EXPECT_EQ(half.Text(), "  \t 1\t 2\t 3\t\n  \t  \t12\t13\t\n  \t  \t  \t23\t\n");
  EXPECT_EQ(none.Text(), "");
  EXPECT_EQ(ff.Text(), "2\n3\n13\n");
  EXPECT_EQ(row.Text(), "1\t2\t3\t12\t13\t23\t");
  EXPECT_EQ(lower.Text(), " 0\t\n10\t11\t\n20\t21\t22\t\n");
  EXPECT_EQ(lowerTab.Text(), "0\t\n10\t11\t\n20\t21\t22\t\n");
  EXPECT_EQ(neighbors.Text(), "10\t21\t32\t\n");
}

TYPED_TEST(PrintingTwins, RootFormsPrintAndMeasureSquareRoots) {
  using T = TypeParam;
  OwnedMatrix<T> m = MatrixOf<T>({{0, 16, 100}, {16, 0, 2.25}, {100, 2.25, 0}});
  TextOutput half, row;
  // The extra argument 1 selects square roots: 16 gives 4, 100 gives 10 and 2.25 gives 1.5, so the
  // cells are 3 wide.
  PrintHalfMatrix(half.fp(), 3, m.get(), 1, 6, 1, kNoWrap);
  PrintHalfMatrix_row(row.fp(), 3, m.get(), 1, 1);
  EXPECT_EQ(half.Text(), "   \t  4\t 10\t\n   \t   \t1.5\t\n");
  EXPECT_EQ(row.Text(), "4\t10\t1.5\t");
  EXPECT_EQ(GetWidthMaxSqrt(3, 3, m.get(), 6, 1), 3);
}

TYPED_TEST(PrintingTwins, EmptyInputsFollowEachFormsRule) {
  using T = TypeParam;
  OwnedMatrix<T> m(1, 1);
  T v[1] = {1};
  TextOutput matrix, matrixTab, vector, vectorTab, neighbors;
  // With zero rows nothing prints, and the expected return follows the sixth argument, 0 or 7.
  EXPECT_EQ(PrintMatrix(matrix.fp(), 0, 5, m.get(), 6, 0, kNoWrap), 0);
  EXPECT_EQ(PrintMatrix(matrix.fp(), 0, 5, m.get(), 6, 7, kNoWrap), 7);
  PrintMatrixTab(matrixTab.fp(), 0, 5, m.get(), 6);
  EXPECT_EQ(PrintVector(vector.fp(), 0, v, 6, 0, 0, nullptr, kNoWrap), 0);
  PrintVectorTab(vectorTab.fp(), 0, v, 6, nullptr);
  // For n of 1 there is no subdiagonal, yet a newline is still written, as the vector forms also
  // do.
  PrintNeighborRese(neighbors.fp(), 1, m.get(), 6);
  EXPECT_EQ(matrix.Text(), "");
  EXPECT_EQ(matrixTab.Text(), "");
  EXPECT_EQ(vector.Text(), "\n");
  EXPECT_EQ(vectorTab.Text(), "\n");
  EXPECT_EQ(neighbors.Text(), "\n");
}

TYPED_TEST(PrintingTwins, VectorsFollowTheirOrderAndStartColumn) {
  using T = TypeParam;
  const T v[3] = {static_cast<T>(1.5), 22, 333};
  // Orders are 1-based: {3,1,2} prints v[2], v[0], v[1]; in badOrder the out-of-range entries 0
  // and 4 leave empty cells.
  const int order[3] = {3, 1, 2};
  const int badOrder[3] = {0, 4, 1};
  TextOutput aligned, tab, bad;
  EXPECT_EQ(PrintVector(aligned.fp(), 3, v, 6, 3, 2, order, 6), 3);
  PrintVectorTab(tab.fp(), 3, v, 6, order);
  PrintVectorTab(bad.fp(), 3, v, 6, badOrder);
  EXPECT_EQ(aligned.Text(), "333\t1.5\t\n  \t 22\t\n");
  EXPECT_EQ(tab.Text(), "333\t1.5\t22\t\n");
  EXPECT_EQ(bad.Text(), "\t\t1.5\t\n");
}

TYPED_TEST(PrintingTwins, PositionedValuesTakeFifteenCharacters) {
  using T = TypeParam;
  std::FILE* fp = std::tmpfile();
  ASSERT_NE(fp, nullptr);
  std::fputs(std::string(60, '.').c_str(), fp);
  const T v[2] = {-2, static_cast<T>(123.456)};
  long positions[2] = {0, 30};
  // Each value is written at its stored file position as a 15-character field, and that position
  // then advances by 15. The second call therefore fills bytes 15–29 and 45–59.
  PrintVector_bi(fp, 2, v, positions);
  EXPECT_EQ(positions[0], 15);
  EXPECT_EQ(positions[1], 45);
  // Float cannot hold -1.5e-300, so the float case writes -2 instead; the double value fills all
  // 15 characters with no leading space.
  const T w[2] = {0, std::is_same_v<T, float> ? T(-2) : static_cast<T>(-1.5e-300)};
  PrintVector_bi(fp, 2, w, positions);
  std::rewind(fp);
  char text[64] = {};
  ASSERT_EQ(std::fread(text, 1, 60, fp), 60u);
  std::fclose(fp);
  const std::string second = std::is_same_v<T, float> ? " -2.000000e+00 " : "-1.500000e-300 ";
  const std::string first = std::is_same_v<T, float> ? "  1.234560e+02 " : "  1.234560e+02 ";
  EXPECT_EQ(std::string(text, 60), " -2.000000e+00   0.000000e+00 " + first + second);
}

TEST(Printing, OnePerLineFormsKeepTheirPrecisions) {
  OwnedMatrix<float> f = MatrixOf<float>({{0, 0.1}, {0, 0}});
  OwnedMatrix<double> d = MatrixOf<double>({{0, 0.1}, {0.25, 0}});
  TextOutput ff, df, lower;
  PrintHalfMatrix_ff(ff.fp(), 2, f.get(), 1);
  PrintHalfMatrix_ff(df.fp(), 2, d.get(), 1);
  // With false, only the below-diagonal entry 0.25 is printed here.
  PrintLowerHalfMatrix_ff(lower.fp(), 2, d.get(), 2, false);
  EXPECT_EQ(ff.Text(), "0.10000000149\n");
  EXPECT_EQ(df.Text(), "0.1\n");
  EXPECT_EQ(lower.Text(), "0.25\n");
}

TEST(Printing, PlainFormsOfOtherElementTypes) {
  OwnedMatrix<char> c(1, 2);
  c[0][0] = 'a';
  c[0][1] = 'b';
  OwnedMatrix<int> i(2, 2);
  i[1][0] = -3;
  OwnedMatrix<unsigned long> u(1, 1);
  u[0][0] = 42;
  const int v[2] = {7, -1};
  const std::string names[2] = {"Carex", "Poa"};
  const char* cnames[2] = {"x", "yy"};
  const int order[2] = {2, 1};
  TextOutput text;
  // These overloads take no digit argument. Unset int cells print as 0, and order {2,1} reverses
  // both the values and the names.
  PrintMatrixTab(text.fp(), 1, 2, c.get());
  PrintMatrixTab(text.fp(), 2, 2, i.get());
  PrintMatrixTab(text.fp(), 1, 1, u.get());
  PrintLowerHalfMatrixTab(text.fp(), 2, i.get());
  PrintHalfMatrixTab(text.fp(), 2, i.get(), 1);
  PrintVectorTab(text.fp(), 2, v, order);
  PrintStringVectorTab(text.fp(), 2, names, order);
  PrintStringVector(text.fp(), 2, cnames, 3, 1, nullptr, 4);
  EXPECT_EQ(text.Text(),
            "a\tb\t\n0\t0\t\n-3\t0\t\n42\t\n0\t\n-3\t0\t\n0\t0\t\n-1\t7\t\nPoa\tCarex\t\n  x\t\n \t yy\t\n");
}

}  // namespace

}  // namespace base_printing_test
