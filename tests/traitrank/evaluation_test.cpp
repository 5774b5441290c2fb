// The OTU similarity of a trait subset from the partial Gower similarities,
// weighted by the traits' weights, and the two-community rule of the matrix
// correlation. S values of fixture K: cluster::daisy (traitrank_fixture_k.R).
#include "traitrank/evaluation.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "base/arrays.hpp"
#include "functional/otu_similarity.hpp"
#include "session/data_checks.hpp"

namespace traitrank_evaluation_test {

namespace {

// S of the listed traits from the partials of B.
void Similarity(float** B, int nOTU, int nTraits, int* types, float* ranges, float* weights, int doubleAbsence,
                const int* traits, int count, float** S) {
  PartialSimilarityArray<float> P(nOTU, nTraits);
  gower_similarityPartial(nTraits, B, nOTU, P, types, ranges, weights, doubleAbsence);
  SubsetGowerSimilarity(P, traits, count, weights, S);
}

struct Traits {
  OwnedMatrix<float> B;
  std::vector<int> types;
  std::vector<float> ranges, weights;
};

Traits FixtureKTraits() {
  Traits t{OwnedMatrix<float>(5, 3), {3, 1, 3}, {0, 0, 0}, {1, 1, 1}};
  const float b[5][3] = {{1, 1, 10}, {2, 0, -999}, {4, 1, 14}, {7, 1, 18}, {11, 0, 11}};
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 3; ++j) t.B[i][j] = b[i][j];
  return t;
}

TEST(PartialGower, AverageOfTheSelectedTraitsMatchesGower) {
  Traits t = FixtureKTraits();
  RangeStates(3, 5, t.B, t.types.data(), t.ranges.data());
  EXPECT_EQ(t.ranges[0], 10.0f);
  EXPECT_EQ(t.ranges[2], 8.0f);  // over the present values
  PartialSimilarityArray<float> p(5, 3);
  gower_similarityPartial(3, t.B, 5, p, t.types.data(), t.ranges.data(), t.weights.data(), 1);
  OwnedMatrix<float> S(5, 5);
  S[1][0] = 7;  // the lower triangle is not written
  const int all[] = {0, 1, 2};
  SubsetGowerSimilarity(p, all, 3, t.weights.data(), S);
  EXPECT_NEAR(S[0][1], 0.45, 1e-6);
  EXPECT_NEAR(S[0][2], 0.733333, 1e-6);
  EXPECT_EQ(S[0][0], 1.0f);
  EXPECT_EQ(S[1][0], 7.0f);
  // q2 alone: OTU 2 cannot be compared with anyone.
  const int q2[] = {2};
  SubsetGowerSimilarity(p, q2, 1, t.weights.data(), S);
  EXPECT_EQ(S[0][1], -999.0f);
  EXPECT_EQ(S[1][4], -999.0f);
  EXPECT_NEAR(S[0][2], 0.5, 1e-6);
  EXPECT_EQ(t.B[1][2], -999.0f);  // B is not changed
}

TEST(PartialGower, WeightedAverageDividesByTheWeightsOfTheTraitsCounted) {
  // OTUs (1, 2), (1, 2), (2, 5), (3, 2); ranges 2 and 3.
  OwnedMatrix<float> B(4, 2);
  const float b[4][2] = {{1, 2}, {1, 2}, {2, 5}, {3, 2}};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 2; ++j) B[i][j] = b[i][j];
  int types[] = {3, 3};
  float ranges[] = {0, 0};
  RangeStates(2, 4, B, types, ranges);
  const int both[] = {0, 1};
  OwnedMatrix<float> S(4, 4);
  struct Case {
    float w[2];
    double s01, s02, s03;
  };
  // Identical OTUs keep 1 whatever the weights (a division by the number of
  // traits would give their mean weight); (w1 s1 + w2 s2) / (w1 + w2).
  const Case cases[] = {{{1, 1}, 1, 0.25, 0.5}, {{0.5f, 0.5f}, 1, 0.25, 0.5}, {{0.25f, 1}, 1, 0.1, 0.8}};
  for (Case c : cases) {
    Similarity(B, 4, 2, types, ranges, c.w, 1, both, 2, S);
    EXPECT_EQ(S[0][1], 1.0f);
    EXPECT_NEAR(S[0][2], c.s02, 1e-7);
    EXPECT_NEAR(S[0][3], c.s03, 1e-7);
  }
}

TEST(PartialGower, MatchingAbsencesFollowTheOption) {
  OwnedMatrix<float> B(2, 1);
  B[0][0] = 0;
  B[1][0] = 0;
  int types[] = {1};
  float ranges[] = {0};
  float w[] = {1};
  const int one[] = {0};
  OwnedMatrix<float> S(2, 2);
  Similarity(B, 2, 1, types, ranges, w, 0, one, 1, S);
  EXPECT_EQ(S[0][1], -999.0f);
  Similarity(B, 2, 1, types, ranges, w, 1, one, 1, S);
  EXPECT_EQ(S[0][1], 1.0f);
}

}  // namespace


namespace {

TEST(PartialGower, UnitWeightsGiveTheFlagAverageOfTheFunctionalAnalysis) {
  Traits t = FixtureKTraits();
  RangeStates(3, 5, t.B, t.types.data(), t.ranges.data());
  PartialSimilarityArray<float> p(5, 3);
  gower_similarityPartial(3, t.B, 5, p, t.types.data(), t.ranges.data(), t.weights.data(), 1);
  const int subsets[][3] = {{0, 0, 0}, {1, 0, 0}, {0, 2, 0}, {0, 1, 2}};
  const int sizes[] = {1, 1, 2, 3};
  for (int s = 0; s < 4; ++s) {
    int flags[3] = {0, 0, 0};
    for (int c = 0; c < sizes[s]; ++c) flags[subsets[s][c]] = 1;
    OwnedMatrix<float> byIndex(5, 5), byFlags(5, 5);
    SubsetGowerSimilarity(p, subsets[s], sizes[s], t.weights.data(), byIndex);
    gower_similarityAverage(3, 5, p, byFlags.get(), flags);
    for (int i = 0; i < 5; ++i)
      for (int k = i; k < 5; ++k) EXPECT_EQ(byIndex[i][k], byFlags[i][k]) << s << ": " << i << "," << k;
  }
}

TEST(TwoCommunities, TheSinglePairRule) {
  struct Case {
    double a, b, r;
  };
  const Case cases[] = {{2, 1, 0.5}, {1, 2, 0.5}, {0, 0, 1}, {3, 3, 1}, {0, 2, 0}, {-999, 1, 0}, {1, -999, 0}};
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(TwoCommunityAgreement(c.a, c.b, MissingPairRule::kNoAgreement), c.r) << c.a << " " << c.b;
  OwnedMatrix<float> A(2, 2);
  OwnedMatrix<double> B(2, 2);
  A[0][1] = 4;
  B[0][1] = 1;
  EXPECT_DOUBLE_EQ(CommunityCorr(2, A, B), 0.25);
  EXPECT_DOUBLE_EQ(CommunityCorr(1, A, B), 0.0);
  FixedCommunityCorr fixed;
  fixed.Fix(2, A);
  EXPECT_DOUBLE_EQ(fixed.Corr(B), 0.25);
}

}  // namespace

}  // namespace traitrank_evaluation_test
