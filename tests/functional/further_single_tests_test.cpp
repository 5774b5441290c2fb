// The further single-statistic permutation tests: trait, belonging and Rao
// joint tests, Procrustes tests, the further r(XE.T) forms, the tests
// conditioned on the phylogeny and the redundancy test. Reference values:
// tests/reference/functional_further_tests.py (numpy replays with GSL's
// MT19937 seeding, the inverse correlation matrix, Rao by hand; .out beside
// it) and functional_further_tests.R (vegan's protest, ade4's RV.rtest and
// divc; _R.out). At the end, the kept tests that receive U, S or Q without
// B given the groups of the same missing traits by their caller: every OTU
// alone in its group moves nothing (P = 1), one group draws as no labels
// (same P, trace and next draw), and within three groups the Monte Carlo P
// approaches the exact P over the 72 arrangements within them
// (kept_tests_missing_groups.py and .out beside it).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/parallel_permutations.hpp"
#include "functional/composition_tests.hpp"
#include "functional/joint_permutation.hpp"
#include "functional/missing_pattern_groups.hpp"
#include "functional/redundancy_permutation.hpp"
#include "functional/single_statistic_kernel.hpp"
#include "functional/single_statistic_tests.hpp"
#include "functional/single_test_support.hpp"
#include "functional/trait_belonging_rao_tests.hpp"
#include "numeric/random.hpp"
#include "resemblance/rao.hpp"

namespace functional_further_single_tests_test {

namespace {

using namespace single_tests;

// The 4-community x 6-OTU fixture of functional_single_tests.py, with the
// similarities S of functional_further_tests.py.
struct Fixture {
  M<double> W{4, 6, {1, 0, 2, 0, 3, 1, 0, 3, 1, 0, 2, 0, 2, 1, 0, 1, 0, 0, 0, 0, 1, 2, 1, 3}};
  M<float> B{6, 3, {1.0, 0.5, 2.0, 0.2, 1.5, 1.0, 0.7, 0.1, 0.4, 1.3, 0.9, 0.0, 0.4, 0.6, 1.1, 0.9, 1.2, 0.3}};
  M<double> U{6, 3, {1, 0, 0, 0.5, 0.5, 0, 0, 1, 0, 0, 0.3, 0.7, 0, 0, 1, 0.2, 0.2, 0.6}};
  M<float> E{4, 2, {0.5, 0.5, 0.9, 0.2, 0.1, 0.1, 0.6, 1.0}};
  M<double> Ed{4, 2, {0.5, 0.5, 0.9, 0.2, 0.1, 0.1, 0.6, 1.0}};
  M<double> DE = Sym<double>(4, {0.5, std::sqrt(0.32), std::sqrt(0.26), std::sqrt(0.65), std::sqrt(0.73),
                                 std::sqrt(1.06)});
  M<double> DP = Sym<double>(4, {0.3, 0.8, 0.5, 0.6, 0.2, 0.9});
  M<double> DC = Sym<double>(4, {1.0, 0.4, 0.7, 0.2, 0.9, 0.5});
  M<double> DT = Sym<double>(4, {0.2831575655, 0.1784832676, 0.4489750079, 0.1693002893, 0.5803338098,
                                 0.416630094});
  M<float> S = WithUnitDiagonal(Sym<float>(6, {0.8, 0.3, 0.5, 0.1, 0.6, 0.4, 0.7, 0.2, 0.5, 0.9, 0.3, 0.6, 0.2, 0.4,
                                               0.7}));
  std::vector<int> sel{1, 0, 1};
  static constexpr int kEuclid = 6;
  static constexpr double rTE = 0.3153837249431555;

  static M<float> WithUnitDiagonal(M<float> m) {
    for (int i = 0; i < m.rows; ++i) m.cells[i][i] = 1;
    return m;
  }
};

std::vector<double> Counts(const std::vector<double>& p, int nIter) {
  std::vector<double> c;
  for (double v : p) c.push_back(v * nIter);
  return c;
}

}  // namespace

// ---- the kernel's permuted Rao entropy ------------------------------------------

TEST(PermutedRaoTest, EqualsTheEntropyOfThePermutedMatrix) {
  Fixture fx;
  PermutedRao rao(6, fx.S.get(), false, true);
  M<float> Sp(6, 6);
  // A permutation, and an occurrence-weighted draw with OTUs 2 and 5 twice.
  for (const std::vector<int>& list : {std::vector<int>{3, 1, 6, 2, 5, 4}, std::vector<int>{2, 5, 5, 1, 2, 6}}) {
    PermuteRowsAndColumns(6, fx.S.get(), list.data(), Sp.get());
    for (int i = 0; i < 4; ++i)
      EXPECT_NEAR(rao.Index(fx.W.cells[i].data(), list.data()), RaoIndex(6, fx.W.cells[i].data(), Sp.get(), false),
                  1e-12);
  }
  // By hand (functional_further_tests.py): s01 = 0.5, W (1, 1, 0).
  M<double> S3(3, 3, {1, 0.5, 0, 0.5, 1, 0, 0, 0, 1});
  std::vector<double> w{1, 1, 0};
  std::vector<int> identity{1, 2, 3};
  EXPECT_NEAR(PermutedRao(3, S3.get(), false, true).Index(w.data(), identity.data()), 0.353553390593, 1e-12);
}

// ---- the observed arrangement through the permuted routine ---------------------

// The observed C and D of a community matrix are those of the identity list
// bit for bit (a fuzzy U whose values single precision does not hold, a W
// of several terms per cell), for the float and the double C.
TEST(CommunityMatrixTest, ObservedIsTheIdentityArrangementBitForBit) {
  M<double> W{4, 5, {1, 2.5, 0, 3, 0.7, 0.5, 0, 3, 1.3, 2, 2, 1, 1, 0.3, 0, 0.9, 1.1, 0.6, 2.2, 1}};
  M<double> U{5, 3, {1.0 / 3, 2.0 / 3, 0, 0.1, 0.7, 0.2, 0.45, 0.35, 0.2, 1.0 / 7, 2.0 / 7, 4.0 / 7, 0.3, 0.3, 0.4}};
  const std::vector<int> identity{1, 2, 3, 4, 5};
  const int code = TranslateReseOpt_VELDRA_TARVIX(Fixture::kEuclid);
  auto check = [&](auto observed, auto permuted) {
    observed.Observed();
    permuted.Permuted(identity.data());
    for (int i = 0; i < 4; ++i) {
      for (int c = 0; c < 3; ++c) EXPECT_EQ(observed.C()[i][c], permuted.C()[i][c]) << i << " " << c;
      for (int j = i + 1; j < 4; ++j) EXPECT_EQ(observed.D()[i][j], permuted.D()[i][j]) << i << " " << j;
    }
  };
  check(CommunityMatrix<double, double>(4, 5, 3, W.get(), U.get(), code, CommunityProduct{}),
        CommunityMatrix<double, double>(4, 5, 3, W.get(), U.get(), code, CommunityProduct{}));
  check(CommunityMatrix<double, double, double>(4, 5, 3, W.get(), U.get(), code, CommunityProduct{}),
        CommunityMatrix<double, double, double>(4, 5, 3, W.get(), U.get(), code, CommunityProduct{}));
}

// OTUs 5 and 6, in no community, are the only pair free to move (a pattern
// of missing traits of their own; the others each alone): the two
// arrangements give every community value alike, so each reaches the
// observed one and every P is exactly 2 / 2 = 1, at any seed and number of
// iterations (1 where the two values must be counted by hand).
TEST(CommunityMatrixTest, TwoArrangementsThatChangeNothingGivePOne) {
  Fixture fx;
  M<double> W{4, 6, {1.3, 0, 2.1, 0.7, 0, 0, 0, 3.3, 1.1, 0.4, 0, 0, 2.2, 1.7, 0, 1.9, 0, 0, 0, 1.6, 1.2, 2.3, 0, 0}};
  M<double> U{6, 3, {1.0 / 3, 2.0 / 3, 0, 0.1, 0.7, 0.2, 0.45, 0.35, 0.2, 1.0 / 7, 2.0 / 7, 4.0 / 7, 0.3, 0.3, 0.4,
                     0.2, 0.2, 0.6}};
  const double m = -999;
  M<float> B{6, 3, {1.0, 0.5, 2.0, m, 1.5, 1.0, 0.7, m, 0.4, 1.3, 0.9, m, m, m, 1.1, m, m, 0.3}};
  std::vector<int> sel{1, 1, 1, 1};
  for (int iterations : {2, 30})
    for (unsigned long seed : {1UL, 2UL, 3UL}) {
      SCOPED_TRACE(std::to_string(iterations) + " " + std::to_string(seed));
      std::vector<double> p(5, 0);
      int values = 0;
      auto expectOne = [&](const char* what) {
        for (double v : p) {
          if (std::isnan(v)) continue;
          ++values;
          EXPECT_EQ(v, 1.0) << what;
        }
      };
      InitRndNumberGenerator(seed);
      ASSERT_TRUE(Prob_ro_Traits(iterations, 3, sel.data(), 6, 3, 4, B.get(), fx.S.get(), U.get(), W.get(),
                                 fx.DE.get(), &p[0], &p[1], &p[2], &p[3], &p[4], Fixture::kEuclid, false, nullptr,
                                 false));
      expectOne("Mantel");
      for (int choice : {2, 3}) {
        ASSERT_TRUE(Prob_ro_Traits(iterations, 3, sel.data(), 6, 3, 2, 4, B.get(), fx.S.get(), U.get(), W.get(),
                                   fx.E.get(), fx.DE.get(), &p[0], &p[1], &p[2], &p[3], &p[4], Fixture::kEuclid,
                                   false, nullptr, false, choice));
        expectOne(choice == 2 ? "Procrustes" : "RV");
      }
      ASSERT_TRUE(Prob_Procrustes_Traits(iterations, 3, sel.data(), 6, 3, 4, B.get(), fx.S.get(), U.get(),
                                         W.get(), 2, fx.E.get(), &p[0], &p[1], &p[2], &p[3], &p[4], false, nullptr,
                                         false));
      expectOne("Procrustes traceW");
      p.assign(5, std::nan(""));
      p[0] = Prob_ProcrustesTE(iterations, 6, 3, 4, B.get(), W.get(), sel.data(), 2, fx.E.get(), false, nullptr,
                               false);
      expectOne("Procrustes trace(TE)");
      EXPECT_GT(values, 12);
    }
}

// Trait c is 5 in every OTU present in some community; an OTU in no
// community (first or last of seven) has c = 9. Whether c varies is decided
// over the OTUs present, so c tells nothing: Prob_ro_Traits (Mantel,
// Procrustes, RV), Prob_ProcrustesTE and Prob_roTE with {q, c} give the
// observed values and P they give with {q} alone, at the same seed (the
// arrangements do not depend on c, which no OTU misses).
TEST(TraitTests, AnOtuInNoCommunityDecidesNotWhetherATraitVaries) {
  Fixture fx;
  const float q[6] = {1.0f, 0.2f, 0.7f, 1.3f, 0.4f, 0.9f};
  for (int absent : {0, 6}) {
    SCOPED_TRACE(absent == 0 ? "first" : "last");
    // OTU k of the seven: the fixture's OTU `from[k]`, or -1 for the absent one.
    std::vector<int> from;
    for (int k = 0, f = 0; k < 7; ++k) from.push_back(k == absent ? -1 : f++);
    M<float> B{7, 2};
    M<double> U{7, 3}, W{4, 7};
    M<float> S{7, 7};
    for (int k = 0; k < 7; ++k) {
      const int f = from[static_cast<std::size_t>(k)];
      B.cells[k][0] = f < 0 ? 0.8f : q[f];
      B.cells[k][1] = f < 0 ? 9.0f : 5.0f;
      for (int t = 0; t < 3; ++t) U.cells[k][t] = f < 0 ? (t == 2 ? 0.5 : 0.25) : fx.U.cells[f][t];
      for (int i = 0; i < 4; ++i) W.cells[i][k] = f < 0 ? 0.0 : fx.W.cells[i][f];
      for (int l = 0; l < 7; ++l) {
        const int g = from[static_cast<std::size_t>(l)];
        S.cells[k][l] = k == l ? 1.0f : f < 0 || g < 0 ? 0.5f : fx.S.cells[f][g];
      }
    }
    // The observed lines of the trace, and the probabilities.
    struct Run {
      std::string observed;
      std::vector<double> p;
    };
    const auto observedLines = [](const std::string& text) {
      std::string out;
      std::istringstream in(text);
      for (std::string line; std::getline(in, line);)
        if (line.find("Observed") != std::string::npos) out += line + "\n";
      return out;
    };
    const auto run = [&](int withC, int test) {
      std::vector<int> sel{1, withC, 1};
      std::vector<double> p(5, 0);
      Trace t;
      InitRndNumberGenerator(17);
      if (test == 0)
        EXPECT_TRUE(Prob_ro_Traits(19, 2, sel.data(), 7, 3, 4, B.get(), S.get(), U.get(), W.get(), fx.DE.get(),
                                   &p[0], &p[1], &p[2], &p[3], &p[4], Fixture::kEuclid, true, t.f, false));
      else if (test <= 2)
        EXPECT_TRUE(Prob_ro_Traits(19, 2, sel.data(), 7, 3, 2, 4, B.get(), S.get(), U.get(), W.get(), fx.E.get(),
                                   fx.DE.get(), &p[0], &p[1], &p[2], &p[3], &p[4], Fixture::kEuclid, true, t.f,
                                   false, test + 1));
      else if (test == 3)
        p = {Prob_ProcrustesTE(19, 7, 2, 4, B.get(), W.get(), sel.data(), 2, fx.E.get(), true, t.f, false)};
      else
        p = {Prob_roTE(19, 7, 2, 4, B.get(), W.get(), fx.DE.get(), sel.data(), Fixture::kEuclid, true, t.f, false)};
      return Run{observedLines(t.Text()), p};
    };
    for (int test = 0; test < 5; ++test) {
      SCOPED_TRACE(test);
      const Run without = run(0, test), with = run(1, test);
      EXPECT_FALSE(without.observed.empty());
      EXPECT_EQ(with.observed, without.observed);
      ASSERT_EQ(with.p.size(), without.p.size());
      for (std::size_t i = 0; i < with.p.size(); ++i)
        if (!(std::isnan(with.p[i]) && std::isnan(without.p[i]))) {
          EXPECT_EQ(with.p[i], without.p[i]) << i;
        }
    }
  }
}

// ---- redundancy -------------------------------------------------------------------

TEST(RedundancyTest, TwinsReplayNumpy) {
  // Seed 99, nIter 40, D the Gini-Simpson index of each community.
  struct Case {
    bool weighted;
    std::vector<double> counts;
  };
  const std::vector<Case> cases = {{false, {35, 40, 2, 13}}, {true, {38, 40, 12, 21}}};
  const std::vector<double> observed{0.1600055391, 0.0909070461, 0.2679545881, 0.2266904391};
  for (const Case& c : cases) {
    for (int twin = 0; twin < 2; ++twin) {
      Fixture fx;
      std::vector<double> D(4), P(4);
      for (int i = 0; i < 4; ++i)
        D[i] = RaoIndex(6, fx.W.cells[i].data(), static_cast<float**>(nullptr), false, false, true);
      Trace t;
      InitRndNumberGenerator(99);
      M<double> Sd(6, 6);
      for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) Sd.cells[i][j] = fx.S.cells[i][j];
      const bool ok = twin == 0 ? Prob_Redundancy(40, 6, 0, 4, D.data(), P.data(), fx.S.get(), fx.W.get(), false,
                                                  true, t.f, c.weighted)
                                : Prob_Redundancy(40, 6, 0, 4, D.data(), P.data(), Sd.get(), fx.W.get(), false, true,
                                                  t.f, c.weighted);
      ASSERT_TRUE(ok);
      EXPECT_EQ(Counts(P, 40), c.counts) << "weighted " << c.weighted << " twin " << twin;
      const std::string text = t.Text();
      const size_t at = text.find("\nObserved redundancy in 4 communities\n");
      ASSERT_NE(at, std::string::npos);
      std::istringstream in(text.substr(at + 38));
      for (double v : observed) {
        double got;
        in >> got;
        EXPECT_NEAR(got, v, 1e-6);
      }
    }
  }
}

// A community without any OTU in the data (a fifth, all 0) has no P; the
// others keep, at the same seed, the P they have without it.
TEST(RedundancyTest, ACommunityWithoutOtusHasNoP) {
  for (bool weighted : {false, true}) {
    SCOPED_TRACE(weighted);
    Fixture fx;
    M<double> W5(5, 6);
    for (int i = 0; i < 4; ++i) W5.cells[i] = fx.W.cells[i];
    std::vector<double> D(5, 0), P4(4), P5(5);
    for (int i = 0; i < 4; ++i)
      D[i] = RaoIndex(6, fx.W.cells[i].data(), static_cast<float**>(nullptr), false, false, true);
    InitRndNumberGenerator(99);
    ASSERT_TRUE(Prob_Redundancy(40, 6, 0, 4, D.data(), P4.data(), fx.S.get(), fx.W.get(), false, false, nullptr,
                                weighted));
    InitRndNumberGenerator(99);
    ASSERT_TRUE(
        Prob_Redundancy(40, 6, 0, 5, D.data(), P5.data(), fx.S.get(), W5.get(), false, false, nullptr, weighted));
    EXPECT_EQ(std::vector<double>(P5.begin(), P5.begin() + 4), P4);
    EXPECT_TRUE(std::isnan(P5[4])) << P5[4];
  }
}

TEST(RedundancyTest, EdgeCases) {
  // Identity similarities: exchanging any two OTUs changes nothing, so no
  // OTU can move and there is no P (nothing drawn), whatever nIter.
  M<double> W(3, 4, {1, 2, 0, 1, 0, 0, 0, 0, 3, 1, 1, 0});
  M<float> I(4, 4, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  std::vector<double> D(3), P(3);
  for (int i = 0; i < 3; ++i)
    D[i] = RaoIndex(4, W.cells[i].data(), static_cast<float**>(nullptr), false, false, true);
  for (int nIter : {1, 25}) {
    InitRndNumberGenerator(3);
    const unsigned long expected = NextDraw();
    InitRndNumberGenerator(3);
    EXPECT_FALSE(Prob_Redundancy(nIter, 4, 0, 3, D.data(), P.data(), I.get(), W.get(), false, false, nullptr, false));
    for (double p : P) EXPECT_TRUE(std::isnan(p));
    EXPECT_EQ(NextDraw(), expected);
  }
  // Rao by hand: s01 = 0.5, W (1, 1, 0), D = 0.5 gives 0.146447 (the trace).
  M<double> W1(1, 3, {1, 1, 0});
  M<float> S3(3, 3, {1, 0.5, 0, 0.5, 1, 0, 0, 0, 1});
  std::vector<double> D1{0.5}, P1(1);
  Trace t;
  Prob_Redundancy(1, 3, 0, 1, D1.data(), P1.data(), S3.get(), W1.get(), false, true, t.f, false);
  EXPECT_NE(t.Text().find("\nObserved redundancy in 1 communities\n0.146447\t\n"), std::string::npos);
  // Refused: an occurrence list shorter than nOTU, nIter 0; nothing drawn.
  M<double> sparse(2, 4, {1, 0, 0, 0, 0, 0, 2, 0});
  for (int nIter : {0, 10}) {
    InitRndNumberGenerator(5);
    const unsigned long expected = NextDraw();
    InitRndNumberGenerator(5);
    EXPECT_FALSE(Prob_Redundancy(nIter, 4, 0, 2, D.data(), P.data(), I.get(), sparse.get(), false, false, nullptr,
                                 true));
    EXPECT_TRUE(std::isnan(P[0]) && std::isnan(P[1]));
    EXPECT_EQ(NextDraw(), expected);
  }
  InteractionMatrix(0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0, false, nullptr, false);
}

// Three OTUs, 1 and 2 alike to 0.5 and unlike 3, so exchanging 1 and 2
// changes nothing: 3 distinct arrangements (which of the three positions the
// unlike OTU takes), fewer than the iterations, each taken once. By hand:
// community 1 holds OTUs 1 and 2, the closest pair: only the identity keeps
// its redundancy, P = 1/3; community 2 holds OTUs 2 and 3, unlike: every
// arrangement gives it an unlike pair or the alike one, P = 3/3. Exact, so
// the same at every seed and number of iterations.
//
// The second row holds similarities and abundances that single precision does
// not hold exactly (0.1, 0.7, 1/3), in the double form: OTUs 1 and 2 at
// similarity 0.1, each at 0.7 with OTU 3, D the Rao entropies of the two
// communities (equal shares, d = sqrt(1 - s): sqrt(0.9) / 2 and
// sqrt(0.3) / 2), so that each observed redundancy is about 0 and the
// rounding of S to float moves it far more than the one-ulp tie. The
// observed value must come from the routine of the permuted arrangements
// (S as float) too. By hand: community 1 holds the
// unlike pair, every arrangement reaches it, P = 3/3; community 2 holds a
// pair alike to 0.7, which every arrangement but the one that gives it OTUs
// 1 and 2 keeps, P = 2/3.
TEST(RedundancyTest, FewArrangementsGiveTheExactP) {
  M<double> W(2, 3, {1, 1, 0, 0, 1, 1});
  M<float> S(3, 3, {1, 0.5f, 0, 0.5f, 1, 0, 0, 0, 1});
  const double third = 1.0 / 3;
  M<double> Wd(2, 3, {third, third, 0, 0, third, third});
  M<double> Sd(3, 3, {1, 0.1, 0.7, 0.1, 1, 0.7, 0.7, 0.7, 1});
  struct Row {
    bool inexact;
    std::vector<double> D, P;
  };
  const Row rows[] = {{false, {1, 1}, {1.0 / 3, 1}},
                      {true, {std::sqrt(0.9) / 2, std::sqrt(0.3) / 2}, {1, 2.0 / 3}}};
  for (const Row& row : rows)
    for (int nIter : {10, 500, 3})  // 3: as many iterations as arrangements
      for (unsigned long seed : {1UL, 77UL, 4242UL}) {
        std::vector<double> D = row.D, P(2);
        InitRndNumberGenerator(seed);
        ASSERT_TRUE(row.inexact ? Prob_Redundancy(nIter, 3, 0, 2, D.data(), P.data(), Sd.get(), Wd.get(), false,
                                                  false, nullptr, false)
                                : Prob_Redundancy(nIter, 3, 0, 2, D.data(), P.data(), S.get(), W.get(), false, false,
                                                  nullptr, false));
        EXPECT_DOUBLE_EQ(P[0], row.P[0]) << row.inexact << " " << nIter << " " << seed;
        EXPECT_DOUBLE_EQ(P[1], row.P[1]) << row.inexact << " " << nIter << " " << seed;
      }
}

// ---- the joint trait, belonging and Rao test ------------------------------------------

TEST(TraitsJointTest, MantelTwinsReplayNumpy) {
  // Seed 99, nIter 40: every counter of the numpy replay, through both
  // overloads (the second with the Mantel choice: R in float).
  struct Case {
    bool weighted;
    std::vector<double> counts;  // XE, TE, XE.T, RE, XE.TR
  };
  const std::vector<Case> cases = {{false, {4, 23, 3, 19, 6}}, {true, {7, 21, 4, 22, 12}}};
  for (const Case& c : cases) {
    for (int twin = 0; twin < 2; ++twin) {
      Fixture fx;
      std::vector<double> p(5);
      Trace t;
      InitRndNumberGenerator(99);
      const bool ok =
          twin == 0
              ? Prob_ro_Traits(40, 3, fx.sel.data(), 6, 3, 4, fx.B.get(), fx.S.get(), fx.U.get(), fx.W.get(),
                               fx.DE.get(), &p[0], &p[1], &p[2], &p[3], &p[4], Fixture::kEuclid, true, t.f, c.weighted)
              : Prob_ro_Traits(40, 3, fx.sel.data(), 6, 3, 2, 4, fx.B.get(), fx.S.get(), fx.U.get(), fx.W.get(),
                               fx.E.get(), fx.DE.get(), &p[0], &p[1], &p[2], &p[3], &p[4], Fixture::kEuclid, true,
                               t.f, c.weighted, 1);
      ASSERT_TRUE(ok);
      EXPECT_EQ(Counts(p, 40), c.counts) << "weighted " << c.weighted << " twin " << twin;
      EXPECT_NEAR(t.After("Observed ro(XE)=\t"), 0.672159, 1e-6);
      EXPECT_NEAR(t.After("Matrix correlation between DT and DE:\t"), 0.315384, 1e-6);
      EXPECT_NEAR(t.After("Observed ro(XE.T)=\t"), 0.771165, 1e-6);
    }
  }
}

TEST(TraitsJointTest, ProcrustesAndRVAgreeWithVeganAndAde4) {
  // nIter 1: the observed values (functional_further_tests_R.out).
  struct Case {
    int choice;
    const char* teLine;
    double te, xe, xt;
  };
  const std::vector<Case> cases = {{2, "Procrustes correlation between T and E:\t", 0.7028412022, 0.8937654637,
                                    0.5937229738},
                                   {3, "RV coefficient between T and E:\t", 0.6664280332, 0.8257186604, 0.3961120486}};
  for (const Case& c : cases) {
    Fixture fx;
    std::vector<double> p(5);
    Trace t;
    ASSERT_TRUE(Prob_ro_Traits(1, 3, fx.sel.data(), 6, 3, 2, 4, fx.B.get(), fx.S.get(), fx.U.get(), fx.W.get(),
                               fx.E.get(), nullptr, &p[0], &p[1], &p[2], &p[3], &p[4], Fixture::kEuclid, true, t.f,
                               false, c.choice));
    EXPECT_NEAR(t.After(c.teLine), c.te, 2e-6);
    EXPECT_NEAR(t.After("Observed ro(XE)=\t"), c.xe, 2e-6);
    EXPECT_NEAR(t.After("Observed ro(XT)=\t"), c.xt, 2e-6);
    // r(XE.TR) partials out T and R: over the 4 communities, fewer than the
    // 5 it needs, it has no probability.
    EXPECT_EQ(std::vector<double>(p.begin(), p.begin() + 4), std::vector<double>(4, 1.0));
    EXPECT_TRUE(std::isnan(p[4])) << p[4];
    EXPECT_EQ(t.Text().find("Resemblance matrix DR"), std::string::npos);
  }
  // Equivalent numbers of the Rao entropies (divc): R = 1 / (1 - Q).
  Fixture fx;
  std::vector<double> p(5);
  Trace t;
  Prob_ro_Traits(1, 3, fx.sel.data(), 6, 3, 4, fx.B.get(), fx.S.get(), fx.U.get(), fx.W.get(), fx.DE.get(), &p[0],
                 &p[1], &p[2], &p[3], &p[4], Fixture::kEuclid, true, t.f, false);
  const std::vector<double> Q{0.5338720153, 0.5202040670, 0.3570454139, 0.4671871112};
  std::string row;
  for (double q : Q) row += JointStatisticText(std::stod(JointStatisticText(1 / (1 - q)))) + "\t";
  EXPECT_NE(t.Text().find("(Kembry 2007):\n" + row + "\n"), std::string::npos) << row;
}

// A T none of whose selected traits varies tells nothing: with the constant
// trait (5) missing in OTUs 2, 3 and 5, the only OTUs of community 2, every
// community still counts and T removes nothing, so r(XE.T) is r(XE) of the
// same run, with the same P, under the three measures.
TEST(TraitsJointTest, ATWithoutVaryingTraitsRemovesNothing) {
  const float kMv = -999;
  const struct {
    const char* name;
    int choice;
  } rows[] = {{"Mantel", 1}, {"Procrustes", 2}, {"RV", 3}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Fixture fx;
    for (int k = 0; k < 6; ++k) fx.B.cells[k][1] = k == 1 || k == 2 || k == 4 ? kMv : 5.0f;
    std::vector<int> sel{0, 1, 0};
    std::vector<double> p(5);
    Trace t;
    InitRndNumberGenerator(99);
    ASSERT_TRUE(Prob_ro_Traits(40, 3, sel.data(), 6, 3, 2, 4, fx.B.get(), fx.S.get(), fx.U.get(), fx.W.get(),
                               fx.E.get(), fx.DE.get(), &p[0], &p[1], &p[2], &p[3], &p[4], Fixture::kEuclid, true,
                               t.f, false, row.choice));
    const double xe = t.After("Observed ro(XE)=\t");
    EXPECT_FALSE(std::isnan(xe));
    EXPECT_EQ(t.After("Observed ro(XE.T)=\t"), xe);
    EXPECT_EQ(p[2], p[0]);
    EXPECT_TRUE(std::isnan(p[1])) << p[1];  // r(TE) of a T without variance
    if (row.choice != 2) continue;
    // The five Procrustes statistics in double (pTE first).
    std::vector<int> withR{0, 1, 0, 0};
    std::vector<double> q(5);
    InitRndNumberGenerator(99);
    ASSERT_TRUE(Prob_Procrustes_Traits(40, 3, withR.data(), 6, 3, 4, fx.B.get(), fx.S.get(), fx.U.get(), fx.W.get(),
                                       2, fx.E.get(), &q[0], &q[1], &q[2], &q[3], &q[4], false, nullptr, false));
    EXPECT_TRUE(std::isnan(q[0])) << q[0];
    EXPECT_FALSE(std::isnan(q[1]));
    EXPECT_EQ(q[2], q[1]);
  }
}

TEST(TraitsJointTest, TwoCommunitiesAndRefusals) {
  // Two communities with the Mantel choice: their one pair is fewer than the
  // 3 a correlation needs, so every statistic is NA, without a probability
  // (no longer r(RE) = 0 and r(XE.TR) = r(XE.T)).
  M<double> W(2, 4, {1, 2, 0, 1, 0, 1, 3, 1});
  M<float> B(4, 2, {0.5, 1, 1.5, 0.2, 0.8, 0.9, 0.1, 1.2});
  M<double> U(4, 2, {1, 0, 0.5, 0.5, 0, 1, 0.3, 0.7});
  auto S = Sym<float>(4, {0.9, 0.2, 0.6, 0.4, 0.7, 0.3});
  auto DE = Sym<double>(2, {0.4});
  std::vector<int> sel{1, 1};
  std::vector<double> p(5);
  Trace t;
  InitRndNumberGenerator(7);
  ASSERT_TRUE(Prob_ro_Traits(20, 2, sel.data(), 4, 2, 2, B.get(), S.get(), U.get(), W.get(), DE.get(), &p[0], &p[1],
                             &p[2], &p[3], &p[4], Fixture::kEuclid, true, t.f, false));
  for (double v : p) EXPECT_TRUE(std::isnan(v)) << v;
  for (const char* key : {"Observed ro(XE)=\t", "Observed ro(XE.T)=\t"}) EXPECT_TRUE(std::isnan(t.After(key))) << key;

  // Refused, nothing drawn: a choice outside 1-3, a short occurrence list.
  Fixture fx;
  M<double> sparse(4, 6, {1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0});
  struct Refusal {
    int choice;
    bool weighted;
  };
  for (const Refusal& r : {Refusal{0, false}, Refusal{4, false}, Refusal{1, true}}) {
    InitRndNumberGenerator(5);
    const unsigned long expected = NextDraw();
    InitRndNumberGenerator(5);
    EXPECT_FALSE(Prob_ro_Traits(10, 3, fx.sel.data(), 6, 3, 2, 4, fx.B.get(), fx.S.get(), fx.U.get(), sparse.get(),
                                fx.E.get(), fx.DE.get(), &p[0], &p[1], &p[2], &p[3], &p[4], Fixture::kEuclid, false,
                                nullptr, r.weighted, r.choice));
    for (double v : p) EXPECT_TRUE(std::isnan(v));
    EXPECT_EQ(NextDraw(), expected);
  }
  // Q >= 1 (similarities below 0): R has no equivalent number, r(RE) and
  // r(XE.TR) not computable while the others are tested.
  auto Sneg = Sym<float>(6, {-3, -3, -3, -3, -3, -3, -3, -3, -3, -3, -3, -3, -3, -3, -3});
  ASSERT_TRUE(Prob_ro_Traits(5, 3, fx.sel.data(), 6, 3, 4, fx.B.get(), Sneg.get(), fx.U.get(), fx.W.get(),
                             fx.DE.get(), &p[0], &p[1], &p[2], &p[3], &p[4], Fixture::kEuclid, false, nullptr, false));
  EXPECT_TRUE(std::isnan(p[3]) && std::isnan(p[4]));
  EXPECT_FALSE(std::isnan(p[0]) || std::isnan(p[1]) || std::isnan(p[2]));
}

// ---- Procrustes tests ----------------------------------------------------------------

TEST(ProcrustesTests, ObservedAgreeWithVegan) {
  Fixture fx;
  {
    Trace t;
    EXPECT_EQ(Prob_ProcrustesTE(1, 6, 3, 4, fx.B.get(), fx.W.get(), fx.sel.data(), 2, fx.E.get(), true, t.f, false),
              1.0);
    EXPECT_NEAR(t.After("Observed Procrustes trace(TE)=\t"), 0.7028412022, 2e-6);
  }
  {
    Trace t;
    EXPECT_EQ(Prob_Procrustes_XE(1, 6, 3, 4, fx.U.get(), fx.W.get(), 2, fx.E.get(), true, t.f, false), 1.0);
    EXPECT_NEAR(t.After("Observed traceXE=\t"), 0.8937654637, 2e-6);
  }
  // Six communities, trait 1 only; the selection holds nTraits + 1 entries
  // and the last is set to 1.
  M<double> W6(6, 6, {1, 0, 2, 0, 3, 1, 0, 3, 1, 0, 2, 0, 2, 1, 0, 1, 0, 0,
                      0, 0, 1, 2, 1, 3, 1, 1, 0, 0, 2, 1, 0, 2, 0, 3, 0, 1});
  M<float> E6(6, 2, {0.5, 0.5, 0.9, 0.2, 0.1, 0.1, 0.6, 1.0, 0.3, 0.8, 0.7, 0.4});
  auto* sel = new int[4]{1, 0, 0, 0};
  std::vector<double> p(5);
  Trace t;
  ASSERT_TRUE(Prob_Procrustes_Traits(1, 3, sel, 6, 3, 6, fx.B.get(), fx.S.get(), fx.U.get(), W6.get(), 2, E6.get(),
                                     &p[0], &p[1], &p[2], &p[3], &p[4], true, t.f, false));
  EXPECT_EQ(sel[3], 1);
  delete[] sel;
  EXPECT_EQ(p, std::vector<double>(5, 1.0));
  EXPECT_NEAR(t.After("observed traceW(TE):\t"), 0.4303929031, 2e-6);
  EXPECT_NEAR(t.After("observed traceW(XE):\t"), 0.8530447578, 2e-6);
  EXPECT_NEAR(t.After("observed traceW(XE.T):\t"), 0.8770211362, 2e-6);
  EXPECT_NEAR(t.After("observed traceW(RE):\t"), 0.3862543496, 2e-6);
  EXPECT_NEAR(t.After("observed traceW(XE.TR):\t"), 0.9502504003, 2e-6);
}

// One binary trait, each OTU's belonging that of its state and W at unit
// totals: X = u0 + T (u1 - u0) in every arrangement, explained by T (and by
// T and R). traceW(XE.T) and traceW(XE.TR) are then 0, not the Procrustes
// of the rounding left, in the observed and every random arrangement, so
// their P are those of the Mantel form, where r(XT) = 1 gives 0.
TEST(ProcrustesTests, XExplainedByTGivesZero) {
  const int state[8] = {1, 0, 0, 1, 1, 0, 1, 0};
  M<float> B(8, 1), S(8, 8);
  M<double> U(8, 2);
  for (int k = 0; k < 8; ++k) {
    B.cells[k][0] = static_cast<float>(state[k]);
    U.cells[k][0] = state[k] ? 0.3 : 0.8;
    U.cells[k][1] = state[k] ? 0.7 : 0.2;
    for (int m = 0; m < 8; ++m) S.cells[k][m] = state[k] == state[m] ? 1.0f : 0.25f;
  }
  M<double> W(6, 8, {0.25, 0.25, 0, 0.5,  0,    0,    0,    0,    0, 0.5,  0.25, 0,    0.25, 0,    0,    0,
                     0,    0,    0, 0.25, 0.25, 0.25, 0.25, 0,    0, 0,    0,    0,    0,    0.5,  0.25, 0.25,
                     0.5,  0,    0, 0,    0,    0,    0.5,  0,    0, 0.25, 0,    0.25, 0,    0,    0.25, 0.25});
  M<float> E(6, 2, {0.5, 0.5, 0.9, 0.2, 0.1, 0.1, 0.6, 1.0, 0.3, 0.8, 0.7, 0.4});
  M<double> DE(6, 6);
  for (int i = 0; i < 6; ++i)
    for (int k = 0; k < 6; ++k)
      DE.cells[i][k] = std::hypot(E.cells[i][0] - E.cells[k][0], E.cells[i][1] - E.cells[k][1]);
  std::vector<int> sel{1, 0};
  std::vector<double> mantel(5), procrustes(5);
  InitRndNumberGenerator(13);
  ASSERT_TRUE(Prob_ro_Traits(19, 1, sel.data(), 8, 2, 6, B.get(), S.get(), U.get(), W.get(), DE.get(), &mantel[0],
                             &mantel[1], &mantel[2], &mantel[3], &mantel[4], Fixture::kEuclid, false, nullptr, false));
  Trace t;
  InitRndNumberGenerator(13);
  ASSERT_TRUE(Prob_Procrustes_Traits(19, 1, sel.data(), 8, 2, 6, B.get(), S.get(), U.get(), W.get(), 2, E.get(),
                                     &procrustes[0], &procrustes[1], &procrustes[2], &procrustes[3], &procrustes[4],
                                     true, t.f, false));
  EXPECT_EQ(t.After("observed traceW(XE.T):\t"), 0.0);
  EXPECT_EQ(t.After("observed traceW(XE.TR):\t"), 0.0);
  EXPECT_GT(t.After("observed traceW(XE):\t"), 0.1);
  EXPECT_EQ(procrustes[2], mantel[2]);
  EXPECT_EQ(procrustes[4], mantel[4]);
}

TEST(ProcrustesTests, NoSpreadIsNotComputable) {
  // E without spread: every Procrustes against it is NaN, so is its P.
  Fixture fx;
  M<float> flat(4, 2, {1, 1, 1, 1, 1, 1, 1, 1});
  EXPECT_TRUE(std::isnan(Prob_ProcrustesTE(5, 6, 3, 4, fx.B.get(), fx.W.get(), fx.sel.data(), 2, flat.get(), false,
                                           nullptr, false)));
  EXPECT_TRUE(std::isnan(Prob_Procrustes_XE(5, 6, 3, 4, fx.U.get(), fx.W.get(), 2, flat.get(), false, nullptr, false)));
  // All rows of B equal: the OTUs are identical, nothing moves, no P.
  M<float> same(6, 3, std::vector<double>(18, 0.7));
  InitRndNumberGenerator(2);
  EXPECT_TRUE(std::isnan(Prob_ProcrustesTE(30, 6, 3, 4, same.get(), fx.W.get(), fx.sel.data(), 2, fx.E.get(), false,
                                           nullptr, false)));
}

// ---- the further r(XE.T) forms -----------------------------------------------------------

TEST(CompositionForms, PE_XIsTheDoubleWeightedXE_T) {
  for (bool weighted : {false, true}) {
    Fixture fx;
    double a[2], b[2];
    Trace ta, tb;
    InitRndNumberGenerator(21);
    ASSERT_TRUE(Prob_ro_XE_T(15, 6, 3, 4, fx.U.get(), fx.W.get(), Fixture::rTE, fx.DT.get(), fx.DE.get(), &a[0],
                             &a[1], Fixture::kEuclid, true, ta.f, weighted));
    InitRndNumberGenerator(21);
    ASSERT_TRUE(Prob_ro_PE_X(15, 6, 3, 4, fx.U.get(), fx.W.get(), Fixture::rTE, fx.DT.get(), fx.DE.get(), &b[0],
                             &b[1], Fixture::kEuclid, true, tb.f, weighted));
    EXPECT_EQ(a[0], b[0]);
    EXPECT_EQ(a[1], b[1]);
    EXPECT_EQ(ta.Text(), tb.Text());
    // The float-W twin: the same counts (statistics within float precision).
    M<float> Wf(4, 6, {1, 0, 2, 0, 3, 1, 0, 3, 1, 0, 2, 0, 2, 1, 0, 1, 0, 0, 0, 0, 1, 2, 1, 3});
    double c[2];
    Trace tc;
    InitRndNumberGenerator(21);
    ASSERT_TRUE(Prob_ro_XE_T(15, 6, 3, 4, fx.U.get(), Wf.get(), Fixture::rTE, fx.DT.get(), fx.DE.get(), &c[0], &c[1],
                             Fixture::kEuclid, true, tc.f, weighted));
    EXPECT_EQ(c[0], a[0]);
    EXPECT_EQ(c[1], a[1]);
    EXPECT_NEAR(tc.After("Observed ro(XE.T)=\t"), ta.After("Observed ro(XE.T)=\t"), 1e-6);
  }
}

TEST(CompositionForms, ChoiceFormAndRefusals) {
  Fixture fx;
  M<double> T(4, 3);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) T.cells[i][j] = fx.W.cells[i][j] + 0.5 * j;
  double p[2];
  {
    Trace t;
    ASSERT_TRUE(Prob_ro_PE_X(3, 6, 3, 3, 2, 4, fx.U.get(), fx.W.get(), Fixture::rTE, T.get(), fx.DT.get(),
                             fx.Ed.get(), fx.DE.get(), &p[0], &p[1], Fixture::kEuclid, true, t.f, false, 1));
    const std::string s = t.Text();
    for (const char* key : {"Resemblance matrix DT", "Resemblance matrix DE", "Resemblance matrix DX"})
      EXPECT_NE(s.find(key), std::string::npos) << key;
    EXPECT_NEAR(t.After("Observed ro(XE)=\t"), 0.672159, 1e-6);  // r(XE) of the joint replay
  }
  {
    Trace t;
    ASSERT_TRUE(Prob_ro_PE_X(3, 6, 3, 3, 2, 4, fx.U.get(), fx.W.get(), 0.7028412022, T.get(), fx.DT.get(),
                             fx.Ed.get(), fx.DE.get(), &p[0], &p[1], Fixture::kEuclid, true, t.f, false, 2));
    const std::string s = t.Text();
    EXPECT_EQ(s.find("Resemblance matrix"), std::string::npos);
    EXPECT_NE(s.find("\n:Procrustes correlation between T and E:\t0.702841\n"), std::string::npos);
    EXPECT_NEAR(t.After("Observed ro(XE)=\t"), 0.8937654637, 2e-6);  // protest(E, X)
  }
  for (int choice : {0, 3}) {
    InitRndNumberGenerator(5);
    const unsigned long expected = NextDraw();
    InitRndNumberGenerator(5);
    EXPECT_FALSE(Prob_ro_PE_X(3, 6, 3, 3, 2, 4, fx.U.get(), fx.W.get(), 0.3, T.get(), fx.DT.get(), fx.Ed.get(),
                              fx.DE.get(), &p[0], &p[1], Fixture::kEuclid, false, nullptr, false, choice));
    EXPECT_TRUE(std::isnan(p[0]) && std::isnan(p[1]));
    EXPECT_EQ(NextDraw(), expected);
  }
}

TEST(CompositionForms, ConstantControlsLeaveTheLowerOrder) {
  // A constant DC: r(XE.C) = r(XE) and r(XE.TC) = PC(r(XE), r(XT), r(TE.C)),
  // so with r(TE.C) = r(TE) both probabilities are those of r(XE.T).
  Fixture fx;
  auto flat = Sym<double>(4, {0.5, 0.5, 0.5, 0.5, 0.5, 0.5});
  double a[2], b[2];
  InitRndNumberGenerator(8);
  ASSERT_TRUE(Prob_ro_XE_T(30, 6, 3, 4, fx.U.get(), fx.W.get(), Fixture::rTE, fx.DT.get(), fx.DE.get(), &a[0], &a[1],
                           Fixture::kEuclid, false, nullptr, false));
  InitRndNumberGenerator(8);
  ASSERT_TRUE(Prob_ro_XE_TC(30, 6, 3, 4, fx.U.get(), fx.W.get(), Fixture::rTE, fx.DT.get(), fx.DE.get(), flat.get(),
                            &b[0], &b[1], Fixture::kEuclid, false, nullptr, false));
  EXPECT_EQ(a[0], b[0]);
  EXPECT_EQ(a[1], b[1]);
  // A constant DP with r(PE) = r(PT) = 0 and r(TE.P) = r(TE): r(XE.TP) is
  // r(XE.T).
  InitRndNumberGenerator(8);
  EXPECT_EQ(Prob_ro_XE_TP(30, 6, 3, 4, fx.U.get(), fx.W.get(), 0, 0, Fixture::rTE, fx.DT.get(), fx.DE.get(),
                          flat.get(), Fixture::kEuclid, false, nullptr, false),
            a[1]);
  // The same, DC and DP both constant, for r(XE.TPC).
  InitRndNumberGenerator(8);
  EXPECT_EQ(Prob_ro_XE_TPC(30, 6, 3, 4, fx.U.get(), fx.W.get(), 0, 0, Fixture::rTE, fx.DT.get(), fx.DE.get(),
                           flat.get(), flat.get(), Fixture::kEuclid, false, nullptr, false),
            a[1]);
}

TEST(CompositionForms, GroupPermutation) {
  Fixture fx;
  M<float> Wf(4, 6, {1, 0, 2, 0, 3, 1, 0, 3, 1, 0, 2, 0, 2, 1, 0, 1, 0, 0, 0, 0, 1, 2, 1, 3});
  // Every OTU in a group of its own (crisp): a permutation only reorders the
  // columns of X, DX stays, P = 1.
  std::vector<int> singletons{4, 8, 15, 16, 23, 42};
  InitRndNumberGenerator(4);
  EXPECT_EQ(Prob_ro_XE_T_2(25, 6, 6, 4, singletons.data(), fx.S.get(), Wf.get(), 0.3f, fx.DT.get(), fx.DE.get(),
                           Fixture::kEuclid, false, false, false, nullptr),
            1.0f);
  std::vector<int> groups{1, 1, 2, 2, 3, 3};
  EXPECT_EQ(Prob_ro_XE_T_2(1, 6, 3, 4, groups.data(), fx.S.get(), Wf.get(), 0.3f, fx.DT.get(), fx.DE.get(),
                           Fixture::kEuclid, false, true, false, nullptr),
            1.0f);
  // nTypes other than the number of distinct labels: refused, nothing drawn.
  InitRndNumberGenerator(5);
  const unsigned long expected = NextDraw();
  InitRndNumberGenerator(5);
  EXPECT_TRUE(std::isnan(Prob_ro_XE_T_2(10, 6, 4, 4, groups.data(), fx.S.get(), Wf.get(), 0.3f, fx.DT.get(),
                                        fx.DE.get(), Fixture::kEuclid, false, true, false, nullptr)));
  EXPECT_EQ(NextDraw(), expected);
  // The fuzzy form runs under the sanitizers with a probability in (0, 1].
  InitRndNumberGenerator(6);
  const float p = Prob_ro_XE_T_2(20, 6, 3, 4, groups.data(), fx.S.get(), Wf.get(), 0.3f, fx.DT.get(), fx.DE.get(),
                                 Fixture::kEuclid, false, true, false, nullptr);
  EXPECT_TRUE(p > 0 && p <= 1) << p;
}

// ---- conditioned on the phylogeny -----------------------------------------------------------

TEST(PhylogenyConditioned, ThirdOrderTakesR_PT_C) {
  // Ten simple correlations (functional_further_tests.py): the 5 x 5 inverse
  // gives 0.480816; the caller's r(PE.C) and r(TE.PC) from the same matrix.
  const double rPE_C = 0.22866478019001182, rTE_PC = 0.3373722619058187;
  EXPECT_NEAR(PartialXE_TPC(.6, .5, .4, .3, .2, .6, .7, rPE_C, .5, rTE_PC, true, true, true), 0.4808156428876187,
              1e-12);
  // A control correlation of 1 gives 0, as the first-order partial does.
  EXPECT_EQ(PartialXE_TPC(.6, .5, .4, 1.0, .2, .6, .7, rPE_C, .5, rTE_PC, true, true, true), 0.0);
}

TEST(PhylogenyConditioned, ObservedThirdOrderEqualsTheInverse) {
  // Five communities (functional_xe_tpc.py): the observed r(XE.TPC) of the
  // test itself against the 5 x 5 inverse of the Mantel correlations of DX,
  // DE, DT, DP and DC. The chain with r(PT) in place of r(PT.C) gives
  // -0.274341.
  M<double> W(5, 6, {1, 0, 2, 0, 3, 1, 0, 3, 1, 0, 2, 0, 2, 1, 0, 1, 0, 0, 0, 0, 1, 2, 1, 3, 1, 2, 0, 0, 1, 1});
  Fixture fx;
  auto DE = Sym<double>(5, {0.5, 0.9, 0.4, 0.7, 0.6, 0.3, 0.8, 0.2, 1.0, 0.5});
  auto DT = Sym<double>(5, {0.3, 0.7, 0.6, 0.2, 0.9, 0.4, 0.5, 0.8, 0.3, 0.6});
  auto DP = Sym<double>(5, {0.2, 0.8, 0.5, 0.4, 0.6, 0.3, 0.9, 0.7, 0.1, 0.5});
  auto DC = Sym<double>(5, {1.0, 0.4, 0.7, 0.2, 0.9, 0.5, 0.3, 0.6, 0.8, 0.4});
  const double rPE_C = -0.06052584218250818, rPT = 0.6515081921686975, rTE_PC = -0.3674103335160423;
  Trace t;
  InitRndNumberGenerator(3);
  const double p = Prob_ro_XE_TPC(1, 6, 3, 5, fx.U.get(), W.get(), rPE_C, rPT, rTE_PC, DT.get(), DE.get(), DC.get(),
                                  DP.get(), Fixture::kEuclid, true, t.f, false);
  EXPECT_EQ(p, 1.0);
  EXPECT_NEAR(t.After("Observed ro(XE.TPC)=\t"), -0.2550688300623465, 1e-6);
}

TEST(PhylogenyConditioned, PX_T) {
  // Q = U: the observed r(XP) is 1; r(XT) is the same on every iteration line.
  Fixture fx;
  double p[3];
  Trace t;
  InitRndNumberGenerator(9);
  ASSERT_TRUE(Prob_ro_PX_T(6, 6, 3, 4, fx.U.get(), fx.U.get(), fx.W.get(), fx.DT.get(), &p[0], &p[1], &p[2],
                           Fixture::kEuclid, true, t.f, false));
  EXPECT_NEAR(t.After("Observed ro(XP)=\t"), 1.0, 1e-12);
  const std::vector<double> xt = t.All("\n ro(XT) =\t");
  ASSERT_EQ(xt.size(), 5u);
  for (double v : xt) EXPECT_EQ(v, t.After("\nObserved ro(XT)=\t"));
  for (double v : p) EXPECT_TRUE(v > 0 && v <= 1);
  // nIter 1: every probability 1.
  ASSERT_TRUE(Prob_ro_PX_T(1, 6, 3, 4, fx.U.get(), fx.U.get(), fx.W.get(), fx.DT.get(), &p[0], &p[1], &p[2],
                           Fixture::kEuclid, false, nullptr, false));
  EXPECT_EQ(p[0] + p[1] + p[2], 3.0);
}

TEST(PhylogenyConditioned, RefusalsDrawNothing) {
  Fixture fx;
  M<double> sparse(4, 6, {1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0});
  double p[3];
  const std::vector<std::function<double()>> members = {
      [&] {
        return Prob_ro_XE_P(10, 6, 3, 4, fx.U.get(), sparse.get(), 0.2, fx.DE.get(), fx.DP.get(), 6, false, nullptr,
                            true);
      },
      [&] {
        return Prob_ro_XE_TP(10, 6, 3, 4, fx.U.get(), sparse.get(), 0.2, 0.1, 0.3, fx.DT.get(), fx.DE.get(),
                             fx.DP.get(), 6, false, nullptr, true);
      },
      [&] {
        return Prob_ro_XE_TPC(10, 6, 3, 4, fx.U.get(), sparse.get(), 0.2, 0.1, 0.3, fx.DT.get(), fx.DE.get(),
                              fx.DC.get(), fx.DP.get(), 6, false, nullptr, true);
      },
      [&] {
        Prob_ro_PX_T(10, 6, 3, 4, fx.U.get(), fx.U.get(), sparse.get(), fx.DT.get(), &p[0], &p[1], &p[2], 6, false,
                     nullptr, true);
        return p[2];
      },
      [&] {
        Prob_ro_XE_TC(10, 6, 3, 4, fx.U.get(), sparse.get(), 0.2, fx.DT.get(), fx.DE.get(), fx.DC.get(), &p[0], &p[1],
                      6, false, nullptr, true);
        return p[1];
      },
      [&] {
        return Prob_ProcrustesTE(10, 6, 3, 4, fx.B.get(), sparse.get(), fx.sel.data(), 2, fx.E.get(), false, nullptr,
                                 true);
      },
      [&] { return Prob_ro_XE_P(0, 6, 3, 4, fx.U.get(), fx.W.get(), 0.2, fx.DE.get(), fx.DP.get(), 6, false, nullptr,
                                false); },
  };
  for (size_t m = 0; m < members.size(); ++m) {
    InitRndNumberGenerator(5);
    const unsigned long expected = NextDraw();
    InitRndNumberGenerator(5);
    EXPECT_TRUE(std::isnan(members[m]())) << m;
    EXPECT_EQ(NextDraw(), expected) << m;
  }
}

// ---- golden traces and the trace flag -----------------------------------------------------------

TEST(FurtherTestTraces, GoldenAndFlagChangesOnlyTheStream) {
  M<double> W(3, 4, {1, 2, 0, 1, 0, 1, 3, 1, 2, 0, 1, 0});
  M<float> B(4, 2, {0.5, 1, 1.5, 0.2, 0.8, 0.9, 0.1, 1.2});
  M<double> U(4, 2, {1, 0, 0.5, 0.5, 0, 1, 0.3, 0.7});
  M<float> E(3, 2, {0.2, 0.4, 0.9, 0.1, 0.5, 0.7});
  M<float> S(4, 4, {1, 0.9, 0.2, 0.6, 0.9, 1, 0.4, 0.7, 0.2, 0.4, 1, 0.3, 0.6, 0.7, 0.3, 1});
  auto DE = Sym<double>(3, {0.4, 0.9, 0.6});
  auto DP = Sym<double>(3, {0.2, 0.7, 0.5});
  auto DT = Sym<double>(3, {0.3, 0.5, 0.8});
  auto DC = Sym<double>(3, {0.6, 0.1, 0.4});
  std::vector<double> D{0.5, 0.6, 0.4};
  // Each member returns its probabilities; run with the trace (golden) and
  // without, from the same seed: same probabilities, same next draw.
  struct Member {
    const char* golden;
    std::function<std::vector<double>(bool, std::FILE*)> run;
  };
  const std::vector<Member> members = {
      {"ro_Traits", [&](bool on, std::FILE* f) {
         std::vector<int> sel{1, 1};
         std::vector<double> p(5);
         Prob_ro_Traits(3, 2, sel.data(), 4, 2, 3, B.get(), S.get(), U.get(), W.get(), DE.get(), &p[0], &p[1], &p[2],
                        &p[3], &p[4], 6, on, f, false);
         return p;
       }},
      {"Procrustes_Traits", [&](bool on, std::FILE* f) {
         std::vector<int> sel{1, 0, 0};
         std::vector<double> p(5);
         Prob_Procrustes_Traits(3, 2, sel.data(), 4, 2, 3, B.get(), S.get(), U.get(), W.get(), 2, E.get(), &p[0],
                                &p[1], &p[2], &p[3], &p[4], on, f, true);
         return p;
       }},
      {"ro_XE_TC", [&](bool on, std::FILE* f) {
         std::vector<double> p(2);
         Prob_ro_XE_TC(3, 4, 2, 3, U.get(), W.get(), 0.25, DT.get(), DE.get(), DC.get(), &p[0], &p[1], 6, on, f,
                       false);
         return p;
       }},
      {"ro_XE_TPC", [&](bool on, std::FILE* f) {
         return std::vector<double>{Prob_ro_XE_TPC(3, 4, 2, 3, U.get(), W.get(), 0.2, 0.3, 0.25, DT.get(), DE.get(),
                                                   DC.get(), DP.get(), 6, on, f, true)};
       }},
      {"Redundancy", [&](bool on, std::FILE* f) {
         std::vector<double> p(3);
         Prob_Redundancy(3, 4, 0, 3, D.data(), p.data(), S.get(), W.get(), false, on, f, false);
         return p;
       }},
  };
  const auto before = DE.cells;
  for (const Member& m : members) {
    Trace t;
    InitRndNumberGenerator(11);
    const std::vector<double> traced = m.run(true, t.f);
    const unsigned long nextTraced = NextDraw();
    CheckGolden(m.golden, t.Text());
    InitRndNumberGenerator(11);
    const std::vector<double> plain = m.run(false, nullptr);
    ASSERT_EQ(traced.size(), plain.size());
    for (size_t i = 0; i < traced.size(); ++i)
      EXPECT_TRUE(traced[i] == plain[i] || (std::isnan(traced[i]) && std::isnan(plain[i]))) << m.golden << i;
    EXPECT_EQ(NextDraw(), nextTraced) << m.golden;
  }
  EXPECT_EQ(DE.cells, before) << "the transposed printing restores the caller's matrix";
}

TEST(NotComputableSides, TestedMatrixWithoutVariance) {
  // A constant DE (3 communities or more): every statistic that tests E is
  // not computable, its P NaN; statistics that do not test E still run.
  Fixture fx;
  auto flat = Sym<double>(4, {0.5, 0.5, 0.5, 0.5, 0.5, 0.5});
  double p[5];
  EXPECT_TRUE(std::isnan(Prob_ro_XE_P(5, 6, 3, 4, fx.U.get(), fx.W.get(), 0.2, flat.get(), fx.DP.get(), 6, false,
                                      nullptr, false)));
  EXPECT_TRUE(std::isnan(Prob_ro_XE_TP(5, 6, 3, 4, fx.U.get(), fx.W.get(), 0.2, 0.1, 0.3, fx.DT.get(), flat.get(),
                                       fx.DP.get(), 6, false, nullptr)));
  EXPECT_TRUE(std::isnan(Prob_ro_XE_TPC(5, 6, 3, 4, fx.U.get(), fx.W.get(), 0.2, 0.1, 0.3, fx.DT.get(), flat.get(),
                                        fx.DC.get(), fx.DP.get(), 6, false, nullptr, false)));
  ASSERT_TRUE(Prob_ro_XE_TC(5, 6, 3, 4, fx.U.get(), fx.W.get(), 0.2, fx.DT.get(), flat.get(), fx.DC.get(), &p[0],
                            &p[1], 6, false, nullptr, false));
  EXPECT_TRUE(std::isnan(p[0]) && std::isnan(p[1]));
  ASSERT_TRUE(Prob_ro_Traits(5, 3, fx.sel.data(), 6, 3, 4, fx.B.get(), fx.S.get(), fx.U.get(), fx.W.get(), flat.get(),
                             &p[0], &p[1], &p[2], &p[3], &p[4], 6, false, nullptr, false));
  for (double v : p) EXPECT_TRUE(std::isnan(v));
  // Prob_ro_PX_T with a constant DT: r(PT) not computable, r(PX) tested.
  ASSERT_TRUE(Prob_ro_PX_T(5, 6, 3, 4, fx.U.get(), fx.U.get(), fx.W.get(), flat.get(), &p[0], &p[1], &p[2], 6, false,
                           nullptr, false));
  EXPECT_FALSE(std::isnan(p[0]));
  EXPECT_TRUE(std::isnan(p[1]));
}

}  // namespace functional_further_single_tests_test

// ---- the kept tests within the groups of the same missing traits ----------------------

namespace functional_kept_tests_missing_groups_test {

namespace {

using namespace single_tests;

constexpr int kComm = 6, kOTU = 8, kTypes = 3, kEuclid = 6;
constexpr float kM = -999.0f;

// The fixture of kept_tests_missing_groups.py: 6 communities x 8 OTUs, B
// with t1 missing for OTUs 0-2 and t2 for OTUs 3-5, DP, DT fixed, S the
// similarities between the OTUs (single precision values in both twins).
struct Fixture {
  M<double> W{kComm, kOTU, {3, 0, 1, 2, 0, 0, 1, 0, 0, 2, 0, 0, 3, 1, 0, 1, 1, 1, 0, 0, 0, 2, 2, 0,
                            0, 0, 4, 1, 1, 0, 0, 2, 2, 0, 0, 0, 1, 0, 0, 3, 0, 3, 1, 2, 0, 1, 1, 0}};
  M<double> U{kOTU, kTypes, {0.7, 0.2, 0.1, 0.1, 0.8, 0.1, 0.3, 0.3, 0.4, 0.6, 0.1, 0.3,
                             0.2, 0.2, 0.6, 0.1, 0.6, 0.3, 0.5, 0.4, 0.1, 0.05, 0.15, 0.8}};
  M<double> Q{kOTU, kTypes, {0.2, 0.5, 0.3, 0.6, 0.2, 0.2, 0.1, 0.1, 0.8, 0.3, 0.3, 0.4,
                             0.9, 0.05, 0.05, 0.4, 0.4, 0.2, 0.1, 0.7, 0.2, 0.5, 0.0, 0.5}};
  M<float> B{kOTU, 2, {kM, 2.0, kM, 5.0, kM, 3.5, 1.0, kM, 4.0, kM, 2.5, kM, 3.0, 1.0, 6.0, 4.5}};
  M<float> E{kComm, 2, {0.1, 2.0, 0.9, 1.1, 0.4, 0.3, 1.3, 1.7, 0.7, 0.2, 0.2, 1.4}};
  M<double> Ed{kComm, 2, {}};
  M<double> DE{kComm, kComm};
  M<double> DP = Sym<double>(kComm, {0.3, 0.8, 0.5, 0.6, 0.2, 0.4, 0.9, 0.7, 0.1, 0.5, 0.6, 0.3, 0.8, 0.2, 0.4});
  M<double> DT = Sym<double>(kComm, {0.5, 0.2, 0.9, 0.4, 0.7, 0.6, 0.1, 0.8, 0.3, 0.2, 0.5, 0.9, 0.4, 0.6, 0.3});
  M<double> DC = Sym<double>(kComm, {0.4, 0.6, 0.2, 0.9, 0.5, 0.3, 0.7, 0.1, 0.8, 0.6, 0.2, 0.4, 0.5, 0.9, 0.3});
  std::vector<double> sUpper{0.8, 0.3, 0.5, 0.1, 0.6, 0.4, 0.7, 0.2, 0.5, 0.9, 0.3, 0.6, 0.2, 0.4,
                             0.7, 0.1, 0.8, 0.5, 0.3, 0.6, 0.2, 0.9, 0.5, 0.4, 0.7, 0.2, 0.6, 0.3};
  M<float> S = Sym<float>(kOTU, sUpper);
  M<double> Sd{kOTU, kOTU};
  M<float> Wf{kComm, kOTU};
  // r(PE), r(PT), r(TE.P) of the script.
  static constexpr double rPE = 0.26520424506312035, rPT = -0.35679180911826985, rTE = -0.25345497996869293,
                          rTE_P = -0.17633671026244463;

  Fixture() {
    for (int i = 0; i < kOTU; ++i) {
      S.cells[i][i] = 1;
      for (int j = 0; j < kOTU; ++j) Sd.cells[i][j] = S.cells[i][j];
    }
    for (int i = 0; i < kComm; ++i) {
      for (int k = 0; k < kOTU; ++k) Wf.cells[i][k] = static_cast<float>(W.cells[i][k]);
      for (int c = 0; c < 2; ++c) Ed.cells[i][c] = E.cells[i][c];
    }
    for (int i = 0; i < kComm; ++i)
      for (int j = 0; j < kComm; ++j)
        DE.cells[i][j] = std::hypot(Ed.cells[i][0] - Ed.cells[j][0], Ed.cells[i][1] - Ed.cells[j][1]);
  }
};

// One kept test: its probabilities under the given OTU groups (null: none).
struct Case {
  const char* name;
  bool weighted;  // the occurrence-weighted list
  std::function<std::vector<double>(Fixture&, int nIter, const int* groups, std::FILE* trace)> run;
};

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (bool w : {false, true}) {
    cases.push_back({"r(XE.P)", w, [w](Fixture& fx, int nIter, const int* g, std::FILE* f) {
                       return std::vector<double>{Prob_ro_XE_P(nIter, kOTU, kTypes, kComm, fx.U.get(), fx.W.get(),
                                                               Fixture::rPE, fx.DE.get(), fx.DP.get(), kEuclid,
                                                               f != nullptr, f, w, WorkerPool::Shared(), g)};
                     }});
    cases.push_back({"r(XE.TP)", w, [w](Fixture& fx, int nIter, const int* g, std::FILE* f) {
                       return std::vector<double>{Prob_ro_XE_TP(
                           nIter, kOTU, kTypes, kComm, fx.U.get(), fx.W.get(), Fixture::rPE, Fixture::rPT,
                           Fixture::rTE_P, fx.DT.get(), fx.DE.get(), fx.DP.get(), kEuclid, f != nullptr, f, w,
                           WorkerPool::Shared(), g)};
                     }});
    cases.push_back({"r(XE.TPC)", w, [w](Fixture& fx, int nIter, const int* g, std::FILE* f) {
                       return std::vector<double>{Prob_ro_XE_TPC(nIter, kOTU, kTypes, kComm, fx.U.get(), fx.W.get(),
                                                                 0.2, 0.1, 0.3, fx.DT.get(), fx.DE.get(), fx.DC.get(),
                                                                 fx.DP.get(), kEuclid, f != nullptr, f, w,
                                                                 WorkerPool::Shared(), g)};
                     }});
    cases.push_back({"r(PX.T)", w, [w](Fixture& fx, int nIter, const int* g, std::FILE* f) {
                       std::vector<double> p(3);
                       EXPECT_TRUE(Prob_ro_PX_T(nIter, kOTU, kTypes, kComm, fx.U.get(), fx.Q.get(), fx.W.get(),
                                                fx.DT.get(), &p[0], &p[1], &p[2], kEuclid, f != nullptr, f, w,
                                                WorkerPool::Shared(), g));
                       return p;
                     }});
    for (int choice : {1, 2})
      cases.push_back({choice == 1 ? "r(XE.T) Mantel" : "r(XE.T) Procrustes", w,
                       [w, choice](Fixture& fx, int nIter, const int* g, std::FILE* f) {
                         std::vector<double> p(2);
                         EXPECT_TRUE(Prob_ro_PE_X(nIter, kOTU, kTypes, 2, 2, kComm, fx.U.get(), fx.W.get(),
                                                  choice == 1 ? Fixture::rTE : 0.4, fx.Ed.get(), fx.DT.get(),
                                                  fx.Ed.get(), fx.DE.get(), &p[0], &p[1], kEuclid, f != nullptr, f,
                                                  w, choice, WorkerPool::Shared(), g));
                         return p;
                       }});
    cases.push_back({"Procrustes(XE)", w, [w](Fixture& fx, int nIter, const int* g, std::FILE* f) {
                       return std::vector<double>{Prob_Procrustes_XE(nIter, kOTU, kTypes, kComm, fx.U.get(),
                                                                     fx.W.get(), 2, fx.E.get(), f != nullptr, f, w,
                                                                     WorkerPool::Shared(), g)};
                     }});
    for (bool single : {true, false})
      cases.push_back({single ? "redundancy (float S)" : "redundancy (double S)", w,
                       [w, single](Fixture& fx, int nIter, const int* g, std::FILE* f) {
                         std::vector<double> D(kComm, 1.0), P(kComm);
                         EXPECT_TRUE(single ? Prob_Redundancy(nIter, kOTU, 0, kComm, D.data(), P.data(), fx.S.get(),
                                                              fx.W.get(), false, f != nullptr, f, w, g)
                                            : Prob_Redundancy(nIter, kOTU, 0, kComm, D.data(), P.data(), fx.Sd.get(),
                                                              fx.W.get(), false, f != nullptr, f, w, g));
                         return P;
                       }});
  }
  // The crisp and fuzzy types permuted (a new plain list every iteration).
  for (bool fuzzy : {false, true})
    cases.push_back({fuzzy ? "r(XE.T) fuzzy types" : "r(XE.T) crisp types", false,
                     [fuzzy](Fixture& fx, int nIter, const int* g, std::FILE* f) {
                       std::vector<int> types{1, 2, 3, 1, 2, 3, 1, 2};
                       return std::vector<double>{Prob_ro_XE_T_2(nIter, kOTU, kTypes, kComm, types.data(), fx.S.get(),
                                                                 fx.Wf.get(), static_cast<float>(Fixture::rTE),
                                                                 fx.DT.get(), fx.DE.get(), kEuclid, false, fuzzy,
                                                                 f != nullptr, f, WorkerPool::Shared(), g)};
                     }});
  return cases;
}

}  // namespace

// One pair of OTUs free to move is enough for a P (every OTU alone gives
// none: LabelsOutOfRangeOrEveryOtuAloneRunNothing); the same tests without
// groups move the OTUs (some P below 1). The pair is of two types (OTUs 5
// and 6): a pair of the same crisp type exchanges nothing, one of fuzzy
// types with different rows of S does.
TEST(KeptTestsMissingGroups, OnePairFreeGivesAP) {
  std::vector<int> pair(kOTU);
  for (int k = 0; k < kOTU; ++k) pair[k] = k;
  pair[5] = 4;
  for (const Case& c : Cases()) {
    SCOPED_TRACE(std::string(c.name) + (c.weighted ? " weighted" : ""));
    Fixture fx;
    InitRndNumberGenerator(31);
    for (double p : c.run(fx, 200, pair.data(), nullptr)) EXPECT_FALSE(std::isnan(p));
    InitRndNumberGenerator(31);
    const std::vector<double> free = c.run(fx, 200, nullptr, nullptr);
    double lowest = 1;
    for (double p : free) lowest = std::fmin(lowest, p);
    EXPECT_LT(lowest, 1.0);
  }
  // A pair of one crisp type (OTUs 1 and 4, type 1) exchanges nothing: no
  // P; with fuzzy types their rows of S differ, so the pair moves: a P.
  std::vector<int> sameType(kOTU);
  for (int k = 0; k < kOTU; ++k) sameType[k] = k;
  sameType[3] = 0;
  for (const Case& c : Cases()) {
    const bool fuzzy = std::string(c.name) == "r(XE.T) fuzzy types";
    if (!fuzzy && std::string(c.name) != "r(XE.T) crisp types") continue;
    SCOPED_TRACE(std::string(c.name) + ", a pair of one type");
    Fixture fx;
    InitRndNumberGenerator(31);
    for (double p : c.run(fx, 200, sameType.data(), nullptr)) EXPECT_EQ(std::isnan(p), !fuzzy);
  }
}

// One group (every label 0): the same P, the same trace and the same next
// draw of the generator as without labels.
TEST(KeptTestsMissingGroups, OneGroupDrawsAsWithoutGroups) {
  const std::vector<int> one(kOTU, 0);
  for (const Case& c : Cases()) {
    SCOPED_TRACE(std::string(c.name) + (c.weighted ? " weighted" : ""));
    Fixture a, b;
    Trace ta, tb;
    InitRndNumberGenerator(77);
    const std::vector<double> pa = c.run(a, 12, nullptr, ta.f);
    const unsigned long nextA = NextDraw();
    InitRndNumberGenerator(77);
    const std::vector<double> pb = c.run(b, 12, one.data(), tb.f);
    EXPECT_EQ(NextDraw(), nextA);
    ASSERT_EQ(pa.size(), pb.size());
    for (std::size_t s = 0; s < pa.size(); ++s) EXPECT_EQ(pa[s], pb[s]) << s;
    EXPECT_FALSE(ta.Text().empty());
    EXPECT_EQ(ta.Text(), tb.Text());
  }
}

// kept_tests_missing_groups.out: exact P over the 72 arrangements within the
// groups of the same missing traits of B (labels as GroupOtusByMissingTraits
// gives them), and over all 8! arrangements for contrast. The Monte Carlo P
// of 20,000 arrangements lies within 4.5 standard errors of the exact one;
// where the unrestricted P is far, the test's P is far from it too.
TEST(KeptTestsMissingGroups, MonteCarloPApproachesTheExactPWithinGroups) {
  Fixture fx;
  const MissingPatternGroups groups = GroupOtusByMissingTraits(kOTU, 2, fx.B.get(), nullptr, nullptr);
  ASSERT_TRUE(groups.Restricting());
  EXPECT_EQ(groups.labels, (std::vector<int>{0, 0, 0, 1, 1, 1, 2, 2}));
  const int* labels = groups.RestrictingLabels();
  const int nIter = 20000;
  struct Expected {
    const char* name;
    std::function<double(Fixture&)> run;
    double exact, unrestricted;
  };
  std::vector<Expected> table = {
      {"r(XE.P)",
       [&](Fixture& f) {
         return Prob_ro_XE_P(nIter, kOTU, kTypes, kComm, f.U.get(), f.W.get(), Fixture::rPE, f.DE.get(), f.DP.get(),
                             kEuclid, false, nullptr, false, WorkerPool::Shared(), labels);
       },
       19.0 / 72, 14495.0 / 40320},
      {"r(XE.TP) new list",
       [&](Fixture& f) {
         return Prob_ro_XE_TP(nIter, kOTU, kTypes, kComm, f.U.get(), f.W.get(), Fixture::rPE, Fixture::rPT,
                              Fixture::rTE_P, f.DT.get(), f.DE.get(), f.DP.get(), kEuclid, false, nullptr,
                              WorkerPool::Shared(), labels);
       },
       21.0 / 72, 15648.0 / 40320},
      {"r(XE.TP) in place",
       [&](Fixture& f) {
         return Prob_ro_XE_TP(nIter, kOTU, kTypes, kComm, f.U.get(), f.W.get(), Fixture::rPE, Fixture::rPT,
                              Fixture::rTE_P, f.DT.get(), f.DE.get(), f.DP.get(), kEuclid, false, nullptr, false,
                              WorkerPool::Shared(), labels);
       },
       21.0 / 72, 15648.0 / 40320},
      {"Procrustes(XE)",
       [&](Fixture& f) {
         return Prob_Procrustes_XE(nIter, kOTU, kTypes, kComm, f.U.get(), f.W.get(), 2, f.E.get(), false, nullptr,
                                   false, WorkerPool::Shared(), labels);
       },
       32.0 / 72, 20753.0 / 40320},
  };
  // The redundancy of each community (D = 1).
  const double redundancy[kComm][2] = {{58, 30432}, {4, 1440},   {56, 30816},
                                       {16, 8832},  {24, 9480}, {61, 35424}};
  for (int i = 0; i < kComm; ++i)
    table.push_back({"redundancy",
                     [&, i](Fixture& f) {
                       std::vector<double> D(kComm, 1.0), P(kComm);
                       EXPECT_TRUE(Prob_Redundancy(nIter, kOTU, 0, kComm, D.data(), P.data(), f.S.get(), f.W.get(),
                                                   false, false, nullptr, false, labels));
                       return P[i];
                     },
                     redundancy[i][0] / 72, redundancy[i][1] / 40320});
  int seed = 600;
  for (const Expected& e : table) {
    SCOPED_TRACE(std::string(e.name) + " seed " + std::to_string(seed));
    Fixture f;
    InitRndNumberGenerator(seed++);
    const double p = e.run(f);
    const double se = std::sqrt(e.exact * (1 - e.exact) / nIter);
    EXPECT_NEAR(p, e.exact, 4.5 * se);
    if (std::fabs(e.unrestricted - e.exact) > 9 * se) {
      EXPECT_GT(std::fabs(p - e.unrestricted), 4.5 * se);
    }
  }
}

// A group label outside 0..nOTU-1 numbers no group: the test does not run
// (every P NaN, nothing drawn) rather than read outside its lists, whatever
// the list and whichever file the test comes from. Labels that leave every
// OTU alone in its group allow one list only (no OTU can move): the test
// has no P either, and draws nothing.
TEST(KeptTestsMissingGroups, LabelsOutOfRangeOrEveryOtuAloneRunNothing) {
  std::vector<int> negative(kOTU, 0), beyond(kOTU, 0), alone(kOTU);
  negative[3] = -1;
  beyond[7] = kOTU;
  for (int k = 0; k < kOTU; ++k) alone[k] = kOTU - 1 - k;
  // The members that return their P as it is; those that report whether
  // they ran are called below, expecting false.
  std::vector<Case> cases;
  for (const Case& c : Cases())
    for (const char* name : {"r(XE.P)", "r(XE.TP)", "r(XE.TPC)", "Procrustes(XE)", "r(XE.T) crisp types",
                             "r(XE.T) fuzzy types"})
      if (std::string(c.name) == name) cases.push_back(c);
  for (bool w : {false, true}) {
    cases.push_back({"r(XE.T)", w, [w](Fixture& fx, int nIter, const int* g, std::FILE* f) {
                       double a = 0, b = 0;
                       EXPECT_FALSE(Prob_ro_XE_T(nIter, kOTU, kTypes, kComm, fx.U.get(), fx.W.get(), Fixture::rTE,
                                                 fx.DT.get(), fx.DE.get(), &a, &b, kEuclid, f != nullptr, f, w,
                                                 WorkerPool::Shared(), g));
                       return std::vector<double>{a, b};
                     }});
    cases.push_back({"r(XE.TC)", w, [w](Fixture& fx, int nIter, const int* g, std::FILE* f) {
                       double a = 0, b = 0;
                       EXPECT_FALSE(Prob_ro_XE_TC(nIter, kOTU, kTypes, kComm, fx.U.get(), fx.W.get(), 0.1,
                                                  fx.DT.get(), fx.DE.get(), fx.DC.get(), &a, &b, kEuclid,
                                                  f != nullptr, f, w, WorkerPool::Shared(), g));
                       return std::vector<double>{a, b};
                     }});
    cases.push_back({"r(PX.T)", w, [w](Fixture& fx, int nIter, const int* g, std::FILE* f) {
                       std::vector<double> p(3);
                       EXPECT_FALSE(Prob_ro_PX_T(nIter, kOTU, kTypes, kComm, fx.U.get(), fx.Q.get(), fx.W.get(),
                                                 fx.DT.get(), &p[0], &p[1], &p[2], kEuclid, f != nullptr, f, w,
                                                 WorkerPool::Shared(), g));
                       return p;
                     }});
    cases.push_back({"r(PE.X)", w, [w](Fixture& fx, int nIter, const int* g, std::FILE* f) {
                       std::vector<double> p(2);
                       EXPECT_FALSE(Prob_ro_PE_X(nIter, kOTU, kTypes, 2, 2, kComm, fx.U.get(), fx.W.get(),
                                                 Fixture::rTE, fx.Ed.get(), fx.DT.get(), fx.Ed.get(), fx.DE.get(),
                                                 &p[0], &p[1], kEuclid, f != nullptr, f, w, 1, WorkerPool::Shared(),
                                                 g));
                       return p;
                     }});
    cases.push_back({"redundancy", w, [w](Fixture& fx, int nIter, const int* g, std::FILE* f) {
                       std::vector<double> D(kComm, 1.0), P(kComm);
                       EXPECT_FALSE(Prob_Redundancy(nIter, kOTU, 0, kComm, D.data(), P.data(), fx.S.get(),
                                                    fx.W.get(), false, f != nullptr, f, w, g));
                       return P;
                     }});
  }
  cases.push_back({"limiting similarity", false, [](Fixture& fx, int nIter, const int* g, std::FILE* f) {
                     return std::vector<double>{Prob_LimitingSimilarity(nIter, kOTU, kComm, fx.W.get(), fx.Sd.get(),
                                                                        false, f != nullptr, f, WorkerPool::Shared(),
                                                                        g)};
                   }});
  cases.push_back({"limiting similarity, each community", false,
                   [](Fixture& fx, int nIter, const int* g, std::FILE* f) {
                     std::vector<double> p(1 + kComm), opposite(kComm);
                     p[0] = Prob_LimitingSimilarityEachComm(nIter, kOTU, kComm, opposite.data(), p.data() + 1,
                                                            fx.W.get(), fx.S.get(), false, f != nullptr, f,
                                                            WorkerPool::Shared(), g);
                     p.insert(p.end(), opposite.begin(), opposite.end());
                     return p;
                   }});
  ASSERT_EQ(cases.size(), 22u);  // every member found by its name
  for (const Case& c : cases) {
    for (const std::vector<int>* labels : {&negative, &beyond, &alone}) {
      SCOPED_TRACE(std::string(c.name) + (c.weighted ? " weighted" : "") +
                   (labels == &negative ? ", label -1" : labels == &beyond ? ", label nOTU" : ", every OTU alone"));
      Fixture fx;
      InitRndNumberGenerator(5);
      const unsigned long first = NextDraw();
      InitRndNumberGenerator(5);
      const std::vector<double> p = c.run(fx, 50, labels->data(), nullptr);
      EXPECT_EQ(NextDraw(), first);
      ASSERT_FALSE(p.empty());
      for (double v : p) EXPECT_TRUE(std::isnan(v));
    }
  }
}

}  // namespace functional_kept_tests_missing_groups_test
