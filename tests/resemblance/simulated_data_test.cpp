// Reference values: tests/reference/numeric2b_simulated_data.py (numpy
// Cholesky factors, beta responses); sample correlations and eigenvalues of
// the generated data are computed here directly (GSL's symmetric eigen
// solver).
#include "resemblance/simulated_data.hpp"

#include <gsl/gsl_eigen.h>
#include <gsl/gsl_randist.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "base/arrays.hpp"
#include "numeric/random.hpp"
#include "numeric/one_based_fixtures.hpp"

namespace resemblance_simulated_data_test {

namespace {
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;
using Vec = std::vector<double>;

// Pearson correlation of columns a and b of the first n rows.
template <class T>
double ColumnCorrelation(T** x, int n, int a, int b) {
  // Two passes: the column means first, then the centred cross and square sums. A constant column
  // makes saa or sbb zero, so the result is then not finite.
  double ma = 0, mb = 0;
  for (int i = 0; i < n; ++i) {
    ma += x[i][a];
    mb += x[i][b];
  }
  ma /= n;
  mb /= n;
  double sab = 0, saa = 0, sbb = 0;
  for (int i = 0; i < n; ++i) {
    const double da = x[i][a] - ma, db = x[i][b] - mb;
    sab += da * db;
    saa += da * da;
    sbb += db * db;
  }
  return sab / std::sqrt(saa * sbb);
}

// Eigenvalues, descending, of the correlation matrix of the first n rows.
template <class T>
Vec CorrelationEigenvalues(T** x, int n, int p) {
  // The full p x p matrix is filled, diagonal included (each column with itself gives 1).
  // gsl_eigen_symm overwrites part of c, so c is only freed afterwards.
  gsl_matrix* c = gsl_matrix_alloc(p, p);
  for (int i = 0; i < p; ++i)
    for (int j = 0; j < p; ++j) gsl_matrix_set(c, i, j, ColumnCorrelation(x, n, i, j));
  gsl_vector* e = gsl_vector_alloc(p);
  gsl_eigen_symm_workspace* w = gsl_eigen_symm_alloc(p);
  // GSL returns the eigenvalues unordered. The descending order comes from sorting through reverse
  // iterators below, which lets them be compared element by element with descending targets.
  gsl_eigen_symm(c, e, w);
  Vec v(p);
  for (int i = 0; i < p; ++i) v[i] = gsl_vector_get(e, i);
  gsl_eigen_symm_free(w);
  gsl_vector_free(e);
  gsl_matrix_free(c);
  std::sort(v.rbegin(), v.rend());
  return v;
}

// The L1 distance: the sum of absolute differences over a's length, so b must be at least as long
// as a. For example, (2, 1) against (1.9, 1.2) gives 0.3.
double Deviation(const Vec& a, const Vec& b) {
  double s = 0;
  for (size_t k = 0; k < a.size(); ++k) s += std::fabs(a[k] - b[k]);
  return s;
}

template <class T>
Vec ToVec(const T* v, int n) {
  return Vec(v, v + n);
}

const Rows kR3 = {{1, .6, .3}, {.6, 1, .2}, {.3, .2, 1}};
// The upper Cholesky factor of kR3, with U^T U = kR3. Row 2 is (0, sqrt(1 - .36) = .8, (.2 - .6 *
// .3) / .8 = .025), and the last entry is sqrt(1 - .09 - .000625).
const Rows kU3 = {{1.0, 0.6, 0.3}, {0.0, 0.8, 0.025000000000000022}, {0.0, 0.0, 0.9536115561380326}};

template <class T>
class CorrToDataNew : public ::testing::Test {};
TYPED_TEST_SUITE(CorrToDataNew, RealTypes);

// out = Y U with the draws taken observation by observation.
TYPED_TEST(CorrToDataNew, DrawsTimesTheUpperCholeskyFactor) {
  using T = TypeParam;
  auto R = ZeroBased<T>(kR3);
  auto U = ZeroBased<double>(kU3);
  const int n = 5;
  OwnedMatrix<T> out(n, 3);
  // Seeding the generator before the call and again before the replay makes the loop below see the
  // same normal draws (code 2) that CorrToData_New consumed.
  InitRndNumberGenerator(7);
  EXPECT_EQ(CorrToData_New(n, 3, R.get(), out.get(), 2), 1);
  InitRndNumberGenerator(7);
  for (int i = 0; i < n; ++i) {
    T y[3];
    // Three draws per row, taken in row order and cast to T before the product, mirror the order
    // and rounding of the generator's use inside the function.
    for (T& v : y) v = static_cast<T>(gsl_ran_gaussian(r, 1.0));
    for (int j = 0; j < 3; ++j) {
      double want = 0;
      for (int k = 0; k < 3; ++k) want += static_cast<double>(y[k]) * U[k][j];
      EXPECT_TRUE(Near(out[i][j], want, Tolerance<T>())) << i << "," << j << ": " << out[i][j] << " vs " << want;
    }
  }
  // The 2 x 2 case by hand: the draw (1, 2) becomes (1, 2.2320508).
  auto R2 = ZeroBased<T>({{1, .5}, {.5, 1}});
  OwnedMatrix<T> big(100000, 2);
  InitRndNumberGenerator(11);
  // With 100000 rows of code-1 draws, the sample correlation lies within 0.01 of the target 0.5.
  EXPECT_EQ(CorrToData_New(100000, 2, R2.get(), big.get(), 1), 1);
  EXPECT_NEAR(ColumnCorrelation(big.get(), 100000, 0, 1), 0.5, 0.01);
}

// With R = I the draws come back unchanged; each code draws its distribution.
TYPED_TEST(CorrToDataNew, DistributionCodes) {
  using T = TypeParam;
  auto I = ZeroBased<T>({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  const int n = 20;
  OwnedMatrix<T> out(n, 3);
  struct Case {
    int code;
    std::function<double()> draw;
  };
  // Code 1 is uniform shifted to (-0.5, 0.5), 5 is lognormal, 7 is exponential and 8 is the cube
  // of an exponential. Code 99, unknown here, is expected to give normal draws.
  const Case cases[] = {
      {1, [] { return gsl_rng_uniform(r) - 0.5; }},
      {2, [] { return gsl_ran_gaussian(r, 1.0); }},
      {5, [] { return gsl_ran_lognormal(r, 0.0, 1.0); }},
      {7, [] { return gsl_ran_exponential(r, 1.0); }},
      {8, [] { return std::pow(gsl_ran_exponential(r, 1.0), 3); }},
      {99, [] { return gsl_ran_gaussian(r, 1.0); }},
  };
  for (const Case& c : cases) {
    InitRndNumberGenerator(3);
    EXPECT_EQ(CorrToData_New(n, 3, I.get(), out.get(), c.code), 1);
    InitRndNumberGenerator(3);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < 3; ++j) {
        const T want = static_cast<T>(c.draw());
        EXPECT_TRUE(Near(out[i][j], want, Tolerance<T>())) << "code " << c.code << " " << i << "," << j;
        if (c.code == 8) {
          // The cube of an exponential draw can never be negative.
          EXPECT_GE(out[i][j], 0);
        }
      }
  }
}

// A correlation matrix that is not positive definite (or holds NaN) is
// refused with choldc's message; the process goes on.
TYPED_TEST(CorrToDataNew, RefusesMatricesThatAreNotPositiveDefinite) {
  using T = TypeParam;
  const T nan = std::numeric_limits<T>::quiet_NaN();
  // These cover an indefinite matrix (eigenvalues 3 and -1), a singular one and the zero matrix.
  const Rows bad[] = {{{1, 2}, {2, 1}}, {{1, 1}, {1, 1}}, {{0, 0}, {0, 0}}};
  for (const Rows& rows : bad) {
    auto R = ZeroBased<T>(rows);
    OwnedMatrix<T> out(3, 2);
    // The sentinel shows that a refused matrix leaves out unwritten.
    out[0][0] = 42;
    CaptureStdout();
    EXPECT_EQ(CorrToData_New(3, 2, R.get(), out.get(), 2), 0);
    // The message is compared exactly, leading newline included.
    EXPECT_EQ(GetCapturedStdout(), "\ncholdc failed");
    EXPECT_EQ(out[0][0], 42);
  }
  auto R = ZeroBased<T>({{1, 0}, {0, 1}});
  // A NaN on the diagonal must be refused in the same way.
  R[1][1] = nan;
  OwnedMatrix<T> out(3, 2);
  CaptureStdout();
  EXPECT_EQ(CorrToData_New(3, 2, R.get(), out.get(), 2), 0);
  EXPECT_EQ(GetCapturedStdout(), "\ncholdc failed");
}

// Unlike CorrToData_New, CorrToData must give a sample correlation equal to R within 1e-5 even for
// only 40 rows, for both normal and uniform draws.
TEST(CorrToData, SampleCorrelationIsTheTarget) {
  auto R = ZeroBased<float>(kR3);
  for (int code : {2, 1}) {
    const int n = 40;
    OwnedMatrix<float> out(n, 3);
    InitRndNumberGenerator(5);
    EXPECT_EQ(CorrToData(n, 3, R.get(), out.get(), code), 1);
    for (int a = 0; a < 3; ++a)
      for (int b = a + 1; b < 3; ++b) EXPECT_NEAR(ColumnCorrelation(out.get(), n, a, b), R[a][b], 1e-5) << code;
  }
  auto bad = ZeroBased<float>({{1, 2}, {2, 1}});
  OwnedMatrix<float> out(5, 2);
  CaptureStdout();
  EXPECT_EQ(CorrToData(5, 2, bad.get(), out.get(), 2), 0);
  EXPECT_EQ(GetCapturedStdout(), "\ncholdc failed");
}

// The expected output is orthonormal centred columns: each column sums to zero and the cross
// products form the identity matrix.
TEST(SimZeroCorrData, CentredUnitLengthUncorrelatedColumns) {
  const int n = 30, p = 4;
  OwnedMatrix<float> out(n, p);
  EXPECT_EQ(SimZeroCorrData(n, p, out.get()), 1);
  for (int a = 0; a < p; ++a) {
    double sum = 0;
    for (int i = 0; i < n; ++i) sum += out[i][a];
    EXPECT_NEAR(sum, 0, 1e-5);
    for (int b = a; b < p; ++b) {
      double cross = 0;
      for (int i = 0; i < n; ++i) cross += static_cast<double>(out[i][a]) * out[i][b];
      EXPECT_NEAR(cross, a == b ? 1 : 0, 1e-5) << a << "," << b;
    }
  }
}

// ---------------------------------------------------------------------------
// Target eigenvalues.

TEST(EigenToData, DoubleMembersReachTheTarget) {
  const int n = 200, nOut = 50, p = 4;
  double target[p] = {2, 1, 0.6, 0.4};
  OwnedMatrix<double> out(nOut, p), data(n, p), corr(p, p), vectors(p, p);
  double obtained[p];
  InitRndNumberGenerator(21);
  // The data has n rows, and out receives its first nOut rows (checked below). corr holds the
  // data's correlation matrix, whose eigenvalues are returned in obtained.
  EXPECT_EQ(EigenToData_D(n, nOut, p, 0, target, out.get(), obtained, 2, data.get(), corr.get()), 1);
  // The summed absolute miss from the target is below 1e-4.
  EXPECT_LT(Deviation(ToVec(obtained, p), ToVec(target, p)), 1e-4);
  const Vec reached = CorrelationEigenvalues(data.get(), n, p);
  EXPECT_LT(Deviation(reached, ToVec(obtained, p)), 1e-9);
  for (int a = 0; a < p; ++a) {
    // The diagonal is expected to be exactly 1, not merely close to it.
    EXPECT_EQ(corr[a][a], 1);
    for (int b = a + 1; b < p; ++b) EXPECT_NEAR(corr[a][b], ColumnCorrelation(data.get(), n, a, b), 1e-9);
  }
  for (int i = 0; i < nOut; ++i)
    for (int j = 0; j < p; ++j) EXPECT_EQ(out[i][j], data[i][j]);

  // The noise form: without noise the same data for the same seed; the
  // eigenvectors are those of corrOut; with noise, out differs from the data
  // by draws of the given standard deviation.
  OwnedMatrix<double> out2(nOut, p), data2(n, p), corr2(p, p);
  double obtained2[p];
  InitRndNumberGenerator(21);
  // The same seed with zero noise must reproduce data row for row.
  EXPECT_EQ(EigenToData_D_Noise(n, nOut, p, 0, target, out2.get(), obtained2, vectors.get(), 2, data2.get(),
                                corr2.get(), 0.0),
            1);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < p; ++j) EXPECT_EQ(data2[i][j], data[i][j]);
  for (int k = 0; k < p; ++k)
    for (int i = 0; i < p; ++i) {
      double cv = 0;
      // Row k of vectors is an eigenvector of corr2: corr2 times v_k equals obtained2[k] times
      // v_k.
      for (int j = 0; j < p; ++j) cv += corr2[i][j] * vectors[k][j];
      EXPECT_NEAR(cv, obtained2[k] * vectors[k][i], 1e-9) << k << "," << i;
    }
  InitRndNumberGenerator(21);
  // A null data pointer is accepted. The seed reproduces the same underlying data, so out2 minus
  // data is the added noise alone.
  EXPECT_EQ(EigenToData_D_Noise(n, nOut, p, 0, target, out2.get(), obtained2, vectors.get(), 2, nullptr,
                                corr2.get(), 0.1),
            1);
  double ss = 0;
  for (int i = 0; i < nOut; ++i)
    for (int j = 0; j < p; ++j) ss += (out2[i][j] - data[i][j]) * (out2[i][j] - data[i][j]);
  // The root mean square of the noise is about 0.1, within 0.02 over 200 entries.
  EXPECT_NEAR(std::sqrt(ss / (nOut * p)), 0.1, 0.02);
}

TEST(EigenToData, FloatMembersReachTheTarget) {
  const int n = 200, nOut = 80, p = 3;
  float target[p] = {1.8f, 0.8f, 0.4f};
  float obtained[p];
  OwnedMatrix<float> out(nOut, p), data(n, p), corr(p, p);

  InitRndNumberGenerator(4);
  EXPECT_EQ(EigenToData(n, nOut, p, 0, target, out.get(), obtained, 1, data.get(), corr.get()), 1);
  // The float tolerances are looser than those of the double test.
  EXPECT_LT(Deviation(ToVec(obtained, p), ToVec(target, p)), 1e-3);
  EXPECT_LT(Deviation(CorrelationEigenvalues(data.get(), n, p), ToVec(obtained, p)), 1e-4);
  EXPECT_EQ(corr[1][1], 1);

  // Eight arguments: obtained from the first nOut observations only.
  InitRndNumberGenerator(4);
  EXPECT_EQ(EigenToData(n, nOut, p, 0, target, out.get(), obtained, 1), 1);
  // Without data and corr, obtained describes out, the first nOut rows, rather than all n rows.
  EXPECT_LT(Deviation(CorrelationEigenvalues(out.get(), nOut, p), ToVec(obtained, p)), 1e-4);

  // Mixed: corrOut from the iteration, out generated afresh from it, obtained
  // from out.
  InitRndNumberGenerator(4);
  EXPECT_EQ(EigenToData_MixedProc(n, nOut, p, 0, target, out.get(), obtained, corr.get(), 2), 1);
  for (int k = 0; k < p; ++k) EXPECT_EQ(corr[k][k], 1);
  Vec corrEigen(p);
  {
    // Eigenvalues of corrOut itself are near the target.
    OwnedMatrix<float> big(20000, p);
    // The eigenvalues of a large sample drawn from corr approach those of corr itself, which is
    // how corr is checked against the target.
    EXPECT_EQ(CorrToData_New(20000, p, corr.get(), big.get(), 2), 1);
    EXPECT_LT(Deviation(CorrelationEigenvalues(big.get(), 20000, p), ToVec(target, p)), 0.05);
  }
  EXPECT_LT(Deviation(CorrelationEigenvalues(out.get(), nOut, p), ToVec(obtained, p)), 1e-4);
}

// Fewer observations than variables: the correlation matrix is singular and
// the target cannot be reached. The double members relax twice with their
// message; every member stops after its bound and returns 0.
TEST(EigenToData, UnreachableTargetIsBoundedAndReported) {
  // With 3 centred rows the correlation matrix has rank at most 2, so a target whose last two
  // eigenvalues are nonzero cannot be met. The target sums to 4 = p, as the trace requires.
  const int n = 3, p = 4;
  double target[p] = {1.5, 1, 0.9, 0.6};
  double obtained[p];
  OwnedMatrix<double> out(n, p), corr(p, p);
  InitRndNumberGenerator(1);
  CaptureStdout();
  EXPECT_EQ(EigenToData_D(n, n, p, 0, target, out.get(), obtained, 2, nullptr, corr.get()), 0);
  // The double member relaxes its threshold twice, to 0.0001 and then 0.001, printing a line each
  // time before it gives up.
  EXPECT_EQ(GetCapturedStdout(),
            "\n\nLack of convergence. Bias threshold REDUCED TO 0.0001\n"
            "\n\nLack of convergence. Bias threshold REDUCED TO 0.001\n");
  EXPECT_TRUE(std::isfinite(out[0][0]));

  float targetF[p] = {1.5f, 1, 0.9f, 0.6f};
  float obtainedF[p];
  OwnedMatrix<float> outF(n, p), corrF(p, p);
  CaptureStdout();
  EXPECT_EQ(EigenToData(n, n, p, 0, targetF, outF.get(), obtainedF, 2), 0);
  EXPECT_EQ(EigenToData_MixedProc(n, n, p, 0, targetF, outF.get(), obtainedF, corrF.get(), 2), 0);
  // The float members give up without printing a relaxation message.
  EXPECT_EQ(GetCapturedStdout().find("Lack"), std::string::npos);

  // A target that is not a number stops at once.
  targetF[0] = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(EigenToData(n, n, p, 0, targetF, outF.get(), obtainedF, 2, nullptr, corrF.get()), 0);
}

TEST(EigenToData, BadSizesWriteNothing) {
  double target[2] = {1.5, 0.5}, obtained[2] = {7, 7};
  OwnedMatrix<double> out(6, 2), corr(2, 2);
  out[0][0] = 7;
  // nOut above n and a negative n are both refused before anything is written, so neither out nor
  // obtained changes.
  EXPECT_EQ(EigenToData_D(5, 6, 2, 0, target, out.get(), obtained, 2, nullptr, corr.get()), 0);
  EXPECT_EQ(EigenToData_D(-1, 0, 2, 0, target, out.get(), obtained, 2, nullptr, corr.get()), 0);
  EXPECT_EQ(out[0][0], 7);
  EXPECT_EQ(obtained[0], 7);
}

// ---------------------------------------------------------------------------
// Beta response.

TEST(BetaFunction, MatchesTheFormula) {
  struct Case {
    float x, k, m, r, alpha, gamma;
    double want;
  };
  const Case cases[] = {
      {5, 10, 5, 4, 2, 2, 10.0},  // the mode gives k
      {3, 10, 5, 4, 2, 2, 0.0},   // m - r/2: the end of the range
      {7, 10, 5, 4, 2, 2, 0.0},   // m + r/2
      {7.5, 10, 5, 4, 2, 2, 0.0},
      {4, 3, 5, 6, 1, 3, 1.8257887517146774},
      {1.5, 3, 5, 6, 1, 3, 0.0},
      {8, 3, 5, 6, 1, 3, 0.3333333333333333},
      {9.6f, 3, 5, 6, 1, 3, 0.0},
      {3.5f, 3, 5, 6, 1, 3, 0.0},
      {0.4f, 1, 0.5f, 1, 0.5f, 1.5f, 0.9345706084733362},
  };
  for (const Case& c : cases) {
    // A single-gradient BetaFunction must agree with the one-gradient form.
    const float got = BetaFunction_OneGradient(c.x, c.k, c.m, c.r, c.alpha, c.gamma);
    EXPECT_TRUE(Near(got, c.want, 1e-5)) << c.x << ": " << got << " vs " << c.want;
    float x = c.x, m = c.m, r = c.r, a = c.alpha, g = c.gamma;
    EXPECT_TRUE(Near(BetaFunction(1, &x, c.k, &m, &r, &a, &g), got, 1e-6)) << c.x;
  }
  float x[2] = {4, 0.4f}, m[2] = {5, 0.5f}, r[2] = {6, 1}, a[2] = {1, 0.5f}, g[2] = {3, 1.5f};
  // Several gradients give k times the product of unit-height responses. Here 2.5 * (1.8257888 /
  // 3) * 0.9345706 = 1.4219404.
  EXPECT_TRUE(Near(BetaFunction(2, x, 2.5f, m, r, a, g), 1.4219404205281327, 1e-5));
  x[1] = 0.2f;  // outside the second range
  // One response outside its range makes the whole product zero.
  EXPECT_EQ(BetaFunction(2, x, 2.5f, m, r, a, g), 0);
  // With no gradients only k is left.
  EXPECT_EQ(BetaFunction(0, x, 2.5f, m, r, a, g), 2.5f);
}

}  // namespace

namespace {
TEST(SimulatedData, EmptyAndTinyInputs) {
  OwnedMatrix<float> R(2, 2), out(2, 2), corr(2, 2);
  R[0][0] = R[1][1] = 1;
  float target[2] = {1.5f, 0.5f}, obtained[2];
  // Zero rows or zero columns succeed without doing anything.
  EXPECT_EQ(CorrToData_New(0, 2, R.get(), out.get(), 2), 1);
  EXPECT_EQ(CorrToData_New(2, 0, R.get(), out.get(), 2), 1);
  EXPECT_EQ(CorrToData(1, 2, R.get(), out.get(), 2), 1);  // one observation: nothing to whiten
  EXPECT_EQ(out[0][0], 0);
  EXPECT_EQ(SimZeroCorrData(0, 0, out.get()), 1);
  // With no variables there is no eigenvalue to reach, so the call succeeds; zero observations, or
  // nOut = 0 in the mixed form, return 0.
  EXPECT_EQ(EigenToData(2, 2, 0, 0, target, out.get(), obtained, 2), 1);  // no variable: nothing to reach
  EXPECT_EQ(EigenToData(0, 0, 2, 0, target, out.get(), obtained, 2, nullptr, corr.get()), 0);
  EXPECT_EQ(EigenToData_MixedProc(2, 0, 2, 0, target, out.get(), obtained, corr.get(), 2), 0);
}
}  // namespace

}  // namespace resemblance_simulated_data_test
