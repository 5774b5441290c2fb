// Communalities, state expansion and vector equality. Reference values:
// tests/reference/resemblance4_transform_valence.R (1 - 1 / (diag(C)
// diag(C^-1)) with C = cov, which equals the R^2 of lm); the rest by hand.
#include "resemblance/communality.hpp"

#include <cmath>
#include <limits>

#include "fixtures.hpp"
#include "resemblance/valence.hpp"

namespace resemblance_communality_test {

using namespace rtest;

template <class T>
class CommunalityTwins : public ::testing::Test {};
TYPED_TEST_SUITE(CommunalityTwins, FloatAndDouble);

TYPED_TEST(CommunalityTwins, KeptAndDroppedVariables) {
  using T = TypeParam;
  const double huge = std::numeric_limits<T>::max() / 8;
  const double r1 = 0.9616724739, r2 = 0.9332142857, r3 = 0.9057459677;
  const struct {
    const char* name;
    OwnedMatrix<T> A;
    int nUsed;
    std::initializer_list<double> h;
  } cases[] = {
      {"three variables", Matrix<T>({{2, 4, 3, 5, 7, 6}, {1, 3, 0, 4, 5, 2}, {0, 1, 2, 0, 3, 4}}), 3, {r1, r2, r3}},
      {"uncorrelated", Matrix<T>({{1, -1, 1, -1}, {1, 1, -1, -1}}), 2, {0, 0}},
      // one present observation: no covariance, dropped
      {"single observation",
       Matrix<T>({{2, 4, 3, 5, 7, 6}, {kMv, kMv, 5, kMv, kMv, kMv}, {1, 3, 0, 4, 5, 2}, {0, 1, 2, 0, 3, 4}}),
       3,
       {r1, kMv, r2, r3}},
      // squares beyond the element type: an infinite covariance, dropped
      // rather than given the communality NaN
      {"overflowing variable",
       Matrix<T>({{2, 4, 3, 5, 7, 6}, {1, 3, 0, 4, 5, 2}, {-huge, 0, -huge / 2, -huge, 0, -huge / 4}}),
       2,
       {0.5951020408, 0.5951020408, kMv}},
      {"no variable", OwnedMatrix<T>(), 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = c.A.rows();
    std::vector<T> h(n, 7);
    int nUsed = -1;
    EXPECT_TRUE(Communality(n, c.A.cols(), c.A.get(), h.data(), &nUsed));
    EXPECT_EQ(nUsed, c.nUsed);
    int k = 0;
    for (double e : c.h) {
      EXPECT_FALSE(std::isnan(h[k]));
      EXPECT_NEAR(static_cast<double>(h[k]), e, sizeof(T) == 4 ? 2e-5 : 1e-9) << k;
      ++k;
    }
  }
}

TYPED_TEST(CommunalityTwins, IdenticalVariablesKeepOne) {
  using T = TypeParam;
  auto A = Matrix<T>({{1, 4, 2, 8}, {1, 4, 2, 8}});
  std::vector<T> h(2, 7);
  int nUsed = -1;
  Communality(2, 4, A.get(), h.data(), &nUsed);
  EXPECT_EQ(nUsed, 1);
  EXPECT_EQ(std::min(h[0], h[1]), T(-999));
  EXPECT_EQ(std::max(h[0], h[1]), T(0));
}

TYPED_TEST(CommunalityTwins, BinarizeExpandsEveryListedState) {
  using T = TypeParam;
  const T nan = std::numeric_limits<T>::quiet_NaN();
  // An ordinary variable, then a multistate one with the states 0, 1, 2, a
  // missing value and a value that is no whole number of int range.
  auto X = Matrix<T>({{0.5, 1}, {1.5, 0}, {2.5, 2}, {3.5, kMv}, {4.5, 2.7}});
  X[4][1] = nan;
  bool multistate[] = {false, true};
  std::vector<int> list0(5, -1), list1(5, -1);
  int* states[] = {list0.data(), list1.data()};
  int nStates[2] = {0, 0};
  int nCols = -1;
  auto Y = Filled<T>(5, 4, 9);
  EXPECT_TRUE(Binarize(5, 2, multistate, X.get(), Y.get(), &nCols, states, nStates));
  EXPECT_EQ(nCols, 4);
  EXPECT_EQ(nStates[0], 1);
  EXPECT_EQ(nStates[1], 3);
  EXPECT_EQ(list1[0], 0);
  EXPECT_EQ(list1[1], 1);
  EXPECT_EQ(list1[2], 2);
  ExpectMatrix(Y.get(), {{0.5, 0, 1, 0}, {1.5, 1, 0, 0}, {2.5, 0, 0, 1}, {3.5, kMv, kMv, kMv}, {4.5, kMv, kMv, kMv}});

  // The example of one multistate variable with the states 1, 2, 2, 3.
  auto Z = Matrix<T>({{1}, {2}, {2}, {3}});
  auto W = Filled<T>(4, 3, 9);
  bool one[] = {true};
  Binarize(4, 1, one, Z.get(), W.get(), &nCols, states, nStates);
  EXPECT_EQ(nCols, 3);
  ExpectMatrix(W.get(), {{1, 0, 0}, {0, 1, 0}, {0, 1, 0}, {0, 0, 1}});

  Binarize(4, 0, one, Z.get(), W.get(), &nCols, states, nStates);
  EXPECT_EQ(nCols, 0);
}

// CompareVector and CompareTwoVectors are one test under two names.
TEST(CompareTwoVectors, ElementByElement) {
  const float nan = std::nanf("");
  const struct {
    std::vector<float> a, b;
    bool expected;
  } cases[] = {{{}, {}, true}, {{1, 2, -999}, {1, 2, -999}, true}, {{1, 2}, {1, 2.5f}, false}, {{nan}, {nan}, false}};
  for (const auto& c : cases) {
    auto a = c.a, b = c.b;
    const int n = static_cast<int>(a.size());
    EXPECT_EQ(CompareTwoVectors(n, a.data(), b.data()), c.expected);
    EXPECT_EQ(CompareVector(n, a.data(), b.data()), c.expected ? 1 : 0);
  }
}

}  // namespace resemblance_communality_test
