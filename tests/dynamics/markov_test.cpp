// Markov fitting of successions and the randomization test of Markovity.
// Reference values: tests/reference/dynamics_markov.py (numpy) and by hand.
#include "dynamics/markov.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/report_header.hpp"
#include "common/scripted_dialog.hpp"
#include "dynamics/dynamics_fixture.hpp"
#include "numeric/random.hpp"

namespace dynamics_markov_test {

using test_common::Has;
using test_common::Script;

namespace {

// Copies the rows into a matrix of rows.size() + extra rows. The column count comes from the first
// row, so rows must not be empty. The extra rows are not written here; ExtendMarkovReleves fills
// them.
OwnedMatrix<double> Rows(const std::vector<std::vector<double>>& rows, int extra = 0) {
  const int n = static_cast<int>(rows.size()), p = static_cast<int>(rows[0].size());
  OwnedMatrix<double> X(n + extra, p);
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < p; ++k) X[i][k] = rows[i][k];
  return X;
}

// Owns one p by p matrix per lag and keeps their row pointers in T. T.data() then gives FitMarkov
// an array indexed first by lag, then by row and column.
struct Transitions {
  std::vector<OwnedMatrix<double>> store;
  std::vector<double**> T;
  Transitions(int lags, int p) {
    for (int L = 0; L < lags; ++L) {
      store.emplace_back(p, p);
      T.push_back(store.back().get());
    }
  }
};

// Checks only the cells that b spans, so a may be larger. The default tolerance suits reference
// values given to six significant digits, such as 1.73333.
void ExpectMatrix(double** a, const std::vector<std::vector<double>>& b, double tol = 1e-5) {
  for (std::size_t i = 0; i < b.size(); ++i)
    for (std::size_t k = 0; k < b[i].size(); ++k) EXPECT_NEAR(a[i][k], b[i][k], tol) << i << "," << k;
}

// By hand, each pair of releves adds the later releve on the diagonal and each loss to the loser's
// row in the gainer's column, then each row is scaled to sum 1. (2,2)->(3,1) gives rows
// (3,0),(1,1) and (3,1)->(1,3) gives (1,2),(0,3). They sum to (4,2),(1,4), that is 2/3,1/3 and
// .2,.8.
TEST(FitMarkov, TransitionMatricesByHand) {
  OwnedMatrix<double> X = Rows({{2, 2}, {3, 1}, {1, 3}});
  Transitions t(2, 2);
  FitMarkov(3, 2, 2, X.get(), t.T.data());
  ExpectMatrix(t.T[0], {{2.0 / 3, 1.0 / 3}, {.2, .8}}, 1e-12);
  ExpectMatrix(t.T[1], {{.5, .5}, {0, 1}}, 1e-12);
  OwnedMatrix<double> Y = Rows({{1, 0}, {0, 1}});
  Transitions u(1, 2);
  // (1,0)->(0,1) puts the loss of 1 in row 1 under population 2, and the later 1 on row 2's
  // diagonal.
  FitMarkov(2, 2, 1, Y.get(), u.T.data());
  ExpectMatrix(u.T[0], {{0, 1}, {0, 1}}, 1e-12);
  // A releve of zeros adds only its (zero) diagonal; a row of zeros stays zero.
  OwnedMatrix<double> Z = Rows({{1, 1}, {0, 0}});
  // u is fitted again, so the all-zero result also shows that a fit replaces the earlier (0,1)
  // rows rather than adding to them.
  FitMarkov(2, 2, 1, Z.get(), u.T.data());
  ExpectMatrix(u.T[0], {{0, 0}, {0, 0}}, 0);
}

// Each Markov releve is the releve lag rows earlier times the transition matrix, and the first lag
// rows are kept. (2,2)·T[0] = (4/3+0.4, 2/3+1.6) = (1.73333, 2.26667), and so on, overwriting
// observed rows 1 and 2.
TEST(FitMarkov, MarkovRelevesAndInstability) {
  OwnedMatrix<double> X = Rows({{2, 2}, {3, 1}, {1, 3}});
  Transitions t(2, 2);
  FitMarkov(3, 2, 2, X.get(), t.T.data());
  OwnedMatrix<double> M = Rows({{2, 2}, {3, 1}, {1, 3}}, 1);
  ExtendMarkovReleves(4, 2, 1, M.get(), t.T[0]);
  ExpectMatrix(M.get(), {{2, 2}, {1.73333, 2.26667}, {1.60889, 2.39111}, {1.55081, 2.44919}});
  // Under T[0] a difference (-a, a) is scaled by 2/3 - 0.2 = 7/15 at each step. So D[0] =
  // 0.26667·√2 = 0.377124, and each later distance is 7/15 of the one before, which the percentage
  // check uses.
  const std::vector<double> D = ConsecutiveDistances(4, 2, M.get());
  EXPECT_NEAR(D[0], 0.377124, 1e-6);
  EXPECT_NEAR(D[1], 0.175991, 1e-6);
  EXPECT_NEAR(D[2], 0.0821291, 1e-6);
  EXPECT_NEAR(100 * D[1] / D[0], 700.0 / 15, 1e-9);
  // M already holds the lag-1 Markov releves, so row 1 is 1.73333,2.26667, not the observed 3,1.
  // Rows 2 and 3 become rows 0 and 1 times T[1], with (2,2)·T[1] = (1, 3).
  ExtendMarkovReleves(4, 2, 2, M.get(), t.T[1]);
  ExpectMatrix(M.get(), {{2, 2}, {1.73333, 2.26667}, {1, 3}, {0.866667, 3.13333}});
}

TEST(MarkovityTest, ObservedStressAndProbabilities) {
  OwnedMatrix<double> X = Rows({{2, 2}, {3, 1}, {1, 3}});
  EXPECT_NEAR(TestMarkovity(3, 2, 1, X.get(), 1).kObserved[0], 1.48276, 1e-5);
  OwnedMatrix<double> Y = Rows({{5, 1, 0}, {3, 2, 1}, {2, 2, 2}, {1, 2, 4}});
  // A fixed seed makes the randomized orders, and so the counts below, repeat from run to run.
  InitRndNumberGenerator(11);
  const int I = 20000;
  const MarkovityTest r = TestMarkovity(4, 3, 2, Y.get(), I);
  EXPECT_NEAR(r.kObserved[0], 0.225352, 1e-6);
  EXPECT_NEAR(r.kObserved[1], 0.234341, 1e-6);
  // Four releves have 4! = 24 orders, so the share of randomizations counted should be near 1/24.
  // The tolerance is four binomial standard errors, about 0.0057 for 20000.
  const double p = 1.0 / 24, se = std::sqrt(p * (1 - p) / I);
  const double meanK[] = {0.982842, 0.813123};
  for (int L = 0; L < 2; ++L) {
    EXPECT_NEAR(static_cast<double>(r.count[L]) / I, p, 4 * se);
    // Mean random stresses vary with the seed, hence the loose tolerance against the reference
    // means.
    EXPECT_NEAR(r.kSum[L] / (I - 1), meanK[L], 0.02);
  }
  // All releves equal: no stress.
  OwnedMatrix<double> E = Rows({{1, 1}, {1, 1}, {1, 1}});
  // -1 marks a stress that cannot be computed because all releves coincide.
  EXPECT_EQ(TestMarkovity(3, 2, 1, E.get(), 3).kObserved[0], -1);
}

// The report's heading, with <date> where MaskDate replaces the date line so reports compare byte
// for byte.
std::string Banner() {
  return std::string("\n") + lineL + "\nMARKOV FITTING\nBased on technique described in Zelnik, Irvash & Qo (1993).\n\n" +
         lineL + "\n<date>\n";
}

TEST(MarkovAnalysis, ReportByteForByte) {
  dynamics_test::Fixture f({0, 1, 2});
  // Four significant digits apply to the matrices and Markov releves (0.6667, 1.733) but not to
  // the instability levels, which the report prints in full.
  f.session.sDigits = 4;
  // Populations are in rows and releves in columns after the header 2 and 3. The report turns them
  // into releves (2,2), (3,1), (1,3), the matrix of the tests above.
  f.Write("SHie.txt", "2\t3\n2\t3\t1\t\n2\t1\t3\t\n");
  test_common::DialogRun r = Script("n\n1\n4\n1\n", [&] { Markov(f.session); });
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(Has(r.out, "Based on technique described in Zelnik, Irvash & Qo (1993).\n"));
  EXPECT_EQ(dynamics_test::MaskDate(f.Read("SPrinda.txt")),
            Banner() +
                "Data matrix with 3 releves (rows) and 2 populations (columns) ordered from past to present:\n"
                "2\t2\t\n3\t1\t\n1\t3\t\n"
                "\nAverage transition matrix lag = 1 step(s):\n0.6667\t0.3333\t\n0.2\t0.8\t\n"
                "\nMarkov releves in rows (lag = 1 step(s) up to 4 Markov releves, ordered from past to present):\n"
                "2\t2\t\n1.733\t2.267\t\n1.609\t2.391\t\n1.551\t2.449\t\n"
                "\nInstability levels between Markov releves j and j+1 (lag = 1 step(s) up to 4 Markov releves):\n"
                "0.377124\t0.175991\t0.0821291\t"
                "\n\nInstability levels (percentage) between Markov releves j and j+1 (lag = 1 step(s) up to 4 "
                "Markov releves):\n100\t46.6667\t21.7778\t\n"
                "Instability level of less than 1 percent was not reached.\n");
  // Reversed releves, ten Markov releves, a test of two orders.
  r = Script("y\n1\n10\n2\n", [&] { Markov(f.session); });
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string report = f.Read("SPrinda.txt");
  EXPECT_TRUE(Has(report, "(Original data was reordered from past to present)\n1\t3\t\n3\t1\t\n2\t2\t\n"));
  EXPECT_TRUE(Has(report, "Minimum theoretical probability of the test (1/n!): 0.166667\n"));
  EXPECT_TRUE(Has(report, "\nLag = 1 step(s):\nEngineer's stress coefficient of Kruskal (K) between observed and "
                          "Markov releves: "));
  // In the order of the file, ten releves reach the level at the ninth.
  r = Script("n\n1\n10\n1\n", [&] { Markov(f.session); });
  // The percentages fall by 7/15 each step: 100, 46.7, 21.8, 10.2, 4.7, 2.2, 1.03, then 0.48
  // between releves 8 and 9. So the level is reached at releve 9.
  EXPECT_TRUE(Has(f.Read("SPrinda.txt"), "Instability level of less than 1 percent reached at Markov relev\xC3\xA9 9.\n"));
}

// A number of Markov releves whose table would pass 10,000,000 cells is asked
// again before the table is made: 6,000,000 releves of 2 populations.
TEST(MarkovAnalysis, TooManyRelevesAskedAgain) {
  dynamics_test::Fixture f({0, 1, 2});
  f.Write("SHie.txt", "2\t3\n2\t3\t1\t\n2\t1\t3\t\n");
  // 6,000,000 × 2 = 12,000,000 cells passes the ceiling. The answer 1 is taken first, since the
  // bound is checked later, and the final 4 answers the repeated prompt.
  test_common::DialogRun r = Script("n\n1\n6000000\n1\n4\n", [&] { Markov(f.session); });
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(Has(r.prompts, "\nAt most 5000000 Markov releves of 2 populations can be predicted.\n"
                             "Enter the number of markov releves to be predicted:  "))
      << r.prompts;
  // With sDigits left unset here, the second Markov releve shows six significant digits.
  EXPECT_TRUE(Has(f.Read("SPrinda.txt"), "(lag = 1 step(s) up to 4 Markov releves, ordered from past to present):\n"
                                         "2\t2\t\n1.73333\t2.26667\t\n"));
}

// The bound at its edge: 5,000,000 Markov releves of 2 populations fill the
// 10,000,000 cells and are taken as typed; one more is asked again.
TEST(MarkovAnalysis, RelevesAtTheBoundAreTakenOneMoreAskedAgain) {
  dynamics_test::Fixture f({0, 1, 2});
  f.Write("SHie.txt", "2\t3\n2\t3\t1\t\n2\t1\t3\t\n");
  // 5,000,001 × 2 is two cells past 10,000,000, so the count is asked again and 4 taken.
  test_common::DialogRun r = Script("n\n1\n5000001\n1\n4\n", [&] { Markov(f.session); });
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(Has(r.prompts, "\nAt most 5000000 Markov releves of 2 populations can be predicted.\n"));
  // Removed so that the report read below comes from the second run alone.
  std::filesystem::remove("SPrinda.txt");
  r = Script("n\n1\n5000000\n1\n", [&] { Markov(f.session); });
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_FALSE(Has(r.prompts, "can be predicted"));
  const std::string report = f.Read("SPrinda.txt");
  EXPECT_TRUE(Has(report, "(lag = 1 step(s) up to 5000000 Markov releves, ordered from past to present):\n"
                          "2\t2\t\n1.73333\t2.26667\t\n"));
}

TEST(MarkovAnalysis, EqualRelevesNegativeCellsAndTwoReleves) {
  dynamics_test::Fixture f({0, 1, 2});
  f.Write("SHie.txt", "2\t3\n1\t1\t1\t\n1\t1\t1\t\n");
  // All releves are equal, so every distance is 0. The percentages, taken relative to the first
  // distance, and the test's stress print NA rather than inf or nan.
  test_common::DialogRun r = Script("n\n1\n3\n3\n", [&] { Markov(f.session); });
  ASSERT_EQ(r.code, 0) << r.err;
  std::string report = f.Read("SPrinda.txt");
  EXPECT_TRUE(Has(report, "(percentage) between Markov releves j and j+1 (lag = 1 step(s) up to 3 Markov "
                          "releves):\nNA\tNA\t\nInstability level of less than 1 percent was not reached.\n"));
  EXPECT_TRUE(Has(report, "Markov releves: NA\nProbability P(Knull <= K): NA\nAverage Knull: NA\n"));
  EXPECT_FALSE(Has(report, "inf"));
  EXPECT_FALSE(Has(report, "nan"));
  // -999 in the table: refused, no report.
  std::filesystem::remove("SPrinda.txt");
  // A single -999 cell stops the fitting before any report is written.
  f.Write("SHie.txt", "2\t3\n1\t-999\t1\t\n1\t1\t1\t\n");
  r = Script("n\n1\n3\n3\n", [&] { Markov(f.session); });
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_FALSE(std::filesystem::exists("SPrinda.txt"));
  EXPECT_TRUE(Has(r.prompts, "Markov fitting is not possible"));
  // Two releves: no test.
  dynamics_test::Fixture two({0, 1});
  // Two populations over two releves: the fitting runs, but the randomization needs at least 3
  // releves.
  two.Write("SHie.txt", "2\t2\n1\t0\t\n0\t1\t\n");
  r = Script("n\n1\n3\n5\n", [&] { Markov(two.session); });
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(Has(two.Read("SPrinda.txt"), "\nRANDOMIZATION TEST FOR MARKOVITY (Ho: coenosere undirected) not "
                                           "performed for the number of relev\xC3\xA9s < 3.\n"));
}

// A hierarchy file of p types over n communities, each cell 1 + (type + community) % 3.
std::string HierarchyFile(int p, int n) {
  std::string text = std::to_string(p) + "\t" + std::to_string(n) + "\n";
  for (int t = 0; t < p; ++t) {
    for (int c = 0; c < n; ++c) text += std::to_string(1 + (t + c) % 3) + "\t";
    text += "\n";
  }
  return text;
}

// The transition matrices of all lags hold at most 10,000,000 values:
// maxLag * p * p, the largest lag for p populations worked out by hand.
TEST(MarkovBounds, TheLargestLagKeepsTheTransitionMatricesWithinTheCeiling) {
  // The expected lag is 10,000,000 / p² rounded down. 316² = 99,856 gives 100, 317² = 100,489
  // gives 99, 999² = 998,001 gives 10, and 1000² gives exactly 10.
  const std::pair<int, int> cases[] = {{1, 10000000}, {2, 2500000}, {316, 100}, {317, 99}, {999, 10}, {1000, 10}};
  for (const auto& [p, lag] : cases) EXPECT_EQ(MaxMarkovLag(p), lag) << p << " populations";
}

// 1,000 populations are taken (a lag beyond the ceiling of the transition
// matrices asked again), 1,001 refused before any table is made.
TEST(MarkovAnalysis, PopulationsAtTheCeilingAreTakenOneMoreRefused) {
  {
    dynamics_test::Fixture f(std::vector<float>(12, 0.0f));
    f.Write("SHie.txt", HierarchyFile(1000, 12));
    // The lag 11 passes the ceiling of 10 for 1000 populations, so the maximum lag is asked again.
    test_common::DialogRun r = Script("n\n11\n2\n1\n1\n", [&] { Markov(f.session); });
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(Has(r.prompts, "\nWith 1000 populations the maximum lag is at most 10.\n"
                               "Enter the maximum lag between steps"))
        << r.prompts;
    const std::string report = f.Read("SPrinda.txt");
    EXPECT_TRUE(Has(report, "Data matrix with 12 releves (rows) and 1000 populations (columns)"));
    EXPECT_TRUE(Has(report, "\nAverage transition matrix lag = 1 step(s):\n"));
    EXPECT_FALSE(Has(report, "lag = 2 step(s)"));
  }
  {
    dynamics_test::Fixture f({0, 1});
    f.Write("SHie.txt", HierarchyFile(1001, 2));
    // The 1001 populations are refused whatever the later answers, so no report file exists
    // afterwards.
    test_common::DialogRun r = Script("n\n1\n2\n1\n", [&] { Markov(f.session); });
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(Has(r.prompts, "\nMarkov fitting takes at most 1000 populations; this level has 1001.\n"))
        << r.prompts;
    EXPECT_FALSE(std::filesystem::exists("SPrinda.txt"));
    EXPECT_EQ(f.committed.size(), 1u);
  }
}

}  // namespace

}  // namespace dynamics_markov_test
