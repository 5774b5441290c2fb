// Information divergence between the rows of a matrix of non-negative
// quantities, the part of it not explained by the row totals (the mutual
// information), and half the sum of absolute (or squared) differences of the
// relative values of two vectors.
//
// Conventions: x is n rows by p columns, indices from 0; d[i][j] is written for
// j >= i (diagonal 0), the lower triangle never; the lagged member writes only
// d[i][i + lag] (nothing for a negative lag or lag >= n). Natural logarithms.
// A cell term x ln(2x / (x + y)) is taken only when its own value x is > 0
// (0 ln 0 counts as 0). MV members leave out every column in which either
// row holds -999. The two sums of a pair are kept in float by IDivergence
// float/float and by IDivergenceMV float/float and double/double (each term
// formed in double), in double by the float/double members and the lagged one.
#pragma once

// I(i, j) = sum_k [x_ik > 0] x_ik ln(2 x_ik / (x_ik + x_jk))
//         + sum_k [x_jk > 0] x_jk ln(2 x_jk / (x_ik + x_jk)).
void IDivergence(int n, int p, float** x, float** d);
void IDivergence(int n, int p, float** x, double** d);
void IDivergenceMV(int n, int p, float** x, float** d);
void IDivergenceMV(int n, int p, float** x, double** d);
void IDivergenceMV(int n, int p, double** x, double** d);
void IDivergenceNeighbours(int n, int p, float** x, double** d, int lag);

// Mutual information: d = I (as IDivergence / IDivergenceMV), then the
// divergence of the row totals is subtracted (SubtractTotalsDivergence below;
// totals over present cells for MV). The totals are float in both plain
// members and in MV float/float, double in the other MV members.
void MutualInformation(int n, int p, float** x, float** d);
void MutualInformation(int n, int p, float** x, double** d);
void MutualInformationMV(int n, int p, float** x, float** d);
void MutualInformationMV(int n, int p, float** x, double** d);
void MutualInformationMV(int n, int p, double** x, double** d);

// The totals step of the mutual information: for every j >= i,
// d[i][j] -= t_i ln(2 t_i / (t_i + t_j)) + t_j ln(2 t_j / (t_i + t_j)), each
// term taken only when its total is > 0 (a zero total contributes 0). Applied
// to d = IDivergence(MV) and t = the row totals (over present cells for MV)
// it gives MutualInformation(MV): float totals for the float/float and
// float/double plain members and for the float/float MV member, double totals
// for the other MV members.
void SubtractTotalsDivergence(int n, float* t, float** d);
void SubtractTotalsDivergence(int n, float* t, double** d);
void SubtractTotalsDivergence(int n, double* t, double** d);

// 0.5 sum_k f(a_k / A - b_k / B), A and B the sums of a and b, f the absolute
// value (squared false) or the square; 0 when n < 1, A <= 0 or B <= 0. -999 is
// a number.
double SumAbsDeviations(int n, double* a, double* b, bool squared);
