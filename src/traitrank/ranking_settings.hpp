// The inputs of a trait-subset search (menu K): the settings record the
// ranking dialogs fill, and the context a search runs in (the settings, the
// view of the session's data set, and what the run itself keeps: the trait
// ranges it refreshes and its start time). The console adapters
// (ui/ranking_dispatch.hpp) fill the record and the view from the session
// state and write back what a search returns.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "base/analysis_options.hpp"
#include "functional/community_data.hpp"
#include "functional/typed_otus.hpp"

// rankingAlgorithm.
enum class RankingAlgorithm { kStepwise = 1, kAllCombinations = 2 };

// The settings of one search: the shared trait-based options (TraitOptions)
// and its own.
struct RankingSettings : TraitOptions {
  int criterion = 1;                     // opt_struct (opt_structInfo)
  bool unitTotalsForConvergence = true;  // optUnitTotalAdjust1
  RankingAlgorithm algorithm = RankingAlgorithm::kAllCombinations;  // rankingAlgorithm
  bool covariable = false;               // optCoVariable: the last ecosystem variable is a co-variable
  enum DataPartition partition = DataPartition::kMixed;  // part
  GroupDissimilarityMethod groupDissimilarity = GroupDissimilarityMethod::kAverage;  // groupDissMeth
  int minTraits = 1;                     // nMinTraitsChRank
  int maxTraits = 0;                     // nMaxTraitsChRank
  int minTypes = 0;                      // nMinCSTGroupsChRank
  int maxTypes = 0;                      // nMaxCSTGroupsChRank
  int redundancyTypes = 0;               // nCSTGroupsChRankRedundancy
  bool printIntermediate = false;        // printRankIntermedResults == 'y'
  bool saveStructures = false;           // saveStruct == 'y'
  bool randomTests = false;              // optRndTests
  bool saveRandomData = false;           // saveRndData == 'y'
  PrintPreferences print;                // sDigits, maxColsPrint
  std::string folder;                    // volumeName
  std::string resultFile;                // whichChorder
  std::string structuresFile;            // session name + "Str.txt"
  std::string randomDataFile;            // session name + "RDa.txt"
  std::string sessionName;
  std::string formattedDataFile;         // whichFormda
};

// What a search tells its caller.
struct RankingOutcome {
  bool ran = false;                 // false: fewer than 2 communities, or no usable phylogeny
  std::time_t start = 0;            // the start of the search (the generator's seed)
  bool structuresWritten = false;   // settings.structuresFile was written
  bool randomDataOpened = false;    // settings.randomDataFile was created
  std::vector<float> ranges;        // the trait ranges as the search left them (empty when it did not run)
};

// The settings and the data of one search. The trait ranges start from the
// view's and are refreshed by the criteria that use the Gower similarity.
// A search runs on the communities that hold some OTU (CommunitiesWithOtus:
// a community without any leaves every criterion), and names the others.
struct RankingContext {
  RankingContext(const RankingSettings& s, const CommunityDataView& d)
      : settings(s), data(d), ranges(d.traitRanges, d.traitRanges + (d.traitRanges ? d.nTraits : 0)) {
    ranges.resize(static_cast<std::size_t>(d.nTraits > 0 ? d.nTraits : 0), 0.0f);
  }
  RankingContext(const RankingSettings& s, const CommunitiesWithOtus& c) : RankingContext(s, c.view()) {
    communities = &c;
  }
  const RankingSettings& settings;
  const CommunityDataView& data;
  const CommunitiesWithOtus* communities = nullptr;  // the data's communities, when the search runs on those
  std::vector<float> ranges;
  std::time_t start = 0;

  // The ranges of the quantitative traits over their present values.
  void RefreshRanges();
  // Under the Mantel correlation (neither Procrustes nor RV).
  bool Mantel() const {
    return settings.correlation != CorrelationMeasure::kProcrustes && settings.correlation != CorrelationMeasure::kRV;
  }
};
