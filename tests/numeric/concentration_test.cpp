// Analysis of concentration. Reference values: tests/reference/
// numeric_concentration.R (ade4::dudi.coa: eig, row scores l1, column scores
// c1; chisq.test for the chi-square statistic). Scores agree up to the sign of
// each axis; the peers leave out the null axes.
#include "numeric/concentration.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "base/arrays.hpp"
#include "matrix_fixture.hpp"

namespace numeric_concentration_test {

namespace {

using Values = std::vector<double>;

// Checks AOC, a correspondence analysis of an n x p table of counts, against ade4 eigenvalues and
// row and column scores in float and double. Each Table stores its cells in row-major order
// together with the expected eigenvalues, chi-square and scores. CheckTable copies the cells into
// a matrix, runs AOC, which returns true and fills eig, eigN, rows and cols, and matches each
// axis's sign before comparing the scores. Other cases require a false result with every output
// unwritten for negative or non-finite cells or for totals out of range, and success for an
// all-zero table and for zero rows.
struct Table {
  const char* name;
  int n, p;
  Values cells;
  Values eig;                      // all n (null axes 0)
  double chiSquare;                // sum of eigN
  std::vector<Values> rows, cols;  // scores on the non-null axes
};

// This row-major 3 x 3 table is reused with an empty row or column added, where the expected
// scores gain a 0 entry.
const Values k3x3 = {10, 2, 3, 1, 8, 2, 2, 2, 9};
// Row scores on the two non-null axes, one list per axis.
const std::vector<Values> kRows3 = {{1.041535815, -1.437337745, 0.01443676682},
                                    {-0.7177765292, -0.6924700371, 1.414139873}};
const std::vector<Values> kCols3 = {{1.173553087, -1.32496792, 0.04595892247},
                                    {-0.7891597765, -0.7031785056, 1.335515654}};

// In the 2 x 2 case the grand total is 6, so the chi-square 2/3 is the eigenvalue 1/9 times 6; the
// outer-product table is independent, so every eigenvalue is 0 and no scores are expected.
const Table kTables[] = {
    {"2 x 2", 2, 2, {2, 1, 1, 2}, {1.0 / 9, 0}, 2.0 / 3, {{-1, 1}}, {{-1, 1}}},
    {"3 x 3", 3, 3, k3x3, {0.3485442422, 0.2415357633, 0}, 23.01312021, kRows3, kCols3},
    {"3 x 3 and an empty row",
     4,
     3,
     {10, 2, 3, 1, 8, 2, 2, 2, 9, 0, 0, 0},
     {0.3485442422, 0.2415357633, 0, 0},
     23.01312021,
     {{1.041535815, -1.437337745, 0.01443676682, 0}, {-0.7177765292, -0.6924700371, 1.414139873, 0}},
     kCols3},
    {"3 x 3 and an empty column",
     3,
     4,
     {10, 2, 0, 3, 1, 8, 0, 2, 2, 2, 0, 9},
     {0.3485442422, 0.2415357633, 0},
     23.01312021,
     kRows3,
     {{1.173553087, -1.32496792, 0, 0.04595892247}, {-0.7891597765, -0.7031785056, 0, 1.335515654}}},
    {"independent: outer((1,2,3),(2,4,1))", 3, 3, {2, 4, 1, 4, 8, 2, 6, 12, 3}, {0, 0, 0}, 0, {}, {}},
};


template <class T>
void CheckTable(const Table& t, double tol) {
  SCOPED_TRACE(t.name);
  OwnedMatrix<T> X(t.n, t.p);
  for (int i = 0; i < t.n; ++i)
    for (int j = 0; j < t.p; ++j) X[i][j] = static_cast<T>(t.cells[i * t.p + j]);
  // eig has n + 1 entries; scores are stored by axis first, rows[k][i] and cols[k][j], with n
  // axes.
  OwnedVector<T> eig(t.n + 1), eigN(t.n);
  OwnedMatrix<T> rows(t.n, t.n), cols(t.n, t.p);
  // ASSERT ends this table's checks if AOC fails.
  ASSERT_TRUE(AOC(t.n, t.p, X.get(), eig.get(), eigN.get(), rows.get(), cols.get()));
  double N = 0, chi = 0;
  for (double c : t.cells) N += c;
  for (int k = 0; k < t.n; ++k) {
    EXPECT_NEAR(eig[k], t.eig[k], tol * std::max(1.0, t.eig[k])) << "eigenvalue " << k;
    // eigN[k] should be eig[k] times the grand total N, with a relative tolerance that never falls
    // below the absolute tol.
    EXPECT_NEAR(eigN[k], eig[k] * N, tol * std::max(1.0, eig[k] * N)) << "eigN " << k;
    chi += eigN[k];
  }
  EXPECT_NEAR(chi, t.chiSquare, tol * std::max(1.0, t.chiSquare));
  for (std::size_t k = 0; k < t.rows.size(); ++k) {
    // These fixed buffers limit a table to at most 8 rows and 8 columns.
    double row[8], col[8];
    for (int i = 0; i < t.n; ++i) row[i] = rows[k][i];
    for (int j = 0; j < t.p; ++j) col[j] = cols[k][j];
    // SignToMatch gives the factor that aligns this axis's row scores with the reference; the same
    // factor is applied to the column scores of that axis.
    const double s = SignToMatch(row, t.rows[k]);
    for (int i = 0; i < t.n; ++i)
      EXPECT_NEAR(s * row[i], t.rows[k][i], tol * std::max(1.0, std::fabs(t.rows[k][i])))
          << "axis " << k << " row " << i;
    for (int j = 0; j < t.p; ++j)
      EXPECT_NEAR(s * col[j], t.cols[k][j], tol * std::max(1.0, std::fabs(t.cols[k][j])))
          << "axis " << k << " col " << j;
  }
  // The null axes: column scores exactly 0; an empty row scores 0 on every axis.
  for (int k = static_cast<int>(t.rows.size()); k < t.n; ++k)
    for (int j = 0; j < t.p; ++j) EXPECT_EQ(cols[k][j], 0) << "null axis " << k << " col " << j;
  // Empty rows are found from the cells, and such a row must score exactly 0 on every axis, null
  // axes included.
  for (int i = 0; i < t.n; ++i) {
    double r = 0;
    for (int j = 0; j < t.p; ++j) r += t.cells[i * t.p + j];
    if (r != 0) continue;
    for (int k = 0; k < t.n; ++k) EXPECT_EQ(rows[k][i], 0) << "empty row " << i << " axis " << k;
  }
}

// Float is held to 1e-5 and double to 1e-6.
TEST(AOC, CorrespondenceAnalysisOfAde4BothPrecisions) {
  for (const Table& t : kTables) {
    CheckTable<float>(t, 1e-5);
    CheckTable<double>(t, 1e-6);
  }
}

// Cells the analysis cannot take: false, and nothing written.
template <class T>
void CheckRefused(double bad, const char* what) {
  SCOPED_TRACE(what);
  // The bad value replaces cell (1, 0) of a 2 x 2 table.
  OwnedMatrix<T> X = MakeMatrix<T>(2, 2, {2, 1, 1, 2});
  X[1][0] = static_cast<T>(bad);
  OwnedVector<T> eig(3), eigN(2);
  OwnedMatrix<T> rows(2, 2), cols(2, 2);
  for (int k = 0; k < 2; ++k) {
    // Each output starts at 7, so any write made before AOC refuses the input would show.
    eig[k] = eigN[k] = 7;
    for (int i = 0; i < 2; ++i) rows[k][i] = cols[k][i] = 7;
  }
  EXPECT_FALSE(AOC(2, 2, X.get(), eig.get(), eigN.get(), rows.get(), cols.get()));
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(eig[k], 7);
    EXPECT_EQ(eigN[k], 7);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(rows[k][i], 7);
      EXPECT_EQ(cols[k][i], 7);
    }
  }
}

TEST(AOC, NegativeOrNonFiniteCellsAreRefused) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // -999 is refused like any other negative value.
  for (auto [bad, what] : {std::pair{-1.0, "negative"}, {-999.0, "-999"}, {nan, "NaN"}, {inf, "inf"}}) {
    CheckRefused<float>(bad, what);
    CheckRefused<double>(bad, what);
  }
  // Totals beyond single precision, and products of totals that vanish in it.
  CheckRefused<double>(1e300, "total beyond float");
  CheckRefused<float>(1e30, "product of totals beyond float");
}

TEST(AOC, EmptyTables) {
  // Every cell 0: no departure, all zero; no rows: nothing to do.
  OwnedMatrix<double> X(2, 3);
  OwnedVector<double> eig(3), eigN(2);
  OwnedMatrix<double> rows(2, 2), cols(2, 3);
  // The matrix is taken as all zeros, and AOC succeeds with every eigenvalue and score 0.
  ASSERT_TRUE(AOC(2, 3, X.get(), eig.get(), eigN.get(), rows.get(), cols.get()));
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(eig[k], 0);
    for (int j = 0; j < 3; ++j) EXPECT_EQ(cols[k][j], 0);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(rows[k][i], 0);
  }
  // With no rows AOC still returns true.
  EXPECT_TRUE(AOC(0, 3, X.get(), eig.get(), eigN.get(), rows.get(), cols.get()));
}

}  // namespace

}  // namespace numeric_concentration_test
