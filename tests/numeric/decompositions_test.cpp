// Reference values: tests/reference/numeric2_decompositions.py (numpy).
#include "numeric/decompositions.hpp"

#include <gtest/gtest.h>

#include "base/rounding.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "one_based_fixtures.hpp"

namespace numeric_decompositions_test {

namespace {
using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// Eigenvalues of kS4 in descending order; row k of kS4Vectors is the eigenvector for value k, and
// both the Householder QL test and the Jacobi test compare against these two tables.
const std::vector<double> kS4Values = {6.844621107234965, 2.2685314064312423, 1.0843644637732166, -2.1975169774394243};
const std::vector<std::vector<double>> kS4Vectors = {
    {-0.7180459594506796, -0.2211529881551807, 0.5573513771375096, -0.3533564748939929},
    {-0.20171109662094225, -0.7894499124874398, -0.5796341693167877, -0.010280998686330478},
    {-0.6422600067660328, 0.5441878481946866, -0.520221850938615, 0.14398227457619128},
    {-0.17670517062447652, -0.17810046990630077, 0.28766803431970117, 0.9242849167461132}};
// kS4 is symmetric with one negative eigenvalue (about -2.198), so every method here must handle
// an indefinite matrix.
const Rows kS4 = {{4, 1, -2, 2}, {1, 2, 0, 1}, {-2, 0, 3, -2}, {2, 1, -2, -1}};

// The fixture is empty; it exists only so that TYPED_TEST_SUITE runs each test once for every type
// in RealTypes.
template <class T>
class Decompositions : public ::testing::Test {};
TYPED_TEST_SUITE(Decompositions, RealTypes);

TYPED_TEST(Decompositions, PythagAvoidsOverflow) {
  using T = TypeParam;
  struct Case {
    double a, b, want;
  };
  // The last case squares to about 9e60, beyond the float range, so a plain sqrt(a*a + b*b) in
  // float would give infinity; the signed cases show that the result is never negative.
  for (const Case& c : {Case{0, 0, 0}, Case{3, 4, 5}, Case{-4, 3, 5}, Case{0, -2, 2}, Case{3e30, 4e30, 5e30}}) {
    EXPECT_TRUE(Near(pythag(static_cast<T>(c.a), static_cast<T>(c.b)), c.want, Tolerance<T>())) << c.a << ", " << c.b;
  }
}

// tred2, tqli and eigsrt together: eigenvalues descending, eigenvector j in
// column j of the reduced matrix.
TYPED_TEST(Decompositions, HouseholderQLMatchesNumpy) {
  using T = TypeParam;
  struct Case {
    Rows rows;
    std::vector<double> values;
    std::vector<std::vector<double>> vectors;
  };
  // [[2,1],[1,2]] has eigenvalue 3 with vector (1,1)/sqrt 2 and eigenvalue 1 with vector
  // (1,-1)/sqrt 2.
  const double r = 1 / std::sqrt(2.0);
  const Case cases[] = {
      {{{2, 1}, {1, 2}}, {3, 1}, {{r, r}, {r, -r}}},
      {kS4, kS4Values, kS4Vectors},
  };
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.values.size());
    auto a = OneBased<T>(c.rows);
    // The arrays are one-based, so d and e get n + 1 elements and index 0 is never read.
    std::vector<T> d(n + 1), e(n + 1);
    tred2(a.get(), n, d.data(), e.data());
    // tqli consumes the diagonal and off-diagonal that tred2 left in d and e, and it accumulates
    // its rotations into the matrix tred2 left in a, so the three calls must run in this order.
    tqli(d.data(), e.data(), n, a.get());
    eigsrt(d.data(), a.get(), n);
    for (int k = 0; k < n; ++k) {
      // kFloatAccurate is used for both types, not Tolerance<T>().
      EXPECT_TRUE(Near(d[k + 1], c.values[k], kFloatAccurate)) << k << ": " << d[k + 1];
      // The lambda reads column k + 1 of a; it is matched to reference row k, with either sign
      // accepted.
      ExpectUpToSign(n, [&](int i) { return a[i + 1][k + 1]; }, c.vectors[k], kFloatAccurate, "eigenvector");
    }
  }
}

TYPED_TEST(Decompositions, TqliOnOneElementAndOnADiagonal) {
  using T = TypeParam;
  auto z = OneBased<T>({{1}});
  // With one element and a zero off-diagonal there is nothing to iterate, so the value and the
  // one-element matrix come back unchanged.
  T d1[2] = {0, 7}, e1[2] = {0, 0};
  tqli(d1, e1, 1, z.get());
  EXPECT_EQ(d1[1], 7);
  EXPECT_EQ(z[1][1], 1);

  // A diagonal: no rotation at all, then descending order with the higher
  // index first among equal values.
  auto v = OneBased<T>({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
  // Positions 2 and 3 both hold 5, which makes the tie order visible after eigsrt.
  T d[5] = {0, 2, 5, 5, 1}, e[5] = {0, 0, 0, 0, 0};
  tqli(d, e, 4, v.get());
  // Every e is zero, so tqli applies no rotation and v stays the identity.
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j) EXPECT_EQ(v[i][j], i == j ? 1 : 0);
  eigsrt(d, v.get(), 4);
  // Traced: {2, 5, 5, 1} becomes {5, 5, 2, 1}, so column 1 takes old column 3, column 2 keeps
  // column 2, column 3 takes old column 1 and column 4 stays.
  EXPECT_EQ(std::vector<T>(d + 1, d + 5), (std::vector<T>{5, 5, 2, 1}));
  EXPECT_EQ(v[3][1], 1);  // column 1 is unit vector 3
  EXPECT_EQ(v[2][2], 1);
  EXPECT_EQ(v[1][3], 1);
  EXPECT_EQ(v[4][4], 1);
}

TEST(Jacobi, DiagonalNeedsNoRotationAndGeneralMatchesNumpy) {
  auto a = OneBased<float>({{3, 0}, {0, 4}});
  // v is filled with 9 so the checks below show that jacobi writes the identity even when it makes
  // no rotation.
  auto v = OneBased<float>({{9, 9}, {9, 9}});
  float d[3] = {};
  // The -1 start shows that jacobi sets nrot itself.
  int nrot = -1;
  jacobi(a.get(), 2, d, v.get(), &nrot);
  // A diagonal input takes zero rotations, and d holds the diagonal in input order (3 then 4), not
  // sorted.
  EXPECT_EQ(nrot, 0);
  EXPECT_EQ(d[1], 3.0f);
  EXPECT_EQ(d[2], 4.0f);
  EXPECT_EQ(v[1][1], 1.0f);
  EXPECT_EQ(v[1][2], 0.0f);

  auto s4 = OneBased<float>(kS4);
  auto v4 = OneBased<float>({{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}});
  float d4[5] = {};
  jacobi(s4.get(), 4, d4, v4.get(), &nrot);
  EXPECT_GT(nrot, 0);
  EXPECT_EQ(s4[4][1], 2.0f);  // lower triangle and diagonal unchanged
  EXPECT_EQ(s4[3][3], 3.0f);
  // jacobi leaves eigenvalues unsorted, so eigsrt orders them and their columns before the
  // comparison.
  eigsrt(d4, v4.get(), 4);
  for (int k = 0; k < 4; ++k) {
    EXPECT_TRUE(Near(d4[k + 1], kS4Values[k], kFloatAccurate));
    ExpectUpToSign(4, [&](int i) { return v4[i + 1][k + 1]; }, kS4Vectors[k], kFloatAccurate, "jacobi");
  }
}

TYPED_TEST(Decompositions, CholeskyFactorsOrFailsWithoutEndingTheProcess) {
  using T = TypeParam;
  {
    // Traced: L = [[2,0],[1,sqrt 2]], since 2*2 = 4, 2*1 = 2 and 1 + 2 = 3; p takes the diagonal
    // of L and a[1][0] the entry below it.
    auto a = ZeroBased<T>({{4, 2}, {2, 3}});
    T p[2] = {};
    // choldc returns 1 on success.
    EXPECT_EQ(choldc(a.get(), 2, p), 1);
    EXPECT_EQ(p[0], 2);
    EXPECT_TRUE(Near(p[1], std::sqrt(2.0), Tolerance<T>()));
    EXPECT_EQ(a[1][0], 1);
    EXPECT_EQ(a[0][1], 2);  // upper triangle unchanged
  }
  {
    auto a = ZeroBased<T>({{4, 12, -16}, {12, 37, -43}, {-16, -43, 98}});
    // Rows of the lower-triangular factor; L times its transpose gives the 3 x 3 matrix above.
    const double L[3][3] = {{2, 0, 0}, {6, 1, 0}, {-8, 5, 3}};
    T p[3] = {};
    EXPECT_EQ(choldc(a.get(), 3, p), 1);
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(Near(p[i], L[i][i], Tolerance<T>()));
      // The strict lower triangle of a holds L below its diagonal; the diagonal itself lives only
      // in p.
      for (int j = 0; j < i; ++j) EXPECT_TRUE(Near(a[i][j], L[i][j], Tolerance<T>()));
    }
  }
  const T nan = std::numeric_limits<T>::quiet_NaN();
  struct Failing {
    Rows rows;
    // p0 is the first pivot, which choldc stores before the second pivot fails.
    T p0;
  };
  // Not positive definite; a not-a-number entry must fail too, not pass
  // through a "sum <= 0" test.
  for (const Failing& c : {Failing{{{1, 2}, {2, 1}}, 1}, Failing{{{1, 0}, {0, -1}}, 1}}) {
    auto a = ZeroBased<T>(c.rows);
    T p[2] = {};
    CaptureStdout();
    EXPECT_EQ(choldc(a.get(), 2, p), 0);
    // The captured text starts with a newline and has none at the end.
    EXPECT_EQ(GetCapturedStdout(), "\ncholdc failed");
    EXPECT_EQ(p[0], c.p0);
  }
  auto a = ZeroBased<T>({{1, 0}, {0, 1}});
  // A NaN second diagonal entry makes the second pivot's sum NaN, which the failure check must
  // still catch.
  a[1][1] = nan;
  T p[2] = {};
  CaptureStdout();
  EXPECT_EQ(choldc(a.get(), 2, p), 0);
  EXPECT_EQ(GetCapturedStdout(), "\ncholdc failed");
  // With n = 0 there is no pivot, so choldc returns 1 without reading the NaN matrix.
  EXPECT_EQ(choldc(a.get(), 0, p), 1);
}

TYPED_TEST(Decompositions, SvdcmpKeepsColumnOrderAndMatchesNumpy) {
  using T = TypeParam;
  {
    // Orthogonal columns of lengths 2 and 5: w in the columns' order.
    auto a = OneBased<T>({{0, 5}, {2, 0}, {0, 0}});
    auto v = OneBased<T>({{0, 0}, {0, 0}});
    T w[3] = {};
    // svdcmp overwrites a (m = 3 rows, n = 2 columns) with U and leaves w in the columns' order: 2
    // for column 1 and 5 for column 2, not sorted.
    svdcmp(a.get(), 3, 2, w, v.get());
    EXPECT_TRUE(Near(w[1], 2, Tolerance<T>()));
    EXPECT_TRUE(Near(w[2], 5, Tolerance<T>()));
  }
  const std::vector<double> values = {17.450895584636637, 0.9869391657365879, 0.7015656613921291};
  // Each row of U here is one column of the reference U (4 entries); each row of V below is one
  // column of the reference V.
  const std::vector<std::vector<double>> U = {{-0.20882939756518393, -0.5027074321838487, -0.8362242314927113, -0.06636682156098844},
                                              {0.723187842845512, 0.13767965376374275, -0.21236852664821138, -0.6426066182270611},
                                              {0.6531005371338512, -0.20832197127836105, -0.09514883650333783, 0.7218090769658092}};
  const std::vector<std::vector<double>> V = {{-0.4664285296323963, -0.551317825571164, -0.6917319437126237},
                                              {-0.866598344210742, 0.44159331846839217, 0.23238470452091606},
                                              {-0.17734637452217972, -0.7078446130977875, 0.6837428370025402}};
  auto a = OneBased<T>({{1, 2, 3}, {4, 5, 6}, {7, 8, 10}, {1, 0, 1}});
  auto v = OneBased<T>({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
  T w[4] = {};
  // After the call a holds U, so a[i + 1][j] below is entry i of column j of U.
  svdcmp(a.get(), 4, 3, w, v.get());
  for (int r = 0; r < 3; ++r) {
    // Unsorted: find the column that holds the r-th largest value.
    int j = 1;
    while (j <= 3 && !Near(w[j], values[r], 10 * Tolerance<T>())) ++j;
    // ASSERT stops the test here, so j is never used past column 3.
    ASSERT_LE(j, 3) << "singular value " << values[r];
    // U and V columns flip sign together.
    double dot = 0;
    for (int i = 0; i < 4; ++i) dot += a[i + 1][j] * U[r][i];
    // The sign comes from U alone and is applied to the matching V column as well, since flipping
    // one without the other would change the product.
    const double sign = dot < 0 ? -1 : 1;
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(Near(sign * a[i + 1][j], U[r][i], 10 * Tolerance<T>()));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Near(sign * v[i + 1][j], V[r][i], 10 * Tolerance<T>()));
  }
}

TYPED_TEST(Decompositions, GaussJordanInvertsAndSolves) {
  using T = TypeParam;
  {
    auto a = OneBased<T>({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    auto b = OneBased<T>({{1}, {2}, {3}});
    // gaussj returns true, replaces a by its inverse and b by the solution.
    EXPECT_TRUE(gaussj(a.get(), 3, b.get(), 1));
    for (int i = 1; i <= 3; ++i) {
      for (int j = 1; j <= 3; ++j) EXPECT_EQ(a[i][j], i == j ? 1 : 0);
      EXPECT_EQ(b[i][1], i);
    }
  }
  auto a = OneBased<T>({{2, 1, 1}, {1, 3, 2}, {1, 0, 0}});
  auto b = OneBased<T>({{4, 1}, {5, 2}, {6, 3}});
  const double inverse[3][3] = {{0, 0, 1}, {-2, 1, 3}, {3, -1, -5}};
  // Traced from the inverse: for b = (4, 5, 6), row 2 gives -8 + 5 + 18 = 15 and row 3 gives 12 -
  // 5 - 30 = -23.
  const double solution[3][2] = {{6, 3}, {15, 9}, {-23, -14}};
  EXPECT_TRUE(gaussj(a.get(), 3, b.get(), 2));
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(a[i + 1][j + 1], inverse[i][j], 10 * Tolerance<T>());
    // The solution gets a looser tolerance (100 rather than 10 times) than the inverse.
    for (int j = 0; j < 2; ++j) EXPECT_NEAR(b[i + 1][j + 1], solution[i][j], 100 * Tolerance<T>());
  }
  auto c = OneBased<T>({{4, 2}, {7, 6}});
  // c is passed as b as well, with zero right-hand sides, so only the inverse is computed: det =
  // 24 - 14 = 10 and inverse = [[6,-2],[-7,4]] / 10.
  EXPECT_TRUE(gaussj(c.get(), 2, c.get(), 0));
  EXPECT_NEAR(c[1][1], 0.6, Tolerance<T>());
  EXPECT_NEAR(c[1][2], -0.2, Tolerance<T>());
  EXPECT_NEAR(c[2][1], -0.7, Tolerance<T>());
  EXPECT_NEAR(c[2][2], 0.4, Tolerance<T>());
}

// The loops start at 1, skipping row and column 0 of a one-based matrix, and stop below rows() and
// cols().
bool AllFinite(const OwnedMatrix<double>& m) {
  for (int i = 1; i < m.rows(); ++i)
    for (int j = 1; j < m.cols(); ++j)
      if (!std::isfinite(m[i][j])) return false;
  return true;
}

// The double form reports a singular system and never divides by a zero pivot.
TEST(GaussjSingular, DoubleFormStopsWithItsMessage) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    Rows rows;
    const char* message;
  };
  // The expected stderr text must match exactly, with no trailing newline.
  const Case cases[] = {
      {"zeros", {{0, 0}, {0, 0}}, "gaussj: Singular Matrix-2"},
      {"zero pivot at step 2", {{1, 1}, {1, 1}}, "gaussj: Singular Matrix-2"},
      {"not-a-number data", {{nan, nan}, {nan, nan}}, "gaussj: Singular Matrix-1"},
  };
  for (const Case& c : cases) {
    auto a = OneBased<double>(c.rows);
    auto b = OneBased<double>({{1}, {2}});
    CaptureStderr();
    EXPECT_FALSE(gaussj(a.get(), 2, b.get(), 1)) << c.name;
    EXPECT_EQ(GetCapturedStderr(), c.message) << c.name;
    // The NaN case starts with non-finite data, so only the other cases check that nothing
    // non-finite was produced.
    if (std::string(c.name) != "not-a-number data") {
      EXPECT_TRUE(AllFinite(a)) << c.name;
      EXPECT_TRUE(AllFinite(b)) << c.name;
    }
  }
}

TEST(GaussjSingular, ZqFormReturnsFalseSilently) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The third matrix has NaN on its diagonal.
  for (Rows rows : {Rows{{0, 0}, {0, 0}}, Rows{{1, 1}, {1, 1}}, Rows{{nan, 1}, {1, nan}}}) {
    auto a = OneBased<double>(rows);
    auto b = OneBased<double>({{1}, {2}});
    CaptureStderr();
    EXPECT_FALSE(gaussj_ZQ(a.get(), 2, b.get(), 1));
    // The ZQ form writes nothing to stderr on failure.
    EXPECT_EQ(GetCapturedStderr(), "");
  }
  auto a = OneBased<double>({{2, 1, 1}, {1, 3, 2}, {1, 0, 0}});
  auto b = OneBased<double>({{4}, {5}, {6}});
  EXPECT_TRUE(gaussj_ZQ(a.get(), 3, b.get(), 1));
  // The same system as in the typed test, so the third component is -23.
  EXPECT_NEAR(b[3][1], -23, 1e-12);
  // n = 0 counts as success.
  EXPECT_TRUE(gaussj_ZQ(a.get(), 0, b.get(), 1));
}

TEST(GaussjSingularDeathTest, FloatFormEndsTheProcess) {
  EXPECT_EXIT(
      {
        auto a = OneBased<float>({{1, 1}, {1, 1}});
        gaussj(a.get(), 2, a.get(), 0);
      },
      ::testing::ExitedWithCode(1), "^gaussj: Singular Matrix-2\nSorry, you have to quit and restart the program\\.\n$");
}

TEST(UlpComparison, OneSinglePrecisionUnit) {
  auto WithinOneFloatUlp = [](double a, double b) { return AlmostEqual2sComplement(a, b, 1); };
  // 2^-23 is one float unit at 1.0 (23 fraction bits), so it is allowed; 2^-22 is two units, so it
  // is refused.
  EXPECT_TRUE(WithinOneFloatUlp(1.0, 1.0 + std::ldexp(1.0, -23)));
  EXPECT_FALSE(WithinOneFloatUlp(1.0, 1.0 + std::ldexp(1.0, -22)));
  EXPECT_TRUE(WithinOneFloatUlp(0.0, -0.0));
  // The cases show that doubles are compared in float units here.
  EXPECT_TRUE(WithinOneFloatUlp(1.0, 1.0 + 1e-12));  // both round to the same float
  EXPECT_FALSE(WithinOneFloatUlp(-1.0, 1.0));
  // Opposite signs at the largest float magnitude must not compare equal.
  EXPECT_FALSE(WithinOneFloatUlp(std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()));
}
}  // namespace

}  // namespace numeric_decompositions_test
