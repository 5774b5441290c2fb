// Data adjustments before resemblances: the correlation adjustment, unit sums
// (relative values), Hellinger, division by the maximum, ranging between
// minimum and maximum, and chi-square deviations from the expectations of a
// contingency table.
//
// Conventions: indices from 0. Argument order (n, p, out, in) for the matrix
// members, except DeviationsExpectations(MV), which take (n, p, in, out);
// vector members take (n, in, out). in and out may be the same matrix (each
// row's or column's statistic is taken before it is written). Missing value
// -999: a number in the members without MV; left out of totals and extremes
// and written back as -999 by the MV members; CorrAdj skips it and leaves the
// output cell unwritten. Zero divisors become 1 where the member says so.
#pragma once

// Columns: (x - mean) / sqrt(sum (x - mean)^2) over present values (divisor 1
// when that sum is not > 0), rounded to float precision; missing cells of out
// are not written.
void CorrAdj(int n, int p, float** out, float** in);
void CorrAdj(int n, int p, double** out, double** in);

// x / total (total 0 -> 1). Totals in double, except the float row MV member
// and the double <- float row MV member (total and quotient in float) and the
// float vector member (total in float).
void UnitSumRowsAdj(int n, int p, float** out, float** in);
void UnitSumRowsAdj(int n, int p, double** out, double** in);
void UnitSumRowsAdjMV(int n, int p, float** out, float** in);
void UnitSumRowsAdjMV(int n, int p, double** out, float** in);
void UnitSumRowsAdjMV(int n, int p, double** out, double** in);
void UnitSumColsAdj(int n, int p, float** out, float** in);
void UnitSumColsAdj(int n, int p, double** out, double** in);
void UnitSumColsAdjMV(int n, int p, float** out, float** in);
void UnitSumColsAdjMV(int n, int p, double** out, double** in);
void UnitSumVectorAdjMV(int n, float* in, float* out);
void UnitSumVectorAdjMV(int n, double* in, double* out);

// sqrt(x / total over present values) (total 0 -> 1); a negative quotient
// gives NaN. Float rows: total, quotient and root in float; float columns:
// total and quotient in double, root in float.
void HellingerRowsAdjMV(int n, int p, float** out, float** in);
void HellingerRowsAdjMV(int n, int p, double** out, double** in);
void HellingerColsAdjMV(int n, int p, float** out, float** in);
void HellingerColsAdjMV(int n, int p, double** out, double** in);

// x / largest present value when that value is > 0, otherwise x / 1 (an
// all-zero or all-negative vector is left as it is).
void MaxAdjMV(int n, float* in, float* out);
void MaxAdjMV(int n, double* in, double* out);

// (x - min) / (max - min), range 0 -> 1. RangeRowsAdj starts the maximum at 0
// (a row of negatives has max 0). RangeRowsAdjMV divides x by the range
// without subtracting the minimum (keeps the origin).
void RangeRowsAdj(int n, int p, float** out, float** in);
void RangeRowsAdjMV(int n, int p, float** out, float** in);
void RangeRowsAdjMV(int n, int p, double** out, double** in);
void RangeColsAdj(int n, int p, float** out, float** in);
void RangeColsAdjMV(int n, int p, float** out, float** in);
void RangeColsAdjMV(int n, int p, double** out, double** in);

// Chi-square deviations (p_ij - p_i. p_.j) / sqrt(p_i. p_.j), totals in float,
// no guard against empty rows or columns.
void DeviationsExpectations(int n, int p, float** in, float** out);
// The same over present values; a cell that is missing or whose row or column
// total is not > 0 is copied unchanged.
void DeviationsExpectationsMV(int n, int p, float** in, float** out);
void DeviationsExpectationsMV(int n, int p, double** in, double** out);
