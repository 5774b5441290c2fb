#include "functional/community_resemblance.hpp"

#include "base/arrays.hpp"
#include "base/progress.hpp"
#include "resemblance/adjustments.hpp"
#include "resemblance/centring.hpp"
#include "resemblance/conversions.hpp"
#include "resemblance/distances.hpp"
#include "resemblance/gower.hpp"

namespace {

template <class X>
void NominalReseNonHierT(int nComm, int nVar, X** x, double** d, int opt) {
  HandleEventInfoWhere("NominalReseNonHier");
  switch (opt) {
    case 6:
    case 7: EucliDistMV(nComm, nVar, x, d); break;
    case 8:
    case 9: AbsValFunctionMV(nComm, nVar, x, d); break;
    case 10: {
      OwnedMatrix<X> unit(nComm, nVar);
      NormalizeRowsMV(nComm, nVar, x, unit.get());
      EucliDistMV(nComm, nVar, unit.get(), d);
      break;
    }
    default: break;
  }
}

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

void NominalReseNonHier(int nComm, int nVar, double** X, double** D, int opt) {
  NominalReseNonHierT(nComm, nVar, X, D, opt);
}

void NominalReseNonHier(int nComm, int nVar, float** X, double** D, int opt) {
  NominalReseNonHierT(nComm, nVar, X, D, opt);
}
