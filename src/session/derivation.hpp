// Derivation of a session's data from another session's data: the loaded data
// set is cut to the kept traits, OTUs, communities and ecosystem variables,
// optionally trimmed of absent OTUs, its communities optionally pooled by
// groups, replaced by the change within pairs (units) or pooled in split
// moving windows, and written as a new formatted-data file.
//
// The dialogue (ui/derivation_dialog.hpp) gathers the answers into a
// DerivationPlan; ApplyDerivation carries it out without asking anything, so
// the same plan always gives the same file.
//
// Conventions:
// - Index lists are 0-based positions into the loaded data, in the new order;
//   group (unit) numbers are 1-based, one per loaded community.
// - -999 is the missing value: pooled means and sums take present cells
//   only, a change with a missing operand is missing (numeric/pooling.hpp).
// - The session arrays are replaced whole (owning objects), so counts and
//   extents agree; the partition slots keep their old extents until the new
//   file is loaded.
#pragma once

#include <string>
#include <vector>

enum class CommunityChange {
  kKeep = 1,      // all communities, in their order
  kSelect = 2,    // the listed communities
  kPool = 3,      // means over the communities of each group
  kChange = 4,    // later minus earlier community of each unit
  kWindow = 5,    // means in split moving windows of windowHalf communities
};

struct DerivationPlan {
  std::vector<int> traits;       // kept traits
  std::vector<int> otus;         // kept OTUs
  std::vector<int> communities;  // kept communities (all of them for pool, change, window)
  std::vector<int> variables;    // kept ecosystem variables (empty when the data have none)
  CommunityChange option = CommunityChange::kKeep;
  int nGroups = 0;                       // groups or units (pool, change)
  std::vector<int> groupOf;              // 1-based group or unit of each community (pool, change)
  std::vector<std::string> groupLabels;  // nGroups labels of at most 4 characters
  int windowHalf = 0;                    // communities per window (window): the new SMWSize
  bool trim = false;                     // drop OTUs absent from every kept community
  bool coded = false;                    // traits as two-character codes (csm): the pairs of the kept
                                         // traits are cut, trimming pools identical code strings
                                         // (CheckData_OLD), the coded layout is written
  std::string sourceFormda;              // the other session's file, named on line 1
  std::string targetFormda;              // the file written
};

// The plan for keeping everything of the loaded data set as it is.
DerivationPlan KeepAllPlan();

// Throws std::invalid_argument, changing nothing, when an index lies outside
// the loaded data or repeats, when a kept list is empty, or when the groups
// do not fit the option (a group label outside 1..nGroups, a group without
// a community, a unit without exactly two communities, a window of fewer
// than 1 or more than ncsm communities, pooling or windows over nominal
// variables).
void CheckDerivationPlan(const DerivationPlan& plan);

// Carries the plan out on the loaded data set (steps: cut, trim, transform,
// write, warn) and sets whichFormda to plan.targetFormda. Prints the window
// report, "\nNo OTU would remain: OTUs not trimmed.\n" when trimming would
// leave nothing, and the empty-communities warning on `out`.
void ApplyDerivation(const DerivationPlan& plan);
