// Reference values: tests/reference/numeric2_decompositions.py (numpy eigh and
// svd; eigenvalues descending, eigenvectors as rows, V itself).
#include "numeric/eigen.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "one_based_fixtures.hpp"

namespace numeric_eigen_test {

namespace {
// Component of the unit vectors (1,1)/sqrt 2 and (1,-1)/sqrt 2.
const double r2 = 1 / std::sqrt(2.0);

// One input matrix with its eigenvalues in descending order, its eigenvectors as rows, and the
// return value every front end must give for it.
struct Spectrum {
  const char* name;
  Rows rows;
  std::vector<double> values;
  std::vector<std::vector<double>> vectors;  // rows; empty: not checked
  // The flag differs between inputs, but it is the same for every method in Run.
  bool flag;
};

const Spectrum kSpectra[] = {
    {"(2,1),(1,2)", {{2, 1}, {1, 2}}, {3, 1}, {{r2, r2}, {r2, -r2}}, true},
    {"(1,2),(2,1)", {{1, 2}, {2, 1}}, {3, -1}, {{r2, r2}, {r2, -r2}}, false},
    {"zero", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {0, 0, 0}, {}, true},
    {"diag(-1,-2)", {{-1, 0}, {0, -2}}, {-1, -2}, {{1, 0}, {0, 1}}, true},
    {"S4",
     {{4, 1, -2, 2}, {1, 2, 0, 1}, {-2, 0, 3, -2}, {2, 1, -2, -1}},
     {6.844621107234965, 2.2685314064312423, 1.0843644637732166, -2.1975169774394243},
     {{-0.7180459594506796, -0.2211529881551807, 0.5573513771375096, -0.3533564748939929},
      {-0.20171109662094225, -0.7894499124874398, -0.5796341693167877, -0.010280998686330478},
      {-0.6422600067660328, 0.5441878481946866, -0.520221850938615, 0.14398227457619128},
      {-0.17670517062447652, -0.17810046990630077, 0.28766803431970117, 0.9242849167461132}},
     false},
    {"S5",
     {{6.0, 2.0, 1.0, 0.5, 0.0},
      {2.0, 5.0, 2.0, 1.0, 0.5},
      {1.0, 2.0, 4.0, 1.5, 1.0},
      {0.5, 1.0, 1.5, 3.0, 0.25},
      {0.0, 0.5, 1.0, 0.25, 2.0}},
     {9.036638859566075, 4.685513328953242, 2.716043466515895, 2.161694608117015, 1.4001097368477693},
     {{-0.5891138998899134, -0.5990821462090528, -0.45748195622767773, -0.2665598249408958, -0.11705346856726707},
      {-0.7467665831753867, 0.16051895388899096, 0.48834410340586415, 0.3444654175666638, 0.24379694104784877},
      {-0.2895317343728612, 0.7510306569888041, -0.2964578469895701, -0.5095876724865898, -0.06750908132997163},
      {-0.09683269277141034, 0.20575907111985278, -0.366837586212772, 0.6539857814962392, -0.6213046090323755},
      {-0.045599206251157424, -0.09460657720687067, 0.5742588499054369, -0.3505887012990519, -0.7323145797846671}},
     true},
};

// One enumerator for each front end that Run can call.
enum class Method { kGsl, kHouseholderQL, kJacobi, kThresholdJacobi, kLapack };

// Calls one front end and returns its flag; float and double use different GSL entry points, and
// Jacobi exists only for float, so the double branch returns false and is never used.
template <class T>
bool Run(Method method, int n, OwnedMatrix<T>& A, OwnedMatrix<T>& V, std::vector<T>& d) {
  switch (method) {
    case Method::kGsl:
      if constexpr (std::is_same_v<T, float>) return EigenHouseholderQL_GSL(n, A.get(), V.get(), d.data());
      else return EigenHouseholderQL_GSL_D(n, A.get(), V.get(), d.data());
    case Method::kHouseholderQL:
      return EigenHouseholderQL(n, A.get(), V.get(), d.data());
    case Method::kJacobi:
      if constexpr (std::is_same_v<T, float>) return EigenJacobi(n, A.get(), V.get(), d.data());
      else return false;
    case Method::kThresholdJacobi:
      return Eigen(n, A.get(), V.get(), d.data());
    case Method::kLapack: {
      EigenLapackWork work;
      // Values must run first: LeadingVectors works from the state the work object kept, and here
      // it is asked for all n vectors; the flag comes from Values alone.
      const bool flag = work.Values(n, A.get(), d.data());
      work.LeadingVectors(n, A.get(), n, V.get());
      return flag;
    }
  }
  // Reached only for a value outside the enumerators.
  return false;
}

template <class T>
class EigenFrontEnds : public ::testing::Test {};
TYPED_TEST_SUITE(EigenFrontEnds, RealTypes);

TYPED_TEST(EigenFrontEnds, MatchNumpyWithVectorsInRows) {
  using T = TypeParam;
  std::vector<Method> methods = {Method::kGsl, Method::kHouseholderQL, Method::kThresholdJacobi, Method::kLapack};
  // Jacobi is added only for float, matching the branch in Run.
  if (std::is_same_v<T, float>) methods.push_back(Method::kJacobi);
  for (Method method : methods) {
    for (const Spectrum& c : kSpectra) {
      SCOPED_TRACE(testing::Message() << c.name << " method " << static_cast<int>(method));
      const int n = static_cast<int>(c.values.size());
      // One larger everywhere: the 1-based front ends need it, the others ignore it.
      auto A = ZeroBased<T>(c.rows, 1, 1);
      auto V = ZeroBased<T>(c.rows, 1, 1);
      // -77 marks any entry the front end fails to write.
      std::vector<T> d(n + 1, static_cast<T>(-77));
      EXPECT_EQ(Run(method, n, A, V, d), c.flag);
      // GSL and LAPACK are held to the type's tolerance, the others to kFloatAccurate for both
      // types.
      const double tol = method == Method::kGsl || method == Method::kLapack ? Tolerance<T>() : kFloatAccurate;
      for (int k = 0; k < n; ++k) {
        EXPECT_TRUE(Near(d[k], c.values[k], tol)) << k << ": " << d[k];
        if (c.vectors.empty()) continue;
        // Jacobi returns eigenvectors in columns; all the other front ends return them in rows.
        if (method == Method::kJacobi)
          ExpectUpToSign(n, [&](int i) { return V[i][k]; }, c.vectors[k], tol, "column");
        else
          ExpectUpToSign(n, [&](int i) { return V[k][i]; }, c.vectors[k], tol, "row");
      }
      // Jacobi is exempt because its input is not checked.
      if (method != Method::kJacobi) {  // A is read only
        auto original = ZeroBased<T>(c.rows);
        for (int i = 0; i < n; ++i)
          for (int j = 0; j < n; ++j) EXPECT_EQ(A[i][j], original[i][j]);
      }
    }
  }
}

// Exact zeros off the diagonal are never rotated: a zero or diagonal matrix
// comes back as it is, in descending order.
TYPED_TEST(EigenFrontEnds, ThresholdJacobiLeavesADiagonalAsItIs) {
  using T = TypeParam;
  auto A = ZeroBased<T>({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
  // V prefilled with 9 shows that Eigen overwrites it with the identity rows when nothing rotates.
  auto V = ZeroBased<T>({{9, 9, 9}, {9, 9, 9}, {9, 9, 9}});
  std::vector<T> d(3, 9);
  EXPECT_TRUE(Eigen(3, A.get(), V.get(), d.data()));
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(d[k], 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(V[k][i], k == i ? 1 : 0);
  }
  auto D = ZeroBased<T>({{1, 0, 0}, {0, 3, 0}, {0, 0, 3}});
  EXPECT_TRUE(Eigen(3, D.get(), V.get(), d.data()));
  // Traced: diag(1,3,3) sorts to {3, 3, 1}, and the tied 3s keep index 1 before index 2, the
  // opposite of eigsrt in the decomposition test, which puts the higher index first.
  EXPECT_EQ(d, (std::vector<T>{3, 3, 1}));
  EXPECT_EQ(V[0][1], 1);  // equal values keep their order
  EXPECT_EQ(V[1][2], 1);
  EXPECT_EQ(V[2][0], 1);
  auto one = ZeroBased<T>({{-4}});
  EXPECT_TRUE(Eigen(1, one.get(), V.get(), d.data()));
  EXPECT_EQ(d[0], -4);
  // n = 0 returns true.
  EXPECT_TRUE(Eigen(0, one.get(), V.get(), d.data()));
}

TYPED_TEST(EigenFrontEnds, NotANumberDataEndInFiniteTime) {
  using T = TypeParam;
  const T nan = std::numeric_limits<T>::quiet_NaN();
  auto A = ZeroBased<T>({{1, 2, 3}, {2, 1, 0}, {3, 0, 2}});
  // Both mirror entries are NaN, so the matrix stays symmetric.
  A[1][0] = A[0][1] = nan;
  auto V = ZeroBased<T>({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
  std::vector<T> d(3);
  // Only termination is checked: the results and flags are ignored. A is left unchanged by Eigen
  // and GSL, so the same NaN data reaches all three calls.
  Eigen(3, A.get(), V.get(), d.data());
  Run(Method::kGsl, 3, A, V, d);
  auto U = ZeroBased<T>({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
  SingValueDecomp(3, 3, A.get(), U.get(), d.data(), V.get());
}

TYPED_TEST(EigenFrontEnds, NegativeEigenvalueMeasureAndRank) {
  using T = TypeParam;
  auto A = ZeroBased<T>({{1, 2}, {2, 1}});
  // [[1,2],[2,1]] has eigenvalues 3 and -1 and gives 0.5; the positive definite [[2,1],[1,2]]
  // gives 0.
  EXPECT_NEAR(EigenHouseholderQL_NegEigen(2, A.get()), 0.5f, 1e-6);
  auto B = ZeroBased<T>({{2, 1}, {1, 2}});
  EXPECT_EQ(EigenHouseholderQL_NegEigen(2, B.get()), 0.0f);
  EXPECT_EQ(EigenHouseholderQL_NegEigen(0, B.get()), 0.0f);
  // A still holds its input after the call.
  EXPECT_EQ(A[0][1], 2);  // read only

  struct Case {
    std::vector<double> d;
    double rank;
  };
  // Traced: {3,1,0,-0.5} counts 2; {1,1e-8,1e-6} counts 2, so 1e-6 counts but 1e-8 does not, and a
  // small value before a larger one does not end the count; {0,-1} and the empty list count 0.
  for (const Case& c : {Case{{3, 1, 0, -0.5}, 2}, Case{{1, 1e-8, 1e-6}, 2}, Case{{0, -1}, 0}, Case{{}, 0}}) {
    std::vector<T> d(c.d.begin(), c.d.end());
    d.push_back(0);  // never read
    EXPECT_EQ(EigenRank(static_cast<int>(c.d.size()), d.data()), static_cast<T>(c.rank));
  }
}

TYPED_TEST(EigenFrontEnds, SingularValueDecompositionMatchesNumpy) {
  using T = TypeParam;
  const std::vector<double> values = {17.450895584636637, 0.9869391657365879, 0.7015656613921291};
  const std::vector<std::vector<double>> Ucols = {
      {-0.20882939756518393, -0.5027074321838487, -0.8362242314927113, -0.06636682156098844},
      {0.723187842845512, 0.13767965376374275, -0.21236852664821138, -0.6426066182270611},
      {0.6531005371338512, -0.20832197127836105, -0.09514883650333783, 0.7218090769658092}};
  const std::vector<std::vector<double>> Vcols = {{-0.4664285296323963, -0.551317825571164, -0.6917319437126237},
                                                  {-0.866598344210742, 0.44159331846839217, 0.23238470452091606},
                                                  {-0.17734637452217972, -0.7078446130977875, 0.6837428370025402}};
  const Rows rows = {{1, 2, 3}, {4, 5, 6}, {7, 8, 10}, {1, 0, 1}};
  auto A = ZeroBased<T>(rows);
  // U starts as a copy of the input only so that it has 4 x 3 shape; SingValueDecomp overwrites
  // it.
  auto U = ZeroBased<T>(rows);
  auto V = ZeroBased<T>({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
  std::vector<T> w(3);
  EXPECT_TRUE(SingValueDecomp(4, 3, A.get(), U.get(), w.data(), V.get()));
  for (int j = 0; j < 3; ++j) {
    // This front end returns singular values sorted descending, which matches values[j] directly.
    EXPECT_TRUE(Near(w[j], values[j], Tolerance<T>()));
    double dot = 0;
    for (int i = 0; i < 4; ++i) dot += U[i][j] * Ucols[j][i];
    // The sign comes from the U column alone and is applied to V too.
    const double sign = dot < 0 ? -1 : 1;  // U and V columns flip together
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(Near(sign * U[i][j], Ucols[j][i], 10 * Tolerance<T>()));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Near(sign * V[i][j], Vcols[j][i], 10 * Tolerance<T>()));
  }
}

TYPED_TEST(EigenFrontEnds, GslSortsSingularValuesTheOneBasedFormDoesNot) {
  using T = TypeParam;
  const Rows rows = {{0, 5}, {2, 0}, {0, 0}};
  auto A = ZeroBased<T>(rows);
  // U and V are one larger in each direction so that the same buffers also fit
  // SingValueDecomp_NRUTIL below.
  auto U = ZeroBased<T>(rows, 1, 1);
  auto V = ZeroBased<T>({{0, 0}, {0, 0}}, 1, 1);
  std::vector<T> w(3, 0);
  EXPECT_TRUE(SingValueDecomp(3, 2, A.get(), U.get(), w.data(), V.get()));
  // The column lengths are 2 and 5, and the sorted result puts 5 first.
  EXPECT_TRUE(Near(w[0], 5, Tolerance<T>()));
  EXPECT_TRUE(Near(w[1], 2, Tolerance<T>()));
  // A is reused unchanged; the one-based form leaves w in column order, 2 then 5.
  EXPECT_TRUE(SingValueDecomp_NRUTIL(3, 2, A.get(), U.get(), w.data(), V.get()));
  EXPECT_TRUE(Near(w[0], 2, Tolerance<T>()));
  EXPECT_TRUE(Near(w[1], 5, Tolerance<T>()));
  // U diag(w) V^T reproduces A.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 2; ++j) {
      double x = 0;
      for (int k = 0; k < 2; ++k) x += U[i][k] * w[k] * V[j][k];
      EXPECT_NEAR(x, A[i][j], 10 * Tolerance<T>());
    }
}

TYPED_TEST(EigenFrontEnds, GslRefusesMoreColumnsThanRowsAndTouchesNothing) {
  using T = TypeParam;
  auto A = ZeroBased<T>({{1, 2, 3}, {4, 5, 6}});
  auto U = ZeroBased<T>({{7, 7, 7}, {7, 7, 7}});
  auto V = ZeroBased<T>({{7, 7, 7}, {7, 7, 7}, {7, 7, 7}});
  std::vector<T> w(3, 7);
  // More columns than rows (2 x 3) and an empty 0 x 0 both return false.
  EXPECT_FALSE(SingValueDecomp(2, 3, A.get(), U.get(), w.data(), V.get()));
  EXPECT_FALSE(SingValueDecomp(0, 0, A.get(), U.get(), w.data(), V.get()));
  // On refusal w, U and V keep every 7.
  EXPECT_EQ(w, std::vector<T>(3, 7));
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(U[i][j], 7);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(V[i][j], 7);
}
}  // namespace

namespace {
// Larger matrices: the one-based and Jacobi front ends agree with GSL, an
// independent implementation (A A^T + I: symmetric, positive definite).
TEST(EigenFrontEndsAgree, OnLargerMatricesWithGsl) {
  for (int n : {7, 12, 30}) {
    SCOPED_TRACE(n);
    // V, W and d are one larger because the one-based and Jacobi front ends write with that
    // padding.
    OwnedMatrix<double> B(n, n), A(n, n), V(n + 1, n + 1), W(n + 1, n + 1), G(n, n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) B[i][j] = std::sin(7.0 * i + 13.0 * j + 1.0);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        double x = i == j ? 1 : 0;
        for (int k = 0; k < n; ++k) x += B[i][k] * B[j][k];
        A[i][j] = x;
      }
    std::vector<double> want(n), d(n + 1);
    // GSL supplies the reference eigenvalues in descending order.
    ASSERT_TRUE(EigenHouseholderQL_GSL_D(n, A.get(), G.get(), want.data()));
    ASSERT_TRUE(EigenHouseholderQL(n, A.get(), V.get(), d.data()));
    for (int k = 0; k < n; ++k) EXPECT_TRUE(Near(d[k], want[k], kFloatAccurate)) << "QL " << k;
    ASSERT_TRUE(Eigen(n, A.get(), V.get(), d.data()));
    // The threshold Jacobi is held to 1e-9, tighter than the QL form's kFloatAccurate.
    for (int k = 0; k < n; ++k) EXPECT_TRUE(Near(d[k], want[k], 1e-9)) << "Jacobi " << k;
    ASSERT_TRUE(SingValueDecomp_NRUTIL(n, n, A.get(), V.get(), d.data(), W.get()));
    // The one-based SVD leaves d unsorted; only the first n entries are sorted, because d has one
    // extra element.
    std::sort(d.begin(), d.begin() + n, std::greater<double>());
    for (int k = 0; k < n; ++k) EXPECT_TRUE(Near(d[k], want[k], 1e-9)) << "svdcmp " << k;
  }
}
}  // namespace

// The leading eigenvectors by an index range against the full GSL
// decomposition, by inverse iteration and by MRRR from the kept
// tridiagonal form: every eigenvalue within 1e-12 of the largest magnitude
// and the same bits by either method, the vectors asked for within 1e-9 up
// to sign (and those after the leading ones), the rows beyond them
// untouched, A read only; one work object through several sizes and
// counts, a matrix with negative eigenvalues among them.
TEST(EigenLeadingVectors, AgreeWithTheFullDecomposition) {
  using Method = EigenLapackWork::Method;
  // The two work objects are reused through every case, so state from a larger or smaller earlier
  // case must not leak into the next.
  EigenLapackWork inverse(Method::kInverseIteration), span(Method::kSpan);
  struct Case {
    int n, count;
    double shift;
  };
  // The cases include count 0, count equal to n, n = 1, and negative shifts that can make A
  // indefinite.
  for (const Case& c : {Case{30, 3, 1}, Case{30, 0, 1}, Case{12, 12, -4}, Case{80, 5, -2}, Case{1, 1, 0}, Case{30, 30, 1},
                        Case{57, 46, 0}}) {
    const int n = c.n;
    OwnedMatrix<double> B(n, n), A(n, n), G(n, n), V(n, n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) B[i][j] = std::sin(0.37 * i * i + 1.91 * j + 0.73 * i * j + 0.5 * n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        // A = B B^T + shift I, so the shift moves every eigenvalue by the same amount.
        double x = i == j ? c.shift : 0;
        for (int k = 0; k < n; ++k) x += B[i][k] * B[j][k];
        A[i][j] = x;
      }
    std::vector<double> want(n), first(n);
    const bool flag = EigenHouseholderQL_GSL_D(n, A.get(), G.get(), want.data());
    // The eigenvalues are descending, so the largest magnitude is at one of the two ends.
    const double largest = std::max(std::fabs(want[0]), std::fabs(want[n - 1]));
    auto expectVector = [&](double** got, int row, int k) {
      double dot = 0;
      // Signs are fixed by the dot product with GSL's row k, so either orientation passes.
      for (int i = 0; i < n; ++i) dot += got[row][i] * G[k][i];
      const double sign = dot < 0 ? -1 : 1;
      for (int i = 0; i < n; ++i) EXPECT_NEAR(got[row][i], sign * G[k][i], 1e-9) << "vector " << k << " component " << i;
    };
    for (EigenLapackWork* work : {&inverse, &span}) {
      SCOPED_TRACE(testing::Message() << "n " << c.n << " count " << c.count
                                      << (work == &span ? " MRRR" : " inverse iteration"));
      std::vector<double> d(n);
      // 7 marks rows beyond count, which must stay untouched.
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) V[i][j] = 7;
      EXPECT_EQ(work->Values(n, A.get(), d.data()), flag);
      work->LeadingVectors(n, A.get(), c.count, V.get());
      for (int k = 0; k < n; ++k) EXPECT_NEAR(d[k], want[k], 1e-12 * largest) << k;
      // Inverse iteration runs first, and MRRR must then give bit-identical eigenvalues.
      if (work == &inverse) first = d;
      else
        for (int k = 0; k < n; ++k) EXPECT_EQ(d[k], first[k]) << k;
      for (int k = 0; k < c.count; ++k) expectVector(V.get(), k, k);
      for (int k = c.count; k < n; ++k)
        for (int i = 0; i < n; ++i) EXPECT_EQ(V[k][i], 7);
      // Up to 3 further vectors after the leading ones, written into rows 0 to after - 1 of V.
      const int after = std::min(3, n - c.count);
      if (after > 0) {
        work->VectorsAfter(n, A.get(), c.count, after, V.get());
        for (int k = 0; k < after; ++k) expectVector(V.get(), k, c.count + k);
      }
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
          // A is rebuilt with the same arithmetic in the same order, so exact equality checks that
          // A was never written.
          double x = i == j ? c.shift : 0;
          for (int k = 0; k < n; ++k) x += B[i][k] * B[j][k];
          EXPECT_EQ(A[i][j], x);
        }
    }
  }
}

// The 2 x 2 step of hierarchical factorial clustering: hand calculations.
TEST(HierFactorial, EigenOfTwoVectors) {
  // Traced: x.x = 30, y.y = 30 and x.y = 2 + 2 + 12 + 12 = 28, so [30,28;28,30] has eigenvalues 58
  // and 2, with vectors along (1,1) and (1,-1).
  double x[] = {1, 2, 3, 4}, y[] = {2, 1, 4, 3};
  double e1 = 0, e2 = 0, v1[2], v2[2];
  HierFactorialEigen(4, x, y, &e1, &e2, v1, v2);
  EXPECT_NEAR(e1, 58, 1e-12);
  EXPECT_NEAR(e2, 2, 1e-12);
  EXPECT_NEAR(std::fabs(v1[0]), M_SQRT1_2, 1e-12);
  EXPECT_NEAR(v1[0], v1[1], 1e-12);                         // (1, 1) / sqrt 2
  EXPECT_NEAR(v2[0], -v2[1], 1e-12);                        // (-1, 1) / sqrt 2
  // A missing x leaves that position out of x.x and x.y only: y.y keeps 5 * 5,
  // so the matrix is [30, 28; 28, 55] with smaller eigenvalue (85 - sqrt 3761) / 2.
  float xf[] = {1, 2, 3, 4, -999}, yf[] = {2, 1, 4, 3, 5};
  float f2 = 0;
  // Null pointers for the outputs not wanted are accepted; float inputs fill a float result.
  HierFactorialEigen(5, xf, yf, nullptr, &f2, nullptr, nullptr);
  EXPECT_NEAR(f2, (85 - std::sqrt(3761.0)) / 2, 1e-5);
  double d2 = 0;
  // The same float inputs with a double result, held to a tighter tolerance.
  HierFactorialEigen(5, xf, yf, nullptr, &d2, nullptr, nullptr);
  EXPECT_NEAR(d2, (85 - std::sqrt(3761.0)) / 2, 1e-12);
  // Centred unit rows: 1 - |r| = 0.4.
  double xc[] = {-1.5, -0.5, 0.5, 1.5}, yc[] = {-0.5, -1.5, 1.5, 0.5};
  // Both centred rows have squared length 5, so dividing by sqrt 5 makes them unit; their dot
  // product is 3/5, giving [1,0.6;0.6,1] with eigenvalues 1.6 and 0.4.
  for (double& v : xc) v /= std::sqrt(5.0);
  for (double& v : yc) v /= std::sqrt(5.0);
  HierFactorialEigen(4, xc, yc, nullptr, &d2, nullptr, nullptr);
  EXPECT_NEAR(d2, 0.4, 1e-12);
}

}  // namespace numeric_eigen_test
