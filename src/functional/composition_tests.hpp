// Further single-statistic permutation tests of the fuzzy-weighted
// composition X = W U against the ecological variables: r(XE.T) compared by
// the Mantel correlation or the Procrustes statistic, r(XE.T) under a null
// model that permutes the crisp groups of the OTUs, and the correlations
// conditioned on the phylogeny-weighted composition P (r(XE.P), r(XE.TP),
// r(XE.TPC)) or testing P itself against X (r(PX.T), permuting the OTUs'
// belonging Q to phylogenetic groups). No menu reaches them; they take all
// their data as arguments and read no session state.
//
// Conventions: those of functional/single_statistic_tests.hpp (letters,
// strict upper triangles, the two-community agreement, tails, the counting
// rule, the trace texts at 6 significant digits with "NA" for NaN).
// - Partial correlations are formed step by step from first-order ones,
//   r(xy.zw) = PC(r(xy.w), r(xz.w), r(yz.w)), each step by ControlledPartial:
//   a control matrix without variance leaves the lower order (a constant DP
//   gives r(TE.P) = r(TE), and the statistic equals r(XE.T)); a control
//   correlation of +-1 gives 0.
// - r(XE.TPC) holds T, P and C constant: r(XT.PC) takes r(PT.C) =
//   PC(r(PT), r(PC), r(TC)) (r(PC), r(TC) from the caller's DP, DT and DC).
// - Not computable (every probability NaN, nothing drawn): what refuses the
//   tests of single_statistic_tests.hpp, a correlation choice other than 1
//   (Mantel) or 2 (Procrustes), and an nTypes that differs from the number
//   of distinct group labels. One statistic: an observed value that is NaN or
//   infinite, or a tested side without variance.
// - otuGroups (the forms on a pool; null: none): nOTU labels from 0, as
//   GroupOtusByMissingTraits (functional/missing_pattern_groups.hpp) numbers
//   the OTUs of the same missing traits nested in the user's groups (its
//   RestrictingLabels). With more than one group each permutation moves the
//   OTUs only within their group, the plain lists and the occurrence-weighted
//   one alike (an OTU draws among the occurrences of its group); an OTU alone
//   in its group stays in place. With one group the lists, the draws and
//   the results are those without labels. A label outside 0..nOTU-1: not
//   computable. OTUs identical in what a test moves (U, Q; the types and S
//   of Prob_ro_XE_T_2) count once among the plain lists' arrangements: with
//   only such OTUs sharing a group nothing moves (not computable).
// - Prob_ro_XE_T_2: its groups are the types the permutations move, not a
//   restriction; otuGroups restrict which OTUs exchange their types (and
//   rows of S). Their nesting groups are the user's, never these types:
//   moving types within a type changes nothing.
#pragma once

#include <cstdio>

// Each test also takes the pool whose workers evaluate the permutations
// (base/parallel_permutations.hpp); without it, the process's pool. The
// results and the trace are the same for any number of workers.
class WorkerPool;

// Choice 1: DX by the double ResemblanceLib, r(XE), r(XT) against DE, DT;
// choice 2: Procrustes of X against E (nEnv columns) and T (nTraits columns).
// U and X stay double.
bool Prob_ro_PE_X(int nIter, int nOTU, int nTypes, int nTraits, int nEnv, int nComm, double** U, double** W,
                  double rTE, double** T, double** DT, double** E, double** DE, double* pXE, double* pXET, int rese,
                  bool trace, std::FILE* f, bool weighted, int choice);
bool Prob_ro_PE_X(int nIter, int nOTU, int nTypes, int nTraits, int nEnv, int nComm, double** U, double** W,
                  double rTE, double** T, double** DT, double** E, double** DE, double* pXE, double* pXET, int rese,
                  bool trace, std::FILE* f, bool weighted, int choice, WorkerPool& pool,
                  const int* otuGroups = nullptr);

// The groups (any int labels, nTypes of them) are permuted with the rows and
// columns of S, and U rebuilt each time: FuzzyBelonging (fuzzy) or
// CrispBelonging. Statistics, comparison and count in float; a new list
// every iteration. Returns P of r(XE.T).
float Prob_ro_XE_T_2(int nIter, int nOTU, int nTypes, int nComm, int* groups, float** S, float** W, float rTE,
                     double** DT, double** DE, int rese, bool dissimilarity, bool fuzzy, bool trace, std::FILE* f);
float Prob_ro_XE_T_2(int nIter, int nOTU, int nTypes, int nComm, int* groups, float** S, float** W, float rTE,
                     double** DT, double** DE, int rese, bool dissimilarity, bool fuzzy, bool trace, std::FILE* f,
                     WorkerPool& pool, const int* otuGroups = nullptr);

// P of r(XE.P).
double Prob_ro_XE_P(int nIter, int nOTU, int nTypes, int nComm, double** U, double** W, double rPE, double** DE,
                    double** DP, int rese, bool trace, std::FILE* f, bool weighted);
double Prob_ro_XE_P(int nIter, int nOTU, int nTypes, int nComm, double** U, double** W, double rPE, double** DE,
                    double** DP, int rese, bool trace, std::FILE* f, bool weighted, WorkerPool& pool,
                    const int* otuGroups = nullptr);
// P of r(XE.TP); without the weighted flag a new list every iteration.
double Prob_ro_XE_TP(int nIter, int nOTU, int nTypes, int nComm, double** U, double** W, double rPE, double rPT,
                     double rTE_P, double** DT, double** DE, double** DP, int rese, bool trace, std::FILE* f);
double Prob_ro_XE_TP(int nIter, int nOTU, int nTypes, int nComm, double** U, double** W, double rPE, double rPT,
                     double rTE_P, double** DT, double** DE, double** DP, int rese, bool trace, std::FILE* f,
                     WorkerPool& pool, const int* otuGroups = nullptr);
double Prob_ro_XE_TP(int nIter, int nOTU, int nTypes, int nComm, double** U, double** W, double rPE, double rPT,
                     double rTE_P, double** DT, double** DE, double** DP, int rese, bool trace, std::FILE* f,
                     bool weighted);
double Prob_ro_XE_TP(int nIter, int nOTU, int nTypes, int nComm, double** U, double** W, double rPE, double rPT,
                     double rTE_P, double** DT, double** DE, double** DP, int rese, bool trace, std::FILE* f,
                     bool weighted, WorkerPool& pool, const int* otuGroups = nullptr);
// P of r(XE.TPC).
double Prob_ro_XE_TPC(int nIter, int nOTU, int nTypes, int nComm, double** U, double** W, double rPE_C, double rPT,
                      double rTE_PC, double** DT, double** DE, double** DC, double** DP, int rese, bool trace,
                      std::FILE* f, bool weighted);
double Prob_ro_XE_TPC(int nIter, int nOTU, int nTypes, int nComm, double** U, double** W, double rPE_C, double rPT,
                      double rTE_PC, double** DT, double** DE, double** DC, double** DP, int rese, bool trace,
                      std::FILE* f, bool weighted, WorkerPool& pool, const int* otuGroups = nullptr);
// Permutes Q (nOTU x nTypes) and recomputes P = W Q and DP; X, DX and r(XT)
// stay fixed. P of r(PX), r(PT) and r(PX.T) in the outputs.
bool Prob_ro_PX_T(int nIter, int nOTU, int nTypes, int nComm, double** U, double** Q, double** W, double** DT,
                  double* pPX, double* pPT, double* pPXT, int rese, bool trace, std::FILE* f, bool weighted);
bool Prob_ro_PX_T(int nIter, int nOTU, int nTypes, int nComm, double** U, double** Q, double** W, double** DT,
                  double* pPX, double* pPT, double* pPXT, int rese, bool trace, std::FILE* f, bool weighted,
                  WorkerPool& pool, const int* otuGroups = nullptr);

// r(XE.TPC) from the correlations of one arrangement, by the steps above
// (the control flags: whether C, P and T vary).
double PartialXE_TPC(double rXE, double rXT, double rXP, double rXC, double rEC, double rTC, double rPC,
                     double rPE_C, double rPT, double rTE_PC, bool cVaries, bool pVaries, bool tVaries);
