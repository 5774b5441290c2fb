// Partial matrix correlation. Reference values: tests/reference/
// resemblance2_partial_matrix.R (prcomp on the pooled controls, lm residuals
// with na.exclude, ade4's RV and vegan's protest); with missing control
// cells, tests/reference/partial_matrix_column_mean.py (numpy, the same
// pipeline after each missing cell takes its column's mean).
#include "resemblance/partial_matrix_correlation.hpp"

#include <cmath>
#include <span>
#include <vector>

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
  ResidualGramFixedSide gram, reader;  // reader: fixed as gram, its Gram matrix read there
  gram.Fix(8, 3, f.b.get());
  reader.FixAs(gram);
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
    double r = 0, read = 0;
    ASSERT_TRUE(gram.RV(k, 2, projected.get(), &r));
    EXPECT_NEAR(r, c.rv, 1e-9) << c.factor;
    ASSERT_TRUE(reader.RV(k, 2, projected.get(), &read));
    EXPECT_EQ(read, r) << c.factor;
    const double general = PartialMatrixCorrelation(8, 2, 3, f.a.get(), f.b.get(), 3, c.factor, controls, &ws);
    EXPECT_NEAR(r, general, 1e-12 * std::fabs(general)) << c.factor;
  }
}

// A missing control cell takes its column's mean: the object keeps its row,
// the components and their number are those of every object. Over the
// complete rows alone the second case has a residual space of one dimension
// and a coefficient of exactly 1 whatever A and B.
TEST(PartialMatrixCorrelation, MissingControlCellsTakeTheirColumnMean) {
  Fixture f;
  int first[] = {1, 0};
  f.c1[2][0] = kMv;
  OwnedMatrix<double> a10 =
      Matrix<double>({{3, 5}, {1, 3}, {4, 5}, {1, 8}, {5, 9}, {9, 7}, {2, 9}, {6, 3}, {5, 1}, {8, 4}});
  OwnedMatrix<double> b10 =
      Matrix<double>({{2, 2}, {7, 8}, {1, 4}, {8, 5}, {2, 9}, {8, 0}, {1, 4}, {8, 5}, {4, 6}, {3, 3}});
  OwnedMatrix<double> c10 = Matrix<double>(
      {{1, 4}, {2, 7}, {3, 5}, {4, 9}, {5, kMv}, {6, kMv}, {7, kMv}, {8, kMv}, {9, kMv}, {10, kMv}});
  const ControlMatrix eight[] = {{2, nullptr, f.c1.get()}, {2, first, f.c2.get()}};
  const ControlMatrix ten[] = {{2, nullptr, c10.get()}};
  const struct Case {
    const char* what;
    int n, q;
    double **a, **b;
    std::span<const ControlMatrix> controls;
    double factor, rv, procrustes;
  } cases[] = {
      {"one missing cell, 3 components at most", 8, 3, f.a.get(), f.b.get(), eight, 2, 0.2445859056, 0.4537407868},
      {"one missing cell, 2 components", 8, 3, f.a.get(), f.b.get(), eight, 3, 0.2205802915, 0.4179409308},
      {"a control on 4 of 10 objects", 10, 2, a10.get(), b10.get(), ten, 2, 0.2938539956, 0.5551317945},
  };
  PartialMatrixWorkspace ws;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (PartialMatrixWorkspace* w : {static_cast<PartialMatrixWorkspace*>(nullptr), &ws}) {
      EXPECT_NEAR(PartialMatrixCorrelation(c.n, 2, c.q, c.a, c.b, 3, c.factor, c.controls, w), c.rv, 1e-9);
      EXPECT_NEAR(PartialMatrixCorrelation(c.n, 2, c.q, c.a, c.b, 2, c.factor, c.controls, w), c.procrustes, 1e-9);
    }
  }
  EXPECT_EQ(c10[4][1], kMv);  // the controls unchanged
}

// An object without any value of a control has no residuals: the others'
// are those of the data without it. A value of a column that does not vary
// (a third column, 5 wherever present, also in that object) tells nothing:
// the object still has no value of the control.
TEST(PartialMatrixCorrelation, AnObjectWithoutAnyControlValueHasNoResiduals) {
  Fixture f;
  OwnedMatrix<double> c3(8, 3);
  for (int i = 0; i < 8; ++i) c3[i][0] = f.c1[i][0], c3[i][1] = f.c1[i][1], c3[i][2] = i == 5 ? kMv : 5;
  f.c1[2][0] = f.c1[2][1] = c3[2][0] = c3[2][1] = kMv;
  OwnedMatrix<double> a7(7, 2), c7(7, 2);
  for (int i = 0, k = 0; i < 8; ++i) {
    if (i == 2) continue;
    for (int j = 0; j < 2; ++j) a7[k][j] = f.a[i][j], c7[k][j] = f.c1[i][j];
    ++k;
  }
  for (const bool constantColumn : {false, true}) {
    SCOPED_TRACE(constantColumn ? "with a constant column" : "two columns");
    const ControlMatrix with[] = {constantColumn ? ControlMatrix{3, nullptr, c3.get()}
                                                 : ControlMatrix{2, nullptr, f.c1.get()}};
    const ControlMatrix without[] = {{2, nullptr, c7.get()}};
    PartialMatrixControls k8, k7;
    ASSERT_TRUE(k8.Prepare(8, with, 1.0));
    ASSERT_TRUE(k7.Prepare(7, without, 1.0));
    ASSERT_EQ(k8.Axes(), k7.Axes());
    OwnedMatrix<double> r8(8, 2), r7(7, 2);
    k8.Residuals(2, f.a.get(), r8.get());
    k7.Residuals(2, a7.get(), r7.get());
    for (int i = 0, k = 0; i < 8; ++i) {
      for (int j = 0; j < 2; ++j) {
        if (i == 2) EXPECT_EQ(r8[i][j], kMv);
        else EXPECT_NEAR(r8[i][j], r7[k][j], 1e-12) << i;
      }
      k += i == 2 ? 0 : 1;
    }
  }
}

// A control column that does not vary beyond rounding (1e-12 of its largest
// value) removes nothing: the partial with it is, bit for bit, the partial
// without it, and so does not depend on the rounding noise it carries. A
// column that varies a little more stays a control.
TEST(PartialMatrixCorrelation, ControlColumnsWithoutVariationLeaveTheControls) {
  Fixture f;
  const double five = 5, up = std::nextafter(five, 10.0), down = std::nextafter(five, 0.0);
  const double big = 3e6, bigUp = big * (1 + 4e-13);
  const struct Case {
    const char* what;
    std::vector<double> column;
    bool varies;
  } cases[] = {
      {"constant", {5, 5, 5, 5, 5, 5, 5, 5}, false},
      {"a unit in the last place", {five, up, five, down, five, five, up, five}, false},
      {"the noise in the other order", {five, five, up, five, down, up, five, five}, false},
      {"4e-13 of a large value", {big, bigUp, big, big, bigUp, big, big, big}, false},
      {"zero", {0, 0, 0, 0, 0, 0, 0, 0}, false},
      {"present in one object only", {kMv, kMv, 7, kMv, kMv, kMv, kMv, kMv}, false},
      {"no present value", {kMv, kMv, kMv, kMv, kMv, kMv, kMv, kMv}, false},
      {"constant where present", {5, kMv, 5, 5, kMv, 5, 5, up}, false},
      {"2e-12 of its value", {5, 5, 5, 5 * (1 + 2e-12), 5, 5, 5, 5}, true},
      {"a real trait", {1, 4, 2, 8, 5, 7, 1, 3}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OwnedMatrix<double> column(8, 1);
    for (int i = 0; i < 8; ++i) column[i][0] = c.column[static_cast<std::size_t>(i)];
    EXPECT_EQ(VariesBeyondRounding(8, column.get(), 0), c.varies);
    const ControlMatrix alone[] = {{2, nullptr, f.c1.get()}};
    const ControlMatrix with[] = {{2, nullptr, f.c1.get()}, {1, nullptr, column.get()}};
    PartialMatrixWorkspace ws;
    for (int measure : {2, 3}) {
      const double without = PartialMatrixCorrelation(8, 2, 3, f.a.get(), f.b.get(), measure, 2.0, alone);
      const double got = PartialMatrixCorrelation(8, 2, 3, f.a.get(), f.b.get(), measure, 2.0, with);
      const double reused = PartialMatrixCorrelation(8, 2, 3, f.a.get(), f.b.get(), measure, 2.0, with, &ws);
      if (c.varies) {
        EXPECT_GT(std::fabs(got - without), 1e-6) << measure;
      } else {
        EXPECT_EQ(got, without) << measure;
        EXPECT_NEAR(reused, without, 1e-12) << measure;
      }
    }
  }
  // Only column: the plain coefficients.
  OwnedMatrix<double> noise = Matrix<double>({{five}, {up}, {five}, {down}, {five}, {five}, {up}, {five}});
  EXPECT_EQ(PartialMatrixCorrelation(8, 2, 3, f.a.get(), f.b.get(), 3, 2.0, 1, 1, nullptr, noise.get()),
            PartialMatrixCorrelation(8, 2, 3, f.a.get(), f.b.get(), 3, 2.0, 0));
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
  // A missing control value takes its column's mean (33 / 7): the basis
  // stands, and the residuals are those on the filled control.
  f.a[3][1] = 8;
  f.c1[2][0] = kMv;
  ASSERT_TRUE(k.Prepare(8, byC1, 2.0));
  ASSERT_NE(k.Basis(), nullptr);
  OwnedMatrix<double> filled = Matrix<double>({{1, 2}, {2, 1}, {33.0 / 7, 2}, {4, 1}, {5, 2}, {6, 1}, {7, 2}, {8, 1}});
  const ControlMatrix byFilled[] = {{2, nullptr, filled.get()}};
  PartialMatrixControls kf;
  ASSERT_TRUE(kf.Prepare(8, byFilled, 2.0));
  OwnedMatrix<double> onFilled(8, 2);
  kf.Residuals(2, f.a.get(), onFilled.get());
  k.Residuals(2, f.a.get(), regressed.get());
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 2; ++j) EXPECT_EQ(regressed[i][j], onFilled[i][j]);
  // More components than the objects less 2 (an overfitting factor below 1):
  // no basis, and the projection is the regression.
  ASSERT_TRUE(k.Prepare(3, byC1, 0.25));
  EXPECT_EQ(k.Axes(), 2);
  EXPECT_EQ(k.Basis(), nullptr);
  gram.Fix(3, 3, f.b.get());
  EXPECT_FALSE(gram.RV(k, 2, projected.get(), &r));
  k.Residuals(2, f.a.get(), regressed.get());
  k.ProjectedResiduals(2, f.a.get(), projected.get());
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 2; ++j) EXPECT_EQ(projected[i][j], regressed[i][j]);
  gram.Fix(8, 3, f.b.get());
  // Another number of objects than the fixed side's.
  const ControlMatrix short1[] = {{2, nullptr, f.b.get()}};
  ASSERT_TRUE(k.Prepare(7, short1, 2.0));
  EXPECT_FALSE(gram.RV(k, 2, projected.get(), &r));
}

// A side that its controls explain entirely (an exact affine function of
// c1's columns) keeps residuals of rounding alone: its partial is exactly
// 0 under RV and Procrustes, in either order of the objects, by every form
// (the general route, the workspace, the Gram form against a fixed B and
// against a side fixed as that one, which reads its Gram matrix and gives
// its bits), as a Mantel partial on a control correlation of 1. A side that
// keeps a real part beyond them (the fixture's A times `share`, added) keeps
// its value: residuals that are that part's times `share`, so (both
// coefficients being free of scale) the partial of that part itself. At 1e-6
// of the spread (a residual sum of squares 1e-12 of the side's) the rest
// counts as rounding.
TEST(PartialMatrixCorrelation, ASideItsControlsExplainGivesZero) {
  Fixture f;
  const struct Case {
    const char* what;
    double share;  // the real part beyond the controls, 0: none
    bool explained;
  } cases[] = {
      {"exactly explained", 0, true},
      {"1e-6 beyond them", 1e-6, true},
      {"1e-4 beyond them", 1e-4, false},
      {"a tenth beyond them", 0.1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(reversed ? "objects reversed" : "objects in order");
      auto row = [&](int i) { return reversed ? 7 - i : i; };
      OwnedMatrix<double> side(8, 2), a(8, 2), b(8, 3), control(8, 2);
      for (int i = 0; i < 8; ++i) {
        const double c0 = f.c1[i][0], c1 = f.c1[i][1];
        side[row(i)][0] = 0.1 * c0 + 0.7 * c1 + 3 + c.share * f.a[i][0];
        side[row(i)][1] = 2 * c0 - c1 / 3 + c.share * f.a[i][1];
        for (int j = 0; j < 2; ++j) a[row(i)][j] = f.a[i][j], control[row(i)][j] = f.c1[i][j];
        for (int j = 0; j < 3; ++j) b[row(i)][j] = f.b[i][j];
      }
      const ControlMatrix controls[] = {{2, nullptr, control.get()}};
      PartialMatrixWorkspace ws;
      ResidualGramFixedSide gram, reader;
      gram.Fix(8, 2, side.get());
      reader.FixAs(gram);
      PartialMatrixControls k;
      ASSERT_TRUE(k.Prepare(8, controls, 2.0));
      OwnedMatrix<double> ra(8, 3);
      k.ProjectedResiduals(3, b.get(), ra.get());
      double viaGram = kMv, viaReader = kMv;
      ASSERT_TRUE(gram.RV(k, 3, ra.get(), &viaGram));
      ASSERT_TRUE(reader.RV(k, 3, ra.get(), &viaReader));
      EXPECT_EQ(viaReader, viaGram);
      for (int measure : {2, 3}) {
        SCOPED_TRACE(measure == 3 ? "RV" : "Procrustes");
        const double plain = PartialMatrixCorrelation(8, 2, 3, side.get(), b.get(), measure, 2.0, controls);
        const double moving = PartialMatrixCorrelation(8, 3, 2, b.get(), side.get(), measure, 2.0, controls, &ws);
        const double part = PartialMatrixCorrelation(8, 2, 3, a.get(), b.get(), measure, 2.0, controls);
        if (c.explained) {
          EXPECT_EQ(plain, 0.0);
          EXPECT_EQ(moving, 0.0);
          if (measure == 3) {
            EXPECT_EQ(viaGram, 0.0);
            EXPECT_EQ(viaReader, 0.0);
          }
        } else {
          ASSERT_GT(std::fabs(part), 0.05);
          EXPECT_NEAR(plain, part, 1e-9);
          EXPECT_NEAR(moving, part, 1e-9);
          if (measure == 3) {
            // The Gram form's residual cross products are differences
            // precise to about 1e-16 of B's own: 1e-16 / share^2 of the
            // residuals'.
            EXPECT_NEAR(viaGram, part, 1e-9 + 1e-15 / (c.share * c.share));
          }
        }
      }
    }
  }
  // The rule itself: a share of the spread, and a side with none has no
  // coefficient (NaN), not this one.
  EXPECT_TRUE(ExplainedByControls(1.0, 1e-10));
  EXPECT_FALSE(ExplainedByControls(1.0, 2e-10));
  EXPECT_TRUE(ExplainedByControls(4e6, 4e-5));
  EXPECT_FALSE(ExplainedByControls(0.0, 0.0));
  EXPECT_FALSE(ExplainedByControls(1.0, std::nan("")));
  // The sum of squares about the column means over the present cells.
  OwnedMatrix<double> m = Matrix<double>({{1, 2}, {3, kMv}, {5, 6}});
  EXPECT_EQ(CentredSquares(3, 2, m.get()), 8.0 + 8.0);
}

}  // namespace resemblance_partial_matrix_correlation_test
