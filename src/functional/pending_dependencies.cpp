// Temporary until the functional analysis (PFTs_ScalingUp, community matrices)
// lands: a minimal definition of the shared T routine, by the matrix product
// over the selected traits. Delete this file at the merge.
#include "functional/pending_dependencies.hpp"

#include "numeric/matrix_algebra.hpp"

// temporary until the shared T routine of the functional analysis lands
void CommunityWeightedMeans(int nComm, int nOTU, int nTraits, double** W1, float** B, const int* selection,
                            double** T) {
  MatrixProdSelectMV(nComm, nOTU, nOTU, nTraits, W1, B, T, selection);
}
