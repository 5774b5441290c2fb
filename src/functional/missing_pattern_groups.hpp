// The groups of OTUs within which the permutation tests of OTUs move the
// data: the OTUs that share their pattern of missing values over the
// selected traits (which traits have no value), nested in the groups the
// user gives. A permutation then moves values only among OTUs that lack the
// same traits, so what was not observed stays where it was: missing values
// that follow sites (a trait measured on the species of some sites only)
// keep their alignment in every arrangement, as in the observed data.
//
// Conventions
// - B is OTUs x traits, a trait taking part where its selection entry is 1
//   (every column when the selection is null); -999 is a missing value.
// - Groups are numbered from 0 in ascending order of the user's label, then
//   of the first OTU (from 0) of the pattern, so that with one pattern the
//   groups and their order are the user's (the nested lists draw as with the
//   user's labels alone).
// - The occurrence-weighted form: an occurrence (an OTU present in a
//   community, abundance > 0) belongs to its OTU's group. Each OTU with an
//   occurrence takes one drawn without replacement from the occurrences of
//   its group; an OTU without any keeps its own number (no community reads
//   its row).
#pragma once

#include <cstdio>
#include <vector>

#include "functional/permutation_test_record.hpp"

struct MissingPatternGroups {
  std::vector<int> labels;  // nOTU group numbers, from 0
  int groups = 0;           // groups of the same user's label and pattern
  int patterns = 0;         // distinct patterns of missing values
  int alone = 0;            // OTUs alone in their group: kept in place
  // More than one pattern: the permutations are restricted by them.
  bool Restricting() const { return patterns > 1; }
  // The labels when they restrict the permutations, else null.
  const int* RestrictingLabels() const { return Restricting() ? labels.data() : nullptr; }
};

// The groups of nOTU OTUs (none when nOTU < 1; one pattern when B is null or
// no trait is selected). nesting: the user's nOTU labels, or null.
MissingPatternGroups GroupOtusByMissingTraits(int nOTU, int nTraits, const float* const* B, const int* selection,
                                              const int* nesting);

// The groups of the joint test's record: over every column of B (the
// caller leaves no -999 in the columns of traits that take no part: H sets
// them to 0), nested in the user's groups when the permutations are
// restricted to them (not with the occurrence-weighted list, which takes no
// user's groups).
MissingPatternGroups JointTestGroups(const PermTest_FunctionalPhyl_Correl_Input& in);

// The report's line on those groups, when they restrict the permutations:
// how many groups and how many OTUs stay in place; nothing otherwise.
void PrintPermutationGroups(std::FILE* fp, const PermTest_FunctionalPhyl_Correl_Input& in);

// The occurrence-weighted list restricted to groups (see above), prepared
// once (labels from 0, as GroupOtusByMissingTraits numbers them): Draw
// writes list[0..nOTU-1] and allocates nothing.
class GroupedOccurrences {
 public:
  GroupedOccurrences(int nComm, int nOTU, const double* const* W, const int* labels);
  GroupedOccurrences(int nComm, int nOTU, const float* const* W, const int* labels);
  void Draw(int* list);

 private:
  template <class T>
  void Build(int nComm, int nOTU, const T* const* W, const int* labels);
  int nOTU_ = 0;
  // Per group g: its occurrences (OTU numbers from 1) pool_[poolStart_[g] ..
  // poolStart_[g + 1] - 1], reshuffled in place every draw, and the OTUs
  // (from 0, ascending) that take them, takers_[takerStart_[g] ..].
  std::vector<int> pool_, poolStart_, takers_, takerStart_;
};
