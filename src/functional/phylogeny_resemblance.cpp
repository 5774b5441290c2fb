/*
 * Tells which matrix types hold dissimilarities and fills F from nominal phylogenetic variables.
 */
#include "functional/phylogeny_resemblance.hpp"

#include "resemblance/gower.hpp"

bool PhylogenyHoldsDissimilarities(PhylogenyMatrixType type) { return type == PhylogenyMatrixType::kDissimilarities; }

void PhylogeneticVariableSimilarities(const PhylogenyView& f, int nOTU) {
  if (f.type != PhylogenyMatrixType::kNominalVariables || nOTU < 1 || f.nVariables < 1 ||
      !f.variables.Covers(nOTU, f.nVariables) || static_cast<int>(f.variableTypes.size()) < f.nVariables ||
      !f.F.Covers(nOTU, nOTU)) {
    return;
  }
  // Writes the Gower similarities into the view's F through its pointer, although the view itself
  // is const.
  GowerMVOpt(nOTU, f.nVariables, f.variableTypes.data(), f.variables.get(), f.F.get(), nullptr, nullptr, 0);
}
