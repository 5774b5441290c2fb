// What the phylogenetic resemblance between OTUs (the view's F, Sf) holds,
// for every analysis that uses it: type 1 similarities in 0-1, type 2 OTUs by
// phylogenetic variables whose Gower similarities fill F, type 3
// dissimilarities in 0-1. Similarities (types 1 and 2) are turned into
// dissimilarities 1 - s (or its root) where distances are needed; the
// ordination takes them with code 5. The callers of the phylogeny
// composition (BuildPhylogenyComposition), the ordination, the Rao entropy
// and the joint test all take the flag from here.
#pragma once

#include "functional/community_data.hpp"

// True when F holds dissimilarities: type 3 only.
bool PhylogenyHoldsDissimilarities(PhylogenyMatrixType type);

// Type 2: F = the Gower similarities of the first nOTU OTUs over the
// phylogenetic variables (binary double absences not compared; ordinal
// columns of the variables become midranks). Does nothing for other types
// or when the view's arrays are too short.
void PhylogeneticVariableSimilarities(const PhylogenyView& phylogeny, int nOTU);
