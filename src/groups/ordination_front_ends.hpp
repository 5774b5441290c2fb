// Ordination front ends: principal coordinates of the community resemblance
// of every hierarchy level (with axis signs aligned between levels, scores
// and correlations with the types), principal coordinates of the ecosystem
// dissimilarity (with correlations with the ecosystem variables), and the
// shared routines: the eigen analysis keeping the positive axes, the sign
// alignment, and the printers of scores and score-variable correlations.
//
// Conventions: matrices are n x n communities, 0-based, read in their upper
// triangle (the diagonal where stated); scores are one row per axis, one
// value per community, with room after the communities for the correlations
// that ScoreCorr appends (zero where none are appended). Reports are appended;
// each analysis replaces its report and scores file only when both are
// complete (base/safe_writer.hpp): a file that cannot be written raises code
// 4 after fopenck's message, a failed write code 3, every old file whole.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "base/analysis_options.hpp"
#include "base/arrays.hpp"

struct OrdinationPrintSettings {
  int digits = 6;           // sDigits
  int maxComponents = 6;    // maxComponents
  int maxColsPrint = 2147483647;
};

// Eigen analysis of the symmetric n x n matrix a (not changed): eigenvalues
// (n, descending) and eigenvectors (row k for eigenvalue k, n values); the
// vectors of eigenvalues above 1e-6 are scaled to the length of the square
// root of their eigenvalue and counted in *nAxes.
void q_pca(int n, double** a, double** vectors, double* eigenvalues, int* nAxes);

// Axis a of level l (l = 1..nLevels-1, 0-based) is negated when it lies
// nearer the negated axis a of level l - 1 (sum of squared differences over
// the n communities strictly smaller); only axes present on both levels.
void OptimalSign(int nLevels, int n, double*** scores, const int* nAxes);

// The first min(nAxes, maxComponents) axes' scores of the n objects with
// their labels; returns the width of the last line printed.
int PrintScores(std::FILE* fp, int nAxes, int n, double** scores, const std::vector<std::string>& labels,
                const char* what, const OrdinationPrintSettings& p);

// Correlations of the first min(nAxes, maxComponents) axes with the nVars
// variables (data[object][variable]), a table and the top list of each axis;
// with append, scores[a][n + v] receives the correlation of variable v with
// axis a.
void ScoreCorr(std::FILE* fp, int nAxes, int n, double** scores, float** data, int nVars,
               const std::vector<std::string>& labels, const char* what, int append, const OrdinationPrintSettings& p);

// The principal-coordinates centring of the symmetric matrix A (n x n, both
// triangles) into G (upper triangle and diagonal, mirrored):
// G[i][j] = -0.5 (A[i][j] - row mean i - row mean j + grand mean).
void PcoaCentre(int n, double** A, double** G);

// One level's type table for the correlations with types.
struct LevelTypeTable {
  int nTypes = 0;
  float** table = nullptr;           // [community][type], changed (rows normalised for options 5, 10, unit sum for 7, 9)
  std::vector<std::string> labels;   // nTypes labels
};

struct OrdinationSettings {
  CommunityResemblanceOption reseOpt = CommunityResemblanceOption::kEuclidean;  // rese_opt
  ResemblanceType reseType = ResemblanceType::kNominal;  // reseTypeOrd
  // isHierarchical: every level is in use, and options 6, 7 and 10 were
  // stored squared by the hierarchical writer.
  bool hierarchical = false;
  bool polythetic = false;           // poolCSTopt 2: the report stops after level 1
  bool printScores = false;          // printOrdScores 'y'
  bool typeCorrelations = false;     // printOrdCorrelations 'y' and fuzzy other than 2
  OrdinationPrintSettings print;
  std::string reportFile;            // whichPrinda
  std::string scoresFile;            // whichScores
};

struct OrdinationResult {
  std::vector<int> nAxes;                          // per level in use
  std::vector<std::vector<double>> eigenvalues;    // per level, the kept ones
  std::vector<OwnedMatrix<double>> scores;         // per level: axes x (n + types)
  bool hasCorrelations = false;                    // hasVegOrdiCorrel
};

// rese: the levels' matrices (nLevels of them in use; overwritten by the
// centred matrices); types: one per level in use when typeCorrelations, else
// empty (fewer than nLevels is refused with std::invalid_argument).
OrdinationResult Ordination(const OrdinationSettings& s, int nLevels, int n, double*** rese,
                            const std::vector<std::string>& communityLabels, std::vector<LevelTypeTable>& types);

struct EnvOrdinationSettings {
  bool printScores = false;          // printOrdScores 'y'
  bool variableCorrelations = false; // printOrdCorrelations 'y'
  VectorTransformation vecTrOpt = VectorTransformation::kNone;  // envVecTrOpt
  OrdinationPrintSettings print;
  std::string reportFile;            // whichEnvPrinda
  std::string scoresFile;            // whichEnvScores
};

// E: the ecosystem dissimilarity (overwritten by the centred matrix); env the
// n x nenv variables (not changed).
OrdinationResult OrdinationEnv(const EnvOrdinationSettings& s, int n, double** E, float** env, int nenv,
                               const std::vector<std::string>& communityLabels,
                               const std::vector<std::string>& envLabels);

// ---------------------------------------------------------------------------
// Analysis of concentration of the community groups by type groups.

// Prints the pooled table (nGroups community groups x nCstGroups type
// groups, [community group][type group]) into the report: the contingency
// table printer of the functional layer, handed in by the caller.
using PooledTablePrinter = void (*)(std::FILE* fp, int nGroups, int nCstGroups, double** pooled,
                                    const std::vector<std::string>& groupLabels,
                                    const std::vector<std::string>& cstGroupLabels);

struct ConcentrationSettings {
  OrdinationPrintSettings print;
  std::string reportFile;       // whichPrinda
  std::string scoresFile;       // whichAOCScor
  std::string hierFile;         // whichHier, named in the messages
  PooledTablePrinter printTable = nullptr;
};

struct ConcentrationData {
  int ncsm = 0, nTypes = 0;     // the level's table: ncsm x nTypes, [community][type]
  float** table = nullptr;
  int nGroups = 0;              // community groups, groupRel 1..nGroups per community
  const int* groupRel = nullptr;
  int nCstGroups = 0;           // type groups, groupCst 1..nCstGroups per type
  const int* groupCst = nullptr;
  std::vector<std::string> groupLabels, cstGroupLabels;  // grLabel, grCstLabel
};

struct ConcentrationResult {
  bool computed = false;
  int nAxes = 0;
  std::vector<double> chiSquared, percent;   // per kept axis
};

// Pools the table into the groups' table (scaled means), analyses its
// concentration, writes the scores file ("%d " axes, then per axis the
// community-group scores and the type-group scores, "%.12g\n" each) and the
// report. A type group label outside 1..nCstGroups (or a community group
// outside 1..nGroups): "\nfile %s " with hierFile, recovery code 2. A pooled
// table with a negative cell: the message "\nAnalysis of concentration not
// computable: the pooled table of %s holds negative values.\n" on the
// console, no file written, computed false.
ConcentrationResult ConcentrationAn(const ConcentrationSettings& s, const ConcentrationData& d);
