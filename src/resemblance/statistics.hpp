// Basic statistics of vectors and row-pointer matrices: means, sums of
// squares, variances, mean and standard deviation, central moments, range,
// matrix maximum and the Gower scaling of a configuration before a Procrustes
// fit.
//
// Conventions: indices from 0; rows are objects and columns variables; n rows
// come first, p columns second. Missing value -999 (exact equality): skipped by
// SumOfSquares, SumOfSquaresDev, Variance, MatrixVariance* and the
// GowerStandardization members, an ordinary number elsewhere. Means, variances
// and moments are not guarded: a count of 0 gives NaN (0/0). Float data are
// summed in double unless a member says otherwise.
#pragma once

// mean[j] = column mean (sum in double).
void MeanVectorCols(int n, int p, float** x, float* mean);
void MeanVectorCols(int n, int p, double** x, double* mean);
// mean[i] = row mean (sum in double).
void MeanVectorRows(int n, int p, float** x, float* mean);
void MeanVectorRows(int n, int p, double** x, double* mean);

// Mean of all n values; the float member sums in float.
float Mean(int n, float* x);
double Mean(int n, double* x);

// Sum of squares of the present values (float squares formed in float).
double SumOfSquares(int n, float* x);
double SumOfSquares(int n, double* x);
// Sum of x^2 - (sum x)^2 / m over the m present values (one-pass formula).
double SumOfSquaresDev(int n, float* x);
double SumOfSquaresDev(int n, double* x);
// SumOfSquaresDev / (m - 1); the float member works wholly in float.
float Variance(int n, float* x);
double Variance(int n, double* x);

// Sum of the row variances (float Variance of each row, summed in double).
double MatrixVarianceRows(int n, int p, float** x);
double MatrixVarianceRows(int n, int p, double** x);
// Sum of the column variances (each column copied to double first).
double MatrixVarianceCols(int n, int p, float** x);
double MatrixVarianceCols(int n, int p, double** x);

// Mean and sample standard deviation of all n values; -999 is a number.
void MeanStDev(int n, float* x, float* mean, float* sd);    // all in float
void MeanStDev(int n, float* x, double* mean, double* sd);  // float squares, double sums
void MeanStDev(int n, double* x, double* mean, double* sd);
// The same over the values > 0 only; no such value: 0 and 0; one: it and 0.
void MeanStDev_NonZero(int n, float* x, double* mean, double* sd);

// Sum of (x - mean)^k / n, mean in double.
double Moment(int n, float* x, int k);
double Moment(int n, double* x, int k);

// max - min, with max starting at 0 (so negatives give 0 - min) and min at the
// largest double (n <= 0 gives -DBL_MAX).
double Range(int n, double* x);
// Largest entry, starting at 0: never below 0; a NaN never replaces it.
double MatrixMax(int n, int p, double** a);

// In place: present values divided by sqrt(sum over rows of (row sum of
// squares) / (p - 1)); -999 cells left. The Cols form uses n - 1. Unguarded.
void GowerStandardizationRows(int n, int p, float** x);
void GowerStandardizationRows(int n, int p, double** x);
void GowerStandardizationCols(int n, int p, float** x);
void GowerStandardizationCols(int n, int p, double** x);
