#include "resemblance/ecosystem_dissimilarity.hpp"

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
