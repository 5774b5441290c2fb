// The character ordering search: the traits (characters) put in order one
// position at a time on the trait hierarchy of the OTUs' state codes, each
// trait not yet placed being tried in the next position and the best one
// keeping it. Criteria of agreement (1, 2, 3, 8) fill the positions forward
// from the first; criteria of redundancy (4 to 7) remove traits backward
// from the last. The result file starts with a two-line summary (the traits
// in decreasing rank, the value of each step) written over a placeholder at
// the end, followed by one line per evaluation.
//
// Also here, for the searches that share them: the loop rules (OrderLoop),
// the refusal of a search that cannot run, the work copies restored before
// every evaluation, and the community resemblance of a level of the
// hierarchy.
//
// Conventions: 0-based row-pointer matrices; W is OTUs by communities, E
// communities by variables; codes are two characters per trait. Resemblance
// matrices are filled in their upper triangle. Trait numbers in orders are
// 1-based. The search works on copies: the session's arrays are not changed.
#pragma once

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "base/arrays.hpp"
#include "functional/community_data.hpp"
#include "traitrank/ranking_settings.hpp"
// After the settings record: the function DataPartition hides the enum.
#include "functional/trait_hierarchy.hpp"

// The loop rules of an ordering search: `backward` for the redundancy
// criteria 4 to 7 (the criterion with its two lowest bits cleared is 4).
struct OrderLoop {
  int nch = 0;
  bool backward = false;
  OrderLoop(int nTraits, int criterion) : nch(nTraits), backward((criterion & ~3) == 4) {}
  // The step loop goes on while the position k being filled passes.
  int test_k(int k) const { return backward ? k > 0 : k < nch; }
  // The candidate loop goes on while the candidate position m passes.
  int test_m(int m) const { return backward ? m >= 0 : m < nch; }
  int incr_m(int m) const { return backward ? m - 1 : m + 1; }
  int incr_k(int k) const { return backward ? k - 1 : k + 1; }
  // The next hierarchy level.
  int incr_i(int i) const { return backward ? i + 1 : i - 1; }
};

// What the ordering searches take beyond the ranking settings.
struct OrderSearchInput {
  char** codes = nullptr;  // csm: the state codes of the OTUs (none: the search refuses)
  float fuzziness = 1;     // fuzziness (fuzzy 1 and 2)
  char branch = 'P';       // optmain1: 'P' and 'V' name the criterion in the header
  RedundancyMethod redundancyMethod = RedundancyMethod::kNextLowerLevel;  // redundancyMeth
};

// What an ordering search returns.
struct OrderSearchOutcome {
  bool ran = false;               // false: refused before any file opened
  std::string refusal;            // the reason, when refused
  std::time_t start = 0;
  bool structuresWritten = false;
  std::vector<int> order;         // the final order (1-based trait numbers), nch entries
  std::vector<double> stepBest;   // the best value of each step (0 when no candidate improved);
                                  // ChOrderSearchAll: of each size (its start value when none)
  std::vector<int> stepGroups;    // the polythetic searches: the number of groups of each step
  std::vector<std::vector<int>> sizeBest;  // ChOrderSearchAll: the best subset of each size (empty: none)
  std::int64_t evaluations = 0;   // the evaluations made (the pre-pass included)
};

// The text a refused search prints on the console stream.
inline constexpr char kOrderRefusalFormat[] = "\nThis ranking cannot run: %s.\n";

// Which searches a refusal is decided for.
enum class OrderSearchKind { kStepwise, kClusterCSTs, kRedundancyPolythetic, kAll };

// The reason the search cannot run on these data with this criterion, or
// the empty text: no trait codes; fewer than 2 communities (criteria other
// than 4 and 8); no ecosystem variables (criteria 1 and 6); no groups of
// communities (criteria 2, 3 and 7); a criterion the
// search has no value for; a fuzzy transformation it does not build.
std::string OrderSearchRefusal(OrderSearchKind kind, const RankingSettings& s, const CommunityDataView& d,
                               const OrderSearchInput& in);

// The copies that every evaluation starts from: W after the data partition,
// the codes and the trait attributes, with the community totals of that
// partition; and the work arrays that Reorder and Hierarchy change.
class OrderWorkData {
 public:
  OrderWorkData(const RankingSettings& s, const CommunityDataView& d, char** codes);
  // The work arrays take the copies again, then the order (1-based trait
  // numbers) is applied to the codes and attributes.
  void Restore(const int* order);
  // The hierarchy of the work arrays for nLevels levels (pools work W).
  TraitHierarchy Build(int nLevels);

  int nOTU, nComm, nch;
  OwnedMatrix<float> totals;  // nComm x 1
  std::vector<int> states, types;
  std::vector<float> ranges, weights;
  char** codes() { return codePtr_.data(); }
  float** W() { return W_.get(); }

 private:
  OwnedMatrix<float> W0_, W_;
  std::vector<std::string> codes0_, codes_;
  std::vector<char*> codePtr_;
  std::vector<int> states0_, types0_;
  std::vector<float> ranges0_, weights0_;
};

// The community resemblance of a level of the hierarchy (or of any
// community-by-group table): NominalRese, or PairFuzzyRese with the type
// similarities for fuzzy 2, with the level's divisors; then the conversion to
// a dissimilarity that the option asks for (5: 2(1 - r); 10: the chord
// distance; 3, 4: squared distances from the products). D is nComm x nComm.
class LevelResemblance {
 public:
  LevelResemblance(int nComm, CommunityResemblanceOption option);
  // The resemblance of table (nComm x nTypes) into D; d1 and d2 the divisors.
  void Compute(int nTypes, float** table, float** totals, double d1, double d2, double** typeSimilarity,
               bool pairwise, OwnedMatrix<double>& D);

 private:
  int n_;
  CommunityResemblanceOption option_;
  OwnedMatrix<double> scratch_;
};

// The search: settings (criterion, fuzzy, partition, resemblance, group
// dissimilarity, files, digits), the data and the codes. Refused (nothing
// written) as OrderSearchRefusal says, with kOrderRefusalFormat on `out`.
// A result or structures file that cannot be written raises recovery code 4,
// a failed write code 3; both replace their old files only together, when
// the search has ended well.
OrderSearchOutcome ChOrderSearch(const RankingSettings& s, const CommunityDataView& d, const OrderSearchInput& in);

// Every subset of every size (criteria 1 to 5 and 8): the best subset of
// each size, the smallest value for criterion 2. The summary gives, per
// size, the labels of its best subset and its value.
OrderSearchOutcome ChOrderSearchAll(const RankingSettings& s, const CommunityDataView& d, const OrderSearchInput& in);

// Forward ordering on polythetic types (criteria 1, 2, 3, 5, 8; fuzzy 0 or
// 3): the CSTs of each candidate's level clustered (clusMethPoolCSTs) and
// cut into 2 .. nMaxCSTGroupsChRank groups (criterion 5: the fixed number,
// or all CSTs when fewer); per step the best value and number of groups.
OrderSearchOutcome ChOrderSearchClusterCSTs(const RankingSettings& s, const CommunityDataView& d,
                                            const OrderSearchInput& in);

// Backward elimination by community redundancy, the CSTs pooled into the
// fixed number of groups (nCSTGroupsChRankRedundancy, or all CSTs when
// fewer); per level the best redundancy, listed from one trait kept to all
// traits (the last entry 1 and the fixed number).
OrderSearchOutcome ChOrderRedundancyPolythetic(const RankingSettings& s, const CommunityDataView& d,
                                               const OrderSearchInput& in);
