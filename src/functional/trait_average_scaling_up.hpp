// Scaling-up by community trait averages, without types: T (communities by
// traits) from the composition and the trait values, reported with the
// resemblance DT between communities based on T, the ecosystem resemblance
// DE and their correlation ro(TE), and left in the hierarchy-tables file as
// one block of traits by communities (the normalised T; traits of weight 0
// are rows of zeros). FrequencyTraitsScalingUp_Old is the older form: trait
// values read from the two-character codes, raw totals, and contingency
// tables printed on request.
//
// Conventions: 0-based row-pointer matrices; the view's W is OTUs by
// communities (the procedures transpose it); -999 is missing. DE is the
// shared ecosystem dissimilarity (missing values skipped). With two
// communities ro(TE) is the shared two-community agreement of their single
// pair; with one community there is no pair and the report shows "NA".
#pragma once

#include <string>

#include "functional/community_data.hpp"
#include "functional/scaling_up.hpp"

struct TraitAverageSettings {
  FunctionalSettings functional;  // report, session lines, options echoed, seed
  std::string hierarchyFile;      // whichHier
  bool hierarchical = true;       // isHierarchical (the older form's "Order:" line)
  bool printTables = false;       // princont == 'y' (the older form)
};

// What the caller records for the trait ranking: the traits of weight > 0.
struct TraitAverageResult {
  int selectedTraits = 0;
};

TraitAverageResult FrequencyTraitsScalingUp(const TraitAverageSettings& settings, const CommunityDataView& data);
// order: nchor (1-based trait numbers by priority); codes: csm, nOTU strings
// of 2 nTraits characters.
void FrequencyTraitsScalingUp_Old(const TraitAverageSettings& settings, const CommunityDataView& data,
                                  const int* order, char** codes);
