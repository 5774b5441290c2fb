// Midranks of vectors, matrix rows and resemblance triangles, and the
// permutation that sorts a vector.
//
// Conventions: input arrays from 0 and never modified (except when the caller
// passes the same array as result); results are midranks 1..n (ties get the
// mean of the ranks they span) or one-based positions. Missing value -999: a
// number, except in RankVectorAdjMV. The order among equal values returned by
// RankVector/RankVectorAbs/IndexVector is the one the library's quicksort
// leaves (numeric/sorting.hpp), not the input order.
#pragma once

// r[k] = midrank of x[k] among all n values.
void RankVectorAdj(int n, float* x, float* r);
void RankVectorAdj(int n, double* x, double* r);
// Midranks of the present values among the present values alone; -999 where x
// is -999. x and r may be the same array.
void RankVectorAdjMV(int n, float* x, float* r);
void RankVectorAdjMV(int n, double* x, double* r);
// Each row of out = RankVectorAdj of that row of in.
void RankRowsAdj(int n, int p, float** in, float** out);
void RankRowsAdj(int n, int p, double** in, double** out);
// Midranks by counting (O(n^2), no sort); a NaN's rank is not written.
void RankVectorDAdj(int n, double* x, double* r);
void RankRowsDAdj(int n, int p, double** in, double** out);
// The n(n-1)/2 cells (i, j), j > i, of out = midranks of the same cells of in;
// the diagonal and the lower triangle are not written.
void RankReseAdj(int n, float** in, float** out);
void RankReseAdj(int n, double** in, double** out);
// order[k] = one-based position in x of the (k+1)-th smallest value: the
// sorting permutation, not the ranks.
void RankVector(int n, int* x, int* order);
void RankVector(int n, float* x, float* order);
void RankVector(int n, double* x, double* order);
// As RankVector on |x|.
void RankVectorAbs(int n, double* x, double* order);
// idx[k] = one-based position of the (k+1)-th smallest value (index sort).
void IndexVector(int n, int* x, int* idx);
