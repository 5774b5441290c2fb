// Randomization test of the resemblances between the variables of a data
// matrix: each variable is permuted independently among the sampling units,
// the data transformed and the resemblances recomputed, and a random
// resemblance counts when its absolute value reaches the observed one's.
//
// Conventions: X is n sampling units (rows) by p variables, indices from 0,
// never changed; all work is in float (the double member converts X). The
// transformation options go to the float DataTransformationsLib (nClasses
// for both class options, includeTarget set), the resemblance arguments to
// the float ResemblanceLib (no post-processing, no table file); the
// orientation is expected to be 2 (columns), so that the resemblances are
// p x p. P (p x p, the caller's): above the diagonal the probability of each
// pair, (1 + random |Q| >= observed |O| in float) / nIter, NaN when the
// observed resemblance is NaN (a NaN random one counts as reaching); below
// the diagonal the observed resemblance (P[j][i] = O[i][j]); the diagonal is
// not written. The program's generator is created afresh with `seed`; per
// iteration, per variable one RndList of n, always from X. elapsed receives
// the processor seconds spent. Returns 1; returns 0, P untouched and nothing
// drawn, when nIter < 1 or when the resemblance would not be p x p
// (orientation other than 2 with n != p).
#pragma once

int RandomizationVar(int n, int p, float** X, double** P, int nIter, unsigned int seed, int scalarOpt, int colOpt,
                     int rowOpt, int nClasses, int orientation, int code, int* types, float alpha, float k,
                     int gowerOpt, float* elapsed);
int RandomizationVar(int n, int p, double** X, double** P, int nIter, unsigned int seed, int scalarOpt, int colOpt,
                     int rowOpt, int nClasses, int orientation, int code, int* types, float alpha, float k,
                     int gowerOpt, float* elapsed);
