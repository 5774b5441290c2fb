// Ranking of the ecosystem variables by a stepwise search over subsets of
// them: at each step every candidate variable is tried, a criterion is
// measured on the dissimilarity between communities computed from the
// subset, and the best candidate is kept. The structural redundancy (1)
// leaves one variable out of the full set at a time (backward); the other
// criteria add one variable at a time to the empty set (forward).
//
// The ranking file opens with a reserved head of three lines, rewritten at
// the end with the best value of every step (from one variable to all) and
// the variables in decreasing rank, then the report and one line per
// candidate tried.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "base/analysis_options.hpp"
#include "resemblance/ecosystem_dissimilarity.hpp"

enum class EnvRankCriterion {
  kStructuralRedundancy = 1,      // backward; correlation with the set kept before; larger is better
  kCongruenceResemblance = 2,     // correlation with the community resemblance of level 1
  kConvergenceGroups = 3,         // mean dissimilarity between groups; smaller is better
  kCongruenceOrdination = 4,      // correlation with the distances on the ordination axes of level 1
};

// optEnvStruct as a criterion. The divergence of community groups (5) has no
// computation, and any value outside 1-4 is refused: std::invalid_argument.
EnvRankCriterion EnvRankCriterionOf(int optEnvStruct);

// The loop rules of the search. k is the position decided at a step and m
// the candidate position; v indexes the best value of a step by the number
// of variables left out of its subset.
bool test_ek(EnvRankCriterion criterion, int k, int nenv);  // another step follows
bool test_em(EnvRankCriterion criterion, int m, int nenv);  // another candidate follows
int incr_em(EnvRankCriterion criterion, int m);
int incr_ek(EnvRankCriterion criterion, int k);
int incr_ev(EnvRankCriterion criterion, int v);

struct EnvRankSettings {
  EnvRankCriterion criterion = EnvRankCriterion::kCongruenceResemblance;
  EcosystemRule ecosystem;   // optEnvVarType, temEnvQual, countDoubleAbsence
  // rese_opt: the correlation and the cross products are converted.
  CommunityResemblanceOption reseOpt = CommunityResemblanceOption::kEuclidean;
  int digits = 6;            // sDigits
  int maxColsPrint = 80;
  bool saveStructures = false;  // saveStruct 'y'
  // Report texts.
  std::string session, formattedData;
  enum DataPartition part = DataPartition::kMixed;  // data partition type (partInfo entry part - 1)
  FuzzyMode fuzzy = FuzzyMode::kCrisp;
  double fuzziness = 0;
  ResemblanceType reseType = ResemblanceType::kNominal;  // reseTypeOrd for criterion 4, reseTypeERank otherwise
};

// The data. env: ncsm communities by nenv variables (not changed); envTypes
// the kind of each variable. Labels: one per variable, one per community, and
// the group labels indexed by group number - 1. groups: the group (1-based)
// of each community, for criterion 3. rese: the community resemblance of
// each of nlev levels, for criterion 2, converted in place into squared
// distances when reseOpt asks for it. axes and scores: the ordination axes of
// level 1 (communities by axes[0] scores), for criterion 4.
struct EnvRankData {
  int ncsm = 0, nenv = 0;
  float** env = nullptr;
  const int* envTypes = nullptr;
  std::vector<std::string> envLabels, communityLabels, groupLabels;
  const int* groups = nullptr;
  int nlev = 0;
  double*** rese = nullptr;
  const int* axes = nullptr;
  float*** scores = nullptr;
};

// ranking: the ranking file (written afresh); structures: the structures
// file, written when the settings save the matrices.
struct EnvRankFiles {
  std::string ranking, structures;
};

struct EnvRankResult {
  std::vector<int> order;       // 1-based variable numbers, most important first
  std::vector<double> best;     // best value by subset size 1..nenv (NaN when no candidate was computable)
};

// A file that cannot be written ends with recovery code 4, a failed write with
// code 3, the old ranking and structures files whole. Refused with std::invalid_argument before any file opens: fewer
// than one variable or community, a label list of the wrong size, criterion
// 3 without groups, criterion 2 without resemblances, criterion 4 without
// axes or scores.
EnvRankResult EnvRank(const EnvRankSettings& settings, const EnvRankData& data, const EnvRankFiles& files);
