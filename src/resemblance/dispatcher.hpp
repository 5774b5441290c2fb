// The resemblance dispatcher: a square resemblance matrix between the rows (or
// the columns) of a data matrix by a measure chosen by its code, optionally
// squared or square-rooted, returned with both triangles filled; its older
// form; and the three-way form for triplets of variables.
//
// Codes (m compared objects of q values each):
//    1 cross products              12 simple matching
//    2 sum of absolute differences 13 Sokal-Michener a/(a+b+c+d)
//    3 Euclidean distance          14 Ochiai
//    4 mutual information          15 Sorensen
//    5 Gower similarity            16 mean square contingency
//    6 MDIS                        17 correlation between rows
//    7 mutual entropy (alpha)      18 chord distance
//    8 sqrt(1 - coherence^2)       19 Varnost-Chodorowski (tolerance k)
//    9 coherence coefficient       20 Bray-Curtis
//   10 chi-square                  21 smaller eigenvalue of the 2 x 2 cross
//   11 Jaccard                        products of centred, normalised rows
//                                  22 covariance (double data only)
// The nominal codes 6-10 compare rows as variables; with the table flag their
// tables go to "Tables.txt". Codes 1-21 in every ResemblanceLib member and
// 22 in the double member; ResemblanceLibOld has 1-20 (code 5 without the
// double-absence option); ResemblanceLibTriplets has 7 only.
//
// Conventions: X is n x p, indices from 0; -999 is missing for the measures
// that handle it. rese (m x m) is allocated by the caller: m = n, or m = p
// with orientation 2, which works on a transposed copy of X and copies it
// back (changes a measure makes in place, such as the midranks of ordinal
// Gower variables, reach X in both orientations). Post-processing 1 squares
// and 2 takes the square root of every upper-triangle cell with the
// diagonal. Then every member copies the upper triangle into the lower one.
// The diagonal is what the measure wrote (code 21 writes none). A code
// outside a member's list, and code 5 without type codes, compute nothing:
// rese keeps its contents, which the post-processing and the symmetrisation
// still treat. Every member returns 1.
// Precision of the arguments passed on: code 7 takes alpha as double in the
// double-data member and through float in the float-data members; codes 8
// and 9 take it as float; code 19 takes k through float.
// Work storage: codes 17, 18 and 21 need an m x q work copy; the double
// member's workspace form takes it from the caller (never written outside
// it), so that codes 2, 3 and 18 in orientation 1 allocate nothing.
// maxColsPrint continues long lines of the table file.
#pragma once

#include "base/printing.hpp"

int ResemblanceLib(int n, int p, double** X, double** rese, int orientation, int code, int postProcessing,
                   int* types, double alpha, double k, int gowerOpt, bool tables, int maxColsPrint = kNoWrap);
int ResemblanceLib(int n, int p, float** X, double** rese, int orientation, int code, int postProcessing,
                   int* types, double alpha, double k, int gowerOpt, bool tables, int maxColsPrint = kNoWrap);
int ResemblanceLib(int n, int p, float** X, float** rese, int orientation, int code, int postProcessing, int* types,
                   double alpha, double k, int gowerOpt, bool tables, int maxColsPrint = kNoWrap);
// Workspace form: work holds at least m x q cells (null: allocated per call).
int ResemblanceLib(int n, int p, double** X, double** rese, int orientation, int code, int postProcessing,
                   int* types, double alpha, double k, int gowerOpt, bool tables, double** work,
                   int maxColsPrint = kNoWrap);

// Without post-processing.
int ResemblanceLib(int n, int p, double** X, double** rese, int orientation, int code, int* types, double alpha,
                   double k, int gowerOpt, bool tables);
int ResemblanceLib(int n, int p, float** X, double** rese, int orientation, int code, int* types, double alpha,
                   double k, int gowerOpt, bool tables);
int ResemblanceLib(int n, int p, float** X, float** rese, int orientation, int code, int* types, double alpha,
                   double k, int gowerOpt, bool tables);

// Codes 1-20, no post-processing; the tables are written when printOpt is 1.
int ResemblanceLibOld(int n, int p, float** X, float** rese, int orientation, int code, int* types, double alpha,
                      double k, int printOpt, int maxColsPrint = kNoWrap);

// Code 7: the three-way mutual entropy of order alpha (through float) of every
// triplet i <= j <= k, tables to "Tables3D.txt" with the flag; then each
// value with three distinct indices is copied to its five permutations
// (cells with repeated indices stay as the measure wrote them). types is not
// read. The cube is m x m x m.
int ResemblanceLibTriplets(int n, int p, float** X, float*** cube, int orientation, int code, int* types,
                           double alpha, bool tables, int maxColsPrint = kNoWrap);
int ResemblanceLibTriplets(int n, int p, double** X, double*** cube, int orientation, int code, int* types,
                           double alpha, bool tables, int maxColsPrint = kNoWrap);
