// What a trait-subset search keeps of the subsets it has evaluated: the best
// subset of every size and the list of the best subsets over all sizes.
//
// Conventions
// - Subsets are lists of trait numbers counted from 1, in the order of the
//   permutation array of the enumeration (ascending).
// - Comparison mode: kSigned keeps the largest values (start value
//   -DBL_MAX), kAbsolute the values of largest magnitude (start value 0; the
//   signed value is kept and printed), kMinimised the smallest values (start
//   value +DBL_MAX). Every comparison is strict, so among equal values the
//   first one offered stays, and a NaN never enters anything. A start value
//   is internal: a report names a size without a best in words
//   (WriteSizeWithoutValue, search.hpp) and prints only filled slots.
// - The top list has `keep` + 1 slots, all starting at value 0 (or the start
//   given) and size 0,
//   kept in ascending order (of magnitude for kAbsolute). A value enters
//   when it beats slot 0 (the smallest kept): it replaces slot 0 and moves up
//   past every slot whose key is strictly smaller, which is what a stable
//   sort of the slots gives, so equal values stay in the order they came.
//   Slot 0 is never printed: at most `keep` entries, largest first.
// - Nothing is allocated after construction.
#pragma once

#include <cstdint>
#include <vector>

enum class RankMode { kSigned, kAbsolute, kMinimised };

// The start value of a mode: -DBL_MAX, 0 or +DBL_MAX.
double RankStartValue(RankMode mode);
// True when `candidate` strictly beats `incumbent` in the mode (false for NaN).
bool RankBeats(RankMode mode, double candidate, double incumbent);

class RankingTable {
 public:
  // Sizes 1..maxSize; subsets of at most nTraits numbers; `keep` listed;
  // the slots of the top list start at `topStart` (0 unless a list is to
  // keep values of 0 and below: -DBL_MAX).
  RankingTable(RankMode mode, int nTraits, int maxSize, int keep = 100, double topStart = 0);

  RankMode mode() const { return mode_; }
  int keep() const { return keep_; }

  // Step "best per size": a subset of size k (1..maxSize) with its value and
  // number of groups replaces the best of its size when it beats it.
  // Returns true when it did.
  bool OfferBestOfSize(int k, double value, int groups, const int* subset);
  // Step "top list": the subset enters when it beats slot 0. Returns true
  // when it entered.
  bool OfferTopList(int k, double value, int groups, const int* subset);

  struct Entry {
    double value;
    int groups;
    int size;
    const int* subset;  // `size` trait numbers
  };
  // The best of size k; `found` is false while nothing beat the start value.
  Entry BestOfSize(int k) const;
  bool FoundOfSize(int k) const;
  // Whether a subset of size k had a value (NoteValued, or one that entered
  // the best of its size), though none may beat the start value (a value of
  // 0 where the start is 0).
  void NoteValued(int k);
  bool ValuedOfSize(int k) const;
  // Slot i (0 = smallest kept .. keep = largest).
  Entry TopSlot(int i) const;

 private:
  struct SlotData {
    double value = 0;
    int groups = 0;
    int size = 0;
    int* subset = nullptr;
  };
  double Key(double v) const;

  RankMode mode_;
  int nTraits_;
  int maxSize_;
  int keep_;
  std::vector<double> bestValue_;  // by size, index k
  std::vector<int> bestGroups_;
  std::vector<char> found_;
  std::vector<char> valued_;
  std::vector<int> bestSubset_;    // maxSize + 1 rows of nTraits
  std::vector<SlotData> slots_;
  std::vector<int> slotSubsets_;   // keep + 1 rows of nTraits
};
