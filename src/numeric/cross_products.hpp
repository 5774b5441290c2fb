// Cross products and covariances between the rows of a data matrix, and the
// two-vector forms.
//
// Conventions: x is n objects (rows) by p variables, indices from 0, never
// modified. Matrix results are n x n: the routines write the cells (i, j) with
// j >= i (upper triangle with the diagonal) and leave the lower triangle as it
// was; only Covariance(double, double) mirrors it. -999 is a missing value in
// the MV members, which leave out every variable at which either row is
// missing (a pair with nothing in common gets 0); the other members take it as
// a number. Overloads are named data type / result type; products of float
// values are formed in float and summed in the result's type unless a member
// says otherwise.
#pragma once

// c[i][j] = sum_k x[i][k] x[j][k].
void CrossProduct(int n, int p, float** x, float** c);
void CrossProduct(int n, int p, float** x, double** c);
void CrossProductMV(int n, int p, float** x, float** c);
void CrossProductMV(int n, int p, float** x, double** c);
// Scans x for -999 first and sums without tests when there is none.
void CrossProductMV(int n, int p, double** x, double** c);
// As CrossProductMV (float sums), only the cells (i, j) with sel[j] != 0; the
// other cells keep their content. sel has one entry per object.
void CrossProductMVSelect(int n, int p, float** x, float** c, int* sel);
// c3[i][j][k] = x[i][k] x[j][k] (j >= i) for the k at which both are present;
// the entries of other k are not written. c3 is n x n pointers to p floats.
void CrossProductMVPartial(int n, int p, float** x, float*** c3);
// s[i][j] (j >= i) = float sum of c3[i][j][k] over the k with sel[k] == 1 and
// c3[i][j][k] != -999. With CrossProductMVPartial (after filling c3 with
// -999) this recomputes the cross products over any subset of variables.
void CrossProductMVSum(int n, int p, float*** c3, float** s, int* sel);
// c[i][i + lag] and c[i][i] for i < n - lag (double sums of float products);
// the diagonal of the last lag rows is not written. Nothing when lag < 0 or
// n <= lag.
void CrossProductNeighbours(int n, int p, float** x, double** c, int lag);

// Covariance between rows, divisor p - 1 (unguarded), row means over all p
// values. Float/float: means and sums in float; the double member mirrors the
// result into the lower triangle.
void Covariance(int n, int p, float** x, float** c);
void Covariance(int n, int p, float** x, double** c);
void Covariance(int n, int p, double** x, double** c);
// Pairwise deletion: with -999 anywhere in x every cell j >= i is
// Covariance2VecMV of the two rows; otherwise the rows are centred (over
// sqrt(p - 1)) into a work matrix and cross-multiplied. Same values both ways
// on complete data.
void CovarianceMV(int n, int p, double** x, double** c);

// Two-vector forms; n < 1 gives 0.
double CrossProduct2Vec(int n, float* x, float* y);
double CrossProduct2Vec(int n, double* x, double* y);
// Sum of x[k] y[k] over the positions where both are present.
double CrossProduct2VecMV(int n, float* x, float* y);
double CrossProduct2VecMV(int n, double* x, double* y);
// sum (x - mean x)(y - mean y), no divisor, computed in float (the double
// member converts its data to float).
float CenteredCrossProduct2Vec(int n, float* x, float* y);
double CenteredCrossProduct2Vec(int n, double* x, double* y);
// Covariance over the m pairs with both values present (means over those
// pairs, each term divided by m - 1 before it is added): 0 when n < 1 or
// m = 0, NaN when m = 1.
double Covariance2VecMV(int n, double* x, double* y);

// out (a x b) = L' R for L (n x a) and R (n x b), every value a number: each
// cell summed from 0 in the order of the rows (the same bits on every
// vector width).
void ColumnCrossProducts(int n, int a, int b, double** L, double** R, double** out);
// The cells (j, k >= j) of M' M (w x w) for M (n x w), summed as above; the
// lower triangle is not written.
void UpperColumnGram(int n, int w, double** M, double** out);
