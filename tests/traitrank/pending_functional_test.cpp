// The scaling-up pieces the ranking keeps until the functional analysis
// lands: partial Gower similarities and their weighted average, the
// community resemblance by option, trait averages, ranges and the data
// partition. S values of fixture K: cluster::daisy (traitrank_fixture_k.R).
#include "traitrank/pending_functional.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "base/arrays.hpp"

namespace {

using namespace traitrank_pending;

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
  // RangeStates fills the ranges of the quantitative traits (type 3) over their present values:
  // the first trait runs from 1 to 11, giving 10, and the third from 10 to 18, giving 8, because
  // OTU 2's -999 is skipped.
  RangeStates(3, 5, t.B, t.types.data(), t.ranges.data());
  EXPECT_EQ(t.ranges[0], 10.0f);
  EXPECT_EQ(t.ranges[2], 8.0f);  // over the present values
  // The last argument decides whether two matching absences of a binary trait count as a
  // comparison: the MatchingAbsencesFollowTheOption test below shows 0 leaves the pair at -999 and
  // 1 gives 1.
  PartialGowerArray p(3, t.B, 5, t.types.data(), t.ranges.data(), t.weights.data(), 1);
  OwnedMatrix<float> S(5, 5);
  // A marker in the lower triangle shows that Average writes only the diagonal and the upper
  // triangle.
  S[1][0] = 7;  // the lower triangle is not written
  const int all[] = {0, 1, 2};
  p.Average(all, 3, t.weights.data(), S);
  // OTU 1 (1, 1, 10) against OTU 2 (2, 0, -999): the first trait gives 1 - 1/10 = 0.9, the binary
  // trait gives 0, and the third trait is missing and not counted, so (0.9 + 0) / 2 = 0.45. OTU 1
  // against OTU 3 (4, 1, 14) gives (0.7 + 1 + 0.5) / 3 = 0.733333.
  EXPECT_NEAR(S[0][1], 0.45, 1e-6);
  EXPECT_NEAR(S[0][2], 0.733333, 1e-6);
  EXPECT_EQ(S[0][0], 1.0f);
  EXPECT_EQ(S[1][0], 7.0f);
  // q2 alone: OTU 2 cannot be compared with anyone.
  const int q2[] = {2};
  // Averaging over the third trait alone leaves every pair with OTU 2 at -999, while OTUs 1 and 3
  // give 1 - 4/8 = 0.5.
  p.Average(q2, 1, t.weights.data(), S);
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
  const int types[] = {3, 3};
  float ranges[] = {0, 0};
  // The ranges come out as 2 (from 1 to 3) and 3 (from 2 to 5).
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
  for (const Case& c : cases) {
    // The weights reach both the constructor and Average.
    PartialGowerArray(2, B, 4, types, ranges, c.w, 1).Average(both, 2, c.w, S);
    EXPECT_EQ(S[0][1], 1.0f);
    EXPECT_NEAR(S[0][2], c.s02, 1e-7);
    EXPECT_NEAR(S[0][3], c.s03, 1e-7);
  }
}

TEST(PartialGower, MatchingAbsencesFollowTheOption) {
  OwnedMatrix<float> B(2, 1);
  B[0][0] = 0;
  B[1][0] = 0;
  const int types[] = {1};
  float ranges[] = {0};
  const float w[] = {1};
  const int one[] = {0};
  OwnedMatrix<float> S(2, 2);
  PartialGowerArray(1, B, 2, types, ranges, w, 0).Average(one, 1, w, S);
  EXPECT_EQ(S[0][1], -999.0f);
  PartialGowerArray(1, B, 2, types, ranges, w, 1).Average(one, 1, w, S);
  EXPECT_EQ(S[0][1], 1.0f);
}

TEST(RangeStates, PresentValuesOnlyAndZeroBelowTwo) {
  OwnedMatrix<float> B(4, 3);
  const float b[4][3] = {{1, -999, 2}, {-999, 4, 2}, {5, -999, 9}, {3, -999, 2}};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) B[i][j] = b[i][j];
  const int types[] = {3, 3, 2};
  float ranges[] = {-1, -1, -1};
  RangeStates(3, 4, B, types, ranges);
  // Over the present values 1, 5 and 3 the range is 4. A trait with fewer than two present values
  // gets 0.
  EXPECT_EQ(ranges[0], 4.0f);   // not 1 - (-999)
  EXPECT_EQ(ranges[1], 0.0f);   // one present value
  EXPECT_EQ(ranges[2], -1.0f);  // not quantitative: left as it was
}

TEST(NominalReseNonHier, EachOptionOverThePresentValues) {
  // Rows (0, 0), (3, 4), (1, -999).
  OwnedMatrix<double> X(3, 2), D(3, 3), work(3, 2);
  const double x[3][2] = {{0, 0}, {3, 4}, {1, -999}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 2; ++j) X[i][j] = x[i][j];
  struct Case {
    int opt;
    double d01, d02, d12;
  };
  // For rows (0, 0) and (3, 4), options 6 and 7 give 5 and options 8 and 9 give 3 + 4 = 7. Pairs
  // with row (1, -999) use only the first coordinate, giving 1 and 2.
  const Case cases[] = {{6, 5, 1, 2}, {7, 5, 1, 2}, {8, 7, 1, 2}, {9, 7, 1, 2},
                        // chord: a zero row stays zero (distance 1 to a unit row); (0.6, 0.8) vs (1, -999)
                        {10, 1, 1, 0.4}};
  for (const Case& c : cases) {
    NominalReseNonHier(3, 2, X, D, c.opt, work);
    EXPECT_NEAR(D[0][1], c.d01, 1e-12) << c.opt;
    EXPECT_NEAR(D[0][2], c.d02, 1e-12) << c.opt;
    EXPECT_NEAR(D[1][2], c.d12, 1e-12) << c.opt;
    EXPECT_EQ(D[0][0], 0.0);
  }
  D[0][1] = 42;
  // Options 1 to 5 leave D as it was, so the marker 42 survives.
  for (int opt = 1; opt <= 5; ++opt) NominalReseNonHier(3, 2, X, D, opt, work);
  EXPECT_EQ(D[0][1], 42.0);
}

TEST(CommunityTraitAverages, MissingTermsAreLeftOutWithoutRenormalising) {
  OwnedMatrix<double> W(2, 3), T(2, 2);
  OwnedMatrix<float> B(3, 2);
  const double w[2][3] = {{0.5, 0.25, 0.25}, {0, 0.5, 0.5}};
  const float b[3][2] = {{1, 10}, {2, -999}, {4, 20}};
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j) W[i][j] = w[i][j];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 2; ++j) B[i][j] = b[i][j];
  const int onlySecond[] = {0, 1};
  T[0][0] = 9;
  // onlySecond flags the traits to average: the first is excluded and its column is set to 0,
  // which overwrites the 9. In community 1, the term of OTU 2 (missing) is dropped and the sum is
  // not rescaled: 0.5 * 10 + 0.25 * 20 = 10, not 10 / 0.75. Community 2 gives 0.5 * 20 = 10, not
  // 20.
  CommunityTraitAverages(2, 3, 2, W, B, onlySecond, T);
  EXPECT_EQ(T[0][0], 0.0);
  EXPECT_EQ(T[0][1], 10.0);
  EXPECT_EQ(T[1][1], 10.0);
}

TEST(DataPartitionL, TotalsAndTheTwoAdjustments) {
  const float w[3][2] = {{2, 0}, {4, 3}, {0, 1}};
  const int richness[] = {2, 2};
  struct Case {
    int part;
    float cells[3][2];
    float totals[2];
  };
  // Each column's total over its richness is taken: 6 / 2 = 3 and 4 / 2 = 2. Part 3 puts that
  // share in each OTU with a nonzero cell. Part 2 is what is left after it (2 - 3 = -1, and so
  // on), so each column of part 2 sums to 0, and parts 2 and 3 add up to part 1.
  const Case cases[] = {{1, {{2, 0}, {4, 3}, {0, 1}}, {6, 4}},
                        {3, {{3, 0}, {3, 2}, {0, 2}}, {6, 4}},
                        {2, {{-1, 0}, {1, 1}, {0, -1}}, {0, 0}}};
  for (const Case& c : cases) {
    OwnedMatrix<float> data(3, 2), totals(2, 1);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 2; ++j) data[i][j] = w[i][j];
    DataPartitionL(3, 2, richness, c.part, data, totals);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 2; ++j) EXPECT_EQ(data[i][j], c.cells[i][j]) << c.part << " " << i << j;
    EXPECT_EQ(totals[0][0], c.totals[0]);
    EXPECT_EQ(totals[1][0], c.totals[1]);
  }
}

}  // namespace

namespace {

TEST(TypeTraitMeans, MeansOverPresentValuesOfTheCrispMembers) {
  // Types {1, 2}, {3}, {}: trait values (5, -999), (0, -999).
  OwnedMatrix<float> B(3, 2), avg(3, 2);
  OwnedMatrix<double> C(3, 3);
  const float b[3][2] = {{5, 0}, {-999, -999}, {7, 2}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 2; ++j) B[i][j] = b[i][j];
  // C is indexed OTU by type: OTUs 1 and 2 are in type 1, OTU 3 is in type 2, and type 3 has no
  // member.
  C[0][0] = C[1][0] = C[2][1] = 1;
  int members[3] = {-1, -1, -1};
  // Each type averages only the present values of its members. An empty type gets -999 and a
  // member count of 0.
  TypeTraitMeans(3, 2, 3, B, C, avg, members);
  EXPECT_EQ(avg[0][0], 5.0f);  // not (5 - 999) / 2
  EXPECT_EQ(avg[0][1], 0.0f);  // not -499.5
  EXPECT_EQ(avg[1][0], 7.0f);
  EXPECT_EQ(avg[2][0], -999.0f);
  EXPECT_EQ(members[0], 2);
  EXPECT_EQ(members[1], 1);
  EXPECT_EQ(members[2], 0);
}

}  // namespace
