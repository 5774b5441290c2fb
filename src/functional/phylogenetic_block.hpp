// The phylogenetic block of the functional analysis: run by PFTs_ScalingUp
// right after its composition matrices when includePhylogeny is set. From the
// phylogeny of the data view (PhylogenyView) it builds, into the run, the principal coordinates of
// the OTUs (the phylogenetic variables of the joint test), the belonging Q of
// OTUs to taxa, P = W Q, its resemblance DP and the Rao entropy Rp of each
// community, and writes their section of the report.
//
// Conventions
// - The matrix type (phylogenyMatrixType): 1 similarities in 0-1, 3 dissimilarities in 0-1,
//   2 OTUs by nominal phylogenetic variables, whose Gower similarity is
//   written into F (phylogenyRese; ordinal columns of phylogenyData become
//   midranks). Every type but 1 is treated as dissimilarities by the
//   ordination (code 3, squared values), the belonging, the entropy and the
//   joint test: type 2 is passed as it stands, similarities with the
//   dissimilarity flag, as no dialog makes type-2 data.
// - The lower triangle of F is replaced by its upper triangle.
// - Taxa are the view's (partition_OTUs_Phyl, nTaxa groups); Q, P and DP come
//   from BuildPhylogenyComposition (phylogeny_composition.hpp); Q is fuzzy
//   (settings.fuzzyTaxa, rows summing to 1) or crisp.
// - Matrices 0-based; run.phylogenyScores is OTUs by axes (float).
// - Without a usable phylogeny (no F of nOTU x nOTU, no taxa) the
//   block does nothing and the run stays without phylogeny (run.Q null).
#pragma once

#include "functional/scaling_up.hpp"

void PhylogeneticBlock(ScalingUpRun& run);
