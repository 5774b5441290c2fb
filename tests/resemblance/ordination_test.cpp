// Ordination dispatcher. Reference values: tests/reference/
// resemblance2_ordination.R (cmdscale, prcomp, eigen, and the
// correspondence-analysis scaling from its definition). Axis signs are
// arbitrary, so each axis is compared up to its sign.
#include "resemblance/ordination.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "fixtures.hpp"

namespace resemblance_ordination_test {

using namespace rtest;

namespace {

// Compares scores[k][0..m-1] with expected up to one sign per axis.
template <class T>
void ExpectAxis(const T* actual, const std::vector<double>& expected, double tol) {
  double sign = 0;
  for (std::size_t i = 0; i < expected.size() && sign == 0; ++i)
    if (std::fabs(expected[i]) > 1e-3) sign = (actual[i] < 0) == (expected[i] < 0) ? 1 : -1;
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(sign * actual[i], expected[i], tol) << "object " << i;
}

template <class T>
OwnedMatrix<T> PointDistances() {
  const double pts[5][2] = {{0, 0}, {1, 0}, {0, 2}, {3, 1}, {2, 2}};
  OwnedMatrix<T> d(5, 5);
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j)
      d[i][j] = j >= i ? static_cast<T>(std::hypot(pts[i][0] - pts[j][0], pts[i][1] - pts[j][1])) : T(-7);
  return d;  // lower triangle garbage: method 1 reads the upper one
}

template <class T>
OwnedMatrix<T> Variables() {
  return Matrix<T>({{1, 2, 4, 3, 6, 5}, {2, 1, 3, 5, 4, 7}, {0, 1, 1, 2, 3, 2}});
}

// Runs the member of the result type O on data of type X.
template <class X, class O>
int Ordinate(int n, int p, X** x, X** r, O** v, O** s, O* eig, bool* ok, int method, int code, int orientation) {
  int axes = -1;
  if constexpr (std::is_same_v<O, float>)
    OrdinationLib(n, p, x, r, v, s, &axes, eig, ok, method, code, orientation);
  else
    OrdinationLib_D(n, p, x, r, v, s, &axes, eig, ok, method, code, orientation);
  return axes;
}

// Float data of a rank-deficient matrix are not exactly rank-deficient: the
// mixed member's threshold (1e-10 %) keeps their rounding residue as axes.
template <class X, class O>
void ExpectAxes(int actual, int expected) {
  if (std::is_same_v<X, float> && std::is_same_v<O, double>)
    EXPECT_GE(actual, expected);
  else
    EXPECT_EQ(actual, expected);
}

}  // namespace

template <class P>
class OrdinationMembers : public ::testing::Test {};
TYPED_TEST_SUITE(OrdinationMembers, MixedPrecisions);

TYPED_TEST(OrdinationMembers, PrincipalCoordinatesMatchCmdscale) {
  using X = typename TypeParam::XT;
  using O = typename TypeParam::RT;
  auto d = Matrix<X>({{0, 1, 3}, {-1, 0, 2}, {-1, -1, 0}});
  auto v = Filled<O>(3, 3, 0), s = Filled<O>(3, 3, 42);
  O eig[3];
  bool ok = false;
  EXPECT_EQ(Ordinate(3, 0, d.get(), d.get(), v.get(), s.get(), eig, &ok, 1, 3, 1), 1);
  EXPECT_TRUE(ok);
  EXPECT_NEAR(eig[0], 14.0 / 3, 1e-5);
  ExpectAxis(s[0], {-4.0 / 3, -1.0 / 3, 5.0 / 3}, 1e-5);

  auto pd = PointDistances<X>();
  auto v5 = Filled<O>(5, 5, 0), s5 = Filled<O>(5, 5, 42);
  O e5[5];
  ExpectAxes<X, O>(Ordinate(5, 0, pd.get(), pd.get(), v5.get(), s5.get(), e5, &ok, 1, 3, 1), 2);
  EXPECT_NEAR(e5[0], 7.120465053, 1e-5);
  EXPECT_NEAR(e5[1], 3.679534947, 1e-5);
  ExpectAxis(s5[0], {-1.4479320413, -0.4956365327, -0.8375771793, 1.7141319154, 1.0670138378}, 1e-5);
  ExpectAxis(s5[1], {0.5860825913, 0.8912600223, -1.3185084258, 0.5493193758, -0.7081535637}, 1e-5);
  double ss = 0;
  for (int i = 0; i < 5; ++i) ss += static_cast<double>(s5[1][i]) * s5[1][i];
  EXPECT_NEAR(ss, e5[1], 1e-5);  // each axis's sum of squares is its eigenvalue
}

TYPED_TEST(OrdinationMembers, ComponentScoresMatchPrcomp) {
  using X = typename TypeParam::XT;
  using O = typename TypeParam::RT;
  auto x = Variables<X>();
  auto corr = Matrix<X>({{1, 0.6433331571, 0.8664002254}, {0.6433331571, 1, 0.6179143807}, {0.8664002254, 0.6179143807, 1}});
  auto v = Filled<O>(3, 3, 0), s = Filled<O>(3, 6, 42);
  O eig[3];
  bool ok;
  EXPECT_EQ(Ordinate(3, 6, x.get(), corr.get(), v.get(), s.get(), eig, &ok, 2, 17, 1), 3);
  ExpectAxis(s[0], {-0.92447425369, -0.6360456037, -0.12839882756, 0.2016320247, 0.77800785942, 0.70927880087}, 2e-6);
  ExpectAxis(s[1], {-0.17321054351, 0.2580125284, 0.07011667216, -0.1869400987, 0.40685739658, -0.37483595494}, 2e-6);
  ExpectAxis(s[2], {-0.02503691615, 0.0875408701, -0.23955223262, 0.2456189367, 0.01290350807, -0.08147416605}, 2e-6);
  EXPECT_NEAR(eig[0], 2.4247210348, 1e-6);

  // Covariances (code 22), objects given as rows (orientation 2).
  auto xt = Filled<X>(6, 3, 0);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 6; ++j) xt[j][i] = x[i][j];
  auto cov = Matrix<X>({{3.5, 2.6, 1.7}, {2.6, 4.666666667, 1.4}, {1.7, 1.4, 1.1}});
  EXPECT_EQ(Ordinate(3, 6, xt.get(), cov.get(), v.get(), s.get(), eig, &ok, 2, 22, 2), 3);
  ExpectAxis(s[0], {-1.4376343690, -1.3447128223, -0.1512788694, 0.3671358148, 1.00592047815, 1.5605697677}, 2e-6);
  ExpectAxis(s[1], {-0.4261209830, 0.3140252067, 0.2820402801, -0.4876113072, 0.83726303736, -0.5195962339}, 2e-6);

  // Cross products (code 1): the data as they are.
  auto xx = Matrix<X>({{91, 90, 40}, {90, 104, 40}, {40, 40, 19}});
  EXPECT_EQ(Ordinate(3, 6, x.get(), xx.get(), v.get(), s.get(), eig, &ok, 2, 1, 1), 3);
  EXPECT_NEAR(eig[0], 204.925225309, 2e-4);
  ExpectAxis(s[0], {-2.0507202039, -2.29713248519, -5.0017440088, -6.0356169768, -7.589811898, -8.7402285004}, 2e-5);
  ExpectAxis(s[1], {-0.7966330275, 0.84523332822, 0.6833049769, -1.0912445751, 1.820031133, -1.2531729265}, 2e-5);

  // An object whose values are all missing scores 0 on every axis.
  auto xm = Variables<X>();
  for (int i = 0; i < 3; ++i) xm[i][4] = static_cast<X>(kMv);
  EXPECT_EQ(Ordinate(3, 6, xm.get(), xx.get(), v.get(), s.get(), eig, &ok, 2, 1, 1), 3);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(s[k][4], 0);
}

TYPED_TEST(OrdinationMembers, CorrespondenceScalingAndOtherMethods) {
  using X = typename TypeParam::XT;
  using O = typename TypeParam::RT;
  auto y = Matrix<X>({{4, 1, 0, 2, 0}, {1, 3, 2, 0, 0}, {0, 2, 5, 1, 0}});  // column 4 empty
  auto q = Matrix<X>({{0.3380952381, -0.10801234497, -0.22271770159},
                      {-0.1080123450, 0.09285714286, 0.02061965247},
                      {-0.2227177016, 0.02061965247, 0.19047619048}});
  auto v = Filled<O>(3, 3, 0), s = Filled<O>(3, 5, 42);
  O eig[3];
  bool ok;
  ExpectAxes<X, O>(Ordinate(3, 5, y.get(), q.get(), v.get(), s.get(), eig, &ok, 3, 0, 1), 2);
  ExpectAxis(v[0], {1.3886960398, -0.4269095987, -0.8949268358}, 2e-5);  // row scores
  ExpectAxis(s[0], {1.4191164930, -0.3878788279, -1.0533041348, 0.8682731489, 0}, 2e-5);
  ExpectAxis(s[1], {-0.2875067017, -1.3148613462, 0.6778760335, 1.5271897837, 0}, 2e-5);
  EXPECT_EQ(s[0][4], 0);

  for (int method : {0, 4}) {
    int axes = Ordinate(3, 5, y.get(), q.get(), v.get(), s.get(), eig, &ok, method, 0, 1);
    EXPECT_EQ(axes, 0);
  }
  // A distance matrix that is not Euclidean: an appreciable negative eigenvalue.
  auto bad = Matrix<X>({{0, 1, 5}, {0, 0, 1}, {0, 0, 0}});
  Ordinate(3, 0, bad.get(), bad.get(), v.get(), s.get(), eig, &ok, 1, 3, 1);
  EXPECT_FALSE(ok);
}

TEST(Ordination, SimilarityCodesGiveOneMinusSOrTwiceThat) {
  auto sim = Matrix<float>({{1, 0.8, 0.1, 0.3}, {0.8, 1, 0.2, 0.4}, {0.1, 0.2, 1, 0.6}, {0.3, 0.4, 0.6, 1}});
  auto vf = Filled<float>(4, 4, 0), sf = Filled<float>(4, 4, 0);
  auto vd = Filled<double>(4, 4, 0), sd = Filled<double>(4, 4, 0);
  float ef[4];
  double ed[4];
  int af, ad;
  bool ok;
  OrdinationLib(4, 0, sim.get(), sim.get(), vf.get(), sf.get(), &af, ef, &ok, 1, 5, 1);
  OrdinationLib_D(4, 0, sim.get(), sim.get(), vd.get(), sd.get(), &ad, ed, &ok, 1, 5, 1);
  ASSERT_EQ(af, ad);
  for (int k = 0; k < af; ++k) {
    EXPECT_NEAR(ed[k], 2 * ef[k], 1e-5);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(std::fabs(sd[k][i]), std::sqrt(2.0) * std::fabs(sf[k][i]), 1e-5);
  }
}

TEST(Ordination, ScoresFrontEndsMirrorAFloatCopyOfADoubleMatrix) {
  auto x = Variables<float>();
  // Only the upper triangle with the diagonal of the double matrix is read.
  auto corr = Matrix<double>({{1, 0.6433331571, 0.8664002254}, {-5, 1, 0.6179143807}, {-5, -5, 1}});
  auto s = Filled<float>(3, 6, 42);
  EXPECT_EQ(OrdinationLib_Scores(3, 6, x.get(), corr.get(), s.get(), 2, 17, 1), 3);
  ExpectAxis(s[0], {-0.92447425369, -0.6360456037, -0.12839882756, 0.2016320247, 0.77800785942, 0.70927880087}, 2e-6);
  auto xd = Variables<double>();
  auto full = Matrix<double>({{1, 0.6433331571, 0.8664002254}, {0.6433331571, 1, 0.6179143807}, {0.8664002254, 0.6179143807, 1}});
  auto sd = Filled<double>(3, 6, 42);
  EXPECT_EQ(OrdinationLib_Scores(3, 6, xd.get(), full.get(), sd.get(), 2, 17, 1), 3);
  ExpectAxis(sd[1], {-0.17321054351, 0.2580125284, 0.07011667216, -0.1869400987, 0.40685739658, -0.37483595494}, 1e-9);
  auto ff = Matrix<float>({{1, 0.6433331571f, 0.8664002254f}, {0.6433331571f, 1, 0.6179143807f}, {0.8664002254f, 0.6179143807f, 1}});
  EXPECT_EQ(OrdinationLib_Scores(3, 6, x.get(), ff.get(), s.get(), 2, 17, 1), 3);
}

// The scores routine forms the eigenvectors of the retained axes only: its
// principal coordinates (method 1) and component scores (method 2) against
// the dispatcher that forms every eigenvector, on 40 objects with distances
// between points in 4 dimensions (4 axes retained) and their city-block
// distances (about half of the axes), each axis up to its sign.
TEST(Ordination, ScoresFromTheRetainedEigenvectorsOnlyEqualTheFullDecomposition) {
  constexpr int n = 40, dims = 4;
  OwnedMatrix<double> x(n, dims);
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < dims; ++k) x[i][k] = std::sin(1.3 * i * (k + 1) + 0.4 * k) * (k + 1);
  for (bool cityBlock : {false, true}) {
    SCOPED_TRACE(cityBlock ? "city block" : "euclidean");
    OwnedMatrix<double> d(n, n), V(n, n), full(n, n), scores(n, n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        double s = 0;
        for (int k = 0; k < dims; ++k)
          s += cityBlock ? std::fabs(x[i][k] - x[j][k]) : (x[i][k] - x[j][k]) * (x[i][k] - x[j][k]);
        d[i][j] = cityBlock ? s : std::sqrt(s);
      }
    OwnedVector<double> eig(n);
    int axes = 0;
    bool ok = false;
    double** none = nullptr;
    OrdinationLib_D(n, n, none, d.get(), V.get(), full.get(), &axes, eig.get(), &ok, 1, 3, 1);
    EXPECT_EQ(OrdinationLib_Scores(n, n, none, d.get(), scores.get(), 1, 3, 1), axes);
    if (!cityBlock) {
      EXPECT_EQ(axes, dims);
    }
    if (cityBlock) {
      EXPECT_GT(axes, dims);
    }
    double largest = 0;
    for (int i = 0; i < n; ++i) largest = std::max(largest, std::fabs(full[0][i]));
    for (int k = 0; k < axes; ++k) {
      std::vector<double> expected(full[k], full[k] + n);
      ExpectAxis(scores[k], expected, 1e-9 * largest);
    }
  }
}

}  // namespace resemblance_ordination_test
