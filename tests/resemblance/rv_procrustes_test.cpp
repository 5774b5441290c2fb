// RV coefficient and Procrustes statistics. Reference values: tests/reference/
// resemblance2_rv_procrustes.R (ade4's RV.rtest, vegan's protest and
// procrustes) and the identities noted per case.
#include "resemblance/rv_procrustes.hpp"

#include <gsl/gsl_rng.h>

#include <cmath>
#include <vector>

#include "fixtures.hpp"
#include "resemblance/partial_matrix_correlation.hpp"

namespace resemblance_rv_procrustes_test {

using namespace rtest;

namespace {

template <class T>
OwnedMatrix<T> ConfigX() {
  return Matrix<T>({{1, 2, 0}, {2, 1, 1}, {3, 4, 0}, {4, 3, 1}, {5, 6, 0}, {6, 5, 1}});
}
template <class T>
OwnedMatrix<T> ConfigY() {
  return Matrix<T>({{1.1, 0.5}, {2.3, 1.5}, {2.9, 1}, {4.2, 2.5}, {5.1, 2}, {5.8, 3}});
}

constexpr double kRV = 0.8497443579, kProcrustes = 0.9162357844;

}  // namespace

template <class T>
class ConfigurationTwins : public ::testing::Test {};
TYPED_TEST_SUITE(ConfigurationTwins, FloatAndDouble);

TYPED_TEST(ConfigurationTwins, CoefficientsMatchRInEitherOrder) {
  using T = TypeParam;
  auto x = ConfigX<T>(), y = ConfigY<T>();
  ExpectValue<T>(RVcoeff(6, 3, 2, x.get(), y.get()), kRV);
  ExpectValue<T>(RVcoeff(6, 2, 3, y.get(), x.get()), kRV);
  ExpectValue<T>(RVcoeff_OLD(6, 3, 2, x.get(), y.get()), kRV);
  ExpectValue<T>(ProcrustesCoeff(6, 3, 2, x.get(), y.get()), kProcrustes);
  ExpectValue<T>(ProcrustesCoeff(6, 2, 3, y.get(), x.get()), kProcrustes);
  auto z = Filled<T>(6, 3, 42);
  ExpectValue<T>(ProcrustesCoeff(6, 3, 2, x.get(), y.get(), z.get()), kProcrustes);  // no exchange, padded
  ExpectValue<T>(ProcrustesCoeff(6, 2, 3, y.get(), x.get(), z.get()), kProcrustes);
  // One column each: RV = r^2, Procrustes = |r|.
  auto a = Matrix<T>({{1}, {2}, {3}}), b = Matrix<T>({{1}, {3}, {2}});
  ExpectValue<T>(RVcoeff(3, 1, 1, a.get(), b.get()), 0.25);
  ExpectValue<T>(ProcrustesCoeff(3, 1, 1, a.get(), b.get()), 0.5);
}

TYPED_TEST(ConfigurationTwins, InvariancesAndAMissingCell) {
  using T = TypeParam;
  auto x = ConfigX<T>(), y = ConfigY<T>();
  ExpectValue<T>(RVcoeff(6, 3, 3, x.get(), x.get()), 1);
  ExpectValue<T>(ProcrustesCoeff(6, 3, 3, x.get(), x.get()), 1);
  // A positive multiple, and a constant added to a column, change nothing.
  auto y2 = ConfigY<T>();
  for (int i = 0; i < 6; ++i) {
    y2[i][0] = 3 * y2[i][0] + 10;
    y2[i][1] = 3 * y2[i][1] - 4;
  }
  ExpectValue<T>(RVcoeff(6, 3, 2, x.get(), y2.get()), kRV);
  ExpectValue<T>(ProcrustesCoeff(6, 3, 2, x.get(), y2.get()), kProcrustes);
  // A missing cell is left out of its column mean and of every product.
  x[1][0] = static_cast<T>(kMv);
  ExpectValue<T>(RVcoeff(6, 3, 2, x.get(), y.get()), 0.8626088009);
  ExpectValue<T>(RVcoeff(6, 2, 3, y.get(), x.get()), 0.8626088009);
  ExpectValue<T>(ProcrustesCoeff(6, 3, 2, x.get(), y.get()), 0.8939851971);
}

TYPED_TEST(ConfigurationTwins, NoSpreadOrOneObjectIsNotComputable) {
  using T = TypeParam;
  auto x = ConfigX<T>();
  auto flat = Filled<T>(6, 2, 3);
  EXPECT_TRUE(std::isnan(RVcoeff(6, 3, 2, x.get(), flat.get())));
  EXPECT_TRUE(std::isnan(RVcoeff_OLD(6, 3, 2, x.get(), flat.get())));
  EXPECT_TRUE(std::isnan(ProcrustesCoeff(6, 3, 2, x.get(), flat.get())));
  EXPECT_TRUE(std::isnan(ProcrustesCoeff(6, 2, 3, flat.get(), x.get())));
  auto z = Filled<T>(6, 3, 42);
  EXPECT_TRUE(std::isnan(ProcrustesCoeff(6, 3, 2, x.get(), flat.get(), z.get())));
  EXPECT_TRUE(std::isnan(z[0][0]));
  EXPECT_TRUE(std::isnan(RVcoeff(1, 3, 3, x.get(), x.get())));
  EXPECT_TRUE(std::isnan(ProcrustesCoeff(1, 3, 3, x.get(), x.get())));
  EXPECT_TRUE(std::isnan(ProcrustesCoeff(6, 0, 3, x.get(), x.get())));
}

TYPED_TEST(ConfigurationTwins, FitMatchesVeganProcrustes) {
  using T = TypeParam;
  auto x = Matrix<T>({{1, 2}, {2, 1}, {3, 4}, {4, 3}, {5, 6}, {6, 5}});
  auto y = Matrix<T>({{2, 1}, {1.5, 2}, {4.5, 2.5}, {3, 3.5}, {5, 6}, {6.5, 5}});
  auto z = Filled<T>(6, 2, 42);
  T ssq[2];
  EXPECT_EQ(ProcrustesAdj(6, 2, 2, x.get(), y.get(), z.get(), ssq), 0);
  const double zr[2][6] = {{1.377445339, 2.278481013, 2.751438435, 3.645569620, 5.920598389, 5.026467204},
                           {1.933256617, 1.474108170, 4.184119678, 2.820483314, 4.612197929, 5.975834292}};
  for (int i = 0; i < 6; ++i)
    for (int k = 0; k < 2; ++k) EXPECT_NEAR(z[i][k], zr[k][i], 2e-5);
  EXPECT_NEAR(ssq[0], 2.202687904, 2e-5);
  EXPECT_NEAR(ssq[1], 3.173606688, 2e-5);
  // Transposed layout: the same fit.
  auto xt = Filled<T>(2, 6, 0), yt = Filled<T>(2, 6, 0), zt = Filled<T>(2, 6, 42);
  for (int i = 0; i < 6; ++i)
    for (int k = 0; k < 2; ++k) {
      xt[k][i] = x[i][k];
      yt[k][i] = y[i][k];
    }
  T ssqT[2];
  ProcrustesAdjT(2, 2, 6, xt.get(), yt.get(), zt.get(), ssqT);
  for (int i = 0; i < 6; ++i)
    for (int k = 0; k < 2; ++k) EXPECT_NEAR(zt[k][i], zr[k][i], 2e-5);
  EXPECT_NEAR(ssqT[1], 3.173606688, 2e-5);
  if constexpr (sizeof(T) == sizeof(float)) {
    EXPECT_NEAR(ProcrustesCoeff(6, 2, x.get(), y.get()), 0.02976151715, 2e-5);
    float only[2];
    ProcrustesAdj(6, 2, 2, x.get(), y.get(), only);
    EXPECT_NEAR(only[0], 2.202687904, 2e-5);
  } else {
    EXPECT_NEAR(ProcrustesCoeff_OLD(6, 2, x.get(), y.get()), 0.02976151715, 1e-9);
  }
}

TYPED_TEST(ConfigurationTwins, ARotatedScaledShiftedCopyFitsExactly) {
  using T = TypeParam;
  auto x = Matrix<T>({{1, 2}, {2, 1}, {3, 4}, {4, 3}, {5, 6}, {6, 5}});
  const double c = std::cos(0.7), s = std::sin(0.7);
  auto y = Filled<T>(6, 2, 0);
  for (int i = 0; i < 6; ++i) {
    y[i][0] = static_cast<T>(2.5 * (c * x[i][0] - s * x[i][1]) + 7);
    y[i][1] = static_cast<T>(2.5 * (s * x[i][0] + c * x[i][1]) - 1);
  }
  auto z = Filled<T>(6, 2, 42);
  T ssq[2];
  ProcrustesAdj(6, 2, 2, x.get(), y.get(), z.get(), ssq);
  for (int i = 0; i < 6; ++i)
    for (int k = 0; k < 2; ++k) EXPECT_NEAR(z[i][k], x[i][k], 1e-5);
  EXPECT_NEAR(ssq[0], 0, 1e-8);
  EXPECT_NEAR(ssq[1], 0, 1e-8);
  // The symmetric coefficient is 1 and its fitted configuration is the
  // centred X at unit total variance.
  auto zs = Filled<T>(6, 2, 42);
  ExpectValue<T>(ProcrustesCoeff(6, 2, 2, x.get(), y.get(), zs.get()), 1);
  const double scale = std::sqrt(35.0 / 5);  // sum of squares 2 x 17.5 over n - 1
  for (int i = 0; i < 6; ++i)
    for (int k = 0; k < 2; ++k) EXPECT_NEAR(zs[i][k], (x[i][k] - 3.5) / scale, 1e-5);
  // p != q cannot be fitted.
  auto x3 = ConfigX<T>();
  ProcrustesAdj(6, 3, 2, x3.get(), y.get(), z.get(), ssq);
  EXPECT_TRUE(std::isnan(ssq[0]));
  EXPECT_TRUE(std::isnan(z[0][0]));
}

TYPED_TEST(ConfigurationTwins, DeviationMeasures) {
  using T = TypeParam;
  auto a = Matrix<T>({{1, 2}, {3, 4}}), b = Matrix<T>({{1, 4}, {2, 4}});
  EXPECT_EQ(SQMatrixDeviations(2, 2, a.get(), a.get()), 1);
  EXPECT_EQ(SumAbsMatrixDeviations(2, 2, a.get(), a.get()), 1);
  EXPECT_EQ(SQMatrixDeviations(2, 2, a.get(), b.get()), 1 - 5.0 / 4);
  EXPECT_EQ(SumAbsMatrixDeviations(2, 2, a.get(), b.get()), 1 - 3.0 / 4);
  EXPECT_EQ(vecProd(2, a.get(), b.get()), 1 + 8 + 6 + 16);
  EXPECT_EQ(vecProd(0, a.get(), b.get()), 0);
}

// ---------------------------------------------------------------------------
// Fixed-side forms against the reference members.

namespace {

struct RandomConfigurations {
  int n, p, q;
  OwnedMatrix<double> x, y;
  RandomConfigurations(int n_, int p_, int q_, unsigned long seed) : n(n_), p(p_), q(q_), x(n_, p_), y(n_, q_) {
    gsl_rng* rng = gsl_rng_alloc(gsl_rng_mt19937);
    gsl_rng_set(rng, seed);
    for (int i = 0; i < n; ++i) {
      for (int k = 0; k < p; ++k) x[i][k] = 100 + gsl_rng_uniform(rng);
      for (int k = 0; k < q; ++k) y[i][k] = 0.4 * x[i][k % p] + gsl_rng_uniform(rng);
    }
    gsl_rng_free(rng);
  }
};

OwnedMatrix<double> RowsPermuted(int n, int q, double** y, const std::vector<int>& list) {
  OwnedMatrix<double> out(n, q);
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < q; ++k) out[i][k] = y[list[i] - 1][k];
  return out;
}

void ExpectRelative(double actual, double expected) { EXPECT_NEAR(actual, expected, 1e-12 * std::fabs(expected)); }

}  // namespace

TEST(ConfigurationFixedSide, AgreeWithTheReferenceMembers) {
  for (auto [p, q] : {std::pair{3, 2}, std::pair{2, 4}, std::pair{1, 1}}) {
    RandomConfigurations c(20, p, q, 5 + p);
    c.x[3][0] = kMv;
    c.y[7][q - 1] = kMv;
    ConfigurationFixedSide rv(3, c.n, c.p, c.x.get());
    ConfigurationFixedSide pro(2, c.n, c.p, c.x.get());
    ExpectRelative(rv.Coeff(c.q, c.y.get()), RVcoeff(c.n, c.p, c.q, c.x.get(), c.y.get()));
    ExpectRelative(pro.Coeff(c.q, c.y.get()), ProcrustesCoeff(c.n, c.p, c.q, c.x.get(), c.y.get()));
    std::vector<int> list(c.n);
    for (int i = 0; i < c.n; ++i) list[i] = (i * 7) % c.n + 1;  // 7 is prime to 20
    auto yp = RowsPermuted(c.n, c.q, c.y.get(), list);
    ExpectRelative(rv.Coeff(c.q, c.y.get(), list.data()), RVcoeff(c.n, c.p, c.q, c.x.get(), yp.get()));
    ExpectRelative(pro.Coeff(c.q, c.y.get(), list.data()), ProcrustesCoeff(c.n, c.p, c.q, c.x.get(), yp.get()));
    list[0] = list[1];
    EXPECT_TRUE(std::isnan(rv.Coeff(c.q, c.y.get(), list.data())));
    EXPECT_TRUE(std::isnan(pro.Coeff(c.q, c.y.get(), list.data())));
  }
  // A second, wider moving configuration through the same objects.
  RandomConfigurations c(15, 2, 5, 9);
  ConfigurationFixedSide rv(ConfigurationFixedSide::kRV, c.n, c.p, c.x.get());
  ConfigurationFixedSide pro(ConfigurationFixedSide::kProcrustes, c.n, c.p, c.x.get());
  ExpectRelative(rv.Coeff(1, c.y.get()), RVcoeff(c.n, c.p, 1, c.x.get(), c.y.get()));
  ExpectRelative(rv.Coeff(5, c.y.get()), RVcoeff(c.n, c.p, 5, c.x.get(), c.y.get()));
  ExpectRelative(pro.Coeff(1, c.y.get()), ProcrustesCoeff(c.n, c.p, 1, c.x.get(), c.y.get()));
  ExpectRelative(pro.Coeff(5, c.y.get()), ProcrustesCoeff(c.n, c.p, 5, c.x.get(), c.y.get()));
  // Float data are widened.
  auto xf = ConfigX<float>(), yf = ConfigY<float>();
  EXPECT_NEAR(ConfigurationFixedSide(3, 6, 3, xf.get()).Coeff(2, yf.get()), kRV, 1e-6);  // 1.1f is not 1.1
  EXPECT_NEAR(ConfigurationFixedSide(2, 6, 3, xf.get()).Coeff(2, yf.get()), kProcrustes, 1e-6);
  auto flat = Filled<double>(6, 2, 1);
  EXPECT_TRUE(std::isnan(ConfigurationFixedSide(3, 6, 2, flat.get()).Coeff(2, c.y.get())));
  EXPECT_TRUE(std::isnan(ConfigurationFixedSide(2, 6, 2, flat.get()).Coeff(2, c.y.get())));
  EXPECT_TRUE(std::isnan(ConfigurationFixedSide(1, 6, 2, c.x.get()).Coeff(2, c.y.get())));  // not RV or Procrustes
  // Fix replaces the fixed configuration and the measure.
  ConfigurationFixedSide reused(3, 6, 2, flat.get());
  reused.Fix(2, c.n, c.p, c.x.get());
  ExpectRelative(reused.Coeff(5, c.y.get()), ProcrustesCoeff(c.n, c.p, 5, c.x.get(), c.y.get()));
}

// A configuration centred once (Moving) gives, as the moving side and as the
// fixed side, bit for bit the values of the forms that take the matrix.
TEST(ConfigurationFixedSide, PreparedMovingConfigurationGivesTheSameBits) {
  struct Case {
    int n, p, q;
    bool missing;
  };
  for (const Case& k : {Case{20, 3, 2, false}, Case{20, 3, 2, true}, Case{6, 2, 9, true}, Case{12, 1, 1, false}}) {
    RandomConfigurations c(k.n, k.p, k.q, 31 + k.q);
    if (k.missing) {
      c.x[1][0] = kMv;
      c.y[2][k.q - 1] = kMv;
    }
    for (int measure : {ConfigurationFixedSide::kRV, ConfigurationFixedSide::kProcrustes}) {
      ConfigurationFixedSide::Moving my, mx;
      my.Set(measure, c.n, c.q, c.y.get());
      mx.Set(measure, c.n, c.p, c.x.get());
      ConfigurationFixedSide direct(measure, c.n, c.p, c.x.get()), prepared;
      prepared.Fix(measure, mx);
      const double expected = direct.Coeff(c.q, c.y.get());
      EXPECT_FALSE(std::isnan(expected));
      EXPECT_EQ(direct.Coeff(my), expected);
      EXPECT_EQ(prepared.Coeff(c.q, c.y.get()), expected);
      EXPECT_EQ(prepared.Coeff(my), expected);
    }
  }
  // A moving configuration over other objects, or prepared without the RV
  // norm, is not compared.
  RandomConfigurations c(10, 2, 3, 4), d(8, 2, 3, 4);
  ConfigurationFixedSide rv(ConfigurationFixedSide::kRV, c.n, c.p, c.x.get());
  ConfigurationFixedSide::Moving other, noNorm;
  other.Set(ConfigurationFixedSide::kRV, d.n, d.q, d.y.get());
  noNorm.Set(ConfigurationFixedSide::kProcrustes, c.n, c.q, c.y.get());
  EXPECT_TRUE(std::isnan(rv.Coeff(other)));
  EXPECT_TRUE(std::isnan(rv.Coeff(noNorm)));
  // Fixed from a configuration prepared without the norm, RV forms it.
  ConfigurationFixedSide fromNoNorm;
  ConfigurationFixedSide::Moving x;
  x.Set(ConfigurationFixedSide::kProcrustes, c.n, c.p, c.x.get());
  fromNoNorm.Fix(ConfigurationFixedSide::kRV, x);
  EXPECT_EQ(fromNoNorm.Coeff(c.q, c.y.get()), rv.Coeff(c.q, c.y.get()));
}

// A side whose columns have values at the same two objects alone: centred,
// it is d (1, -1) there and 0 elsewhere for some d, so RV and Procrustes
// against X are those of X against that direction for any values (the
// value the coefficient would give is the same for every draw: NaN
// instead), whichever side is fixed, from a matrix or a prepared
// configuration, and through the partial without controls. Two columns at
// different pairs of objects keep their relative scales, and a column at
// three objects its own values: each draw its value (the first draw times
// 1e4 plus 5e6, the first's).
TEST(ConfigurationFixedSide, ASideWithValuesAtTheSameTwoObjectsAloneIsNaN) {
  constexpr int n = 8, p = 3;
  enum Layout { kOneAtTwo, kTwoAtTheSameTwo, kTwoAtOtherTwo, kOneAtThree };
  for (Layout layout : {kOneAtTwo, kTwoAtTheSameTwo, kTwoAtOtherTwo, kOneAtThree}) {
    SCOPED_TRACE(testing::Message() << "layout " << layout);
    const bool nan = layout == kOneAtTwo || layout == kTwoAtTheSameTwo;
    const int q = layout == kOneAtTwo || layout == kOneAtThree ? 1 : 2;
    for (int measure : {ConfigurationFixedSide::kRV, ConfigurationFixedSide::kProcrustes}) {
      double first = 0;
      for (int draw = 0; draw < 3; ++draw) {
        RandomConfigurations c(n, p, q, draw == 1 ? 8 : 7);
        if (draw == 2)
          for (int i = 0; i < n; ++i)
            for (int k = 0; k < q; ++k) c.y[i][k] = 1e4 * c.y[i][k] + 5e6;
        for (int i = 0; i < n; ++i)
          for (int k = 0; k < q; ++k) {
            const bool here = layout == kTwoAtOtherTwo && k == 1 ? (i == 4 || i == 6)
                                                                  : (i == 1 || i == 5 || (layout == kOneAtThree && i == 2));
            if (!here) c.y[i][k] = kMv;
          }
        ConfigurationFixedSide::Moving my, mx;
        my.Set(measure, n, q, c.y.get());
        mx.Set(measure, n, p, c.x.get());
        ConfigurationFixedSide fixedX(measure, n, p, c.x.get()), fixedE(measure, n, q, c.y.get()), fromMoving;
        fromMoving.Fix(measure, my);
        const std::vector<int> identity = {1, 2, 3, 4, 5, 6, 7, 8};
        const double values[] = {fixedX.Coeff(q, c.y.get()), fixedX.Coeff(my),
                                 fixedX.Coeff(q, c.y.get(), identity.data()), fixedE.Coeff(p, c.x.get()),
                                 fixedE.Coeff(mx), fromMoving.Coeff(mx),
                                 PartialMatrixCorrelation(n, p, q, c.x.get(), c.y.get(), measure, 2.0, 0)};
        for (double v : values) {
          if (nan) {
            EXPECT_TRUE(std::isnan(v)) << v;
            continue;
          }
          EXPECT_TRUE(std::isfinite(v)) << v;
          EXPECT_NEAR(v, values[0], 1e-12);
        }
        if (nan) continue;
        if (draw == 0) first = values[0];
        else if (draw == 1) EXPECT_GT(std::fabs(values[0] - first), 1e-6);
        else EXPECT_NEAR(values[0], first, 1e-9);
      }
    }
  }
}

// Procrustes with more variables than objects on both sides goes through the
// n x n core of the triangular QR factors: against the reference member (the
// decomposition of the p x q cross product) within 1e-12 relative on random
// tables with n < p and q, n = p, n > p, with -999 cells, under a
// permutation of the moving rows, and after Fix replaces a fixed side whose
// core was formed.
TEST(ConfigurationFixedSide, ProcrustesCoreFormEqualsTheDirectForm) {
  struct Case {
    int n, p, q;
    bool missing;
  };
  for (const Case& k : {Case{8, 12, 15, false}, Case{8, 12, 15, true}, Case{9, 30, 10, true}, Case{12, 12, 20, true},
                        Case{20, 12, 30, true}, Case{20, 25, 21, false}, Case{2, 3, 3, false}}) {
    RandomConfigurations c(k.n, k.p, k.q, 77 + k.n + k.p);
    if (k.missing) {
      c.x[1][k.p - 1] = kMv;
      c.x[k.n - 1][0] = kMv;
      c.y[0][2] = kMv;
    }
    ConfigurationFixedSide pro(ConfigurationFixedSide::kProcrustes, c.n, c.p, c.x.get());
    const double direct = ProcrustesCoeff(c.n, c.p, c.q, c.x.get(), c.y.get());
    ASSERT_FALSE(std::isnan(direct)) << k.n << " " << k.p << " " << k.q;
    ExpectRelative(pro.Coeff(c.q, c.y.get()), direct);
    std::vector<int> list(c.n);
    for (int i = 0; i < c.n; ++i) list[i] = (c.n - 1 - i + 3) % c.n + 1;
    auto yp = RowsPermuted(c.n, c.q, c.y.get(), list);
    ExpectRelative(pro.Coeff(c.q, c.y.get(), list.data()), ProcrustesCoeff(c.n, c.p, c.q, c.x.get(), yp.get()));
    // The moving side as the fixed one: the core of the other factor.
    RandomConfigurations d(k.n, k.q, k.p, 5 + k.q);
    pro.Fix(ConfigurationFixedSide::kProcrustes, d.n, d.p, d.x.get());
    ExpectRelative(pro.Coeff(c.p, c.x.get()), ProcrustesCoeff(d.n, d.p, c.p, d.x.get(), c.x.get()));
  }
}

// A side fixed as another (FixAs) reads that one's configuration and gives
// its coefficients bit for bit, RV and Procrustes, the Procrustes core form
// too (its own core from the other's configuration), and goes on doing so
// while the other's work storage serves other configurations; fixed again
// on a matrix, it reads its own; fixed as one side and then as a second, it
// gives the second's bits (its core formed anew from the second's
// configuration).
TEST(ConfigurationFixedSide, FixedAsAnotherGivesItsBits) {
  struct Case {
    int n, p, q;
  };
  for (const Case& k : {Case{20, 3, 2}, Case{8, 12, 15}, Case{6, 2, 9}}) {
    RandomConfigurations c(k.n, k.p, k.q, 41 + k.p), d(k.n, k.q, k.p, 43 + k.q);
    c.x[1][0] = kMv;
    for (int measure : {ConfigurationFixedSide::kRV, ConfigurationFixedSide::kProcrustes}) {
      SCOPED_TRACE(testing::Message() << k.n << " x " << k.p << ", " << k.q << ", measure " << measure);
      ConfigurationFixedSide owner(measure, c.n, c.p, c.x.get()), reader;
      reader.FixAs(owner);
      const double expected = owner.Coeff(c.q, c.y.get());
      ASSERT_FALSE(std::isnan(expected));
      EXPECT_EQ(reader.Coeff(c.q, c.y.get()), expected);
      EXPECT_EQ(owner.Coeff(k.p, d.y.get()), ConfigurationFixedSide(measure, c.n, c.p, c.x.get()).Coeff(k.p, d.y.get()));
      EXPECT_EQ(reader.Coeff(c.q, c.y.get()), expected);
      reader.Fix(measure, d.n, d.p, d.x.get());
      EXPECT_EQ(reader.Coeff(k.p, c.x.get()), ConfigurationFixedSide(measure, d.n, d.p, d.x.get()).Coeff(k.p, c.x.get()));
      ConfigurationFixedSide second(measure, d.n, d.p, d.x.get()), twice;
      twice.FixAs(owner);
      EXPECT_EQ(twice.Coeff(k.p, d.y.get()), owner.Coeff(k.p, d.y.get()));
      twice.FixAs(second);
      const double secondOwn = second.Coeff(k.p, c.x.get());
      ASSERT_FALSE(std::isnan(secondOwn));
      EXPECT_EQ(twice.Coeff(k.p, c.x.get()), secondOwn);
      EXPECT_EQ(twice.Coeff(k.p, c.x.get()), ConfigurationFixedSide(measure, d.n, d.p, d.x.get()).Coeff(k.p, c.x.get()));
    }
  }
}

// The triangular factor of M' (n x m): R'R = M M' (the Gram matrix of the
// rows), R upper triangular.
TEST(ConfigurationFixedSide, TriangularFactorReproducesTheGramMatrix) {
  for (auto [n, m] : {std::pair{5, 9}, std::pair{4, 4}, std::pair{3, 7}}) {
    RandomConfigurations c(n, m, 1, 3 + m);
    c.x[1][0] = 0;  // a leading zero
    if (n == 3)
      for (int k = 0; k < m; ++k) c.x[2][k] = c.x[0][k];  // a dependent row: a zero on the diagonal
    OwnedMatrix<double> work(n, m), r(n, n);
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < m; ++k) work[i][k] = c.x[i][k];
    rv_detail::TriangularFactor(n, m, work.get(), r.get());
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        if (i > j) {
          EXPECT_EQ(r[i][j], 0);
        }
        double rr = 0, mm = 0;
        for (int k = 0; k < n; ++k) rr += r[k][i] * r[k][j];
        for (int k = 0; k < m; ++k) mm += c.x[i][k] * c.x[j][k];
        EXPECT_NEAR(rr, mm, 1e-10 * mm) << n << " " << m << " cell " << i << "," << j;
      }
  }
}

}  // namespace resemblance_rv_procrustes_test
