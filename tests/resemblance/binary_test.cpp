// Binary similarity coefficients. Reference values: tests/reference/
// resemblance3_binary_entropy.R (ade4::dist.binary, cor^2) and hand counts.
#include "resemblance/binary.hpp"

#include <climits>
#include <functional>

#include "fixtures.hpp"

namespace resemblance_binary_test {

using namespace rtest;

namespace {
constexpr double kSentinel = 42;
}  // namespace

template <class P>
class BinaryTwins : public ::testing::Test {};
TYPED_TEST_SUITE(BinaryTwins, MixedPrecisions);

// Every coefficient on two fixtures, upper triangle and diagonal, lower
// triangle untouched.
TYPED_TEST(BinaryTwins, MatchAde4) {
  using X = typename TypeParam::XT;
  using R = typename TypeParam::RT;
  using Fn = std::function<void(int, int, X**, R**)>;
  struct Case {
    const char* name;
    Fn f;
    double xy, uv, selfX;  // x-y, u-v, x with itself
  } cases[] = {
      {"Jaccard", [](int n, int p, X** x, R** s) { Jaccard(n, p, x, s); }, 0.4, 1.0 / 3, 1},
      {"SimpleMatching", [](int n, int p, X** x, R** s) { SimpleMatching(n, p, x, s); }, 0.5, 0.5, 1},
      {"SokalMichener", [](int n, int p, X** x, R** s) { SokalMichener(n, p, x, s); }, 1.0 / 3, 0.25, 4.0 / 6},
      {"Ochiai", [](int n, int p, X** x, R** s) { Ochiai(n, p, x, s); }, 0.5773502692, 0.5, 1},
      {"Sorensen", [](int n, int p, X** x, R** s) { Sorensen(n, p, x, s); }, 0.5714285714, 0.5, 1},
      {"MeanSquareContingency", [](int n, int p, X** x, R** s) { MeanSquareContingency(n, p, x, s); }, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto xy = Matrix<X>({{1, 1, 1, 0, 0, 1}, {1, 0, 1, 1, 0, 0}});
    auto s = Filled<R>(2, 2, kSentinel);
    c.f(2, 6, xy.get(), s.get());
    ExpectMatrix(s.get(), {{c.selfX, c.xy}, {kSentinel, s[1][1]}});
    auto uv = Matrix<X>({{1, 1, 0, 0}, {1, 0, 1, 0}});
    c.f(2, 4, uv.get(), s.get());
    ExpectValue(s[0][1], c.uv);
    EXPECT_EQ(s[1][0], R(kSentinel));
  }
  // cor^2 of two binary vectors.
  auto m = Matrix<X>({{1, 1, 1, 0, 0, 0}, {1, 1, 0, 0, 0, 1}});
  auto s = Filled<R>(2, 2, kSentinel);
  MeanSquareContingency(2, 6, m.get(), s.get());
  ExpectValue(s[0][1], 1.0 / 9);
}

// Only exact 0 and 1 enter the table; simple matching compares any present
// value; empty denominators give 0.
TYPED_TEST(BinaryTwins, OtherValuesAndEmptyTables) {
  using X = typename TypeParam::XT;
  using R = typename TypeParam::RT;
  auto x = Matrix<X>({{2, 0.5, kMv, 2}, {2, 0.5, kMv, 3}, {0, 0, 0, 0}, {kMv, kMv, kMv, kMv}});
  auto s = Filled<R>(4, 4, kSentinel);
  for (auto f : {+[](int n, int p, X** a, R** b) { Jaccard(n, p, a, b); },
                 +[](int n, int p, X** a, R** b) { SokalMichener(n, p, a, b); },
                 +[](int n, int p, X** a, R** b) { Ochiai(n, p, a, b); },
                 +[](int n, int p, X** a, R** b) { Sorensen(n, p, a, b); },
                 +[](int n, int p, X** a, R** b) { MeanSquareContingency(n, p, a, b); }}) {
    f(4, 4, x.get(), s.get());
    EXPECT_EQ(s[0][1], R(0));
    EXPECT_EQ(s[2][2], R(0));  // all zeros: no presence, margins a + b empty
    EXPECT_EQ(s[3][3], R(0));
  }
  SokalMichener(4, 4, x.get(), s.get());
  EXPECT_EQ(s[2][2], R(0));  // a = 0 of d = 4
  SimpleMatching(4, 4, x.get(), s.get());
  ExpectValue(s[0][1], 2.0 / 3);  // 2 = 2, 0.5 = 0.5, 2 != 3; -999 not compared
  EXPECT_EQ(s[0][0], R(1));
  EXPECT_EQ(s[2][2], R(1));
  EXPECT_EQ(s[3][3], R(0));  // nothing compared
  EXPECT_EQ(s[0][3], R(0));
  EXPECT_EQ(s[3][0], R(kSentinel));
}

TEST(Binary, JointFreqCountsOnlyZerosAndOnes) {
  float x[] = {1, 1, 0, 0, 2, -999, 1};
  float y[] = {1, 0, 1, 0, 1, 1, 0.5f};
  int a = 9, b = 9, c = 9, d = 9;
  JointFreq(7, x, y, &a, &b, &c, &d);
  EXPECT_EQ((std::vector<int>{a, b, c, d}), (std::vector<int>{1, 1, 1, 1}));
  double xd[] = {1, 1, 1, 0, 0, 1}, yd[] = {1, 0, 1, 1, 0, 0};
  JointFreq(6, xd, yd, &a, &b, &c, &d);
  EXPECT_EQ((std::vector<int>{a, b, c, d}), (std::vector<int>{2, 2, 1, 1}));
  JointFreq(0, xd, yd, &a, &b, &c, &d);
  EXPECT_EQ((std::vector<int>{a, b, c, d}), (std::vector<int>{0, 0, 0, 0}));
}

// Beyond 430 variables the margin product of MeanSquareContingency, and
// beyond 46,340 that of Ochiai, no longer fit 32 bits; the values stay exact.
TEST(Binary, ManyVariablesDoNotOverflow) {
  const int p = 200000;  // a = b = c = d = 50,000
  OwnedMatrix<float> x(2, p);
  for (int k = 0; k < p; ++k) {
    x[0][k] = static_cast<float>(k % 2);
    x[1][k] = static_cast<float>((k / 2) % 2);
  }
  auto s = Filled<double>(2, 2, kSentinel);
  Ochiai(2, p, x.get(), s.get());
  EXPECT_DOUBLE_EQ(s[0][1], 0.5);  // 50,000 / sqrt(100,000 * 100,000)
  EXPECT_DOUBLE_EQ(s[0][0], 1.0);
  MeanSquareContingency(2, p, x.get(), s.get());
  EXPECT_DOUBLE_EQ(s[0][1], 0.0);
  for (int k = 0; k < p; ++k) x[1][k] = x[0][k];  // identical: phi^2 = 1
  MeanSquareContingency(2, p, x.get(), s.get());
  EXPECT_DOUBLE_EQ(s[0][1], 1.0);
}

}  // namespace resemblance_binary_test
