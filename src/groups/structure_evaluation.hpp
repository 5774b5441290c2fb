// Evaluation of a community structure by one structure evaluation function
// (SEF): the value that says how well a community resemblance agrees with
// the ecosystem dissimilarity, with the structure of another hierarchy level,
// or how far apart the groups of a community partition lie. Shared by the
// evaluation of structures and by the randomization tests of an SEF.
//
// Conventions: matrices are n x n communities, 0-based, read in their upper
// triangle; groups are 1-based labels per community; a mask holds 1 for the
// communities that take part. A value that cannot be computed (one group
// only, no variance on a side of the correlation, a single pair whose larger
// value is not positive) is NaN: the reports print "NA" for it.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "base/analysis_options.hpp"
#include "base/arrays.hpp"
#include "groups/cluster_analysis.hpp"
#include "resemblance/ecosystem_dissimilarity.hpp"

// The SEF (cohe).
enum class StructureFunction {
  kEnvironmentCongruence = 1,   // congruence community/environmental resemblance
  kOrdinationCongruence = 2,    // congruence community ordination axes/environmental resemblance
  kGroupDivergence = 3,         // divergence community groups
  kTraitRedundancy = 4,         // trait redundancy in community data structure
  kOrdinationVariables = 5,     // correlation community ordination axes/environmental variables
  kSharpness = 6,               // sharpness of information structure
  kGroupHomogeneity = 7,        // group homogeneity
};

// What EvalStruct needs beside the matrices.
struct SefContext {
  StructureFunction function = StructureFunction::kEnvironmentCongruence;
  GroupDissimilarityMethod groupMethod = GroupDissimilarityMethod::kAverage;  // groupDissMeth
  // The resemblances are correlations (rese_opt 5) that are not probabilities
  // (reseTypeEv other than 3): they are turned into squared distances first.
  bool correlations = false;
  const int* groups = nullptr;        // groupRel, for the group SEF
  std::FILE* structures = nullptr;    // the structures file, when matrices are saved
  int digits = 6;                     // sDigits
  int maxColsPrint = 80;
};

// One SEF value. other: the ecosystem dissimilarity (congruence) or the other
// level's resemblance (redundancy), unused for the group SEF; diss: the
// community resemblance; mask: the communities of the group SEF. With n >= 3
// the congruence and the redundancy are the matrix correlation; with n = 2 they
// are 1 - |a - b| / max(a, b) of the single pair (a from other, b from diss;
// for the redundancy a from diss). Other functions give NaN.
double EvalStruct(const SefContext& ctx, int n, double** other, double** diss, const int* mask);

// out[i-1][j-1] (i < j, groups 1..nGroups) = the group SEF of the communities
// of groups i and j.
void PairwiseGrComparison(const SefContext& ctx, int n, int nGroups, const int* groups, double** diss,
                          double** out);

// format (holding one "%.*g", after an int in the second form) with the
// value, or with "NA" in its place when the value cannot be computed.
void PrintSefValue(std::FILE* fp, const char* format, int digits, double v);
void PrintSefValue(std::FILE* fp, const char* format, int level, int digits, double v);

// The two-value agreement 1 - |a - b| / max(a, b); NaN when max(a, b) <= 0.
double SinglePairAgreement(double a, double b);

// ---------------------------------------------------------------------------
// The evaluation of structures: the SEF of every level, a report and the
// values file (not for the correlations of ordination axes with the
// ecosystem variables (5) and the homogeneity of the groups (7), which are
// reports only).

struct EvaluationSettings {
  SefContext sef;                  // function (cohe), groupMethod, correlations
  ResemblanceType resemblanceKind = ResemblanceType::kNominal;  // reseTypeEv (partial: the last level global)
  bool hierarchical = false;       // isHierarchical
  OtuPooling pooling = OtuPooling::kMonothetic;  // poolCSTopt
  EcosystemRule ecosystem;         // optEnvVarType, temEnvQual, countDoubleAbsence
  bool saveStructures = false;     // saveStruct 'y' and the analysis letter not 'D'
  int maxComponents = 6;           // axes correlated with the ecosystem variables (5)
  // Homogeneity of the groups (7): the cluster analysis of each group's
  // communities on the resemblance of level clusterLevel (whichLevelRel).
  // The evaluation sets complete linkage, communities, the resemblance kind,
  // no record file, and the report file and print preferences; the other
  // fields (resemblance option, hierarchy, echoes, dendrogram) come as given.
  ClusterSettings clustering;
  int clusterLevel = 1;
};

struct EvaluationData {
  int nch = 1, nlev = 1, ncsm = 0, nenv = 0;
  double*** rese = nullptr;        // nlev levels (not for the ordination and sharpness SEFs)
  float** env = nullptr;           // ncsm x nenv, standardised in place for kinds 2, 4 and 5
  int* envTypes = nullptr;
  int nGroups = 0;
  const int* groups = nullptr;     // groupRel
  const int* selection = nullptr;  // relSelect
  std::vector<std::string> communityLabels, groupLabels;
  std::vector<std::string> envLabels;  // nenv, for the correlations with the ordination axes
  // Ordination SEFs (2, 5): per level the number of axes and the scores [axis][community].
  std::vector<int> axisCounts;
  std::vector<std::vector<std::vector<double>>> scores;
  // Sharpness: per level the type-by-community table (types x ncsm).
  std::vector<OwnedMatrix<float>>* typeTables = nullptr;
};

struct EvaluationFiles {
  std::string report, values, structures;
};

struct EvaluationResult {
  std::vector<double> values;      // per level
  std::vector<int> typeCounts;     // sharpness: the type count of each level read (rcst)
};

// Files that cannot be written raise code 4, failed writes code 3; the report,
// structures and values files replace their old files only together, when
// the evaluation has ended well. The ordination SEF asks
// the number of axes per level (SettingsCoherence). The homogeneity of the
// groups tells on the console how the dendrograms follow the groups; a
// cluster level outside 1..nlev is refused (std::invalid_argument) before
// the report is opened.
EvaluationResult Evaluation(const EvaluationSettings& settings, EvaluationData& data, const EvaluationFiles& files,
                            int digits, int maxColsPrint);
