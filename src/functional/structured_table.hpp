// The structured table: the community-by-type table of one level of the
// trait hierarchy with the communities and the types arranged by their
// groups (the current partitions of the communities and of the types), each
// community label over its group label, appended to the session's report.
//
// Conventions: as functional/trait_hierarchy.hpp. The procedure rebuilds the
// types of every level from all the OTUs, changing W and the trait order in
// place as the session always did (the session reloads its files before the
// next analysis). With the species printed, the session's species map is
// merged by the types of the level in place. A partition that does not fit
// the types or communities is refused with std::invalid_argument before the
// report opens; a report that does not open ends with code 4, a failed write
// with code 3.
#pragma once

#include <span>
#include <string>

#include "functional/community_data.hpp"
#include "functional/community_resemblance_procedures.hpp"

// A partition: a 1-based group per object, labels per group; 0 groups means
// none (each object its own group).
struct StructPartition {
  int nGroups = 0;
  std::span<const int> groups;  // one per object
  char** labels = nullptr;      // the group labels held
  int nLabels = 0;              // how many labels are held (at least nGroups)
};

struct StructTableSettings {
  int level = 1;               // whichLevelGrCST (1-based)
  bool printSpecies = false;   // printSpp == 'y'
  bool hierarchical = true;    // isHierarchical
  PrintPreferences print;
  std::string folder;          // volumeName
  std::string report;          // whichPrinda (appended)
  StructPartition communities; // nGroups, groupRel, grLabel
  StructPartition types;       // nCstGroups, groupCst, grCstLabel (types of the level)
};

// speciesMap: the session's cstSppMap (OTUs by the view's nSpecies), or null.
// Returns the type counts of every level (rcst).
std::vector<int> StructTable(const StructTableSettings& settings, const CommunityDataView& data,
                             const HierarchyCodesView& codes, char** speciesMap);
