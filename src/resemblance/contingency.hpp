// Contingency tables of nominal variables (one-way, two-way, three-way), their
// text layout, and the pairwise and triplet measures computed from them:
// minimum discrimination information, mutual entropy, coherence coefficient,
// chi-square, three-way mutual entropy.
//
// Conventions: nominal data x hold one row per variable (n variables) and one
// column per observation (p observations), indices from 0. The state of a
// value is the value truncated toward zero; a value counts in its state only
// when it equals it exactly. A value that is NaN, infinite or outside int is
// no state, and neither is -999 in the MV members (the members without MV
// take -999 as a code). States are listed in order of first appearance.
// Two-way tables have the states of the first vector as rows, of the second
// as columns; three-way tables are [layer][row][column] over the first,
// second and third vectors. nStates receives the numbers of states (two or
// three entries). The caller's table must have room for every state of its
// vectors (at most one per observation); the pairwise and triplet members
// size theirs from the longest state list over the variables and allocate it
// once per call.
// Pairwise results d[i][j] for i <= j (the diagonal included), lower triangle
// untouched; triplet results c[i][j][k] for i <= j <= k.
// With the table flag equal to 1 every table is written to "Tables.txt"
// ("Tables3D.txt" for triplets) in the current folder, rewritten at each
// call; when that file cannot be opened (fopenck reports it), the values are
// computed without the tables. A stream given to the table members is never
// closed. Tables print counts with 6 significant digits in a common width,
// lines continued past maxColsPrint characters.
// Chi-square: cells with an expected count of 0 (an empty row or column, a
// state met only opposite missing values) are left out, as are -999 cells of
// a given table.
#pragma once

#include <cstdio>

#include "base/printing.hpp"

// One-way table: the states of x into states, their counts into counts, their
// number into nStates. -999 is a state.
void ContingencyVector(int n, float* x, float* counts, int* nStates, int* states);
void ContingencyVector(int n, double* x, double* counts, int* nStates, int* states);

// Two-way table of a (rows) against b (columns) over n observations, written
// to stream when it is not null.
void Contingency(int n, float* a, float* b, float** T, int* nStates, std::FILE* stream,
                 int maxColsPrint = kNoWrap);
void ContingencyMV(int n, float* a, float* b, float** T, int* nStates, std::FILE* stream,
                   int maxColsPrint = kNoWrap);
void ContingencyMV(int n, double* a, double* b, double** T, int* nStates, std::FILE* stream,
                   int maxColsPrint = kNoWrap);
void ContingencyMV(int n, int* a, int* b, float** T, int* nStates, std::FILE* stream, int maxColsPrint = kNoWrap);
// Three-way table [a][b][c].
void Contingency3D_MV(int n, float* a, float* b, float* c, float*** T, int* nStates, std::FILE* stream,
                      int maxColsPrint = kNoWrap);
void Contingency3D_MV(int n, double* a, double* b, double* c, double*** T, int* nStates, std::FILE* stream,
                      int maxColsPrint = kNoWrap);

// 2 N H1: N the table total, H1 the mutual entropy of order 1.
void MDIS(int n, int p, float** x, float** d, char tables, int maxColsPrint = kNoWrap);
void MDIS(int n, int p, float** x, double** d, char tables, int maxColsPrint = kNoWrap);
void MDISMV(int n, int p, float** x, float** d, char tables, int maxColsPrint = kNoWrap);
void MDISMV(int n, int p, float** x, double** d, char tables, int maxColsPrint = kNoWrap);
void MDISMV(int n, int p, double** x, double** d, char tables, int maxColsPrint = kNoWrap);

// Mutual entropy of order alpha (the double-alpha members pass it on in float;
// the double-data member rounds it to float and back).
void MutualEntropyPairwise(int n, int p, float** x, float** d, float alpha, char tables, int maxColsPrint = kNoWrap);
void MutualEntropyPairwise(int n, int p, float** x, double** d, double alpha, char tables,
                           int maxColsPrint = kNoWrap);
void MutualEntropyPairwiseMV(int n, int p, float** x, float** d, float alpha, char tables,
                             int maxColsPrint = kNoWrap);
void MutualEntropyPairwiseMV(int n, int p, float** x, double** d, double alpha, char tables,
                             int maxColsPrint = kNoWrap);
void MutualEntropyPairwiseMV(int n, int p, double** x, double** d, double alpha, char tables,
                             int maxColsPrint = kNoWrap);

// Coherence coefficient of order alpha.
void CoheCoefPairwise(int n, int p, float** x, float** d, float alpha, char tables, int maxColsPrint = kNoWrap);
void CoheCoefPairwise(int n, int p, float** x, double** d, double alpha, char tables, int maxColsPrint = kNoWrap);
void CoheCoefPairwiseMV(int n, int p, float** x, float** d, float alpha, char tables, int maxColsPrint = kNoWrap);
void CoheCoefPairwiseMV(int n, int p, float** x, double** d, float alpha, char tables, int maxColsPrint = kNoWrap);
void CoheCoefPairwiseMV(int n, int p, double** x, double** d, float alpha, char tables, int maxColsPrint = kNoWrap);

// Chi-square sum (O - E)^2 / E, E = row total x column total / N; each term
// in double, the running sum in the result's type.
void QuiSquare(int n, int p, float** x, float** d, char tables, int maxColsPrint = kNoWrap);
void QuiSquare(int n, int p, float** x, double** d, char tables, int maxColsPrint = kNoWrap);
void QuiSquareMV(int n, int p, float** x, float** d, char tables, int maxColsPrint = kNoWrap);
void QuiSquareMV(int n, int p, float** x, double** d, char tables, int maxColsPrint = kNoWrap);
void QuiSquareMV(int n, int p, double** x, double** d, char tables, int maxColsPrint = kNoWrap);
// The chi-square of a given r x c table; 0 when r < 1.
double QuiSquareFromContingencyMV(int r, int c, double** T);

// c[i][j][k] = the three-way mutual entropy of order alpha of variables i, j
// and k. The header of each table in "Tables3D.txt" names i and j only.
void MutualEntropyTripletsMV(int n, int p, float** x, float*** c, float alpha, char tables,
                             int maxColsPrint = kNoWrap);
void MutualEntropyTripletsMV(int n, int p, double** x, double*** c, float alpha, char tables,
                             int maxColsPrint = kNoWrap);
