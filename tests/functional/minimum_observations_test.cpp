// Statistics over fewer observations than they need (3 pairs of communities
// under Mantel, 3 communities under RV and Procrustes, plus one for each
// variable partialled out) are NA in the joint test, with no probability;
// at their minimum they have a value. Reference values:
// tests/reference/minimum_observations.py (numpy).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/reference_block.hpp"
#include "functional/joint_permutation.hpp"
#include "joint_fixture.hpp"
#include "numeric/random.hpp"
#include "resemblance/fixtures.hpp"
#include "resemblance/partial_correlation.hpp"

namespace functional_minimum_observations_test {

using namespace rtest;

namespace {

std::map<std::string, double> Reference(const char* name) {
  return test_common::ReferenceBlock("minimum_observations.out", std::string("case ") + name);
}

// `c` communities of one OTU each (W the identity), two traits with the
// values `b` (kMv: none), one variable `e`, OTU k in type k % 2.
JointData OneOtuEach(int c, const double (*b)[2], const double* e, int measure) {
  JointData d = JointData::Blank(c, c, 2, 2, 1);
  for (int k = 0; k < c; ++k) {
    for (int j = 0; j < 2; ++j) d.B[k][j] = static_cast<float>(b[k][j]);
    d.U[k][k % 2] = 1;
    for (int l = 0; l < c; ++l) d.Sb[k][l] = k == l ? 1.0f : 0.2f + 0.1f * static_cast<float>((k + l) % 3);
  }
  for (int i = 0; i < c; ++i) {
    for (int k = 0; k < c; ++k) d.W[i][k] = d.Y[i][k] = d.Z[i][k] = i == k ? 1.0 : 0.0;
    d.E[i][0] = e[i];
  }
  JointOptions o;
  o.phylogeny = false;
  o.measure = measure;
  o.nIter = 9;
  d.Finish(o);
  return d;
}

constexpr double kThreeB[3][2] = {{1, 4}, {2, 7}, {5, 5}};
constexpr double kThreeE[3] = {0.5, 1.7, 3.9};
constexpr double kFourB[4][2] = {{1, kMv}, {2, kMv}, {5, 3}, {kMv, 7}};
constexpr double kFourE[4] = {0.5, 1.7, 3.2, 3.9};

bool NA(const PermTest_FunctionalPhyl_Correl_Input& in, int s) {
  EXPECT_EQ(std::isnan(in.ro[s]), std::isnan(in.prob[s])) << s;  // no probability beside an NA
  return std::isnan(in.ro[s]);
}

}  // namespace

TEST(MinimumObservations, ThreePlusTheVariablesPartialledOut) {
  EXPECT_EQ(MinimumObservations(0), 3);
  EXPECT_EQ(MinimumObservations(1), 4);
  EXPECT_EQ(MinimumObservations(2), 5);
  EXPECT_FALSE(HasMinimumObservations(2, 0));
  EXPECT_TRUE(HasMinimumObservations(3, 0));
  EXPECT_FALSE(HasMinimumObservations(3, 1));
  EXPECT_EQ(CommunityObservations(true, 4, 2), 4);
  EXPECT_EQ(CommunityObservations(false, 4, 2), 4);
  EXPECT_EQ(JointStatisticPartialled(kJXE), 0);
  EXPECT_EQ(JointStatisticPartialled(kJXE_T), 1);
  EXPECT_EQ(JointStatisticPartialled(kJXE_TR), 2);
  EXPECT_EQ(JointStatisticPartialled(kJXE_TP), 2);
}

// 1, 2 and 3 communities under each measure: with 1 or 2 every statistic is
// NA (no longer the two-community agreement, 1 with P = 1 under RV and
// Procrustes); with 3 (3 pairs, or 3 communities) r(TE) and r(XE) have a
// value and the partials r(XE.T) (4 needed) and r(XE.TR) (5) are NA.
TEST(MinimumObservations, JointTestOverOneTwoAndThreeCommunities) {
  const std::map<std::string, double> ref = Reference("three");
  for (int measure : {1, 2, 3}) {
    for (int c : {1, 2, 3}) {
      SCOPED_TRACE(testing::Message() << "measure " << measure << ", " << c << " communities");
      JointData d = OneOtuEach(c, kThreeB, kThreeE, measure);
      InitRndNumberGenerator(7);
      ASSERT_TRUE(PermTest_FunctionalPhyl_Correl(&d.in()));
      const PermTest_FunctionalPhyl_Correl_Input& in = d.in();
      EXPECT_EQ(in.observations, measure == 1 ? c * (c - 1) / 2 : c);
      for (int s : {kRoTE, kRoXE}) EXPECT_EQ(NA(in, s), c < 3) << s << " " << in.ro[s];
      for (int s : {kRoXE_T, kRoXE_TR, kRoXY_T, kRoXZ_T}) EXPECT_TRUE(NA(in, s)) << s << " " << in.ro[s];
      if (measure == 1 && c == 3) {
        EXPECT_NEAR(in.ro[kRoXE], ref.at("rXE"), 1e-7);
        EXPECT_NEAR(in.ro[kRoTE], ref.at("rTE"), 1e-7);
      }
    }
  }
}

// The edge under Mantel: r(XE) over exactly 3 pairs has a value and r(XE.T)
// is NA; with DT defining exactly 4 pairs, r(XE.T) has its value over them
// and r(XE.TR), which partials out two, is NA.
TEST(MinimumObservations, ExactlyThreeAndFourPairs) {
  {
    JointData d = OneOtuEach(3, kThreeB, kThreeE, 1);
    InitRndNumberGenerator(7);
    ASSERT_TRUE(PermTest_FunctionalPhyl_Correl(&d.in()));
    EXPECT_EQ(d.in().observations, 3);
    EXPECT_NEAR(d.in().ro[kRoXE], Reference("three").at("rXE"), 1e-7);
    EXPECT_FALSE(std::isnan(d.in().prob[kRoXE]));
    EXPECT_TRUE(NA(d.in(), kRoXE_T));
  }
  {
    const std::map<std::string, double> ref = Reference("four");
    ASSERT_EQ(ref.at("pairs_T"), 4);
    JointData d = OneOtuEach(4, kFourB, kFourE, 1);
    InitRndNumberGenerator(7);
    ASSERT_TRUE(PermTest_FunctionalPhyl_Correl(&d.in()));
    EXPECT_EQ(d.in().observations, 6);
    EXPECT_EQ(d.in().observationsOfT, 4);
    EXPECT_NEAR(d.in().ro[kRoXE], ref.at("rXE"), 1e-7);
    EXPECT_NEAR(d.in().ro[kRoTE], ref.at("rTE"), 1e-7);
    EXPECT_NEAR(d.in().ro[kRoXE_T], ref.at("rXE.T"), 1e-7);
    EXPECT_FALSE(std::isnan(d.in().prob[kRoXE_T]));
    EXPECT_TRUE(NA(d.in(), kRoXE_TR));
  }
}

// Under RV and Procrustes the statistics on T count the communities with a
// value of T, the others every community: four communities, the fourth's
// OTU without any trait value, leave r(TE) over 3 communities (its
// minimum: a value) and r(XE.T) over 3 where it needs 4 (NA), while r(XE)
// has its 4 communities.
TEST(MinimumObservations, StatisticsOnTCountTheCommunitiesWithT) {
  constexpr double kFourthWithoutT[4][2] = {{1, 4}, {2, 7}, {5, 5}, {kMv, kMv}};
  for (int measure : {2, 3}) {
    SCOPED_TRACE(testing::Message() << "measure " << measure);
    JointData d = OneOtuEach(4, kFourthWithoutT, kFourE, measure);
    InitRndNumberGenerator(7);
    ASSERT_TRUE(PermTest_FunctionalPhyl_Correl(&d.in()));
    const PermTest_FunctionalPhyl_Correl_Input& in = d.in();
    EXPECT_EQ(in.observations, 4);
    EXPECT_EQ(in.observationsOfT, 3);
    EXPECT_FALSE(NA(in, kRoXE)) << in.ro[kRoXE];
    EXPECT_FALSE(NA(in, kRoTE)) << in.ro[kRoTE];
    for (int s : {kRoXE_T, kRoXE_TR, kRoXY_T, kRoXZ_T}) EXPECT_TRUE(NA(in, s)) << s << " " << in.ro[s];
  }
}

}  // namespace functional_minimum_observations_test
