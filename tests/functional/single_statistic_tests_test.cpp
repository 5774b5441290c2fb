// The single-statistic permutation tests and their kernel. Reference values:
// tests/reference/functional_single_tests.py (numpy replays of the lists and
// the tests, .out beside it) and functional_single_tests.R (vegan's mantel
// and mantel.partial for the observed statistics); kept_tests_otu_groups.py
// (exact P over the arrangements of OTUs within groups).
#include "functional/single_statistic_tests.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/parallel_permutations.hpp"
#include "functional/composition_tests.hpp"
#include "functional/single_statistic_kernel.hpp"
#include "functional/single_test_support.hpp"
#include "functional/trait_belonging_rao_tests.hpp"
#include "numeric/random.hpp"
#include "resemblance/matrix_comparison.hpp"
#include "resemblance/partial_correlation.hpp"
#include "resemblance/rv_procrustes.hpp"

namespace functional_single_statistic_tests_test {

namespace {

using namespace single_tests;

// ---- the 4-community x 6-OTU fixture ------------------------------------------
struct Fixture {
  M<double> W{4, 6, {1, 0, 2, 0, 3, 1, 0, 3, 1, 0, 2, 0, 2, 1, 0, 1, 0, 0, 0, 0, 1, 2, 1, 3}};
  M<float> Wf{4, 6, {1, 0, 2, 0, 3, 1, 0, 3, 1, 0, 2, 0, 2, 1, 0, 1, 0, 0, 0, 0, 1, 2, 1, 3}};
  M<float> B{6, 3, {1.0, 0.5, 2.0, 0.2, 1.5, 1.0, 0.7, 0.1, 0.4, 1.3, 0.9, 0.0, 0.4, 0.6, 1.1, 0.9, 1.2, 0.3}};
  M<float> U{6, 3, {1, 0, 0, 0.5, 0.5, 0, 0, 1, 0, 0, 0.3, 0.7, 0, 0, 1, 0.2, 0.2, 0.6}};
  M<double> Ud{6, 3, {1, 0, 0, 0.5, 0.5, 0, 0, 1, 0, 0, 0.3, 0.7, 0, 0, 1, 0.2, 0.2, 0.6}};
  // Euclidean distances of E = (0.5, 0.5), (0.9, 0.2), (0.1, 0.1), (0.6, 1.0).
  M<double> DE = Sym<double>(4, {0.5, std::sqrt(0.32), std::sqrt(0.26), std::sqrt(0.65), std::sqrt(0.73),
                                 std::sqrt(1.06)});
  M<double> DP = Sym<double>(4, {0.3, 0.8, 0.5, 0.6, 0.2, 0.9});
  M<double> DC = Sym<double>(4, {1.0, 0.4, 0.7, 0.2, 0.9, 0.5});
  // DT of the normalised T over traits 1 and 3 (functional_single_tests.py).
  M<double> DT = Sym<double>(4, {0.2831575655, 0.1784832676, 0.4489750079, 0.1693002893, 0.5803338098,
                                 0.416630094});
  std::vector<int> sel{1, 0, 1};
  static constexpr int kEuclid = 6;  // resemblance option 6: Euclidean distance
  static constexpr double rPE = 0.3103023417016381;
  static constexpr double rTE = 0.3153837249431555;
};

TEST(SingleTestKernel, ListsReplayTheGenerator) {
  InitRndNumberGenerator(12345);
  PermutationList inPlace(ListKind::kShuffledInPlace, 10, 0, static_cast<double**>(nullptr));
  inPlace.Draw();
  EXPECT_EQ(std::vector<int>(inPlace.get(), inPlace.get() + 10), (std::vector<int>{10, 1, 5, 4, 6, 3, 7, 2, 8, 9}));
  inPlace.Draw();
  EXPECT_EQ(std::vector<int>(inPlace.get(), inPlace.get() + 10), (std::vector<int>{3, 7, 9, 5, 1, 8, 4, 6, 10, 2}));
  InitRndNumberGenerator(12345);
  PermutationList fresh(ListKind::kFresh, 10, 0, static_cast<double**>(nullptr));
  fresh.Draw();
  EXPECT_EQ(std::vector<int>(fresh.get(), fresh.get() + 10), (std::vector<int>{10, 1, 5, 4, 6, 3, 7, 2, 8, 9}));
  fresh.Draw();
  EXPECT_EQ(std::vector<int>(fresh.get(), fresh.get() + 10), (std::vector<int>{6, 7, 10, 3, 2, 9, 4, 5, 1, 8}));

  // Neither 0 nor -999 is an occurrence.
  M<double> W(3, 4, {1, 0, 2, -999, 0, 3, 1, 0, 1, 1, 0, 0});
  PermutationList weighted(ListKind::kOccurrenceWeighted, 4, 3, W.get());
  ASSERT_EQ(weighted.length(), 6);
  EXPECT_EQ(std::vector<int>(weighted.get(), weighted.get() + 6), (std::vector<int>{1, 3, 2, 3, 1, 2}));
  InitRndNumberGenerator(12345);
  weighted.Draw();
  EXPECT_EQ(std::vector<int>(weighted.get(), weighted.get() + 6), (std::vector<int>{2, 1, 3, 2, 1, 3}));
  EXPECT_TRUE(weighted.Complete());
  M<float> sparse(2, 4, {1, 0, 0, 0, 0, 0, 2, 0});
  EXPECT_FALSE(PermutationList(ListKind::kOccurrenceWeighted, 4, 2, sparse.get()).Complete());
}

TEST(SingleTestKernel, TailsCountTiesWithinOneUlpAndRandomNaN) {
  const double nan = std::nan("");
  const float one = 1.0f;
  const double below = std::nextafter(one, 0.0f), far = 0.9;
  struct Case {
    Tail tail;
    double random, observed;
    bool counts;
  } cases[] = {
      {Tail::kUpper, 0.5, 0.4, true},  {Tail::kUpper, 0.3, 0.4, false}, {Tail::kUpper, below, 1.0, true},
      {Tail::kUpper, far, 1.0, false}, {Tail::kLower, 0.3, 0.4, true},  {Tail::kLower, 0.5, 0.4, false},
      {Tail::kLower, 1.0, below, true}, {Tail::kAbsolute, -0.9, 0.8, true}, {Tail::kAbsolute, 0.7, -0.8, false},
      {Tail::kUpper, nan, 0.4, true},  {Tail::kLower, nan, 0.4, true},  {Tail::kAbsolute, nan, 0.4, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReachesObserved(c.random, c.observed, c.tail, TieRule::kSingleUlp), c.counts) << c.random << " vs " << c.observed;
}

TEST(SingleTestKernel, ControlWithoutVarianceLeavesTheLowerOrder) {
  EXPECT_DOUBLE_EQ(ControlledPartial(0.4, 0.9, 0.7, false), 0.4);
  EXPECT_DOUBLE_EQ(ControlledPartial(0.4, 0.5, 0.2, true), PartialCorrelation(0.4, 0.5, 0.2));
  EXPECT_TRUE(std::isnan(ControlledPartial(std::nan(""), 0.5, 0.2, false)));
  EXPECT_TRUE(std::isnan(ControlledPartial(0.4, std::nan(""), 0.2, true)));
  EXPECT_FLOAT_EQ(ControlledPartial(0.4f, 0.9f, 0.7f, false), 0.4f);
}

TEST(SingleTestKernel, TwoCommunities) {
  M<double> DE = Sym<double>(2, {0.2}), DT = Sym<double>(2, {0.5}), Z = Sym<double>(2, {0});
  EXPECT_NEAR(CommunityCorr(2, DE.get(), DT.get(), MissingPairRule::kNotComputable), 0.4, 1e-15);
  EXPECT_EQ(CommunityCorr(2, Z.get(), Z.get(), MissingPairRule::kNotComputable), 1.0);
  EXPECT_EQ(CommunityCorr(2, DT.get(), DT.get(), MissingPairRule::kNotComputable), 1.0);
  FixedCommunityCorr f;
  f.Fix(2, DE.get(), MissingPairRule::kNotComputable);
  bool ok = false;
  EXPECT_NEAR(f.Corr(DT.get(), &ok), 0.4, 1e-15);
  EXPECT_TRUE(ok && f.FixedHasVariance());
  M<double> missing = Sym<double>(2, {-999});
  EXPECT_TRUE(std::isnan(f.Corr(missing.get(), &ok)));
  EXPECT_FALSE(ok);
}

// ---- ProbMantel ---------------------------------------------------------------

TEST(ProbMantel, TwinsReplayNumpy) {
  const std::vector<double> x{1, 2, 3, 4, 3, 2, 5, 4, 1, 2}, y{2, 1, 4, 3, 2, 3, 6, 5, 2, 1};
  std::vector<double> minusY;
  for (double v : y) minusY.push_back(-v);
  struct Case {
    unsigned long seed;
    int nIter;
    bool negative;
    double p;
  } cases[] = {{12345, 100, false, 0.04}, {1, 20, false, 0.15}, {12345, 100, true, 0.04}, {12345, 1, false, 1}};
  for (const Case& c : cases) {
    auto A = Sym<float>(5, x);
    auto Af = Sym<float>(5, x);
    auto Ad = Sym<double>(5, x);
    auto Bf = Sym<float>(5, c.negative ? minusY : y);
    auto Bd = Sym<double>(5, c.negative ? minusY : y);
    const double sign = c.negative ? -1 : 1;
    double r[3];
    double p[3];
    InitRndNumberGenerator(c.seed);
    p[0] = ProbMantel(5, c.nIter, Af.get(), Bf.get(), &r[0]);
    InitRndNumberGenerator(c.seed);
    p[1] = ProbMantel(5, c.nIter, A.get(), Bd.get(), &r[1]);
    InitRndNumberGenerator(c.seed);
    p[2] = ProbMantel(5, c.nIter, Ad.get(), Bd.get(), &r[2]);
    for (int t = 0; t < 3; ++t) {
      EXPECT_NEAR(r[t], sign * 0.7841281421433328, 1e-6) << t;
      EXPECT_DOUBLE_EQ(p[t], c.p) << "twin " << t << " seed " << c.seed;
    }
  }
}

// ---- limiting similarity ------------------------------------------------------

TEST(LimitingSimilarity, ObservedAndReplay) {
  {  // (0.8 + 0.5) / 2
    M<float> W(2, 3, {1, 1, 0, 0, 1, 1});
    auto S = Sym<float>(3, {0.8, 0.2, 0.5});
    Trace t;
    EXPECT_EQ(Prob_LimitingSimilarity(1, 3, 2, W.get(), S.get(), false, true, t.f), 1.0f);
    EXPECT_NEAR(t.After("Observed test statistic=\t"), 0.65, 1e-6);
  }
  const std::vector<double> s{0.9, 0.1, 0.4, 0.3, 0.6, 0.2, 0.8, 0.5, 0.7, 0.35, 0.45, 0.15, 0.55, 0.25, 0.65};
  std::vector<double> d;
  for (double v : s) d.push_back(1 - v);
  struct Case {
    bool dissim;
    double p;
    std::vector<double> side, other;
  } cases[] = {{false, 0.6, {14, 4, 29, 13}, {17, 28, 2, 18}}, {true, 0.1, {4, 2, 30, 18}, {27, 30, 1, 14}}};
  for (const Case& c : cases) {
    Fixture fx;
    auto Sf = Sym<float>(6, c.dissim ? d : s);
    auto Sd = Sym<double>(6, c.dissim ? d : s);
    M<double> Wd = fx.W;
    InitRndNumberGenerator(5);
    EXPECT_FLOAT_EQ(Prob_LimitingSimilarity(30, 6, 4, fx.Wf.get(), Sf.get(), c.dissim, false, nullptr), c.p);
    InitRndNumberGenerator(5);
    EXPECT_DOUBLE_EQ(Prob_LimitingSimilarity(30, 6, 4, Wd.get(), Sd.get(), c.dissim, false, nullptr), c.p);
    std::vector<double> opposite(4), pComm(4);
    InitRndNumberGenerator(5);
    EXPECT_DOUBLE_EQ(Prob_LimitingSimilarityEachComm(30, 6, 4, opposite.data(), pComm.data(), Wd.get(), Sf.get(),
                                                     c.dissim, false, nullptr),
                     c.p);
    for (int k = 0; k < 4; ++k) {
      EXPECT_DOUBLE_EQ(pComm[k], c.side[k] / 30) << k;
      EXPECT_EQ(opposite[k], c.other[k]) << k;
    }
    // A fifth community without any OTU: no P of its own, the others' as
    // without it.
    M<double> W5(5, 6);
    for (int i = 0; i < 4; ++i) W5.cells[i] = Wd.cells[i];
    std::vector<double> opposite5(5), pComm5(5);
    InitRndNumberGenerator(5);
    EXPECT_DOUBLE_EQ(Prob_LimitingSimilarityEachComm(30, 6, 5, opposite5.data(), pComm5.data(), W5.get(), Sf.get(),
                                                     c.dissim, false, nullptr),
                     c.p);
    EXPECT_EQ(std::vector<double>(pComm5.begin(), pComm5.begin() + 4), pComm);
    EXPECT_EQ(std::vector<double>(opposite5.begin(), opposite5.begin() + 4), opposite);
    EXPECT_TRUE(std::isnan(pComm5[4]) && std::isnan(opposite5[4])) << pComm5[4] << " " << opposite5[4];
  }
}

TEST(LimitingSimilarity, EqualSimilaritiesAndMirroring) {
  Fixture fx;
  // Every similarity equal: the OTUs are identical in S, exchanging them
  // changes nothing, so there is no P (nothing drawn).
  auto S = Sym<float>(6, std::vector<double>(15, 0.4));
  InitRndNumberGenerator(3);
  const unsigned long first = NextDraw();
  InitRndNumberGenerator(3);
  EXPECT_TRUE(std::isnan(Prob_LimitingSimilarity(20, 6, 4, fx.Wf.get(), S.get(), false, false, nullptr)));
  EXPECT_EQ(NextDraw(), first);
  // The caller's S is left symmetric.
  M<float> upperOnly(3, 3, {0, 0.8f, 0.2f, 0, 0, 0.5f, 0, 0, 0});
  M<float> W(1, 3, {1, 1, 1});
  Prob_LimitingSimilarity(1, 3, 1, W.get(), upperOnly.get(), false, false, nullptr);
  EXPECT_EQ(upperOnly.cells[2][1], 0.5f);
  EXPECT_EQ(upperOnly.cells[1][0], 0.8f);
}

// ---- r(TE) family, r(XE.T) ------------------------------------------------------

TEST(TraitTests, ObservedStatisticsAgreeWithVegan) {
  Fixture fx;
  struct Case {
    const char* name;
    std::string key;
    double expected;
  } cases[] = {{"TE", "Observed ro(TE)=\t", 0.3153837451},  {"TE.C", "Observed ro(TE)=\t", 0.6662694618},
               {"TE.P", "Observed ro(TE.P)=\t", 0.5262299881}, {"TE.PC", "Observed ro(TE.P)=\t", 0.6666892386},
               {"XE", "Observed ro(XE)=\t", 0.6721591762}, {"XE.T", "Observed ro(XE.T)=\t", 0.7711654122}};
  const double rPEC = 0.1265548411;
  for (const Case& c : cases) {
    Trace t;
    const unsigned long before = (InitRndNumberGenerator(4), NextDraw());
    InitRndNumberGenerator(4);
    const std::string n = c.name;
    double p = 0, pXE = 0, pXET = 0;
    if (n == "TE") p = Prob_roTE(1, 6, 3, 4, fx.B.get(), fx.W.get(), fx.DE.get(), fx.sel.data(), 6, true, t.f, false);
    if (n == "TE.C")
      p = Prob_roTE_C(1, 6, 3, 4, fx.B.get(), fx.W.get(), fx.DE.get(), fx.DC.get(), fx.sel.data(), 6, true, t.f, false);
    if (n == "TE.P")
      p = Prob_roTE_P(1, 6, 3, 4, fx.B.get(), fx.W.get(), fx.rPE, fx.DE.get(), fx.DP.get(), fx.sel.data(), 6, true,
                      t.f, true);
    if (n == "TE.PC")
      p = Prob_roTE_PC(1, 6, 3, 4, fx.B.get(), fx.W.get(), rPEC, fx.DE.get(), fx.DC.get(), fx.DP.get(), fx.sel.data(),
                       6, true, t.f, false);
    if (n == "XE" || n == "XE.T") {
      EXPECT_TRUE(Prob_ro_XE_T(1, 6, 3, 4, fx.Ud.get(), fx.W.get(), fx.rTE, fx.DT.get(), fx.DE.get(), &pXE, &pXET, 6,
                               true, t.f));
      p = pXE;
      EXPECT_EQ(pXET, 1.0);
    }
    EXPECT_EQ(p, 1.0) << n;
    EXPECT_EQ(NextDraw(), before) << n << ": nIter 1 draws nothing";
    EXPECT_NEAR(t.After(c.key), c.expected, 2e-6) << n;
  }
}

// A trait the same in every OTU that has it (c = 5) tells nothing: with q
// missing in OTUs 1 and 2, the only OTUs of community 1, r(TE) and its P
// over {q, c} are those over {q} (community 1's pairs have no distance),
// not those of a DT where c puts community 1 at distance 0 from the others.
// An OTU present in no community (the seventh, c = 9) reaches no value of T
// and tells nothing of whether c varies.
TEST(TraitTests, ATraitWithoutVariationChangesNoValue) {
  const float kMv = -999;
  const struct {
    const char* name;
    int otus;
  } rows[] = {{"constant", 6}, {"otu_in_no_community", 7}};
  const float b[] = {kMv, 5, kMv, 5, 1.0, 5, 2.5, 5, 0.5, 5, 3.0, 5, 4.0, 9};
  const double w[5][6] = {{2, 1, 0, 0, 0, 0}, {0, 1, 1, 2, 0, 0}, {1, 0, 0, 1, 3, 0},
                          {0, 0, 2, 0, 1, 1}, {0, 0, 1, 0, 0, 2}};
  M<double> DE = Sym<double>(5, {0.4, 1.1, 0.7, 0.3, 0.9, 0.5, 1.2, 0.6, 0.8, 1.0});
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const int n = row.otus;
    M<float> B{n, 2, std::vector<double>(b, b + 2 * n)};
    M<double> W{5, n};
    for (int i = 0; i < 5; ++i)
      for (int k = 0; k < 6; ++k) W.get()[i][k] = w[i][k];
    std::string observed[2];
    double p[2] = {0, 0};
    for (int with : {0, 1}) {
      std::vector<int> selection{1, with};
      Trace t;
      InitRndNumberGenerator(11);
      p[with] = Prob_roTE(19, n, 2, 5, B.get(), W.get(), DE.get(), selection.data(), 6, true, t.f, false);
      const std::string text = t.Text();
      const std::size_t at = text.find("Observed ro(TE)=\t");
      ASSERT_NE(at, std::string::npos) << text;
      observed[with] = text.substr(at, text.find('\n', at) - at);
    }
    EXPECT_EQ(observed[1], observed[0]);
    EXPECT_EQ(p[1], p[0]);
  }
}

// A community without any OTU in the data (every abundance 0 or -999, here
// inserted as the third of six) leaves r(TE), r(TE.C), r(XE), r(XE.T),
// r(XE.TC), r(XE.P), r(XE.TP), r(PX.T), r(RE), r(XE.TR) under Mantel, RV
// and Procrustes, and r(XE.T) permuting the groups: each test gives, at the same seed, the trace and the P it gives
// on the data without that community, after the line that names it. The
// distances of the empty community (its T row 0, its E row) are anything;
// the r(TE) passed in is the one over all six (the test takes it again).
TEST(KeptTestsEmptyCommunity, GivesTheValuesAndPOfTheDataWithoutIt) {
  const double w[5][6] = {{2, 1, 0, 0, 0, 0}, {0, 1, 1, 2, 0, 0}, {1, 0, 0, 1, 3, 0},
                          {0, 0, 2, 0, 1, 1}, {0, 0, 1, 0, 0, 2}};
  M<float> B{6, 2, {0.2, 5, 1.4, 3, 1.0, 4, 2.5, 1, 0.5, 2, 3.0, 6}};
  M<double> U{6, 3, {1, 0, 0, 0.5, 0.5, 0, 0, 1, 0, 0, 0.3, 0.7, 0, 0, 1, 0.2, 0.2, 0.6}};
  M<float> Uf{6, 3, {1, 0, 0, 0.5, 0.5, 0, 0, 1, 0, 0, 0.3, 0.7, 0, 0, 1, 0.2, 0.2, 0.6}};
  const std::vector<double> de{0.4, 1.1, 0.7, 0.3, 0.9, 0.5, 1.2, 0.6, 0.8, 1.0};
  const std::vector<double> dc{0.3, 0.8, 0.5, 0.6, 0.2, 0.9, 0.4, 1.3, 0.7, 0.1};
  const std::vector<double> dt{0.5, 0.2, 0.9, 0.4, 0.6, 0.3, 1.0, 0.8, 0.7, 0.35};
  const int kEmpty = 2;
  // The five communities, and the six with the empty one at kEmpty (its
  // distances 0.25, 0.45, ...; its abundances 0 and one -999).
  auto five = [](const std::vector<double>& upper) { return Sym<double>(5, upper); };
  auto six = [&](const std::vector<double>& upper) {
    M<double> small = Sym<double>(5, upper);
    M<double> m(6, 6);
    for (int i = 0, a = 0; i < 6; ++i) {
      if (i == kEmpty) continue;
      for (int j = 0, b = 0; j < 6; ++j) {
        if (j == kEmpty) continue;
        m.cells[i][j] = small.cells[a][b];
        ++b;
      }
      ++a;
    }
    for (int j = 0; j < 6; ++j)
      if (j != kEmpty) m.cells[kEmpty][j] = m.cells[j][kEmpty] = 0.25 + 0.2 * j;
    return m;
  };
  M<double> W5{5, 6}, W6{6, 6};
  M<float> W5f{5, 6}, W6f{6, 6};
  for (int i = 0, a = 0; i < 6; ++i) {
    for (int k = 0; k < 6; ++k) {
      const double v = i == kEmpty ? (k == 4 ? -999 : 0) : w[a][k];
      W6.cells[i][k] = v;
      W6f.cells[i][k] = static_cast<float>(v);
      if (i != kEmpty) W5.cells[a][k] = v, W5f.cells[a][k] = static_cast<float>(v);
    }
    if (i != kEmpty) ++a;
  }
  // E of the five communities, and with the empty one's row (0.5, -1.0).
  const double e[5][2] = {{0.5, 0.5}, {0.9, 0.2}, {0.1, 0.1}, {0.6, 1.0}, {0.3, 0.8}};
  M<float> E5{5, 2}, E6{6, 2};
  for (int i = 0, a = 0; i < 6; ++i) {
    for (int j = 0; j < 2; ++j) E6.cells[i][j] = static_cast<float>(i == kEmpty ? (j == 0 ? 0.5 : -1.0) : e[a][j]);
    if (i != kEmpty) E5.cells[a][0] = static_cast<float>(e[a][0]), E5.cells[a][1] = static_cast<float>(e[a][1]), ++a;
  }
  M<float> S = Sym<float>(6, {0.8, 0.3, 0.5, 0.1, 0.6, 0.4, 0.7, 0.2, 0.5, 0.9, 0.3, 0.6, 0.2, 0.4, 0.7});
  for (int k = 0; k < 6; ++k) S.cells[k][k] = 1;
  // T and E in double for the Procrustes choice of r(XE.T) (any T row for
  // the empty community), and r(TE) over the five by that choice's rule.
  const double t[5][2] = {{0.3, 1.2}, {0.8, 0.4}, {0.5, 0.9}, {1.1, 0.2}, {0.6, 0.7}};
  M<double> T5{5, 2}, T6{6, 2}, E5d{5, 2}, E6d{6, 2};
  for (int i = 0, a = 0; i < 6; ++i) {
    for (int j = 0; j < 2; ++j) {
      T6.cells[i][j] = i == kEmpty ? 0 : t[a][j];
      E6d.cells[i][j] = E6.cells[i][j];
      if (i != kEmpty) T5.cells[a][j] = t[a][j], E5d.cells[a][j] = E5.cells[a][j];
    }
    if (i != kEmpty) ++a;
  }
  const double rTEProcrustes5 =
      ConfigurationFixedSide(ConfigurationFixedSide::kProcrustes, 5, 2, E5d.get()).Coeff(2, T5.get());
  M<double> Q{6, 3, {0.2, 0.8, 0, 1, 0, 0, 0, 0.6, 0.4, 0, 0, 1, 0.5, 0, 0.5, 0, 1, 0}};
  std::vector<int> groups{1, 2, 1, 3, 2, 3};
  M<double> DE5 = five(de), DE6 = six(de), DC5 = five(dc), DC6 = six(dc), DT5 = five(dt), DT6 = six(dt);
  constexpr auto kRule = MissingPairRule::kNotComputable;
  const double rTE5 = CommunityCorr(5, DT5.get(), DE5.get(), kRule);
  const double rTE6 = CommunityCorr(6, DT6.get(), DE6.get(), kRule);
  const double rTE_C5 = ControlledPartial(rTE5, CommunityCorr(5, DC5.get(), DT5.get(), kRule),
                                          CommunityCorr(5, DC5.get(), DE5.get(), kRule), true);
  // With DC as the phylogenetic DP of the composition tests.
  const double rPE5 = CommunityCorr(5, DC5.get(), DE5.get(), kRule);
  const double rPT5 = CommunityCorr(5, DC5.get(), DT5.get(), kRule);
  const double rTE_P5 = ControlledPartial(rTE5, rPT5, rPE5, true);
  // r(PE.C) with DC as P and DT as C, in the order the test takes them.
  const double rPE_C5 = ControlledPartial(CommunityCorr(5, DC5.get(), DE5.get(), kRule),
                                          CommunityCorr(5, DC5.get(), DT5.get(), kRule),
                                          CommunityCorr(5, DT5.get(), DE5.get(), kRule), true);
  std::vector<int> selection{1, 1};
  const int kEuclid = 6;
  // Each call gives its P(s) on the data of `n` communities.
  struct Row {
    const char* name;
    std::function<std::vector<double>(bool six, std::FILE* f)> run;
  } rows[] = {
      {"r(TE)",
       [&](bool s, std::FILE* f) {
         return std::vector<double>{Prob_roTE(19, 6, 2, s ? 6 : 5, B.get(), s ? W6.get() : W5.get(),
                                              s ? DE6.get() : DE5.get(), selection.data(), kEuclid, true, f, false)};
       }},
      {"r(TE) float W, weighted",
       [&](bool s, std::FILE* f) {
         return std::vector<double>{Prob_roTE(19, 6, 2, s ? 6 : 5, B.get(), s ? W6f.get() : W5f.get(),
                                              s ? DE6.get() : DE5.get(), selection.data(), kEuclid, true, f, true)};
       }},
      {"r(TE.C)",
       [&](bool s, std::FILE* f) {
         return std::vector<double>{Prob_roTE_C(19, 6, 2, s ? 6 : 5, B.get(), s ? W6.get() : W5.get(),
                                                s ? DE6.get() : DE5.get(), s ? DC6.get() : DC5.get(),
                                                selection.data(), kEuclid, true, f, false)};
       }},
      {"r(TE.P)",
       [&](bool s, std::FILE* f) {
         return std::vector<double>{Prob_roTE_P(19, 6, 2, s ? 6 : 5, B.get(), s ? W6.get() : W5.get(),
                                                s ? 0.5 : rPE5, s ? DE6.get() : DE5.get(), s ? DC6.get() : DC5.get(),
                                                selection.data(), kEuclid, true, f, true)};
       }},
      {"r(TE.PC)",
       [&](bool s, std::FILE* f) {
         return std::vector<double>{Prob_roTE_PC(19, 6, 2, s ? 6 : 5, B.get(), s ? W6.get() : W5.get(),
                                                 s ? 0.5 : rPE_C5, s ? DE6.get() : DE5.get(),
                                                 s ? DT6.get() : DT5.get(), s ? DC6.get() : DC5.get(),
                                                 selection.data(), kEuclid, true, f, false)};
       }},
      {"r(XE), r(XE.T)",
       [&](bool s, std::FILE* f) {
         std::vector<double> p(2, 0);
         Prob_ro_XE_T(19, 6, 3, s ? 6 : 5, U.get(), s ? W6.get() : W5.get(), s ? rTE6 : rTE5,
                      s ? DT6.get() : DT5.get(), s ? DE6.get() : DE5.get(), &p[0], &p[1], kEuclid, true, f, false);
         return p;
       }},
      {"r(XE), r(XE.T) float, weighted",
       [&](bool s, std::FILE* f) {
         std::vector<double> p(2, 0);
         Prob_ro_XE_T(19, 6, 3, s ? 6 : 5, Uf.get(), s ? W6f.get() : W5f.get(), static_cast<float>(s ? rTE6 : rTE5),
                      s ? DT6.get() : DT5.get(), s ? DE6.get() : DE5.get(), &p[0], &p[1], kEuclid, true, f, true);
         return p;
       }},
      {"r(XE.P)",
       [&](bool s, std::FILE* f) {
         return std::vector<double>{Prob_ro_XE_P(19, 6, 3, s ? 6 : 5, U.get(), s ? W6.get() : W5.get(),
                                                 s ? rTE6 : rPE5, s ? DE6.get() : DE5.get(),
                                                 s ? DC6.get() : DC5.get(), kEuclid, true, f, true)};
       }},
      {"r(XE.TP)",
       [&](bool s, std::FILE* f) {
         return std::vector<double>{Prob_ro_XE_TP(19, 6, 3, s ? 6 : 5, U.get(), s ? W6.get() : W5.get(),
                                                  s ? rTE6 : rPE5, s ? rTE6 : rPT5, s ? rTE6 : rTE_P5,
                                                  s ? DT6.get() : DT5.get(), s ? DE6.get() : DE5.get(),
                                                  s ? DC6.get() : DC5.get(), kEuclid, true, f, true)};
       }},
      {"r(XE.C), r(XE.TC)",
       [&](bool s, std::FILE* f) {
         std::vector<double> p(2, 0);
         Prob_ro_XE_TC(19, 6, 3, s ? 6 : 5, U.get(), s ? W6.get() : W5.get(), s ? rTE6 : rTE_C5,
                       s ? DT6.get() : DT5.get(), s ? DE6.get() : DE5.get(), s ? DC6.get() : DC5.get(), &p[0],
                       &p[1], kEuclid, true, f, true);
         return p;
       }},
      {"r(PX), r(PT), r(PX.T)",
       [&](bool s, std::FILE* f) {
         std::vector<double> p(3, 0);
         Prob_ro_PX_T(19, 6, 3, s ? 6 : 5, U.get(), Q.get(), s ? W6.get() : W5.get(), s ? DT6.get() : DT5.get(),
                      &p[0], &p[1], &p[2], kEuclid, true, f, false);
         return p;
       }},
      {"r(XE.T) permuting the groups",
       [&](bool s, std::FILE* f) {
         return std::vector<double>{Prob_ro_XE_T_2(19, 6, 3, s ? 6 : 5, groups.data(), S.get(),
                                                   s ? W6f.get() : W5f.get(), static_cast<float>(s ? rTE6 : rTE5),
                                                   s ? DT6.get() : DT5.get(), s ? DE6.get() : DE5.get(), kEuclid,
                                                   false, false, true, f)};
       }},
      {"r(XE.T), Mantel choice",
       [&](bool s, std::FILE* f) {
         std::vector<double> p(2, 0);
         Prob_ro_PE_X(19, 6, 3, 2, 2, s ? 6 : 5, U.get(), s ? W6.get() : W5.get(), s ? rTE6 : rTE5, nullptr,
                      s ? DT6.get() : DT5.get(), nullptr, s ? DE6.get() : DE5.get(), &p[0], &p[1], kEuclid, true, f,
                      true, 1);
         return p;
       }},
      {"r(XE.T), Procrustes choice",
       [&](bool s, std::FILE* f) {
         std::vector<double> p(2, 0);
         Prob_ro_PE_X(19, 6, 3, 2, 2, s ? 6 : 5, U.get(), s ? W6.get() : W5.get(), s ? 0.5 : rTEProcrustes5,
                      s ? T6.get() : T5.get(), nullptr, s ? E6d.get() : E5d.get(), nullptr, &p[0], &p[1], kEuclid,
                      true, f, false, 2);
         return p;
       }},
      {"r(XE), r(TE), r(XE.T), r(RE), r(XE.TR) Mantel",
       [&](bool s, std::FILE* f) {
         std::vector<double> p(5, 0);
         Prob_ro_Traits(19, 2, selection.data(), 6, 3, s ? 6 : 5, B.get(), S.get(), U.get(), s ? W6.get() : W5.get(),
                        s ? DE6.get() : DE5.get(), &p[0], &p[1], &p[2], &p[3], &p[4], kEuclid, true, f, false);
         return p;
       }},
      {"r(XE), r(TE), r(XE.T), r(RE), r(XE.TR) RV",
       [&](bool s, std::FILE* f) {
         std::vector<double> p(5, 0);
         Prob_ro_Traits(19, 2, selection.data(), 6, 3, 2, s ? 6 : 5, B.get(), S.get(), U.get(),
                        s ? W6.get() : W5.get(), s ? E6.get() : E5.get(), nullptr, &p[0], &p[1], &p[2], &p[3], &p[4],
                        kEuclid, true, f, true, 3);
         return p;
       }},
      {"Procrustes r(TE)",
       [&](bool s, std::FILE* f) {
         return std::vector<double>{Prob_ProcrustesTE(19, 6, 2, s ? 6 : 5, B.get(), s ? W6.get() : W5.get(),
                                                      selection.data(), 2, s ? E6.get() : E5.get(), true, f, false)};
       }},
      {"Procrustes, the five statistics",
       [&](bool s, std::FILE* f) {
         std::vector<double> p(5, 0);
         std::vector<int> withR{1, 1, 0};  // one entry beyond the traits, for R
         Prob_Procrustes_Traits(19, 2, withR.data(), 6, 3, s ? 6 : 5, B.get(), S.get(), U.get(),
                                s ? W6.get() : W5.get(), 2, s ? E6.get() : E5.get(), &p[0], &p[1], &p[2], &p[3],
                                &p[4], true, f, false);
         return p;
       }},
  };
  const std::string line =
      "Communities without any OTU left (no composition, no Rao entropy, no T), left out of the statistics: 1 of "
      "6: 3\n";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Trace with, without;
    InitRndNumberGenerator(11);
    const std::vector<double> p6 = row.run(true, with.f);
    InitRndNumberGenerator(11);
    const std::vector<double> p5 = row.run(false, without.f);
    for (double p : p5) EXPECT_TRUE(p > 0 && p <= 1) << p;
    EXPECT_EQ(p6, p5);
    EXPECT_EQ(with.Text(), line + without.Text());
  }
}

// Every counter of the numpy replay, through the trace's iteration lines.
TEST(TraitTests, FullReplays) {
  Fixture fx;
  const std::vector<double> plain{2, 2, 3, 4, 4, 4, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 7, 7,
                                  7, 8, 8, 8, 9, 9, 9, 9, 10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 13};
  const std::vector<double> weighted{2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3,
                                     3, 3, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 6, 7, 7, 8, 8, 8, 9};
  const std::vector<double> fresh{1, 2, 3, 4, 4, 5, 5, 5, 6, 6, 6, 6, 6, 7, 7,
                                  8, 9, 10, 11, 11, 12, 12, 12, 12, 13, 13, 13, 13, 13};
  const std::string key = "Cummulative frequency for ro(TE.P)=";
  for (bool w : {false, true}) {
    Trace t;
    InitRndNumberGenerator(2024);
    const double p = Prob_roTE_P(40, 6, 3, 4, fx.B.get(), fx.W.get(), fx.rPE, fx.DE.get(), fx.DP.get(),
                                 fx.sel.data(), 6, true, t.f, w);
    EXPECT_EQ(t.All(key), w ? weighted : plain);
    EXPECT_DOUBLE_EQ(p, (w ? weighted : plain).back() / 40);
    int unused = 0;
    int* rows[1] = {&unused};
    InitRndNumberGenerator(2024);
    EXPECT_DOUBLE_EQ(Prob_roTE_P(40, 6, rows, 7, 3, 4, fx.B.get(), fx.W.get(), fx.rPE, fx.DE.get(), fx.DP.get(),
                                 fx.sel.data(), 6, false, nullptr, w),
                     p);
  }
  {
    Trace t;
    InitRndNumberGenerator(7);
    const double p = Prob_roTE_P(30, 6, 3, 4, fx.B.get(), fx.W.get(), fx.rPE, fx.DE.get(), fx.DP.get(),
                                 fx.sel.data(), 6, true, t.f);
    EXPECT_EQ(t.All(key), fresh);
    EXPECT_DOUBLE_EQ(p, 13.0 / 30);
  }
  {  // float r(XE.T): counts of r(XE) and r(XE.T)
    Trace t;
    InitRndNumberGenerator(99);
    double pXE = 0, pXET = 0;
    ASSERT_TRUE(Prob_ro_XE_T(40, 6, 3, 4, fx.U.get(), fx.Wf.get(), static_cast<float>(fx.rTE), fx.DT.get(),
                             fx.DE.get(), &pXE, &pXET, 6, true, t.f));
    const std::vector<double> xe = t.All("Cummulative frequency for ro(XE)="),
                              xet = t.All("Cummulative frequency for ro(XE.T)=");
    ASSERT_EQ(xe.size(), 39u);
    const std::vector<double> xeFirst{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 3, 4};
    const std::vector<double> xetFirst{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 3, 3, 4, 5};
    EXPECT_EQ(std::vector<double>(xe.begin(), xe.begin() + 16), xeFirst);
    EXPECT_EQ(std::vector<double>(xet.begin(), xet.begin() + 16), xetFirst);
    EXPECT_DOUBLE_EQ(pXE, 5.0 / 40);
    EXPECT_DOUBLE_EQ(pXET, 6.0 / 40);
  }
}

// The trace flag changes only the stream.
TEST(TraitTests, TraceChangesOnlyTheStream) {
  Fixture fx;
  for (bool trace : {false, true}) {
    SCOPED_TRACE(trace);
    Trace t;
    InitRndNumberGenerator(31);
    const double a = Prob_roTE_PC(25, 6, 3, 4, fx.B.get(), fx.W.get(), 0.12, fx.DE.get(), fx.DC.get(), fx.DP.get(),
                                  fx.sel.data(), 6, trace, t.f, true);
    double pXE = 0, pXET = 0;
    Prob_ro_XE_T(25, 6, 3, 4, fx.Ud.get(), fx.W.get(), fx.rTE, fx.DT.get(), fx.DE.get(), &pXE, &pXET, 6, trace, t.f,
                 true);
    const double c = Prob_roTE(25, 6, 3, 4, fx.B.get(), fx.Wf.get(), fx.DE.get(), fx.sel.data(), 8, trace, t.f, false);
    static double first[4];
    const double now[4] = {a, pXE, pXET, c};
    for (int k = 0; k < 4; ++k) {
      EXPECT_FALSE(std::isnan(now[k]));
      if (trace) EXPECT_EQ(now[k], first[k]) << k;
      else first[k] = now[k];
    }
    EXPECT_EQ(t.Text().empty(), !trace);
  }
}

// ---- not computable -----------------------------------------------------------

// Preconditions: every probability NaN and nothing drawn.
TEST(NotComputable, PreconditionsRefuseWithoutDrawing) {
  Fixture fx;
  M<double> sparse(4, 6, {1, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0});
  auto x5 = Sym<double>(5, {1, 2, 3, 4, 3, 2, 5, 4, 1, 2});
  double pXE = 0, pXET = 0, r = 0;
  struct Case {
    const char* what;
    std::function<double()> run;
  } cases[] = {
      {"nIter 0", [&] { return Prob_roTE_P(0, 6, 3, 4, fx.B.get(), fx.W.get(), fx.rPE, fx.DE.get(), fx.DP.get(),
                                           fx.sel.data(), 6, false, nullptr, false); }},
      {"one community", [&] { return Prob_roTE(10, 6, 3, 1, fx.B.get(), fx.W.get(), fx.DE.get(), fx.sel.data(), 6,
                                               false, nullptr, false); }},
      {"option of code 0", [&] { return Prob_roTE_C(10, 6, 3, 4, fx.B.get(), fx.W.get(), fx.DE.get(), fx.DC.get(),
                                                    fx.sel.data(), 9, false, nullptr, false); }},
      {"short occurrence list", [&] { return Prob_roTE_PC(10, 6, 3, 4, fx.B.get(), sparse.get(), 0.1, fx.DE.get(),
                                                          fx.DC.get(), fx.DP.get(), fx.sel.data(), 6, false,
                                                          nullptr, true); }},
      {"missing DP", [&] { return Prob_roTE_P(10, 6, 3, 4, fx.B.get(), fx.W.get(), fx.rPE, fx.DE.get(), nullptr,
                                              fx.sel.data(), 6, false, nullptr); }},
      {"r(XE.T) option 1", [&] {
         const bool ran = Prob_ro_XE_T(10, 6, 3, 4, fx.Ud.get(), fx.W.get(), fx.rTE, fx.DT.get(), fx.DE.get(), &pXE,
                                       &pXET, 1, false, nullptr);
         EXPECT_FALSE(ran);
         EXPECT_TRUE(std::isnan(pXET));
         return pXE;
       }},
      {"Mantel n 1", [&] {
         const double p = ProbMantel(1, 10, x5.get(), x5.get(), &r);
         EXPECT_TRUE(std::isnan(r));
         return p;
       }},
      {"Mantel nIter 0", [&] { return ProbMantel(5, 0, x5.get(), x5.get(), &r); }},
      {"limiting nIter 0", [&] { return Prob_LimitingSimilarity(0, 6, 4, fx.W.get(), x5.get(), false, false,
                                                                nullptr); }},
  };
  for (const Case& c : cases) {
    InitRndNumberGenerator(8);
    const unsigned long expected = NextDraw();
    InitRndNumberGenerator(8);
    EXPECT_TRUE(std::isnan(c.run())) << c.what;
    EXPECT_EQ(NextDraw(), expected) << c.what << " drew";
  }
}

// A tested side without variance: that statistic NaN ("NA"), the others as
// usual; a control without variance: the lower-order statistic.
TEST(NotComputable, TestedAndControlSides) {
  Fixture fx;
  auto flatDE = Sym<double>(4, std::vector<double>(6, 0.7));
  auto flat = Sym<double>(4, std::vector<double>(6, 0.3));
  M<float> sameRows(6, 3, {1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3});
  M<double> equalTotals(4, 6, {1, 1, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 2, 0});
  double pXE = 0, pXET = 0;

  {  // constant DE: r(TE) not computable, and "NA" in the trace
    Trace t;
    InitRndNumberGenerator(2);
    EXPECT_TRUE(std::isnan(Prob_roTE(10, 6, 3, 4, fx.B.get(), fx.W.get(), flatDE.get(), fx.sel.data(), 6, true, t.f,
                                     false)));
    EXPECT_NE(t.Text().find("Observed ro(TE)=\tNA\n"), std::string::npos);
    EXPECT_TRUE(Prob_ro_XE_T(10, 6, 3, 4, fx.Ud.get(), fx.W.get(), fx.rTE, fx.DT.get(), flatDE.get(), &pXE, &pXET,
                             6, false, nullptr));
    EXPECT_TRUE(std::isnan(pXE) && std::isnan(pXET));
  }
  {  // equal rows of B: no trait varies, so T tells nothing whatever the
     // community totals (every cell one value, DT constant): r(TE) and its
     // partials are not computable, also where the occurrence-weighted
     // lists draw
    InitRndNumberGenerator(2);
    EXPECT_TRUE(std::isnan(Prob_roTE(10, 6, 3, 4, sameRows.get(), equalTotals.get(), fx.DE.get(), fx.sel.data(), 6,
                                     false, nullptr, false)));
    EXPECT_TRUE(std::isnan(Prob_roTE_P(10, 6, 3, 4, sameRows.get(), equalTotals.get(), fx.rPE, fx.DE.get(),
                                       fx.DP.get(), fx.sel.data(), 6, false, nullptr, false)));
    EXPECT_TRUE(std::isnan(Prob_roTE_P(10, 6, 3, 4, sameRows.get(), fx.W.get(), fx.rPE, fx.DE.get(), fx.DP.get(),
                                       fx.sel.data(), 6, false, nullptr, false)));
    EXPECT_TRUE(std::isnan(Prob_roTE_PC(10, 6, 3, 4, sameRows.get(), fx.W.get(), 0.2, fx.DE.get(), fx.DC.get(),
                                        fx.DP.get(), fx.sel.data(), 6, false, nullptr, true)));
  }
  {  // constant DC, DP: the probability of r(TE) (same lists: shuffled in place)
    Trace a, b, c;
    InitRndNumberGenerator(17);
    const double pTE = Prob_roTE(30, 6, 3, 4, fx.B.get(), fx.W.get(), fx.DE.get(), fx.sel.data(), 6, true, a.f, false);
    InitRndNumberGenerator(17);
    const double pTEC = Prob_roTE_C(30, 6, 3, 4, fx.B.get(), fx.W.get(), fx.DE.get(), flat.get(), fx.sel.data(), 6,
                                    true, b.f, false);
    InitRndNumberGenerator(17);
    const double pTEP = Prob_roTE_P(30, 6, 3, 4, fx.B.get(), fx.W.get(), 0.5, fx.DE.get(), flat.get(),
                                    fx.sel.data(), 6, true, c.f, false);
    EXPECT_FALSE(std::isnan(pTE));
    EXPECT_EQ(pTEC, pTE);
    EXPECT_EQ(pTEP, pTE);
    EXPECT_NEAR(b.After("Observed ro(TE)=\t"), 0.3153837451, 2e-6);
    EXPECT_NEAR(c.After("Observed ro(TE.P)=\t"), 0.3153837451, 2e-6);
  }
  {  // constant DT in r(XE.T): r(XE.T) = r(XE)
    InitRndNumberGenerator(6);
    EXPECT_TRUE(Prob_ro_XE_T(30, 6, 3, 4, fx.Ud.get(), fx.W.get(), 0.9, flat.get(), fx.DE.get(), &pXE, &pXET, 6,
                             false, nullptr));
    EXPECT_FALSE(std::isnan(pXE));
    EXPECT_EQ(pXET, pXE);
  }
  {  // ProbMantel with a constant side
    auto x5 = Sym<double>(5, {1, 2, 3, 4, 3, 2, 5, 4, 1, 2});
    auto c5 = Sym<double>(5, std::vector<double>(10, 2));
    double r = 0;
    EXPECT_TRUE(std::isnan(ProbMantel(5, 10, x5.get(), c5.get(), &r)));
    EXPECT_TRUE(std::isnan(r));
  }
  {  // limiting similarity with no community holding two OTUs: overall NaN,
     // each community (value 0, tying every time) still tested
    M<double> single(2, 3, {1, 0, 0, 0, 2, 0});
    M<float> singleF(2, 3, {1, 0, 0, 0, 2, 0});
    auto S = Sym<float>(3, {0.8, 0.2, 0.5});
    std::vector<double> opposite(2), pComm(2);
    InitRndNumberGenerator(3);
    EXPECT_TRUE(std::isnan(Prob_LimitingSimilarity(5, 3, 2, singleF.get(), S.get(), false, false, nullptr)));
    EXPECT_TRUE(std::isnan(Prob_LimitingSimilarityEachComm(5, 3, 2, opposite.data(), pComm.data(), single.get(),
                                                           S.get(), false, false, nullptr)));
    EXPECT_EQ(pComm, (std::vector<double>{1, 1}));
    EXPECT_EQ(opposite, (std::vector<double>{5, 5}));
  }
}

}  // namespace

namespace {

// Golden traces, one member of each trace family, 3 communities x 4 OTUs,
// nIter 3, seed 11. VELDRA_UPDATE_GOLDEN=1 rewrites the files.
}  // namespace

TEST(SingleTestTraces, GoldenFamilies) {
  M<double> W(3, 4, {1, 2, 0, 1, 0, 1, 3, 1, 2, 0, 1, 0});
  M<float> Wf(3, 4, {1, 2, 0, 1, 0, 1, 3, 1, 2, 0, 1, 0});
  M<float> B(4, 2, {0.5, 1, 1.5, 0.2, 0.8, 0.9, 0.1, 1.2});
  M<float> U(4, 2, {1, 0, 0.5, 0.5, 0, 1, 0.3, 0.7});
  std::vector<int> sel{1, 1};
  auto DE = Sym<double>(3, {0.4, 0.9, 0.6});
  auto DP = Sym<double>(3, {0.2, 0.7, 0.5});
  auto DT = Sym<double>(3, {0.3, 0.5, 0.8});
  auto S = Sym<float>(4, {0.9, 0.2, 0.6, 0.4, 0.7, 0.3});
  const auto before = DE.cells;
  {
    Trace t;
    InitRndNumberGenerator(11);
    Prob_roTE(3, 4, 2, 3, B.get(), W.get(), DE.get(), sel.data(), 6, true, t.f, false);
    CheckGolden("roTE", t.Text());
  }
  {
    Trace t;
    InitRndNumberGenerator(11);
    Prob_roTE_P(3, 4, 2, 3, B.get(), W.get(), 0.25, DE.get(), DP.get(), sel.data(), 6, true, t.f, true);
    CheckGolden("roTE_P", t.Text());
  }
  {
    Trace t;
    double pXE = 0, pXET = 0;
    InitRndNumberGenerator(11);
    Prob_ro_XE_T(3, 4, 2, 3, U.get(), Wf.get(), 0.5f, DT.get(), DE.get(), &pXE, &pXET, 6, true, t.f);
    CheckGolden("ro_XE_T", t.Text());
  }
  {
    Trace t;
    std::vector<double> opposite(3), pComm(3);
    InitRndNumberGenerator(11);
    Prob_LimitingSimilarityEachComm(3, 4, 3, opposite.data(), pComm.data(), W.get(), S.get(), false, true, t.f);
    CheckGolden("limiting_similarity", t.Text());
  }
  EXPECT_EQ(DE.cells, before) << "the transposed printing restores the caller's matrix";
}

// The overloads with the normalise flag, on both W twins: without the
// normalisation DT follows the raw community-weighted sums.
TEST(TraitTests, NormaliseFlagOverloads) {
  Fixture fx;
  struct Case {
    bool floatW, normalise;
    double rTE;
  } cases[] = {{false, true, 0.3153837249}, {true, true, 0.3153837249}, {false, false, 0.2838686243},
               {true, false, 0.2838686243}};
  for (const Case& c : cases) {
    Trace t;
    const double p = c.floatW ? Prob_roTE(1, 6, 3, 4, fx.B.get(), fx.Wf.get(), fx.DE.get(), fx.sel.data(), 6, true,
                                          t.f, false, c.normalise)
                              : Prob_roTE(1, 6, 3, 4, fx.B.get(), fx.W.get(), fx.DE.get(), fx.sel.data(), 6, true,
                                          t.f, false, c.normalise);
    EXPECT_EQ(p, 1.0);
    EXPECT_NEAR(t.After("Observed ro(TE)=\t"), c.rTE, 2e-6) << c.floatW << c.normalise;
  }
}

// Both twins of r(XE.T) through one table of numpy replays: every counter of
// r(XE) and r(XE.T), by list source. With -999 in W (community 3, OTU 3) the
// float twin skips the term (0 where the sum is 0), while the double twin's
// permuted X is -999 there and the distances leave that variable out.
TEST(TraitTests, CompositionTwinsReplay) {
  using V = std::vector<double>;
  enum class List { kFresh, kInPlace, kWeighted };
  const V freshXE{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 3, 4, 4, 4, 4, 4,
                  4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5};
  const V freshXET{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 3, 3, 4, 5, 5, 5, 5, 5,
                   5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6};
  const V inPlaceXE{1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3,
                    3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4};
  const V inPlaceXET{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 3, 3, 3, 4, 4, 4,
                     4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5};
  const V weightedXE{1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4,
                     4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 7};
  const V weightedXET{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3,
                      3, 3, 3, 3, 3, 3, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 6};
  const V markedXE{1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3,
                   3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 6};
  const V markedXET{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
                    2, 2, 2, 2, 2, 2, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 5};
  struct Case {
    bool doubleTwin;
    List list;
    bool missing;  // W[2][2] = -999
    const V& xe;
    const V& xet;
  } cases[] = {
      {false, List::kFresh, false, freshXE, freshXET},
      {true, List::kFresh, false, freshXE, freshXET},
      {false, List::kInPlace, false, inPlaceXE, inPlaceXET},
      {true, List::kInPlace, false, inPlaceXE, inPlaceXET},
      {false, List::kWeighted, false, weightedXE, weightedXET},
      {true, List::kWeighted, false, weightedXE, weightedXET},
      {false, List::kWeighted, true, weightedXE, weightedXET},
      {true, List::kWeighted, true, markedXE, markedXET},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.doubleTwin ? "double" : "float") << " list " << static_cast<int>(c.list)
                                      << (c.missing ? " with -999" : ""));
    Fixture fx;
    if (c.missing) fx.W.cells[2][2] = fx.Wf.cells[2][2] = -999;
    Trace t;
    double pXE = 0, pXET = 0;
    InitRndNumberGenerator(99);
    bool ran = false;
    if (c.doubleTwin) {
      ran = c.list == List::kFresh
                ? Prob_ro_XE_T(40, 6, 3, 4, fx.Ud.get(), fx.W.get(), fx.rTE, fx.DT.get(), fx.DE.get(), &pXE, &pXET, 6,
                               true, t.f)
                : Prob_ro_XE_T(40, 6, 3, 4, fx.Ud.get(), fx.W.get(), fx.rTE, fx.DT.get(), fx.DE.get(), &pXE, &pXET, 6,
                               true, t.f, c.list == List::kWeighted);
    } else {
      const float rTE = static_cast<float>(fx.rTE);
      ran = c.list == List::kFresh
                ? Prob_ro_XE_T(40, 6, 3, 4, fx.U.get(), fx.Wf.get(), rTE, fx.DT.get(), fx.DE.get(), &pXE, &pXET, 6,
                               true, t.f)
                : Prob_ro_XE_T(40, 6, 3, 4, fx.U.get(), fx.Wf.get(), rTE, fx.DT.get(), fx.DE.get(), &pXE, &pXET, 6,
                               true, t.f, c.list == List::kWeighted);
    }
    ASSERT_TRUE(ran);
    EXPECT_NEAR(t.After("Observed ro(XE)=\t"), 0.6721591778, 2e-6);
    EXPECT_NEAR(t.After("Observed ro(XE.T)=\t"), 0.7711654043, 2e-6);
    EXPECT_EQ(t.All("Cummulative frequency for ro(XE)="), c.xe);
    EXPECT_EQ(t.All("Cummulative frequency for ro(XE.T)="), c.xet);
    EXPECT_DOUBLE_EQ(pXE, c.xe.back() / 40);
    EXPECT_DOUBLE_EQ(pXET, c.xet.back() / 40);
  }
}

// ---- OTUs moving within the groups the caller gives --------------------------
//
// The kept tests that permute U or S (r(XE), r(XE.T), r(XE.TC), the limiting
// similarity) with the OTUs moving only within the groups their caller
// gives: every OTU alone keeps every arrangement the observed one; groups
// against the exact P over the arrangements they allow
// (tests/reference/kept_tests_otu_groups.py and .out); one group draws as
// no groups at all.
namespace otu_groups {

namespace {

constexpr int kComm = 6, kOTU = 8, kTypes = 3, kEuclid = 6;

// Euclidean distances between the rows of an n x 2 table.
M<double> Euclid(int n, std::vector<double> x) {
  M<double> d(n, n);
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b)
      d.cells[a][b] = std::hypot(x[2 * a] - x[2 * b], x[2 * a + 1] - x[2 * b + 1]);
  return d;
}

// The fixture of kept_tests_otu_groups.py.
struct Fixture {
  std::vector<double> w{3, 0, 1, 0, 2, 0, 1, 0, 0, 2, 0, 1, 0, 3, 0, 1, 1, 0, 2, 0, 0, 1, 2, 0,
                        0, 1, 0, 3, 1, 0, 0, 2, 2, 0, 0, 1, 0, 2, 1, 0, 0, 3, 1, 0, 2, 0, 0, 1};
  std::vector<double> u{0.7, 0.2,  0.1,  0.1, 0.8, 0.1, 0.5, 0.25, 0.25, 0.25, 0.25, 0.5,
                        0.2, 0.6,  0.2,  0.6, 0.3, 0.1, 0.1, 0.3,  0.6,  0.3,  0.5,  0.2};
  std::vector<double> s{0.8, 0.3,  0.55, 0.2, 0.65, 0.4, 0.15, 0.35, 0.6, 0.25, 0.7, 0.45, 0.9, 0.5,
                        0.1, 0.75, 0.3,  0.05, 0.85, 0.6, 0.4,  0.2,  0.95, 0.35, 0.5, 0.15, 0.7, 0.45};
  M<double> W{kComm, kOTU, w};
  M<float> Wf{kComm, kOTU, w};
  M<double> U{kOTU, kTypes, u};
  M<float> Uf{kOTU, kTypes, u};
  M<double> S = WithUnitDiagonal<double>();
  M<float> Sf = WithUnitDiagonal<float>();
  M<double> DE = Euclid(kComm, {1.2, 0.1, 0.7, 0.4, 0.7, 1.0, 0.9, 0.1, 0.6, 1.0, 0.2, 0.4});
  M<double> DT = Euclid(kComm, {0.9, 0.1, 0.2, 0.7, 0.6, 0.4, 0.3, 0.9, 0.8, 0.3, 0.1, 0.5});
  M<double> DC = Sym<double>(kComm, {1.0, 0.4, 0.7, 0.2, 0.9, 0.5, 0.3, 0.8, 0.6, 0.1, 0.45, 0.75, 0.25, 0.65,
                                     0.35});
  static constexpr double rTE = 0.135664631991;  // r(DT, DE), kept_tests_otu_groups.out
  template <class T>
  M<T> WithUnitDiagonal() {
    M<T> m = Sym<T>(kOTU, s);
    for (int k = 0; k < kOTU; ++k) m.cells[k][k] = 1;
    return m;
  }
};

// Groups {0, 2, 5}, {1, 4, 7}, {3, 6}, numbered as GroupOtusByMissingTraits
// numbers them.
const int kThreeGroups[kOTU] = {0, 1, 0, 2, 1, 0, 2, 1};
const int kAlone[kOTU] = {0, 1, 2, 3, 4, 5, 6, 7};
const int kOneGroup[kOTU] = {0, 0, 0, 0, 0, 0, 0, 0};

// How a member is run: nIter iterations with the given groups, the trace
// (when set) to f, on the workers of pool.
struct Call {
  Fixture& x;
  int nIter;
  const int* groups;
  bool trace;
  std::FILE* f;
  WorkerPool& pool;
};

// One member of the tests: its P values (for the limiting similarity per
// community, the overall P, each community's P, then each count on the
// other side).
struct Member {
  const char* name;
  std::function<std::vector<double>(const Call&)> run;
};

// Prob_ro_XE_T with U, W and r(TE) of the given precisions; `list` is
// nothing (fresh lists) or the weighted flag.
template <class TU, class TW, class R, class... List>
std::vector<double> XE(const Call& c, TU** U, TW** W, R rTE, List... list) {
  double a = 0, b = 0;
  const bool ran = Prob_ro_XE_T(c.nIter, kOTU, kTypes, kComm, U, W, rTE, c.x.DT.get(), c.x.DE.get(), &a, &b, kEuclid,
                                c.trace, c.f, list..., c.pool, c.groups);
  EXPECT_EQ(ran, c.groups != kAlone);  // every OTU alone: nothing can move, the test does not run
  return {a, b};
}

// Prob_ro_PE_X (pe) or Prob_ro_XE_TC (r(TE.C) 0.1) on double U and W.
std::vector<double> Other(const Call& c, bool pe, bool weighted) {
  Fixture& x = c.x;
  double a = 0, b = 0;
  const bool ran = pe ? Prob_ro_PE_X(c.nIter, kOTU, kTypes, kComm, x.U.get(), x.W.get(), x.rTE, x.DT.get(),
                                     x.DE.get(), &a, &b, kEuclid, c.trace, c.f, weighted, c.pool, c.groups)
                      : Prob_ro_XE_TC(c.nIter, kOTU, kTypes, kComm, x.U.get(), x.W.get(), 0.1, x.DT.get(),
                                      x.DE.get(), x.DC.get(), &a, &b, kEuclid, c.trace, c.f, weighted, c.pool,
                                      c.groups);
  EXPECT_EQ(ran, c.groups != kAlone);
  return {a, b};
}

template <class TW, class TS>
std::vector<double> Limiting(const Call& c, TW** W, TS** S, bool dissimilarity) {
  return {static_cast<double>(
      Prob_LimitingSimilarity(c.nIter, kOTU, kComm, W, S, dissimilarity, c.trace, c.f, c.pool, c.groups))};
}

const std::vector<Member>& Members() {
  static const std::vector<Member> members = {
      {"r(XE.T) float, fresh lists",
       [](const Call& c) { return XE(c, c.x.Uf.get(), c.x.Wf.get(), static_cast<float>(c.x.rTE)); }},
      {"r(XE.T) float, in place",
       [](const Call& c) { return XE(c, c.x.Uf.get(), c.x.Wf.get(), static_cast<float>(c.x.rTE), false); }},
      {"r(XE.T) float, occurrence-weighted",
       [](const Call& c) { return XE(c, c.x.Uf.get(), c.x.Wf.get(), static_cast<float>(c.x.rTE), true); }},
      {"r(XE.T) double, fresh lists", [](const Call& c) { return XE(c, c.x.U.get(), c.x.W.get(), c.x.rTE); }},
      {"r(XE.T) double, in place", [](const Call& c) { return XE(c, c.x.U.get(), c.x.W.get(), c.x.rTE, false); }},
      {"r(XE.T) double, occurrence-weighted",
       [](const Call& c) { return XE(c, c.x.U.get(), c.x.W.get(), c.x.rTE, true); }},
      {"r(XE.T) double U, float W, occurrence-weighted",
       [](const Call& c) { return XE(c, c.x.U.get(), c.x.Wf.get(), c.x.rTE, true); }},
      {"Prob_ro_PE_X, occurrence-weighted", [](const Call& c) { return Other(c, true, true); }},
      {"r(XE.TC), in place", [](const Call& c) { return Other(c, false, false); }},
      {"r(XE.TC), occurrence-weighted", [](const Call& c) { return Other(c, false, true); }},
      {"limiting similarity, float", [](const Call& c) { return Limiting(c, c.x.Wf.get(), c.x.Sf.get(), false); }},
      {"limiting similarity, double", [](const Call& c) { return Limiting(c, c.x.W.get(), c.x.S.get(), false); }},
      {"limiting dissimilarity, double",
       [](const Call& c) {
         M<double> D(kOTU, kOTU);
         for (int a = 0; a < kOTU; ++a)
           for (int b = 0; b < kOTU; ++b) D.cells[a][b] = 1 - c.x.S.cells[a][b];
         return Limiting(c, c.x.W.get(), D.get(), true);
       }},
      {"limiting similarity, each community",
       [](const Call& c) {
         std::vector<double> pComm(kComm), opposite(kComm);
         std::vector<double> out{Prob_LimitingSimilarityEachComm(c.nIter, kOTU, kComm, opposite.data(),
                                                                 pComm.data(), c.x.W.get(), c.x.Sf.get(), false,
                                                                 c.trace, c.f, c.pool, c.groups)};
         out.insert(out.end(), pComm.begin(), pComm.end());
         out.insert(out.end(), opposite.begin(), opposite.end());
         return out;
       }},
  };
  return members;
}

bool EachCommunity(const Member& m) { return std::string(m.name) == "limiting similarity, each community"; }

}  // namespace

// Every OTU alone in its group: no draw can move anything, so the test has
// no P: every value is NaN (each community's count on the other side too)
// and nothing is drawn. Without the groups the same fixture gives every P
// below 1.
TEST(KeptTestsOtuGroups, EveryOtuAloneGivesNoP) {
  const int nIter = 200;
  WorkerPool pool(2);
  for (const Member& m : Members()) {
    SCOPED_TRACE(m.name);
    Fixture x;
    InitRndNumberGenerator(17);
    const unsigned long first = NextDraw();
    InitRndNumberGenerator(17);
    const std::vector<double> alone = m.run({x, nIter, kAlone, false, nullptr, pool});
    EXPECT_EQ(NextDraw(), first);
    InitRndNumberGenerator(17);
    const std::vector<double> free = m.run({x, nIter, nullptr, false, nullptr, pool});
    const std::size_t probabilities = EachCommunity(m) ? 1 + kComm : alone.size();
    for (std::size_t s = 0; s < probabilities; ++s) EXPECT_LT(free[s], 1.0) << s;
    for (double v : alone) EXPECT_TRUE(std::isnan(v)) << v;
  }
}

// Three groups: the P of the plain lists equal to the exact P over the 72
// arrangements the groups allow (kept_tests_otu_groups.out), each taken
// once, for three seeds and two numbers of iterations; the P of the
// occurrence-weighted lists equal to the exact P over their 2,916 distinct
// lists with their probabilities, each taken once with the draws giving it,
// the same for three seeds and two numbers of iterations. Without the groups the P are those of every arrangement of the 8
// OTUs (r(XE) 0.1418, r(XE.T) 0.1792, limiting similarity 0.0575;
// occurrence-weighted about 0.156 and 0.195), far outside these intervals.
TEST(KeptTestsOtuGroups, ThreeGroupsAgreeWithTheExactRestrictedP) {
  const int nIter = 20000;
  const std::vector<double> plainXE = {47.0 / 72, 49.0 / 72}, weightedXE = {0.708662840, 0.730856718};
  struct Case {
    const char* member;
    std::vector<double> exact;
  };
  const Case cases[] = {
      {"r(XE.T) float, fresh lists", plainXE},
      {"r(XE.T) float, in place", plainXE},
      {"r(XE.T) float, occurrence-weighted", weightedXE},
      {"r(XE.T) double, fresh lists", plainXE},
      {"r(XE.T) double, in place", plainXE},
      {"r(XE.T) double, occurrence-weighted", weightedXE},
      {"r(XE.T) double U, float W, occurrence-weighted", weightedXE},
      {"limiting similarity, float", {2.0 / 72}},
      {"limiting similarity, double", {2.0 / 72}},
      {"limiting similarity, each community",
       {2.0 / 72, 2.0 / 72, 46.0 / 72, 36.0 / 72, 36.0 / 72, 18.0 / 72, 20.0 / 72}},
  };
  WorkerPool pool(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    const Member* member = nullptr;
    for (const Member& m : Members())
      if (std::string(m.name) == c.member) member = &m;
    ASSERT_NE(member, nullptr);
    Fixture x;
    const bool weighted = std::string(c.member).find("occurrence-weighted") != std::string::npos;
    // No more lists than the iterations, each taken once, so the P is the
    // exact one whatever the seed and iterations.
    for (int iterations : {weighted ? 3000 : 100, nIter})
      for (unsigned long seed : {4321UL, 1UL, 77UL}) {
        SCOPED_TRACE(std::to_string(iterations) + " " + std::to_string(seed));
        InitRndNumberGenerator(seed);
        const unsigned long first = NextDraw();
        InitRndNumberGenerator(seed);
        const std::vector<double> p = member->run({x, iterations, kThreeGroups, false, nullptr, pool});
        EXPECT_EQ(NextDraw(), first);  // nothing drawn
        ASSERT_GE(p.size(), c.exact.size());
        for (std::size_t s = 0; s < c.exact.size(); ++s)
          EXPECT_NEAR(p[s], c.exact[s], 1e-7) << s;  // k / 72 (in float for limiting similarity); 9 decimals
      }
  }
}

// Two OTUs of one group identical in U (OTU 5's row set to OTU 2's, from
// 1): exchanging them changes nothing, so the 72 lists within the groups are
// 36 distinct arrangements (kept_tests_identical_pair.py, which tells them
// apart by the permuted U itself and counts k independently). 40 iterations
// and more: each is taken once, P = k / 36 exact at every seed, nothing
// drawn (counted as 72 lists, 40 iterations would draw).
TEST(KeptTestsOtuGroups, IdenticalPairCountsOnceAndGivesTheExactP) {
  const double xe = 16.0 / 36, xet = 17.0 / 36;  // kept_tests_identical_pair.out
  WorkerPool pool(2);
  for (const char* name : {"r(XE.T) float, fresh lists", "r(XE.T) float, in place", "r(XE.T) double, fresh lists",
                           "r(XE.T) double, in place"}) {
    SCOPED_TRACE(name);
    const Member* member = nullptr;
    for (const Member& m : Members())
      if (std::string(m.name) == name) member = &m;
    ASSERT_NE(member, nullptr);
    for (int iterations : {40, 500, 36})  // 36: as many iterations as arrangements
      for (unsigned long seed : {4321UL, 1UL, 77UL}) {
        SCOPED_TRACE(std::to_string(iterations) + " " + std::to_string(seed));
        Fixture x;
        for (int t = 0; t < kTypes; ++t) {
          x.U.cells[4][static_cast<std::size_t>(t)] = x.U.cells[1][static_cast<std::size_t>(t)];
          x.Uf.cells[4][static_cast<std::size_t>(t)] = x.Uf.cells[1][static_cast<std::size_t>(t)];
        }
        InitRndNumberGenerator(seed);
        const unsigned long first = NextDraw();
        InitRndNumberGenerator(seed);
        const std::vector<double> p = member->run({x, iterations, kThreeGroups, false, nullptr, pool});
        EXPECT_EQ(NextDraw(), first);
        ASSERT_EQ(p.size(), 2u);
        EXPECT_NEAR(p[0], xe, 1e-12);
        EXPECT_NEAR(p[1], xet, 1e-12);
      }
  }
}

// One group restricts nothing: the P, the trace and the generator after the
// test are those of no groups, for every member.
TEST(KeptTestsOtuGroups, OneGroupDrawsAsNoGroups) {
  const int nIter = 40;
  WorkerPool pool(3);
  for (const Member& m : Members()) {
    SCOPED_TRACE(m.name);
    Fixture x;
    Trace none, one;
    InitRndNumberGenerator(99);
    const std::vector<double> a = m.run({x, nIter, nullptr, true, none.f, pool});
    const unsigned long afterNone = NextDraw();
    InitRndNumberGenerator(99);
    const std::vector<double> b = m.run({x, nIter, kOneGroup, true, one.f, pool});
    const unsigned long afterOne = NextDraw();
    EXPECT_EQ(a, b);
    EXPECT_EQ(afterNone, afterOne);
    EXPECT_FALSE(none.Text().empty());
    EXPECT_EQ(none.Text(), one.Text());
  }
}

}  // namespace otu_groups

}  // namespace functional_single_statistic_tests_test
