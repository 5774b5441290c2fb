// The phylogeny composition of the communities, as the functional analysis
// and the phylogenetic trait rankings both form it: Q, the belonging of the
// OTUs to their taxa (fuzzy from the phylogenetic resemblance F, or crisp);
// P = W Q, the composition of the communities in taxa; DP, the resemblance
// between the communities of P by the community resemblance option
// (NominalReseNonHier, upper triangle). Each caller writes its own report.
//
// Conventions: W is communities by OTUs (0-based row pointers); taxa are the
// labels of taxonOf (nOTU entries), `taxa` of them. Q is always formed in
// double and then taken to the element type T. Forming the fuzzy Q writes
// the lower triangle of F from its upper one, in place. Q and P have
// max(taxa, 1) columns.
#pragma once

#include "base/analysis_options.hpp"
#include "base/arrays.hpp"

struct PhylogenyCompositionRule {
  bool fuzzy = true;             // fuzzy belonging from F (else crisp)
  bool dissimilarities = false;  // F holds dissimilarities
  bool skipMissing = true;       // P skips -999 terms (MatrixProdMV), else the plain product
  CommunityResemblanceOption reseOpt = CommunityResemblanceOption::kEuclidean;  // community resemblance of DP
};

template <class T>
struct PhylogenyComposition {
  OwnedMatrix<T> Q;        // OTUs x taxa
  OwnedMatrix<T> P;        // communities x taxa
  OwnedMatrix<double> DP;  // communities x communities
};

template <class T>
void BuildPhylogenyComposition(int nComm, int nOTU, int taxa, T** W, double** F, const int* taxonOf,
                               const PhylogenyCompositionRule& rule, PhylogenyComposition<T>& out);
