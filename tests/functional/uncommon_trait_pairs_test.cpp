// The joint permutation test and the kept single-statistic tests when some
// pairs of communities share no trait of T: such a pair has no distance in
// DT, r(TE) and the partials on T are taken over the other pairs (r(XE),
// r(EC), r(PE) ... inside them too), the pairs are decided anew for every
// arrangement, and with fewer than 3 pairs left the statistics on T are not
// computable.
// Reference values: tests/reference/defined_pairs.py (defined_pairs.out,
// defined_pairs_perms.out and defined_pairs_partials_perms.out, every
// arrangement of fixture N).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/reference_block.hpp"
#include "common/temp_folder.hpp"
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

// The lines "list values..." of tests/reference/`file` (every arrangement
// of fixture N's six OTUs), the values by list.
std::map<std::string, std::vector<double>> ArrangementTable(const std::string& file) {
  std::istringstream in(test_common::ReadWholeFile(std::string(VELDRA_SOURCE_DIR) + "/tests/reference/" + file));
  std::map<std::string, std::vector<double>> table;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream cells(line);
    std::string key, k;
    for (int j = 0; j < 6; ++j) {
      cells >> k;
      key += (j ? " " : "") + k;
    }
    std::vector<double> values;
    for (std::string v; cells >> v;) values.push_back(std::stod(v));
    table[key] = values;
  }
  return table;
}

std::map<std::string, Arrangement> Arrangements() {
  std::map<std::string, Arrangement> table;
  for (const auto& [key, v] : ArrangementTable("defined_pairs_perms.out"))
    table[key] = Arrangement{v.at(0), v.at(1), static_cast<int>(v.at(2))};
  return table;
}

// Fixture N's groups of the same missing trait: OTUs 1, 3, 4, 6 have it,
// 2 and 5 lack it.
constexpr int kPatternGroups[6] = {0, 1, 0, 0, 1, 0};

// The count of the seeded lists (the observed arrangement included) whose
// column `column` reaches the observed one, in single precision or not: the
// kept tests that read no trait reshuffle their list 1..6 in place once per
// iteration; those that permute B (`withinPatterns`) draw it within
// kPatternGroups.
int ReplayedCount(const std::map<std::string, std::vector<double>>& table, std::size_t column, int nIter,
                  unsigned seed, bool single, Tail tail, bool withinPatterns = false) {
  const double observed = table.at("1 2 3 4 5 6")[column];
  InitRndNumberGenerator(seed);
  int list[6] = {1, 2, 3, 4, 5, 6};
  int count = 1;
  for (int k = 1; k < nIter; ++k) {
    if (withinPatterns) RndListNestedNew(6, kPatternGroups, 1, list);
    else RndListSpecified(6, list);
    std::ostringstream key;
    for (int j = 0; j < 6; ++j) key << (j ? " " : "") << list[j];
    const double random = table.at(key.str())[column];
    count += single ? ReachesObserved(static_cast<float>(random), static_cast<float>(observed), tail,
                                      TieRule::kSingleUlp)
                    : ReachesObserved(random, observed, tail, TieRule::kSingleUlp);
  }
  return count;
}

// Whether the list "a b c d e f" keeps every OTU within its group of
// kPatternGroups.
bool WithinPatternGroups(const std::string& key) {
  std::istringstream in(key);
  bool within = true;
  for (int j = 0, v = 0; j < 6 && in >> v; ++j) within = within && kPatternGroups[v - 1] == kPatternGroups[j];
  return within;
}

// The count of the 48 arrangements within kPatternGroups (the identity
// among them) whose column `column` reaches the observed one.
int ExactRestrictedCount(const std::map<std::string, std::vector<double>>& table, std::size_t column, bool single,
                         Tail tail, bool restricted = true) {
  const double observed = table.at("1 2 3 4 5 6")[column];
  int count = 0;
  for (const auto& [key, values] : table) {
    if (restricted && !WithinPatternGroups(key)) continue;
    const double random = values[column];
    count += single ? ReachesObserved(static_cast<float>(random), static_cast<float>(observed), tail,
                                      TieRule::kSingleUlp)
                    : ReachesObserved(random, observed, tail, TieRule::kSingleUlp);
  }
  return count;
}

}  // namespace

// The observed statistics, then both probabilities replayed: the test
// permutes the OTUs within the groups of the same missing trait (1, 3, 4, 6
// and 2, 5) once per iteration with the seeded generator, so the same lists
// drawn again and looked up in the table give the counts. Every such list
// keeps the cells of the observed T (an OTU without the trait takes the row
// of another without it): r(TE) and r(XE.T) are over the observed 10 pairs in
// every arrangement, where permutations of all six OTUs would lose some. The
// order of the communities changes nothing. With iterations at least the 48
// restricted arrangements, each is taken once: P = k / 48 over the table's.
TEST(JointTestUncommonPairs, PairsDecidedPerArrangement) {
  const std::map<std::string, Arrangement> table = Arrangements();
  ASSERT_EQ(table.size(), 720u);
  const Arrangement observed = table.at("1 2 3 4 5 6");
  ASSERT_EQ(observed.pairs, 10);
  int exactTE = 0, exactXET = 0, restricted = 0;
  for (const auto& [key, a] : table) {
    if (!WithinPatternGroups(key)) continue;
    ++restricted;
    exactTE += ReachesObserved(a.rTE, observed.rTE, Tail::kUpper, TieRule::kSingleUlp);
    exactXET += ReachesObserved(a.rXET, observed.rXET, Tail::kAbsolute, TieRule::kSingleUlp);
  }
  ASSERT_EQ(restricted, 48);
  for (int seed : {20261215, 3}) {
    JointData d = FixtureN(300, kGiven);
    InitRndNumberGenerator(seed);
    ASSERT_TRUE(PermTest_FunctionalPhyl_Correl(&d.in()));
    EXPECT_EQ(d.in().prob[kRoTE], exactTE / 48.0);
    EXPECT_EQ(d.in().prob[kRoXE_T], exactXET / 48.0);
  }
  const int nIter = 40;
  InitRndNumberGenerator(20261215);
  int list[6] = {1, 2, 3, 4, 5, 6};
  int countTE = 1, countXET = 1, fewerPairs = 0;
  for (int k = 1; k < nIter; ++k) {
    RndListNestedNew(6, kPatternGroups, 1, list);
    std::ostringstream key;
    for (int j = 0; j < 6; ++j) key << (j ? " " : "") << list[j];
    const Arrangement& a = table.at(key.str());
    fewerPairs += a.pairs < 10;
    countTE += ReachesObserved(a.rTE, observed.rTE, Tail::kUpper, TieRule::kSingleUlp);
    countXET += ReachesObserved(a.rXET, observed.rXET, Tail::kAbsolute, TieRule::kSingleUlp);
  }
  EXPECT_EQ(fewerPairs, 0);
  int unrestrictedFewer = 0;
  for (const auto& [key, a] : table) unrestrictedFewer += a.pairs < 10;
  ASSERT_GT(unrestrictedFewer, 0);  // the case permutations of all six OTUs reach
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
// probability replayed as above (within the groups of the same missing
// trait), over the pairs each arrangement defines.
TEST(SingleTestUncommonPairs, RTEReplayedOverTheDefinedPairs) {
  const int nIter = 300;
  const int count =
      ReplayedCount(ArrangementTable("defined_pairs_perms.out"), 0, nIter, 99, true, Tail::kUpper, true);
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

// Exactly 2 pairs of communities with a trait of T in common: the
// statistics on T are NA; with 3 they have a value. Four communities of one
// OTU each, two traits; each OTU has one of them (the pairs sharing it keep
// a distance).
TEST(JointTestUncommonPairs, TwoPairsLeftAreTooFewAndThreeAreEnough) {
  struct Case {
    int trait[4];  // the trait each community's OTU has
    bool computable;
  };
  const Case cases[] = {{{0, 0, 1, 1}, false}, {{0, 0, 0, 1}, true}};
  for (const Case& c : cases) {
    JointData d = JointData::Blank(4, 4, 2, 2, 1);
    for (int k = 0; k < 4; ++k) {
      d.B[k][c.trait[k]] = static_cast<float>(1.0 + k * k);
      d.B[k][1 - c.trait[k]] = static_cast<float>(kMv);
      d.U[k][k % 2] = 1;
      for (int l = 0; l < 4; ++l) d.Sb[k][l] = k == l ? 1.0f : 0.3f;
    }
    const double e[4] = {0.5, 1.7, 3.2, 3.9};
    for (int i = 0; i < 4; ++i) {
      for (int k = 0; k < 4; ++k) d.W[i][k] = d.Y[i][k] = d.Z[i][k] = i == k ? 1.0 : 0.0;
      d.E[i][0] = e[i];
    }
    JointOptions o;
    o.phylogeny = false;
    o.nIter = 9;
    d.Finish(o);
    InitRndNumberGenerator(5);
    ASSERT_TRUE(PermTest_FunctionalPhyl_Correl(&d.in()));
    EXPECT_EQ(!std::isnan(d.in().ro[kRoTE]), c.computable) << d.in().ro[kRoTE];
    EXPECT_EQ(!std::isnan(d.in().prob[kRoTE]), c.computable);
  }
}

// The example data as H hands it to the test when Height is missing for
// species 1, 3, 6, 7, 8 and 9 and the community left without OTUs is not
// taken out: the six other species (crisp types), W to unit totals with P1
// empty, E standardised over the 7 others. P1's pairs have no distance in
// DT; every correlation inside r(XE.TR) is taken over the 21 others, which
// gives a value (numpy, emptied_communities.out), not NA. With RV, P1 has
// no value of T: r(TE), r(XE.T) and r(XE.TR) are taken over the 7 other
// plots, each matrix centred over them.
TEST(JointTestUncommonPairs, BetaDivergenceTakesEveryPieceOverTheDefinedPairs) {
  const double height[6] = {15, 35, 70, 45, 28, 8};
  const double cover[12][8] = {{35, 25, 10, 5, 0, 0, 0, 0},   {0, 5, 15, 8, 0, 0, 0, 0},
                               {20, 25, 20, 15, 10, 5, 0, 0}, {0, 5, 10, 15, 20, 15, 10, 5},
                               {0, 0, 0, 5, 15, 25, 35, 40},  {5, 10, 10, 10, 10, 5, 5, 0},
                               {10, 10, 0.5, 5, 0, 0, 0, 0},  {0, 0, 5, 10, 10, 10, 5, 5},
                               {15, 10, 5, 0, 0, 0, 0, 0},    {0, 0, 5, 5, 10, 10, 10, 10},
                               {0, 5, 5, 10, 10, 10, 5, 5},   {0, 0, 0, 0, 5, 10, 15, 20}};
  const int kept[6] = {1, 3, 4, 9, 10, 11};
  const double env[8][3] = {{45, 0.2, 5.1}, {40, 0.4, 5.4}, {35, 0.6, 5.8}, {30, 0.8, 6.2},
                            {25, 1.0, 6.6}, {20, 1.2, 7.0}, {15, 1.5, 7.4}, {10, 1.8, 7.8}};
  JointData d = JointData::Blank(8, 6, 1, 6, 3);
  for (int k = 0; k < 6; ++k) {
    d.B[k][0] = static_cast<float>(height[k]);
    d.U[k][k] = 1;
    for (int l = 0; l < 6; ++l) d.Sb[k][l] = static_cast<float>(1 - std::fabs(height[k] - height[l]) / 62);
  }
  for (int i = 0; i < 8; ++i) {
    double total = 0;
    for (int k : kept) total += cover[k][i];
    for (int k = 0; k < 6; ++k) d.W[i][k] = d.Y[i][k] = d.Z[i][k] = total > 0 ? cover[kept[k]][i] / total : 0;
  }
  // E standardised as H forms it: over the 7 plots kept (P1 holds none of
  // the species and takes no part).
  for (int j = 0; j < 3; ++j) {
    double mean = 0, squares = 0;
    for (int i = 1; i < 8; ++i) mean += env[i][j] / 7;
    for (int i = 1; i < 8; ++i) squares += (env[i][j] - mean) * (env[i][j] - mean);
    for (int i = 0; i < 8; ++i) d.E[i][j] = (env[i][j] - mean) / std::sqrt(squares);
  }
  for (int measure : {1, 3}) {
    SCOPED_TRACE(measure);
    JointOptions o;
    o.phylogeny = false;
    o.nIter = 19;
    o.measure = measure;
    d.Finish(o);
    d.in().emptyCommunitiesWithoutT = true;
    InitRndNumberGenerator(12345);
    ASSERT_TRUE(PermTest_FunctionalPhyl_Correl(&d.in()));
    const std::map<std::string, double> ref = test_common::ReferenceBlock(
        "emptied_communities.out",
        std::string("examples, Height of species 1 3 6 7 8 9 missing, Height alone, E different units, crisp, ") +
            (measure == 1 ? "Mantel" : "RV"));
    ASSERT_FALSE(ref.empty());
    EXPECT_NEAR(d.in().ro[kRoTE], ref.at("TE"), 1e-6);
    EXPECT_NEAR(d.in().ro[kRoXE_T], ref.at("XE.T"), 1e-6);
    EXPECT_NEAR(d.in().ro[kRoXE_TR], ref.at("XE.TR"), 1e-6);
    EXPECT_FALSE(std::isnan(d.in().prob[kRoXE_TR]));
  }
}

// ---- the single-statistic tests' partial forms ------------------------------

namespace {

// "list r(TE.C) r(TE.P) r(TE.PC) pairs r(XE) r(XE.T) r(XE.C) r(XE.TC)" by
// list.
std::map<std::string, std::vector<double>> PartialArrangements() {
  return ArrangementTable("defined_pairs_partials_perms.out");
}

// The number after the first "Observed name=\t" of a trace.
double ObservedInTrace(const std::string& trace, const std::string& name) {
  const std::size_t at = trace.find("\nObserved " + name + "=\t");
  EXPECT_NE(at, std::string::npos) << trace.substr(0, 400);
  if (at == std::string::npos) return std::nan("");
  return std::stod(trace.substr(at + name.size() + 11));
}

// The fixed DT of the r(XE.T) tests: the observed DT of fixture N without
// the 4 pairs of community 3 ("DTij" of the reference block).
OwnedMatrix<double> FixedDT(const std::map<std::string, double>& ref) {
  OwnedMatrix<double> DT(5, 5);
  for (int i = 0; i < 5; ++i)
    for (int j = i + 1; j < 5; ++j) DT[i][j] = ref.at("DT" + std::to_string(i) + std::to_string(j));
  return DT;
}

// DC and DP of fixture N (Euclidean distances of C and of P's rows).
OwnedMatrix<double> FixtureNDistances(int cols, const double (*rows)[2]) {
  OwnedMatrix<double> d(5, 5);
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) {
      double sum = 0;
      for (int k = 0; k < cols; ++k) sum += (rows[i][k] - rows[j][k]) * (rows[i][k] - rows[j][k]);
      d[i][j] = std::sqrt(sum);
    }
  return d;
}

// DC of fixture N: the Euclidean distances of its co-variable C.
OwnedMatrix<double> FixtureNDC() {
  const double c[5][2] = {{2.0, 0}, {0.3, 0}, {1.1, 0}, {3.5, 0}, {0.8, 0}};
  return FixtureNDistances(1, c);
}

}  // namespace

// r(TE.C), r(TE.P) and r(TE.PC) on fixture N (W at unit totals): the
// observed value in the trace, the probability replayed (lists within the
// groups of the same missing trait) over every arrangement's defined pairs
// (r(EC), r(PE), r(PC) with them), against numpy.
TEST(SingleTestUncommonPairs, PartialFormsTakeEveryPieceOverTheDefinedPairs) {
  const auto table = PartialArrangements();
  ASSERT_EQ(table.size(), 720u);
  const std::map<std::string, double> ref =
      test_common::ReferenceBlock("defined_pairs.out", "fixture N, single-statistic tests");
  const double p[5][2] = {{1, 0}, {0, 2}, {1, 1}, {3, 1}, {2, 3}};
  OwnedMatrix<double> DC = FixtureNDC(), DP = FixtureNDistances(2, p);
  JointData d = FixtureN(1, kGiven);
  for (int i = 0; i < 5; ++i) {
    double total = 0;
    for (int k = 0; k < 6; ++k) total += d.W[i][k];
    for (int k = 0; k < 6; ++k) d.W[i][k] /= total;
  }
  // Fewer than the 24 distinct arrangements within the groups (the 48 lists
  // with OTUs 2 and 5, both without the trait, counted once): drawn.
  const int nIter = 20;
  struct Case {
    const char* form;
    const char* traced;  // the name in the trace
    std::size_t column;
    bool single;
  };
  const Case cases[] = {{"TE.C", "ro(TE)", 0, true}, {"TE.P", "ro(TE.P)", 1, false}, {"TE.PC", "ro(TE.P)", 2, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.form);
    const unsigned seed = 41 + static_cast<unsigned>(k.column);
    const int count = ReplayedCount(table, k.column, nIter, seed, k.single, Tail::kUpper, true);
    test_common::TempFolder folder;
    const std::string path = (folder.dir() / "trace.txt").string();
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    InitRndNumberGenerator(seed);
    double prob = 0;
    if (k.column == 0)
      prob = Prob_roTE_C(nIter, 6, 1, 5, d.B.get(), d.W.get(), d.DE.get(), DC.get(), d.selection.get(), 6, true, f,
                         false);
    else if (k.column == 1)
      prob = Prob_roTE_P(nIter, 6, 1, 5, d.B.get(), d.W.get(), ref.at("PE"), d.DE.get(), DP.get(), d.selection.get(), 6,
                         true, f, false);
    else
      prob = Prob_roTE_PC(nIter, 6, 1, 5, d.B.get(), d.W.get(), ref.at("PE.C"), d.DE.get(), DC.get(), DP.get(),
                          d.selection.get(), 6, true, f, false);
    std::fclose(f);
    EXPECT_NEAR(ObservedInTrace(folder.Read("trace.txt"), k.traced), table.at("1 2 3 4 5 6")[k.column], 5e-6);
    EXPECT_EQ(prob, static_cast<double>(count) / nIter);
    // 300 iterations: each of the 24 taken once, P = k / 24, the P over the
    // 48 lists (each distinct arrangement twice).
    const double exact = ExactRestrictedCount(table, k.column, k.single, Tail::kUpper) / 48.0;
    if (k.column == 0)
      prob = Prob_roTE_C(300, 6, 1, 5, d.B.get(), d.W.get(), d.DE.get(), DC.get(), d.selection.get(), 6, true,
                         nullptr, false);
    else if (k.column == 1)
      prob = Prob_roTE_P(300, 6, 1, 5, d.B.get(), d.W.get(), ref.at("PE"), d.DE.get(), DP.get(), d.selection.get(), 6,
                         true, nullptr, false);
    else
      prob = Prob_roTE_PC(300, 6, 1, 5, d.B.get(), d.W.get(), ref.at("PE.C"), d.DE.get(), DC.get(), DP.get(),
                          d.selection.get(), 6, true, nullptr, false);
    EXPECT_EQ(prob, exact);
  }
}

// r(XE.T) (single precision) and r(XE.TC) (double) with a DT that lacks the
// 4 pairs of community 3 (U's rows rearranged, DT fixed): r(XE), r(XC),
// r(CE) and r(XT) inside the partials, and r(XE) and r(XE.C) themselves,
// over the 6 pairs left (community 3, without a value of T, is left out of
// r(XE) too); against numpy. With fewer than 3 pairs left r(XE.T) is not
// computable and r(XE) still is.
TEST(SingleTestUncommonPairs, RXETAndRXETCTakeEveryPieceOverThePairsDTDefines) {
  const auto table = PartialArrangements();
  const std::map<std::string, double> ref =
      test_common::ReferenceBlock("defined_pairs.out", "fixture N, single-statistic tests");
  JointData d = FixtureN(1, kGiven);
  OwnedMatrix<double> DT = FixedDT(ref);
  OwnedMatrix<double> DC = FixtureNDC();
  OwnedMatrix<float> U(6, 2), W(5, 6);
  for (int k = 0; k < 6; ++k)
    for (int t = 0; t < 2; ++t) U[k][t] = static_cast<float>(d.U[k][t]);
  for (int i = 0; i < 5; ++i)
    for (int k = 0; k < 6; ++k) W[i][k] = static_cast<float>(d.W[i][k]);
  // Fewer iterations than the 20 distinct arrangements of U's rows (two
  // rows of 3 OTUs each): drawn, and the draws replayed.
  const int nIter = 19;
  double pXE = 0, pXET = 0;
  InitRndNumberGenerator(77);
  ASSERT_TRUE(Prob_ro_XE_T(nIter, 6, 2, 5, U.get(), W.get(), static_cast<float>(ref.at("TE.fixed")), DT.get(),
                           d.DE.get(), &pXE, &pXET, 6, false, nullptr, false));
  EXPECT_EQ(pXE, ReplayedCount(table, 4, nIter, 77, true, Tail::kUpper) / static_cast<double>(nIter));
  EXPECT_EQ(pXET, ReplayedCount(table, 5, nIter, 77, true, Tail::kUpper) / static_cast<double>(nIter));
  InitRndNumberGenerator(5);
  ASSERT_TRUE(Prob_ro_XE_TC(nIter, 6, 2, 5, d.U.get(), d.W.get(), ref.at("TE.C.fixed"), DT.get(), d.DE.get(),
                            DC.get(), &pXE, &pXET, 6, false, nullptr, false));
  EXPECT_EQ(pXE, ReplayedCount(table, 6, nIter, 5, false, Tail::kUpper) / static_cast<double>(nIter));
  EXPECT_EQ(pXET, ReplayedCount(table, 7, nIter, 5, false, Tail::kUpper) / static_cast<double>(nIter));
  // 300 iterations: the 20 distinct arrangements each taken once, P = k / 20,
  // the P over the 720 lists (each arrangement 36 times), at any seed.
  for (unsigned seed : {77u, 5u}) {
    InitRndNumberGenerator(seed);
    ASSERT_TRUE(Prob_ro_XE_T(300, 6, 2, 5, U.get(), W.get(), static_cast<float>(ref.at("TE.fixed")), DT.get(),
                             d.DE.get(), &pXE, &pXET, 6, false, nullptr, false));
    EXPECT_EQ(pXE, ExactRestrictedCount(table, 4, true, Tail::kUpper, false) / 720.0);
    EXPECT_EQ(pXET, ExactRestrictedCount(table, 5, true, Tail::kUpper, false) / 720.0);
    ASSERT_TRUE(Prob_ro_XE_TC(300, 6, 2, 5, d.U.get(), d.W.get(), ref.at("TE.C.fixed"), DT.get(), d.DE.get(),
                              DC.get(), &pXE, &pXET, 6, false, nullptr, false));
    EXPECT_EQ(pXE, ExactRestrictedCount(table, 6, false, Tail::kUpper, false) / 720.0);
    EXPECT_EQ(pXET, ExactRestrictedCount(table, 7, false, Tail::kUpper, false) / 720.0);
  }
  // Only the pairs (1, 2) and (4, 5) left.
  for (int i = 0; i < 5; ++i)
    for (int j = i + 1; j < 5; ++j)
      if (!((i == 0 && j == 1) || (i == 3 && j == 4))) DT[i][j] = kMv;
  DT[0][1] = 0.3;
  DT[3][4] = 0.1;
  ASSERT_TRUE(
      Prob_ro_XE_T(20, 6, 2, 5, U.get(), W.get(), 1.0f, DT.get(), d.DE.get(), &pXE, &pXET, 6, false, nullptr, false));
  EXPECT_FALSE(std::isnan(pXE));
  EXPECT_TRUE(std::isnan(pXET));
}

// Occurrence-weighted: the OTUs are drawn by their occurrences in the
// communities that enter the statistics, so with community 3 left without
// T both probabilities equal those on the same data without community 3
// (the same seed), r(XE.T) and r(XE.TC) alike.
TEST(SingleTestUncommonPairs, WeightedRXETDrawsFromTheCommunitiesWithT) {
  const std::map<std::string, double> ref =
      test_common::ReferenceBlock("defined_pairs.out", "fixture N, single-statistic tests");
  JointData d = FixtureN(1, kGiven);
  OwnedMatrix<double> DT = FixedDT(ref);
  OwnedMatrix<double> DC = FixtureNDC();
  const int kept[4] = {0, 1, 3, 4};
  OwnedMatrix<double> W4(4, 6), DT4(4, 4), DE4(4, 4), DC4(4, 4);
  for (int a = 0; a < 4; ++a) {
    for (int k = 0; k < 6; ++k) W4[a][k] = d.W[kept[a]][k];
    for (int b = 0; b < 4; ++b) {
      DT4[a][b] = DT[kept[a]][kept[b]];
      DE4[a][b] = d.DE[kept[a]][kept[b]];
      DC4[a][b] = DC[kept[a]][kept[b]];
    }
  }
  const int nIter = 200;
  for (unsigned seed : {3u, 11u, 29u}) {
    SCOPED_TRACE(seed);
    double pXE = 0, pXET = 0, pXE4 = 0, pXET4 = 0;
    InitRndNumberGenerator(seed);
    ASSERT_TRUE(Prob_ro_XE_T(nIter, 6, 2, 5, d.U.get(), d.W.get(), ref.at("TE.fixed"), DT.get(), d.DE.get(), &pXE,
                             &pXET, 6, false, nullptr, true));
    InitRndNumberGenerator(seed);
    ASSERT_TRUE(Prob_ro_XE_T(nIter, 6, 2, 4, d.U.get(), W4.get(), ref.at("TE.fixed"), DT4.get(), DE4.get(), &pXE4,
                             &pXET4, 6, false, nullptr, true));
    EXPECT_EQ(pXE, pXE4);
    EXPECT_EQ(pXET, pXET4);
    InitRndNumberGenerator(seed);
    ASSERT_TRUE(Prob_ro_XE_TC(nIter, 6, 2, 5, d.U.get(), d.W.get(), ref.at("TE.C.fixed"), DT.get(), d.DE.get(),
                              DC.get(), &pXE, &pXET, 6, false, nullptr, true));
    InitRndNumberGenerator(seed);
    ASSERT_TRUE(Prob_ro_XE_TC(nIter, 6, 2, 4, d.U.get(), W4.get(), ref.at("TE.C.fixed"), DT4.get(), DE4.get(),
                              DC4.get(), &pXE4, &pXET4, 6, false, nullptr, true));
    EXPECT_EQ(pXE, pXE4);
    EXPECT_EQ(pXET, pXET4);
  }
}

}  // namespace functional_uncommon_trait_pairs_test
