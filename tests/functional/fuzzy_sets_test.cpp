// Fuzzy sets of types; reference values by hand and in
// tests/reference/functional_nominal_resemblance.R.
#include "functional/fuzzy_sets.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "resemblance/fixtures.hpp"

namespace functional_fuzzy_sets_test {

using namespace rtest;

namespace {

// s01 = s02 = 0.5, s12 = 0.2.
template <class T>
OwnedMatrix<T> ThreeTypes() {
  // Symmetric similarities of three types with ones on the diagonal, used as S by the adjustment
  // tests.
  return Matrix<T>({{1, 0.5, 0.5}, {0.5, 1, 0.2}, {0.5, 0.2, 1}});
}

template <class T>
class FuzzyTwins : public ::testing::Test {};
// Each TYPED_TEST below runs once for each type in FloatAndDouble, as TypeParam.
TYPED_TEST_SUITE(FuzzyTwins, FloatAndDouble);

}  // namespace

TYPED_TEST(FuzzyTwins, FuzzinessDegreeOfOneMatrix) {
  using T = TypeParam;
  struct Case {
    float f;
    double s, expected;
  };
  // The cases expect s to the power 1/f, so 0.5 at f 0.5 gives 0.25 and 0.25 at f 2 gives 0.5. At
  // f 0 or below they expect crisp cells: 0.999 becomes 0, while 1 and 1.5 become 1.
  const Case cases[] = {
      {0.5f, 0.5, 0.25}, {2, 0.25, 0.5}, {0, 0.999, 0}, {0, 1, 1}, {-1, 1.5, 1},
      {1, 0.3, static_cast<float>(0.3)},  // the cell goes through float even in double
  };
  for (const Case& c : cases) {
    auto S = Filled<T>(2, 2, c.s);
    FuzzinessDegree_i(2, S.get(), c.f);
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j) ExpectValue(S[i][j], c.expected, "f");
  }
  // Exact equality with the float-rounded 0.3 shows that at f 1 the cell passes through float,
  // even when T is double.
  auto S = Filled<T>(1, 1, 0.3);
  FuzzinessDegree_i(1, S.get(), 1);
  EXPECT_EQ(S[0][0], static_cast<T>(0.3f));
}

TYPED_TEST(FuzzyTwins, PairwiseAdjustmentOverTheTypesOfThePair) {
  using T = TypeParam;
  auto S = ThreeTypes<T>();
  struct Case {
    std::initializer_list<std::initializer_list<double>> pair, expected;
  };
  // The first case's row {1,0,0} spreads to 1 and 0.5 over the pair's types 0 and 1. Scaled to its
  // total of 1 over a sum of 1.5, that gives 2/3 and 1/3.
  const Case cases[] = {
      {{{1, 0, 0}, {0, 1, 0}}, {{0.6666666667, 0.3333333333, 0}, {0.3333333333, 0.6666666667, 0}}},
      // no type in common: each row spread over types 0 and 2 only
      {{{1, 0, 0}, {0, 0, 2}}, {{0.6666666667, 0, 0.3333333333}, {0.6666666667, 0, 1.333333333}}},
      {{{0, 0, 0}, {0, 0, 0}}, {{0, 0, 0}, {0, 0, 0}}},  // an empty pair stays empty
      {{{0, -1, 0}, {0, 0, 0}}, {{0, -1, 0}, {0, 0, 0}}},
  };
  // The zero and negative rows expect unchanged cells, and none may become NaN.
  for (const Case& c : cases) {
    auto pair = Matrix<float>(c.pair);
    PairwiseFuzzyAdj(3, pair.get(), S.get());
    ExpectMatrix(pair.get(), c.expected);
    for (int r = 0; r < 2; ++r)
      for (int t = 0; t < 3; ++t) EXPECT_FALSE(std::isnan(pair[r][t]));
  }
  // With the identity for S, no type shares with another, so the pair is unchanged.
  auto identity = Matrix<T>({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  auto pair = Matrix<float>({{1, 2, 0}, {0, 3, 4}});
  PairwiseFuzzyAdj(3, pair.get(), identity.get());
  ExpectMatrix(pair.get(), {{1, 2, 0}, {0, 3, 4}});
}

TEST(FuzzySets, GowerSimilarityOfTheTypesOfEveryLevel) {
  // Two nominal traits of weight 1: types "0101" and "0102" agree on one trait
  // of two (0.5); level 2 has one type.
  std::string a = "0101", b = "0102", c = "01";
  char* level0[] = {a.data(), b.data()};
  char* level1[] = {c.data()};
  char** codes[] = {level0, level1};
  const int rcst[] = {2, 1};
  // Filled with 7, so the expectations show that every cell is overwritten.
  auto S0 = Filled<double>(2, 2, 7), S1 = Filled<double>(1, 1, 7);
  double** S[] = {S0.get(), S1.get()};
  int chtype[] = {2, 2};
  float chrange[] = {0, 0}, weight[] = {1, 1};
  FuzzySets(2, codes, rcst, S, chtype, chrange, weight, 1);
  ExpectMatrix(S0.get(), {{1, 0.5}, {0.5, 1}});
  EXPECT_EQ(S1[0][0], 1.0);
  // f 1 leaves 0.5 alone, and f 0.5 then squares it to 0.25.
  FuzzinessDegree(2, rcst, S, 1);  // f >= 1: nothing
  EXPECT_EQ(S0[0][1], 0.5);
  FuzzinessDegree(2, rcst, S, 0.5f);
  EXPECT_EQ(S0[0][1], 0.25);
  auto M = Matrix<double>({{0.5, 1, 0.2}});
  // At f 0 only cells of 1 stay at 1, and 0.5 and 0.2 drop to 0.
  FuzzinessDegreeAnyMatrix(1, 3, M.get(), 0);
  ExpectMatrix(M.get(), {{0, 1, 0}});
}

TEST(FuzzyAdj, GlobalAdjustmentKeepsEachTotal) {
  auto S = ThreeTypes<double>();
  auto X = Matrix<float>({{1, 0, 0}, {0, 2, 1}, {0, 0, 0}});
  // Row {0,2,1} sums 2·(0.5,1,0.2) + (0.5,0.2,1) = (1.5,2.2,1.4), a total of 5.1. Scaled back to
  // its total of 3, that gives 0.882, 1.294 and 0.824.
  FuzzyAdj_i(3, 3, X.get(), S.get());
  ExpectMatrix(X.get(), {{0.5, 0.25, 0.25}, {0.8823529412, 1.294117647, 0.8235294118}, {0, 0, 0}});
  // S crisp after f = 0 is the identity: the table is unchanged.
  auto crisp = ThreeTypes<double>();
  FuzzinessDegree_i(3, crisp.get(), 0);
  auto Y = Matrix<float>({{1, 2, 3}});
  FuzzyAdj_i(1, 3, Y.get(), crisp.get());
  ExpectMatrix(Y.get(), {{1, 2, 3}});
}

TEST(FuzzyAdj, EveryLevelOrLevelOneOnly) {
  auto S0 = ThreeTypes<double>();
  auto S1 = Matrix<double>({{1, 0.5}, {0.5, 1}});
  double** S[] = {S0.get(), S1.get()};
  const int rcst[] = {3, 2};
  for (bool hierarchical : {true, false}) {
    auto t0 = Matrix<float>({{1, 0, 0}});
    auto t1 = Matrix<float>({{1, 0}});
    float** tables[] = {t0.get(), t1.get()};
    // When hierarchical, level 1's table is also adjusted: {1,0} with S1 becomes 1 and 0.5, or 2/3
    // and 1/3. Otherwise only level 0's table changes.
    FuzzyAdj(2, 1, rcst, tables, S, hierarchical);
    ExpectMatrix(t0.get(), {{0.5, 0.25, 0.25}});
    if (hierarchical) ExpectMatrix(t1.get(), {{0.6666666667, 0.3333333333}});
    else ExpectMatrix(t1.get(), {{1, 0}});
  }
}

TEST(FuzzyAdj, RedistributionOverGroups) {
  // U: type 0 in group 0, type 1 half in each, type 2 in group 1.
  auto U = Matrix<float>({{1, 0}, {0.5, 0.5}, {0, 1}});
  auto X = Matrix<float>({{1, 2, 1}, {0, 0, 0}});
  auto Y = Filled<float>(2, 2, 7);
  // Y holds X times U. Row {1,2,1} gives group 0 1 + 2·0.5 = 2 and group 1 2·0.5 + 1 = 2, and a
  // zero row gives zeros.
  FuzzyAdjAnyMatrix(2, 3, 2, X.get(), Y.get(), U.get());
  ExpectMatrix(Y.get(), {{2, 2}, {0, 0}});
}

}  // namespace functional_fuzzy_sets_test
