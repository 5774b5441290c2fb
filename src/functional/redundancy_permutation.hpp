// The functional redundancy permutation test: per community, the diversity D
// given by the caller less the Rao entropy of the community from the trait
// resemblances S of its OTUs, against the same quantity when the OTUs take
// the resemblances of other OTUs (rows and columns of S permuted together; W
// and D never permuted). No menu reaches it; it reads no session state.
//
// Conventions (the kernel in functional/single_statistic_kernel.hpp)
// - S nOTU x nOTU, similarities (d = sqrt(1 - s)) or dissimilarities (d = s);
//   its upper triangle is copied into the lower one, in place, first. W
//   nComm x nOTU (0 and -999: absent). Indices from 0.
// - Upper tail: P[i] = (1 + permutations whose redundancy reaches the
//   observed one) / nIter; the permuted S is taken in single precision (the
//   double member rounds it), the observed redundancy too (the identity
//   arrangement of the same routine). Where the lists allow no more
//   arrangements than nIter, each is taken once and P is exact
//   (PermutationList::Enumerate); OTUs whose resemblances exchanging them
//   leaves alone count once, and where only such OTUs could move there is
//   no P (NaN, false).
// - Not computable: nIter < 1, a size below 1, a missing array or an
//   occurrence-weighted list shorter than nOTU give every P[i] NaN, nothing
//   drawn, and false; a community whose observed redundancy is NaN or
//   infinite (D[i] NaN, say) gets P[i] NaN.
// - The trace writes the permuted matrix only when asked; the statistic is
//   computed from the prepared S without forming it.
// - otuGroups (null: none): nOTU labels from 0, as GroupOtusByMissingTraits
//   (functional/missing_pattern_groups.hpp) numbers the OTUs of the same
//   missing traits nested in the user's groups (its RestrictingLabels). With
//   more than one group the OTUs take only the resemblances of OTUs of their
//   group, the plain and occurrence-weighted lists alike; an OTU alone in
//   its group keeps its own. One group draws as no labels. A label outside
//   0..nOTU-1: the test cannot run.
#pragma once

#include <cstdio>

bool Prob_Redundancy(int nIter, int nOTU, int unused, int nComm, double* D, double* P, float** S, double** W,
                     bool dissimilarity, bool trace, std::FILE* f, bool weighted, const int* otuGroups = nullptr);
bool Prob_Redundancy(int nIter, int nOTU, int unused, int nComm, double* D, double* P, double** S, double** W,
                     bool dissimilarity, bool trace, std::FILE* f, bool weighted, const int* otuGroups = nullptr);

// Kept empty: reads nothing, writes nothing.
void InteractionMatrix(int, int, float**, double**, double**, double**, int*, int, bool, std::FILE*, bool);
