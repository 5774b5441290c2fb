// The community-weighted means T of the single-statistic tests: a -999 trait
// value leaves its OTU out of the cell's mean (the permuted T too, the OTUs
// permuted within the groups of the same missing traits), and nominal traits
// are left out of T. Reference
// values: tests/reference/functional_trait_means_tests.py (.out beside it)
// and, for T without the nominal trait, functional_single_tests.py.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "functional/community_traits.hpp"
#include "functional/single_statistic_kernel.hpp"
#include "functional/single_statistic_tests.hpp"
#include "functional/single_test_support.hpp"
#include "functional/trait_belonging_rao_tests.hpp"
#include "numeric/matrix_algebra.hpp"
#include "numeric/random.hpp"

namespace functional_trait_means_tests_test {

namespace {

using namespace single_tests;

constexpr double kNA = -999;

struct Fixture {
  M<double> W{4, 6, {1, 0, 2, 0, 3, 1, 0, 3, 1, 0, 2, 0, 2, 1, 0, 1, 0, 0, 0, 0, 1, 2, 1, 3}};
  M<float> B{6, 3, {1.0, 0.5, 2.0, 0.2, 1.5, 1.0, 0.7, 0.1, 0.4, 1.3, 0.9, 0.0, 0.4, 0.6, 1.1, 0.9, 1.2, 0.3}};
  // OTU 2's first trait and the third trait of OTUs 1, 2 and 4 missing:
  // community 3 holds only OTUs 1, 2 and 4, so its third cell is missing.
  M<float> BM{6, 3, {1.0, 0.5, kNA, kNA, 1.5, kNA, 0.7, 0.1, 0.4, 1.3, 0.9, kNA, 0.4, 0.6, 1.1, 0.9, 1.2, 0.3}};
  M<double> U{6, 3, {1, 0, 0, 0.5, 0.5, 0, 0, 1, 0, 0, 0.3, 0.7, 0, 0, 1, 0.2, 0.2, 0.6}};
  M<float> E{4, 2, {0.5, 0.5, 0.9, 0.2, 0.1, 0.1, 0.6, 1.0}};
  M<double> DE = Sym<double>(4, {0.5, std::sqrt(0.32), std::sqrt(0.26), std::sqrt(0.65), std::sqrt(0.73),
                                 std::sqrt(1.06)});
  M<float> S = Sym<float>(6, {0.8, 0.3, 0.5, 0.1, 0.6, 0.4, 0.7, 0.2, 0.5, 0.9, 0.3, 0.6, 0.2, 0.4, 0.7});
  std::vector<int> sel{1, 0, 1};
  Fixture() {
    for (int i = 0; i < 6; ++i) S.cells[i][i] = 1;
  }
};

// The cells of T by the rule, in the scale of the caller's rows and from unit
// rows (the means themselves); without a missing value the product's bits.
TEST(CommunityMeansOfRows, CellsAgainstNumpy) {
  Fixture fx;
  const double raw[4][3] = {{4.499999970198, 0, 5.133333444595},
                            {3.0, 0, 5.200000107288},
                            {4.399999936422, 0, kNA},
                            {6.399999827147, 0, 3.360000091791}};
  const double unit[4][3] = {{0.6428571385997, 0, 0.7333333492279},
                             {0.5, 0, 0.8666666845481},
                             {1.099999984105, 0, kNA},
                             {0.9142856895924, 0, 0.4800000131130}};
  M<double> W1(4, 6);
  for (int i = 0; i < 4; ++i) {
    double total = 0;
    for (int k = 0; k < 6; ++k) total += fx.W.cells[i][k];
    for (int k = 0; k < 6; ++k) W1.cells[i][k] = fx.W.cells[i][k] / total;
  }
  std::vector<double> weight(3);
  std::vector<int> included(3);
  M<double> T(4, 3), T1(4, 3);
  CommunityMeansOfRows(4, 6, 3, fx.W.get(), fx.BM.get(), T.get(), fx.sel.data(), weight.data(), included.data());
  CommunityMeansOfRows(4, 6, 3, W1.get(), fx.BM.get(), T1.get(), fx.sel.data(), weight.data(), included.data());
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) {
      EXPECT_NEAR(T.cells[i][j], raw[i][j], 1e-9) << i << " " << j;
      EXPECT_NEAR(T1.cells[i][j], unit[i][j], 1e-10) << i << " " << j;
    }
  // No missing value: the product, bit for bit, in float and in double.
  M<float> Tf(4, 3), Pf(4, 3);
  M<double> Pd(4, 3);
  CommunityMeansOfRows(4, 6, 3, fx.W.get(), fx.B.get(), Tf.get(), fx.sel.data(), weight.data(), included.data());
  CommunityMeansOfRows(4, 6, 3, fx.W.get(), fx.B.get(), T.get(), fx.sel.data(), weight.data(), included.data());
  MatrixProdSelectMV(4, 6, 6, 3, fx.W.get(), fx.B.get(), Pf.get(), fx.sel.data());
  MatrixProdSelectMV(4, 6, 6, 3, fx.W.get(), fx.B.get(), Pd.get(), fx.sel.data());
  EXPECT_EQ(Tf.cells, Pf.cells);
  EXPECT_EQ(T.cells, Pd.cells);
}

// r(TE) with missing trait values: the observed value and the count of every
// iteration replayed in numpy, the OTUs permuted within the groups of the
// same missing selected traits (1 and 4, 2 alone, 3, 5 and 6), so that each
// -999 stays where it was observed. A gap in the unselected second trait
// (OTU 3's) neither enters T nor forms a group: the same draws and counts.
// 11 iterations, fewer than the 2! 3! = 12 arrangements, so that they are
// drawn (the first 10 of numpy's 39 counts).
TEST(TraitMeansInTests, RteWithMissingValuesReplaysNumpy) {
  const std::vector<double> counts{1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 3, 3, 4, 4, 4, 4, 4,
                                   4, 4, 4, 5, 5, 6, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 8, 8, 8};
  for (bool unselectedGap : {false, true}) {
    SCOPED_TRACE(unselectedGap ? "a gap in the unselected trait" : "gaps in the selected traits only");
    Fixture fx;
    if (unselectedGap) fx.BM.cells[2][1] = kNA;
    Trace t;
    InitRndNumberGenerator(2024);
    const double p =
        Prob_roTE(11, 6, 3, 4, fx.BM.get(), fx.W.get(), fx.DE.get(), fx.sel.data(), 6, true, t.f, false);
    EXPECT_NEAR(t.After("Observed ro(TE)=\t"), 0.3076784326, 2e-6);
    EXPECT_EQ(t.All("Cummulative frequency for ro(TE)="), std::vector<double>(counts.begin(), counts.begin() + 10));
    EXPECT_DOUBLE_EQ(p, 2.0 / 11);
  }
}

// A nominal trait is left out of T as an unselected one is; with no trait
// left the statistics of T are not computable (NaN, and a test of T alone
// draws nothing), the others tested as before.
TEST(TraitMeansInTests, NominalTraitsLeftOut) {
  Fixture fx;
  std::vector<int> all{1, 1, 1};
  const std::vector<int> secondNominal{0, 2, 0}, allNominal{2, 2, 2};
  {  // r(TE): the observed value of traits 1 and 3 (vegan), the same P.
    Trace a, b;
    InitRndNumberGenerator(11);
    const double pSel = Prob_roTE(30, 6, 3, 4, fx.B.get(), fx.W.get(), fx.DE.get(), fx.sel.data(), 6, true, a.f,
                                  false);
    InitRndNumberGenerator(11);
    const double pNominal = Prob_roTE(30, 6, 3, 4, fx.B.get(), fx.W.get(), fx.DE.get(), all.data(), 6, true, b.f,
                                      false, secondNominal.data());
    EXPECT_EQ(pNominal, pSel);
    EXPECT_NEAR(b.After("Observed ro(TE)=\t"), 0.3153837451, 2e-6);
    EXPECT_EQ(b.All("Cummulative frequency for ro(TE)="), a.All("Cummulative frequency for ro(TE)="));
  }
  {  // Only nominal traits: every r(TE) member and the Procrustes of T refuse without drawing.
    InitRndNumberGenerator(3);
    const unsigned long next = NextDraw();
    const double values[] = {
        Prob_roTE(10, 6, 3, 4, fx.B.get(), fx.W.get(), fx.DE.get(), all.data(), 6, false, nullptr, false,
                  allNominal.data()),
        Prob_roTE_C(10, 6, 3, 4, fx.B.get(), fx.W.get(), fx.DE.get(), fx.DE.get(), all.data(), 6, false, nullptr,
                    true, allNominal.data()),
        Prob_roTE_P(10, 6, 3, 4, fx.B.get(), fx.W.get(), 0.3, fx.DE.get(), fx.DE.get(), all.data(), 6, false,
                    nullptr, allNominal.data()),
        Prob_roTE_PC(10, 6, 3, 4, fx.B.get(), fx.W.get(), 0.3, fx.DE.get(), fx.DE.get(), fx.DE.get(), all.data(), 6,
                     false, nullptr, false, allNominal.data()),
        Prob_ProcrustesTE(10, 6, 3, 4, fx.B.get(), fx.W.get(), all.data(), 2, fx.E.get(), false, nullptr, false,
                          allNominal.data()),
    };
    for (double v : values) EXPECT_TRUE(std::isnan(v));
    InitRndNumberGenerator(3);
    EXPECT_EQ(NextDraw(), next);
  }
}

// The joint forms: with one nominal trait every P equals that of the test
// without it selected; with only nominal traits r(TE), r(XE.T) and r(XE.TR)
// are NaN ("NA" in the trace) and r(XE), r(RE) keep their P.
TEST(TraitMeansInTests, JointFormsWithNominalTraits) {
  Fixture fx;
  const std::vector<int> secondNominal{0, 2, 0}, allNominal{2, 2, 2};
  enum Form { kMantel, kProcrustes, kProcrustesDouble };
  for (Form form : {kMantel, kProcrustes, kProcrustesDouble}) {
    SCOPED_TRACE(form);
    auto run = [&](std::vector<int> selection, const int* types, std::FILE* f) {
      selection.push_back(0);  // the double Procrustes form reads nTraits + 1 entries
      std::vector<double> p(5);
      InitRndNumberGenerator(77);
      bool ok = false;
      if (form == kMantel)
        ok = Prob_ro_Traits(25, 3, selection.data(), 6, 3, 4, fx.B.get(), fx.S.get(), fx.U.get(), fx.W.get(),
                            fx.DE.get(), &p[0], &p[1], &p[2], &p[3], &p[4], 6, f != nullptr, f, false, types);
      else if (form == kProcrustes)
        ok = Prob_ro_Traits(25, 3, selection.data(), 6, 3, 2, 4, fx.B.get(), fx.S.get(), fx.U.get(), fx.W.get(),
                            fx.E.get(), fx.DE.get(), &p[0], &p[1], &p[2], &p[3], &p[4], 6, f != nullptr, f, false, 2,
                            types);
      else
        ok = Prob_Procrustes_Traits(25, 3, selection.data(), 6, 3, 4, fx.B.get(), fx.S.get(), fx.U.get(),
                                    fx.W.get(), 2, fx.E.get(), &p[0], &p[1], &p[2], &p[3], &p[4], f != nullptr, f,
                                    false, types);
      EXPECT_TRUE(ok);
      return p;
    };
    // Statistic indices of T: Prob_ro_Traits P(XE), P(TE), P(XE.T), P(RE),
    // P(XE.TR); Prob_Procrustes_Traits P(TE), P(XE), P(XE.T), P(RE), P(XE.TR).
    const int te = form == kProcrustesDouble ? 0 : 1, xe = form == kProcrustesDouble ? 1 : 0;
    const std::vector<double> selected = run(fx.sel, nullptr, nullptr);
    // Over the 4 communities of the fixture r(XE.TR), which partials out T
    // and R, has fewer than the 5 it needs under Procrustes: NA.
    const bool xetrNA = form != kMantel;
    EXPECT_EQ(std::isnan(selected[4]), xetrNA);
    const std::vector<double> second = run({1, 1, 1}, secondNominal.data(), nullptr);
    for (int s = 0; s < 5; ++s) {
      if (xetrNA && s == 4) EXPECT_TRUE(std::isnan(second[4]));
      else EXPECT_EQ(second[s], selected[s]) << s;
    }
    Trace t;
    const std::vector<double> none = run({1, 1, 1}, allNominal.data(), t.f);
    for (int s : {te, 2, 4}) EXPECT_TRUE(std::isnan(none[s])) << s;
    EXPECT_EQ(none[xe], selected[xe]);
    EXPECT_EQ(none[3], selected[3]);
    for (int s = 0; s < (xetrNA ? 4 : 5); ++s) EXPECT_FALSE(std::isnan(selected[s])) << s;
  }
}

}  // namespace

}  // namespace functional_trait_means_tests_test
