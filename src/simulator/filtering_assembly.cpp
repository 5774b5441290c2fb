/*
 * Predicts which OTUs occupy each site in one pass, without dynamics. PredictComposition checks
 * the extents, builds each site's predictors and expected trait means from its factors, and turns
 * the trait deviations into a fuzzy composition through FuzzyComposition. It then builds one Gower
 * similarity matrix per trait and replays each site's arrival order, so each arrival's expected
 * means come from its nearest-neighbour similarities. Those deviations are composed the same way.
 * The combined composition is the elementwise minimum of the two, rescaled by UnitSumColumns, and
 * CrispComposition cuts each of the three compositions at a threshold set by the OTU count.
 */
#include "simulator/filtering_assembly.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "base/arrays.hpp"
#include "base/printing.hpp"
#include "resemblance/gower.hpp"

namespace {

// Row pointers over a nested matrix, for the printing routines.
struct Rows {
  // Holds pointers into m's rows, so m must outlive this object and keep its rows unresized, or
  // the pointers dangle.
  explicit Rows(SimMatrix& m) {
    for (auto& row : m) p.push_back(row.data());
  }
  std::vector<double*> p;
  double** get() { return p.data(); }
};

// Takes m by value so Rows can point at a mutable copy; the column count is read from the first
// row, and values print with 10 digits.
void Print(std::FILE* fp, SimMatrix m) {
  if (m.empty()) return;
  Rows rows(m);
  PrintMatrixTab(fp, static_cast<int>(m.size()), static_cast<int>(m[0].size()), rows.get(), 10);
}

// intercept + sum over the terms of the quadratic model on `values`: the
// values, their squares, then the pairwise terms (0).
double Quadratic(const std::vector<double>& coef, const std::vector<double>& values) {
  // coef[0] is the intercept, coef[1..n] the linear terms and coef[n+1..2n] the squares; an index
  // past the end of coef is skipped, so a short row gives a truncated model. Example: coef = {1,
  // 2, 3, 4, 5}, values = {1, 2} gives 1 + 1*2 + 1*1*4 + 2*3 + 2*2*5 = 33.
  const std::size_t n = values.size();
  double y = coef.empty() ? 0 : coef[0];
  for (std::size_t j = 0; j < n; ++j) {
    if (1 + j < coef.size()) y += values[j] * coef[1 + j];
    if (1 + n + j < coef.size()) y += values[j] * values[j] * coef[1 + n + j];
  }
  return y;
}

}  // namespace

// The intercept is not counted: n = 3 gives 6 + 3 = 9 terms.
int QuadraticTerms(int n) { return 2 * n + n * (n - 1) / 2; }

void UnitSumColumns(SimMatrix& X) {
  if (X.empty()) return;
  // The column count is taken from the first row, so X must be rectangular.
  for (std::size_t s = 0; s < X[0].size(); ++s) {
    double sum = 0;
    for (const auto& row : X) sum += row[s];
    // A column summing to 0 is left unchanged instead of being divided by zero.
    if (sum == 0) sum = 1;
    for (auto& row : X) row[s] /= sum;
  }
}

SimMatrix FuzzyComposition(const std::vector<SimMatrix>& dev) {
  if (dev.empty()) return {};
  // The extents of dev[0] set the output's, and every other matrix is indexed with them.
  const std::size_t m = dev[0].size(), n = m ? dev[0][0].size() : 0;
  SimMatrix X(m, std::vector<double>(n, 0.0));
  for (std::size_t i = 0; i < m; ++i)
    for (std::size_t s = 0; s < n; ++s) {
      double sum = 0;
      // A deviation of 0 scores 1, and one beyond 1 in magnitude scores negative. Example:
      // deviations 0.2 and -0.6 on two traits give (0.8 + 0.4) / 2 = 0.6 before the column
      // scaling.
      for (const SimMatrix& d : dev) sum += 1 - std::fabs(d[i][s]);
      X[i][s] = sum / static_cast<double>(dev.size());
    }
  UnitSumColumns(X);
  return X;
}

SimMatrix CrispComposition(const SimMatrix& X, double threshold) {
  SimMatrix W = X;
  for (auto& row : W)
    for (double& v : row)
      if (v < threshold) v = 0;
  return W;
}

FilteringAssemblyResult PredictComposition(const FilteringAssemblyInput& in, std::FILE* log) {
  FilteringAssemblyResult r;
  const int m = static_cast<int>(in.B.size());
  const int t = m > 0 ? static_cast<int>(in.B[0].size()) : 0;
  const int n = static_cast<int>(in.E.size());
  const int f = n > 0 ? static_cast<int>(in.E[0].size()) : 0;
  // One filtering row and one interaction row per trait, one arrival list per site, rectangular B
  // and E, and arrival indices in 0..m-1. Coefficient rows may have any length, because Quadratic
  // skips missing terms.
  bool sound = static_cast<int>(in.filtering.size()) == t && static_cast<int>(in.interaction.size()) == t &&
               static_cast<int>(in.arrivals.size()) == n;
  for (const auto& row : in.B) sound = sound && static_cast<int>(row.size()) == t;
  for (const auto& row : in.E) sound = sound && static_cast<int>(row.size()) == f;
  for (const auto& order : in.arrivals)
    for (int i : order) sound = sound && i >= 0 && i < m;
  if (!sound) throw std::invalid_argument("PredictComposition: inconsistent extents");

  // Filtering.
  r.predictors.assign(n, std::vector<double>(QuadraticTerms(f), 0.0));
  r.cwm.assign(n, std::vector<double>(t, 0.0));
  for (int s = 0; s < n; ++s) {
    for (int j = 0; j < f; ++j) {
      // Only the values and their squares are filled; the pairwise product columns stay 0.
      r.predictors[s][j] = in.E[s][j];
      r.predictors[s][f + j] = in.E[s][j] * in.E[s][j];
    }
    for (int u = 0; u < t; ++u) r.cwm[s][u] = Quadratic(in.filtering[u], in.E[s]);
  }
  r.deviations.assign(t, SimMatrix(m, std::vector<double>(n, 0.0)));
  for (int u = 0; u < t; ++u)
    for (int i = 0; i < m; ++i)
      for (int s = 0; s < n; ++s) r.deviations[u][i][s] = in.B[i][u] - r.cwm[s][u];
  r.xFiltering = FuzzyComposition(r.deviations);
  // The cut is the even share of a unit-sum column: m = 4 OTUs gives 0.25. With no OTUs it is 0.
  const double cut = m > 0 ? 1.0 / m : 0;
  r.wFiltering = CrispComposition(r.xFiltering, cut);

  // The Gower similarity between OTUs on each trait alone.
  SimMatrix B = in.B;
  Rows bRows(B);
  std::vector<int> types(static_cast<std::size_t>(t), 3);
  std::vector<float> ranges(static_cast<std::size_t>(t), 0.0f), weights(static_cast<std::size_t>(t), 0.0f);
  for (int u = 0; u < t; ++u) {
    double lo = 0, hi = 0;
    for (int i = 0; i < m; ++i) {
      // The range of each trait is max minus min over the OTUs.
      lo = i == 0 ? in.B[i][u] : std::min(lo, in.B[i][u]);
      hi = i == 0 ? in.B[i][u] : std::max(hi, in.B[i][u]);
    }
    ranges[static_cast<std::size_t>(u)] = static_cast<float>(hi - lo);
  }
  r.similarities.assign(t, SimMatrix(m, std::vector<double>(m, 0.0)));
  // At least 1 x 1, so the allocation is valid when m = 0; the Gower call is skipped in that case.
  OwnedMatrix<double> S(std::max(m, 1), std::max(m, 1));
  for (int u = 0; u < t; ++u) {
    std::fill(weights.begin(), weights.end(), 0.0f);
    // Weight 1 on trait u alone makes S the similarity on that trait only.
    weights[static_cast<std::size_t>(u)] = 1;
    if (m > 0) GowerMVOpt(m, t, types.data(), bRows.get(), S.get(), ranges.data(), weights.data(), 1);
    for (int i = 0; i < m; ++i)
      for (int k = 0; k < m; ++k) r.similarities[u][i][k] = S[i][k];
  }

  // Assembly rules, site by site in the order of arrival.
  r.ruleDeviations.assign(t, SimMatrix(m, std::vector<double>(n, 0.0)));
  for (int c = 0; c < n; ++c) {
    const std::vector<int>& order = in.arrivals[static_cast<std::size_t>(c)];
    SimMatrix nearest;   // arrivals x traits
    // A fresh copy for each site, so changes to row c do not carry over to the next site.
    SimMatrix expected = r.cwm;  // sites x traits: row c changes with each arrival
    for (std::size_t a = 0; a < order.size(); ++a) {
      const int i = order[a];
      std::vector<double> sim(static_cast<std::size_t>(t), 0.0);
      // The first arrival has no residents: sim stays 0, and its deviation uses the filtering mean
      // in row c.
      if (a > 0) {
        for (int u = 0; u < t; ++u)
          for (std::size_t b = 0; b < a; ++b)
            sim[static_cast<std::size_t>(u)] =
                std::max(sim[static_cast<std::size_t>(u)], r.similarities[u][i][order[b]]);
        for (int u = 0; u < t; ++u) expected[c][u] = Quadratic(in.interaction[u], sim);
      }
      nearest.push_back(sim);
      // An OTU listed twice at a site keeps the deviation of its later arrival.
      for (int u = 0; u < t; ++u) r.ruleDeviations[u][i][c] = in.B[i][u] - expected[c][u];
      if (!log) continue;
      std::fprintf(log, "COMMUNITY %d\n", c + 1);
      std::fprintf(log, "Matrix Btemp considering addition of OTU %d\n", i + 1);
      // bt is traits by arrivals so far, with the trait values of the OTUs that have arrived.
      SimMatrix bt(t, std::vector<double>(a + 1, 0.0));
      for (int u = 0; u < t; ++u)
        for (std::size_t b = 0; b <= a; ++b) bt[u][b] = in.B[order[b]][u];
      Print(log, bt);
      std::fprintf(log, "Nearest neighbour similarities considering addition of OTU %d\n", i + 1);
      Print(log, nearest);
      std::fprintf(log, "Matrix CWM expected considering addition of OTU %d\n", i + 1);
      Print(log, expected);
      for (int u = 0; u < t; ++u) {
        std::fprintf(log, "Deviations between trait %d and expected CWM considering addition of OTU %d\n", u + 1,
                     i + 1);
        Print(log, r.ruleDeviations[u]);
        std::fprintf(log, "\n");
      }
    }
  }
  r.xRules = FuzzyComposition(r.ruleDeviations);
  r.wRules = CrispComposition(r.xRules, cut);
  r.xCombined = r.xFiltering;
  // The minimum keeps an OTU only as far as both models support it.
  for (int i = 0; i < m; ++i)
    for (int s = 0; s < n; ++s) r.xCombined[i][s] = std::min(r.xFiltering[i][s], r.xRules[i][s]);
  UnitSumColumns(r.xCombined);
  // This cut is lower than the single-model cut: m = 4 gives 0.225 instead of 0.25.
  r.wCombined = CrispComposition(r.xCombined, m > 0 ? 0.9 / m : 0);
  return r;
}
