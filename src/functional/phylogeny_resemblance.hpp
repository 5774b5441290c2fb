// What the session's phylogenetic resemblance between OTUs (phylogenyRese,
// Sf) holds, for every analysis that uses it: phylogenyMatrixType 1
// similarities in 0-1, 2 OTUs by phylogenetic variables whose Gower
// similarities fill phylogenyRese, 3 dissimilarities in 0-1. Similarities
// (types 1 and 2) are turned into dissimilarities 1 - s (or its root) where
// distances are needed; the ordination takes them with code 5.
#pragma once

// True when phylogenyRese holds dissimilarities: type 3 only.
bool PhylogenyHoldsDissimilarities(int phylogenyMatrixType);

// Type 2: phylogenyRese = the Gower similarities of the first nOTU OTUs over
// the phylogenetic variables (binary double absences not compared), upper
// triangle and diagonal. Does nothing for other types or when the session's
// arrays are too short.
void PhylogeneticVariableSimilarities(int nOTU);
