// Reference values: tests/reference/numeric2b_regression.R (R lm, prcomp),
// hand calculations noted beside the cases.
#include "resemblance/regression.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/arrays.hpp"
#include "numeric/random.hpp"
#include "numeric/one_based_fixtures.hpp"

namespace resemblance_regression_test {

namespace {
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;
using Columns = std::vector<std::vector<double>>;
using Vec = std::vector<double>;

// Missing cells must come back as exactly this value, so ExpectNearVec compares them with
// equality, not within a tolerance.
constexpr double kM = -999;  // missing, in the tables below

// Builds a row-major n x p matrix from column vectors. p is the number of columns and n the length
// of the first one, so all columns must be that long. Cells are cast to T, so with float the
// reference inputs are rounded before the call.
template <class T>
OwnedMatrix<T> FromColumns(const Columns& cols) {
  const int p = static_cast<int>(cols.size());
  // An empty column list, as for the no-predictor fit, yields a 0 x 0 matrix without reading
  // cols[0].
  const int n = p ? static_cast<int>(cols[0].size()) : 0;
  OwnedMatrix<T> m(n, p);
  for (int j = 0; j < p; ++j)
    for (int i = 0; i < n; ++i) m[i][j] = static_cast<T>(cols[j][i]);
  return m;
}

// Column j of an n-row matrix.
template <class T>
Vec Column(T** m, int n, int j) {
  Vec v(n);
  for (int i = 0; i < n; ++i) v[i] = static_cast<double>(m[i][j]);
  return v;
}

// Sizes are asserted first so the loop never reads past got. The ASSERT returns only from this
// helper. Every other entry must pass Near with tol, and the message names the index and both
// values.
void ExpectNearVec(const Vec& got, const Vec& want, double tol, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < want.size(); ++i) {
    if (want[i] == kM) {
      EXPECT_EQ(got[i], kM) << what << " [" << i << "]";
    } else {
      EXPECT_TRUE(Near(got[i], want[i], tol)) << what << " [" << i << "]: " << got[i] << " vs " << want[i];
    }
  }
}

// All outputs of one call of the full regression.
struct Fit {
  // The tests expect 1 when every response was fitted and 0 when any was not computable, even if
  // other columns were still fitted.
  int result = 0;
  OwnedMatrix<double> B, Yhat;
  Vec b0, R2, ssY;
};

// Output buffers are sized from the inputs before the call. The trailing arguments differ from
// ReportTexts, which passes true and a file and then reads a report back; here false and no file
// are passed.
template <class T>
Fit RunRegression(const Columns& y, const Columns& x) {
  auto Y = FromColumns<T>(y);
  auto X = FromColumns<T>(x);
  const int n = Y.rows(), p = Y.cols(), q = static_cast<int>(x.size());
  Fit f;
  f.B = OwnedMatrix<double>(q, p);
  f.Yhat = OwnedMatrix<double>(n, p);
  f.b0.assign(p, 0);
  f.R2.assign(p, 0);
  f.ssY.assign(p, 0);
  f.result = regression(n, p, q, Y.get(), X.get(), f.B.get(), f.b0.data(), f.Yhat.get(), f.R2.data(), f.ssY.data(),
                        false, nullptr, 1, true);
  return f;
}

// Six rows with three predictors. The same table feeds the PCA tests below, where all three axes
// reproduce this fit.
const Columns kX6 = {{1, 2, 4, 3, 6, 5}, {2, 1, 3, 5, 4, 7}, {0, 1, 1, 2, 3, 2}};
// Two responses. Column sums are 23 and 28, used for the hand ssY below.
const Columns kY6 = {{3, 1, 4, 1, 5, 9}, {2, 7, 1, 8, 2, 8}};

template <class T>
class Regression : public ::testing::Test {};
// Each typed test runs once per type in RealTypes, and Tolerance<T> sets the bounds per type.
TYPED_TEST_SUITE(Regression, RealTypes);

TYPED_TEST(Regression, OnePredictorMatchesLm) {
  using T = TypeParam;
  struct Case {
    const char* name;
    Vec y, x;
    double b, b0, r2;
    Vec residuals;
  };
  // The "lm" case by hand: the x mean is 2.5 and the y mean 2.75, Sxy = 5.5 and Sxx = 5, so the
  // slope is 1.1 and the intercept is 2.75 - 2.75 = 0. The residuals sum of squares is 2.7 against
  // 8.75, giving R2 = 1 - 2.7/8.75.
  const Case cases[] = {
      {"lm", {1, 3, 2, 5}, {1, 2, 3, 4}, 1.1, 0, 0.69142857142857161, {-0.1, 0.8, -1.3, 0.6}},
      {"exact line", {1, 2, 3, 4}, {1, 2, 3, 4}, 1, 0, 1, {0, 0, 0, 0}},
      {"slope 2", {2, 4, 6}, {1, 2, 3}, 2, 0, 1, {0, 0, 0}},
      // A constant predictor explains nothing: lm's NA slope, the mean 2.75.
      {"constant predictor", {1, 3, 2, 5}, {2, 2, 2, 2}, 0, 2.75, 0, {-1.75, 0.25, -0.75, 2.25}},
  };
  for (const Case& c : cases) {
    Fit f = RunRegression<T>({c.y}, {c.x});
    const int n = static_cast<int>(c.y.size());
    EXPECT_EQ(f.result, 1) << c.name;
    EXPECT_TRUE(Near(f.B[0][0], c.b, Tolerance<T>())) << c.name << ": B " << f.B[0][0];
    // An absolute bound is used here because three of the four expected intercepts are exactly 0.
    EXPECT_NEAR(f.b0[0], c.b0, Tolerance<T>() * 10) << c.name;
    EXPECT_TRUE(Near(f.R2[0], c.r2, Tolerance<T>())) << c.name << ": R2 " << f.R2[0];
    Vec res(n);
    // Fit holds fitted values only, so residuals are formed here as y minus Yhat.
    for (int i = 0; i < n; ++i) res[i] = c.y[i] - f.Yhat[i][0];
    ExpectNearVec(res, c.residuals, Tolerance<T>() * 10, c.name);
  }
}

TYPED_TEST(Regression, SeveralResponsesOnSeveralPredictorsMatchLm) {
  using T = TypeParam;
  Fit f = RunRegression<T>(kY6, kX6);
  EXPECT_EQ(f.result, 1);
  // Each row lists the intercept and then the three slopes for one response, in lm's order. B
  // stores the slopes transposed, at [predictor][response].
  const Vec coef[2] = {{-1.3083333333333356, 1.8916666666666682, 0.80000000000000004, -2.9416666666666691},
                       {4.5375000000000068, -2.4125000000000005, 1.0749999999999995, 3.0874999999999995}};
  const Vec fitted[2] = {
      {2.1833333333333331, 0.33333333333333326, 5.7166666666666659, 2.4833333333333329, 4.416666666666667,
       7.8666666666666671},
      {4.2750000000000012, 3.875, 1.2000000000000015, 8.8499999999999996, 3.6250000000000009, 6.174999999999998}};
  const double r2[2] = {0.82416356877323438, 0.60828313253012012};
  // ssY by hand: 133 - 23^2/6 and 186 - 28^2/6.
  const double ss[2] = {133 - 529.0 / 6, 186 - 784.0 / 6};
  for (int j = 0; j < 2; ++j) {
    EXPECT_TRUE(Near(f.b0[j], coef[j][0], Tolerance<T>())) << j;
    // coef[j][k + 1] skips the intercept held in coef[j][0].
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(Near(f.B[k][j], coef[j][k + 1], Tolerance<T>())) << j << "," << k;
    ExpectNearVec(Column(f.Yhat.get(), 6, j), fitted[j], Tolerance<T>(), "fitted");
    EXPECT_TRUE(Near(f.R2[j], r2[j], Tolerance<T>()));
    EXPECT_TRUE(Near(f.ssY[j], ss[j], Tolerance<T>()));
  }
}

// Each response column is fitted on the rows where it and every predictor are
// present; other rows get -999 (lm with na.exclude, column by column).
TYPED_TEST(Regression, MissingValuesFollowLmNaExclude) {
  using T = TypeParam;
  // Predictor 2 is missing at row 2. Response 1 is missing at row 4, and response 2 at rows 1 and
  // 6. Response 1 is therefore fitted on the six rows 0, 1, 3, 5, 6, 7, and response 2 on the five
  // rows 0, 3, 4, 5, 7, which are the non-missing fitted cells below.
  const Columns x = {{1, 2, 4, 3, 6, 5, 8, 7}, {2, 1, kM, 5, 4, 7, 6, 9}};
  const Columns y = {{3, 1, 4, 1, kM, 9, 2, 6}, {2, kM, 1, 8, 2, 8, kM, 8}};
  Fit f = RunRegression<T>(y, x);
  EXPECT_EQ(f.result, 1);
  const Vec coef[2] = {{0.62692527096406314, -0.62350256702795237, 1.1483171705647461},
                       {0.93095768374165111, -0.98886414253897592, 1.6703786191536747}};
  const Vec fitted[2] = {{2.3000570450656017, 0.52823730747290254, kM, 4.4980034227039365, kM, 5.5476326297775245,
                          2.5288077581289223, 6.5972618368511124},
                         {3.2828507795100226, kM, kM, 6.3162583518930955, 1.6792873051224941, 7.6792873051224957, kM,
                          9.0423162583518923}};
  const double r2[2] = {0.50317452085849124, 0.86636971046770606};
  for (int j = 0; j < 2; ++j) {
    EXPECT_TRUE(Near(f.b0[j], coef[j][0], Tolerance<T>())) << j;
    for (int k = 0; k < 2; ++k) EXPECT_TRUE(Near(f.B[k][j], coef[j][k + 1], Tolerance<T>())) << j << "," << k;
    ExpectNearVec(Column(f.Yhat.get(), 8, j), fitted[j], Tolerance<T>(), "fitted");
    EXPECT_TRUE(Near(f.R2[j], r2[j], Tolerance<T>()));
  }
  // The residual routine leaves the same cells missing.
  auto Y = FromColumns<T>(y);
  auto X = FromColumns<T>(x);
  OwnedMatrix<T> R(8, 2);
  // With a null mask every predictor is used, so its residuals are y minus the fitted values
  // above. For row 0 that is 3 - 2.30006 = 0.69994. Only the first response column is checked.
  EXPECT_EQ(Regression_ResidualsSelect(8, 2, 2, Y.get(), X.get(), R.get(), nullptr), 1);
  const Vec residuals1 = {0.69994295493439806, 0.47176269252709746, kM, -3.498003422703936, kM, 3.4523673702224755,
                          -0.52880775812892244, -0.597261836851112};
  ExpectNearVec(Column(R.get(), 8, 0), residuals1, Tolerance<T>() * 10, "residuals");
}

TYPED_TEST(Regression, NoPredictorLeavesDeviationsFromTheMean) {
  using T = TypeParam;
  // With q = 0 the fit is the response mean, (1 + 3 + 2 + 6) / 4 = 3, and R2 is exactly zero.
  Fit f = RunRegression<T>({{1, 3, 2, 6}}, {});
  EXPECT_EQ(f.result, 1);
  EXPECT_TRUE(Near(f.b0[0], 3, Tolerance<T>()));
  ExpectNearVec(Column(f.Yhat.get(), 4, 0), {3, 3, 3, 3}, Tolerance<T>(), "fitted");
  EXPECT_EQ(f.R2[0], 0);
  // The same through a mask that selects nothing (2 is not a selection).
  auto Y = FromColumns<T>({{1, 3, 2, 6}});
  auto X = FromColumns<T>({{1, 2, 3, 4}});
  OwnedMatrix<T> R(4, 1);
  // Only the value 1 selects a column, so this mask leaves the fit with just the mean, giving
  // residuals y - 3.
  int mask[1] = {2};
  EXPECT_EQ(Regression_ResidualsSelect(4, 1, 1, Y.get(), X.get(), R.get(), mask), 1);
  ExpectNearVec(Column(R.get(), 4, 0), {-2, 0, -1, 3}, Tolerance<T>(), "residuals");
}

TYPED_TEST(Regression, MaskSelectsPredictorColumns) {
  using T = TypeParam;
  auto Y = FromColumns<T>({{1, 3, 2, 5}});
  // Only the second predictor is selected, which makes this the "lm" case above. The -999 in
  // unselected column 3 does not drop row 0, whose residual is still -0.1.
  auto X = FromColumns<T>({{9, 7, 1, 0}, {1, 2, 3, 4}, {kM, 5, 5, 5}});
  OwnedMatrix<T> R(4, 1);
  int mask[3] = {0, 1, 0};
  EXPECT_EQ(Regression_ResidualsSelect(4, 1, 3, Y.get(), X.get(), R.get(), mask), 1);
  ExpectNearVec(Column(R.get(), 4, 0), {-0.1, 0.8, -1.3, 0.6}, Tolerance<T>() * 10, "residuals");
}

// Collinear predictors: the system is singular. The routine says so (0) and
// gives not-a-number instead of dividing by a zero pivot.
TYPED_TEST(Regression, CollinearPredictorsAreNotComputable) {
  using T = TypeParam;
  // The singular-matrix message goes to stderr and is captured so its exact text can be checked.
  CaptureStderr();
  // The second predictor is exactly twice the first, so the normal equations have no unique
  // solution.
  Fit f = RunRegression<T>({{1, 3, 2, 5}}, {{1, 2, 3, 4}, {2, 4, 6, 8}});
  const std::string err = GetCapturedStderr();
  EXPECT_EQ(f.result, 0);
  // The whole captured text must match, with no trailing newline.
  EXPECT_EQ(err, "gaussj: Singular Matrix-2");
  // Every output of the failed response is NaN: both slopes, the intercept, R2 and all fitted
  // values.
  EXPECT_TRUE(std::isnan(f.B[0][0]) && std::isnan(f.B[1][0]) && std::isnan(f.b0[0]) && std::isnan(f.R2[0]));
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::isnan(f.Yhat[i][0]));

  // More predictors than the rows can separate (3 predictors, 3 rows).
  Fit g = RunRegression<T>({{1, 3, 2}}, {{1, 2, 4}, {3, 1, 2}, {0, 5, 1}});
  EXPECT_EQ(g.result, 0);
  EXPECT_TRUE(std::isnan(g.Yhat[0][0]));

  // A response without present rows.
  Fit h = RunRegression<T>({{kM, kM, kM}, {1, 2, 4}}, {{1, 2, 3}});
  EXPECT_EQ(h.result, 0);
  EXPECT_TRUE(std::isnan(h.b0[0]));
  EXPECT_EQ(h.Yhat[0][0], kM);
  // The second response, {1, 2, 4} on {1, 2, 3}, has Sxy = 3 and Sxx = 2, so its slope is 1.5
  // although the call as a whole failed.
  EXPECT_TRUE(Near(h.B[0][1], 1.5, Tolerance<T>()));  // the other column is fitted
}

TYPED_TEST(Regression, ReportTexts) {
  using T = TypeParam;
  // The expected banner of 48 dashes and LINEAR MODELS depends on T: it is expected only when T
  // has the size of float.
  const bool single = sizeof(T) == sizeof(float);
  // Y is missing at row 1 and X at row 3, so only rows 0 and 2, (1, 1) and (5, 5), are fitted:
  // slope 1, intercept 0, R2 1, and -999 predictions at rows 1 and 3.
  auto Y = FromColumns<T>({{1, kM, 5, 7}});
  auto X = FromColumns<T>({{1, 3, 5, kM}});
  OwnedMatrix<double> B(1, 1), Yhat(4, 1);
  double b0, R2;
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  // Both calls append to one temporary file. The first, with 0 and true, writes the full English
  // report. The second, with 7 and false, writes only the Portuguese coefficients, intercept and
  // R2, as the expected text shows.
  regression(4, 1, 1, Y.get(), X.get(), B.get(), &b0, Yhat.get(), &R2, true, f, 0, true);
  regression(4, 1, 1, Y.get(), X.get(), B.get(), &b0, Yhat.get(), &R2, true, f, 7, false);
  std::rewind(f);
  std::string got;
  // The file is rewound and read to its end byte by byte so the whole report can be compared as
  // one string.
  for (int c; (c = std::fgetc(f)) != EOF;) got += static_cast<char>(c);
  std::fclose(f);
  const std::string rule(48, '-');
  // The adjusted responses are 3: residual 0 plus the mean of the two fitted responses, 1 and 5.
  // The mean of all three present responses would be 13/3.
  std::string want = single ? "\n" + rule + "\nLINEAR MODELS\n" + rule + "\n" : "";
  want +=
      "\nFactor matrix:\n1\t\n3\t\n5\t\n-999\t\n"
      "\nResponse matrix:\n1\t\n-999\t\n5\t\n7\t\n"
      "\nRegression coefficients for each factor (rows), one model for each response variable (coluns):\n"
      "Factor 1:\t1\t\n"
      "\nIntersection (bo for each response variable):\n0\t"
      "\n\nPredicted model responses (for each response variable in columns, and sampling unit in rows):\n"
      "1\t\n-999\t\n5\t\n-999\t\n"
      "\nResiduals not explained by the model (for each response variable in columns, and sampling unit in "
      "rows):\n0\t\n-999\t\n0\t\n-999\t\n"
      "\nResponse variables with values adjusted by removing the effects of the predictor variable(s) (this is "
      "simply the residuals plus the mean of the response variable) (for each response variable in columns, and "
      "sampling unit in rows):\n"
      "3\t\n-999\t\n3\t\n-999\t\n"
      "\nCoefficient of determination (r squared) for 1 response variables:\n1\t\n";
  want +=
      "\nCoeficientes de regressao para cada fator (linhas), um modelo para cada variavel resposta (colunas):\n"
      "Fator 1:\t1\t\n"
      "\nInterseccao (bo para cada variavel resposta):\n0\t"
      "\nCoeficiente de determinacao (r ao quadrado) para 1 variaveis resposta:\n1\t\n";
  EXPECT_EQ(got, want);
}

// ---------------------------------------------------------------------------
// Residual matrices.

const Rows kA6 = {{0, 0.31, 0.52, 0.12, 0.75, 0.44}, {0.31, 0, 0.27, 0.66, 0.18, 0.93},
                  {0.52, 0.27, 0, 0.35, 0.81, 0.24}, {0.12, 0.66, 0.35, 0, 0.58, 0.47},
                  {0.75, 0.18, 0.81, 0.58, 0, 0.69}, {0.44, 0.93, 0.24, 0.47, 0.69, 0}};
// Like kA6 it is symmetric with a zero diagonal. Only its 15 upper cells take part in the matrix
// regressions.
const Rows kB6 = {{0, 0.22, 0.61, 0.35, 0.90, 0.41}, {0.22, 0, 0.14, 0.72, 0.33, 0.86},
                  {0.61, 0.14, 0, 0.29, 0.77, 0.38}, {0.35, 0.72, 0.29, 0, 0.51, 0.63},
                  {0.90, 0.33, 0.77, 0.51, 0, 0.57}, {0.41, 0.86, 0.38, 0.63, 0.57, 0}};

// Collects the strict upper triangle row by row: 3 cells for n = 3 and 15 for n = 6. This is the
// order of the expected lists below.
Vec UpperCells(double** M, int n) {
  Vec v;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) v.push_back(M[i][j]);
  return v;
}

using MatrixRegressionFn = int (*)(int, double**, double**, double**);
// Wraps the general routine in the same signature as the one-predictor routines so both paths can
// sit in kPaths. The flag chooses residuals (true) or fitted values (false).
int GeneralResiduals(int n, double** A, double** B, double** R) {
  return regression_detail::MatrixRegressionGeneral(n, A, B, R, true);
}
int GeneralPredicted(int n, double** A, double** B, double** R) {
  return regression_detail::MatrixRegressionGeneral(n, A, B, R, false);
}

struct MatrixPath {
  const char* name;
  MatrixRegressionFn residuals, predicted;
};
// Every matrix test loops over both paths and expects identical results from each.
const MatrixPath kPaths[] = {{"one-predictor path", ResidualsMatrixRegression, PredictedMatrixRegression},
                             {"general path", GeneralResiduals, GeneralPredicted}};

TEST(ResidualsMatrixRegression, MatchesLmOnTheUpperCells) {
  for (const MatrixPath& path : kPaths) {
    SCOPED_TRACE(path.name);
    // n = 3 by hand: cells (1, 2, 3) and (1, 3, 2): slope 0.5, mean 2.
    auto A3 = ZeroBased<double>({{7, 1, 2}, {7, 7, 3}, {7, 7, 7}});
    auto B3 = ZeroBased<double>({{5, 1, 3}, {5, 5, 2}, {5, 5, 5}});
    // Passing B as the output shows the routine may write its result over the response matrix.
    EXPECT_EQ(path.residuals(3, A3.get(), B3.get(), B3.get()), 1);  // R is B
    ExpectNearVec(UpperCells(B3.get(), 3), {-0.5, 1, -0.5}, 1e-6, "n = 3");
    // The diagonal and lower cells of B3 must keep their filler 5, so only upper cells are
    // written.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j <= i; ++j) EXPECT_EQ(B3[i][j], 5) << i << "," << j;

    auto A = ZeroBased<double>(kA6);
    auto B = ZeroBased<double>(kB6);
    auto R = FromRows<double>(kB6, 0, 0, 0, 0);
    // The lower triangle and diagonal are marked with 42 to detect any write outside the upper
    // cells.
    for (int i = 0; i < 6; ++i)
      for (int j = 0; j <= i; ++j) R[i][j] = 42;
    EXPECT_EQ(path.residuals(6, A.get(), B.get(), R.get()), 1);
    ExpectNearVec(UpperCells(R.get(), 6),
                  {-0.14355374654860559, 0.070526516233457348, 0.14561172998190997, 0.16785251832809678,
                   -0.062456441016852327, -0.19004522517375985, 0.06324669142149858, 0.075348947919642056,
                   -0.02293582785870709, -0.10706226792345042, -0.01241026373417118, 0.075086165857374126,
                   -0.079736265828810757, 0.13241216795201377, -0.11188469960963535},
                  1e-6, "residuals");
    for (int i = 0; i < 6; ++i)
      for (int j = 0; j <= i; ++j) EXPECT_EQ(R[i][j], 42);
    // Fitted values plus the residuals above give back B. For the first cell, 0.36355 - 0.14355 =
    // 0.22, which is kB6[0][1].
    EXPECT_EQ(path.predicted(6, A.get(), B.get(), R.get()), 1);
    ExpectNearVec(UpperCells(R.get(), 6),
                  {0.36355374654860562, 0.53947348376654269, 0.20438827001809001, 0.73214748167190324,
                   0.4724564410168523, 0.33004522517375989, 0.65675330857850134, 0.25465105208035799,
                   0.88293582785870706, 0.3970622679234504, 0.78241026373417122, 0.30491383414262585,
                   0.58973626582881078, 0.49758783204798623, 0.68188469960963527},
                  1e-6, "fitted");

    // A missing cell is left out of the fit and stays missing.
    B[0][4] = kM;
    // Cell (0, 4) is the fourth upper cell, index 3, so that entry must be -999 and the other
    // residuals come from a 14-cell fit.
    EXPECT_EQ(path.residuals(6, A.get(), B.get(), R.get()), 1);
    ExpectNearVec(UpperCells(R.get(), 6),
                  {-0.14135349413529352, 0.085632726832313072, 0.13613516308449086, kM, -0.052266785917251285,
                   -0.19030325051007577, 0.086956874144050955, 0.069559797646664256, 0.017367729673830982,
                   -0.10240373776051129, 0.020518460549484342, 0.072984432208837602, -0.060942638605513424,
                   0.14444553136383545, -0.086330808574862333},
                  1e-6, "residuals with a missing cell");
  }
}

// A constant covariable (e.g. two communities, or equal trait averages)
// leaves B minus its mean, with no singular-matrix message.
TEST(ResidualsMatrixRegression, ConstantCovariableAndSmallMatrices) {
  for (const MatrixPath& path : kPaths) {
    SCOPED_TRACE(path.name);
    // Every upper cell of A is 0.4. The fit reduces to the mean of B's cells 1, 3, 5, which is 3,
    // giving residuals -2, 0, 2 and, unlike the collinear case, no stderr text.
    auto A = ZeroBased<double>({{0, 0.4, 0.4}, {0, 0, 0.4}, {0, 0, 0}});
    auto B = ZeroBased<double>({{0, 1, 3}, {0, 0, 5}, {0, 0, 0}});
    auto R = ZeroBased<double>({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
    CaptureStderr();
    EXPECT_EQ(path.residuals(3, A.get(), B.get(), R.get()), 1);
    EXPECT_EQ(GetCapturedStderr(), "");
    ExpectNearVec(UpperCells(R.get(), 3), {-2, 0, 2}, 1e-6, "constant A");

    auto A2 = ZeroBased<double>({{0, 0.7}, {0, 0}});
    auto B2 = ZeroBased<double>({{0, 0.3}, {0, 0}});
    // With one cell the mean is that cell, so its residual is 0.
    EXPECT_EQ(path.residuals(2, A2.get(), B2.get(), R.get()), 1);  // two communities: one cell
    EXPECT_EQ(R[0][1], 0);
    // The marker 9 checks that n = 1 and n = 0, which have no upper cells, write nothing and still
    // report 1.
    R[0][0] = 9;
    EXPECT_EQ(path.residuals(1, A2.get(), B2.get(), R.get()), 1);
    EXPECT_EQ(path.residuals(0, A2.get(), B2.get(), R.get()), 1);
    EXPECT_EQ(R[0][0], 9);
    B2[0][1] = kM;  // nothing left to fit
    // A lone missing cell leaves nothing to fit. The call reports 0 and the cell keeps -999.
    EXPECT_EQ(path.residuals(2, A2.get(), B2.get(), R.get()), 0);
    EXPECT_EQ(R[0][1], kM);
  }
}

// The one-predictor path has the arithmetic of the general regression.
TEST(ResidualsMatrixRegression, OnePredictorPathEqualsGeneralRegression) {
  struct Case {
    int n;
    double missingShare;
    double scale;
  };
  // The scales 1000 and 1e-3 check that the two paths agree at very different magnitudes, and the
  // missing shares that they skip the same cells.
  for (const Case& c : {Case{40, 0, 1}, Case{57, 0.05, 1}, Case{30, 0, 1000}, Case{25, 0.2, 1e-3}}) {
    // Seeding by n makes each case draw a repeatable table.
    InitRndNumberGenerator(static_cast<unsigned long>(c.n));
    OwnedMatrix<double> A(c.n, c.n), B(c.n, c.n), R1(c.n, c.n), R2(c.n, c.n);
    for (int i = 0; i < c.n; ++i)
      for (int j = 0; j < c.n; ++j) {
        A[i][j] = c.scale * gsl_rng_uniform(r);
        // B follows A plus noise, so the fit is not degenerate, and each cell is -999 with
        // probability missingShare. The full matrices are filled, but only upper cells are
        // compared.
        B[i][j] = gsl_rng_uniform(r) < c.missingShare ? kM : 0.3 * A[i][j] + gsl_rng_uniform(r);
      }
    for (bool residuals : {true, false}) {
      const int fast = residuals ? ResidualsMatrixRegression(c.n, A.get(), B.get(), R1.get())
                                 : PredictedMatrixRegression(c.n, A.get(), B.get(), R1.get());
      const int general = regression_detail::MatrixRegressionGeneral(c.n, A.get(), B.get(), R2.get(), residuals);
      // Both paths must agree on the status and then within 1e-12 on every upper cell.
      EXPECT_EQ(fast, general);
      const Vec want = UpperCells(R2.get(), c.n);
      ExpectNearVec(UpperCells(R1.get(), c.n), want, 1e-12, "n = " + std::to_string(c.n));
    }
  }
}

// ---------------------------------------------------------------------------
// Regression on principal components.

TEST(PCA_Regression_ResidualsSelect, MatchesLmOnPrcompScores) {
  auto Y = FromColumns<double>(kY6);
  auto X = FromColumns<double>(kX6);
  OwnedMatrix<double> R(6, 2);
  struct Case {
    int pcaType;
    Vec residuals;  // row order
  };
  // Residuals are listed row by row, both responses per row, matching the flattening below.
  const Case cases[] = {
      {2,
       {1.0747316424021975, -2.5883415312663107, -0.2356502313693607, 4.2205898130392878, 0.75248890850013228,
        -3.1980394923889648, -4.015020724401551, 2.2239653900880505, 0.45033198940064006, -1.4635102641318625,
        1.9731184154679429, 0.80533608465979811}},
      {1,
       {1.478567196968269, -2.9987014948693886, -0.30111592015747407, 4.1831434410908495, 0.57954975184471635,
        -2.7106117589347165, -3.7332037079311013, 1.6099384330706576, -0.17125928479549574, -0.79995185340249619,
        2.1474619640710864, 0.7161832330450929}},
  };
  for (const Case& c : cases) {
    // n = 6, overfitFactor 2: at most (6 - 2) / 2 = 2 of the 3 axes.
    EXPECT_EQ(PCA_Regression_ResidualsSelect(6, 2, 3, Y.get(), X.get(), R.get(), nullptr, c.pcaType, 2.0), 1);
    Vec got;
    for (int i = 0; i < 6; ++i)
      for (int j = 0; j < 2; ++j) got.push_back(R[i][j]);
    ExpectNearVec(got, c.residuals, 1e-9, "pcaType " + std::to_string(c.pcaType));
  }
  // All three axes span the predictors: the residuals of lm(Y ~ X).
  EXPECT_EQ(PCA_Regression_ResidualsSelect(6, 2, 3, Y.get(), X.get(), R.get(), nullptr, 2, 1.0), 1);
  const Vec fitted1 = {2.1833333333333331, 0.33333333333333326, 5.7166666666666659,
                       2.4833333333333329, 4.416666666666667,   7.8666666666666671};
  // Only the first response is checked, against kY6 minus the fitted values of the
  // several-predictor test.
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(R[i][0], kY6[0][i] - fitted1[i], 1e-9) << i;
}

TEST(PCA_Regression_ResidualsSelect, LimitsMasksMissingRowsAndBadTypes) {
  // n = 3: the limit (3 - 2) / 2 = 0.5 leaves no component: Y minus its mean.
  auto Y3 = FromColumns<double>({{1, 2, 6}});
  auto X3 = FromColumns<double>({{1, 5, 2}, {4, 4, 1}});
  OwnedMatrix<double> R3(3, 1);
  // The mean of 1, 2, 6 is 3, so the residuals with no component are -2, -1, 3.
  EXPECT_EQ(PCA_Regression_ResidualsSelect(3, 1, 2, Y3.get(), X3.get(), R3.get(), nullptr, 2, 2.0), 1);
  ExpectNearVec(Column(R3.get(), 3, 0), {-2, -1, 3}, 1e-12, "no component");
  // Limits below zero (n = 1, a negative factor) use no component either.
  EXPECT_EQ(PCA_Regression_ResidualsSelect(3, 1, 2, Y3.get(), X3.get(), R3.get(), nullptr, 2, -1.0), 1);
  ExpectNearVec(Column(R3.get(), 3, 0), {-2, -1, 3}, 1e-12, "negative limit");

  // One selected predictor: its only component is the predictor itself.
  auto Y = FromColumns<double>({{1, 3, 2, 5}});
  // The mask keeps only the second predictor, {1, 2, 3, 4}, so the residuals are those of the "lm"
  // case.
  auto X = FromColumns<double>({{7, 7, 0, 1}, {1, 2, 3, 4}});
  OwnedMatrix<double> R(4, 1);
  int mask[2] = {0, 1};
  EXPECT_EQ(PCA_Regression_ResidualsSelect(4, 1, 2, Y.get(), X.get(), R.get(), mask, 2, 1.0), 1);
  ExpectNearVec(Column(R.get(), 4, 0), {-0.1, 0.8, -1.3, 0.6}, 1e-9, "mask");

  // A row with a missing predictor has no scores: -999 residuals.
  auto Xm = FromColumns<double>(kX6);
  // Row 2 loses its second predictor. Both of its residuals must be -999, and every other cell a
  // finite value.
  Xm[2][1] = kM;
  auto Y6 = FromColumns<double>(kY6);
  OwnedMatrix<double> R6(6, 2);
  EXPECT_EQ(PCA_Regression_ResidualsSelect(6, 2, 3, Y6.get(), Xm.get(), R6.get(), nullptr, 2, 2.0), 1);
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 2; ++j) {
      if (i == 2) {
        EXPECT_EQ(R6[i][j], kM);
      } else {
        EXPECT_TRUE(std::isfinite(R6[i][j]) && R6[i][j] != kM) << i << "," << j;
      }
    }

  // pcaType 3 is neither of the accepted types 1 and 2, so the call reports 0 and writes NaN.
  EXPECT_EQ(PCA_Regression_ResidualsSelect(6, 2, 3, Y6.get(), Xm.get(), R6.get(), nullptr, 3, 2.0), 0);
  EXPECT_TRUE(std::isnan(R6[0][0]));
}

// Work storage reused by calls of other sizes, with -999 cells and constant
// columns, gives the values of the calls without it, bit for bit.
TEST(PCA_Regression_ResidualsSelect, ReusedWorkStorageGivesTheSameBits) {
  struct Case {
    int n, q, p, pcaType;
    double missingShare;
  };
  // Sizes go up and down between cases, so storage grown by a larger call is reused by smaller
  // ones and grown again.
  const Case cases[] = {{30, 6, 5, 2, 0.05}, {8, 2, 1, 1, 0}, {30, 6, 5, 2, 0}, {12, 9, 3, 1, 0.1},
                        {5, 3, 7, 2, 0.2},  {30, 6, 5, 1, 0.05}};
  // NaN never equals itself, so two NaNs count as the same result here.
  auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
  PcaScoresWork pcaWork;
  RegressionWork regressionWork;
  InitRndNumberGenerator(2112);
  for (const Case& c : cases) {
    const std::string what = "n = " + std::to_string(c.n) + ", q = " + std::to_string(c.q);
    OwnedMatrix<double> X(c.n, c.q), Y(c.n, c.p);
    for (int i = 0; i < c.n; ++i) {
      for (int f = 0; f < c.q; ++f)
        X[i][f] = f == 1 ? 4.0 : (gsl_rng_uniform(r) < c.missingShare ? kM : gsl_rng_uniform(r));
      for (int j = 0; j < c.p; ++j)
        Y[i][j] = gsl_rng_uniform(r) < c.missingShare ? kM : X[i][0] + gsl_rng_uniform(r);
    }
    OwnedMatrix<double> alone, reused;
    const int axes = PCA_RegressionScores(c.n, c.q, X.get(), nullptr, c.pcaType, 1.0, alone);
    // The same call with the shared pcaWork must return the same number of axes and identical
    // scores.
    ASSERT_EQ(PCA_RegressionScores(c.n, c.q, X.get(), nullptr, c.pcaType, 1.0, reused, pcaWork), axes) << what;
    for (int i = 0; i < c.n; ++i)
      for (int a = 0; a < axes; ++a) EXPECT_TRUE(same(alone[i][a], reused[i][a])) << what;
    OwnedMatrix<double> R1(c.n, c.p), R2(c.n, c.p);
    const int result = Regression_ResidualsSelect(c.n, c.p, c.q, Y.get(), X.get(), R1.get(), nullptr);
    // The shared regressionWork must reproduce the status and every residual of the call without
    // it.
    EXPECT_EQ(Regression_ResidualsSelect(c.n, c.p, c.q, Y.get(), X.get(), R2.get(), nullptr, regressionWork), result)
        << what;
    for (int i = 0; i < c.n; ++i)
      for (int j = 0; j < c.p; ++j) EXPECT_TRUE(same(R1[i][j], R2[i][j])) << what << " [" << i << "][" << j << "]";
  }
}

TEST(Regression_PredictedSelect, FittedValuesOfSelectedResponses) {
  auto Y = FromColumns<float>(kY6);
  auto X = FromColumns<float>(kX6);
  OwnedMatrix<float> out(6, 2);
  for (int i = 0; i < 6; ++i) out[i][1] = 42;
  // Only the second response is selected. Its fitted values, the same as in the several-predictor
  // test, land in column 0 of out, and column 1 keeps its 42.
  int maskY[2] = {0, 1}, maskX[3] = {1, 1, 1};
  EXPECT_EQ(Regression_PredictedSelect(6, 2, 3, Y.get(), X.get(), out.get(), maskY, maskX), 1);
  const Vec fitted2 = {4.2750000000000012, 3.875, 1.2000000000000015, 8.8499999999999996, 3.6250000000000009,
                       6.174999999999998};
  ExpectNearVec(Column(out.get(), 6, 0), fitted2, Tolerance<float>(), "fitted");
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i][1], 42);
}

TEST(Regression, NegativeSizesWriteNothing) {
  OwnedMatrix<double> M(1, 1);
  M[0][0] = 5;
  double v = 5;
  // A negative size makes both calls report 0 and leaves the matrix cell and v at 5.
  EXPECT_EQ(regression(-1, 1, 1, M.get(), M.get(), M.get(), &v, M.get(), &v), 0);
  EXPECT_EQ(Regression_ResidualsSelect(1, -1, 1, M.get(), M.get(), M.get(), nullptr), 0);
  EXPECT_EQ(M[0][0], 5);
  EXPECT_EQ(v, 5);
}

}  // namespace

namespace {
// Empty and one-row inputs: no access outside the arrays, the documented
// results.
TEST(Regression, EmptyAndTinyInputs) {
  // Small buffers show that size-zero and one-row calls stay within them.
  OwnedMatrix<double> Y(2, 2), X(2, 2), B(2, 2), Yhat(2, 2), R(2, 2);
  double b0[2], R2[2];
  Y[0][0] = 4;
  // With no rows there is no mean to take, so the intercept is NaN and the call reports 0.
  EXPECT_EQ(regression(0, 1, 1, Y.get(), X.get(), B.get(), b0, Yhat.get(), R2), 0);  // no rows: no mean
  EXPECT_TRUE(std::isnan(b0[0]));
  EXPECT_EQ(regression(2, 0, 2, Y.get(), X.get(), B.get(), b0, Yhat.get(), R2), 1);  // no response
  // One row and no predictor: the fitted value is that row's own value, 4.
  EXPECT_EQ(regression(1, 1, 0, Y.get(), X.get(), B.get(), b0, Yhat.get(), R2), 1);  // one row, no predictor
  EXPECT_EQ(Yhat[0][0], 4);
  EXPECT_EQ(PCA_Regression_ResidualsSelect(0, 2, 2, Y.get(), X.get(), R.get(), nullptr, 2, 2.0), 0);  // no rows
  // One row leaves the response minus its own mean, 0.
  EXPECT_EQ(PCA_Regression_ResidualsSelect(1, 1, 2, Y.get(), X.get(), R.get(), nullptr, 1, 2.0), 1);
  EXPECT_EQ(R[0][0], 0);
  int none[2] = {0, 0};
  // With no predictor selected the result is the column minus its mean. The expected 2 at row 0
  // takes Y[1][0] to be 0, with Y[0][0] = 4.
  EXPECT_EQ(PCA_Regression_ResidualsSelect(2, 1, 2, Y.get(), X.get(), R.get(), none, 2, 2.0), 1);
  EXPECT_EQ(R[0][0], 2);
}
}  // namespace

}  // namespace resemblance_regression_test
