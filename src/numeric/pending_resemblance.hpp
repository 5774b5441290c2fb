// Declarations of the resemblance-library routines that the regression and
// the simulated-data generators call, as the resemblance library publishes
// them (centring and normalising, cross products, component scores).
//
// Temporary until the resemblance library lands: the definitions live in
// pending_resemblance.cpp (centring, normalising) and pending_resemblance2.cpp
// (cross products, component scores); once src/resemblance/ provides these
// routines, delete both .cpp files and include the resemblance headers in
// place of this one. The declarations are identical to the library's, so
// both may stand side by side.
//
// Conventions as in the resemblance library: 0-based row-pointer matrices,
// n rows then p columns, in and out may be the same matrix; -999 is skipped
// and written back by the MV members and is an ordinary number elsewhere.
#pragma once

// Centring and normalising (means and sums of squares accumulated in double).
void CenterRows(int n, int p, float** in, float** out);
void CenterRows(int n, int p, double** in, double** out);
void NormalizeRows(int n, int p, float** in, float** out);
void NormalizeRows(int n, int p, double** in, double** out);
void CenterRowsMV(int n, int p, double** in, double** out);
void CenterRowsCovMV(int n, int p, double** in, double** out);
void NormalizeRowsMV(int n, int p, double** in, double** out);
void CenterColsMV(int n, int p, double** in, double** out);
// Each result rounded to float precision before it is stored.
void CenterColsMV(int n, int p, float** in, double** out);

// Cross products between the rows of x (n x p): c[i][j] for j >= i only.
void CrossProduct(int n, int p, float** x, float** c);       // float sums
void CrossProductMV(int n, int p, double** x, double** c);   // pairs with -999 skipped

// Component scores of the p objects of X on the principal axes of the n x n
// symmetric matrix R (method 2); returns the number of axes written. With
// orientation 2, X is stored p objects by n variables.
int OrdinationLib_Scores(int n, int p, double** X, double** R, double** scores, int method, int code,
                         int orientation);
