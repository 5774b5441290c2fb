// Partial matrix correlation. Reference values: tests/reference/
// resemblance2_partial_matrix.R (prcomp on the pooled controls, lm residuals
// with na.exclude, ade4's RV and vegan's protest).
#include "resemblance/partial_matrix_correlation.hpp"

#include <cmath>

#include "fixtures.hpp"

namespace resemblance_partial_matrix_correlation_test {

using namespace rtest;

namespace {

struct Fixture {
  OwnedMatrix<double> a = Matrix<double>({{3, 5}, {1, 3}, {4, 5}, {1, 8}, {5, 9}, {9, 7}, {2, 9}, {6, 3}});
  OwnedMatrix<double> b = Matrix<double>(
      {{2, 2, 1}, {7, 8, 4}, {1, 4, 1}, {8, 5, 4}, {2, 9, 2}, {8, 0, 1}, {1, 4, 3}, {8, 5, 5}});
  // Control 1: the first two columns of C; control 2: its third column.
  OwnedMatrix<double> c1 = Matrix<double>({{1, 2}, {2, 1}, {3, 2}, {4, 1}, {5, 2}, {6, 1}, {7, 2}, {8, 1}});
  OwnedMatrix<double> c2 = Matrix<double>({{0, 9}, {0, 9}, {1, 9}, {1, 9}, {0, 9}, {0, 9}, {1, 9}, {1, 9}});
};

}  // namespace

TEST(PartialMatrixCorrelation, MatchesTheRPipelineForEachOverfitFactor) {
  Fixture f;
  int first[] = {1, 0};  // of c2: its first column only
  struct Case {
    double factor, rv, procrustes;
  };
  const Case cases[] = {{2, 0.2697197669, 0.4722220219},  // 3 components
                        {3, 0.2395813501, 0.4452452678},  // 2
                        {6, 0.2256042069, 0.4664404410},  // 1
                        {7, 0.1903809751, 0.4201941929}};  // none: the plain coefficients
  PartialMatrixWorkspace ws;
  for (const Case& c : cases) {
    EXPECT_NEAR(PartialMatrixCorrelation(8, 2, 3, f.a.get(), f.b.get(), 3, c.factor, 2, 2, nullptr, f.c1.get(), 2,
                                         first, f.c2.get()),
                c.rv, 1e-9)
        << c.factor;
    EXPECT_NEAR(PartialMatrixCorrelation(8, 2, 3, f.a.get(), f.b.get(), 2, c.factor, 2, 2, nullptr, f.c1.get(), 2,
                                         first, f.c2.get()),
                c.procrustes, 1e-9)
        << c.factor;
    // The span form with a workspace gives the same values.
    const ControlMatrix controls[] = {{2, nullptr, f.c1.get()}, {2, first, f.c2.get()}};
    EXPECT_NEAR(PartialMatrixCorrelation(8, 2, 3, f.a.get(), f.b.get(), 3, c.factor, controls, &ws), c.rv, 1e-9);
    EXPECT_NEAR(PartialMatrixCorrelation(8, 2, 3, f.a.get(), f.b.get(), 2, c.factor, controls, &ws), c.procrustes,
                1e-9);
  }
  EXPECT_EQ(f.a[3][1], 8);  // inputs unchanged
}

TEST(PartialMatrixCorrelation, MissingCellsAreFittedOnPresentRowsAndLeftOut) {
  Fixture f;
  f.a[3][1] = kMv;
  int first[] = {1, 0};
  EXPECT_NEAR(PartialMatrixCorrelation(8, 2, 3, f.a.get(), f.b.get(), 3, 3.0, 2, 2, nullptr, f.c1.get(), 2, first,
                                       f.c2.get()),
              0.2560076941, 1e-9);
  EXPECT_NEAR(PartialMatrixCorrelation(8, 2, 3, f.a.get(), f.b.get(), 2, 3.0, 2, 2, nullptr, f.c1.get(), 2, first,
                                       f.c2.get()),
              0.4943224496, 1e-9);
}

TEST(PartialMatrixCorrelation, SelectionsAndTheCaseWithoutControls) {
  Fixture f;
  // Only entries equal to 1 select: (1, 1) of c1, nothing of c2.
  int both[] = {1, 1}, none[] = {2, -1};
  EXPECT_NEAR(PartialMatrixCorrelation(8, 2, 3, f.a.get(), f.b.get(), 3, 2.0, 2, 2, both, f.c1.get(), 2, none,
                                       f.c2.get()),
              0.2649677700, 1e-9);
  EXPECT_NEAR(PartialMatrixCorrelation(8, 2, 3, f.a.get(), f.b.get(), 2, 2.0, 1, 2, both, f.c1.get()), 0.4614071155,
              1e-9);
  // No control column at all: the plain coefficients.
  const double rv = RVcoeff(8, 2, 3, f.a.get(), f.b.get()), pro = ProcrustesCoeff(8, 2, 3, f.a.get(), f.b.get());
  EXPECT_NEAR(rv, 0.1903809751, 1e-9);
  EXPECT_NEAR(PartialMatrixCorrelation(8, 2, 3, f.a.get(), f.b.get(), 3, 2.0, 0), rv, 1e-12);
  EXPECT_NEAR(PartialMatrixCorrelation(8, 2, 3, f.a.get(), f.b.get(), 2, 2.0, 0), pro, 1e-12);
  EXPECT_NEAR(PartialMatrixCorrelation(8, 2, 3, f.a.get(), f.b.get(), 2, 2.0, 1, 2, none, f.c2.get()), pro, 1e-12);
  // Mantel partials go elsewhere: measure 1 gives 0.
  EXPECT_EQ(PartialMatrixCorrelation(8, 2, 3, f.a.get(), f.b.get(), 1, 2.0, 1, 2, both, f.c1.get()), 0);
  // Inconsistent arguments are not computable.
  EXPECT_TRUE(std::isnan(PartialMatrixCorrelation(8, 2, 3, f.a.get(), f.b.get(), 3, 2.0, 2, 2, both, f.c1.get())));
  EXPECT_TRUE(std::isnan(PartialMatrixCorrelation(8, 2, 3, f.a.get(), f.b.get(), 3, 2.0, 1, -1, both, f.c1.get())));
  EXPECT_TRUE(std::isnan(PartialMatrixCorrelation(8, 2, 3, f.a.get(), f.b.get(), 3, 2.0, 1, 2, both, nullptr)));
}

// The forms the permutation tests run: components formed once, residuals by
// projection, and RV against a fixed B through its Gram matrix; each against
// the R values above and the general route within 1e-12 relative.
TEST(PartialMatrixCorrelation, PreparedComponentsProjectionAndFixedGram) {
  Fixture f;
  int first[] = {1, 0};
  const ControlMatrix controls[] = {{2, nullptr, f.c1.get()}, {2, first, f.c2.get()}};
  const struct {
    double factor, rv;
  } cases[] = {{2, 0.2697197669}, {3, 0.2395813501}, {6, 0.2256042069}, {7, 0.1903809751}};
  ResidualGramFixedSide gram;
  gram.Fix(8, 3, f.b.get());
  PartialMatrixWorkspace ws;
  for (const auto& c : cases) {
    PartialMatrixControls k;
    ASSERT_TRUE(k.Prepare(8, controls, c.factor));
    ASSERT_NE(k.Basis(), nullptr) << c.factor;
    OwnedMatrix<double> regressed(8, 2), projected(8, 2);
    k.Residuals(2, f.a.get(), regressed.get());
    k.ProjectedResiduals(2, f.a.get(), projected.get());
    for (int i = 0; i < 8; ++i)
      for (int j = 0; j < 2; ++j) EXPECT_NEAR(projected[i][j], regressed[i][j], 1e-12) << c.factor;
    double r = 0;
    ASSERT_TRUE(gram.RV(k, 2, projected.get(), &r));
    EXPECT_NEAR(r, c.rv, 1e-9) << c.factor;
    const double general = PartialMatrixCorrelation(8, 2, 3, f.a.get(), f.b.get(), 3, c.factor, controls, &ws);
    EXPECT_NEAR(r, general, 1e-12 * std::fabs(general)) << c.factor;
  }
}

// Where the fast forms do not apply they say so (the Gram form) or fall back
// to the regression (the projection, column by column).
TEST(PartialMatrixCorrelation, FastFormsStepAsideForMissingValues) {
  Fixture f;
  const ControlMatrix byC1[] = {{2, nullptr, f.c1.get()}};
  PartialMatrixControls k;
  ASSERT_TRUE(k.Prepare(8, byC1, 2.0));
  ASSERT_NE(k.Basis(), nullptr);
  // A missing cell of A: that column by the regression, bit for bit; the
  // other by projection.
  f.a[3][1] = kMv;
  OwnedMatrix<double> regressed(8, 2), projected(8, 2);
  k.Residuals(2, f.a.get(), regressed.get());
  k.ProjectedResiduals(2, f.a.get(), projected.get());
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(projected[i][1], regressed[i][1]) << i;
    EXPECT_NEAR(projected[i][0], regressed[i][0], 1e-12) << i;
  }
  EXPECT_EQ(projected[3][1], kMv);
  double r = 0;
  // A missing cell of the fixed B: no Gram form.
  OwnedMatrix<double> b = Matrix<double>({{2, 2}, {7, 8}, {1, kMv}, {8, 5}, {2, 9}, {8, 0}, {1, 4}, {8, 5}});
  ResidualGramFixedSide gram;
  gram.Fix(8, 2, b.get());
  EXPECT_FALSE(gram.RV(k, 2, projected.get(), &r));
  // A missing control value: no basis, and the projection is the regression.
  f.c1[2][0] = kMv;
  ASSERT_TRUE(k.Prepare(8, byC1, 2.0));
  EXPECT_EQ(k.Basis(), nullptr);
  gram.Fix(8, 3, f.b.get());
  EXPECT_FALSE(gram.RV(k, 2, projected.get(), &r));
  k.Residuals(2, f.a.get(), regressed.get());
  k.ProjectedResiduals(2, f.a.get(), projected.get());
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 2; ++j) EXPECT_EQ(projected[i][j], regressed[i][j]);
  // Another number of objects than the fixed side's.
  const ControlMatrix short1[] = {{2, nullptr, f.b.get()}};
  ASSERT_TRUE(k.Prepare(7, short1, 2.0));
  EXPECT_FALSE(gram.RV(k, 2, projected.get(), &r));
}

}  // namespace resemblance_partial_matrix_correlation_test
