// The older explorations of community structures, the predecessors of the
// functional analysis: HierarchicalAccum builds the monothetic types of every
// level of the trait hierarchy, measures the indeterminacy between
// communities, optionally adjusts the tables by fuzzy sets, reports them and
// leaves them in the hierarchy-tables file; HierarchicalAccumPolythetic pools
// the OTUs into polythetic groups by clustering their Gower similarities,
// reports the monothetic and polythetic tables and degrees of belonging, and
// leaves the polythetic table in the hierarchy-tables file.
//
// Conventions: as functional/trait_hierarchy.hpp. Both procedures change the
// session's data in place as the session always did (W partitioned and
// pooled by the hierarchy, the traits put into their order of priority);
// the session reloads its files before the next analysis. The species map
// is copied, never changed. Settings are checked before any file is opened;
// a value a procedure cannot use is refused with std::invalid_argument. A
// report or hierarchy-tables file that cannot be written ends with code 4, a
// failed write with code 3, the old report and tables file whole (the report
// is replaced last).
#pragma once

#include <string>
#include <vector>

#include "base/analysis_options.hpp"
#include "functional/community_data.hpp"
#include "functional/community_resemblance_procedures.hpp"

struct ExplorationSettings {
  FuzzyMode fuzzy = FuzzyMode::kCrisp;              // fuzzy
  float fuzziness = 1;                              // fuzziness
  enum DataPartition part = DataPartition::kMixed;  // part
  OtuPooling pooling = OtuPooling::kMonothetic;     // poolCSTopt
  bool hierarchical = true;                         // isHierarchical
  bool doubleAbsence = true;                        // countDoubleAbsence
  ClusteringMethod clusteringMethod = ClusteringMethod::kCompleteLinkage;  // clusMethPoolCSTs
  int nGroups = 2;                                  // nGrPoly[0]
  bool printTables = false;          // princont == 'y'
  bool printSpecies = false;         // printSpp == 'y'
  bool printIndeterminacy = false;   // print_indet == 'y'
  bool printTypeSimilarity = false;  // print_gindex == 'y'
  PrintPreferences print;
  bool appendReport = true;  // prindaMode "a" (else "w": the version line first)
  std::string sessionName;    // sessionName
  std::string formattedData;  // whichFormda
  std::string rawData;        // dataName
  std::string folder;         // volumeName
  std::string report;         // whichPrinda
  std::string hierarchy;      // whichHier
};

// What the caller keeps: the type counts of every level (rcst), and for the
// polythetic form the number of groups (nGrPoly[0], lowered to the number of
// distinct OTUs) and isHierarchical, set to 0.
struct ExplorationResult {
  std::vector<int> typeCounts;
  int nGroups = 0;
  bool hierarchical = true;
};

// codes: the session's code strings and trait order (codes.typeCounts is not
// read: the types are rebuilt from all the OTUs); the species map (cstSppMap,
// OTUs by the view's nSpecies) may be null.
ExplorationResult HierarchicalAccum(const ExplorationSettings& settings, const CommunityDataView& data,
                                    const HierarchyCodesView& codes, char** speciesMap);
// fuzzy 1 and 2 are refused: they leave no belonging to report.
ExplorationResult HierarchicalAccumPolythetic(const ExplorationSettings& settings, const CommunityDataView& data,
                                              const HierarchyCodesView& codes, char** speciesMap);
