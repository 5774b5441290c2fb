/*
 * Computes the dissimilarity between communities from their ecosystem variables: either a
 * Euclidean distance, after the columns are standardised in place where the rule asks, or Gower's
 * similarity converted to a dissimilarity. The Over forms work only on the rows not left out.
 * RowsThatCount gathers those rows' indices and row pointers into the caller's work storage. The
 * distances are then formed either over all n rows at once (Euclidean rule, no -999) or in a
 * compact block that is copied back into D. Last, each row left out is set to -999 in X and in D.
 * EcosystemVariablesOver prepares X the same way but forms D only under Gower's rule.
 */
#include "resemblance/ecosystem_dissimilarity.hpp"

#include <algorithm>
#include <type_traits>

#include "base/arrays.hpp"
#include "base/missing.hpp"
#include "resemblance/adjustments.hpp"
#include "resemblance/conversions.hpp"
#include "resemblance/distances.hpp"
#include "resemblance/gower.hpp"

// True for different units, binary, or mixed without a nominal variable: the kinds whose columns
// CorrAdj standardises before the Euclidean distance.
bool StandardisesEcosystem(const EcosystemRule& rule) {
  const EcosystemKind k = rule.kind;
  return k == EcosystemKind::kQuantitativeDifferentUnits || k == EcosystemKind::kBinary ||
         (k == EcosystemKind::kMixed && !rule.hasNominal);
}

namespace {

// CorrAdj writes its result back into x, so the caller's matrix is changed.
template <class TE, class TD>
void EcosystemDissimilarityT(int n, int p, TE** x, int* types, TD** d, const EcosystemRule& rule) {
  const EcosystemKind k = rule.kind;
  const bool standardise = StandardisesEcosystem(rule);
  // Both Euclidean kinds take this branch; only the standardising kinds call CorrAdj first.
  if (k == EcosystemKind::kQuantitativeSameUnits || standardise) {
    if (standardise) CorrAdj(n, p, x, x);
    if (rule.plainEuclidean) EucliDist(n, p, x, d);
    else EucliDistMV(n, p, x, d);
    return;
  }
  // Every other kind: Gower over `types` with the rule's double-absence option, written into d and
  // then converted in place, since ProbToDissim gets d as both input and output.
  GowerMVOpt(n, p, types, x, d, nullptr, nullptr, rule.doubleAbsence);
  ProbToDissim(n, d, d);
}

// The rows that count (not in `leftOut`) into work.rows and work.kept;
// their number.
template <class TE, class TD>
int RowsThatCount(int n, TE** x, const std::vector<int>& leftOut, EcosystemOverWork<TE, TD>& work) {
  // One flag per row. Indices in leftOut outside 0 .. n - 1 are ignored, and a repeated index just
  // sets the same flag again.
  work.out.assign(static_cast<std::size_t>(std::max(n, 0)), 0);
  for (int i : leftOut)
    if (i >= 0 && i < n) work.out[static_cast<std::size_t>(i)] = 1;
  work.rows.clear();
  work.kept.clear();
  for (int i = 0; i < n; ++i)
    if (!work.out[static_cast<std::size_t>(i)]) {
      work.rows.push_back(i);
      // kept holds pointers into x, not copies, so work done on kept changes x's rows in place.
      work.kept.push_back(x[i]);
    }
  return static_cast<int>(work.rows.size());
}

// The rows that count formed on their own, D's block cleared first as a
// new one would be.
template <class TE, class TD>
TD** KeptBlock(int n, int m, int p, int* types, const EcosystemRule& rule, EcosystemOverWork<TE, TD>& work) {
  // The block is reallocated only when it has fewer than n rows. Clearing just the m x m corner
  // gives the zeros a fresh block would hold.
  if (work.block.rows() < n) work.block = OwnedMatrix<TD>(n, n);
  TD** dk = work.block.get();
  for (int a = 0; a < m; ++a) std::fill(dk[a], dk[a] + m, TD(0));
  // The rule is applied to the m kept rows alone, so standardisation and Gower ranges come from
  // those rows only. dk is indexed by position among the kept rows.
  EcosystemDissimilarityT(m, p, work.kept.data(), types, dk, rule);
  return dk;
}

// The Euclidean distances of the rows that count (m of them, standardised
// first where the rule asks) written into D at their own rows and columns,
// every other of their cells 0, as KeptBlock and its copy leave them (the
// cells of the rows left out hold what the caller then sets there): with
// no -999 among those rows, by EucliDistTransposed (float variables) or
// RowDistances (double variables, into a double D), the same bits as
// EucliDistMV. False (nothing done) under Gower's rule, for double
// variables into a float D, or with a -999 in some row.
template <class TE, class TD>
bool KeptDistancesSideBySide(int n, int m, int p, TE** x, TD** d, const EcosystemRule& rule,
                             EcosystemOverWork<TE, TD>& work) {
  // Double variables into a float D have no fast path; returning false sends the caller to
  // KeptBlock.
  if constexpr (std::is_same_v<TE, double> && !std::is_same_v<TD, double>) {
    return false;
  } else {
    const bool standardise = StandardisesEcosystem(rule);
    if (rule.kind != EcosystemKind::kQuantitativeSameUnits && !standardise) return false;
    TE** kept = work.kept.data();
    // A -999 here returns before anything is changed, so KeptBlock can still standardise and use
    // EucliDistMV.
    for (int a = 0; a < m; ++a)
      for (int k = 0; k < p; ++k)
        if (IsMissing(kept[a][k])) return false;
    // Standardised over the m kept rows only, written through kept into x.
    if (standardise) CorrAdj(m, p, kept, kept);
    // A standardised value of exactly -999 would be missing to EucliDistMV.
    for (int a = 0; a < m; ++a)
      for (int k = 0; k < p; ++k)
        if (IsMissing(kept[a][k])) {
          // x is already standardised, so KeptBlock cannot be used here, as it would standardise a
          // second time. Only the Euclidean step is repeated. For example, with rows = {0, 2, 3},
          // dk[1][2] goes to d[2][3].
          if (work.block.rows() < n) work.block = OwnedMatrix<TD>(n, n);
          TD** dk = work.block.get();
          for (int b = 0; b < m; ++b) std::fill(dk[b], dk[b] + m, TD(0));
          if (rule.plainEuclidean) EucliDist(m, p, kept, dk);
          else EucliDistMV(m, p, kept, dk);
          for (int i = 0; i < n; ++i) std::fill(d[i], d[i] + n, TD(0));
          for (int b = 0; b < m; ++b)
            for (int c = 0; c < m; ++c) d[work.rows[b]][work.rows[c]] = dk[b][c];
          return true;
        }
    // Over every row, those left out too (their cells are then set apart).
    for (int i = 0; i < n; ++i) std::fill(d[i], d[i] + i, TD(0));
    if constexpr (std::is_same_v<TE, double>) {
      // The rows left out may hold -999: the pairs are summed without
      // looking, and theirs are set apart after.
      if (work.pairs.rows() != n || work.pairs.cols() != p) work.pairs = RowDistances(n, p, false);
      work.pairs.Euclidean(x, d);
    } else {
      // Re-made only when its row count differs or it has too few columns. All n rows are
      // transposed, those left out included.
      if (work.transposed.rows() != p || work.transposed.cols() < n) work.transposed = OwnedMatrix<TE>(p, n);
      TE** xt = work.transposed.get();
      for (int a = 0; a < n; ++a)
        for (int k = 0; k < p; ++k) xt[k][a] = x[a][k];
      EucliDistTransposed(n, p, xt, d);
    }
    return true;
  }
}

template <class TE>
void LeaveOutRows(int n, int p, TE** x, const std::vector<char>& out) {
  // Every variable of a row left out becomes -999, so later readers of X skip that row.
  for (int i = 0; i < n; ++i)
    if (out[static_cast<std::size_t>(i)])
      for (int k = 0; k < p; ++k) x[i][k] = kMissing<TE>;
}

template <class TE, class TD>
void EcosystemDissimilarityOverT(int n, int p, TE** x, int* types, TD** d, const EcosystemRule& rule,
                                 const std::vector<int>& leftOut, EcosystemOverWork<TE, TD>& work) {
  // With nothing left out, the plain routine is used and the work storage is not touched.
  if (leftOut.empty()) {
    EcosystemDissimilarityT(n, p, x, types, d, rule);
    return;
  }
  const int m = RowsThatCount(n, x, leftOut, work);
  // With m == 0 no distance is formed; the marking below then covers the whole matrix.
  if (m > 0 && !KeptDistancesSideBySide(n, m, p, x, d, rule, work)) {
    TD** dk = KeptBlock(n, m, p, types, rule, work);
    const std::vector<int>& rows = work.rows;
    for (int a = 0; a < m; ++a)
      for (int b = 0; b < m; ++b) d[rows[a]][rows[b]] = dk[a][b];
  }
  // This must come after the distances, because the fast path reads the left-out rows' values from
  // x.
  LeaveOutRows(n, p, x, work.out);
  for (int i = 0; i < n; ++i) {
    if (!work.out[static_cast<std::size_t>(i)]) continue;
    // Both the row and the column are set. For n = 3 with row 1 left out: d[1][0], d[0][1],
    // d[1][2] and d[2][1] become -999, and d[1][1] becomes 0.
    for (int j = 0; j < n; ++j) d[i][j] = d[j][i] = i == j ? TD(0) : kMissing<TD>;
  }
}

template <class TE, class TD>
void EcosystemDissimilarityOverT(int n, int p, TE** x, int* types, TD** d, const EcosystemRule& rule,
                                 const std::vector<int>& leftOut) {
  // A fresh work struct on each call, so its storage is allocated every time.
  EcosystemOverWork<TE, TD> work;
  EcosystemDissimilarityOverT(n, p, x, types, d, rule, leftOut, work);
}

template <class TE, class TD>
void EcosystemVariablesOverT(int n, int p, TE** x, int* types, const EcosystemRule& rule,
                             const std::vector<int>& leftOut, EcosystemOverWork<TE, TD>& work) {
  const int m = RowsThatCount(n, x, leftOut, work);
  // Gower's rule means the variables are neither taken as they are nor standardised.
  const bool gower = !EcosystemTakenAsIs(rule) && !StandardisesEcosystem(rule);
  // Gower forms the block so that x's rows get the same treatment as in the full routine. A
  // standardising rule runs only CorrAdj over the kept rows. Taking the variables as they are
  // leaves those rows untouched.
  if (m > 0 && gower) KeptBlock(n, m, p, types, rule, work);
  else if (m > 0 && StandardisesEcosystem(rule)) CorrAdj(m, p, work.kept.data(), work.kept.data());
  LeaveOutRows(n, p, x, work.out);
}

}  // namespace

void EcosystemDissimilarity(int n, int p, float** X, int* types, float** D, const EcosystemRule& rule) {
  EcosystemDissimilarityT(n, p, X, types, D, rule);
}
void EcosystemDissimilarity(int n, int p, float** X, int* types, double** D, const EcosystemRule& rule) {
  EcosystemDissimilarityT(n, p, X, types, D, rule);
}
void EcosystemDissimilarity(int n, int p, double** X, int* types, double** D, const EcosystemRule& rule) {
  EcosystemDissimilarityT(n, p, X, types, D, rule);
}

void EcosystemDissimilarityOver(int n, int p, float** X, int* types, float** D, const EcosystemRule& rule,
                                const std::vector<int>& leftOut) {
  EcosystemDissimilarityOverT(n, p, X, types, D, rule, leftOut);
}
void EcosystemDissimilarityOver(int n, int p, float** X, int* types, double** D, const EcosystemRule& rule,
                                const std::vector<int>& leftOut) {
  EcosystemDissimilarityOverT(n, p, X, types, D, rule, leftOut);
}
void EcosystemDissimilarityOver(int n, int p, double** X, int* types, double** D, const EcosystemRule& rule,
                                const std::vector<int>& leftOut) {
  EcosystemDissimilarityOverT(n, p, X, types, D, rule, leftOut);
}

// True only for quantitative variables in the same units.
bool EcosystemTakenAsIs(const EcosystemRule& rule) { return rule.kind == EcosystemKind::kQuantitativeSameUnits; }

void EcosystemDissimilarityOver(int n, int p, float** X, int* types, float** D, const EcosystemRule& rule,
                                const std::vector<int>& leftOut, EcosystemOverWork<float, float>& work) {
  EcosystemDissimilarityOverT(n, p, X, types, D, rule, leftOut, work);
}
void EcosystemDissimilarityOver(int n, int p, float** X, int* types, double** D, const EcosystemRule& rule,
                                const std::vector<int>& leftOut, EcosystemOverWork<float, double>& work) {
  EcosystemDissimilarityOverT(n, p, X, types, D, rule, leftOut, work);
}
void EcosystemDissimilarityOver(int n, int p, double** X, int* types, double** D, const EcosystemRule& rule,
                                const std::vector<int>& leftOut, EcosystemOverWork<double, double>& work) {
  EcosystemDissimilarityOverT(n, p, X, types, D, rule, leftOut, work);
}
void EcosystemVariablesOver(int n, int p, float** X, int* types, const EcosystemRule& rule,
                            const std::vector<int>& leftOut, EcosystemOverWork<float, float>& work) {
  EcosystemVariablesOverT(n, p, X, types, rule, leftOut, work);
}
void EcosystemVariablesOver(int n, int p, float** X, int* types, const EcosystemRule& rule,
                            const std::vector<int>& leftOut, EcosystemOverWork<float, double>& work) {
  EcosystemVariablesOverT(n, p, X, types, rule, leftOut, work);
}
void EcosystemVariablesOver(int n, int p, double** X, int* types, const EcosystemRule& rule,
                            const std::vector<int>& leftOut, EcosystemOverWork<double, double>& work) {
  EcosystemVariablesOverT(n, p, X, types, rule, leftOut, work);
}
