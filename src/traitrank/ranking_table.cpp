/*
 * Keeps the best trait subsets of a search in two forms: the best value for each subset size k, in
 * arrays indexed 1..maxSize with index 0 unused, and a top list of keep+1 slots held in ascending
 * key order. Slot 0 is the weakest entry and the bar a new value must beat. RankMode sets both the
 * start value and the comparison. The slot subsets share one buffer, and each slot points at its
 * own nTraits-wide row.
 */
#include "traitrank/ranking_table.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>

double RankStartValue(RankMode mode) {
  switch (mode) {
    case RankMode::kSigned:
      return -DBL_MAX;
    case RankMode::kAbsolute:
      return 0;
    case RankMode::kMinimised:
      return DBL_MAX;
  }
  return 0;
}

bool RankBeats(RankMode mode, double candidate, double incumbent) {
  switch (mode) {
    case RankMode::kSigned:
      return candidate > incumbent;
    case RankMode::kAbsolute:
      return std::fabs(candidate) > std::fabs(incumbent);
    case RankMode::kMinimised:
      return candidate < incumbent;
  }
  return false;
}

RankingTable::RankingTable(RankMode mode, int nTraits, int maxSize, int keep, double topStart)
    : mode_(mode),
      nTraits_(std::max(nTraits, 0)),
      maxSize_(std::max(maxSize, 0)),
      keep_(std::max(keep, 0)),
      bestValue_(static_cast<std::size_t>(maxSize_) + 1, RankStartValue(mode)),
      bestGroups_(static_cast<std::size_t>(maxSize_) + 1, 0),
      found_(static_cast<std::size_t>(maxSize_) + 1, 0),
      valued_(static_cast<std::size_t>(maxSize_) + 1, 0),
      bestSubset_((static_cast<std::size_t>(maxSize_) + 1) * nTraits_, 0),
      slots_(static_cast<std::size_t>(keep_) + 1),
      slotSubsets_((static_cast<std::size_t>(keep_) + 1) * nTraits_, 0) {
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    slots_[i].value = topStart;
    slots_[i].subset = slotSubsets_.data() + i * nTraits_;
  }
}

double RankingTable::Key(double v) const { return mode_ == RankMode::kAbsolute ? std::fabs(v) : v; }

bool RankingTable::OfferBestOfSize(int k, double value, int groups, const int* subset) {
  if (k < 1 || k > maxSize_ || k > nTraits_) return false;
  if (!RankBeats(mode_, value, bestValue_[k])) return false;
  bestValue_[k] = value;
  bestGroups_[k] = groups;
  found_[k] = 1;
  std::copy(subset, subset + k, bestSubset_.begin() + static_cast<std::ptrdiff_t>(k) * nTraits_);
  return true;
}

bool RankingTable::OfferTopList(int k, double value, int groups, const int* subset) {
  if (k < 1 || k > nTraits_) return false;
  if (!RankBeats(mode_, value, slots_[0].value)) return false;
  // Starting from slot 0 reuses its subset row for the new entry, so shifting slots only permutes
  // the rows and each row stays with exactly one slot.
  SlotData entered = slots_[0];
  entered.value = value;
  entered.groups = groups;
  entered.size = k;
  std::copy(subset, subset + k, entered.subset);
  // Move up past every slot whose key is strictly smaller (a stable sort of
  // an ascending list whose first entry changed).
  const double key = Key(value);
  std::size_t i = 0;
  // Example with signed values [0.1, 0.3, 0.5] and an offer of 0.4: it beats 0.1, moves past 0.3
  // and stops below 0.5, giving [0.3, 0.4, 0.5]. An equal key stops the move, so an earlier tie
  // stays above the new entry.
  while (i + 1 < slots_.size() && Key(slots_[i + 1].value) < key) {
    slots_[i] = slots_[i + 1];
    ++i;
  }
  slots_[i] = entered;
  return true;
}

RankingTable::Entry RankingTable::BestOfSize(int k) const {
  // A size outside 1..maxSize yields the mode's start value, size 0 and no subset.
  if (k < 1 || k > maxSize_) return {RankStartValue(mode_), 0, 0, nullptr};
  return {bestValue_[k], bestGroups_[k], k, bestSubset_.data() + static_cast<std::ptrdiff_t>(k) * nTraits_};
}

bool RankingTable::FoundOfSize(int k) const { return k >= 1 && k <= maxSize_ && found_[k]; }

void RankingTable::NoteValued(int k) {
  if (k >= 1 && k <= maxSize_) valued_[k] = 1;
}

// A size counts as valued when it holds a best, or when NoteValued marked it even though no value
// beat the start value.
bool RankingTable::ValuedOfSize(int k) const { return FoundOfSize(k) || (k >= 1 && k <= maxSize_ && valued_[k]); }

RankingTable::Entry RankingTable::TopSlot(int i) const {
  // There is no bounds check here, so i must lie in 0..keep.
  const auto& s = slots_[static_cast<std::size_t>(i)];
  return {s.value, s.groups, s.size, s.subset};
}
