// Beals smoothing of a community matrix (sites by species): each value is
// replaced by the probability of the species at the site estimated from the
// species present there and from the co-occurrences of species over all
// sites; the conditional probabilities behind it; and a permutation test of
// the smoothing per species.
//
// Conventions: X is nSites rows by nSp columns of non-negative abundances or
// presences, indices from 0, never modified. M is nSp x nSp with M[a][b] the
// probability of species b given species a. S (nSites x nSp) has every cell
// written and may be the same matrix as X and Xco (both are read completely
// first). -999 is a missing value: left out of M's sums, of the site totals
// and of every term of the smoothing (a missing cell still receives an
// estimate from the present species). Float members compute in float, double
// members in double.
//
// mode: 0 counts co-occurrences, 1 weights them by the abundance of the
// conditioning species, 2 takes cross products of abundances; any other mode
// leaves M the identity. flag: rows of M scaled to unit sum (in mode 2 the
// only scaling) and, without the target, the odds m / (1 - m) of its
// entries. The functional analysis uses (mode 1, false) for Y and (mode 2,
// true) for Z.
#pragma once

// M[a][b] accumulated over the sites where both are present; in modes 0 and 1
// each row with M[a][a] > 0 is divided by M[a][a] off the diagonal and every
// M[a][a] becomes 1; with flag every row is divided by its total (0 -> 1).
void ConditionalProb(int nSites, int nSp, float** X, float** M, int mode, bool flag);
void ConditionalProb(int nSites, int nSp, double** X, double** M, int mode, bool flag);
// Mode 1 without row scaling.
void ConditionalProb(int nSites, int nSp, float** X, float** M);
void ConditionalProb(int nSites, int nSp, double** X, double** M);

// M from Xco, P = X with each site's present values divided by their total.
// With the target: S = P M, missing P cells left out. Without it: M's
// diagonal is set to 0 and S[i][k] = sum_j (P[i][j] / (1 - P[i][k])) g(M[j][k])
// over the present P[i][j], g(m) = m / (1 - m) with flag, m without; 0 when
// P[i][k] is exactly 1; a missing P[i][k] gets the divisor 1.
void BealsSmoothing(int nSites, int nSp, float** X, float** Xco, float** S, bool includeTarget, int mode, bool flag);
void BealsSmoothing(int nSites, int nSp, double** X, double** Xco, double** S, bool includeTarget, int mode,
                    bool flag);
// Mode 1, flag false.
void BealsSmoothing(int nSites, int nSp, float** X, float** Xco, float** S, bool includeTarget);
void BealsSmoothing(int nSites, int nSp, double** X, double** Xco, double** S, bool includeTarget);

// Per species k: r[k] = the mean of the smoothing without the target over the
// sites where k is present and > 0, minus its mean over the other sites (NaN
// when either group is empty); prob[k] = the share of nIter permutations (the
// observed one included) whose statistic reaches r[k] (within one float unit
// in the last place, or above), each permutation moving k's values among the
// sites where k is present and its inclusive smoothing is > 0. A NaN
// statistic gives prob NaN (its permutations are still drawn, so the random
// stream of the other species is unchanged). nIter < 1 counts as 1. Draws
// from the program's generator, which it neither creates nor seeds; shows
// "Permutation: %d %d" on the progress line.
void BealsTest(int nSites, int nSp, int nIter, float** X, double* r, double* prob);
void BealsTest(int nSites, int nSp, int nIter, double** X, double* r, double* prob);
