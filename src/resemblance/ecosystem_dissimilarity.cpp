#include "resemblance/ecosystem_dissimilarity.hpp"

#include <algorithm>

#include "base/arrays.hpp"
#include "base/missing.hpp"
#include "resemblance/adjustments.hpp"
#include "resemblance/conversions.hpp"
#include "resemblance/distances.hpp"
#include "resemblance/gower.hpp"

namespace {

template <class TE, class TD>
void EcosystemDissimilarityT(int n, int p, TE** x, int* types, TD** d, const EcosystemRule& rule) {
  const EcosystemKind k = rule.kind;
  const bool standardise = k == EcosystemKind::kQuantitativeDifferentUnits || k == EcosystemKind::kBinary ||
                           (k == EcosystemKind::kMixed && !rule.hasNominal);
  if (k == EcosystemKind::kQuantitativeSameUnits || standardise) {
    if (standardise) CorrAdj(n, p, x, x);
    if (rule.plainEuclidean) EucliDist(n, p, x, d);
    else EucliDistMV(n, p, x, d);
    return;
  }
  GowerMVOpt(n, p, types, x, d, nullptr, nullptr, rule.doubleAbsence);
  ProbToDissim(n, d, d);
}

template <class TE, class TD>
void EcosystemDissimilarityOverT(int n, int p, TE** x, int* types, TD** d, const EcosystemRule& rule,
                                 const std::vector<int>& leftOut) {
  if (leftOut.empty()) {
    EcosystemDissimilarityT(n, p, x, types, d, rule);
    return;
  }
  std::vector<char> out(static_cast<std::size_t>(std::max(n, 0)), 0);
  for (int i : leftOut)
    if (i >= 0 && i < n) out[i] = 1;
  std::vector<int> rows;
  for (int i = 0; i < n; ++i)
    if (!out[i]) rows.push_back(i);
  const int m = static_cast<int>(rows.size());
  // The rows that count, formed on their own.
  if (m > 0) {
    OwnedMatrix<TE> xk(m, std::max(p, 1));
    OwnedMatrix<TD> dk(m, m);
    for (int a = 0; a < m; ++a)
      for (int k = 0; k < p; ++k) xk[a][k] = x[rows[a]][k];
    EcosystemDissimilarityT(m, p, xk.get(), types, dk.get(), rule);
    for (int a = 0; a < m; ++a) {
      for (int k = 0; k < p; ++k) x[rows[a]][k] = xk[a][k];
      for (int b = 0; b < m; ++b) d[rows[a]][rows[b]] = dk[a][b];
    }
  }
  for (int i = 0; i < n; ++i) {
    if (!out[i]) continue;
    for (int k = 0; k < p; ++k) x[i][k] = kMissing<TE>;
    for (int j = 0; j < n; ++j) d[i][j] = d[j][i] = i == j ? TD(0) : kMissing<TD>;
  }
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
