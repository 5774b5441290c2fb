/*
 * Fits average transition matrices between populations for each lag, carries releves forward with
 * them, and tests Markovity by shuffling the releve order. FitInto fits into a reusable FitWork,
 * and ExtendMarkovReleves multiplies rows forward along chains of step L. TestMarkovity repeats
 * fit and extension on each order and scores Kruskal's stress. Markov bounds the sizes, checks the
 * data, seeds the generator, extends one table lag after lag and runs the test only for three or
 * more releves.
 */
#include "dynamics/markov.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>

#include "base/combinatorics.hpp"
#include "base/console.hpp"
#include "base/console_input.hpp"
#include "base/file_access.hpp"
#include "base/printing.hpp"
#include "base/progress.hpp"
#include "base/recovery.hpp"
#include "base/report_header.hpp"
#include "base/safe_writer.hpp"
#include "numeric/random.hpp"
#include "numeric/totals.hpp"
#include "resemblance/adjustments.hpp"
#include "resemblance/distances.hpp"
#include "resemblance/matrix_comparison.hpp"

namespace {

// Work space of a fit, allocated once per test.
struct FitWork {
  // Row totals, the matrix of one releve pair, and the sum of one lag; reused across lags and
  // iterations so each is allocated once per test.
  std::vector<double> totals;
  OwnedMatrix<double> pair, sum;
  FitWork(int n, int p) : totals(n > 0 ? n : 0), pair(p, p), sum(p, p) {}
};

// Each releve pair t, t + L gives a matrix with the later abundances on the diagonal. A population
// that fell spreads its loss along row j, and one that rose takes its gain down column j; both are
// shared out by the later abundances over their total A. Example: earlier (2, 2), later (1, 3), A
// = 4: [0][1] gets 1 * 3/4 + 1 * 1/4, so the pair matrix is [[1, 1], [0, 3]]. The pairs are
// averaged and the rows scaled.
void FitInto(int n, int p, int maxLag, double** X, double*** T, FitWork& w) {
  if (maxLag < 1 || p < 1) return;
  RowTotals(n, p, X, w.totals.data());
  for (int L = 1; L <= maxLag; ++L) {
    const int m = n - L;
    for (int j = 0; j < p; ++j) std::fill(w.sum[j], w.sum[j] + p, 0.0);
    for (int t = 0; t < m; ++t) {
      const double* a = X[t + L];
      const double* b = X[t];
      const double A = w.totals[t + L];
      for (int j = 0; j < p; ++j) std::fill(w.pair[j], w.pair[j] + p, 0.0);
      for (int j = 0; j < p; ++j) {
        const double d = a[j] - b[j];
        w.pair[j][j] = a[j];
        // A later releve with no positive total adds only its diagonal, which also keeps A out of
        // the divisor.
        if (!(A > 0)) continue;
        const double loss = std::fabs(d);
        for (int k = 0; k < p; ++k) {
          if (k == j) continue;
          if (d < 0)
            w.pair[j][k] += loss * a[k] / A;
          else
            w.pair[k][j] += loss * a[k] / A;
        }
      }
      for (int j = 0; j < p; ++j)
        for (int k = 0; k < p; ++k) w.sum[j][k] += w.pair[j][k];
    }
    double** TL = T[L - 1];
    for (int j = 0; j < p; ++j)
      for (int k = 0; k < p; ++k) TL[j][k] = m > 0 ? w.sum[j][k] / m : 0.0;
    UnitSumRowsAdj(p, p, TL, TL);
  }
}

}  // namespace

void FitMarkov(int n, int p, int maxLag, double** X, double*** T) {
  if (maxLag < 1) return;
  FitWork w(n, p);
  FitInto(n, p, maxLag, X, T, w);
}

// Rows 0 .. L - 1 seed L interleaved chains; with L = 2 and N = 6 these are 0 -> 2 -> 4 and 1 -> 3
// -> 5. Each product uses a row already extended, and every row from L to N - 1 is overwritten.
void ExtendMarkovReleves(int N, int p, int L, double** M, double** T) {
  for (int s = 0; s < L; ++s)
    for (long i = s; i < static_cast<long>(N) - L; i += L) {
      double* to = M[i + L];
      const double* from = M[i];
      for (int k = 0; k < p; ++k) {
        double v = 0;
        for (int j = 0; j < p; ++j) v += from[j] * T[j][k];
        to[k] = v;
      }
    }
}

// An empty vector comes back for fewer than two rows.
std::vector<double> ConsecutiveDistances(int N, int p, double** M) {
  std::vector<double> D(N > 1 ? N - 1 : 0);
  for (int j = 0; j + 1 < N; ++j) {
    double s = 0;
    for (int k = 0; k < p; ++k) {
      const double d = M[j][k] - M[j + 1][k];
      s += d * d;
    }
    D[j] = s > 0 ? std::sqrt(s) : 0;
  }
  return D;
}

// Iteration 0 uses the observed order and sets kObserved; each later iteration shuffles, refits
// and counts the orders whose stress is at most the observed one. Inputs with n < 2, no lag or no
// iteration return the starting values: count 1 and kObserved -1.
MarkovityTest TestMarkovity(int n, int p, int maxLag, double** X, long long iterations) {
  MarkovityTest r;
  r.kObserved.assign(maxLag > 0 ? maxLag : 0, -1);
  r.count.assign(r.kObserved.size(), 1);
  r.kSum.assign(r.kObserved.size(), 0);
  if (n < 2 || maxLag < 1 || iterations < 1) return r;
  OwnedMatrix<double> P(n, p), Q(n, p), DP(n, n), DQ(n, n);
  std::vector<OwnedMatrix<double>> Tstore;
  std::vector<double**> T;
  for (int L = 0; L < maxLag; ++L) {
    Tstore.emplace_back(p, p);
    T.push_back(Tstore.back().get());
  }
  FitWork work(n, p);
  std::vector<int> order(n);
  char progress[96];
  for (long long it = 0; it < iterations; ++it) {
    std::snprintf(progress, sizeof progress, "Randomization iteration: %lld %lld", iterations, it + 1);
    HandleEventInfoWhere2(progress);
    // order holds 1-based row numbers for both the identity order and the shuffled one, hence the
    // - 1 when copying.
    if (it == 0)
      for (int i = 0; i < n; ++i) order[i] = i + 1;
    else
      RndList(n, order.data());
    for (int i = 0; i < n; ++i) std::copy(X[order[i] - 1], X[order[i] - 1] + p, P[i]);
    FitInto(n, p, maxLag, P.get(), T.data(), work);
    // Q is copied once per iteration, not once per lag, so each lag extends the rows the earlier
    // lags left, as the report does.
    for (int i = 0; i < n; ++i) std::copy(P[i], P[i] + p, Q[i]);
    EucliDist(n, p, P.get(), DP.get());
    for (int L = 1; L <= maxLag; ++L) {
      ExtendMarkovReleves(n, p, L, Q.get(), T[L - 1]);
      EucliDist(n, p, Q.get(), DQ.get());
      const double K = MatrixStressKruskal(n, DP.get(), DQ.get());
      if (it == 0) {
        r.kObserved[L - 1] = K;
      } else {
        if (r.kObserved[L - 1] >= K) ++r.count[L - 1];
        r.kSum[L - 1] += K;
      }
    }
  }
  return r;
}

namespace {

void PrintPercentOrNA(std::FILE* fp, double v) {
  if (std::isfinite(v))
    std::fprintf(fp, "%g\t", v);
  else
    std::fputs("NA\t", fp);
}

}  // namespace

// Example: p = 200 gives 10000000 / 40000 = 250. p is taken as at least 1, and the result is kept
// from 1 to the int range.
int MaxMarkovLag(int p) {
  const long long cells = static_cast<long long>(std::max(p, 1)) * std::max(p, 1);
  return static_cast<int>(std::max<long long>(1, std::min<long long>(2147483647, kMaxMarkovCells / cells)));
}

void Markov(const DynamicsSession& session) {
  const int n = session.ncsm, digits = session.sDigits;
  std::fputs("Based on technique described in Zelnik, Irvash & Qo (1993).\n", stdout);
  if (n < 2) {
    std::fputs("\nMarkov fitting needs at least two releves.\n", out);
    return;
  }
  std::fputs("Are the releves arranged in reversed order (from present to past)? y/n ", out);
  const bool reversed = ReadCharIn("y n") == 'y';
  std::fputs("Enter the maximum lag between steps (must not be larger than number of sampling units - 1):  ", out);
  int maxLag = ReadIntIn("%d\n", "-", 1, n - 1);
  std::fputs("Enter the number of markov releves to be predicted:  ", out);
  int N = ReadIntIn("%d\n", "-", 2, 2147483647);
  std::fputs("Enter the number of iterations for testing Markovity:  ", out);
  const int I = ReadIntIn("%d\n", "-", 1, 2147483647);
  const int level = SettingWhichLevel(nullptr, session.nch, OptionCode(session.pooling), session.isHierarchical);
  DynamicsOutcome outcome;
  OwnedMatrix<float> table = ReadLevelTable(session, level, outcome.typeCounts);
  const int p = outcome.typeCounts.empty() ? 0 : outcome.typeCounts.back();
  if (p > kMaxMarkovTypes) {
    std::fprintf(out, "\nMarkov fitting takes at most %d populations; this level has %d.\n", kMaxMarkovTypes, p);
    if (session.commit) session.commit(outcome);
    return;
  }
  // This second question is bounded only by MaxMarkovLag, so the lag is capped at n - 1 again
  // before fitting.
  if (maxLag > MaxMarkovLag(p)) {
    std::fprintf(out, "\nWith %d populations the maximum lag is at most %d.\n", p, MaxMarkovLag(p));
    std::fputs("Enter the maximum lag between steps (must not be larger than number of sampling units - 1):  ", out);
    maxLag = ReadIntIn("%d\n", "-", 1, MaxMarkovLag(p));
  }
  // The Markov releves fill an N x p table and as many values of the report:
  // more than kMaxMarkovCells are asked again before anything is allocated
  // (the same bound as the transition matrices of all lags).
  const int mostReleves =
      static_cast<int>(std::max<long long>(2, std::min<long long>(2147483647, kMaxMarkovCells / std::max(p, 1))));
  if (N > mostReleves) {
    std::fprintf(out, "\nAt most %d Markov releves of %d populations can be predicted.\n", mostReleves, p);
    std::fputs("Enter the number of markov releves to be predicted:  ", out);
    N = ReadIntIn("%d\n", "-", 2, mostReleves);
  }
  OwnedMatrix<double> X(n, p);
  // Reversed input is flipped so that row 0 is the past: table row c lands in row n - 1 - c.
  for (int c = 0; c < n; ++c) {
    const int row = reversed ? n - 1 - c : c;
    for (int k = 0; k < p; ++k) X[row][k] = table[c][k];
  }
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < p; ++k)
      if (!(X[i][k] >= 0)) {
        std::fputs("\nNegative or missing (-999) abundances in the data: Markov fitting is not possible.\n", out);
        if (session.commit) session.commit(outcome);
        return;
      }
  long seed = session.rseed;
  // Seed option 1 takes the clock and records that seed in the outcome.
  if (session.seedOpt == 1) {
    seed = static_cast<long>(std::time(nullptr));
    outcome.rseed = seed;
  }
  InitRndNumberGenerator(static_cast<unsigned long>(seed));
  maxLag = std::min(maxLag, n - 1);
  std::vector<OwnedMatrix<double>> Tstore;
  std::vector<double**> T;
  for (int L = 0; L < maxLag; ++L) {
    Tstore.emplace_back(p, p);
    T.push_back(Tstore.back().get());
  }
  FitMarkov(n, p, maxLag, X.get(), T.data());
  // The Markov table before the report opens: a size that cannot be had ends
  // with code 1 and no half report.
  OwnedMatrix<double> M(std::max(n, N), p);
  for (int i = 0; i < n; ++i) std::copy(X[i], X[i] + p, M[i]);

  const std::string report = session.File(kPrindaSuffix);
  SafeFileWriter file = OpenReportAppend(session, report);
  std::FILE* fp = file.fp();
  std::fprintf(fp, "\n%s\n", lineL);
  std::fputs("MARKOV FITTING\n", fp);
  std::fputs("Based on technique described in Zelnik, Irvash & Qo (1993).\n\n", fp);
  std::fprintf(fp, "%s\n", lineL);
  TimeStamp(fp);
  std::fprintf(fp, "Data matrix with %d releves (rows) and %d populations (columns) ordered from past to present:\n", n,
               p);
  if (reversed) std::fputs("(Original data was reordered from past to present)\n", fp);
  PrintMatrixTab(fp, n, p, X.get(), digits);
  for (int L = 1; L <= maxLag; ++L) {
    std::fprintf(fp, "\nAverage transition matrix lag = %d step(s):\n", L);
    PrintMatrixTab(fp, p, p, T[L - 1], digits);
  }
  // M is not reset between lags, so lag L starts from rows 0 .. L - 1 as the earlier lags left
  // them.
  for (int L = 1; L <= maxLag; ++L) {
    ExtendMarkovReleves(N, p, L, M.get(), T[L - 1]);
    std::fprintf(fp,
                 "\nMarkov releves in rows (lag = %d step(s) up to %d Markov releves, ordered from past to present):\n",
                 L, N);
    PrintMatrixTab(fp, N, p, M.get(), digits);
    const std::vector<double> D = ConsecutiveDistances(N, p, M.get());
    std::fprintf(fp, "\nInstability levels between Markov releves j and j+1 (lag = %d step(s) up to %d Markov releves):\n",
                 L, N);
    for (double d : D) std::fprintf(fp, "%g\t", d);
    std::fprintf(fp,
                 "\n\nInstability levels (percentage) between Markov releves j and j+1 (lag = %d step(s) up to %d "
                 "Markov releves):\n",
                 L, N);
    long reached = -1;
    for (std::size_t j = 0; j < D.size(); ++j) {
      // With D[0] = 0 every percentage is NaN and prints as NA; NaN < 1 is false, so no releve is
      // reported as reached.
      const double pct = D[0] > 0 ? 100 * D[j] / D[0] : std::nan("");
      PrintPercentOrNA(fp, pct);
      if (reached < 0 && pct < 1.0) reached = static_cast<long>(j);
    }
    std::fputs("\n", fp);
    // reached is the 0-based index j of the first distance under 1 percent, between rows j and j +
    // 1, so j + 2 is the later releve's 1-based number.
    if (reached >= 0)
      std::fprintf(fp, "Instability level of less than 1 percent reached at Markov relev\xC3\xA9 %ld.\n", reached + 2);
    else
      std::fputs("Instability level of less than 1 percent was not reached.\n", fp);
  }
  if (n < 3) {
    std::fputs("\nRANDOMIZATION TEST FOR MARKOVITY (Ho: coenosere undirected) not performed for the number of "
               "relev\xC3\xA9s < 3.\n",
               fp);
  } else {
    const MarkovityTest test = TestMarkovity(n, p, maxLag, X.get(), I);
    // With I = 1 the test runs but nothing is printed, because the average divides by I - 1.
    if (I >= 2) {
      std::fputs("\nRANDOMIZATION TEST FOR MARKOVITY (Ho: coenosere undirected):\n", fp);
      std::fprintf(fp, "Number of iterations: %d\n", I);
      std::fprintf(fp, "Minimum theoretical probability of the test (1/n!): %Lg\n",
                   1.0L / Factorial(static_cast<long double>(n)));
      for (int L = 1; L <= maxLag; ++L) {
        const bool defined = test.kObserved[L - 1] >= 0;
        const double P = static_cast<double>(test.count[L - 1]) / I;
        const double average = test.kSum[L - 1] / (I - 1);
        std::fprintf(fp, "\nLag = %d step(s):\n", L);
        PrintValueOrNA(fp, "Engineer's stress coefficient of Kruskal (K) between observed and Markov releves: ",
                       defined ? test.kObserved[L - 1] : std::nan(""), "\n");
        PrintValueOrNA(fp, "Probability P(Knull <= K): ", defined ? P : std::nan(""), "\n");
        PrintValueOrNA(fp, "Average Knull: ", defined ? average : std::nan(""), "\n");
      }
    }
  }
  file.Commit();
  if (session.commit) session.commit(outcome);
  ShowResultsAppended(session, report);
}
