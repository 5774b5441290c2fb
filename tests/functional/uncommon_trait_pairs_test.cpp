// The joint permutation test when some pairs of communities share no trait
// of T: such a pair has no distance in DT, r(TE) and the partials on T are
// taken over the other pairs (r(XE) inside r(XE.T) too), the pairs are
// decided anew for every arrangement, and with fewer than 3 pairs left the
// statistics on T are not computable.
// Reference values: tests/reference/defined_pairs.py (defined_pairs.out and
// defined_pairs_perms.out, every arrangement of fixture N).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "functional/joint_permutation.hpp"
#include "functional/single_statistic_kernel.hpp"
#include "functional/single_statistic_tests.hpp"
#include "groups/randomization_support.hpp"
#include "joint_fixture.hpp"
#include "numeric/random.hpp"
#include "resemblance/fixtures.hpp"

namespace functional_uncommon_trait_pairs_test {

using namespace rtest;

namespace {

// Fixture N of defined_pairs.py: 6 OTUs, one trait missing for OTUs 2 and
// 5, 5 communities, two types, one variable; `order` lists the communities
// in the order they are given.
JointData FixtureN(int nIter, const int (&order)[5]) {
  JointData d = JointData::Blank(5, 6, 1, 2, 1);
  const double b[6] = {1.0, kMv, 2.5, 4.0, kMv, 3.0};
  const double w[5][6] = {{3, 0, 2, 0, 0, 0}, {0, 2, 0, 1, 0, 1}, {1, 0, 0, 0, 4, 0}, {0, 0, 1, 3, 0, 2},
                          {0, 0, 0, 0, 1, 5}};
  const double e[5] = {0.5, 1.7, 2.2, 3.9, 4.1};
  for (int k = 0; k < 6; ++k) {
    d.B[k][0] = static_cast<float>(b[k]);
    d.U[k][0] = k % 2 == 0 ? 0.7 : 0.3;
    d.U[k][1] = 1 - d.U[k][0];
    for (int l = 0; l < 6; ++l) d.Sb[k][l] = k == l ? 1.0f : 0.2f + 0.1f * static_cast<float>((k + l) % 3);
  }
  for (int i = 0; i < 5; ++i) {
    for (int k = 0; k < 6; ++k) d.W[i][k] = d.Y[i][k] = d.Z[i][k] = w[order[i]][k];
    d.E[i][0] = e[order[i]];
  }
  JointOptions o;
  o.phylogeny = false;
  o.nIter = nIter;
  d.Finish(o);
  return d;
}

constexpr int kGiven[5] = {0, 1, 2, 3, 4};
constexpr int kShuffled[5] = {3, 0, 4, 2, 1};

struct Arrangement {
  double rTE = 0, rXET = 0;
  int pairs = 0;
};

std::map<std::string, Arrangement> Arrangements() {
  std::string path = VELDRA_SOURCE_DIR;
  path += "/tests/reference/defined_pairs_perms.out";
  std::ifstream in(path);
  std::map<std::string, Arrangement> table;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream cells(line);
    std::string key, k;
    for (int j = 0; j < 6; ++j) {
      cells >> k;
      key += (j ? " " : "") + k;
    }
    std::string te, xet;
    Arrangement a;
    cells >> te >> xet >> a.pairs;
    a.rTE = std::stod(te);
    a.rXET = std::stod(xet);
    table[key] = a;
  }
  return table;
}

}  // namespace

// The observed statistics, then both probabilities replayed: the test
// reshuffles its list 1..6 once per iteration with the seeded generator, so
// the same lists drawn again and looked up in the table give the counts.
// Some drawn lists leave a community of the permuted T without a value that
// the observed T has: their r(TE) and r(XE.T) are over the 6 pairs left.
// The order of the communities changes nothing.
TEST(JointTestUncommonPairs, PairsDecidedPerArrangement) {
  const std::map<std::string, Arrangement> table = Arrangements();
  ASSERT_EQ(table.size(), 720u);
  const Arrangement observed = table.at("1 2 3 4 5 6");
  ASSERT_EQ(observed.pairs, 10);
  const int nIter = 300;
  InitRndNumberGenerator(20261215);
  int list[6] = {1, 2, 3, 4, 5, 6};
  int countTE = 1, countXET = 1, fewerPairs = 0;
  for (int k = 1; k < nIter; ++k) {
    RndListSpecified(6, list);
    std::ostringstream key;
    for (int j = 0; j < 6; ++j) key << (j ? " " : "") << list[j];
    const Arrangement& a = table.at(key.str());
    fewerPairs += a.pairs < 10;
    countTE += ReachesObserved(a.rTE, observed.rTE, Tail::kUpper, TieRule::kSingleUlp);
    countXET += ReachesObserved(a.rXET, observed.rXET, Tail::kAbsolute, TieRule::kSingleUlp);
  }
  ASSERT_GT(fewerPairs, 0);  // the fixture reaches the case
  for (const auto* order : {&kGiven, &kShuffled}) {
    JointData d = FixtureN(nIter, *order);
    InitRndNumberGenerator(20261215);
    ASSERT_TRUE(PermTest_FunctionalPhyl_Correl(&d.in()));
    EXPECT_NEAR(d.in().ro[kRoTE], observed.rTE, 1e-10);
    EXPECT_NEAR(d.in().ro[kRoXE_T], observed.rXET, 1e-10);
    EXPECT_EQ(d.in().prob[kRoTE], static_cast<double>(countTE) / nIter);
    EXPECT_EQ(d.in().prob[kRoXE_T], static_cast<double>(countXET) / nIter);
  }
}

// The kept single-statistic test of r(TE) on fixture N (W at unit totals, so
// that T holds the means): the observed value in single precision, the
// probability replayed as above, over the pairs each arrangement defines.
TEST(SingleTestUncommonPairs, RTEReplayedOverTheDefinedPairs) {
  const std::map<std::string, Arrangement> table = Arrangements();
  const Arrangement observed = table.at("1 2 3 4 5 6");
  const int nIter = 300;
  InitRndNumberGenerator(99);
  int list[6] = {1, 2, 3, 4, 5, 6};
  int count = 1;
  for (int k = 1; k < nIter; ++k) {
    RndListSpecified(6, list);
    std::ostringstream key;
    for (int j = 0; j < 6; ++j) key << (j ? " " : "") << list[j];
    const float random = static_cast<float>(table.at(key.str()).rTE);
    count += ReachesObserved(random, static_cast<float>(observed.rTE), Tail::kUpper, TieRule::kSingleUlp);
  }
  JointData d = FixtureN(nIter, kGiven);
  for (int i = 0; i < 5; ++i) {
    double total = 0;
    for (int k = 0; k < 6; ++k) total += d.W[i][k];
    for (int k = 0; k < 6; ++k) d.W[i][k] /= total;
  }
  InitRndNumberGenerator(99);
  EXPECT_EQ(Prob_roTE(nIter, 6, 1, 5, d.B.get(), d.W.get(), d.DE.get(), d.selection.get(), 6, false, nullptr, false),
            static_cast<double>(count) / nIter);
}

// Three communities, one of them without any value of the trait: a single
// pair is left, so every statistic on T is NA (value and probability), while
// those without T are still computed.
TEST(JointTestUncommonPairs, FewerThanThreePairsLeaveTheTStatisticsNA) {
  JointData d = JointData::Blank(3, 4, 1, 2, 1);
  const double b[4] = {kMv, 2.0, 5.0, kMv};
  const double w[3][4] = {{2, 0, 0, 1}, {1, 3, 0, 0}, {0, 1, 4, 2}};
  for (int k = 0; k < 4; ++k) {
    d.B[k][0] = static_cast<float>(b[k]);
    d.U[k][k % 2] = 1;
    for (int l = 0; l < 4; ++l) d.Sb[k][l] = k == l ? 1.0f : 0.3f;
  }
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < 4; ++k) d.W[i][k] = d.Y[i][k] = d.Z[i][k] = w[i][k];
    d.E[i][0] = 1.5 * i * i + 0.25;
  }
  JointOptions o;
  o.phylogeny = false;
  o.nIter = 20;
  d.Finish(o);
  InitRndNumberGenerator(3);
  ASSERT_TRUE(PermTest_FunctionalPhyl_Correl(&d.in()));
  EXPECT_EQ(d.T[0][0], kMv);
  for (int s : {kRoTE, kRoXE_T, kRoXE_TR, kRoTY, kRoTZ, kRoXY_T, kRoXZ_T}) {
    EXPECT_TRUE(std::isnan(d.in().ro[s])) << s;
    EXPECT_TRUE(std::isnan(d.in().prob[s])) << s;
  }
  EXPECT_FALSE(std::isnan(d.in().ro[kRoXE]));
  EXPECT_FALSE(std::isnan(d.in().prob[kRoXE]));
  // The kept single-statistic test of r(TE) cannot be computed either.
  EXPECT_TRUE(std::isnan(
      Prob_roTE(20, 4, 1, 3, d.B.get(), d.W.get(), d.DE.get(), d.selection.get(), 6, false, nullptr, false)));
}

}  // namespace functional_uncommon_trait_pairs_test
