// Centring, normalisation to unit length and z-standardisation of the rows or
// columns of row-pointer matrices (and of single vectors).
//
// Conventions: indices from 0; arguments (n, p, in, out) except UnitLengthAdj,
// which takes (n, p, out, in); vector forms (n, in, out). in and out may be the
// same matrix: every statistic of a row or column is read before that row or
// column is written. Missing value -999: a number in the members without MV;
// the MV members leave it out of means and sums of squares and write -999 into
// out; the given-parameter z-forms leave such output cells unwritten. Means
// and sums of squares accumulate in double; float members form squares in
// float and differences and quotients in double. CenterCols/CenterColsMV
// (float -> double) and UnitLengthAdj(double) round each result to float
// precision. A sum of squares that is not > 0 gives the divisor 1.
#pragma once

// Rows/columns minus their mean (over all values, or the present ones in MV).
void CenterRows(int n, int p, float** in, float** out);
void CenterRows(int n, int p, double** in, double** out);
void CenterRowsMV(int n, int p, float** in, float** out);
void CenterRowsMV(int n, int p, double** in, double** out);
// MV centring divided by sqrt(m - 1): cross products become covariances.
void CenterRowsCovMV(int n, int p, float** in, float** out);
void CenterRowsCovMV(int n, int p, double** in, double** out);
void CenterCols(int n, int p, float** in, float** out);
void CenterCols(int n, int p, double** in, double** out);
void CenterCols(int n, int p, float** in, double** out);
void CenterColsMV(int n, int p, float** in, float** out);
void CenterColsMV(int n, int p, double** in, double** out);
void CenterColsMV(int n, int p, float** in, double** out);
void CenterColsCovMV(int n, int p, float** in, float** out);
void CenterColsCovMV(int n, int p, double** in, double** out);
void CenterVector(int n, float* in, float* out);
void CenterVector(int n, double* in, double* out);

// Rows/columns divided by their Euclidean norm (1 when the sum of squares is
// not > 0, so a zero row stays zero).
void NormalizeRows(int n, int p, float** in, float** out);
void NormalizeRows(int n, int p, double** in, double** out);
void NormalizeRowsMV(int n, int p, float** in, float** out);
void NormalizeRowsMV(int n, int p, double** in, double** out);
void NormalizeCols(int n, int p, float** in, float** out);
void NormalizeCols(int n, int p, double** in, double** out);
void NormalizeColsMV(int n, int p, float** in, float** out);
void NormalizeColsMV(int n, int p, double** in, double** out);
void NormalizeVector(int n, float* in, float* out);
void NormalizeVector(int n, double* in, double* out);
// Rows to unit length; note the (n, p, out, in) order.
void UnitLengthAdj(int n, int p, float** out, float** in);
void UnitLengthAdj(int n, int p, double** out, double** in);

// MV centring, then division by the population standard deviation
// sqrt(s / p) (rows) or sqrt(s / n) (columns), s the sum of squared centred
// present values; the divisor counts every cell, missing ones included.
// sd = 1 when s is not > 0.
void ZStandardizationRowsMV(int n, int p, float** in, float** out);
void ZStandardizationRowsMV(int n, int p, double** in, double** out);
void ZStandardizationColsMV(int n, int p, float** in, float** out);
void ZStandardizationColsMV(int n, int p, double** in, double** out);
// Given means and standard deviations per row (column), in the element type;
// cells whose input is -999 are not written; no divisor is guarded.
void ZStandardizationRowsMV(int n, int p, float* mean, float* sd, float** in, float** out);
void ZStandardizationRowsMV(int n, int p, double* mean, double* sd, double** in, double** out);
void ZStandardizationColsMV(int n, int p, float* mean, float* sd, float** in, float** out);
void ZStandardizationColsMV(int n, int p, double* mean, double* sd, double** in, double** out);
