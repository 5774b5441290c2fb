// Expected values: tests/reference/numeric_pooling.py (numpy nanmean / nansum
// with -999 as NaN, sliding_window_view for the windows) and the small cases
// worked by hand in the comments.
#include "numeric/pooling.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <gsl/gsl_rng.h>

#include "base/missing.hpp"
#include "numeric/matrix_fixture.hpp"

namespace numeric_pooling_test {

namespace {

constexpr double M = -999;

template <class T>
class Pooling : public ::testing::Test {
 protected:
  static constexpr double kRel = sizeof(T) == sizeof(float) ? 1e-6 : 1e-12;
};
using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(Pooling, Precisions);

// -999 must come back exactly; other cells within rel (relative, absolute
// below 1).
template <class T>
void ExpectMatrix(T** B, int rows, int cols, const std::vector<double>& expected, double rel,
                  const std::string& what) {
  ASSERT_EQ(expected.size(), static_cast<size_t>(rows) * cols) << what;
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) {
      const double e = expected[static_cast<size_t>(i) * cols + j];
      if (e == M)
        EXPECT_TRUE(IsMissing(B[i][j])) << what << " [" << i << "][" << j << "] = " << B[i][j];
      else
        EXPECT_NEAR(B[i][j], e, rel * std::max(1.0, std::fabs(e))) << what << " [" << i << "][" << j << "]";
    }
}

// The derivation fixture: 4 OTUs x 6 communities (the 4th OTU absent), and
// 6 communities x 2 variables (v1 quantitative, v2 binary).
const std::vector<double> kW = {2, 4, 0, 1, 3, 5,  //
                                0, 0, 6, M, 2, 0,  //
                                1, M, M, 5, 0, 7,  //
                                0, 0, 0, 0, 0, 0};
const std::vector<double> kE = {10, 1, 12, 0, M, 0, 15, 1, 9, 1, 13, 0};
const int kXyxzyx[] = {1, 2, 1, 3, 2, 1};

// ---------------------------------------------------------------------------
// Pooling by groups

enum class Routine { Groups, RowGroups, ColGroups };

struct PoolCase {
  const char* name;
  Routine routine;
  int n, p;
  std::vector<double> A;
  int g;                   // row groups (Groups, RowGroups) or column groups (ColGroups)
  std::vector<int> labels; // row labels (Groups, RowGroups) or column labels (ColGroups)
  int h;                   // column groups (Groups)
  std::vector<int> colLabels;
  int form;
  int outRows, outCols;
  std::vector<double> expected;
};

// A2: 4 x 5, rows in groups (1 2 1 2), columns in groups (2 1 1 2 3); the
// last column is missing throughout, so column group 3 has no value.
const std::vector<double> kA2 = {1, 2, M, 4, M, 5, M, 7, 8, M, 9, 10, 11, 12, M, M, 14, 15, 16, M};

std::vector<PoolCase> PoolCases() {
  const std::vector<int> ownRow = {1, 2, 3, 4};
  const std::vector<int> xyxzyx(kXyxzyx, kXyxzyx + 6);
  return {
      // Each OTU its own row group, means over x y x z y x: missing cells
      // are left out, (-999) alone gives -999.
      {"fixture W, OTUs own groups", Routine::Groups, 4, 6, kW, 4, ownRow, 3, xyxzyx, 2, 4, 3,
       {2.3333333333333335, 3.5, 1, 2, 1, M, 4, 0, 5, 0, 0, 0}},
      {"fixture W, other form is means", Routine::Groups, 4, 6, kW, 4, ownRow, 3, xyxzyx, 0, 4, 3,
       {2.3333333333333335, 3.5, 1, 2, 1, M, 4, 0, 5, 0, 0, 0}},
      {"fixture W by columns", Routine::ColGroups, 4, 6, kW, 3, xyxzyx, 0, {}, 2, 4, 3,
       {2.3333333333333335, 3.5, 1, 2, 1, M, 4, 0, 5, 0, 0, 0}},
      {"fixture E by rows", Routine::RowGroups, 6, 2, kE, 3, xyxzyx, 0, {}, 2, 3, 2,
       {11.5, 0.3333333333333333, 10.5, 0.5, 15, 1}},
      // Means 3 and 5 from sums 6 and 5: scaled by 11 / 8.
      {"form 1 by columns", Routine::ColGroups, 1, 4, {2, 4, M, 5}, 2, {1, 1, 1, 2}, 0, {}, 1, 1, 2,
       {4.125, 6.875}},
      {"form 1 by rows", Routine::RowGroups, 4, 1, {2, 4, M, 5}, 2, {1, 1, 1, 2}, 0, {}, 1, 2, 1,
       {4.125, 6.875}},
      {"form 1 two-way", Routine::Groups, 1, 4, {2, 4, M, 5}, 1, {1}, 2, {1, 1, 1, 2}, 1, 1, 2, {4.125, 6.875}},
      // Sums of the present cells; a group of -999 only stays -999.
      {"sums by columns", Routine::ColGroups, 1, 6, {M, 0, M, M, 2, 0}, 3, xyxzyx, 0, {}, 0, 1, 3, {0, 2, M}},
      {"sums by rows", Routine::RowGroups, 6, 1, {M, 0, M, M, 2, 0}, 3, xyxzyx, 0, {}, 7, 3, 1, {0, 2, M}},
      {"two-way means", Routine::Groups, 4, 5, kA2, 2, {1, 2, 1, 2}, 3, {2, 1, 1, 2, 3}, 2, 2, 3,
       {7.666666666666667, 6.5, M, 12, 9.666666666666666, M}},
      {"two-way other form", Routine::Groups, 4, 5, kA2, 2, {1, 2, 1, 2}, 3, {2, 1, 1, 2, 3}, -1, 2, 3,
       {7.666666666666667, 6.5, M, 12, 9.666666666666666, M}},
      {"two-way scaled", Routine::Groups, 4, 5, kA2, 2, {1, 2, 1, 2}, 3, {2, 1, 1, 2, 3}, 1, 2, 3,
       {24.390697674418604, 20.67906976744186, M, 38.176744186046506, 30.75348837209302, M}},
      {"rows, sums", Routine::RowGroups, 4, 5, kA2, 2, {1, 2, 1, 2}, 0, {}, 0, 2, 5,
       {10, 12, 11, 16, M, 5, 14, 22, 24, M}},
      {"rows, means", Routine::RowGroups, 4, 5, kA2, 2, {1, 2, 1, 2}, 0, {}, 2, 2, 5,
       {5, 6, 11, 8, M, 5, 14, 11, 12, M}},
      {"columns, sums", Routine::ColGroups, 4, 5, kA2, 3, {2, 1, 1, 2, 3}, 0, {}, 3, 4, 3,
       {2, 5, M, 7, 13, M, 21, 21, M, 29, 16, M}},
      {"columns, scaled", Routine::ColGroups, 4, 5, kA2, 3, {2, 1, 1, 2, 3}, 0, {}, 1, 4, 3,
       {3.2805755395683454, 4.100719424460432, M, 11.482014388489208, 10.661870503597122, M,
        17.223021582733814, 17.223021582733814, M, 23.784172661870503, 26.244604316546763, M}},
      // Group 2 labels no column: no value, -999 (never 0/0).
      {"empty group", Routine::ColGroups, 2, 3, {1, 2, 3, 4, 5, 6}, 3, {1, 3, 1}, 0, {}, 2, 2, 3,
       {2, M, 2, 5, M, 5}},
      // All means 0: nothing to scale, zeros (never 0/0).
      {"form 1 on zeros", Routine::ColGroups, 1, 3, {0, 0, 0}, 2, {1, 2, 2}, 0, {}, 1, 1, 2, {0, 0}},
      // No rows at all: every cell is without value.
      {"no rows", Routine::RowGroups, 0, 2, {}, 2, {}, 0, {}, 2, 2, 2, {M, M, M, M}},
  };
}

template <class T>
void RunPool(const PoolCase& c, T** A, T** B) {
  switch (c.routine) {
    case Routine::Groups:
      ConcentrateGroups(c.n, c.p, A, B, c.g, c.labels.data(), c.h, c.colLabels.data(), c.form);
      break;
    case Routine::RowGroups:
      ConcentrateRowGroups(c.n, c.p, A, B, c.g, c.labels.data(), c.form);
      break;
    case Routine::ColGroups:
      ConcentrateColGroups(c.n, c.p, A, B, c.g, c.labels.data(), c.form);
      break;
  }
}

TYPED_TEST(Pooling, ConcentrateTable) {
  using T = TypeParam;
  for (const PoolCase& c : PoolCases()) {
    OwnedMatrix<T> A(c.n, c.p);
    for (int i = 0; i < c.n; ++i)
      for (int j = 0; j < c.p; ++j) A[i][j] = static_cast<T>(c.A[static_cast<size_t>(i) * c.p + j]);
    auto B = FilledMatrix<T>(c.outRows, c.outCols, 42);
    RunPool(c, A.get(), B.get());
    ExpectMatrix(B.get(), c.outRows, c.outCols, c.expected, this->kRel, c.name);
  }
}

// A label outside 1..g is refused before anything is written.
TYPED_TEST(Pooling, ConcentrateRefusesLabelsOutsideTheGroups) {
  using T = TypeParam;
  auto A = MakeMatrix<T>(2, 3, {1, 2, 3, 4, 5, 6});
  const int good2[] = {1, 2}, good3[] = {1, 2, 1};
  const std::vector<std::vector<int>> bad3 = {{1, 0, 2}, {1, 3, 2}, {-1, 1, 1}, {INT_MIN, 1, 1}, {1, 1, INT_MAX}};
  auto B = FilledMatrix<T>(2, 2, 42);
  auto untouched = [&] {
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j) EXPECT_EQ(B[i][j], T(42));
  };
  for (const auto& bad : bad3) {
    EXPECT_THROW(ConcentrateColGroups(2, 3, A.get(), B.get(), 2, bad.data(), 2), std::invalid_argument);
    EXPECT_THROW(ConcentrateGroups(2, 3, A.get(), B.get(), 2, good2, 2, bad.data(), 2), std::invalid_argument);
    EXPECT_THROW(ConcentrateRowGroups(3, 2, A.get(), B.get(), 2, bad.data(), 0), std::invalid_argument);
    untouched();
  }
  const int badRows[] = {2, 3};
  EXPECT_THROW(ConcentrateGroups(2, 3, A.get(), B.get(), 2, badRows, 2, good3, 2), std::invalid_argument);
  EXPECT_THROW(ConcentrateRowGroups(2, 3, A.get(), B.get(), 2, badRows, 2), std::invalid_argument);
  // No groups at all, and missing label arrays.
  EXPECT_THROW(ConcentrateColGroups(2, 3, A.get(), B.get(), 0, good3, 2), std::invalid_argument);
  EXPECT_THROW(ConcentrateColGroups(2, 3, A.get(), B.get(), 2, nullptr, 2), std::invalid_argument);
  EXPECT_THROW(ConcentrateGroups(2, 3, A.get(), B.get(), 2, nullptr, 2, good3, 2), std::invalid_argument);
  untouched();
}

// ---------------------------------------------------------------------------
// Change between communities

struct ChangeCase {
  const char* name;
  int rows, n;
  std::vector<double> A;
  int g;
  std::vector<int> labels;
  std::vector<double> start;  // B before the call
  std::vector<double> expected;
};

std::vector<ChangeCase> ChangeCases() {
  // E transposed: variables x communities.
  const std::vector<double> Et = {10, 12, M, 15, 9, 13, 1, 0, 0, 1, 1, 0};
  const std::vector<double> zeros12(12, 0.0), zeros6(6, 0.0);
  return {
      // Order 2: communities 2k and 2k + 1 form unit k + 1.
      {"fixture W, order 2", 4, 6, kW, 3, {1, 1, 2, 2, 3, 3}, zeros12,
       {2, 1, 2, 0, M, -2, M, M, 7, 0, 0, 0}},
      {"fixture E, order 2", 2, 6, Et, 3, {1, 1, 2, 2, 3, 3}, zeros6, {2, M, 4, -1, 1, -1}},
      // Order 1: communities k and n/2 + k form unit k + 1.
      {"fixture W, order 1", 4, 6, kW, 3, {1, 2, 3, 1, 2, 3}, zeros12,
       {-1, -1, 5, M, 2, -6, 4, M, M, 0, 0, 0}},
      {"fixture E, order 1", 2, 6, Et, 3, {1, 2, 3, 1, 2, 3}, zeros6, {5, -3, M, 0, 1, 0}},
      {"later minus earlier", 1, 2, {10, 14}, 1, {1, 1}, {0}, {4}},
      {"earlier larger", 1, 2, {14, 10}, 1, {1, 1}, {0}, {-4}},
      // 10 - (4 - (1 - 0)) = 7; one missing operand spoils the group.
      {"three columns", 1, 3, {1, 4, 10}, 1, {1, 1, 1}, {0}, {7}},
      {"three columns, one missing", 1, 3, {1, M, 10}, 1, {1, 1, 1}, {0}, {M}},
      {"missing start", 1, 2, {1, 4}, 1, {1, 1}, {M}, {M}},
      // B is updated, not cleared: 5 - (3 - 1) = 3. A group without columns
      // keeps its cell.
      {"from a set start", 1, 2, {3, 5}, 2, {1, 1}, {1, 8}, {3, 8}},
      // Labels outside 1..g are not used.
      {"labels outside ignored", 1, 5, {1, 2, 4, 8, 16}, 2, {0, 1, 3, -5, 1}, {0, 0}, {14, 0}},
      {"extreme labels ignored", 1, 3, {1, 2, 4}, 1, {INT_MIN, INT_MAX, 1}, {0}, {4}},
  };
}

TYPED_TEST(Pooling, ReleveChangeTable) {
  using T = TypeParam;
  for (const ChangeCase& c : ChangeCases()) {
    OwnedMatrix<T> A(c.rows, c.n), B(c.rows, c.g);
    for (int r = 0; r < c.rows; ++r) {
      for (int j = 0; j < c.n; ++j) A[r][j] = static_cast<T>(c.A[static_cast<size_t>(r) * c.n + j]);
      for (int k = 0; k < c.g; ++k) B[r][k] = static_cast<T>(c.start[static_cast<size_t>(r) * c.g + k]);
    }
    ReleveChange(c.n, A.get(), B.get(), c.rows, c.g, c.labels.data());
    ExpectMatrix(B.get(), c.rows, c.g, c.expected, 0.0, c.name);
  }
}

// A nominal variable's change is whether the category changed: v3
// (1, 2, 2, 2, 3, 1) in order 2 gives (1, 0, -2), then (1, 0, 1); a missing
// change stays missing.
TYPED_TEST(Pooling, NominalChange) {
  using T = TypeParam;
  auto A = MakeMatrix<T>(1, 8, {1, 2, 2, 2, 3, 1, 4, M});
  auto B = FilledMatrix<T>(1, 4, 0);
  const int order2[] = {1, 1, 2, 2, 3, 3, 4, 4};
  ReleveChange(8, A.get(), B.get(), 1, 4, order2);
  NominalChange(4, B[0]);
  ExpectMatrix(B.get(), 1, 4, {1, 0, 1, M}, 0.0, "v3");
  NominalChange(0, B[0]);  // nothing
  ExpectMatrix(B.get(), 1, 4, {1, 0, 1, M}, 0.0, "empty");
}

TYPED_TEST(Pooling, ReleveChangeWithoutLabelsDoesNothing) {
  using T = TypeParam;
  auto A = MakeMatrix<T>(1, 2, {1, 2});
  auto B = FilledMatrix<T>(1, 1, 42);
  ReleveChange(2, A.get(), B.get(), 1, 1, nullptr);
  ReleveChange(-2, A.get(), B.get(), 1, 1, nullptr);
  EXPECT_EQ(B[0][0], T(42));
}

// ---------------------------------------------------------------------------
// Moving windows

struct WindowCase {
  const char* name;
  int n, p;
  std::vector<double> A;
  int w;
  bool alongRows;
  int count;
  std::vector<double> expected;  // empty: nothing written
};

std::vector<WindowCase> WindowCases() {
  return {
      {"fixture W, window 2", 4, 6, kW, 2, false, 5,
       {3, 2, 0.5, 2, 4, 0, 3, 6, 2, 1, 1, M, 5, 2.5, 3.5, 0, 0, 0, 0, 0}},
      {"fixture E, window 2", 6, 2, kE, 2, true, 5, {11, 0.5, 12, 0, 15, 0.5, 12, 1, 11, 0.5}},
      {"1 3 5 7, window 2", 1, 4, {1, 3, 5, 7}, 2, false, 3, {2, 4, 6}},
      {"window 1 copies", 2, 3, {1, M, 3, 4, 5, 6}, 1, false, 3, {1, M, 3, 4, 5, 6}},
      // One window over everything; (1 + 4 + 7) / 3 and (2 + 8) / 2.
      {"whole series", 3, 2, {1, 2, 4, M, 7, 8}, 3, true, 1, {4, 5}},
      {"no window: w = p + 1", 1, 4, {1, 3, 5, 7}, 5, false, 0, {}},
      {"no window: w > p", 1, 4, {1, 3, 5, 7}, 7, false, -2, {}},
      {"no window: w > n", 2, 4, {1, 3, 5, 7, 1, 1, 1, 1}, 4, true, -1, {}},
      {"w = 0", 1, 4, {1, 3, 5, 7}, 0, false, 0, {}},
      {"w < 0", 3, 1, {1, 3, 5}, -3, true, 0, {}},
      {"no rows", 0, 4, {}, 2, false, 3, {}},
  };
}

TYPED_TEST(Pooling, SplitMovingWinPoolTable) {
  using T = TypeParam;
  for (const WindowCase& c : WindowCases()) {
    auto A = OwnedMatrix<T>(c.n, c.p);
    for (int i = 0; i < c.n; ++i)
      for (int j = 0; j < c.p; ++j) A[i][j] = static_cast<T>(c.A[static_cast<size_t>(i) * c.p + j]);
    const int outRows = c.alongRows ? std::max(c.count, 0) : c.n;
    const int outCols = c.alongRows ? c.p : std::max(c.count, 0);
    // One spare row and column catch writes beyond the result.
    auto B = FilledMatrix<T>(std::max(outRows, 0) + 1, std::max(outCols, 0) + 1, 42);
    int count = 12345;
    SplitMovingWinPool(c.n, c.p, A.get(), B.get(), c.w, &count, c.alongRows);
    EXPECT_EQ(count, c.count) << c.name;
    if (c.expected.empty()) {
      for (int i = 0; i <= outRows; ++i)
        for (int j = 0; j <= outCols; ++j) EXPECT_EQ(B[i][j], T(42)) << c.name;
      continue;
    }
    OwnedMatrix<T> got(outRows, outCols);
    for (int i = 0; i < outRows; ++i)
      for (int j = 0; j < outCols; ++j) got[i][j] = B[i][j];
    ExpectMatrix(got.get(), outRows, outCols, c.expected, this->kRel, c.name);
    for (int i = 0; i <= outRows; ++i) EXPECT_EQ(B[i][outCols], T(42)) << c.name;
    for (int j = 0; j <= outCols; ++j) EXPECT_EQ(B[outRows][j], T(42)) << c.name;
  }
}

// The direct form: each window's present cells summed afresh.
template <class T>
double DirectMean(T** A, int first, int w, int line, bool alongRows) {
  double sum = 0;
  int present = 0;
  for (int k = first; k < first + w; ++k) {
    const T v = alongRows ? A[k][line] : A[line][k];
    if (IsMissing(v)) continue;
    sum += v;
    ++present;
  }
  return present ? sum / present : M;
}

// Running sums against the direct form on random data with -999, magnitudes
// from 1e-3 to 1e6 and runs of missing cells, both directions and several
// windows.
TYPED_TEST(Pooling, SplitMovingWinPoolMatchesDirectMeans) {
  using T = TypeParam;
  gsl_rng* rng = gsl_rng_alloc(gsl_rng_mt19937);
  gsl_rng_set(rng, 20240611);
  const int n = 37, p = 53;
  OwnedMatrix<T> A(n, p);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < p; ++j) {
      const double u = gsl_rng_uniform(rng);
      if (u < 0.2 || (i % 7 == 3 && j > 10 && j < 30))
        A[i][j] = kMissing<T>;
      else
        A[i][j] = static_cast<T>((gsl_rng_uniform(rng) - 0.3) * std::pow(10.0, -3 + 9 * gsl_rng_uniform(rng)));
    }
  gsl_rng_free(rng);
  for (bool alongRows : {false, true})
    for (int w : {1, 2, 5, 16, 37}) {
      const int count = (alongRows ? n : p) - w + 1;
      OwnedMatrix<T> B(alongRows ? count : n, alongRows ? p : count);
      int got = 0;
      SplitMovingWinPool(n, p, A.get(), B.get(), w, &got, alongRows);
      ASSERT_EQ(got, count);
      for (int k = 0; k < count; ++k)
        for (int line = 0; line < (alongRows ? p : n); ++line) {
          const double e = DirectMean(A.get(), k, w, line, alongRows);
          const T v = alongRows ? B[k][line] : B[line][k];
          if (e == M) {
            EXPECT_TRUE(IsMissing(v));
          } else {
            // Relative to the window's largest magnitude: the mean of mixed
            // signs can be far below it.
            double scale = 0;
            for (int m = k; m < k + w; ++m) {
              const T a = alongRows ? A[m][line] : A[line][m];
              if (!IsMissing(a)) scale = std::max(scale, std::fabs(static_cast<double>(a)));
            }
            EXPECT_NEAR(v, e, 1e-6 * std::max(std::fabs(e), 1e-9 * scale) + 1e-12 * scale)
                << (alongRows ? "rows" : "columns") << " w " << w << " window " << k << " line " << line;
          }
        }
    }
}

// A huge value leaving the window takes nothing with it, and a NaN or an
// infinity spoils only the windows that hold it.
TYPED_TEST(Pooling, SplitMovingWinPoolAfterLargeAndNonFiniteValues) {
  using T = TypeParam;
  const double inf = std::numeric_limits<double>::infinity();
  const double big = sizeof(T) == sizeof(float) ? 1e30 : 1e300;
  auto A = MakeMatrix<T>(1, 9, {big, 1, 0, std::nan(""), 2, inf, 4, -inf, 6});
  auto B = FilledMatrix<T>(1, 8, 0);
  int count = 0;
  SplitMovingWinPool(1, 9, A.get(), B.get(), 2, &count, false);
  ASSERT_EQ(count, 8);
  EXPECT_NEAR(B[0][0], big / 2, big * 1e-6);
  EXPECT_EQ(B[0][1], T(0.5));
  EXPECT_TRUE(std::isnan(B[0][2]));
  EXPECT_TRUE(std::isnan(B[0][3]));
  EXPECT_EQ(B[0][4], std::numeric_limits<T>::infinity());
  EXPECT_EQ(B[0][5], std::numeric_limits<T>::infinity());
  EXPECT_EQ(B[0][6], -std::numeric_limits<T>::infinity());
  EXPECT_EQ(B[0][7], -std::numeric_limits<T>::infinity());
  // Both infinities in one window: NaN. Then plain values again.
  auto C = MakeMatrix<T>(5, 1, {inf, -inf, 3, 5, 7});
  auto D = FilledMatrix<T>(4, 1, 0);
  SplitMovingWinPool(5, 1, C.get(), D.get(), 2, &count, true);
  ASSERT_EQ(count, 4);
  EXPECT_TRUE(std::isnan(D[0][0]));
  EXPECT_EQ(D[1][0], -std::numeric_limits<T>::infinity());
  EXPECT_EQ(D[2][0], T(4));
  EXPECT_EQ(D[3][0], T(6));
}

// Sums beyond the range of the element type become infinities (never an
// undefined conversion); a double window whose running sum overflows is
// rebuilt, and the next windows are plain again.
TYPED_TEST(Pooling, OverflowBecomesInfinity) {
  using T = TypeParam;
  const T top = std::numeric_limits<T>::max();
  auto A = MakeMatrix<T>(1, 4, {0, 0, 0, 0});
  A[0][0] = top;
  A[0][1] = top;
  A[0][2] = -top;
  A[0][3] = T(2);
  auto B = FilledMatrix<T>(1, 1, 0);
  const int one[] = {1, 1, 2, 2};
  ConcentrateColGroups(1, 2, A.get(), B.get(), 1, one, 0);
  EXPECT_EQ(B[0][0], std::numeric_limits<T>::infinity());
  auto W = FilledMatrix<T>(1, 3, 0);
  int count = 0;
  SplitMovingWinPool(1, 4, A.get(), W.get(), 2, &count, false);
  ASSERT_EQ(count, 3);
  if (sizeof(T) == sizeof(float)) {
    EXPECT_EQ(W[0][0], top);  // (top + top) / 2 in double
  } else {
    EXPECT_EQ(W[0][0], std::numeric_limits<T>::infinity());
  }
  EXPECT_EQ(W[0][1], T(0));
  EXPECT_NEAR(W[0][2], -top / 2, static_cast<double>(top) * 1e-6);
}

}  // namespace

}  // namespace numeric_pooling_test
