// Pearson correlation between two vectors, between the rows of a matrix, from
// cross products or covariances, and between two groups of rows (the Spearman
// rank correlation is in resemblance/rank_correlation.hpp).
//
// Conventions: rows are objects, indices from 0; inputs are never modified.
// Matrix results fill the upper triangle (j > i, and the diagonal where said);
// the lower triangle is left as it was. -999 is a missing value in the MV
// members and in CorrelationPartition (pairs skipped); elsewhere it is a
// number. Correlation2Vec and CorrelationPartition work on float copies.
#pragma once

// Rows centred and scaled to unit length in a float work matrix, then their
// cross product: a constant vector gives 0, n <= 0 gives 0.
float Correlation2Vec(int n, float* x, float* y);
double Correlation2Vec(int n, double* x, double* y);
// Over the positions where both values are present, in double: 0 when n <= 0
// or no position is common, NaN when either vector is constant there.
double Correlation2VecMV(int n, float* x, float* y);
double Correlation2VecMV(int n, double* x, double* y);
// r[i][j], j >= i, between the rows of x. With -999 anywhere in x every cell
// is Correlation2VecMV of the two rows (diagonal 1, or NaN for a constant
// row); otherwise the rows are centred and normalised and cross-multiplied
// (diagonal 1, and 0 for a constant row and all its correlations).
void CorrelationMV(int n, int p, double** x, double** r);
// From cross products or covariances c (upper triangle and diagonal read):
// r[i][j] = c[i][j] / sqrt(c[i][i] c[j][j]) for j > i when both diagonal
// cells are > 0, else 0; clamped to [-1, 1]; then every r[i][i] = 1. c and r
// may be the same matrix. The float member forms c[i][i] c[j][j] in float.
void Correlation(int n, float** c, float** r);
void Correlation(int n, double** c, double** r);
// The same for the cells (i, i + lag) only, then the diagonal 1 (only the
// diagonal when lag < 0 or n <= lag).
void CorrelationNeighbours(int n, double** c, double** r, int lag);

// x holds na + nb rows: the first group in rows 0..na-1, the second in rows
// na..na+nb-1. Each row is centred on the mean of its present values and
// scaled to unit length over them; r[j][i] (i < na, j < nb) = the sum of the
// products of row i and row na + j over the columns where both are present
// (products in float, sum in double). Without missing values this is the
// Pearson correlation of object i of the first group with object j of the
// second.
void CorrelationPartition(int na, int nb, int p, float** x, float** r);
void CorrelationPartition(int na, int nb, int p, double** x, double** r);
