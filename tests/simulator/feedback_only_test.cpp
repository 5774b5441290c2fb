// The feedback-only assembly: density against the capacity of the whole
// metacommunity and the death probability (worked by hand), the invariants
// of every step, the conditions standardised again after each feedback, and
// the site where no OTU can ever colonise (skipped, not an endless loop).
#include "simulator/feedback_only.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "numeric/random.hpp"
#include "simulator/assembly.hpp"
#include "simulator/generation.hpp"
#include "simulator/simulator_fixtures.hpp"

namespace simulator_feedback_only_test {

namespace {

using sim_test::Matrix;

TEST(FeedbackOnlyDensity, CapacityOfTheMetacommunityAndDeathProbability) {
  // P = 0.5, N_s = 5, Nmax 10 at 2 sites, w = 0.5: q = 1 - 5/20 = 0.75,
  // P' = sqrt(0.5 x 0.75) = 0.612372; at 100 iterations the death
  // probability is (1 - P') / (5 x 100) = 0.000775255.
  const double p = DensityAdjusted(0.5, DensityFactor(5, 2 * 10, 0.5), 0.5);
  EXPECT_NEAR(p, 0.6123724357, 1e-10);
  EXPECT_NEAR(FeedbackOnlyDeathProbability(p, 5, 100), 0.000775255128, 1e-12);
  // Weight 0: q has no effect; a site of 10 dies at a tenth of the rate of a site of 1.
  EXPECT_EQ(DensityAdjusted(0.3, DensityFactor(15, 20, 0), 0), 0.3);
  EXPECT_DOUBLE_EQ(FeedbackOnlyDeathProbability(0.3, 10, 50) * 10, FeedbackOnlyDeathProbability(0.3, 1, 50));
}

struct Fixture {
  int sites, otus, traits, factors, nmax, maxIter;
  double w;
  OwnedMatrix<double> B, response, effect, E;
  OwnedVector<double> mean, sd, lo, hi;
  Fixture(int sites_, int otus_, int traits_, int factors_, OwnedMatrix<double> b, OwnedMatrix<double> e,
          OwnedMatrix<double> resp, OwnedMatrix<double> eff, int nmax_, double w_, int maxIter_)
      : sites(sites_), otus(otus_), traits(traits_), factors(factors_), nmax(nmax_), maxIter(maxIter_), w(w_),
        B(std::move(b)), response(std::move(resp)), effect(std::move(eff)), E(std::move(e)), mean(traits_),
        sd(traits_), lo(traits_), hi(traits_) {
    PrepareTraits(otus, traits, B.get(), mean.get(), sd.get(), lo.get(), hi.get());
    StandardizeFactorRows(factors, sites, E.get());
  }
  FeedbackOnlyModel Model() {
    FeedbackOnlyModel m;
    m.sites = sites;
    m.otus = otus;
    m.traits = traits;
    m.factors = factors;
    m.nmax = nmax;
    m.densityWeight = w;
    m.maxIter = maxIter;
    m.B = B.get();
    m.traitMean = mean.get();
    m.traitSd = sd.get();
    m.response = response.get();
    m.effect = effect.get();
    return m;
  }
};

// Checks the bookkeeping and the conditions after every feedback.
class Checker : public FeedbackOnlyObserver {
 public:
  void AfterColonisation(const FeedbackOnlyAssembly& a) override { Books(a); }
  void AfterDeaths(const FeedbackOnlyAssembly& a) override { Books(a); }
  void BeforeFeedback(const FeedbackOnlyAssembly& a) override {
    Books(a);
    const FeedbackOnlyModel& m = a.model();
    // CWM = B' x (W at unit site totals).
    for (int s = 0; s < m.sites; ++s)
      for (int t = 0; t < m.traits; ++t) {
        double cwm = 0;
        for (int i = 0; i < m.otus; ++i) cwm += a.N()[s] > 0 ? m.B[i][t] * a.W()[i][s] / a.N()[s] : 0;
        EXPECT_NEAR(a.CWM()[t][s], cwm, 1e-12);
      }
    ++steps;
  }
  void Books(const FeedbackOnlyAssembly& a) {
    const FeedbackOnlyModel& m = a.model();
    long long total = 0;
    for (int s = 0; s < m.sites; ++s) {
      double column = 0;
      for (int i = 0; i < m.otus; ++i) column += a.W()[i][s];
      EXPECT_EQ(column, static_cast<double>(a.N()[s]));
      total += a.N()[s];
    }
    for (int i = 0; i < m.otus; ++i) {
      double row = 0;
      for (int s = 0; s < m.sites; ++s) row += a.W()[i][s];
      EXPECT_EQ(a.W()[i][m.sites], row);
    }
    EXPECT_EQ(total, a.total());
    EXPECT_LE(a.total(), a.capacity());
  }
  int steps = 0;
};

TEST(FeedbackOnlyAssembly, BookkeepingAndConditionsStandardisedAfterEachFeedback) {
  struct Row {
    double w;
    int nmax, maxIter;
  };
  for (const Row row : {Row{0, 4, 6}, Row{0.5, 3, 10}, Row{1, 5, 8}}) {
    Fixture f(3, 4, 2, 2, Matrix<double>({{1, 0.5}, {2, 0.1}, {4, 0.9}, {3, 0.3}}),
              Matrix<double>({{0.5, 2, 1}, {0.2, 0.1, 0.7}}), Matrix<double>({{0.5, 0.1}, {-0.2, 0.3}}),
              Matrix<double>({{0.8, 0.1}, {0.2, -0.4}}), row.nmax, row.w, row.maxIter);
    InitRndNumberGenerator(11);
    FeedbackOnlyAssembly a(f.Model());
    Checker checker;
    a.Run(f.E.get(), &checker);
    EXPECT_EQ(checker.steps, a.step());
    EXPECT_LE(a.step(), row.maxIter);
    EXPECT_EQ(a.skippedSites(), 0);
    // Colonisation goes on until the metacommunity is full: a run that ends
    // before the last iteration ends full.
    if (a.step() < row.maxIter) {
      EXPECT_EQ(a.total(), a.capacity());
    }
    for (int k = 0; k < f.factors; ++k) {
      double sum = 0, squares = 0;
      for (int s = 0; s < f.sites; ++s) sum += a.E()[k][s], squares += a.E()[k][s] * a.E()[k][s];
      EXPECT_NEAR(sum / f.sites, 0, 1e-12) << row.w;
      EXPECT_NEAR(squares / f.sites, 1, 1e-12) << row.w;  // divisor the number of sites
    }
  }
}

TEST(FeedbackOnlyAssembly, SitesNoOtuCanColoniseAreSkipped) {
  // Traits (-1, 0, 1), conditions (0, 1), response parameters 1000: every
  // distance is near 10^6 and every P is 0 (NaN would count as 0 too).
  Fixture f(2, 3, 1, 1, Matrix<double>({{-1}, {0}, {1}}), Matrix<double>({{0, 1}}), Matrix<double>({{1000}}),
            Matrix<double>({{0.3}}), 10, 0.5, 7);
  InitRndNumberGenerator(3);
  FeedbackOnlyAssembly a(f.Model());
  a.Run(f.E.get(), nullptr);
  for (int i = 0; i < 3; ++i)
    for (int s = 0; s < 2; ++s) EXPECT_EQ(a.P()[i][s], 0.0);
  EXPECT_EQ(a.step(), 7);
  EXPECT_EQ(a.total(), 0);
  EXPECT_EQ(a.skippedSites(), 2);
}

TEST(FeedbackOnlyAssembly, DensityWeightOneTakesQWhereTheChiSquareIsZero) {
  // As above, every chi-square probability is 0; with w = 1 P^0 q is q
  // (pow(0, 0) = 1), not the NaN of exp(0 ln 0): 1 on the empty sites, and
  // the metacommunity fills at the first step.
  Fixture f(2, 3, 1, 1, Matrix<double>({{-1}, {0}, {1}}), Matrix<double>({{0, 1}}), Matrix<double>({{1000}}),
            Matrix<double>({{0.3}}), 10, 1, 7);
  InitRndNumberGenerator(3);
  FeedbackOnlyAssembly a(f.Model());
  a.Run(f.E.get(), nullptr);
  EXPECT_EQ(a.step(), 1);
  EXPECT_EQ(a.total(), 20);
  for (int i = 0; i < 3; ++i)
    for (int s = 0; s < 2; ++s) EXPECT_EQ(a.P()[i][s], 1.0);
}

TEST(FeedbackOnlyAssembly, OneOtuAtOneSiteStaysFinite) {
  // A constant trait (4) becomes 0 with mean 4 and deviation 1, a constant
  // factor row 0: M = (0.7 x 0 - 4) / 1 = -4, D = 16; no 0/0 anywhere.
  Fixture f(1, 1, 1, 1, Matrix<double>({{4}}), Matrix<double>({{2}}), Matrix<double>({{0.7}}),
            Matrix<double>({{0.5}}), 3, 0.5, 5);
  InitRndNumberGenerator(9);
  FeedbackOnlyAssembly a(f.Model());
  a.Run(f.E.get(), nullptr);
  EXPECT_EQ(a.M()[0][0], -4.0);
  EXPECT_EQ(a.D()[0][0], 16.0);
  EXPECT_TRUE(std::isfinite(a.P()[0][0]));
  EXPECT_TRUE(std::isfinite(a.CWM()[0][0]));
  EXPECT_EQ(a.E()[0][0], 0.0);
}

TEST(FeedbackOnlyAssembly, ProbabilitiesFarBelowOneStillFillTheMetacommunity) {
  // Response 25: distances near 565 (OTU 1 at site 1), 625 and 690, chi-square
  // probabilities near 1e-124: the drawing loop would take some 1e62 draws
  // per individual. Each individual is drawn with probability P / sum P, so
  // OTU 1 (the largest P by a factor e^15 after density) takes site 1.
  Fixture f(2, 3, 1, 1, Matrix<double>({{-1}, {0}, {1}}), Matrix<double>({{0, 1}}), Matrix<double>({{25}}),
            Matrix<double>({{0.3}}), 10, 0.5, 7);
  InitRndNumberGenerator(3);
  FeedbackOnlyAssembly a(f.Model());
  a.Run(f.E.get(), nullptr);
  EXPECT_GT(a.P()[0][0], 0.0);
  EXPECT_LT(3 / (a.P()[0][0] + a.P()[1][0] + a.P()[2][0]), 1e300);
  EXPECT_GT(3 / (a.P()[0][0] + a.P()[1][0] + a.P()[2][0]), kLiteralAttempts);
  EXPECT_EQ(a.total(), a.capacity());
  EXPECT_EQ(a.W()[0][0], 20.0);
  EXPECT_EQ(a.skippedSites(), 0);
}

}  // namespace

}  // namespace simulator_feedback_only_test
