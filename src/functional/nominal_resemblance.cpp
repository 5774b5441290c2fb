/*
 * Computes the resemblance between the rows of community-by-type tables by one of ten options,
 * either for every pair j >= i or only for the pairs a fixed step apart. Dispatch serves both
 * kinds of entry point: a Cells value chooses the full or Neighbours numeric routine, and the same
 * Cells value scales exactly the cells that routine wrote. PairFuzzyCells runs Dispatch on a
 * two-row copy of each pair after adjusting the pair together, then keeps the copy's cell (0, 1).
 * ReseLevels builds the fuzzy sets, the level-1 totals and the divisors, then runs each level,
 * stopping after the first unless the hierarchy is used.
 */
#include "functional/nominal_resemblance.hpp"

#include "base/arrays.hpp"
#include "base/progress.hpp"
#include "numeric/correlation.hpp"
#include "numeric/cross_products.hpp"
#include "resemblance/distances.hpp"
#include "resemblance/information.hpp"

namespace {

using Option = CommunityResemblanceOption;

// The cells a dispatch writes: every pair j >= i (step < 0), or the pairs
// (i, i + step) of the Neighbours members.
struct Cells {
  int n;
  // A negative step selects every pair; zero or more selects the pairs (i, i + step).
  int step;
  bool all() const { return step < 0; }
  // f(i, j) on the pairs, the diagonal included when asked (for the
  // Neighbours members: every diagonal cell besides the step cells).
  template <class F>
  void Visit(bool diagonal, F f) const {
    // Full mode walks the upper triangle, starting each row at i when the diagonal is wanted and
    // at i + 1 otherwise.
    if (all()) {
      for (int i = 0; i < n; ++i)
        for (int j = diagonal ? i : i + 1; j < n; ++j) f(i, j);
      return;
    }
    // With step 0 this loop already visits every diagonal cell, so the extra diagonal pass is
    // limited to step > 0 and no cell is visited twice.
    for (int i = 0; i + step < n; ++i) f(i, i + step);
    if (diagonal && step > 0)
      for (int i = 0; i < n; ++i) f(i, i);
  }
};

// Treats a divisor of 0 as 1, so the scaling below never divides by zero.
double NonZero(double d) { return d == 0 ? 1.0 : d; }

// Each row of X divided by its total (a total of 0 divides by 1).
void DivideByTotals(int n, int m, float** X, float** marg) {
  for (int i = 0; i < n; ++i) {
    // A row whose total is 0 is divided by 1, so it stays as it is.
    const float total = marg[i][0] == 0 ? 1.0f : marg[i][0];
    for (int k = 0; k < m; ++k) X[i][k] /= total;
  }
}

// The ten functions over the cells of `cells`, one table for both members.
void Dispatch(int n, int m, float** X, double** R, double** R2, float** marg, double d1, double d2, int flag,
              Option option, const Cells& cells) {
  d1 = NonZero(d1);
  d2 = NonZero(d2);
  const bool all = cells.all();
  const int step = cells.step;
  switch (option) {
    case Option::kInformationRows:
    case Option::kInformationMutual:
      if (all) IDivergence(n, m, X, R);
      else IDivergenceNeighbours(n, m, X, R, step);
      // Option 1 stops here; only option 2 subtracts the divergence of the totals.
      if (option == Option::kInformationRows) return;
      // A nonzero flag means R2 already holds the totals' divergence, which ReseLevels passes from
      // level 1, so it is not computed again.
      if (flag == 0) {
        if (all) IDivergence(n, 1, marg, R2);
        else IDivergenceNeighbours(n, 1, marg, R2, step);
      }
      // The Neighbours divergences write the step cells only.
      cells.Visit(all, [&](int i, int j) { R[i][j] -= R2[i][j]; });
      return;
    case Option::kCrossProductUncentred:
    case Option::kCrossProductCentred:
    case Option::kCorrelation:
    case Option::kChord: {
      if (all) {
        CrossProduct(n, m, X, R);
      } else {
        CrossProductNeighbours(n, m, X, R, step);
        // Every row's own cross product, which the correlations read.
        for (int i = 0; i < n; ++i) R[i][i] = CrossProduct2Vec(m, X[i], X[i]);
      }
      // Options 4 and 5 subtract the product of the totals over d2. For example, totals 4 and 6
      // with d2 = 2 subtract 12 from the scaled cross product.
      const bool centred = option == Option::kCrossProductCentred || option == Option::kCorrelation;
      // The diagonal is scaled too, because the correlation divides by the rows' own cross
      // products; in Neighbours mode Visit adds every diagonal cell for the same reason.
      cells.Visit(true, [&](int i, int j) {
        R[i][j] /= d1;
        if (centred) R[i][j] -= marg[i][0] * marg[j][0] / d2;  // the product of the totals in float
      });
      if (option == Option::kCrossProductUncentred || option == Option::kCrossProductCentred) return;
      if (all) Correlation(n, R, R2);
      else CorrelationNeighbours(n, R, R2, step);
      if (option == Option::kCorrelation) return;
      // The chord distance is 2(1 - r), so r = 0.75 gives 0.5; the diagonal is then set to 0
      // directly.
      cells.Visit(false, [&](int i, int j) { R2[i][j] = 2 * (1 - R2[i][j]); });
      for (int i = 0; i < n; ++i) R2[i][i] = 0;
      return;
    }
    case Option::kEuclidean:
    case Option::kRelativeEuclidean:
      // The relative options divide the caller's X in place, so the table is changed after the
      // call.
      if (option == Option::kRelativeEuclidean) DivideByTotals(n, m, X, marg);
      if (all) EucliDistSq(n, m, X, R);
      else EucliDistSqNeighbours(n, m, X, R, step);
      // Only the off-diagonal distances are scaled by d1; the absolute-value options below take no
      // divisor.
      cells.Visit(false, [&](int i, int j) { R[i][j] /= d1; });
      return;
    case Option::kAbsoluteValue:
    case Option::kRelativeAbsoluteValue:
      if (option == Option::kRelativeAbsoluteValue) DivideByTotals(n, m, X, marg);
      if (all) AbsValFunction(n, m, X, R);
      else AbsValFunctionNeighbours(n, m, X, R, step);
      return;
  }
  // Any other option value computes nothing.
}

// The pairs (i, j) given by `pairs`, each adjusted together and compared.
template <class Pairs>
void PairFuzzyCells(int nTypes, float** X, double** R, double** R2, float** marg, double d1, double d2, double** S,
                    int flag, Option option, Pairs pairs) {
  if (nTypes < 0) return;
  // The two-row scratch tables are allocated once and reused for every pair.
  OwnedMatrix<float> pair(2, nTypes), totals(2, 1);
  OwnedMatrix<double> r(2, 2), r2(2, 2);
  std::vector<double> y(static_cast<std::size_t>(nTypes));
  // The pair is computed as a full two-row problem, diagonal included.
  const Cells both{2, -1};
  pairs([&](int i, int j) {
    for (int t = 0; t < nTypes; ++t) {
      pair[0][t] = X[i][t];
      pair[1][t] = X[j][t];
    }
    totals[0][0] = marg[i][0];
    totals[1][0] = marg[j][0];
    // Only the copies are adjusted, so X keeps its values for the next pair; the totals stay
    // unadjusted.
    PairwiseFuzzyAdj(nTypes, pair.get(), S, y.data());
    Dispatch(2, nTypes, pair.get(), r.get(), r2.get(), totals.get(), d1, d2, flag, option, both);
    // Only the pair's cross cell is kept; the copy's diagonal cells are discarded.
    R[i][j] = r[0][1];
    R2[i][j] = r2[0][1];
  });
}

void ReseLevels(int nComm, char*** levelCodes, const int* rcst, double*** S, float*** tables, float** marg,
                double*** R, double*** R2, const NominalReseSettings& settings, const TraitCodingView& traits,
                int step) {
  const int nch = traits.nTraits;
  if (nch < 1) return;
  const FuzzySettings& fuzzy = settings.fuzzy;
  const bool global = fuzzy.mode == FuzzyMode::kGlobal, pairwise = fuzzy.mode == FuzzyMode::kPairwise;
  if (global || pairwise) {
    // Fuzzy sets are built for both fuzzy modes, but only the global mode adjusts the tables in
    // place here; the pairwise mode adjusts each pair later.
    FuzzySets(nch, levelCodes, rcst, S, traits.types, traits.ranges, traits.weights, fuzzy.doubleAbsence);
    if (fuzzy.fuzziness < 1) FuzzinessDegree(nch, rcst, S, fuzzy.fuzziness);
    if (global) FuzzyAdj(nch, nComm, rcst, tables, S, fuzzy.hierarchical);
  }
  // The totals come from the level-1 table after any global adjustment, and they serve every
  // level.
  for (int i = 0; i < nComm; ++i) {
    marg[i][0] = 0;
    for (int t = 0; t < rcst[0]; ++t) marg[i][0] += tables[0][i][t];
  }
  ReseDivisors div = LevelDivisors(nch, traits.states);
  // With a step and polythetic pooling, the per-level divisors are replaced by d1 = 1 and d2 =
  // rcst[0].
  if (step >= 0 && settings.pooling == OtuPooling::kPolythetic) {
    div.d1.assign(static_cast<std::size_t>(nch), 1.0);
    div.d2 = rcst[0];
  }
  const Option option = settings.option;
  for (int L = 0; L < nch; ++L) {
    if (pairwise) {
      if (step < 0)
        PairFuzzyRese(nComm, rcst[L], tables[L], R[L], R2[L], marg, div.d1[L], div.d2, S[L], 0, option);
      else
        PairFuzzyReseNeighbours(nComm, rcst[L], tables[L], R[L], R2[L], marg, div.d1[L], div.d2, S[L], 0, option,
                                step);
    } else {
      // Later levels of option 2 reuse the divergence of the totals of level 1.
      const bool reuse = L >= 1 && option == Option::kInformationMutual;
      // Since marg is the same at every level, option 2 reads the totals' divergence from R2[0],
      // and flag 1 stops Dispatch from overwriting it.
      double** r2 = reuse ? R2[0] : R2[L];
      const int flag = reuse ? 1 : 0;
      if (step < 0)
        NominalRese(nComm, rcst[L], tables[L], R[L], r2, marg, div.d1[L], div.d2, flag, option);
      else
        NominalReseNeighbours(nComm, rcst[L], tables[L], R[L], r2, marg, div.d1[L], div.d2, flag, option, step);
    }
    // Without the hierarchy only level 1 is computed.
    if (!fuzzy.hierarchical) break;
  }
}

}  // namespace

void NominalRese(int n, int m, float** X, double** R, double** R2, float** marg, double d1, double d2, int flag,
                 CommunityResemblanceOption option) {
  HandleEventInfoWhere("NominalRese");
  Dispatch(n, m, X, R, R2, marg, d1, d2, flag, option, Cells{n, -1});
}

void NominalReseNeighbours(int n, int m, float** X, double** R, double** R2, float** marg, double d1, double d2,
                           int flag, CommunityResemblanceOption option, int step) {
  HandleEventInfoWhere("NominalReseNeighbours");
  // A negative step returns at once rather than reaching Dispatch, which would read it as every
  // pair.
  if (step < 0) return;
  Dispatch(n, m, X, R, R2, marg, d1, d2, flag, option, Cells{n, step});
}

void PairFuzzyRese(int nComm, int nTypes, float** X, double** R, double** R2, float** marg, double d1, double d2,
                   double** S, int flag, CommunityResemblanceOption option) {
  HandleEventInfoWhere("PairFuzzyRese");
  // Every pair i <= j, the diagonal included, as in the full member.
  PairFuzzyCells(nTypes, X, R, R2, marg, d1, d2, S, flag, option, [nComm](auto f) {
    for (int i = 0; i < nComm; ++i)
      for (int j = i; j < nComm; ++j) f(i, j);
  });
}

void PairFuzzyReseNeighbours(int nComm, int nTypes, float** X, double** R, double** R2, float** marg, double d1,
                             double d2, double** S, int flag, CommunityResemblanceOption option, int step) {
  HandleEventInfoWhere("PairFuzzyReseNeighbours");
  if (step < 0) return;
  PairFuzzyCells(nTypes, X, R, R2, marg, d1, d2, S, flag, option, [nComm, step](auto f) {
    for (int i = 0; i + step < nComm; ++i) f(i, i + step);
  });
}

ReseDivisors LevelDivisors(int nch, const int* onsta) {
  ReseDivisors div;
  if (nch < 1) return div;
  div.d1.assign(static_cast<std::size_t>(nch), 1.0);
  // A trait with 0 states contributes a factor of 1.
  auto factor = [&](int i) { return onsta[i] == 0 ? 1.0 : static_cast<double>(onsta[i]); };
  // d1 multiplies the states of the traits from the last one backwards. For onsta {2, 3, 4}, d1 =
  // {1, 4, 12} and d2 = 24.
  for (int L = 1; L < nch; ++L) div.d1[L] = div.d1[L - 1] * factor(nch - L);
  for (int i = 0; i < nch; ++i) div.d2 *= factor(i);
  return div;
}

void Rese(int nComm, char*** levelCodes, const int* rcst, double*** S, float*** tables, float** marg, double*** R,
          double*** R2, const NominalReseSettings& settings, const TraitCodingView& traits) {
  HandleEventInfoWhere("Rese");
  // A step of -1 selects every pair of communities.
  ReseLevels(nComm, levelCodes, rcst, S, tables, marg, R, R2, settings, traits, -1);
}

void ReseNeighbours(int nComm, char*** levelCodes, const int* rcst, double*** S, float*** tables, float** marg,
                    double*** R, double*** R2, const NominalReseSettings& settings, const TraitCodingView& traits,
                    int step) {
  HandleEventInfoWhere("ReseNeighbours");
  if (step < 0) return;
  ReseLevels(nComm, levelCodes, rcst, S, tables, marg, R, R2, settings, traits, step);
}
