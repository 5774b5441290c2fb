// Conversions of one square resemblance matrix into another: squared
// dissimilarities into a Gower-centred product matrix, scalar products and
// correlations into squared distances, similarities into dissimilarities,
// elementwise squares and roots; and the correlation of ordination scores
// with variables.
//
// Conventions: n x n row-pointer matrices, indices from 0; the input is read
// from its upper triangle (j > i, or j >= i where the diagonal is read); the
// cells written are stated per routine and every other cell keeps what it
// held. -999 is an ordinary number here (except in ScoreCorrComp). Input and
// output may be the same matrix.
#pragma once

// G = -1/2 J A J with a_ij = d_ij (squared true) or d_ij^2: upper triangle of
// G with the diagonal. The lower triangle is not written.
void DissToCenterProdMatrix(int n, float** D, float** G, bool squared);
void DissToCenterProdMatrix(int n, double** D, double** G, bool squared);
// d_ij = p_ii + p_jj - 2 p_ij above the diagonal, then the diagonal 0.
void ProdToSqDist(int n, float** P, float** D);
void ProdToSqDist(int n, double** P, double** D);
void ProdToSqDist(int n, float** P, double** D);  // computed in float
// d_ij = 2 (1 - r_ij): both triangles, diagonal 0.
void CorrToSqDist(int n, float** R, float** D);
void CorrToSqDist(int n, double** R, double** D);
// d_ij = 1 - p_ij: both triangles and the diagonal.
void ProbToDissim(int n, float** P, float** D);
void ProbToDissim(int n, double** P, double** D);
// b_ij = a_ij^2 or sqrt(a_ij): both triangles and the diagonal.
void SquareSqMatrix(int n, float** A, float** B);
void SquareSqMatrix(int n, double** A, double** B);
void SquareRootSqMatrix(int n, float** A, float** B);
void SquareRootSqMatrix(int n, double** A, double** B);

// out[v][a] (v < q, a < min(m, nAxes)) = correlation over the nObj objects of
// variable v with ordination axis a. scores holds one row of nObj scores per
// axis (m rows); X holds the variables by objects (byRows != 0) or objects by
// variables (byRows == 0). Missing values are skipped as CorrelationPartition
// skips them.
void ScoreCorrComp(int m, int nObj, float** scores, float** X, int q, int byRows, int nAxes, float** out);
void ScoreCorrComp(int m, int nObj, double** scores, double** X, int q, int byRows, int nAxes, double** out);
