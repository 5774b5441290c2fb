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
//   midranks). Types 1 and 2 hold similarities, type 3 dissimilarities
//   (PhylogenyHoldsDissimilarities, phylogeny_resemblance.hpp), and the
//   ordination (code 5 for similarities, 3 for distances), the belonging, the
//   Rao entropy (from 1 - s, or its root, for similarities) and the joint
//   test say so alike.
// - The lower triangle of F is replaced by its upper triangle.
// - Taxa are the view's (partition_OTUs_Phyl, nTaxa groups); Q, P and DP come
//   from BuildPhylogenyComposition (phylogeny_composition.hpp); Q is fuzzy
//   (settings.fuzzyTaxa, rows summing to 1) or crisp.
// - Matrices 0-based; run.phylogenyScores is OTUs by axes (float).
// - Without a usable phylogeny (no F of nOTU x nOTU, no taxa) the
//   block does nothing and the run stays without phylogeny (run.Q null).
#pragma once

#include "functional/scaling_up_run.hpp"

void PhylogeneticBlock(ScalingUpRun& run);
