// Vector and matrix reductions: row, column and grand totals (plain and
// skipping missing values), extremes of a vector and the position of the
// first extreme, and the distinct group labels of a set of objects.
//
// Conventions
// - Row-pointer matrices [row][column], 0-based; sizes are int; the output
//   vectors belong to the caller.
// - Missing value: -999 in the element type (base/missing.hpp). The MV
//   totals leave missing cells out; everywhere else -999 is a number. NaN is
//   present: it propagates through totals and never wins an extreme.
// - Totals add in index order in the output's element type (a float matrix
//   with a double output is widened cell by cell). RowTotals* write nothing
//   when n < 1, ColTotals* nothing when p < 1.
// - Extremes start from a fixed value (the value returned for n < 1) and an
//   element replaces it only when strictly greater (smaller): ties keep the
//   first position, NaN never wins, -inf never beats the lowest finite start.
// - Group labels may be any int; the distinct labels come back in ascending
//   order. Only the group counts allocate (a work array per call).
#pragma once

void RowTotals(int n, int p, float** A, float* t);
void RowTotals(int n, int p, float** A, double* t);
void RowTotals(int n, int p, double** A, double* t);
void RowTotalsMV(int n, int p, float** A, float* t);
void RowTotalsMV(int n, int p, float** A, double* t);
void RowTotalsMV(int n, int p, double** A, double* t);
void ColTotals(int n, int p, float** A, float* t);
void ColTotals(int n, int p, float** A, double* t);
void ColTotals(int n, int p, double** A, double* t);
void ColTotalsMV(int n, int p, float** A, float* t);
void ColTotalsMV(int n, int p, float** A, double* t);
void ColTotalsMV(int n, int p, double** A, double* t);
float MatrixTotal(int n, int p, float** A);     // 0 when n < 1
double MatrixTotal(int n, int p, double** A);
float MatrixTotalMV(int n, int p, float** A);   // 0 when n < 1
double MatrixTotalMV(int n, int p, double** A);

// Largest / smallest element; for n < 1 the start value:
// maxVector(int) -2147483647, maxVectorInt INT_MIN, minVectorInt INT_MAX,
// float and double the lowest (largest) finite value.
int maxVector(int n, int* x);
float maxVector(int n, float* x);
double maxVector(int n, double* x);
float minVector(int n, float* x);
double minVector(int n, double* x);
int maxVectorInt(int n, int* x);
int minVectorInt(int n, int* x);
// Position (from 0) of the first largest / smallest element; 0 when none
// passes the start value or n < 1.
int MaxVectorWhich(int n, float* x);
int MaxVectorWhich(int n, double* x);
int MinVectorWhich(int n, float* x);
int MinVectorWhich(int n, double* x);

// *nFound = number of distinct values among labels[0..n-1]; list (room for n
// entries) receives them ascending in its first *nFound entries, the rest of
// list is left as it was. n < 1 gives 0.
void CountGroups(int n, const int* labels, int* nFound, int* list);
// As CountGroups; list may be null, and then only the count is produced.
void CountGroupsNew(int n, const int* labels, int* nFound, int* list);
// The number of distinct values among labels[0..n-1] (0 for n < 1): the one
// count of distinct labels (groups, types, taxa).
int DistinctLabelCount(int n, const int* labels);
// As CountGroupsNew over the objects i with sel[i] == 1 only.
void CountGroupsSelect(int n, const int* labels, const int* sel, int* nFound, int* list);
