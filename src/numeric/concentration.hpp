// Analysis of concentration of a contingency table: the table's departure
// from independence decomposed into axes (correspondence analysis written for
// counts), with the eigenvalues, the eigenvalues times the grand total (they
// partition the chi-square statistic) and the scores of rows and columns.
//
// Conventions
// - X is the n x p table (0-based row pointers) of non-negative frequencies.
// - eig holds n + 1 values (the eigen routine's work space); on return
//   eig[0..n-1] are the n eigenvalues in descending order, eigN[k] =
//   eig[k] * N. rowScores is n x n and colScores n x p: row k holds the
//   scores of the rows (columns) on axis k, signs as the eigen routine gives.
// - Row, column and grand totals, and the products of a row total and a
//   column total, are formed in single precision in both forms.
// - A row or column with total 0 gets the centroid: its departures and scores
//   are 0. The column scores of an axis whose eigenvalue is not above
//   0.0001 % of the sum of the eigenvalues (or when that sum is not positive),
//   or whose part of the chi-square statistic (eig * N) is not above 1e-10,
//   are 0: such an axis carries nothing of the table.
// - The result is false, and nothing is written, when a cell is negative or
//   not finite, or when the totals or their products do not fit single
//   precision (a product of two positive totals that overflows or vanishes).
//   -999 has no special meaning: as a negative cell it is refused.
#pragma once

bool AOC(int n, int p, float** X, float* eig, float* eigN, float** rowScores, float** colScores);
bool AOC(int n, int p, double** X, double* eig, double* eigN, double** rowScores, double** colScores);
