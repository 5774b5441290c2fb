// Communalities of variables (squared multiple correlations), the expansion
// of multistate variables into one 0/1 column per state, and the equality of
// two vectors.
//
// Conventions: indices from 0. Communality takes the variables as the n rows
// of A and their observations as the p columns; -999 is a missing
// observation (left out of the centring and cross products) and, in h, marks
// a variable that was dropped. Binarize takes objects in rows and variables
// in columns; a multistate variable holds state numbers (any whole numbers,
// 0 and negative ones included, a value truncated toward zero); -999, NaN or
// a value that does not fit an int is a missing state.
#pragma once

// The variables are ordered by their number of observations > 0 (most
// first; ties as the library's index sort leaves them), centred for
// covariance, and the k x k covariance matrix of the first k is inverted for
// k = n, n - 1, ...: the first k whose matrix and inverse are finite is kept
// (nUsed = k). h of a kept variable = 1 - 1 / (C_ii Cinv_ii); -999 for the
// others. A variable with fewer than two present observations has no
// covariance and is dropped with the variables after it. Returns true.
bool Communality(int n, int p, float** A, float* h, int* nUsed);
bool Communality(int n, int p, double** A, double* h, int* nUsed);

// Y receives, variable after variable, an ordinary variable's column as it is
// and, for a multistate one (multistate[j]), one column per distinct state in
// increasing order (listed in states[j], which needs room for n entries;
// nStates[j] = their count; 1 for an ordinary variable): 1 where the object's
// state is that state, 0 elsewhere, -999 in every state column of an object
// whose state is missing. nCols = the number of columns written (Y must be
// wide enough). Returns true.
bool Binarize(int n, int p, bool* multistate, float** X, float** Y, int* nCols, int** states, int* nStates);
bool Binarize(int n, int p, bool* multistate, double** X, double** Y, int* nCols, int** states, int* nStates);

// true when a[i] == b[i] for every i < n (also when n < 1); the same test
// as CompareVector.
bool CompareTwoVectors(int n, float* a, float* b);
