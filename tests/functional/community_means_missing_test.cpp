// Community-weighted means T with missing and nominal trait values: the
// cell rule, the traits that enter T, T through the joint permutation test
// (observed and permuted) and the statistics when no trait is left.
// Reference values: tests/reference/community_means.py (.out, and
// community_means_perms.out for the r(TE) of every arrangement of fixture J).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "functional/community_traits.hpp"
#include "functional/joint_permutation.hpp"
#include "groups/randomization_support.hpp"
#include "joint_fixture.hpp"
#include "numeric/matrix_algebra.hpp"
#include "numeric/random.hpp"
#include "numeric/centring.hpp"
#include "resemblance/distances.hpp"
#include "resemblance/fixtures.hpp"

namespace functional_community_means_missing_test {

using namespace rtest;

namespace {

// Fixture M of community_means.py: traits h (quantitative), g (nominal), s
// (quantitative); c1: h only from the rare OTU 2; c2: OTU 4 alone, h
// missing; c3: every OTU; c4: OTU 5 with a missing abundance.
const auto kBM = {std::initializer_list<double>{kMv, 1, 2}, {10, 2, 4}, {20, 1, kMv}, {kMv, 3, 6}, {30, 2, kMv}};
const auto kWM = {std::initializer_list<double>{90, 10, 0, 0, 0}, {0, 0, 0, 5, 0}, {1, 1, 1, 1, 1}, {0, 3, 1, 0, kMv}};

}  // namespace

TEST(CommunityMeanTraits, NominalAndUnweightedTraitsStayOut) {
  struct Case {
    std::array<float, 4> weights;
    std::array<int, 4> types;
    std::array<int, 4> flags;
    int count;
    bool nominalLeftOut;
  };
  const Case cases[] = {
      {{1, 1, 1, 1}, {3, 2, 3, 1}, {1, 0, 1, 1}, 3, true},   // a nominal trait beside the others
      {{1, 0, 1, 1}, {3, 2, 3, 4}, {1, 0, 1, 1}, 3, false},  // the nominal trait is not selected
      {{0, 1, 1, 0}, {3, 2, 2, 1}, {0, 0, 0, 0}, 0, true},   // only nominal traits selected
      {{1, 1, 1, 1}, {1, 3, 4, 3}, {1, 1, 1, 1}, 4, false},
  };
  for (const Case& c : cases) {
    int flags[4] = {7, 7, 7, 7};
    EXPECT_EQ(CommunityMeanTraits(4, c.weights.data(), c.types.data(), flags), c.count);
    for (int j = 0; j < 4; ++j) EXPECT_EQ(flags[j], c.flags[j]) << j;
    EXPECT_EQ(NominalTraitsLeftOut(4, c.weights.data(), c.types.data()), c.nominalLeftOut);
  }
}

TEST(CommunityMeanCell, TheRule) {
  EXPECT_EQ(CommunityMeanCell(0.3, 0.5, 2, 2), 0.3);  // nothing left out: the sum stands
  EXPECT_EQ(CommunityMeanCell(0.3, 0.5, 1, 2), 0.6);  // divided by the weight of the OTUs with a value
  EXPECT_EQ(CommunityMeanCell(0, 0, 0, 3), -999.0);   // no OTU with a value
  EXPECT_EQ(CommunityMeanCell(0, 0, 0, 0), 0.0);      // an empty community keeps its 0
}

// The table of fixture M: the rare OTU alone gives the mean (10, not 1), a
// trait missing in every OTU of c2 leaves the cell missing, the nominal g
// gives a column of 0; the columns go to unit length over their present
// cells and DT compares two communities over the traits present in both.
TEST(CommunityWeightedMeans, MissingValuesAndANominalTrait) {
  auto B = Matrix<float>(kBM);
  auto W = Matrix<double>(kWM);
  const float weights[] = {1, 1, 1};
  const int types[] = {3, 2, 3};
  int flags[3];
  ASSERT_EQ(CommunityMeanTraits(3, weights, types, flags), 2);
  const CommunityWeightedMeans means(4, 5, W.get());
  auto T = Filled<double>(4, 3, 42);
  means.Compute(3, B.get(), flags, T.get());
  ExpectMatrix(T.get(), {{10, 0, 2.2}, {kMv, 0, 6}, {20, 0, 4}, {12.5, 0, 4}}, 1e-12);
  NormalizeColsMV(4, 3, T.get(), T.get());
  ExpectMatrix(T.get(),
               {{0.390360029, 0, 0.25777317}, {kMv, 0, 0.703017736}, {0.780720058, 0, 0.468678491},
                {0.487950036, 0, 0.468678491}},
               1e-8);
  auto DT = Filled<double>(4, 4, 0);
  EucliDistMV(4, 3, T.get(), DT.get());
  const double dt[4][4] = {{0, 0.445244566, 0.443691342, 0.232389466},
                           {0, 0, 0.234339245, 0.234339245},
                           {0, 0, 0, 0.292770022},
                           {0, 0, 0, 0}};
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) EXPECT_NEAR(DT[i][j], dt[i][j], 1e-8) << i << "," << j;
}

// Without a missing value the means are the product's sums, bit for bit.
TEST(CommunityWeightedMeans, WithoutMissingValuesTheProductBitForBit) {
  auto B = Matrix<float>({{1.7, 3, 0.1}, {2.9, 1, 4.4}, {0.3, 2, 7.5}, {5.1, 4, 2.2}});
  auto W = Matrix<double>({{3, 1, 0, 2.5}, {0, 7, 1.1, 0}, {0.2, 0.3, 0.4, 0.1}});
  const int flags[] = {1, 0, 1};
  const CommunityWeightedMeans means(3, 4, W.get());
  auto T = Filled<double>(3, 3, 42), P = Filled<double>(3, 3, 42);
  means.Compute(3, B.get(), flags, T.get());
  MatrixProdSelectMV(3, 4, 4, 3, means.UnitSumRows(), B.get(), P.get(), flags);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(T[i][j], P[i][j]) << i << "," << j;
}

namespace {

// Fixture J of community_means.py in a joint-test record: 6 OTUs, 5
// communities, two quantitative traits with -999, one variable.
JointData FixtureJ(int nIter, bool selected) {
  JointData d = JointData::Blank(5, 6, 2, 2, 1);
  const double b[6][2] = {{1.0, 5}, {kMv, 3}, {2.5, kMv}, {4.0, 1}, {kMv, 2}, {3.0, 6}};
  const double w[5][6] = {{3, 1, 0, 0, 2, 0}, {0, 2, 2, 1, 0, 0}, {1, 0, 0, 0, 4, 0}, {0, 0, 1, 3, 0, 2},
                          {2, 0, 0, 0, 1, 5}};
  const double e[5] = {0.5, 1.7, 2.2, 3.9, 4.1};
  for (int k = 0; k < 6; ++k) {
    for (int j = 0; j < 2; ++j) d.B[k][j] = static_cast<float>(b[k][j]);
    d.U[k][k % 2] = 0.7, d.U[k][1 - k % 2] = 0.3;
    for (int l = 0; l < 6; ++l) d.Sb[k][l] = k == l ? 1.0f : 0.2f + 0.1f * static_cast<float>((k + l) % 3);
  }
  for (int i = 0; i < 5; ++i) {
    for (int k = 0; k < 6; ++k) d.W[i][k] = d.Y[i][k] = d.Z[i][k] = w[i][k];
    d.E[i][0] = e[i];
  }
  for (int j = 0; j < 2; ++j) d.selection[j] = selected ? 1 : 0;
  JointOptions o;
  o.phylogeny = false;
  o.nIter = nIter;
  d.Finish(o);
  return d;
}

std::map<std::string, double> ArrangementValues() {
  std::ifstream in(std::string(VELDRA_SOURCE_DIR) + "/tests/reference/community_means_perms.out");
  std::map<std::string, double> values;
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t at = line.rfind(' ');
    values[line.substr(0, at)] = std::stod(line.substr(at + 1));
  }
  return values;
}

}  // namespace

// The observed T and r(TE) with -999 in B, then the probability of r(TE)
// replayed: the test draws its list once per iteration with the seeded
// generator, the OTUs permuted within the groups of the same missing traits,
// so the same lists drawn again, each looked up in the table of every
// arrangement, give the count; each -999 stays where it was observed, the
// values around it moving.
TEST(JointMeansWithMissingValues, ObservedAndProbabilityReplayed) {
  const std::map<std::string, double> table = ArrangementValues();
  ASSERT_EQ(table.size(), 720u);
  const double observed = table.at("1 2 3 4 5 6");
  for (int nIter : {1, 11}) {
    JointData d = FixtureJ(nIter, true);
    InitRndNumberGenerator(20261214);
    ASSERT_TRUE(PermTest_FunctionalPhyl_Correl(&d.in()));
    EXPECT_NEAR(d.in().ro[kRoTE], observed, 1e-10);
    // The record's T: the observed T normalised over its present cells.
    ExpectMatrix(d.T.get(),
                 {{0.187082405, 0.464875311}, {0.561247216, 0.295829743}, {0.187082405, 0.329638857},
                  {0.639198218, 0.380352527}, {0.454342984, 0.665616922}},
                 1e-8);
    if (nIter == 1) continue;
    InitRndNumberGenerator(20261214);
    // The test's list: the OTUs within the groups of the same missing traits
    // (1, 4, 6; 2, 5; 3 alone), from 1..6 every iteration.
    const int groups[6] = {0, 1, 2, 0, 1, 0};
    int list[6];
    int count = 1;
    for (int k = 1; k < nIter; ++k) {
      RndListNestedNew(6, groups, 1, list);
      std::ostringstream key;
      for (int j = 0; j < 6; ++j) key << (j ? " " : "") << list[j];
      const auto at = table.find(key.str());
      ASSERT_NE(at, table.end()) << key.str();
      if (ReachesObserved(at->second, observed, Tail::kUpper, TieRule::kSingleUlp)) ++count;
    }
    EXPECT_EQ(d.in().prob[kRoTE], static_cast<double>(count) / nIter);
  }
  // 200 iterations: the 3! 2! = 12 arrangements each taken once, P = k / 12.
  const int groups[6] = {0, 1, 2, 0, 1, 0};
  int k = 0, arrangements = 0;
  for (const auto& [key, value] : table) {
    std::istringstream in(key);
    bool within = true;
    for (int j = 0, v = 0; j < 6 && in >> v; ++j) within = within && groups[v - 1] == groups[j];
    if (!within) continue;
    ++arrangements;
    k += ReachesObserved(value, observed, Tail::kUpper, TieRule::kSingleUlp);
  }
  ASSERT_EQ(arrangements, 12);
  JointData d = FixtureJ(200, true);
  InitRndNumberGenerator(20261214);
  ASSERT_TRUE(PermTest_FunctionalPhyl_Correl(&d.in()));
  EXPECT_EQ(d.in().prob[kRoTE], k / 12.0);
}

// Only nominal traits: T is not formed, every statistic that needs it is NA
// (value and probability), and r(XE) is still tested.
TEST(JointMeansWithMissingValues, NoTraitLeftLeavesTheTStatisticsNA) {
  JointData d = FixtureJ(50, false);
  InitRndNumberGenerator(7);
  ASSERT_TRUE(PermTest_FunctionalPhyl_Correl(&d.in()));
  for (int s : {kRoTE, kRoXE_T, kRoXE_TR, kRoTY, kRoTZ, kRoXY_T, kRoXZ_T}) {
    EXPECT_TRUE(std::isnan(d.in().ro[s])) << s;
    EXPECT_TRUE(std::isnan(d.in().prob[s])) << s;
  }
  EXPECT_FALSE(std::isnan(d.in().ro[kRoXE]));
  EXPECT_FALSE(std::isnan(d.in().prob[kRoXE]));
  EXPECT_FALSE(std::isnan(d.in().ro[kRoRE]));
}

}  // namespace functional_community_means_missing_test
