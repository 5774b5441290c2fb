// Sums of squares of sets of objects computed directly from the
// dissimilarities between them: total, one group, between the groups of a
// partition, contrasts between groups, all pairs of groups, an analysis of
// variance by cells for crossed factors with their two-factor interactions and
// the counting step of its permutation test; also the residuals of a data
// matrix after factor level means are removed, and the mirroring of a float
// matrix's upper half.
//
// Conventions
// - The sum of squares of a set S is Q(S) = (1 / |S|) x the sum of delta(i, j)
//   over the pairs i < j of S; an empty set gives 0 and divides nothing.
//   delta is the cell [i][j] (i < j, upper half only) when `alreadySquared` is
//   set, else its square.
// - Masks: an int mask takes an object when its value is exactly 1; a bool
//   mask when it is true. Selection vectors are int masks.
// - Group labels: any int, equal labels form a group. Group numbers: 1..g,
//   used as indices of per-group coefficient arrays (numbers below 1 are
//   refused with std::invalid_argument; the arrays must cover the largest).
//   Factors with contrasts must carry labels 1..(their number of levels).
// - Precision (SumOfSquaresPrecision below): a float matrix with an int mask
//   (and SumSqDissim, the float label and contrast forms) accumulates in
//   float; a float matrix with a bool mask (and TotalSqDissim, the
//   GroupSqDissimZQ forms) forms each term in float and adds it in double;
//   double matrices work in double.
// - -999 is an ordinary number here.
// - A negative or not-a-number interaction of Manova is kept as it is: NaN
//   marks an interaction that cannot be computed and never counts in
//   ManovaTest.
#pragma once

#include "numeric/matrix_algebra.hpp"

#include <type_traits>

// The accumulator of a sum of squares over a T matrix and a Mask membership.
template <class T, class Mask>
struct SumOfSquaresPrecision {
  using Acc = std::conditional_t<std::is_same_v<T, float> && std::is_same_v<Mask, int>, float, double>;
};

// Q of all n objects: float accumulated in float, double in double.
float SumSqDissim(int n, float** d, bool alreadySquared);
double SumSqDissim(int n, double** d, bool alreadySquared);
// Q of all n objects of a float matrix, terms added in double.
double TotalSqDissim(int n, float** d, bool alreadySquared);

// Q of the masked set.
float WithinGrSqDissim(int n, float** d, const int* mask, bool alreadySquared);
double WithinGrSqDissim(int n, double** d, const int* mask, bool alreadySquared);
double WithinGrSqDissim(int n, float** d, const bool* mask, bool alreadySquared);
double WithinGrSqDissim(int n, double** d, const bool* mask, bool alreadySquared);

// Between-group sum of squares of the selected objects (select[i] == 1):
// *Qt = Q(selected), Qb = Qt minus Q of every group of equal labels, groups
// taken in order of their first object. Returns Qb, also stored in *Qb.
float BetweenGrSqDissim(int n, float** d, const int* labels, float* Qb, float* Qt, const int* select,
                        bool alreadySquared);
double BetweenGrSqDissim(int n, double** d, const int* labels, double* Qb, double* Qt, const int* select,
                         bool alreadySquared);

// Contrast: with A = Q(objects whose group coefficient is not 0), B = Q(positive),
// C = Q(negative), returns (A - B) - C. Coefficient of object i:
// coefficients[groupNumbers[i] - 1]; only the signs are used.
float GrContrastSqDissim(int n, float** d, const int* groupNumbers, const int* coefficients, bool alreadySquared);
double GrContrastSqDissim(int n, double** d, const int* groupNumbers, const int* coefficients,
                          bool alreadySquared);

// Contrast: returns A - (B + C) and stores B + C in *within. Mask forms take
// A, B and C from masks[0] (all groups of the contrast), [1] and [2] (sides).
float GrContrastSS(int n, float** d, const int* groupNumbers, const int* coefficients, bool alreadySquared,
                   float* within);
double GrContrastSS(int n, double** d, const int* groupNumbers, const int* coefficients, bool alreadySquared,
                    double* within);
double GrContrastSS(int n, double** d, const int* groupNumbers, const float* coefficients, bool alreadySquared,
                    double* within);
double GrContrastSS(int n, double** d, int** masks, bool alreadySquared, double* within);
double GrContrastSS(int n, float** d, int** masks, bool alreadySquared, double* within);
double GrContrastSS(int n, double** d, bool** masks, bool alreadySquared, double* within);
double GrContrastSS(int n, float** d, bool** masks, bool alreadySquared, double* within);

// out[k-1][l-1], k < l: the between-group sum of squares of groups k and l;
// out[k-1][k-1]: Q(group k). Cells below the diagonal are untouched.
void BetweenGrSSPairwise(int n, float** d, float** out, const int* groupNumbers, int g, bool alreadySquared);
void BetweenGrSSPairwise(int n, double** d, double** out, const int* groupNumbers, int g, bool alreadySquared);

// Qt and Qb of a partition given by labels (object i is in group k when
// labels[i] == groupLabels[k]) and, when doContrasts is 1 and nContrasts >= 1,
// one row per contrast c of coefficients[c][0..g-1]: out[c][0] = (A - B) - C.
// The cells are always squared.
void GroupSqDissimZQ(int n, float** d, int g, const int* labels, const int* groupLabels, double* Qb, double* Qt,
                     int nContrasts, float** coefficients, double** out, int doContrasts);
void GroupSqDissimZQ(int n, double** d, int g, const int* labels, const int* groupLabels, double* Qb, double* Qt,
                     int nContrasts, float** coefficients, double** out, int doContrasts);
// As GroupSqDissimZQ with out[c][2] = B + C and out[c][0] = A - (B + C);
// out[c][1] is not touched.
void GroupSqDissimZQ2(int n, float** d, int g, const int* labels, const int* groupLabels, double* Qb, double* Qt,
                      int nContrasts, float** coefficients, double** out, int doContrasts);
void GroupSqDissimZQ2(int n, double** d, int g, const int* labels, const int* groupLabels, double* Qb, double* Qt,
                      int nContrasts, float** coefficients, double** out, int doContrasts);
// As GroupSqDissimZQ2 with one mask per group and three masks per contrast.
void GroupSqDissimZQ3(int n, double** d, bool alreadySquared, int g, bool** groupMasks, bool*** contrastMasks,
                      double* Qb, double* Qt, int nContrasts, double** out, bool doContrasts);
void GroupSqDissimZQ3(int n, float** d, bool alreadySquared, int g, bool** groupMasks, bool*** contrastMasks,
                      double* Qb, double* Qt, int nContrasts, double** out, bool doContrasts);
void GroupSqDissimZQ3(int n, double** d, bool alreadySquared, int g, int** groupMasks, int*** contrastMasks,
                      double* Qb, double* Qt, int nContrasts, double** out, bool doContrasts);
void GroupSqDissimZQ3(int n, float** d, bool alreadySquared, int g, int** groupMasks, int*** contrastMasks,
                      double* Qb, double* Qt, int nContrasts, double** out, bool doContrasts);

// Analysis of variance by cells of nf crossed factors (factors[k][i] = label
// of object i in factor k). data holds squared dissimilarities (isDissim) or
// scalar products. Q[k][k] = between-level sum of squares of factor k (over
// the selected objects); Q[k][l] (k < l) = interaction of k and l (0 for the
// first factor's pairs when every object is a cell of its own); Qcells,
// Qw = Qt - Qcells, Qt; contrastQ[k][c] for the contrasts[k][c] coefficients
// (indexed by level - 1; all objects, whatever the selection; nContrasts may
// be null). Cells and levels are counted over all objects.
void Manova(int n, float** data, int nf, int** factors, const int* select, float* Qcells, float** Q, float* Qw,
            float* Qt, const int* nContrasts, int*** contrasts, float** contrastQ, bool isDissim,
            bool* oneCellPerObject, bool* missingCombinations);
void Manova(int n, double** data, int nf, int** factors, const int* select, double* Qcells, double** Q,
            double* Qw, double* Qt, const int* nContrasts, int*** contrasts, double** contrastQ, bool isDissim,
            bool* oneCellPerObject, bool* missingCombinations);

// Runs Manova and adds 1 to every counter whose statistic is at least its
// observed value (not-a-number never counts; the first factor's interactions
// are skipped when every object is a cell of its own).
void ManovaTest(int n, float** data, int nf, int** factors, const int* select, float* obsQcells, float* Qcells,
                float* countQcells, float** obsQ, float** Q, float** countQ, float* Qw, float* Qt,
                const int* nContrasts, int*** contrasts, float** obsContrastQ, float** contrastQ,
                float** countContrastQ, bool isDissim, bool* oneCellPerObject, bool* missingCombinations);
void ManovaTest(int n, double** data, int nf, int** factors, const int* select, double* obsQcells, double* Qcells,
                double* countQcells, double** obsQ, double** Q, double** countQ, double* Qw, double* Qt,
                const int* nContrasts, int*** contrasts, double** obsContrastQ, double** contrastQ,
                double** countContrastQ, bool isDissim, bool* oneCellPerObject, bool* missingCombinations);

// *count += 1 when *value >= *reference.
void CompareLambda(float* value, float* reference, float* count);
void CompareLambda(double* value, double* reference, double* count);

// residuals = data minus the level means of the factors which[0..order-1]
// (factor numbers from 1): order 1 x - m(a); 2 x - m(a) - m(b) + grand mean;
// 3 x - m(a) - m(b) - m(c) + grand mean. Levels of factor k: levels[k][0 ..
// nLevels[k] - 1]. An object whose label is not among the levels keeps its
// residual row; any other order writes nothing.
void Residuals(int n, int p, int nf, int** factors, const int* nLevels, int** levels, float** data,
               float** residuals, int order, const int* which);
void Residuals(int n, int p, int nf, int** factors, const int* nLevels, int** levels, double** data,
               double** residuals, int order, const int* which);

