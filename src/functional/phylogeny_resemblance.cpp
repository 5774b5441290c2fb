#include "functional/phylogeny_resemblance.hpp"

#include "resemblance/gower.hpp"
#include "session/globals.hpp"

bool PhylogenyHoldsDissimilarities(int type) { return type == 3; }

void PhylogeneticVariableSimilarities(int nOTU) {
  if (phylogenyMatrixType != 2 || nOTU < 1 || nClados < 1 || phylogenyData.rows() < nOTU ||
      phylogenyData.cols() < nClados || phylogenyVarType.size() < nClados || phylogenyRese.rows() < nOTU ||
      phylogenyRese.cols() < nOTU) {
    return;
  }
  GowerMVOpt(nOTU, nClados, phylogenyVarType.get(), phylogenyData.get(), phylogenyRese.get(), nullptr, nullptr, 0);
}
