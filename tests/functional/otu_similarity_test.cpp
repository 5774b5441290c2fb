// OTU similarity from per-trait partial Gower similarities. Reference values:
// fixture F (tests/reference/functional_fixtureF.R, cluster::daisy) and the
// weighted fixture 2 of tests/reference/resemblance_gower.R (.out).
#include "functional/otu_similarity.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "fixture_f.hpp"
#include "session/data_checks.hpp"
#include "resemblance/fixtures.hpp"
#include "resemblance/gower.hpp"

namespace functional_otu_similarity_test {

using namespace rtest;

namespace {

constexpr double kDaisyTol = 1e-6;

// S with a sentinel below the diagonal, to see that nothing is written there.
template <class S>
OwnedMatrix<S> SentinelSquare(int n) {
  return Filled<S>(n, n, 42);
}

template <class S>
void ExpectUpper(S** s, std::initializer_list<std::initializer_list<double>> expected, double tol) {
  int i = 0;
  for (const auto& row : expected) {
    int k = 0;
    for (double e : row) {
      if (k >= i) {
        if (e == kMv) EXPECT_EQ(static_cast<double>(s[i][k]), kMv) << i << "," << k;
        else EXPECT_NEAR(static_cast<double>(s[i][k]), e, tol) << i << "," << k;
      } else {
        EXPECT_EQ(static_cast<double>(s[i][k]), 42.0) << "lower cell written " << i << "," << k;
      }
      ++k;
    }
    ++i;
  }
}

struct Traits {
  std::vector<int> types;
  std::vector<float> ranges;
  std::vector<float> weights;
};

Traits FixtureFTraits(std::vector<float> weights = {1, 1, 1}) {
  return {{1, 2, 3}, {0, 0, 4}, std::move(weights)};
}

}  // namespace

// The partial array of fixture F averaged both ways gives daisy's Gower S;
// the flags of the trait-subset search and the weights of the functional
// analysis agree when all weights are 1.
template <class P>
class PartialAverages : public ::testing::Test {};
using PartialTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(PartialAverages, PartialTypes);

TYPED_TEST(PartialAverages, FixtureFFlagsAverageIsDaisy) {
  auto B = Matrix<float>(fixture_f::kB);
  Traits t = FixtureFTraits();
  PartialSimilarityArray<TypeParam> P(4, 3);
  gower_similarityPartial(3, B.get(), 4, P, t.types.data(), t.ranges.data(), t.weights.data(), 1);
  const int all[] = {1, 1, 1};
  auto S = SentinelSquare<float>(4);
  gower_similarityAverage(3, 4, P, S.get(), all);
  ExpectUpper(S.get(), fixture_f::kS, kDaisyTol);
  EXPECT_EQ(B[3][2], -999.0f);  // B is not changed
}

TEST(PartialAverages, FixtureFWeightedAverageEqualsFlagsAverageWithUnitWeights) {
  auto B = Matrix<float>(fixture_f::kB);
  Traits t = FixtureFTraits();
  PartialSimilarityArray<double> P(4, 3);
  gower_similarityPartial(3, B.get(), 4, P, t.types.data(), t.ranges.data(), t.weights.data(), 1);
  auto weighted = SentinelSquare<float>(4);
  auto flagged = SentinelSquare<double>(4);
  const int all[] = {1, 1, 1};
  gower_similarityAverage(3, 4, P, weighted.get(), t.weights.data());
  gower_similarityAverage(3, 4, P, flagged.get(), all);
  ExpectUpper(weighted.get(), fixture_f::kS, kDaisyTol);
  for (int i = 0; i < 4; ++i) {
    for (int k = i; k < 4; ++k) EXPECT_NEAR(weighted[i][k], flagged[i][k], 1e-7) << i << "," << k;
  }
}

TEST(PartialAverages, WeightZeroLeavesTheTraitOut) {
  auto B = Matrix<float>(fixture_f::kB);
  Traits t = FixtureFTraits({1, 0, 1});
  PartialSimilarityArray<double> P(4, 3);
  gower_similarityPartial(3, B.get(), 4, P, t.types.data(), t.ranges.data(), t.weights.data(), 1);
  for (int i = 0; i < 4; ++i) {
    for (int k = i; k < 4; ++k) EXPECT_EQ(P(i, k, 1), -999.0) << "weight-0 partials";
  }
  auto S = SentinelSquare<float>(4);
  gower_similarityAverage(3, 4, P, S.get(), t.weights.data());
  ExpectUpper(S.get(), fixture_f::kSWithoutN, kDaisyTol);
}

// daisy's weighted Gower index of a fixture with every kind of trait and
// missing values (binary double absences counted).
TEST(PartialAverages, WeightedAverageIsTheWeightedGowerIndex) {
  auto B = Matrix<float>({{1, 1, 2, 1, 10}, {0, 2, 3.5, 2, kMv}, {1, 1, 7, 2, 14},
                          {1, 3, 1, 3, 18}, {0, 2, 4, 3, kMv}, {0, 1, 5.5, 3, 11}});
  int types[] = {1, 2, 3, 4, 3};
  float ranges[] = {0, 0, 0, 0, 0};
  float weights[] = {1, 2, 0.5, 1, 3};
  PartialSimilarityArray<double> P(6, 5);
  gower_similarityPartial(5, B.get(), 6, P, types, ranges, weights, 1);
  auto S = SentinelSquare<float>(6);
  gower_similarityAverage(5, 6, P, S.get(), weights);
  ExpectUpper(S.get(),
              {{1.000000, 0.222222, 0.694444, 0.188889, 0.074074, 0.644444},
               {0.222222, 1.000000, 0.268519, 0.148148, 0.851852, 0.379630},
               {0.694444, 0.268519, 1.000000, 0.383333, 0.138889, 0.616667},
               {0.188889, 0.148148, 0.383333, 1.000000, 0.277778, 0.200000},
               {0.074074, 0.851852, 0.138889, 0.277778, 1.000000, 0.527778},
               {0.644444, 0.379630, 0.616667, 0.200000, 0.527778, 1.000000}},
              kDaisyTol);
  EXPECT_EQ(B[1][3], 2.0f);  // the ordinal column of B keeps its values
}

// The edge cases of the averages, one table: partials of a two-OTU pair, the
// trait weights and the expected weighted and flag averages.
struct EdgeCase {
  const char* what;
  std::vector<double> b0, b1;  // the two OTUs' values of the traits
  std::vector<int> types;
  std::vector<float> weights;
  int doubleAbsence;
  double weighted;  // S[0][1] of the weighted average
  double flagged;   // S[0][1] of the flag average over every trait
};

TEST(PartialAverages, EdgeCases) {
  const EdgeCase cases[] = {
      {"missing in every trait", {kMv, kMv}, {1, 2}, {3, 2}, {1, 1}, 1, kMv, kMv},
      {"binary 0/0 not compared", {0}, {0}, {1}, {1}, 0, kMv, kMv},
      {"binary 0/0 counted", {0}, {0}, {1}, {1}, 1, 1, 1},
      {"binary 0/0 counted with weight 2", {0}, {0}, {1}, {2}, 1, 1, 2},
      {"weight 0 left out", {1, 3}, {1, 4}, {2, 2}, {0, 1}, 1, 0, 0},
      {"negative weight: partial of weight 1, left out of the weighted mean", {1, 3}, {1, 4}, {2, 2}, {-1, 1}, 1, 0,
       0.5},
      {"no trait", {}, {}, {}, {}, 1, kMv, kMv},
  };
  for (const EdgeCase& c : cases) {
    const int p = static_cast<int>(c.types.size());
    OwnedMatrix<float> B(2, p);
    for (int j = 0; j < p; ++j) {
      B[0][j] = static_cast<float>(c.b0[j]);
      B[1][j] = static_cast<float>(c.b1[j]);
    }
    std::vector<int> types = c.types;
    std::vector<float> ranges(p, 0.0f), weights = c.weights;
    std::vector<int> flags(p, 1);
    PartialSimilarityArray<double> P(2, p);
    gower_similarityPartial(p, B.get(), 2, P, types.data(), ranges.data(), weights.data(), c.doubleAbsence);
    auto weighted = SentinelSquare<float>(2);
    auto flagged = SentinelSquare<double>(2);
    gower_similarityAverage(p, 2, P, weighted.get(), weights.data());
    gower_similarityAverage(p, 2, P, flagged.get(), flags.data());
    EXPECT_EQ(weighted[0][0], 1.0f) << c.what;
    EXPECT_NEAR(weighted[0][1], c.weighted, 1e-7) << c.what;
    EXPECT_NEAR(flagged[0][1], c.flagged, 1e-12) << c.what;
    EXPECT_EQ(weighted[1][0], 42.0f) << c.what;
    EXPECT_EQ(flagged[1][0], 42.0) << c.what;
  }
}

// A missing value does not stretch the range of a quantitative trait: with the
// session's ranges refreshed over present values, q = (1, -999, 5, 3) gives
// s(1,3) = 1 - 4/4 = 0 (daisy: 0), not 1 - 4/1004.
TEST(PartialAverages, MissingValueDoesNotEnterTheRange) {
  auto B = Matrix<float>({{1}, {kMv}, {5}, {3}});
  int types[] = {3};
  float ranges[] = {0};
  float weights[] = {1};
  RangeStates(1, 4, B.get(), types, ranges);
  EXPECT_EQ(ranges[0], 4.0f);
  PartialSimilarityArray<double> P(4, 1);
  gower_similarityPartial(1, B.get(), 4, P, types, ranges, weights, 1);
  auto S = SentinelSquare<float>(4);
  gower_similarityAverage(1, 4, P, S.get(), weights);
  EXPECT_NEAR(S[0][2], 0.0, 1e-7);
  EXPECT_NEAR(S[0][3], 0.5, 1e-7);
  EXPECT_EQ(S[0][1], -999.0f);
}

// Every pair of a larger array has its own cells (the triangle is addressed
// through size_t offsets).
TEST(PartialSimilarityArray, EveryPairAndTraitHasItsOwnCell) {
  const int n = 37, p = 3;
  PartialSimilarityArray<double> P(n, p);
  for (int i = 0; i < n; ++i)
    for (int k = i; k < n; ++k)
      for (int j = 0; j < p; ++j) P(i, k, j) = (i * 1000.0 + k) * 10 + j;
  for (int i = 0; i < n; ++i)
    for (int k = i; k < n; ++k)
      for (int j = 0; j < p; ++j) ASSERT_EQ(P(i, k, j), (i * 1000.0 + k) * 10 + j);
  EXPECT_EQ(P.Pair(n - 1, n - 1) + p, P.Pair(0, 0) + static_cast<std::size_t>(n) * (n + 1) / 2 * p);
}

// State codes: two characters per trait read as a decimal number.
TEST(StateCodes, ValuesOfCodes) {
  struct Case {
    const char* code;
    int trait;
    float value;
  };
  const Case cases[] = {{"0512", 0, 5}, {"0512", 1, 12}, {" 5 7", 0, 5}, {" 5 7", 1, 7}, {"5A", 0, 5},
                        {"ab", 0, 0},   {"05", 1, 0},    {"0", 0, 0},    {"-3", 0, -3}, {"", 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(StateCodeValue(c.code, c.trait), c.value) << c.code << " " << c.trait;
}

TEST(StateCodes, OlderMembersAgreeWithTheNumericOnes) {
  char row0[] = "010105", row1[] = "000203", row2[] = "0101 7", row3[] = "0102";
  char* codes[] = {row0, row1, row2, row3};
  auto B = Matrix<float>({{1, 1, 5}, {0, 2, 3}, {1, 1, 7}, {1, 2, 0}});
  int types[] = {1, 2, 3};
  float ranges[] = {0, 0, 0};
  float weights[] = {1, 1, 1};
  PartialSimilarityArray<float> fromCodes(4, 3), fromValues(4, 3);
  gower_similarityPartial_OLD(3, codes, 4, fromCodes, types, ranges, weights, 1);
  gower_similarityPartial(3, B.get(), 4, fromValues, types, ranges, weights, 1);
  for (int i = 0; i < 4; ++i)
    for (int k = i; k < 4; ++k)
      for (int j = 0; j < 3; ++j) EXPECT_EQ(fromCodes(i, k, j), fromValues(i, k, j)) << i << k << j;

  auto whole = Filled<double>(4, 4, 0);
  auto expected = Filled<double>(4, 4, 0);
  gower_similarity(3, codes, 4, whole.get(), types, ranges, weights, 1);
  GowerMVOpt(4, 3, types, B.get(), expected.get(), ranges, weights, 1);
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k) EXPECT_EQ(whole[i][k], expected[i][k]) << i << k;
}

TEST(StateCodes, TraitDataForTheSpeciesTraitUsesCharacterCodes) {
  char row0[] = "ab07", row1[] = "0312";
  char* codes[] = {row0, row1};
  char sp[] = "sp", h[] = "h";
  char* labels[] = {h, sp};
  const int numbers[] = {2, 1};  // trait 0 is labelled "sp", trait 1 "h"
  auto out = Filled<float>(2, 2, 0);
  Copy_hcsm_traitData(2, 2, codes, out.get(), numbers, labels);
  EXPECT_EQ(out[0][0], 9798.0f);  // 'a' 97, 'b' 98
  EXPECT_EQ(out[0][1], 4851.0f);  // '0' 48, '3' 51
  EXPECT_EQ(out[1][0], 7.0f);
  EXPECT_EQ(out[1][1], 12.0f);
}

// A pair that no trait compares (-999) takes the mean of the other pairs,
// summed in double and rounded once to S's type: (0.5 + 0.25 + 0.75 + 0.1)
// / 4 = 0.4 for the two unknown pairs of four OTUs; nothing changes without
// one (the lower triangle is never read nor written); with no pair defined
// each takes the resemblance of an OTU with itself.
template <class S>
class UndefinedPairs : public ::testing::Test {};
using UndefinedPairTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(UndefinedPairs, UndefinedPairTypes);

TYPED_TEST(UndefinedPairs, TakeTheMeanOfTheDefinedPairs) {
  using S = TypeParam;
  struct Case {
    const char* name;
    std::initializer_list<std::initializer_list<double>> upper;  // rows of the upper triangle, diagonal first
    S identical;
    int filled;
    std::initializer_list<std::initializer_list<double>> expected;
  };
  const Case cases[] = {
      {"two of six unknown",
       {{1, 0.5, kMv, 0.25}, {1, 0.75, kMv}, {1, 0.1}, {1}},
       S(1),
       2,
       {{1, 0.5, 0.4, 0.25}, {1, 0.75, 0.4}, {1, 0.1}, {1}}},
      {"none unknown", {{1, 0.5, 0.3, 0.25}, {1, 0.75, 0.2}, {1, 0.1}, {1}}, S(1), 0,
       {{1, 0.5, 0.3, 0.25}, {1, 0.75, 0.2}, {1, 0.1}, {1}}},
      {"no pair defined, similarity", {{1, kMv, kMv}, {1, kMv}, {1}}, S(1), 3, {{1, 1, 1}, {1, 1}, {1}}},
      {"no pair defined, distance", {{0, kMv, kMv}, {0, kMv}, {0}}, S(0), 3, {{0, 0, 0}, {0, 0}, {0}}},
      {"one OTU", {{1}}, S(1), 0, {{1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = static_cast<int>(c.upper.size());
    auto s = SentinelSquare<S>(n);
    int i = 0;
    for (const auto& row : c.upper) {
      int k = i;
      for (double v : row) s[i][k++] = static_cast<S>(v);
      ++i;
    }
    EXPECT_EQ(FillUndefinedPairs(n, s.get(), c.identical), c.filled);
    i = 0;
    for (const auto& row : c.expected) {
      int k = i;
      for (double e : row) {
        EXPECT_EQ(s[i][k], static_cast<S>(e)) << i << "," << k;
        ++k;
      }
      for (int b = 0; b < i; ++b) EXPECT_EQ(s[i][b], S(42)) << "lower cell written " << i << "," << b;
      ++i;
    }
  }
}

// The averages count the pairs they leave at -999: fixture F without b and
// n (q alone) leaves OTU 4, whose q is missing, without a trait in common
// with any other.
TEST(UndefinedPairs, TheAveragesCountThePairsLeftUnknown) {
  auto B = Matrix<float>(fixture_f::kB);
  Traits t = FixtureFTraits();
  PartialSimilarityArray<double> P(4, 3);
  gower_similarityPartial(3, B.get(), 4, P, t.types.data(), t.ranges.data(), t.weights.data(), 1);
  auto S = SentinelSquare<float>(4);
  const float qWeighted[] = {0, 0, 1};
  EXPECT_EQ(gower_similarityAverage(3, 4, P, S.get(), qWeighted), 3);
  const int qOnly[] = {0, 0, 1};
  auto Sd = SentinelSquare<double>(4);
  EXPECT_EQ(gower_similarityAverage(3, 4, P, Sd.get(), qOnly), 3);
  const int all[] = {1, 1, 1};
  EXPECT_EQ(gower_similarityAverage(3, 4, P, Sd.get(), all), 0);
}

}  // namespace functional_otu_similarity_test
