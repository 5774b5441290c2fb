// The trait hierarchy and its monothetic types: the partition of the
// performances into quantitative or qualitative components, the traits put
// into their order of priority, the types of OTUs of every level of the
// hierarchy with their community-by-type tables, the indeterminacy between
// communities, and the pooling of monothetic types into polythetic groups by
// the most typical trait state.
//
// Conventions: 0-based row-pointer matrices. W is OTUs by communities (the
// session's cadat layout) and is changed in place by DataPartition and
// Hierarchy. Codes are the coded layout's strings, two characters per trait
// (trait i at characters 2i and 2i + 1). Level index L = 0 .. nLevels - 1 is
// level L + 1 of the reports; the key of level L is the first 2 (nch - L)
// characters of a code. -999 is missing: sums and tables add present values
// only (an empty sum is 0), so no table holds -999. Arguments that would
// make a routine read beyond an array raise std::invalid_argument.
//
// The function DataPartition shares its name with the option enum of
// base/analysis_options.hpp: where both are seen, name the enum as
// `enum DataPartition` in a declaration (DataPartition::kQuantitative is
// found as it is).
#pragma once

#include <vector>

#include "base/analysis_options.hpp"
#include "base/arrays.hpp"

// DataPartition: PartitionCommunityColumns (functional/ranking_helpers.hpp)
// with the richness counted from W. sums is nComm x 1 and is added to (pass
// it zero-filled).
void DataPartition(enum DataPartition part, int n, int nComm, float** W, float** sums);

// The traits in the order of priority: onsta, chtype, chrange and weight
// (nch entries) and characters 2i, 2i + 1 of the first n codes take the old
// values of trait order[i] - 1, in place. order must be a permutation of
// 1..nch and every one of the n codes must hold 2 nch characters; n > 0
// needs codes (a session without the coded layout has none).
void Reorder(int nch, int n, const int* order, int* onsta, char** codes, int* chtype, float* chrange,
             float* weight);

// The types of every level (Hierarchy builds it; it owns every array and
// hands out the views the fuzzy sets and resemblances take).
class TraitHierarchy {
 public:
  TraitHierarchy() = default;
  TraitHierarchy(int nLevels, int nComm, int nOTU, int nch);

  int levels() const { return static_cast<int>(rcst_.size()); }
  int communities() const { return nComm_; }
  int otus() const { return nOTU_; }
  // rcst: the number of types of each level.
  int types(int L) const { return rcst_[L]; }
  int* typeCounts() { return rcst_.data(); }
  // The type codes of level L: rcst[L] zero-filled strings of 2 nch + 1
  // characters, the first 2 (nch - L) from the code of the representative.
  char** codes(int L) const { return codeViews_[L]; }
  char*** levelCodes() { return codeViews_.data(); }
  // The community-by-type table of level L: nComm rows of rcst[L] values.
  float** table(int L) const { return tableViews_[L]; }
  float*** tables() { return tableViews_.data(); }
  // cstTrack[L]: for each OTU the 1-based number of the representative OTU
  // of its type (the OTU of lowest index in it).
  const int* track(int L) const { return track_[L]; }
  int* track(int L) { return track_[L]; }

  // Allocates the codes and table of level L for nTypes types.
  void SizeLevel(int L, int nTypes);

 private:
  int nComm_ = 0;
  int nOTU_ = 0;
  int codeLength_ = 1;
  std::vector<int> rcst_;
  std::vector<OwnedMatrix<char>> codes_;
  std::vector<OwnedMatrix<float>> tables_;
  OwnedMatrix<int> track_;
  std::vector<char**> codeViews_;
  std::vector<float**> tableViews_;
};

// The types of levels 0 .. nLevels - 1 of the first n OTUs (n is rcst[0] of
// the reports), codes being their codes after Reorder and W (n x nComm) their
// performances. An OTU joins the first OTU of lower index, not yet pooled,
// that shares its key; the member's W row is added into the representative's
// row (present values only: a -999 cell of the representative takes the
// member's value, a -999 cell of the member adds nothing), so that level
// L + 1 compares only the representatives left by level L. nLevels must be
// 0 .. nch.
TraitHierarchy Hierarchy(int nLevels, int nch, int nComm, int n, char** codes, float** W);

// Per level, the nComm x nComm matrix (upper triangle, j > k) of 1 minus the
// Jaccard coefficient of the two communities' lists of present types (> 0);
// 0 for two communities with no type present.
std::vector<OwnedMatrix<double>> Indeterminacy(int nLevels, int nComm, const int* rcst, float*** tables);

// The pooling of monothetic types into polythetic groups at a 1-based level:
// for each group g and each trait i = 0 .. nch - level, the distinct codes of
// the group's types in order of first appearance, their values and
// frequencies, and the pooled state: the most frequent state for a nominal
// trait (type 2; the first that reaches the maximum), otherwise the
// frequency-weighted mean rounded half up. A group without types pools to 0.
class PooledTypes {
 public:
  PooledTypes() = default;
  PooledTypes(int nGroups, int nTraits, int nTypes);
  int groups() const { return nGroups_; }
  int traits() const { return nTraits_; }
  int** pooled() const { return pooled_; }    // [group][trait]
  int** nStates() const { return nStates_; }  // [group][trait]
  int** states(int g) const { return states_[g]; }  // [trait][state]
  int** freq(int g) const { return freq_[g]; }      // [trait][state]

 private:
  int nGroups_ = 0;
  int nTraits_ = 0;
  OwnedMatrix<int> pooled_, nStates_;
  std::vector<OwnedMatrix<int>> states_, freq_;
};

// typeCodes: nTypes codes holding 2 (nch - level + 1) characters at least;
// groupOfType: the 1-based group of each type (others belong to no group);
// chtype: the type of each trait in the codes' order. Nothing is pooled when
// nch < level; level must be at least 1.
PooledTypes PoolCSTs(int level, char** typeCodes, int nTypes, const int* groupOfType, int nGroups,
                     const int* chtype, int nch);
