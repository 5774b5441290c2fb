/*
 * Dispatches the non-hierarchical resemblance of communities by option to the distance routines,
 * through one template shared by the double and float overloads. Options 7 and 9 fall through to
 * the same routines as 6 and 8. The chord option normalises a separate copy of the rows, so x is
 * left unchanged.
 */
#include "functional/community_resemblance.hpp"

#include "base/arrays.hpp"
#include "base/progress.hpp"
#include "resemblance/adjustments.hpp"
#include "numeric/centring.hpp"
#include "resemblance/conversions.hpp"
#include "resemblance/distances.hpp"
#include "resemblance/gower.hpp"

namespace {

template <class X>
void NominalReseNonHierT(int nComm, int nVar, X** x, double** d, CommunityResemblanceOption opt) {
  HandleEventInfoWhere("NominalReseNonHier");
  switch (opt) {
    case CommunityResemblanceOption::kEuclidean:
    case CommunityResemblanceOption::kRelativeEuclidean: EucliDistMV(nComm, nVar, x, d); break;
    case CommunityResemblanceOption::kAbsoluteValue:
    case CommunityResemblanceOption::kRelativeAbsoluteValue: AbsValFunctionMV(nComm, nVar, x, d); break;
    case CommunityResemblanceOption::kChord: {
      OwnedMatrix<X> unit(nComm, nVar);
      NormalizeRowsMV(nComm, nVar, x, unit.get());
      EucliDistMV(nComm, nVar, unit.get(), d);
      break;
    }
    // Any other option writes nothing to d.
    default: break;
  }
}

}  // namespace

void NominalReseNonHier(int nComm, int nVar, double** X, double** D, CommunityResemblanceOption opt) {
  NominalReseNonHierT(nComm, nVar, X, D, opt);
}

void NominalReseNonHier(int nComm, int nVar, float** X, double** D, CommunityResemblanceOption opt) {
  NominalReseNonHierT(nComm, nVar, X, D, opt);
}
