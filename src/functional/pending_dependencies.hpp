// Temporary until the functional analysis (PFTs_ScalingUp, community matrices)
// lands: the declaration of the shared routine that forms the community-
// weighted trait matrix T, which the joint test must use for its observed and
// permuted T. Delete this header at the merge and include the real one.
#pragma once

// T[i][j] = sum over the OTUs k of W1[i][k] B[k][j] for every selected trait
// j (selection[j] == 1), terms with a -999 factor left out, unselected
// columns 0. W1 holds unit row sums, so T holds the abundance-weighted trait
// averages of the communities (before any normalisation).
void CommunityWeightedMeans(int nComm, int nOTU, int nTraits, double** W1, float** B, const int* selection,
                            double** T);
