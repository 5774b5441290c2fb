// Varnost-Chodorowski similarity between objects described by quantitative
// variables, and the clean-up of a stored square similarity matrix.
//
// Conventions: x holds n objects (rows) by p variables, indices from 0; -999
// is missing. Both triangles of s are written and the diagonal is 1. Two
// values count as similar when they differ by at most the tolerance k; the
// pair score 2(k + 1 - d) / (2k + 2 + dk) is 1 at d = 0 and 2 / (k^2 + 2k + 2)
// at d = k. Left out of a pair: variables whose weight is not > 0, pairs of
// cells with -999 on either side, and pairs whose two values sum to 0 or less
// (both absent). A pair with one value 0 (product not > 0) counts in the
// divisor only. Null weights mean 1 for every variable. Numerator and divisor
// are double; k + 1 and 2k + 2 are formed in k's type. Every member rounds
// its result to float precision. A pair with nothing counted keeps the value
// its upper cell held before the call, copied into the lower cell.
#pragma once

void VarnostChodorowski(int n, int p, float** x, float** s, float* weights, float k);
void VarnostChodorowski(int n, int p, float** x, double** s, float* weights, float k);
void VarnostChodorowski(int n, int p, double** x, double** s, double* weights, double k);
// One tolerance per variable, k[j].
void VarnostChodorowski(int n, int p, float** x, float** s, float* weights, float* k);

// Diagonal set to 1 and every cell below it to 0; the upper triangle is kept.
void Cleanup(int n, float** s);
void Cleanup(int n, double** s);
