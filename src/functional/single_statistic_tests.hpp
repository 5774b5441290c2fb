// The older single-statistic permutation tests, forerunners of the joint
// test: the Mantel correlation of two resemblance matrices (ProbMantel), the
// limiting similarity of co-occurring OTUs, overall and per community, and
// the trait-based correlations r(TE), r(TE.C), r(TE.P), r(TE.PC), r(XE),
// r(XE.T) and r(XE.TC) between resemblance matrices of communities. No menu
// reaches them;
// they take all their data as arguments and read no session state.
//
// Conventions (the kernel in functional/single_statistic_kernel.hpp)
// - W communities x OTUs, B OTUs x traits, U OTUs x types; DE, DC, DP, DT
//   communities x communities, read in their strict upper triangle (the
//   two-community form reads [0][1]). T = W B over the traits whose selection
//   entry is 1, columns scaled to unit length; X = W U. DT and DX by
//   ResemblanceLib with the code of TranslateReseOpt_VELDRA_TARVIX.
// - T follows the community-mean rule of functional/community_traits.hpp
//   (CommunityMeansOfRows): a -999 in B leaves that OTU out of the cell's
//   mean, in the scale of the caller's W; a cell without a value is -999 and
//   the resemblances leave it out. traitTypes (nTraits entries; null: none)
//   leaves the nominal traits (type 2) out of T; with no selected trait left
//   the r(TE) members return NaN and draw nothing.
// - r(A, B): the Mantel correlation with 3 communities or more, the
//   two-community agreement with 2 (-999 there: not computable).
// - A pair without a distance in DT (-999) is left out of the statistics on
//   T and of every correlation inside their partials; a community without
//   any pair in DT (no value of T) is left out of r(XE) and r(XE.C) too,
//   and an occurrence-weighted list counts the occurrences of the others.
// - The tests that permute B (r(TE) and its partials) move the OTUs only
//   among OTUs with the same missing selected traits (MissingTraitGroups).
// - The tests that permute U or S (r(XE), r(XE.T), r(XE.TC), the limiting
//   similarity) do not see B: the caller gives the groups, otuGroups, the
//   last argument of the members taking a pool (null, and in the members
//   without a pool: no groups). nOTU labels from 0, as
//   GroupOtusByMissingTraits(...).RestrictingLabels() gives them: the OTUs of
//   the same missing selected traits, nested in the user's groups when the
//   caller passes them as its nesting. Every draw then moves the OTUs only
//   within their group, the plain lists and the occurrence-weighted one
//   alike (PermutationList); an OTU alone in its group stays in place. Null
//   labels or a single group draw as without them: the same results, trace
//   and generator. A label outside 0..nOTU-1: the test cannot run.
// - OTUs identical in everything a test moves (B's rows, U's, S's:
//   IdenticalOtus) count once among the plain lists' arrangements: where
//   only such OTUs share a group nothing moves and the test has no P; where
//   the distinct arrangements are no more than nIter each is taken once.
// - Tails: upper for the r(...) statistics, absolute for ProbMantel, lower
//   (similarities) or upper (dissimilarities) for the limiting similarity;
//   ties within one unit in the last place of single precision count, and so
//   does a random NaN.
// - Not computable (NaN probability, "NA" in the trace):
//   * the whole test, drawing nothing: nIter < 1, fewer than 2 communities
//     (ProbMantel: n < 2), a missing array, an empty size, a resemblance
//     option whose code computes nothing (1, 2, 4, 7, 9: DT or DX would stay
//     zero), an occurrence-weighted list shorter than nOTU; ProbMantel's r is
//     then NaN, and the bool members return false;
//   * one statistic, the others tested as usual: an observed value that is
//     NaN or infinite, or (3 communities or more) a tested matrix without
//     variance (DE, DT, DX; A and B of ProbMantel, whose r is then NaN).
// - A control matrix without variance (DC, DP; DT in r(XE.T)) leaves the
//   lower-order correlation: r(TE.C) = r(TE), r(TE.P) = r(TE), r(XE.T) =
//   r(XE) (ControlledPartial).
// - The trace (when the flag is set and the stream is not null) follows the
//   texts of the original routines, 6 significant digits; NaN prints "NA".
// - Workers: the lists are drawn in order from the one generator and the
//   permutations evaluated by the workers of a pool (each with its own work
//   matrices), the counts and trace taken in order: the results, the trace
//   and the generator are the same for any number of workers. The members
//   without a pool use the process's (WorkerPool::Shared()); each has a twin
//   taking the pool.
#pragma once

#include <cstdio>

class WorkerPool;

double ProbMantel(int n, int nIter, float** A, float** B, double* r);
double ProbMantel(int n, int nIter, float** A, double** B, double* r);
double ProbMantel(int n, int nIter, double** A, double** B, double* r);

// S is made symmetric in place (its upper triangle copied into the lower).
float Prob_LimitingSimilarity(int nIter, int nOTU, int nComm, float** W, float** S, bool dissimilarity, bool trace,
                              std::FILE* f);
double Prob_LimitingSimilarity(int nIter, int nOTU, int nComm, double** W, double** S, bool dissimilarity,
                               bool trace, std::FILE* f);
// Also per community: pComm[c] = P on the limiting-similarity side, and
// opposite[c] the count (observed arrangement included, not divided) on the
// other side.
double Prob_LimitingSimilarityEachComm(int nIter, int nOTU, int nComm, double* opposite, double* pComm,
                                       double** W, float** S, bool dissimilarity, bool trace, std::FILE* f);

double Prob_roTE(int nIter, int nOTU, int nTraits, int nComm, float** B, double** W, double** DE, int* selection,
                 int rese, bool trace, std::FILE* f, bool weighted, const int* traitTypes = nullptr);
double Prob_roTE(int nIter, int nOTU, int nTraits, int nComm, float** B, float** W, double** DE, int* selection,
                 int rese, bool trace, std::FILE* f, bool weighted, const int* traitTypes = nullptr);
double Prob_roTE(int nIter, int nOTU, int nTraits, int nComm, float** B, double** W, double** DE, int* selection,
                 int rese, bool trace, std::FILE* f, bool weighted, bool normalise, const int* traitTypes = nullptr);
double Prob_roTE(int nIter, int nOTU, int nTraits, int nComm, float** B, float** W, double** DE, int* selection,
                 int rese, bool trace, std::FILE* f, bool weighted, bool normalise, const int* traitTypes = nullptr);
double Prob_roTE_C(int nIter, int nOTU, int nTraits, int nComm, float** B, double** W, double** DE, double** DC,
                   int* selection, int rese, bool trace, std::FILE* f, bool weighted, const int* traitTypes = nullptr);
// Plain permutations, a new list every iteration.
double Prob_roTE_P(int nIter, int nOTU, int nTraits, int nComm, float** B, double** W, double rPE, double** DE,
                   double** DP, int* selection, int rese, bool trace, std::FILE* f, const int* traitTypes = nullptr);
double Prob_roTE_P(int nIter, int nOTU, int nTraits, int nComm, float** B, double** W, double rPE, double** DE,
                   double** DP, int* selection, int rese, bool trace, std::FILE* f, bool weighted, const int* traitTypes = nullptr);
// The third and fourth arguments are not read.
double Prob_roTE_P(int nIter, int nOTU, int** unused, int unusedCount, int nTraits, int nComm, float** B, double** W,
                   double rPE, double** DE, double** DP, int* selection, int rese, bool trace, std::FILE* f,
                   bool weighted, const int* traitTypes = nullptr);
double Prob_roTE_PC(int nIter, int nOTU, int nTraits, int nComm, float** B, double** W, double rPEC, double** DE,
                    double** DC, double** DP, int* selection, int rese, bool trace, std::FILE* f, bool weighted, const int* traitTypes = nullptr);

// P of r(XE) in *pXE and of r(XE.T) in *pXET; false (both NaN) when the test
// cannot run. Float members: statistics in single precision; double members:
// the permuted U rounded to float.
bool Prob_ro_XE_T(int nIter, int nOTU, int nTypes, int nComm, float** U, float** W, float rTE, double** DT,
                  double** DE, double* pXE, double* pXET, int rese, bool trace, std::FILE* f);
bool Prob_ro_XE_T(int nIter, int nOTU, int nTypes, int nComm, float** U, float** W, float rTE, double** DT,
                  double** DE, double* pXE, double* pXET, int rese, bool trace, std::FILE* f, bool weighted);
bool Prob_ro_XE_T(int nIter, int nOTU, int nTypes, int nComm, double** U, double** W, double rTE, double** DT,
                  double** DE, double* pXE, double* pXET, int rese, bool trace, std::FILE* f);
bool Prob_ro_XE_T(int nIter, int nOTU, int nTypes, int nComm, double** U, double** W, double rTE, double** DT,
                  double** DE, double* pXE, double* pXET, int rese, bool trace, std::FILE* f, bool weighted);
// Double U with a float W: statistics in double, the permuted U rounded to
// float.
bool Prob_ro_XE_T(int nIter, int nOTU, int nTypes, int nComm, double** U, float** W, double rTE, double** DT,
                  double** DE, double* pXE, double* pXET, int rese, bool trace, std::FILE* f, bool weighted);
// The double occurrence-weighted Prob_ro_XE_T under another name.
bool Prob_ro_PE_X(int nIter, int nOTU, int nTypes, int nComm, double** U, double** W, double rTE, double** DT,
                  double** DE, double* pXE, double* pXET, int rese, bool trace, std::FILE* f, bool weighted);
// Conditioned on the covariables C as well: rTEC is r(TE.C); P of r(XE.C) in
// *pXE, of r(XE.TC) in *pXETC. A constant DC leaves r(XE.C) = r(XE) and
// r(XT.C) = r(XT).
bool Prob_ro_XE_TC(int nIter, int nOTU, int nTypes, int nComm, double** U, double** W, double rTEC, double** DT,
                   double** DE, double** DC, double* pXE, double* pXETC, int rese, bool trace, std::FILE* f,
                   bool weighted);

// ---- the same on the workers of a given pool -------------------------------------

double ProbMantel(int n, int nIter, float** A, float** B, double* r, WorkerPool& pool);
double ProbMantel(int n, int nIter, float** A, double** B, double* r, WorkerPool& pool);
double ProbMantel(int n, int nIter, double** A, double** B, double* r, WorkerPool& pool);

float Prob_LimitingSimilarity(int nIter, int nOTU, int nComm, float** W, float** S, bool dissimilarity, bool trace,
                              std::FILE* f, WorkerPool& pool, const int* otuGroups = nullptr);
double Prob_LimitingSimilarity(int nIter, int nOTU, int nComm, double** W, double** S, bool dissimilarity,
                               bool trace, std::FILE* f, WorkerPool& pool, const int* otuGroups = nullptr);
double Prob_LimitingSimilarityEachComm(int nIter, int nOTU, int nComm, double* opposite, double* pComm,
                                       double** W, float** S, bool dissimilarity, bool trace, std::FILE* f,
                                       WorkerPool& pool, const int* otuGroups = nullptr);

double Prob_roTE(int nIter, int nOTU, int nTraits, int nComm, float** B, double** W, double** DE, int* selection,
                 int rese, bool trace, std::FILE* f, bool weighted, WorkerPool& pool, const int* traitTypes = nullptr);
double Prob_roTE(int nIter, int nOTU, int nTraits, int nComm, float** B, float** W, double** DE, int* selection,
                 int rese, bool trace, std::FILE* f, bool weighted, WorkerPool& pool, const int* traitTypes = nullptr);
double Prob_roTE(int nIter, int nOTU, int nTraits, int nComm, float** B, double** W, double** DE, int* selection,
                 int rese, bool trace, std::FILE* f, bool weighted, bool normalise, WorkerPool& pool,
                 const int* traitTypes = nullptr);
double Prob_roTE(int nIter, int nOTU, int nTraits, int nComm, float** B, float** W, double** DE, int* selection,
                 int rese, bool trace, std::FILE* f, bool weighted, bool normalise, WorkerPool& pool,
                 const int* traitTypes = nullptr);
double Prob_roTE_C(int nIter, int nOTU, int nTraits, int nComm, float** B, double** W, double** DE, double** DC,
                   int* selection, int rese, bool trace, std::FILE* f, bool weighted, WorkerPool& pool,
                   const int* traitTypes = nullptr);
double Prob_roTE_P(int nIter, int nOTU, int nTraits, int nComm, float** B, double** W, double rPE, double** DE,
                   double** DP, int* selection, int rese, bool trace, std::FILE* f, WorkerPool& pool,
                   const int* traitTypes = nullptr);
double Prob_roTE_P(int nIter, int nOTU, int nTraits, int nComm, float** B, double** W, double rPE, double** DE,
                   double** DP, int* selection, int rese, bool trace, std::FILE* f, bool weighted, WorkerPool& pool,
                   const int* traitTypes = nullptr);
double Prob_roTE_P(int nIter, int nOTU, int** unused, int unusedCount, int nTraits, int nComm, float** B, double** W,
                   double rPE, double** DE, double** DP, int* selection, int rese, bool trace, std::FILE* f,
                   bool weighted, WorkerPool& pool, const int* traitTypes = nullptr);
double Prob_roTE_PC(int nIter, int nOTU, int nTraits, int nComm, float** B, double** W, double rPEC, double** DE,
                    double** DC, double** DP, int* selection, int rese, bool trace, std::FILE* f, bool weighted,
                    WorkerPool& pool, const int* traitTypes = nullptr);

bool Prob_ro_XE_T(int nIter, int nOTU, int nTypes, int nComm, float** U, float** W, float rTE, double** DT,
                  double** DE, double* pXE, double* pXET, int rese, bool trace, std::FILE* f, WorkerPool& pool,
                  const int* otuGroups = nullptr);
bool Prob_ro_XE_T(int nIter, int nOTU, int nTypes, int nComm, float** U, float** W, float rTE, double** DT,
                  double** DE, double* pXE, double* pXET, int rese, bool trace, std::FILE* f, bool weighted,
                  WorkerPool& pool, const int* otuGroups = nullptr);
bool Prob_ro_XE_T(int nIter, int nOTU, int nTypes, int nComm, double** U, double** W, double rTE, double** DT,
                  double** DE, double* pXE, double* pXET, int rese, bool trace, std::FILE* f, WorkerPool& pool,
                  const int* otuGroups = nullptr);
bool Prob_ro_XE_T(int nIter, int nOTU, int nTypes, int nComm, double** U, double** W, double rTE, double** DT,
                  double** DE, double* pXE, double* pXET, int rese, bool trace, std::FILE* f, bool weighted,
                  WorkerPool& pool, const int* otuGroups = nullptr);
bool Prob_ro_XE_T(int nIter, int nOTU, int nTypes, int nComm, double** U, float** W, double rTE, double** DT,
                  double** DE, double* pXE, double* pXET, int rese, bool trace, std::FILE* f, bool weighted,
                  WorkerPool& pool, const int* otuGroups = nullptr);
bool Prob_ro_PE_X(int nIter, int nOTU, int nTypes, int nComm, double** U, double** W, double rTE, double** DT,
                  double** DE, double* pXE, double* pXET, int rese, bool trace, std::FILE* f, bool weighted,
                  WorkerPool& pool, const int* otuGroups = nullptr);
bool Prob_ro_XE_TC(int nIter, int nOTU, int nTypes, int nComm, double** U, double** W, double rTEC, double** DT,
                   double** DE, double** DC, double* pXE, double* pXETC, int rese, bool trace, std::FILE* f,
                   bool weighted, WorkerPool& pool, const int* otuGroups = nullptr);
