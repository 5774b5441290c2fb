// Varnost-Chodorowski similarity and Cleanup. Reference values by hand: the
// pair score 2(k + 1 - d) / (2k + 2 + dk), averaged over the counted
// variables with their weights.
#include "resemblance/varnost.hpp"

#include <vector>

#include "fixtures.hpp"

namespace resemblance_varnost_test {

using namespace rtest;

namespace {
constexpr double kSentinel = 42;
using Rows = std::initializer_list<std::initializer_list<double>>;
// A-B: 0.4 (2 vs 3, k = 1), divisor only (0 vs 4), 1 (5 vs 5), -999 left
// out, divisor only (1 vs 0). A-C: 2+0, 5-1 (negative product) and 1+0 count
// in the divisor only; 0+0 is left out. C-D: nothing counted.
const Rows kX = {{2, 0, 5, kMv, 1}, {3, 4, 5, 1, 0}, {0, 0, -1, kMv, 0}, {0, 0, 0, 0, 0}};
}  // namespace

template <class P>
class VarnostTwins : public ::testing::Test {};
TYPED_TEST_SUITE(VarnostTwins, MixedPrecisions);

TYPED_TEST(VarnostTwins, HandValues) {
  using X = typename TypeParam::XT;
  using S = typename TypeParam::RT;
  auto x = Matrix<X>(kX);
  auto s = Filled<S>(4, 4, kSentinel);
  VarnostChodorowski(4, 5, x.get(), s.get(), nullptr, X(1));
  const double ab = static_cast<float>(1.4 / 4);  // rounded to float in every member
  EXPECT_EQ(static_cast<double>(s[0][1]), ab);
  EXPECT_EQ(s[1][0], s[0][1]);
  EXPECT_EQ(s[0][2], S(0));
  EXPECT_EQ(s[2][3], S(kSentinel));  // nothing counted: the upper cell is kept...
  EXPECT_EQ(s[3][2], S(kSentinel));  // ...and copied into the lower one
  for (int i = 0; i < 4; ++i) EXPECT_EQ(s[i][i], S(1));

  // Weights: a weight that is not > 0 leaves its variable out.
  std::vector<X> w = {1, 2, 0.5, 1, -1};
  VarnostChodorowski(4, 5, x.get(), s.get(), w.data(), X(1));
  EXPECT_EQ(static_cast<double>(s[0][1]), static_cast<double>(static_cast<float>(0.9 / 3.5)));

  // k = 0: only equal non-zero values score; d = k gives 2 / (k^2 + 2k + 2).
  auto y = Matrix<X>({{5, 2, 1}, {5, 3, 3}});
  auto t = Filled<S>(2, 2, kSentinel);
  VarnostChodorowski(2, 3, y.get(), t.get(), nullptr, X(0));
  EXPECT_EQ(static_cast<double>(t[0][1]), static_cast<double>(static_cast<float>(1.0 / 3)));
  VarnostChodorowski(2, 3, y.get(), t.get(), nullptr, X(2));
  // 5-5: 1; 2-3: 2(3 - 1)/(6 + 2) = 0.5; 1-3: d = k: 2/10 = 0.2.
  EXPECT_EQ(static_cast<double>(t[0][1]), static_cast<double>(static_cast<float>(1.7 / 3)));
  // p = 0: every pair keeps its value.
  auto u = Filled<S>(2, 2, 7);
  VarnostChodorowski(2, 0, y.get(), u.get(), nullptr, X(1));
  EXPECT_EQ(u[0][1], S(7));
  EXPECT_EQ(u[1][0], S(7));
  EXPECT_EQ(u[0][0], S(1));
}

TEST(Varnost, ToleranceInGeneralAndPerVariable) {
  for (double k : {0.5, 1.0, 3.0, 10.0}) {
    auto x = Matrix<double>({{1}, {1 + k}});
    auto s = Filled<double>(2, 2, kSentinel);
    VarnostChodorowski(2, 1, x.get(), s.get(), nullptr, k);
    EXPECT_NEAR(s[0][1], 2 / (k * k + 2 * k + 2), 1e-7) << k;
  }
  auto x = Matrix<float>(kX);
  auto s = Filled<float>(4, 4, kSentinel);
  std::vector<float> k = {2, 1, 0, 1, 1};  // 2 vs 3 at k = 2: 2(3 - 1)/(6 + 2) = 0.5; 5 vs 5: 1
  VarnostChodorowski(4, 5, x.get(), s.get(), nullptr, k.data());
  EXPECT_FLOAT_EQ(s[0][1], 1.5f / 4);
  EXPECT_EQ(s[1][0], s[0][1]);
}

TEST(Varnost, CleanupSetsDiagonalAndClearsLowerTriangle) {
  auto s = Matrix<double>({{5, 6, 7}, {8, 9, 10}, {11, 12, 13}});
  Cleanup(3, s.get());
  ExpectMatrix(s.get(), {{1, 6, 7}, {0, 1, 10}, {0, 0, 1}});
  auto one = Matrix<float>({{5}});
  Cleanup(1, one.get());
  EXPECT_EQ(one[0][0], 1.0f);
}

}  // namespace resemblance_varnost_test
