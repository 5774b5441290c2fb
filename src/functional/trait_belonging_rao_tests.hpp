// Permutation tests that permute B, U and S by one list per iteration and
// test the community-weighted traits T = W B, the fuzzy-weighted composition
// X = W U and the Rao entropies R of the communities against the ecological
// variables together: by matrix correlations between resemblance matrices of
// communities, or by the Procrustes statistic or the RV coefficient of the
// community matrices themselves. No menu reaches them; they take all their
// data as arguments and read no session state.
//
// Conventions: those of functional/single_statistic_tests.hpp (letters,
// lists, tails, counting, the trace at 6 significant digits, "NA" for NaN).
// - The OTUs move only among OTUs with the same missing selected traits of B.
//   The Procrustes test of X, which reads no trait, moves them among all or,
//   given otuGroups (its form on a pool; null: none), within their group:
//   nOTU labels from 0, as GroupOtusByMissingTraits
//   (functional/missing_pattern_groups.hpp) numbers the OTUs of the same
//   missing traits nested in the user's groups (its RestrictingLabels), the
//   plain and occurrence-weighted lists alike; an OTU alone in its group
//   stays in place, and one group draws as no labels. OTUs identical in
//   B, U and S (or the one matrix a Procrustes test moves) count once among
//   the plain lists' arrangements. A label outside
//   0..nOTU-1: the test cannot run.
// - S nOTU x nOTU similarities in [0, 1] (d = sqrt(1 - s)); the first Rao
//   entropy mirrors its upper triangle into the lower one, in place. The
//   permuted entropies come from the prepared S (PermutedRao): the permuted
//   matrix is formed only for the trace.
// - Prob_ro_Traits correlates R as equivalent numbers 1 / (1 - Q); a Q of 1
//   or more has none (NaN). Prob_Procrustes_Traits fits Q itself, and sets
//   selection[nTraits] to 1 (the array holds nTraits + 1 entries).
// - Procrustes and RV against the fixed E go through ConfigurationFixedSide
//   (double); between two permuted matrices the float members are used.
// - T: the community-mean rule of the r(TE) tests (single_statistic_tests.hpp):
//   a -999 in B leaves the OTU out of the cell's mean; traitTypes (null:
//   none nominal) leaves the nominal traits out of T. With no selected trait
//   left, the statistics of T (r(TE), r(XE.T), r(XE.TR) and their Procrustes
//   forms) are NaN and the others are tested; Prob_ProcrustesTE returns NaN
//   and draws nothing.
// - Not computable (every probability NaN, nothing drawn, false): what
//   refuses the tests of single_statistic_tests.hpp, and a correlation
//   choice outside 1-3. One statistic (its P NaN, the others tested): an
//   observed value that is NaN or infinite (a Procrustes or RV without
//   spread, R from Q >= 1), or a tested resemblance matrix without variance
//   (3 communities or more). A control without variance (or spread) leaves
//   the lower-order correlation: with two communities r(RE), r(XR) and r(TR)
//   are 0 and r(XE.TR) = r(XE.T).
#pragma once

#include <cstdio>

class WorkerPool;

// Out-parameters in order: P of r(XE), r(TE), r(XE.T), r(RE), r(XE.TR).
bool Prob_ro_Traits(int nIter, int nTraits, int* selection, int nOTU, int nTypes, int nComm, float** B, float** S,
                    double** U, double** W, double** DE, double* pXE, double* pTE, double* pXET, double* pRE,
                    double* pXETR, int rese, bool trace, std::FILE* f, bool weighted, const int* traitTypes = nullptr);
// choice 1 Mantel (DE), 2 Procrustes, 3 RV (E, nEnv columns). R in float.
bool Prob_ro_Traits(int nIter, int nTraits, int* selection, int nOTU, int nTypes, int nEnv, int nComm, float** B,
                    float** S, double** U, double** W, float** E, double** DE, double* pXE, double* pTE,
                    double* pXET, double* pRE, double* pXETR, int rese, bool trace, std::FILE* f, bool weighted,
                    int choice, const int* traitTypes = nullptr);
// Both with the permutations evaluated by the workers of `pool` (the forms
// above use the process's pool): the same results and trace for any number
// of them.
bool Prob_ro_Traits(int nIter, int nTraits, int* selection, int nOTU, int nTypes, int nComm, float** B, float** S,
                    double** U, double** W, double** DE, double* pXE, double* pTE, double* pXET, double* pRE,
                    double* pXETR, int rese, bool trace, std::FILE* f, bool weighted, WorkerPool& pool,
                    const int* traitTypes = nullptr);
bool Prob_ro_Traits(int nIter, int nTraits, int* selection, int nOTU, int nTypes, int nEnv, int nComm, float** B,
                    float** S, double** U, double** W, float** E, double** DE, double* pXE, double* pTE,
                    double* pXET, double* pRE, double* pXETR, int rese, bool trace, std::FILE* f, bool weighted,
                    int choice, WorkerPool& pool, const int* traitTypes = nullptr);

// Procrustes of T (normalised columns, selected traits) against E.
double Prob_ProcrustesTE(int nIter, int nOTU, int nTraits, int nComm, float** B, double** W, int* selection,
                         int nEnv, float** E, bool trace, std::FILE* f, bool weighted,
                         const int* traitTypes = nullptr);
// Procrustes of X against E.
double Prob_Procrustes_XE(int nIter, int nOTU, int nTypes, int nComm, double** U, double** W, int nEnv, float** E,
                          bool trace, std::FILE* f, bool weighted);
// The same with the permutations evaluated by the workers of `pool` (the
// process's pool above): the same results and trace for any number of them.
double Prob_ProcrustesTE(int nIter, int nOTU, int nTraits, int nComm, float** B, double** W, int* selection,
                         int nEnv, float** E, bool trace, std::FILE* f, bool weighted, WorkerPool& pool,
                         const int* traitTypes = nullptr);
double Prob_Procrustes_XE(int nIter, int nOTU, int nTypes, int nComm, double** U, double** W, int nEnv, float** E,
                          bool trace, std::FILE* f, bool weighted, WorkerPool& pool, const int* otuGroups = nullptr);
// In double: TE, XE, XE.T (residuals of X and E on the selected columns of
// T), RE and XE.TR (on T and R); selection has nTraits + 1 entries.
bool Prob_Procrustes_Traits(int nIter, int nTraits, int* selection, int nOTU, int nTypes, int nComm, float** B,
                            float** S, double** U, double** W, int nEnv, float** E, double* pTE, double* pXE,
                            double* pXET, double* pRE, double* pXETR, bool trace, std::FILE* f, bool weighted,
                            const int* traitTypes = nullptr);
// The same on the workers of `pool`.
bool Prob_Procrustes_Traits(int nIter, int nTraits, int* selection, int nOTU, int nTypes, int nComm, float** B,
                            float** S, double** U, double** W, int nEnv, float** E, double* pTE, double* pXE,
                            double* pXET, double* pRE, double* pXETR, bool trace, std::FILE* f, bool weighted,
                            WorkerPool& pool, const int* traitTypes = nullptr);
