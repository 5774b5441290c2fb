// Cross products between rows and between two vectors.
//
// Conventions: indices from 0; -999 is a missing value in the MV members,
// which leave out every position where either value is missing. Products of
// float values are formed in float and summed in double.
#pragma once

// Sum of x[k] y[k] over the positions where both are present; 0 when n < 1.
double CrossProduct2VecMV(int n, float* x, float* y);
double CrossProduct2VecMV(int n, double* x, double* y);
