// Belonging and neighbourhood measures. Every expected value is worked out by
// hand on the fixture beside it (the fuzzy belonging values are the means of
// the fixture's similarities normalised by row).
#include "groups/belonging.hpp"

#include <array>
#include <cfloat>
#include <cmath>
#include <numeric>
#include <stdexcept>
#include <vector>

#include "fixtures.hpp"
#include "numeric/random.hpp"

namespace groups_belonging_test {

using namespace gtest_groups;

namespace {

template <class S, class U>
struct Forms {
  using ST = S;
  using UT = U;
};
using FuzzyForms = ::testing::Types<Forms<float, float>, Forms<float, double>, Forms<double, double>>;

template <class F>
class Fuzzy : public ::testing::Test {
 protected:
  using S = typename F::ST;
  using U = typename F::UT;
  // Rows of the belonging of 3 objects to 2 groups.
  void Expect(std::initializer_list<double> s, bool isDissim, const int* labels, int g,
              std::initializer_list<std::initializer_list<double>> rows, const int* patterns = nullptr) {
    auto m = FromUpper<S>(3, s);
    for (int i = 0; i < 3; ++i) m[i][i] = isDissim ? S(0) : S(1);
    for (int i = 1; i < 3; ++i)
      for (int j = 0; j < i; ++j) m[i][j] = S(-5);  // the lower half is overwritten
    OwnedMatrix<U> u(3, g);
    EXPECT_TRUE(FuzzyBelonging(3, g, m.get(), labels, u.get(), isDissim, patterns));
    int i = 0;
    for (const auto& row : rows) {
      int k = 0;
      for (double e : row) EXPECT_NEAR(u[i][k++], e, 1e-4) << "row " << i;
      ++i;
    }
    for (int a = 0; a < 3; ++a)
      for (int b = a + 1; b < 3; ++b) EXPECT_EQ(m[b][a], m[a][b]);
  }
};
TYPED_TEST_SUITE(Fuzzy, FuzzyForms);

const int kLabels112[3] = {1, 1, 2};

TYPED_TEST(Fuzzy, MeanSimilarityToEachGroupNormalised) {
  // s12 .5, s13 .2, s23 .4; groups {1,2}, {3}.
  this->Expect({0.5, 0.2, 0.4}, false, kLabels112, 2, {{0.7895, 0.2105}, {0.6522, 0.3478}, {0.2308, 0.7692}});
  this->Expect({0.5, 0.8, 0.6}, true, kLabels112, 2, {{0.7895, 0.2105}, {0.6522, 0.3478}, {0.2308, 0.7692}});
  // Labels are columns in ascending order, whatever their values.
  const int shuffled[3] = {9, 9, -4};
  this->Expect({0.5, 0.2, 0.4}, false, shuffled, 2, {{0.2105, 0.7895}, {0.3478, 0.6522}, {0.7692, 0.2308}});
}

TYPED_TEST(Fuzzy, IdenticalObjectsOfOneGroupCountOnce) {
  // s12 = 1: object 2 is a duplicate of 1; each counts itself only.
  this->Expect({1, 0.2, 0.4}, false, kLabels112, 2, {{0.8333, 0.1667}, {0.7143, 0.2857}, {0.1667, 0.8333}});
  this->Expect({0, 0.8, 0.6}, true, kLabels112, 2, {{0.8333, 0.1667}, {0.7143, 0.2857}, {0.1667, 0.8333}});
  // Within one float ulp of 1 is identical in every form (the double form compares in float).
  this->Expect({1 - 1e-9, 0.2, 0.4}, false, kLabels112, 2, {{0.8333, 0.1667}, {0.7143, 0.2857}, {0.1667, 0.8333}});
  // Objects of different groups are never merged: labels 1 2 2 with s12 = 1.
  const int labels122[3] = {1, 2, 2};
  this->Expect({1, 0.2, 0.4}, false, labels122, 2, {{1 / 1.6, 0.6 / 1.6}, {1 / 1.7, 0.7 / 1.7}, {0.2 / 0.9, 0.7 / 0.9}});
}

TYPED_TEST(Fuzzy, ObjectsThatLackDifferentVariablesNeverCountOnce) {
  // s12 = 1, s13 .2, s23 .4, groups {1,2}, {3}. Objects 1 and 2 of one
  // pattern are one object (rows as in IdenticalObjectsOfOneGroupCountOnce:
  // row 3 reads s13 alone); of different patterns, whatever the labels, both
  // count: row 3 = ((.2 + .4) / 2, 1) / 1.3, rows 1 and 2 (1, s) / (1 + s).
  const std::vector<std::vector<double>> once = {{0.8333, 0.1667}, {0.7143, 0.2857}, {0.1667, 0.8333}};
  const std::vector<std::vector<double>> both = {{1 / 1.2, 0.2 / 1.2}, {1 / 1.4, 0.4 / 1.4}, {0.3 / 1.3, 1 / 1.3}};
  struct Case {
    std::array<int, 3> patterns;
    const std::vector<std::vector<double>>* rows;
  };
  const Case cases[] = {{{5, 5, 7}, &once}, {{0, 0, 0}, &once}, {{5, 7, 5}, &both}, {{-1, 4, 4}, &both}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.patterns[0] << " " << c.patterns[1] << " " << c.patterns[2]);
    const std::vector<std::vector<double>>& r = *c.rows;
    for (bool isDissim : {false, true})
      this->Expect(isDissim ? std::initializer_list<double>{0, 0.8, 0.6} : std::initializer_list<double>{1, 0.2, 0.4},
                   isDissim, kLabels112, 2,
                   {{r[0][0], r[0][1]}, {r[1][0], r[1][1]}, {r[2][0], r[2][1]}}, c.patterns.data());
  }
}

TYPED_TEST(Fuzzy, MissingValuesAddNothingAndZeroRowsStay) {
  // s12 = -999: row 1 has (1 + nothing) / 2 and .2; the count of group 1 stays 2.
  this->Expect({-999, 0.2, 0.4}, false, kLabels112, 2,
               {{0.5 / 0.7, 0.2 / 0.7}, {0.5 / 0.9, 0.4 / 0.9}, {0.3 / 1.3, 1 / 1.3}});
  using S = typename TestFixture::S;
  using U = typename TestFixture::U;
  OwnedMatrix<S> zero(2, 2);
  OwnedMatrix<U> u(2, 2);
  FuzzyBelonging(2, 2, zero.get(), nullptr, u.get(), false);
  EXPECT_EQ(u[0][0], U(0));
  EXPECT_EQ(u[1][1], U(0));
}

TYPED_TEST(Fuzzy, EachObjectItsOwnGroup) {
  using S = typename TestFixture::S;
  using U = typename TestFixture::U;
  auto s = Matrix<S>({{1, 0.5, 0.2}, {-1, 1, 0.4}, {-1, -1, 1}});
  OwnedMatrix<U> u(3, 3);
  FuzzyBelonging(3, 3, s.get(), nullptr, u.get(), false);
  const double rows[3][3] = {{1, 0.5, 0.2}, {0.5, 1, 0.4}, {0.2, 0.4, 1}};
  for (int i = 0; i < 3; ++i) {
    const double sum = rows[i][0] + rows[i][1] + rows[i][2];
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(u[i][k], rows[i][k] / sum, 1e-6);
  }
  EXPECT_THROW(FuzzyBelonging(3, 2, s.get(), nullptr, u.get(), false), std::invalid_argument);
}

TEST(FuzzyOld, GroupNumbersAndComplement) {
  auto s = FromUpper<float>(3, {0.5, 0.2, 0.4});
  for (int i = 0; i < 3; ++i) s[i][i] = 1;
  OwnedMatrix<float> u(3, 2);
  FuzzyBelonging_OLD(3, 2, s.get(), kLabels112, u.get(), false);
  EXPECT_NEAR(u[0][0], 0.7895, 1e-4);
  EXPECT_NEAR(u[2][1], 0.7692, 1e-4);
  FuzzyBelonging_OLD(3, 2, s.get(), kLabels112, u.get(), true);  // 1 - u, rows summing to 1 again
  EXPECT_NEAR(u[0][0], 0.2105, 1e-4);
  EXPECT_NEAR(u[2][1], 0.2308, 1e-4);
  const int outside[3] = {1, 1, 3};
  EXPECT_THROW(FuzzyBelonging_OLD(3, 2, s.get(), outside, u.get(), false), std::invalid_argument);
}

template <class T>
class Neighbourhood : public ::testing::Test {
 protected:
  // d12 1, d13 3, d14 4, d23 5, d24 6, d34 2; groups {1,2}, {3,4}.
  OwnedMatrix<T> d_ = FromUpper<T>(4, {1, 3, 4, 5, 6, 2});
  const int labels_[4] = {1, 1, 2, 2};
  const int all_[4] = {1, 1, 1, 1};
};
TYPED_TEST_SUITE(Neighbourhood, FloatAndDouble);

TYPED_TEST(Neighbourhood, CrispBelongingFollowsAscendingLabels) {
  using T = TypeParam;
  OwnedMatrix<T> u(3, 3);
  CrispBelonging(3, 3, nullptr, u.get());
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(u[i][k], T(i == k));
  const int labels[3] = {5, 2, 5};
  CrispBelonging(3, 3, labels, u.get());  // columns: 2, 5, and an empty third
  EXPECT_EQ(u[0][1], T(1));
  EXPECT_EQ(u[1][0], T(1));
  EXPECT_EQ(u[0][0] + u[0][2] + u[1][1] + u[2][0] + u[2][2], T(0));
  EXPECT_THROW(CrispBelonging(3, 1, labels, u.get()), std::invalid_argument);
}

TYPED_TEST(Neighbourhood, MeanAndNearestDissimilarityBetweenGroups) {
  using T = TypeParam;
  EXPECT_NEAR(AverageDissim(4, this->d_.get(), this->labels_, this->all_), (3 + 4 + 5 + 6) / 4.0, 1e-6);
  const int firstThree[4] = {1, 1, 1, 0};
  EXPECT_NEAR(AverageDissim(4, this->d_.get(), this->labels_, firstThree), 4, 1e-6);
  const int one[4] = {3, 3, 3, 3};
  EXPECT_TRUE(std::isnan(AverageDissim(4, this->d_.get(), one, this->all_)));
  EXPECT_TRUE(std::isnan(AverageDissim(1, this->d_.get(), this->labels_, this->all_)));
  // a = {1,2} to b = {3,4}: 3 and 5; b to a: 3 and 4.
  EXPECT_NEAR(NearNeighDist(4, this->d_.get(), this->labels_, this->all_), 3.75, 1e-6);
  EXPECT_TRUE(std::isnan(NearNeighDist(4, this->d_.get(), one, this->all_)));
  EXPECT_NEAR(AverageResemblance(4, this->d_.get()), 21 / 6.0, 1e-6);
  EXPECT_TRUE(std::isnan(AverageResemblance(1, this->d_.get())));
  (void)T();
}

TYPED_TEST(Neighbourhood, CentroidDistCountsBothOrders) {
  using T = TypeParam;
  const int labels[4] = {2, 1, 2, 1};  // group 1 = {2, 4}, group 2 = {1, 3}
  OwnedMatrix<T> out(3, 3);
  CentroidDist(4, this->d_.get(), labels, 3, out.get());
  EXPECT_NEAR(out[0][1], (1 + 4 + 5 + 2) / 4.0, 1e-6);  // d12, d14, d23, d34
  EXPECT_TRUE(std::isnan(out[0][2]));                   // group 3 is empty
  EXPECT_EQ(out[1][0], T(0));
  EXPECT_THROW(CentroidDist(4, this->d_.get(), labels, 1, out.get()), std::invalid_argument);
}

TYPED_TEST(Neighbourhood, GreedyMatchingFindsTheBetterOrder) {
  using T = TypeParam;
  InitRndNumberGenerator(1);
  // First set A, B; second X, Y: A first gives 1 + 10, B first 1.5 + 2.
  auto d = Matrix<T>({{0, 0, 1, 2}, {0, 0, 1.5, 10}, {0, 0, 0, 0}, {0, 0, 0, 0}});
  int partner[2] = {-1, -1};
  EXPECT_NEAR(NearNeigSSqWhich(2, d.get(), partner), 3.5, 1e-6);
  EXPECT_EQ(partner[0], 1);
  EXPECT_EQ(partner[1], 0);
  EXPECT_NEAR(NearNeigSSq(2, d.get()), 3.5, 1e-6);
  const int ones[4] = {1, 1, 1, 1}, sizes[4] = {1, 2, 3, 4};
  EXPECT_NEAR(NearNeigAvgCentroid(2, d.get(), ones), (2 * 2 + 2 * 1.5) / 2, 1e-6);
  EXPECT_NEAR(NearNeigAvgCentroid(2, d.get(), sizes), (2 * 5 / 4.0 + 1.5 * 5 / 6.0) / 2, 1e-6);
  // One object in each set: a single try.
  auto one = Matrix<T>({{0, 7}, {7, 0}});
  EXPECT_EQ(NearNeigSSq(1, one.get()), T(7));
}

TYPED_TEST(Neighbourhood, GreedyMatchingBeyondTheFloatFactorial) {
  using T = TypeParam;
  InitRndNumberGenerator(3);
  const int n = 36;  // 36! is beyond single precision
  OwnedMatrix<T> d(2 * n, 2 * n);
  for (int i = 0; i < n; ++i)
    for (int q = 0; q < n; ++q) d[i][n + q] = static_cast<T>((i * 7 + q * 13) % 17);
  std::vector<int> partner(n, -1);
  const T best = NearNeigSSqWhich(n, d.get(), partner.data());
  T sum = 0;
  for (int i = 0; i < n; ++i) sum += d[i][n + partner[i]];
  std::vector<int> sorted = partner;
  std::sort(sorted.begin(), sorted.end());
  for (int q = 0; q < n; ++q) EXPECT_EQ(sorted[q], q);
  EXPECT_NEAR(best, sum, 1e-3);
}

TYPED_TEST(Neighbourhood, NearestNeighbourTraitResemblance) {
  using T = TypeParam;
  // Communities: (1, 2, 0), (1, 1, 1), (0, 0, 3) (richness 1, skipped).
  auto W = Matrix<T>({{1, 2, 0}, {1, 1, 1}, {0, 0, 3}});
  auto R = Matrix<T>({{0, 0.5, 0.2}, {0, 0, 0.4}, {0, 0, 0}});  // upper half only
  EXPECT_NEAR(NearNeigAvgTraitResemblance_WithinCommunity(3, 3, W.get(), R.get(), true, true, nullptr),
              (1.0 + 0.8 / 3) / 2, 1e-6);
  EXPECT_EQ(R[2][0], R[0][2]);  // mirrored
  EXPECT_NEAR(NearNeigAvgTraitResemblance_WithinCommunity(3, 3, W.get(), R.get(), false, false, nullptr),
              (0.25 + 1.4 / 3) / 2, 1e-6);
  const int richness[3] = {2, 3, 2};  // a given richness counts the third community (value 0)
  EXPECT_NEAR(NearNeigAvgTraitResemblance_WithinCommunity(3, 3, W.get(), R.get(), true, false, richness),
              (1.0 + 0.8 / 3) / 3, 1e-6);
  // A distance never below the start value adds nothing.
  auto far = Matrix<T>({{0, FLT_MAX}, {FLT_MAX, 0}});
  auto pair = Matrix<T>({{1, 1}});
  EXPECT_EQ(NearNeigAvgTraitResemblance_WithinCommunity(2, 1, pair.get(), far.get(), true, false, nullptr), T(0));
  EXPECT_TRUE(std::isnan(NearNeigAvgTraitResemblance_WithinCommunity(2, 0, pair.get(), far.get(), true, false,
                                                                     nullptr)));
}

TEST(NeighbourhoodMixed, PerCommunityValues) {
  auto W = Matrix<double>({{1, 2, 0}, {1, 1, 1}, {0, 0, 3}});
  auto R = Matrix<float>({{0, 0.5f, 0.2f}, {0.5f, 0, 0.4f}, {0.2f, 0.4f, 0}});
  double per[3] = {-1, -1, -1};
  EXPECT_NEAR(NearNeigAvgTraitRese_WithinEachCommunity(3, 3, per, W.get(), R.get(), true, false, nullptr),
              (1.0 + 0.8 / 3) / 2, 1e-6);
  EXPECT_NEAR(per[0], 1.0, 1e-6);
  EXPECT_NEAR(per[1], 0.8 / 3, 1e-6);
  EXPECT_EQ(per[2], 0);
}

TEST(BetaDivergenceTest, MeanOverTiedNearestNeighbours) {
  auto D1 = FromUpper<double>(3, {1, 1, 2});
  auto D2 = FromUpper<double>(3, {5, 7, 9});
  for (auto* m : {&D1, &D2})
    for (int i = 1; i < 3; ++i)
      for (int j = 0; j < i; ++j) (*m)[i][j] = -1;
  double out[3];
  EXPECT_TRUE(BetaDivergence(3, D1.get(), D2.get(), out));
  EXPECT_DOUBLE_EQ(out[0], 6);  // 2 and 3 both at 1
  EXPECT_DOUBLE_EQ(out[1], 5);
  EXPECT_DOUBLE_EQ(out[2], 7);
  EXPECT_EQ(D2[2][1], 9);  // both matrices mirrored
  BetaDivergence(1, D1.get(), D2.get(), out);
  EXPECT_TRUE(std::isnan(out[0]));
}

}  // namespace

}  // namespace groups_belonging_test
