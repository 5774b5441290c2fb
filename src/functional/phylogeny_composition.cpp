/*
 * Forms the belonging Q of OTUs to taxa in a double scratch matrix and converts it into the
 * caller's element type. It then multiplies W by Q to get P and takes the community resemblance of
 * P into DP.
 */
#include "functional/phylogeny_composition.hpp"

#include <algorithm>

#include "functional/community_resemblance.hpp"
#include "groups/belonging.hpp"
#include "numeric/matrix_algebra.hpp"

template <class T>
void BuildPhylogenyComposition(int nComm, int nOTU, int taxa, T** W, double** F, const int* taxonOf,
                               const PhylogenyCompositionRule& rule, PhylogenyComposition<T>& out) {
  // Keeps at least one column so that taxa = 0 still allocates; the loops below then fill no
  // column.
  const int columns = std::max(taxa, 1);
  OwnedMatrix<double> q(nOTU, columns);
  if (rule.fuzzy) FuzzyBelonging(nOTU, taxa, F, taxonOf, q.get(), rule.dissimilarities);
  else CrispBelonging(nOTU, taxa, taxonOf, q.get());
  out.Q = OwnedMatrix<T>(nOTU, columns);
  for (int i = 0; i < nOTU; ++i)
    for (int k = 0; k < taxa; ++k) out.Q[i][k] = static_cast<T>(q[i][k]);
  out.P = OwnedMatrix<T>(nComm, columns);
  if (rule.skipMissing) MatrixProdMV(nComm, nOTU, nOTU, taxa, W, out.Q.get(), out.P.get());
  else MatrixProd(nComm, nOTU, nOTU, taxa, W, out.Q.get(), out.P.get());
  out.DP = OwnedMatrix<double>(nComm, nComm);
  NominalReseNonHier(nComm, taxa, out.P.get(), out.DP.get(), rule.reseOpt);
}

// Explicit instantiations for float and double W, the only element types callers can link against.
template void BuildPhylogenyComposition(int, int, int, float**, double**, const int*, const PhylogenyCompositionRule&,
                                        PhylogenyComposition<float>&);
template void BuildPhylogenyComposition(int, int, int, double**, double**, const int*, const PhylogenyCompositionRule&,
                                        PhylogenyComposition<double>&);
