// The rule that decides whether values vary beyond rounding, for a column of
// a configuration and for the pairs of a resemblance matrix, and the fixed
// side of the Mantel correlation that takes it. Reference: the rule itself
// (a range above 1e-12 of the largest absolute value) on values chosen
// around it, and the regular simplex of tests/reference/rounding_spread.py
// (every distance 0.1 sqrt 2 in exact arithmetic).
#include "resemblance/spread.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "fixtures.hpp"
#include "resemblance/distances.hpp"
#include "resemblance/matrix_comparison.hpp"

namespace resemblance_spread_test {

using namespace rtest;

namespace {

// A fixed side's rows as FixRows reads them.
class Rows final : public FixedRows {
 public:
  explicit Rows(double** m) : m_(m) {}
  const double* Row(int a) override { return m_[a]; }

 private:
  double** m_;
};

struct SpreadCase {
  const char* what;
  std::vector<double> values;  // ten values: a column of ten objects, the pairs of five
  bool varies;
};

const double kFive = 5, kUp = std::nextafter(kFive, 10.0), kDown = std::nextafter(kFive, 0.0);
const double kBig = 3e6, kBigUp = kBig * (1 + 4e-13);

const SpreadCase kCases[] = {
    {"equal", {5, 5, 5, 5, 5, 5, 5, 5, 5, 5}, false},
    {"a unit in the last place", {kFive, kUp, kFive, kDown, kFive, kFive, kUp, kFive, kDown, kFive}, false},
    {"4e-13 of a large value", {kBig, kBigUp, kBig, kBig, kBigUp, kBig, kBig, kBig, kBigUp, kBig}, false},
    {"zero", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
    {"present once", {kMv, kMv, 7, kMv, kMv, kMv, kMv, kMv, kMv, kMv}, false},
    {"none present", {kMv, kMv, kMv, kMv, kMv, kMv, kMv, kMv, kMv, kMv}, false},
    {"equal where present", {5, kMv, 5, 5, kMv, 5, 5, kUp, 5, 5}, false},
    {"2e-12 of its value", {5, 5, 5, 5 * (1 + 2e-12), 5, 5, 5, 5, 5, 5}, true},
    {"around zero", {1e-20, -1e-20, 0, 0, 0, 0, 0, 0, 0, 0}, true},
    {"not finite", {5, 5, std::numeric_limits<double>::infinity(), 5, 5, 5, 5, 5, 5, 5}, true},
    {"a real resemblance", {1, 4, 2, 8, 5, 7, 1, 3, 2, 6}, true},
};

// The moving side of the correlations: a resemblance that varies.
OwnedMatrix<double> Moving() {
  OwnedMatrix<double> m(5, 5);
  const double v[] = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3};
  int k = 0;
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) m[i][j] = j > i ? v[k++] : 0;
  return m;
}

}  // namespace

// One table for every form the rule takes: a column, the pairs of a
// triangle (all of them, or those of the objects kept), and the fixed side
// of a Mantel correlation fixed on them in each of its three ways, which
// then correlates with nothing (0, not computable).
TEST(RoundingSpread, OneRuleForAColumnAndForThePairsOfAResemblance) {
  OwnedMatrix<double> moving = Moving();
  for (const SpreadCase& c : kCases) {
    SCOPED_TRACE(c.what);
    OwnedMatrix<double> column(10, 1), pairs(5, 5);
    int k = 0;
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 5; ++j) pairs[i][j] = j > i ? c.values[static_cast<std::size_t>(k++)] : std::nan("");
    for (int i = 0; i < 10; ++i) column[i][0] = c.values[static_cast<std::size_t>(i)];
    EXPECT_EQ(VariesBeyondRounding(10, column.get(), 0), c.varies);
    EXPECT_EQ(HasSpread(10, 1, nullptr, column.get()), c.varies);
    EXPECT_EQ(PairsVaryBeyondRounding(5, pairs.get()), c.varies);

    // A fixed side's deviations from the mean of an infinite value are not
    // numbers: it has no variance to correlate with.
    bool finite = true;
    for (double v : c.values) finite = finite && std::isfinite(v);
    if (!finite) continue;
    MatrixCorrFixedSide fixed(5, pairs.get()), values(5), rows(5);
    values.FixValues(pairs.get());
    Rows given(pairs.get());
    rows.FixRows(&given);
    for (MatrixCorrFixedSide* side : {&fixed, &values, &rows}) {
      EXPECT_EQ(side->FixedHasVariance(), c.varies);
      bool computable = true;
      const double r = side->Corr(moving.get(), &computable);
      if (!c.varies) {
        EXPECT_EQ(r, 0);
        EXPECT_FALSE(computable);
      }
    }
    FixedCommunityCorr community;
    community.Fix(5, pairs.get());
    EXPECT_EQ(community.FixedHasVariance(), c.varies);
  }
}

// The pairs of the objects kept alone: a triangle that varies only at the
// pairs of an object left out does not vary.
TEST(RoundingSpread, PairsOfTheObjectsKept) {
  OwnedMatrix<double> d(4, 4);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) d[i][j] = j > i ? (j == 3 ? 9.0 : 2.0) : 0.0;
  const auto rowOf = [&d](int i) { return d[i]; };
  EXPECT_TRUE(PairsVaryBeyondRounding(4, d.get()));
  EXPECT_FALSE(PairsVaryBeyondRounding(4, rowOf, [](int c) { return c != 3; }));
  EXPECT_TRUE(PairsVaryBeyondRounding(4, rowOf, [](int c) { return c != 0; }));
}

// The Euclidean distances between the corners of a regular simplex (row i =
// a + 0.1 e_i, six variables), each 0.1 sqrt 2 in exact arithmetic, differ in
// their last bits: they do not vary beyond rounding, shifted by a constant
// too, and a fixed side on them correlates with nothing. The same distances
// with one corner moved by 1e-6 vary.
TEST(RoundingSpread, TheCornersOfARegularSimplexAreEquallyFarApart) {
  const double a[] = {1.3, 2.7, 5.1, 11.9, 0.37, 7.7};
  OwnedMatrix<double> moving(6, 6);
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) moving[i][j] = (i + 1) * (j + 2) % 7;
  for (double shift : {0.0, 10.0}) {
    for (double moved : {0.0, 1e-6}) {
      SCOPED_TRACE(testing::Message() << "shift " << shift << ", moved " << moved);
      OwnedMatrix<double> E(6, 6), D(6, 6);
      for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) E[i][j] = a[j] + shift + (i == j ? 0.1 : 0.0) + (i == 0 && j == 1 ? moved : 0.0);
      EucliDistMV(6, 6, E.get(), D.get());
      // The distances are not all equal (the rule, not equality, decides)
      // and lie within 1e-12 of 0.1 sqrt 2 unless a corner moved.
      bool differ = false;
      for (int i = 0; i < 6; ++i)
        for (int j = i + 1; j < 6; ++j) {
          differ = differ || D[i][j] != D[0][1];
          if (moved == 0) {
            EXPECT_NEAR(D[i][j], 0.1 * std::sqrt(2.0), 1e-12);
          }
        }
      ASSERT_TRUE(differ);
      const bool varies = moved != 0;
      EXPECT_EQ(PairsVaryBeyondRounding(6, D.get()), varies);
      MatrixCorrFixedSide side(6, D.get());
      EXPECT_EQ(side.FixedHasVariance(), varies);
      bool computable = false;
      const double r = side.Corr(moving.get(), &computable);
      EXPECT_EQ(computable, varies);
      if (!varies) {
        EXPECT_EQ(r, 0);
      }
    }
  }
}

// A side judged over the pairs a statistic reads (those of the communities
// with a value of T, where DT defines them): a value that differs only at an
// object in no pair taken, or only across a pair not taken, is no spread;
// rounding of 0.5 (1/12 + 4/12 + 1/12 in double) neither; over every pair
// the rule is the column's. Five objects; the pairs taken are named by a
// mask of the ten (i < k) in order (0,1) (0,2) (0,3) (0,4) (1,2) ...
TEST(RoundingSpread, OverThePairsTakenTheSideVariesOnlyWhereTheyShowIt) {
  const double half = 1.0 / 12 + 4.0 / 12 + 1.0 / 12;
  ASSERT_NE(half, 0.5);
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    double values[5];
    const char* pairs;  // '1' for a pair taken
    bool varies;
  };
  const Case cases[] = {
      {"varies at an object in no pair", {5, 5, 5, 5, 9}, "1110110100", false},
      {"the same, every pair", {5, 5, 5, 5, 9}, "1111111111", true},
      {"varies across pairs not taken", {5, 9, 5, 9, 5}, "0101010010", false},
      {"the same, a pair across", {5, 9, 5, 9, 5}, "1101010010", true},
      {"rounding of a half", {0.5, half, 0.5, half, 1.0}, "1110110100", false},
      {"the same, every pair", {0.5, half, 0.5, half, 1.0}, "1111111111", true},
      {"a missing value in the pair that differs", {5, kMv, 5, 7, 5}, "1100001000", false},
      {"the same, a present pair that differs", {5, kMv, 5, 7, 5}, "1100001001", true},
      {"not finite in a pair", {5, 5, inf, 5, 5}, "0100000000", true},
      {"no pair", {1, 2, 3, 4, 5}, "0000000000", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OwnedMatrix<double> column(5, 2);
    bool taken[5][5] = {};
    for (int i = 0, p = 0; i < 5; ++i)
      for (int k = i + 1; k < 5; ++k) taken[i][k] = c.pairs[p++] == '1';
    for (int i = 0; i < 5; ++i) column[i][0] = 1, column[i][1] = c.values[i];
    std::vector<char> paired;
    auto keep = [&taken](int i, int k) { return taken[i][k]; };
    EXPECT_EQ(HasSpreadOverPairs(5, 2, nullptr, column.get(), keep, paired), c.varies);
    const int second[] = {0, 1};
    EXPECT_EQ(HasSpreadOverPairs(5, 2, second, column.get(), keep, paired), c.varies);
    const int first[] = {1, 0};
    EXPECT_FALSE(HasSpreadOverPairs(5, 2, first, column.get(), keep, paired));
    if (std::string(c.pairs) == "1111111111") {
      EXPECT_EQ(HasSpread(5, 2, nullptr, column.get()), c.varies);
    }
  }
}

}  // namespace resemblance_spread_test
