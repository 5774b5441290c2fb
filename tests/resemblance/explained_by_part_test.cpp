// A side that a part of its controls explains is explained by all of them:
// its partial is 0 (the value of a Mantel partial on a control correlation
// of 1), decided before any division that rounding can push past 1, under
// Mantel (SecondOrderPartial) and under RV and Procrustes
// (PartialMatrixCorrelation). Where no part explains a side, the value is
// the partial's own: tests/reference/explained_by_part.py (numpy; its output
// beside it) gives the reference values.
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "fixtures.hpp"
#include "resemblance/partial_correlation.hpp"
#include "resemblance/partial_matrix_correlation.hpp"

namespace resemblance_explained_by_part_test {

using namespace rtest;

namespace {

// The closed forms of explained_by_part.py: T, R = T + 4.5e-5 noise (a
// correlation within 1e-9 of 1), A (2 columns) and B (3 columns), n rows;
// the rows placed by `order` (row i of the data at order[i]).
struct Data {
  int n;
  OwnedMatrix<double> t, r, a, b;
  Data(int n, const std::vector<int>& order) : n(n), t(n, 1), r(n, 1), a(n, 2), b(n, 3) {
    for (int i = 0; i < n; ++i) {
      const int o = order[i];
      const double x = i, tv = std::sin(1.3 * x) + 0.1 * x;
      t[o][0] = tv;
      r[o][0] = tv + 4.5e-5 * std::cos(2.7 * x + 0.4);
      a[o][0] = std::cos(0.9 * x) + 0.2 * tv;
      a[o][1] = std::sin(0.4 * x + 1.0);
      b[o][0] = std::cos(1.7 * x + 0.3);
      b[o][1] = 0.5 * tv + std::sin(2.1 * x);
      b[o][2] = std::cos(0.2 * x) * std::cos(0.2 * x);
    }
  }
};

// The closed forms of explained_by_part.py's third part, n = 8: T (3
// columns), R, A = combinations of T's columns (2), C (2) and B (3); the
// rows placed by `order`.
struct FewObjects {
  static constexpr int n = 8;
  OwnedMatrix<double> t, r, a, rSide, c, b;
  explicit FewObjects(const std::vector<int>& order)
      : t(n, 3), r(n, 1), a(n, 2), rSide(n, 1), c(n, 2), b(n, 3) {
    for (int i = 0; i < n; ++i) {
      const int o = order[i];
      const double x = i;
      const double t0 = std::sin(1.3 * x) + 0.1 * x, t1 = std::cos(0.7 * x + 0.2),
                   t2 = 0.5 * std::sin(2.3 * x + 1.1) + 0.05 * x * x, rv = std::cos(1.9 * x) + 0.3 * std::sin(0.5 * x);
      t[o][0] = t0, t[o][1] = t1, t[o][2] = t2;
      r[o][0] = rv;
      a[o][0] = 2 * t0 - t1 + 0.5 * t2 + 1;
      a[o][1] = t1 + 3 * t2;
      rSide[o][0] = 2 * rv + 1;
      c[o][0] = std::cos(0.9 * x) + 0.2 * t0;
      c[o][1] = std::sin(0.4 * x + 1.0);
      b[o][0] = std::cos(1.7 * x + 0.3);
      b[o][1] = 0.5 * t0 + std::sin(2.1 * x);
      b[o][2] = std::cos(0.2 * x) * std::cos(0.2 * x);
    }
  }
};

// The closed forms of explained_by_part.py's fourth part, n = 8, beside
// FewObjects' T, R, C, A and B: D, the side S in the span of T and R
// (neither alone), S with -999 in one cell, S6 in the span of T, R and C, W
// (S + k W lies just outside the span of T and R) and G with -999 in the
// objects 1, 4 and 6; the controls side by side: TR (4 columns), TR with
// T0 - 2 R (5 columns, rank 4), TRC (6), TRCD (7), Q = (R, C, D).
struct WholeSpan {
  static constexpr int n = FewObjects::n;
  static constexpr double k = 0.0023815430534778925;
  FewObjects f;
  OwnedMatrix<double> tr, trDependent, trc, trcd, q, s, sGap, s6, outside, g;
  explicit WholeSpan(const std::vector<int>& order)
      : f(order), tr(n, 4), trDependent(n, 5), trc(n, 6), trcd(n, 7), q(n, 4), s(n, 2), sGap(n, 2), s6(n, 2),
        outside(n, 2), g(n, 1) {
    for (int i = 0; i < n; ++i) {
      const int o = order[i];
      const double x = i;
      const double* t = f.t[o];
      const double r = f.r[o][0], c0 = f.c[o][0], c1 = f.c[o][1], d = std::cos(2.5 * x + 0.3) * (1 + 0.1 * x);
      const double all[7] = {t[0], t[1], t[2], r, c0, c1, d};
      for (int j = 0; j < 7; ++j) {
        if (j < 4) tr[o][j] = trDependent[o][j] = all[j];
        if (j < 6) trc[o][j] = all[j];
        trcd[o][j] = all[j];
        if (j >= 3) q[o][j - 3] = all[j];
      }
      s[o][0] = 2 * t[0] - t[1] + 0.5 * t[2] + 1.5 * r + 1;
      s[o][1] = t[1] - 2 * r;
      trDependent[o][4] = t[0] - 2 * r;
      sGap[o][0] = i == 2 ? kMv : s[o][0];
      sGap[o][1] = s[o][1];
      s6[o][0] = 3 * t[0] - c0 + 2 * c1 - r;
      s6[o][1] = c1 + 0.5 * t[2];
      outside[o][0] = s[o][0] + k * std::cos(2.9 * x + 0.7);
      outside[o][1] = s[o][1] + k * (std::sin(3.1 * x) + 0.2 * x);
      g[o][0] = i == 1 || i == 4 || i == 6 ? kMv : std::cos(1.1 * x + 0.5) + 0.3 * x;
    }
  }
};

// Object i's five columns of T (four quantitative, the square's weight
// `square`, the last binary) into tv and row o of t, its R into row o of r.
void FiveColumnsAndR(int i, int o, double square, OwnedMatrix<double>& t, OwnedMatrix<double>& r, double* tv) {
  const double x = i;
  const double values[5] = {std::sin(1.3 * x) + 0.1 * x, std::cos(0.7 * x + 0.2), square * x * x,
                            std::sin(2.3 * x + 1.1), i % 3 == 0 ? 1.0 : 0.0};
  for (int j = 0; j < 5; ++j) t[o][j] = tv[j] = values[j];
  r[o][0] = std::cos(1.9 * x) + 0.3 * std::sin(0.5 * x);
}

std::vector<std::vector<int>> Orders(int n) {
  std::vector<int> given(n), reversed(n), shuffled(n), interleaved(n);
  for (int i = 0; i < n; ++i) {
    given[i] = i;
    reversed[i] = n - 1 - i;
    shuffled[i] = (5 * i + 3) % n;  // 5 is prime to 12 and to 8
    interleaved[i] = i % 2 == 0 ? i / 2 : n - 1 - i / 2;
  }
  return {given, reversed, shuffled, interleaved};
}

double Correlation(const std::vector<double>& x, const std::vector<double>& y) {
  const int n = static_cast<int>(x.size());
  double mx = 0, my = 0;
  for (int i = 0; i < n; ++i) mx += x[i], my += y[i];
  mx /= n, my /= n;
  double sxy = 0, sxx = 0, syy = 0;
  for (int i = 0; i < n; ++i) {
    sxy += (x[i] - mx) * (y[i] - my);
    sxx += (x[i] - mx) * (x[i] - mx);
    syy += (y[i] - my) * (y[i] - my);
  }
  return sxy / std::sqrt(sxx * syy);
}

}  // namespace

// Mantel: x an exact function of z, z and w correlated within 1e-8 of 1.
// r(xz.w) = (rxz - rxw rzw) / sqrt((1 - rxw^2)(1 - rzw^2)) is 1 only up to
// the rounding of 1 - rzw^2 (about 1e-8 relative), so the chain of first
// order partials gave NaN or a residue; x explained by z is explained by z
// and w: 0.
TEST(SecondOrderPartial, ASideOneControlExplainsGivesZero) {
  const double rzw = 1 - 1e-8;
  for (double rxz : {1.0, 1 - 2e-16, 1 - 4e-10}) {
    for (double ryz : {0.3, -0.41}) {
      SCOPED_TRACE(rxz);
      const double rxw = rzw * rxz, ryw = ryz + 3e-9, rxy = 0.37;
      EXPECT_EQ(SecondOrderPartial(rxy, rxz, ryz, rxw, ryw, rzw, true, true), 0.0);
      // The same side explained by w alone, and y explained instead of x.
      EXPECT_EQ(SecondOrderPartial(rxy, rzw * rxz, ryz, rxz, ryw, rzw, true, true), 0.0);
      EXPECT_EQ(SecondOrderPartial(rxy, ryz, rxz, ryw, rxw, rzw, true, true), 0.0);
      EXPECT_EQ(SecondOrderPartial(static_cast<float>(rxy), static_cast<float>(rxz), static_cast<float>(ryz),
                                   static_cast<float>(rxw), static_cast<float>(ryw), static_cast<float>(rzw), true,
                                   true),
                0.0f);
    }
  }
  // A control without variance explains nothing: z constant leaves r(xy.w).
  EXPECT_EQ(SecondOrderPartial(0.37, 1.0, 0.3, 0.2, 0.1, 0.5, false, true), PartialCorrelation(0.37, 0.2, 0.1));
  EXPECT_TRUE(std::isnan(SecondOrderPartial(std::nan(""), 1.0, 0.3, 0.2, 0.1, 0.5, true, true)));
}

// x = z - 2 w: explained by z and w together though by neither alone.
TEST(SecondOrderPartial, ASideTheControlsExplainTogetherGivesZero) {
  const int n = 15;
  std::vector<double> x(n), y(n), z(n), w(n);
  for (int i = 0; i < n; ++i) {
    z[i] = std::sin(0.7 * i) + 0.05 * i;
    w[i] = std::cos(1.1 * i + 0.2);
    x[i] = z[i] - 2 * w[i];
    y[i] = std::cos(0.3 * i) + 0.2 * z[i];
  }
  const double rxy = Correlation(x, y), rxz = Correlation(x, z), ryz = Correlation(y, z), rxw = Correlation(x, w),
               ryw = Correlation(y, w), rzw = Correlation(z, w);
  ASSERT_LT(std::fabs(rxz), 0.99);
  ASSERT_LT(std::fabs(rxw), 0.99);
  EXPECT_TRUE(ExplainedByControlPair(rxz, rxw, rzw, true, true, 1e-9));
  EXPECT_EQ(SecondOrderPartial(rxy, rxz, ryz, rxw, ryw, rzw, true, true), 0.0);
  EXPECT_EQ(SecondOrderPartial(rxy, ryz, rxz, ryw, rxw, rzw, true, true), 0.0);
  // Correlations that no data give together (taken over different pairs:
  // rxz and rxw near 0.9 each, z and w uncorrelated) explain nothing; the
  // first-order partial inside leaves [-1, 1]: not computable, as before.
  EXPECT_FALSE(ExplainedByControlPair(0.9, 0.9, 0.0, true, true, 1e-9));
  EXPECT_TRUE(std::isnan(SecondOrderPartial(0.2, 0.9, 0.1, 0.9, 0.1, 0.0, true, true)));
  // With w constant, x is left its part beyond z.
  EXPECT_NE(SecondOrderPartial(rxy, rxz, ryz, rxw, ryw, rzw, true, false), 0.0);
}

// No part explains either side: the partial of the inverse correlation
// matrix (numpy), to rounding; and the chain's value bit for bit.
TEST(SecondOrderPartial, KeepsItsValueWhereNoPartExplains) {
  const double rxy = 0.17457800843727345, rxz = 0.23977620747908973, ryz = 0.4364047472584449,
               rxw = 0.23935659020534011, ryw = 0.45215502758401305, rzw = 0.9956636052600293;
  const double r = SecondOrderPartial(rxy, rxz, ryz, rxw, ryw, rzw, true, true);
  EXPECT_NEAR(r, 0.080428194595681235, 1e-12);
  EXPECT_EQ(r, ControlledPartial(ControlledPartial(rxy, rxw, ryw, true), ControlledPartial(rxz, rxw, rzw, true),
                                 ControlledPartial(ryz, ryw, rzw, true), true));
  EXPECT_FALSE(ExplainedByControlPair(rxz, rxw, rzw, true, true, 1e-9));
}

// RV and Procrustes: T and R correlated within 1e-9 of 1, so the pooled
// components drop their difference (an eigenvalue about 4.5e-10 of the
// sum); a side that T alone explains (3 T + 1, and T's columns twice) kept
// about that share on the dropped direction, which passed the 1e-10 test of
// an explained side, and the partial was the coefficient of that remnant.
// Against the whole span and T alone it is 0, in every order of the
// objects, by the general route and the workspace.
TEST(PartialMatrixCorrelation, ASideOneOfNearlyCollinearControlsExplainsGivesZero) {
  const int n = 12;
  for (const std::vector<int>& order : Orders(n)) {
    Data d(n, order);
    OwnedMatrix<double> side(n, 2);
    for (int i = 0; i < n; ++i) {
      side[i][0] = 3 * d.t[i][0] + 1;
      side[i][1] = -0.5 * d.t[i][0];
    }
    const ControlMatrix controls[] = {{1, nullptr, d.t.get()}, {1, nullptr, d.r.get()}};
    const ControlMatrix swapped[] = {{1, nullptr, d.r.get()}, {1, nullptr, d.t.get()}};
    PartialMatrixControls k;
    ASSERT_TRUE(k.Prepare(n, controls, 2.0));
    EXPECT_EQ(k.Axes(), 1);
    EXPECT_EQ(k.SpanExtra(), 1);
    for (int measure : {2, 3}) {
      SCOPED_TRACE(measure == 3 ? "RV" : "Procrustes");
      PartialMatrixWorkspace ws;
      EXPECT_EQ(PartialMatrixCorrelation(n, 2, 3, side.get(), d.b.get(), measure, 2.0, controls), 0.0);
      EXPECT_EQ(PartialMatrixCorrelation(n, 3, 2, d.b.get(), side.get(), measure, 2.0, controls, &ws), 0.0);
      EXPECT_EQ(PartialMatrixCorrelation(n, 2, 3, side.get(), d.b.get(), measure, 2.0, swapped, &ws), 0.0);
      // A side that R alone explains.
      EXPECT_EQ(PartialMatrixCorrelation(n, 1, 3, d.r.get(), d.b.get(), measure, 2.0, controls, &ws), 0.0);
    }
  }
}

// The same controls and sides that no part of them explains: the values of
// the pipeline (numpy), the dropped direction dropped there too.
TEST(PartialMatrixCorrelation, NearlyCollinearControlsLeaveOtherSidesTheirValue) {
  const int n = 12;
  for (const std::vector<int>& order : Orders(n)) {
    Data d(n, order);
    const ControlMatrix controls[] = {{1, nullptr, d.t.get()}, {1, nullptr, d.r.get()}};
    PartialMatrixWorkspace ws;
    EXPECT_NEAR(PartialMatrixCorrelation(n, 2, 3, d.a.get(), d.b.get(), 3, 2.0, controls), 0.096904253888917727,
                1e-9);
    EXPECT_NEAR(PartialMatrixCorrelation(n, 2, 3, d.a.get(), d.b.get(), 3, 2.0, controls, &ws),
                0.096904253888917727, 1e-9);
    EXPECT_NEAR(PartialMatrixCorrelation(n, 2, 3, d.a.get(), d.b.get(), 2, 2.0, controls), 0.24620311245499821,
                1e-9);
    EXPECT_NEAR(PartialMatrixCorrelation(n, 2, 3, d.a.get(), d.b.get(), 2, 2.0, controls, &ws),
                0.24620311245499821, 1e-9);
  }
}

// 11 objects, T (3 columns) and Q = (T0 + T1, C0, C1): 6 pooled columns
// on 5 directions, the components cut to trunc(9 / 2) = 4 and the whole span
// holding all 5. A column that depends on others adds no direction, so
// nothing is left out and the controls are not tried one at a time: a side
// that Q alone explains (2 C0 - C1 + 3) lies in the whole span, and its
// partial on T and Q is 0 from the pooled decision, as on Q alone; a side
// that no control explains keeps a value.
TEST(PartialMatrixCorrelation, AColumnDependingOnOthersLeavesNoDirectionOut) {
  constexpr int n = 11;
  for (const std::vector<int>& order : Orders(n)) {
    OwnedMatrix<double> t(n, 3), q(n, 3), side(n, 1), free(n, 2), b(n, 3);
    for (int i = 0; i < n; ++i) {
      const int o = order[i];
      const double x = i;
      const double t0 = std::sin(1.3 * x) + 0.1 * x, t1 = std::cos(0.7 * x + 0.2), c0 = std::cos(0.9 * x) + 0.2 * t0,
                   c1 = std::sin(0.4 * x + 1.0);
      t[o][0] = t0, t[o][1] = t1, t[o][2] = 0.5 * std::sin(2.3 * x + 1.1) + 0.05 * x * x;
      q[o][0] = t0 + t1, q[o][1] = c0, q[o][2] = c1;
      side[o][0] = 2 * c0 - c1 + 3;
      free[o][0] = std::cos(2.9 * x + 0.7), free[o][1] = std::sin(0.3 * x * x);
      b[o][0] = std::cos(1.7 * x + 0.3), b[o][1] = 0.5 * t0 + std::sin(2.1 * x);
      b[o][2] = std::cos(0.2 * x) * std::cos(0.2 * x);
    }
    const ControlMatrix tAndQ[] = {{3, nullptr, t.get()}, {3, nullptr, q.get()}};
    const ControlMatrix qAlone[] = {{3, nullptr, q.get()}};
    PartialMatrixControls pooled;
    ASSERT_TRUE(pooled.Prepare(n, tAndQ, 2.0));
    ASSERT_EQ(pooled.Axes(), 4);
    ASSERT_EQ(pooled.Axes() + pooled.SpanExtra(), 5);
    EXPECT_FALSE(pooled.LeavesOutADirection());
    ControlParts parts;
    parts.Set(pooled, tAndQ, 2.0);
    const std::uint64_t regressions = partial_matrix_detail::PartRegressions();
    EXPECT_FALSE(parts.Explains(1, side.get(), CentredSquares(n, 1, side.get())));
    EXPECT_EQ(partial_matrix_detail::PartRegressions(), regressions);
    for (int measure : {2, 3}) {
      SCOPED_TRACE(measure == 3 ? "RV" : "Procrustes");
      PartialMatrixWorkspace ws;
      EXPECT_EQ(PartialMatrixCorrelation(n, 1, 3, side.get(), b.get(), measure, 2.0, qAlone), 0.0);
      EXPECT_EQ(PartialMatrixCorrelation(n, 1, 3, side.get(), b.get(), measure, 2.0, tAndQ), 0.0);
      EXPECT_EQ(PartialMatrixCorrelation(n, 3, 1, b.get(), side.get(), measure, 2.0, tAndQ, &ws), 0.0);
      const double kept = PartialMatrixCorrelation(n, 2, 3, free.get(), b.get(), measure, 2.0, tAndQ, &ws);
      EXPECT_TRUE(std::isfinite(kept));
      EXPECT_GT(std::fabs(kept), 0.05);
    }
  }
}

// A side on a direction of the controls that their components drop (T - R
// scaled up: nothing but the difference of two controls within 1e-9 of each
// other) lies in their whole span: explained, 0.
TEST(PartialMatrixCorrelation, ASideOnADroppedDirectionOfTheControlsGivesZero) {
  const int n = 12;
  for (const std::vector<int>& order : Orders(n)) {
    Data d(n, order);
    OwnedMatrix<double> side(n, 1);
    for (int i = 0; i < n; ++i) side[i][0] = 1e4 * (d.r[i][0] - d.t[i][0]);
    const ControlMatrix controls[] = {{1, nullptr, d.t.get()}, {1, nullptr, d.r.get()}};
    for (int measure : {2, 3}) {
      PartialMatrixWorkspace ws;
      EXPECT_EQ(PartialMatrixCorrelation(n, 1, 3, side.get(), d.b.get(), measure, 2.0, controls), 0.0);
      EXPECT_EQ(PartialMatrixCorrelation(n, 1, 3, side.get(), d.b.get(), measure, 2.0, controls, &ws), 0.0);
    }
  }
}

// Few objects: the limit trunc((n - 2) / 2) = 3 cuts the components of T
// (3 columns) and R together to 3 of 4, so a side that T alone explains,
// or R alone, keeps about 2 % of its sum of squares on them, and the
// partial was the coefficient of that remnant (0.243831 under RV, 0.456707
// under Procrustes). On the whole span of T and R (4 directions, room left
// among 8 objects), as on its own control's components, it keeps nothing:
// 0, as a side or as the other side, in every order of the objects and of
// the controls, by the general route and the workspace. Sides that no part
// explains keep the value of the pipeline (numpy).
TEST(PartialMatrixCorrelation, FewObjectsASideThatOneControlExplainsGivesZero) {
  constexpr int n = FewObjects::n;
  for (const std::vector<int>& order : Orders(n)) {
    FewObjects d(order);
    const ControlMatrix controls[] = {{3, nullptr, d.t.get()}, {1, nullptr, d.r.get()}};
    const ControlMatrix swapped[] = {{1, nullptr, d.r.get()}, {3, nullptr, d.t.get()}};
    PartialMatrixControls pooled;
    ASSERT_TRUE(pooled.Prepare(n, controls, 2.0));
    EXPECT_EQ(pooled.Axes(), 3);
    EXPECT_EQ(pooled.Axes() + pooled.SpanExtra(), 4);
    EXPECT_FALSE(pooled.LeavesOutADirection());
    struct Side {
      const char* name;
      int columns;
      double** m;
    };
    const Side explained[] = {{"T explains", 2, d.a.get()}, {"R explains", 1, d.rSide.get()}};
    for (int measure : {2, 3}) {
      SCOPED_TRACE(measure == 3 ? "RV" : "Procrustes");
      PartialMatrixWorkspace ws;
      for (const Side& side : explained) {
        SCOPED_TRACE(side.name);
        for (const auto& set : {std::span<const ControlMatrix>(controls), std::span<const ControlMatrix>(swapped)}) {
          EXPECT_EQ(PartialMatrixCorrelation(n, side.columns, 3, side.m, d.b.get(), measure, 2.0, set), 0.0);
          EXPECT_EQ(PartialMatrixCorrelation(n, side.columns, 3, side.m, d.b.get(), measure, 2.0, set, &ws), 0.0);
          EXPECT_EQ(PartialMatrixCorrelation(n, 3, side.columns, d.b.get(), side.m, measure, 2.0, set, &ws), 0.0);
        }
      }
      const double expected = measure == 3 ? 0.28652260660609224 : 0.5075380678407716;
      EXPECT_NEAR(PartialMatrixCorrelation(n, 2, 3, d.c.get(), d.b.get(), measure, 2.0, controls), expected, 1e-9);
      EXPECT_NEAR(PartialMatrixCorrelation(n, 2, 3, d.c.get(), d.b.get(), measure, 2.0, controls, &ws), expected,
                  1e-9);
    }
  }
}

// A side in its controls' span that their 3 components (the limit
// trunc((8 - 2) / 2)) do not hold: S in that of T and R (4 columns, as one
// control or as two, neither alone explaining it; also beside a fifth
// column that depends on them, and with -999 in one cell) and S6 in that of
// 6 columns (rank n - 2) keep 5 % and 13 % of their sum of squares on the
// components, and the partial was the coefficient of that remnant (0.243831
// under RV and 0.456707 under Procrustes for S). On the whole span they keep
// nothing: 0, as a side or as the other side, in every order of the
// objects, by the general route and the workspace.
TEST(PartialMatrixCorrelation, ASideInTheSpanBeyondTheLimitOnComponentsGivesZero) {
  constexpr int n = WholeSpan::n;
  for (const std::vector<int>& order : Orders(n)) {
    WholeSpan d(order);
    const ControlMatrix tr[] = {{4, nullptr, d.tr.get()}};
    const ControlMatrix tAndR[] = {{3, nullptr, d.f.t.get()}, {1, nullptr, d.f.r.get()}};
    const ControlMatrix trDependent[] = {{5, nullptr, d.trDependent.get()}};
    const ControlMatrix trc[] = {{6, nullptr, d.trc.get()}};
    struct Case {
      const char* name;
      std::span<const ControlMatrix> controls;
      double** side;
    };
    const Case cases[] = {{"S on T and R as one control", tr, d.s.get()},
                          {"S on T and R", tAndR, d.s.get()},
                          {"S on T, R and T0 - 2 R", trDependent, d.s.get()},
                          {"S with -999 on T and R", tr, d.sGap.get()},
                          {"S6 on 6 columns", trc, d.s6.get()}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      // Not on the components: a residual share far above rounding.
      PartialMatrixControls pooled;
      ASSERT_TRUE(pooled.Prepare(n, c.controls, 2.0));
      ASSERT_EQ(pooled.Axes(), 3);
      OwnedMatrix<double> residuals(n, 2);
      double before = 0;
      pooled.Residuals(2, c.side, residuals.get(), &before);
      EXPECT_GT(PresentSquares(n, 2, residuals.get()), 0.01 * before);
      for (int measure : {2, 3}) {
        SCOPED_TRACE(measure == 3 ? "RV" : "Procrustes");
        PartialMatrixWorkspace ws;
        EXPECT_EQ(PartialMatrixCorrelation(n, 2, 3, c.side, d.f.b.get(), measure, 2.0, c.controls), 0.0);
        EXPECT_EQ(PartialMatrixCorrelation(n, 2, 3, c.side, d.f.b.get(), measure, 2.0, c.controls, &ws), 0.0);
        EXPECT_EQ(PartialMatrixCorrelation(n, 3, 2, d.f.b.get(), c.side, measure, 2.0, c.controls, &ws), 0.0);
      }
    }
  }
}

// Where a side is not explained the components give the value (numpy):
// S + k W, whose residuals on the whole span of T and R keep 1e-6 of its
// sum of squares; every side where the controls' span reaches every object
// (7 columns, rank n - 1: any side fits them), also S on T and Q = (R, C,
// D) together, in neither alone, while A, in the span of T alone (3
// columns, room left), is explained. G's 5 present values leave the 3
// components and the intercept one direction, fixed by those objects and
// the components whatever G holds: NaN (its old values, 0.0444 under RV and
// 0.195 under Procrustes, were those of that direction).
TEST(PartialMatrixCorrelation, ASideTheWholeSpanDoesNotDecideKeepsItsValue) {
  constexpr int n = WholeSpan::n;
  for (const std::vector<int>& order : Orders(n)) {
    WholeSpan d(order);
    const ControlMatrix tr[] = {{4, nullptr, d.tr.get()}};
    const ControlMatrix trcd[] = {{7, nullptr, d.trcd.get()}};
    const ControlMatrix tAndQ[] = {{3, nullptr, d.f.t.get()}, {4, nullptr, d.q.get()}};
    struct Case {
      const char* name;
      std::span<const ControlMatrix> controls;
      int columns;
      double** side;
      double rv, procrustes;
    };
    const Case cases[] = {
        {"S + k W on T and R", tr, 2, d.outside.get(), 0.24292904520826814, 0.45616825929047677},
        {"S on 7 columns", trcd, 2, d.s.get(), 0.33858482301813486, 0.61755831551809248},
        {"S on T and Q", tAndQ, 2, d.s.get(), 0.33858482301813486, 0.61755831551809248},
        {"A on T and Q", tAndQ, 2, d.f.a.get(), 0, 0},
        {"G on T and R", tr, 1, d.g.get(), std::nan(""), std::nan("")}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      for (int measure : {2, 3}) {
        SCOPED_TRACE(measure == 3 ? "RV" : "Procrustes");
        const double expected = measure == 3 ? c.rv : c.procrustes;
        PartialMatrixWorkspace ws;
        const double general = PartialMatrixCorrelation(n, c.columns, 3, c.side, d.f.b.get(), measure, 2.0, c.controls);
        const double kept = PartialMatrixCorrelation(n, 3, c.columns, d.f.b.get(), c.side, measure, 2.0, c.controls, &ws);
        if (std::isnan(expected)) {
          EXPECT_TRUE(std::isnan(general)) << general;
          EXPECT_TRUE(std::isnan(kept)) << kept;
        } else if (expected == 0) {
          EXPECT_EQ(general, 0.0);
          EXPECT_EQ(kept, 0.0);
        } else {
          EXPECT_NEAR(general, expected, 1e-9);
          EXPECT_NEAR(kept, expected, 1e-9);
        }
      }
    }
  }
}

// The controls one at a time where T and Q = (R, C, D) together span every
// object (their components cut to 3): A lies in T's span, V = R - 2 D in
// Q's. A control the caller has decided already (and found not to explain
// the side) is neither tried nor regressed again; the others decide as
// they would alone.
TEST(ControlParts, AControlTheCallerDecidedIsNotTriedAgain) {
  constexpr int n = WholeSpan::n;
  const WholeSpan d(Orders(n)[0]);
  OwnedMatrix<double> v(n, 1);
  for (int i = 0; i < n; ++i) v[i][0] = d.f.r[i][0] - 2 * d.q[i][3];
  const ControlMatrix tAndQ[] = {{3, nullptr, d.f.t.get()}, {4, nullptr, d.q.get()}};
  PartialMatrixControls pooled;
  ASSERT_TRUE(pooled.Prepare(n, tAndQ, 2.0));
  ASSERT_TRUE(pooled.LeavesOutADirection());
  struct Case {
    const char* name;
    int columns;
    double** side;
    char decided[2];
    bool explained;
    int regressions;
  };
  const Case cases[] = {{"A", 2, d.f.a.get(), {0, 0}, true, 1},
                        {"A, T decided", 2, d.f.a.get(), {1, 0}, false, 1},
                        {"V", 1, v.get(), {0, 0}, true, 2},
                        {"V, T decided", 1, v.get(), {1, 0}, true, 1},
                        {"V, both decided", 1, v.get(), {1, 1}, false, 0}};
  ControlParts parts;
  parts.Set(pooled, tAndQ, 2.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint64_t before = partial_matrix_detail::PartRegressions();
    EXPECT_EQ(parts.Explains(c.columns, c.side, CentredSquares(n, c.columns, c.side), c.decided), c.explained);
    EXPECT_EQ(partial_matrix_detail::PartRegressions() - before, static_cast<std::uint64_t>(c.regressions));
  }
}

// 8 objects, T of 5 columns and R: the components are cut to trunc(6 / 2) =
// 3 and the whole span of T and R holds 6 directions. A side in T's span
// with -999 in one cell is fitted there on 7 objects, which T and R
// together fit whatever its values: they leave no room and tell nothing of
// it, while T alone (5 directions) leaves room and explains it. By the rule
// its partial on T and R is 0, as without the -999 and as its partial on T
// alone; the partial had been the coefficient of rounding (0.45 to 0.82 in
// the functional analysis). A side outside T's span with the same -999
// keeps a value.
TEST(PartialMatrixCorrelation, ASidePartOfTheControlsExplainsWhereAllOfThemLeaveNoRoomGivesZero) {
  constexpr int n = 8;
  for (const std::vector<int>& order : Orders(n)) {
    OwnedMatrix<double> t(n, 5), r(n, 1), a(n, 2), aGap(n, 2), b(n, 3), bGap(n, 3);
    for (int i = 0; i < n; ++i) {
      const int o = order[i];
      const double x = i;
      double tv[5];
      FiveColumnsAndR(i, o, 0.05, t, r, tv);
      a[o][0] = 2 * tv[0] - tv[1] + 0.5 * tv[2] + 3 * tv[4] + 10;
      a[o][1] = tv[1] + 3 * tv[3] - tv[4] + 20;
      b[o][0] = std::cos(1.7 * x + 0.3);
      b[o][1] = 0.5 * tv[0] + std::sin(2.1 * x);
      b[o][2] = std::cos(0.2 * x) * std::cos(0.2 * x);
      for (int j = 0; j < 2; ++j) aGap[o][j] = i == 2 && j == 1 ? kMv : a[o][j];
      for (int j = 0; j < 3; ++j) bGap[o][j] = i == 2 && j == 1 ? kMv : b[o][j];
    }
    const ControlMatrix tAndR[] = {{5, nullptr, t.get()}, {1, nullptr, r.get()}};
    const ControlMatrix tAlone[] = {{5, nullptr, t.get()}};
    PartialMatrixControls pooled;
    ASSERT_TRUE(pooled.Prepare(n, tAndR, 2.0));
    ASSERT_EQ(pooled.Axes(), 3);
    ASSERT_FALSE(pooled.LeavesOutADirection());
    EXPECT_TRUE(pooled.LeavesNoRoomFor(2, aGap.get()));
    EXPECT_FALSE(pooled.LeavesNoRoomFor(2, a.get()));
    for (int measure : {2, 3}) {
      SCOPED_TRACE(measure == 3 ? "RV" : "Procrustes");
      PartialMatrixWorkspace ws;
      for (double** side : {a.get(), aGap.get()}) {
        EXPECT_EQ(PartialMatrixCorrelation(n, 2, 3, side, b.get(), measure, 2.0, tAlone), 0.0);
        EXPECT_EQ(PartialMatrixCorrelation(n, 2, 3, side, b.get(), measure, 2.0, tAndR), 0.0);
        EXPECT_EQ(PartialMatrixCorrelation(n, 2, 3, side, b.get(), measure, 2.0, tAndR, &ws), 0.0);
        EXPECT_EQ(PartialMatrixCorrelation(n, 3, 2, b.get(), side, measure, 2.0, tAndR, &ws), 0.0);
      }
      const double kept = PartialMatrixCorrelation(n, 3, 3, bGap.get(), b.get(), measure, 2.0, tAndR, &ws);
      EXPECT_TRUE(std::isfinite(kept));
      EXPECT_GT(std::fabs(kept), 0.1);
    }
  }
}

// An environmental variable measured at a few of 21 sites: T (5 columns)
// and R beside it, the components limited to trunc(19 / 2) = 9, so T gives
// 5 components and T with R 6. A column with values at no more objects than
// the components plus one is fitted by them whatever its values: its
// residuals vanish without telling anything. Such a side is neither
// explained nor comparable, so the partial is NaN (it was 0, as if
// explained), unless T alone, leaving the column room, explains it (0), or
// the other side is explained (0). At the components plus two its
// residuals lie along one direction those objects and the components fix:
// RV and Procrustes, blind to its scale and sign, read nothing of its
// values (NaN, for any draw and any scale; so for a second column at the
// same objects). With one object more the value is the partial's own, the
// same in every order of the objects. A second, complete column beside the
// short one leaves it NaN without room, while beside one direction the two
// keep their relative scales: a value.
TEST(PartialMatrixCorrelation, AColumnTheComponentsFitWhateverItsValuesGivesNaN) {
  constexpr int n = 21;
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  enum Side { kRandom, kInSpanOfT };
  struct Case {
    const char* name;
    Side side;
    int rows;           // the objects with a value of the short column
    bool complete;      // a complete random column beside it
    bool xInSpan;       // X an exact function of T
    double byT, byTR;   // expected: NaN, 0, or 1 for a value of its own
    int draw = 0;       // 1: other values; 2: those values times 1e4 plus 5e6; 3: a second column at its objects
  };
  const Case cases[] = {
      {"random at 6 objects", kRandom, 6, false, false, kNaN, kNaN},
      {"random at 7 objects", kRandom, 7, false, false, kNaN, kNaN},
      {"random at 7 objects, another draw", kRandom, 7, false, false, kNaN, kNaN, 1},
      {"random at 7 objects, another draw rescaled", kRandom, 7, false, false, kNaN, kNaN, 2},
      {"random at 7 objects, two columns at them", kRandom, 7, false, false, kNaN, kNaN, 3},
      {"random at 8 objects", kRandom, 8, false, false, 1, kNaN},
      {"random at 8 objects, another draw", kRandom, 8, false, false, 1, kNaN, 1},
      {"random at 8 objects, another draw rescaled", kRandom, 8, false, false, 1, kNaN, 2},
      {"random at 8 objects, two columns at them", kRandom, 8, false, false, 1, kNaN, 3},
      {"random at 9 objects", kRandom, 9, false, false, 1, 1},
      {"in T's span at 7 objects", kInSpanOfT, 7, false, false, 0, 0},
      {"in T's span at 6 objects", kInSpanOfT, 6, false, false, kNaN, kNaN},
      {"random at 6 objects beside a complete column", kRandom, 6, true, false, kNaN, kNaN},
      {"random at 7 objects beside a complete column", kRandom, 7, true, false, 1, kNaN},
      {"random at 8 objects beside a complete column", kRandom, 8, true, false, 1, 1},
      {"random at 6 objects, X in T's span", kRandom, 6, false, true, 0, 0},
      {"random at 7 objects, X in T's span", kRandom, 7, false, true, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    double first[2][2] = {};  // the values of the given order, [measure][controls]
    for (const std::vector<int>& order : Orders(n)) {
      const int p = k.complete || k.draw == 3 ? 2 : 1;
      OwnedMatrix<double> t(n, 5), r(n, 1), x(n, 3), e(n, p);
      for (int i = 0; i < n; ++i) {
        const int o = order[i];
        const double v = i;
        double tv[5];
        FiveColumnsAndR(i, o, 0.01, t, r, tv);
        x[o][0] = k.xInSpan ? 2 * tv[0] - tv[2] + 4 : std::cos(0.9 * v) + 0.2 * tv[0];
        x[o][1] = k.xInSpan ? tv[1] + 3 * tv[3] - 1 : std::sin(0.4 * v + 1.0);
        x[o][2] = k.xInSpan ? tv[4] - tv[0] : std::cos(0.2 * v) * std::cos(0.2 * v);
        // The short column's values at every third object from the first.
        const bool present = i % 3 == 0 && i / 3 < k.rows;
        const bool extra = (k.rows > 7 && i == 1) || (k.rows > 8 && i == 2);  // the 8th and 9th objects
        const double other = std::sin(2.3 * v + 1.7) - 0.3 * std::cos(0.7 * v);
        const double value = k.side == kInSpanOfT ? 3 + 0.5 * tv[0] - 0.2 * tv[1] + 2 * tv[2] + 0.3 * tv[3] - tv[4]
                             : k.draw == 1       ? other
                             : k.draw == 2       ? 1e4 * other + 5e6
                                                 : std::cos(3.7 * v + 0.4) + 0.5 * std::sin(1.1 * v);
        e[o][0] = present || extra ? value : kMv;
        if (k.complete) e[o][1] = std::sin(0.8 * v + 0.3) * (1 + 0.05 * v);
        if (k.draw == 3) e[o][1] = present || extra ? other : kMv;
      }
      const ControlMatrix tAlone[] = {{5, nullptr, t.get()}};
      const ControlMatrix tAndR[] = {{5, nullptr, t.get()}, {1, nullptr, r.get()}};
      PartialMatrixControls byT, byTR;
      ASSERT_TRUE(byT.Prepare(n, tAlone, 2.0));
      ASSERT_TRUE(byTR.Prepare(n, tAndR, 2.0));
      ASSERT_EQ(byT.Axes(), 5);
      ASSERT_EQ(byTR.Axes(), 6);
      EXPECT_EQ(byT.ComponentsLeaveNoRoomFor(p, e.get()), k.rows <= 6);
      EXPECT_EQ(byTR.ComponentsLeaveNoRoomFor(p, e.get()), k.rows <= 7);
      EXPECT_FALSE(byTR.ComponentsLeaveNoRoomFor(3, x.get()));
      EXPECT_EQ(byT.LeavesOneDirectionFor(p, e.get()), k.rows <= 7 && !k.complete);
      EXPECT_EQ(byTR.LeavesOneDirectionFor(p, e.get()), k.rows <= 8 && !k.complete);
      EXPECT_FALSE(byTR.LeavesOneDirectionFor(3, x.get()));
      for (int measure : {2, 3}) {
        SCOPED_TRACE(measure == 3 ? "RV" : "Procrustes");
        for (int c = 0; c < 2; ++c) {
          SCOPED_TRACE(c == 0 ? "on T" : "on T and R");
          const double expected = c == 0 ? k.byT : k.byTR;
          const std::span<const ControlMatrix> controls =
              c == 0 ? std::span<const ControlMatrix>(tAlone) : std::span<const ControlMatrix>(tAndR);
          PartialMatrixWorkspace ws;
          const double values[] = {PartialMatrixCorrelation(n, 3, p, x.get(), e.get(), measure, 2.0, controls),
                                   PartialMatrixCorrelation(n, 3, p, x.get(), e.get(), measure, 2.0, controls, &ws),
                                   PartialMatrixCorrelation(n, p, 3, e.get(), x.get(), measure, 2.0, controls, &ws)};
          for (double value : values) {
            if (std::isnan(expected)) EXPECT_TRUE(std::isnan(value)) << value;
            else if (expected == 0) EXPECT_EQ(value, 0.0);
            else {
              EXPECT_TRUE(std::isfinite(value));
              EXPECT_GT(std::fabs(value), 1e-3);
              double& given = first[measure - 2][c];
              if (order[0] == 0 && order[1] == 1) given = value;
              EXPECT_NEAR(value, given, 1e-12);
            }
          }
        }
      }
    }
  }
}

// 30 objects, 20 control columns of full rank: the components are cut to
// trunc(28 / 2) = 14, the whole span adds 6. A side's residuals on the
// components, given, decide as the whole span does: a side in the span with
// a part outside it of 1e-16 to 1e2 of its norm is explained exactly where
// its residuals on the span keep at most 1e-10 of its sum of squares (about
// 1e-5 of its norm), one or three columns, with -999 in a cell or not. A
// side without any part in the controls' span (O) is told from its
// residuals alone: no span is formed.
TEST(PartialMatrixControls, ASideIsDecidedFromItsResidualsAsTheWholeSpanDecidesIt) {
  constexpr int n = 30, k = 20;
  std::uint64_t state = 12345;
  auto uniform = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) / 9007199254740992.0 - 0.5;
  };
  OwnedMatrix<double> controls(n, k);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < k; ++j) controls[i][j] = uniform() + (j % 4 == 0 ? 0.3 * controls[i][0] : 0.0);
  const ControlMatrix all[] = {{k, nullptr, controls.get()}};
  // Directions outside the controls' span: random vectors less their fit on
  // the centred controls (Gram-Schmidt, twice).
  OwnedMatrix<double> basis(k + 4, n);
  for (int b = 0; b < k + 4; ++b) {
    double* q = basis[b];
    for (int i = 0; i < n; ++i) q[i] = b < k ? controls[i][b] : uniform();
    double mean = 0;
    for (int i = 0; i < n; ++i) mean += q[i];
    for (int i = 0; i < n; ++i) q[i] -= mean / n;
    for (int pass = 0; pass < 2; ++pass)
      for (int f = 0; f < b; ++f) {
        double dot = 0;
        for (int i = 0; i < n; ++i) dot += basis[f][i] * q[i];
        for (int i = 0; i < n; ++i) q[i] -= dot * basis[f][i];
      }
    double norm = 0;
    for (int i = 0; i < n; ++i) norm += q[i] * q[i];
    for (int i = 0; i < n; ++i) q[i] /= std::sqrt(norm);
  }
  struct Case {
    const char* name;
    int columns;
    double outside;  // the part outside the span, against the part in it
    bool gap, inSpan;
  };
  std::vector<Case> cases;
  for (double outside : {0.0, 1e-16, 1e-8, 1e-6, 3e-6, 7e-6, 1e-5, 1.5e-5, 3e-5, 1e-4, 1e-2, 1.0, 1e2})
    for (int columns : {1, 3})
      for (bool gap : {false, true}) cases.push_back({"S + outside", columns, outside, gap, true});
  cases.push_back({"O", 3, 1.0, false, false});
  int ruledOut = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << ", " << c.columns << " columns, outside " << c.outside
                                    << (c.gap ? ", -999" : ""));
    OwnedMatrix<double> side(n, c.columns);
    for (int j = 0; j < c.columns; ++j)
      for (int i = 0; i < n; ++i) {
        double v = 0;
        if (c.inSpan)
          for (int f = 0; f < k; ++f) v += controls[i][f] * std::cos(1.3 * f + 0.7 * j);
        side[i][j] = v + c.outside * (basis[k + j][i] + 0.5 * basis[k + 3][i]) + 2;
      }
    if (c.gap) side[7][0] = kMv;
    PartialMatrixControls given, alone;
    ASSERT_TRUE(given.Prepare(n, all, 2.0));
    ASSERT_TRUE(alone.Prepare(n, all, 2.0));
    ASSERT_EQ(given.Axes(), 14);
    ASSERT_EQ(given.SpanExtra(), 6);
    OwnedMatrix<double> residuals(n, c.columns);
    double before = 0;
    given.Residuals(c.columns, side.get(), residuals.get(), &before);
    const double after = PresentSquares(n, c.columns, residuals.get());
    const bool expected = alone.Explains(c.columns, side.get(), before, after);
    const std::uint64_t spans = partial_matrix_detail::SpansFormed();
    EXPECT_EQ(given.Explains(c.columns, side.get(), before, after, residuals.get()), expected);
    const bool formed = partial_matrix_detail::SpansFormed() != spans;
    ruledOut += formed ? 0 : 1;
    if (!c.inSpan) {
      EXPECT_FALSE(expected);
      EXPECT_FALSE(formed);
    }
    if (c.inSpan && c.outside <= 1e-6) {
      EXPECT_TRUE(expected);
    }
    if (c.outside >= 1e-4) {
      EXPECT_FALSE(expected);
    }
  }
  // The residuals decided some sides in the span too.
  EXPECT_GT(ruledOut, 1);
}

}  // namespace resemblance_explained_by_part_test
