// Declarations of the resemblance-library routines that the regression and
// the simulated-data generators call, as the resemblance library publishes
// them (centring and normalising, cross products, component scores).
//
// Cross products and component scores are defined for now in
// pending_resemblance2.cpp, until the matrix-comparison and ordination units
// of the resemblance library provide them; then this header gives way to
// includes of the resemblance headers.
//
// Conventions as in the resemblance library: 0-based row-pointer matrices,
// n rows then p columns, in and out may be the same matrix; -999 is skipped
// and written back by the MV members and is an ordinary number elsewhere.
#pragma once

#include "resemblance/centring.hpp"

// Cross products between the rows of x (n x p): c[i][j] for j >= i only.
void CrossProduct(int n, int p, float** x, float** c);       // float sums
void CrossProductMV(int n, int p, double** x, double** c);   // pairs with -999 skipped

// Component scores of the p objects of X on the principal axes of the n x n
// symmetric matrix R (method 2); returns the number of axes written. With
// orientation 2, X is stored p objects by n variables.
int OrdinationLib_Scores(int n, int p, double** X, double** R, double** scores, int method, int code,
                         int orientation);
