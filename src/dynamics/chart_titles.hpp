// The chart title builders: each composes a chart's title from the session's
// options (title lines ended by carriage returns, which the chart routine
// turns into line feeds), chooses the default scale, prepares the point
// labels and flags, and calls its chart routine (chart_files.hpp), which
// writes the chart data file with the title at its end.
//
// Refused with std::invalid_argument before any file is written: a pair of
// communities or groups, a variable, a trait, a type group or an axis that
// does not exist, fewer than two classes, a session kind other than a
// community ('V') or environmental ('E') one, and a community biplot with no
// level marked.
#pragma once

#include <cfloat>
#include <climits>
#include <string>
#include <vector>

#include "base/analysis_options.hpp"
#include "groups/structure_evaluation.hpp"

// The session's options and labels that the titles echo (the texts are those
// of the option tables).
struct ChartTitleContext {
  StructureFunction cohe = StructureFunction::kEnvironmentCongruence;  // cohe
  CommunityResemblanceOption reseOpt = CommunityResemblanceOption::kEuclidean;  // rese_opt
  FuzzyMode fuzzy = FuzzyMode::kCrisp;
  enum DataPartition part = DataPartition::kMixed;
  NullModel empirOpt = NullModel::kRandomComposition;  // reference set option (empir_opt)
  bool keepRichness = false, keepReleveTotal = false;
  int optEnvStruct = 1;
  ResemblanceType reseTypeOrd = ResemblanceType::kNominal;
  VectorTransformation envVecTrOpt = VectorTransformation::kNone;
  int sqRoOpt = 0;          // 0 values, 1 squares, 2 stress (1 - square): the values change in place
  int smwSize = 1;          // SMWSize
  int digits = 6;           // sDigits
  char optmain1 = 'V';      // 'V' community session, 'E' environmental
  std::string formattedData;
  std::vector<std::string> communityLabels;  // reLabel
  std::vector<std::string> traitLabels;      // chLabel
  std::vector<int> traitOrder;               // nchor: 1-based trait numbers, one per level
  std::vector<std::string> groupLabels;      // grLabel, by group number - 1
  int relPair[2] = {1, 2};                   // 1-based communities or groups
};

// The chart preferences.
struct ChartLayout {
  int profilePointSize = 0;
  float profileHSize = 0, profileVSize = 0;
  int profileType = 1;
  char drawProfPtsOpt = 'n';
  double rangeHorFix = DBL_MAX;
  double maxRoFix = DBL_MAX, minRoFix = -DBL_MAX;  // the scale when fixScaleOpt is not 1
  float histogramHSize = 0, histogramVSize = 0;
  int scatterPointSize = 0;
  float scatterHSize = 0, scatterVSize = 0;
};

// Profile kinds: 1 an SEF over levels, 2 its probability; 3, 4, 5 nominal
// resemblances, partial resemblances, probabilities of nominal resemblances
// of one pair of communities over levels; 6, 7, 8 the same between adjacent
// units of a series; 9 the velocity of community change; 10 and above an
// environmental SEF over the variables varLabels (at level kind - 10 above
// 10). With fixScaleOpt 1 the scale is the default of the kind, otherwise
// the layout's. Returns the title as written.
std::string ProfilePrelim(const ChartTitleContext& context, const ChartLayout& layout, int n, double* values,
                          int kind, int fixScaleOpt, const std::vector<std::string>& varLabels);

// Histogram kinds: 1 an SEF, 2 an SEF of a pair of groups, 3 the nominal
// resemblance of a pair of communities. freq[nClasses]; stats[nClasses + 4]:
// the class upper limits, the observed value, its probability, the mean and
// the standard deviation of the null distribution. nTraits levels of traits
// are listed. Returns the title as written.
std::string HistogramPrelim(const ChartTitleContext& context, const ChartLayout& layout, int nTraits, int level,
                            int nClasses, const int* freq, const double* stats, int kind);

// The scattergram settings.
struct ScatterSettings {
  int plotType = 1;                    // 2: biplot
  int whichGrScatter = INT_MAX;        // 0-based community group shown alone; INT_MAX all
  int connect = 0;                     // connectPtScatterOpt: 0 none, 1 all in data order, 2 within groups
  int labels = 1;                      // whichSctLabels 0-6
  int whichEnv = 0;                    // 0-based variable (labels 3)
  int whichChar = 0;                   // 0-based trait (labels 4)
  std::string whichChState;            // two-character state; empty: every state in turn
  int whichCstGr = 0;                  // 1-based type group (labels 5); 0: every group in turn
  int whichLevelGrCST = 1;             // 1-based level of the type partition
  int whichAxis[2] = {0, 1};           // 0-based axes
  std::vector<int> whichLevel;         // per set: 1 when shown
  int minRank = 2;                     // axes held by every set
  int howEnv = 1;                      // 2: values as one of 9 classes
  float biplotCorrThreshold = 0.6f;
};

// The data behind the points and their labels.
struct ScatterData {
  int ncsm = 0;
  std::vector<int> typeCounts;         // rcst: types of each level
  const int* groupRel = nullptr;       // 1-based group of each community (group options, joining 2)
  int nenv = 0;
  float** env = nullptr;               // ncsm x nenv (labels 3)
  std::vector<std::string> envLabels;
  // Labels 4 and 5: the OTU codes (tcst strings of 2 nch characters; null
  // when the session holds none) and the performances W (tcst x ncsm).
  int tcst = 0;
  char** codes = nullptr;
  float** W = nullptr;
  std::vector<std::string> traitStates;   // the states of trait whichChar, in the order they are tried
  const int* groupCst = nullptr;          // type group of each type of level whichLevelGrCST
  int nCstGroups = 0;
  std::vector<std::string> cstGroupLabels;  // grCstLabel
  // Labels 6: the groups of the concentration analysis.
  std::vector<std::string> aocCommunityGroupLabels, aocTypeGroupLabels;
  // Community biplots at the species level: species names and cstSppMap
  // (tcst rows of nSpp '1'/'0').
  std::vector<std::string> species;
  char** cstSppMap = nullptr;
};

// scores[set][axis][point] for nSets sets; a biplot's extra points follow
// the communities and are scaled, or hidden with DBL_MAX, in place. Returns
// the title as written.
std::string ScatterPrelim(const ChartTitleContext& context, const ChartLayout& layout,
                          const ScatterSettings& settings, const ScatterData& data, int nSets, double*** scores);
