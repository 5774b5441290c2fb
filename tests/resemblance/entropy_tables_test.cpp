// Entropies of two-way and three-way tables. Reference values: tests/
// reference/resemblance3_binary_entropy.R (vegan::renyi, the definitions in R)
// and resemblance3_orders.py (counts of orders in float and double).
#include "base/missing.hpp"
#include "resemblance/entropy_tables.hpp"

#include <cmath>
#include <limits>
#include <vector>

#include "fixtures.hpp"

namespace resemblance_entropy_tables_test {

using namespace rtest;

namespace {

// Orders 0.5, 1, 1.5, 2.
const std::vector<double> kRenyi112 = {1.069599993, 1.039720771, 1.009841548, 0.980829253};
// The table ((2,2),(0,3),(3,0)) at the same orders: Hj, Hr, Hc, I, d, coh.
const std::vector<std::vector<double>> kAB = {
    {1.3761409377, 1.0938143456, 0.6931471806, 0.4108205885, 0.7014691030, 0.7126998649},
    {1.3661588476, 1.0888999753, 0.6931471806, 0.4158883083, 0.6955783663, 0.7184502324},
    {1.3564423683, 1.0838905546, 0.6931471806, 0.4205953669, 0.6899275806, 0.7238783969},
    {1.3470736480, 1.0788096614, 0.6931471806, 0.4248831940, 0.6845879996, 0.7289302235}};

// The range members of one overload: MV rule, table, output and order types.
template <bool IsMV, class Table, class Out, class Order>
struct Overload {
  static constexpr bool kMV = IsMV;
  using TT = Table;
  using OT = Out;
  using AT = Order;
  static int Range(int n, int p, TT** T, OT* hj, OT* hc, OT* hr, AT a0, AT a1, AT step) {
    if constexpr (kMV) return EntropyMV(n, p, T, hj, hc, hr, a0, a1, step);
    else return Entropy(n, p, T, hj, hc, hr, a0, a1, step);
  }
  static int Mutual(int n, int p, TT** T, std::vector<OT>* v, AT a0, AT a1, AT step) {
    OT* o[6];
    for (int q = 0; q < 6; ++q) o[q] = v[q].data();
    if constexpr (kMV) return Entropy_MV(n, p, T, o[0], o[2], o[1], o[3], o[4], o[5], a0, a1, step);
    else return Entropy_(n, p, T, o[0], o[2], o[1], o[3], o[4], o[5], a0, a1, step);
  }
};
using Overloads = ::testing::Types<Overload<false, float, float, float>, Overload<false, float, double, float>,
                                   Overload<true, float, float, float>, Overload<true, float, double, float>,
                                   Overload<true, double, double, double>>;

template <class O>
std::vector<std::vector<typename O::OT>> Outputs(int orders, double fill = -7) {
  return std::vector<std::vector<typename O::OT>>(6, std::vector<typename O::OT>(orders + 1, fill));
}
}  // namespace

template <class O>
class EntropyRange : public ::testing::Test {};
TYPED_TEST_SUITE(EntropyRange, Overloads);

// Orders 0.5, 1, 1.5, 2 (order 1 by the Shannon forms); one-row table: Hr = 0,
// Hj = Hc = renyi(), I = 0, d = 1, coh = 0.
TYPED_TEST(EntropyRange, OneRowTableMatchesRenyi) {
  using O = TypeParam;
  using OT = typename O::OT;
  using AT = typename O::AT;
  auto T = Matrix<typename O::TT>({{1, 1, 2}});
  auto v = Outputs<O>(4);
  ASSERT_EQ(O::Mutual(1, 3, T.get(), v.data(), AT(0.5), AT(2), AT(0.5)), 4);
  for (int m = 0; m < 4; ++m) {
    SCOPED_TRACE(m);
    ExpectValue(v[0][m], kRenyi112[m]);
    EXPECT_EQ(v[2][m], v[0][m]);  // Hc
    EXPECT_EQ(v[1][m], OT(0));    // Hr
    EXPECT_EQ(v[3][m], OT(0));
    EXPECT_EQ(v[4][m], OT(1));
    EXPECT_EQ(v[5][m], OT(0));
  }
  EXPECT_EQ(v[0][4], OT(-7));  // nothing past the last order
}

TYPED_TEST(EntropyRange, TwoWayTableAndPerfectAssociation) {
  using O = TypeParam;
  using AT = typename O::AT;
  auto T = Matrix<typename O::TT>({{2, 2}, {0, 3}, {3, 0}});
  auto v = Outputs<O>(4);
  ASSERT_EQ(O::Mutual(3, 2, T.get(), v.data(), AT(0.5), AT(2), AT(0.5)), 4);
  for (int m = 0; m < 4; ++m)
    for (int q = 0; q < 6; ++q) {
      SCOPED_TRACE(testing::Message() << "order " << m << " quantity " << q);
      ExpectValue(v[q][m], kAB[m][q]);
    }
  // diag(2, 2): Hr = Hc = Hj = I = ln 2, d = 0, coh = 1.
  auto D = Matrix<typename O::TT>({{2, 0}, {0, 2}});
  ASSERT_EQ(O::Mutual(2, 2, D.get(), v.data(), AT(1), AT(1), AT(1)), 1);
  for (int q : {0, 1, 2, 3}) ExpectValue(v[q][0], std::log(2.0));
  ExpectValue(v[4][0], 0);
  ExpectValue(v[5][0], 1);
}

// Independence (cells the products of their margins): I = 0, d = 1.
TYPED_TEST(EntropyRange, IndependentTableHasNoMutualEntropy) {
  using O = TypeParam;
  using AT = typename O::AT;
  auto T = Matrix<typename O::TT>({{1, 2, 3}, {2, 4, 6}});
  auto v = Outputs<O>(2);
  ASSERT_EQ(O::Mutual(2, 3, T.get(), v.data(), AT(1), AT(2), AT(1)), 2);
  for (int m = 0; m < 2; ++m) {
    EXPECT_NEAR(static_cast<double>(v[3][m]), 0, 1e-6);
    EXPECT_NEAR(static_cast<double>(v[4][m]), 1, 1e-6);
  }
}

// The range ends: a0 > a1, a NaN bound, and step <= 0 with a0 < a1 write
// nothing (and never loop for ever); step <= 0 with a0 == a1 is one order.
TYPED_TEST(EntropyRange, EmptyAndDegenerateRanges) {
  using O = TypeParam;
  using OT = typename O::OT;
  using AT = typename O::AT;
  auto T = Matrix<typename O::TT>({{1, 1, 2}});
  auto v = Outputs<O>(1);
  const AT nan = std::numeric_limits<AT>::quiet_NaN();
  struct Case {
    AT a0, a1, step;
    int orders;
  } cases[] = {{2, 1, 1, 0}, {nan, 2, 1, 0}, {1, nan, 1, 0}, {1, 2, 0, 0}, {1, 2, -1, 0},
               {1, 2, nan, 0}, {1, 1, 0, 1}, {1, 1, -1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a0 << " " << c.a1 << " " << c.step);
    v = Outputs<O>(1);
    EXPECT_EQ(O::Mutual(1, 3, T.get(), v.data(), c.a0, c.a1, c.step), c.orders);
    EXPECT_EQ(O::Range(1, 3, T.get(), v[0].data(), v[2].data(), v[1].data(), c.a0, c.a1, c.step), c.orders);
    if (c.orders == 0)
      for (const auto& out : v) EXPECT_EQ(out[0], OT(-7));
    else
      ExpectValue(v[0][0], kRenyi112[1]);
  }
}

// Values the formulas leave open are NaN: a table whose total is not > 0,
// and d and coh when Hj = 0 (one occupied cell).
TYPED_TEST(EntropyRange, UndefinedValuesAreNaN) {
  using O = TypeParam;
  using AT = typename O::AT;
  for (auto rows : {std::initializer_list<std::initializer_list<double>>{{0, 0}, {0, 0}},
                    std::initializer_list<std::initializer_list<double>>{{kMv, kMv}, {kMv, kMv}}}) {
    auto T = Matrix<typename O::TT>(rows);
    auto v = Outputs<O>(2);
    if (!O::kMV && T[0][0] == kMv) continue;  // -999 counts as a number there
    ASSERT_EQ(O::Mutual(2, 2, T.get(), v.data(), AT(1), AT(2), AT(1)), 2);
    for (int q = 0; q < 6; ++q)
      for (int m = 0; m < 2; ++m) EXPECT_TRUE(std::isnan(static_cast<double>(v[q][m]))) << q << " " << m;
  }
  auto one = Matrix<typename O::TT>({{0, 5}, {0, 0}});
  auto v = Outputs<O>(2);
  ASSERT_EQ(O::Mutual(2, 2, one.get(), v.data(), AT(1), AT(2), AT(1)), 2);
  for (int m = 0; m < 2; ++m) {
    EXPECT_EQ(static_cast<double>(v[0][m]), 0);  // Hj
    EXPECT_EQ(static_cast<double>(v[3][m]), 0);  // I
    EXPECT_TRUE(std::isnan(static_cast<double>(v[4][m])));
    EXPECT_TRUE(std::isnan(static_cast<double>(v[5][m])));
  }
}

TEST(EntropyOrders, RunningValueInTheOverloadsPrecision) {
  EXPECT_EQ(EntropyOrders(0.1f, 1.0f, 0.1f), 9);  // 10 x 0.1f passes 1 in float
  EXPECT_EQ(EntropyOrders(0.1, 1.0, 0.1), 10);
  EXPECT_EQ(EntropyOrders(0.5f, 2.0f, 0.5f), 4);
  EXPECT_EQ(EntropyOrders(0.5, 2.0, 0.5), 4);
  // A step too small to move the running value ends the range; so does the cap.
  EXPECT_EQ(EntropyOrders(1e8f, 2e8f, 1.0f), 1);
  EXPECT_EQ(EntropyOrders(0.0, std::numeric_limits<double>::infinity(), 1.0), kMaxEntropyOrders);
  // The float-output overload runs its orders in float: 9 orders written.
  auto T = Matrix<float>({{1, 1, 2}});
  std::vector<float> h(11, -7), c(11, -7), r(11, -7);
  EXPECT_EQ(Entropy(1, 3, T.get(), h.data(), c.data(), r.data(), 0.1f, 1.0f, 0.1f), 9);
  EXPECT_EQ(h[9], -7.0f);
}

TEST(EntropyMissing, MissingCellEqualsZeroCell) {
  auto withMv = Matrix<double>({{2, kMv}, {0, 3}, {3, 0}});
  auto withZero = Matrix<float>({{2, 0}, {0, 3}, {3, 0}});
  std::vector<double> a(18), b(18);
  EntropyMV(3, 2, withMv.get(), &a[0], &a[3], &a[6], 0.5, 1.5, 0.5);
  Entropy(3, 2, withZero.get(), &b[0], &b[3], &b[6], 0.5f, 1.5f, 0.5f);
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(a[k], b[k], 1e-12) << k;
}

// One order: coherence, row and column entropies, mutual entropies.
TEST(EntropySingleOrder, MatchesTheRangeAndR) {
  auto f = Matrix<float>({{2, 2}, {0, 3}, {3, 0}});
  auto d = Matrix<double>({{2, 2}, {0, 3}, {3, 0}});
  EXPECT_NEAR(CoheCoef(3, 2, f.get(), 1.0f), kAB[1][5], 1e-6);
  EXPECT_NEAR(CoheCoef(3, 2, f.get(), 2.0), kAB[3][5], 1e-9);
  EXPECT_NEAR(CoheCoefMV(3, 2, f.get(), 1.0f), kAB[1][5], 1e-6);
  EXPECT_NEAR(CoheCoefMV(3, 2, f.get(), 1.5), kAB[2][5], 1e-9);
  EXPECT_NEAR(CoheCoefMV(3, 2, d.get(), 0.5), kAB[0][5], 1e-9);
  EXPECT_NEAR(EntropyRows(3, 2, f.get(), 1.0), kAB[1][1], 1e-9);
  EXPECT_NEAR(EntropyRows(3, 2, d.get(), 2.0), kAB[3][1], 1e-9);
  EXPECT_NEAR(EntropyCols(3, 2, f.get(), 0.5), kAB[0][2], 1e-9);
  EXPECT_NEAR(EntropyCols(3, 2, d.get(), 1.0), kAB[1][2], 1e-9);
  // Rényi mutual entropy: order 1 is the Shannon mutual information (= I).
  EXPECT_NEAR(MutualEntropy(3, 2, f.get(), 1.0f), 0.4158883083, 1e-9);
  EXPECT_NEAR(MutualEntropy(3, 2, f.get(), 2.0f), 0.4700036292, 1e-9);
  EXPECT_NEAR(MutualEntropyMV(3, 2, f.get(), 2.0f), 0.4700036292, 1e-9);
  EXPECT_NEAR(MutualEntropyMV(3, 2, d.get(), 1.0), 0.4158883083, 1e-9);
  auto mv = Matrix<double>({{2, 2, kMv}, {0, 3, kMv}, {3, 0, kMv}});
  EXPECT_NEAR(MutualEntropyMV(3, 3, mv.get(), 2.0), 0.4700036292, 1e-9);
  // Independence: 0 at every order.
  auto ind = Matrix<double>({{1, 2, 3}, {2, 4, 6}});
  for (double a : {0.5, 1.0, 2.0}) EXPECT_NEAR(MutualEntropyMV(2, 3, ind.get(), a), 0, 1e-12) << a;
  // An empty table: 0 at order 1, NaN elsewhere; a zero table: NaN.
  EXPECT_EQ(MutualEntropyMV(0, 3, d.get(), 1.0), 0);
  EXPECT_EQ(MutualEntropyMV(3, 0, d.get(), 1.0), 0);
  EXPECT_TRUE(std::isnan(MutualEntropyMV(0, 3, d.get(), 2.0)));
  auto zero = Matrix<double>({{0, 0}, {0, 0}});
  EXPECT_TRUE(std::isnan(MutualEntropyMV(2, 2, zero.get(), 1.0)));
  EXPECT_TRUE(std::isnan(CoheCoefMV(2, 2, zero.get(), 1.0)));
}

namespace {
// The 3 x 2 x 2 table of a = (1,1,2,2,3,1,2,3,3,1), b = (1,2,2,2,1,1,2,1,1,2),
// c = (1,1,2,1,2,2,1,1,2,2): cube[a][b][c].
template <class T>
struct Cube {
  T*** c = dim3<T>(3, 2, 2);
  Cube() {
    const int a[] = {1, 1, 2, 2, 3, 1, 2, 3, 3, 1}, b[] = {1, 2, 2, 2, 1, 1, 2, 1, 1, 2},
              cc[] = {1, 1, 2, 1, 2, 2, 1, 1, 2, 2};
    for (int k = 0; k < 10; ++k) c[a[k] - 1][b[k] - 1][cc[k] - 1] += 1;
  }
  ~Cube() { free3D(c, 3, 2); }
};
}  // namespace

TEST(EntropyThreeWay, MatchesTheDefinitions) {
  Cube<float> f;
  Cube<double> d;
  EXPECT_NEAR(MutualEntropy3D_MV(3, 2, 2, d.c, 1.0), -2.013551355e-02, 1e-11);
  EXPECT_NEAR(MutualEntropy3D_MV(3, 2, 2, d.c, 0.5), -2.985199286e-02, 1e-11);
  EXPECT_NEAR(MutualEntropy3D_MV(3, 2, 2, f.c, 1.0f), -2.013551355e-02, 2e-7);
  EXPECT_NEAR(ThreeWayInteraction_MV(3, 2, 2, f.c, 1.0f), 0.4498681157, 1e-9);
  EXPECT_NEAR(ThreeWayInteraction_MV(3, 2, 2, f.c, 2.0f), 0.5500463369, 1e-9);
  // A missing cell takes no part: the same as 0 there.
  d.c[1][0][0] = -999;  // that cell holds 0
  EXPECT_NEAR(MutualEntropy3D_MV(3, 2, 2, d.c, 1.0), -2.013551355e-02, 1e-11);
  // Independent margins: 0 for both.
  Cube<double> ind;
  const double A[] = {1, 2, 3}, B[] = {1, 4}, C[] = {2, 5};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 2; ++j)
      for (int k = 0; k < 2; ++k) ind.c[i][j][k] = A[i] * B[j] * C[k];
  for (double a : {0.5, 1.0, 2.0}) EXPECT_NEAR(MutualEntropy3D_MV(3, 2, 2, ind.c, a), 0, 1e-12) << a;
  Cube<float> indf;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 2; ++j)
      for (int k = 0; k < 2; ++k) indf.c[i][j][k] = static_cast<float>(ind.c[i][j][k]);
  EXPECT_NEAR(ThreeWayInteraction_MV(3, 2, 2, indf.c, 1.0f), 0, 1e-12);
  EXPECT_EQ(ThreeWayInteraction_MV(0, 2, 2, indf.c, 1.0f), 0);
  EXPECT_TRUE(std::isnan(ThreeWayInteraction_MV(0, 2, 2, indf.c, 2.0f)));
}

}  // namespace resemblance_entropy_tables_test
