/*
 * Owns the process-wide GSL generator r and builds the program's permutation lists from it. Draw
 * creates a seed-0 generator on first use, and Shuffle and ShuffleAt apply forward Fisher-Yates to
 * a whole list or to chosen positions. NestedPermutationPlan sorts positions by label into groups.
 * NestedSteps applies within-group shuffles, synchronised arrangements, whole-block exchanges and
 * exchanges of blocks within groups to those plans. Nested and NestedPermutationDrawer run the
 * same sequence of steps: reset the list to 1..n, then either the bundle step alone or the within
 * step followed by the between step. The drawer keeps its plans and work vectors across calls.
 */
#include "numeric/random.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "base/progress.hpp"
#include "base/recovery.hpp"

// Every draw in this file reads this generator. Draw and RndIntegers create it with seed 0 when
// InitRndNumberGenerator has not run first.
gsl_rng* r = nullptr;

namespace {

gsl_rng* NewGenerator(unsigned long seed) {
  gsl_rng* g = gsl_rng_alloc(gsl_rng_default);
  // A null result from gsl_rng_alloc is turned into the out-of-memory recovery.
  if (!g) RaiseRecovery(kRecoverOutOfMemory);
  gsl_rng_set(g, seed);
  return g;
}

// A draw from 0..bound-1 (bound >= 1).
inline int Draw(int bound) {
  if (!r) r = NewGenerator(0);
  return static_cast<int>(gsl_rng_uniform_int(r, static_cast<unsigned long>(bound)));
}

// Forward Fisher-Yates over list[0..c-1].
void Shuffle(int c, int* list) {
  // j runs over i..c-1, so an entry may stay in place. For c = 3 the draws have bounds 3 and then
  // 2. A c below 2 draws nothing.
  for (int i = 0; i < c - 1; ++i) {
    const int j = i + Draw(c - i);
    std::swap(list[i], list[j]);
  }
}

// The same shuffle over the entries at the positions pos[0..c-1] (0-based).
void ShuffleAt(int c, const int* pos, int* list) {
  for (int i = 0; i < c - 1; ++i) {
    const int j = i + Draw(c - i);
    std::swap(list[pos[i]], list[pos[j]]);
  }
}

void Identity(int n, int* list) {
  for (int i = 0; i < n; ++i) list[i] = i + 1;
}

// RndListSelect on the positions pos[0..c-1]: each receives its own number,
// then the numbers are permuted among them exactly as RndList(c) permutes
// 1..c (the shuffle applied to s_1..s_c leaves s_{q_t} at place t).
void SelectAt(int c, const int* pos, int* list) {
  // pos[t] + 1 is the one-based number of the position itself: pos = {1, 4} writes 2 and 5 before
  // the shuffle moves them.
  for (int t = 0; t < c; ++t) list[pos[t]] = pos[t] + 1;
  ShuffleAt(c, pos, list);
}

// Synchronised assignment over the positions pos[0..c-1]; see
// RndListSelectSynchronized. Checks before it draws or writes.
bool SynchronizedAt(int c, const int* pos, int* list, const int* order, int* saved, bool draw) {
  // Both checks come before RndList, so a rejected call neither draws nor writes.
  for (int t = 0; t < c; ++t)
    if (order[t] < 1 || order[t] > c) return false;
  if (!draw) {
    for (int t = 0; t < c; ++t)
      if (saved[t] < 1 || saved[t] > c) return false;
  } else {
    RndList(c, saved);
  }
  for (int t = 0; t < c; ++t) {
    const int k = order[t] - 1;
    // k is a 0-based index into the selected positions. With saved = {2, 3, 1}, position pos[0]
    // receives pos[1] + 1.
    list[pos[k]] = pos[saved[k] - 1] + 1;
  }
  return true;
}

template <class Selected>
std::vector<int> SelectedPositions(int n, Selected selected) {
  std::vector<int> pos;
  for (int i = 0; i < n; ++i)
    if (selected(i)) pos.push_back(i);
  return pos;
}

}  // namespace

// The steps of the nested forms over plans.
struct NestedSteps {
  // Each group's entries permuted among its positions (list at 1..n).
  static void Within(const NestedPermutationPlan& g, int* list) {
    // Groups are taken in ascending label order, so for given labels the sequence of draws is
    // fixed.
    for (int k = 0; k < g.groups(); ++k) ShuffleAt(g.groupSize(k), g.positions(k), list);
  }

  // Every group receives the same arrangement, drawn for the first group.
  static bool WithinSynchronized(const NestedPermutationPlan& g, int* list, const int* order,
                                 std::vector<int>& saved) {
    if (g.groups() == 0) return true;
    // A null order or unequal group sizes refuse the step before anything is drawn.
    if (!g.balanced() || !order) return false;
    saved.resize(static_cast<std::size_t>(g.groupSize(0)));
    for (int k = 0; k < g.groups(); ++k)
      if (!SynchronizedAt(g.groupSize(k), g.positions(k), list, order, saved.data(), k == 0)) return false;
    return true;
  }

  // Whole blocks exchanged, each keeping its internal order.
  static bool Blocks(NestedPermutationPlan& b, int* list) {
    if (!b.balanced()) return false;
    const int nb = b.groups();
    if (nb == 0) return true;
    const int size = b.groupSize(0);
    std::vector<int>& work = b.scratch_;
    // scratch_ holds nb * size recorded entries followed by nb slots for the block draw. It only
    // grows, so a reused plan stops allocating.
    const std::size_t need = static_cast<std::size_t>(nb) * static_cast<std::size_t>(size) + static_cast<std::size_t>(nb);
    if (work.size() < need) work.resize(need);
    int* recorded = work.data();
    int* q = recorded + static_cast<std::size_t>(nb) * static_cast<std::size_t>(size);
    // Every block's entries are copied out first, because the blocks are then overwritten in
    // place.
    for (int k = 0; k < nb; ++k)
      for (int c = 0; c < size; ++c) recorded[k * size + c] = list[b.positions(k)[c]];
    RndList(nb, q);
    for (int k = 0; k < nb; ++k) {
      // Block k receives what block q[k] held: with nb = 2, q = {2, 1} swaps the two blocks.
      const int* from = recorded + (q[k] - 1) * size;
      for (int c = 0; c < size; ++c) list[b.positions(k)[c]] = from[c];
    }
    return true;
  }

  // Blocks exchanged among the blocks of the same group.
  static bool Bundle(const NestedPermutationPlan& g, const NestedPermutationPlan& b, const int* groupLabels,
                     int* list, std::vector<int>& groupOf, std::vector<int>& recorded, std::vector<int>& members,
                     std::vector<int>& drawn) {
    if (!b.balanced()) return false;
    const int nb = b.groups();
    if (nb == 0) return true;
    const int size = b.groupSize(0);
    // The group of each block; a block spread over several groups is refused.
    groupOf.resize(static_cast<std::size_t>(nb));
    for (int k = 0; k < nb; ++k) {
      const int* pos = b.positions(k);
      // A block's group is taken from its first position. Any later position with another label
      // refuses the whole step before anything is drawn.
      groupOf[k] = groupLabels[pos[0]];
      for (int c = 1; c < size; ++c)
        if (groupLabels[pos[c]] != groupOf[k]) return false;
    }
    recorded.resize(static_cast<std::size_t>(nb) * static_cast<std::size_t>(size));
    for (int k = 0; k < nb; ++k)
      for (int c = 0; c < size; ++c) recorded[k * size + c] = list[b.positions(k)[c]];
    // Within each group, in label order, the group's blocks are shuffled among themselves, and
    // block members[t] receives the recorded entries of block drawn[t].
    for (int a = 0; a < g.groups(); ++a) {
      members.clear();
      for (int k = 0; k < nb; ++k)
        if (groupOf[k] == g.label(a)) members.push_back(k);
      drawn = members;
      Shuffle(static_cast<int>(drawn.size()), drawn.data());
      for (std::size_t t = 0; t < members.size(); ++t) {
        const int* from = recorded.data() + drawn[t] * size;
        for (int c = 0; c < size; ++c) list[b.positions(members[t])[c]] = from[c];
      }
    }
    return true;
  }
};

namespace {

bool Nested(int n, bool within, const int* groupLabels, bool between, const int* blockLabels, bool bundle,
            int* list, const bool* select, bool sync, const int* order) {
  if (n < 1) return true;
  Identity(n, list);
  if (bundle) {
    // The list already holds 1..n here, so a refused bundle leaves the identity.
    if (!within || !between) return false;
    const NestedPermutationPlan groups(n, groupLabels, select);
    const NestedPermutationPlan blocks(n, blockLabels, select);
    std::vector<int> groupOf, recorded, members, drawn;
    return NestedSteps::Bundle(groups, blocks, groupLabels, list, groupOf, recorded, members, drawn);
  }
  bool ok = true;
  if (within) {
    const NestedPermutationPlan groups(n, groupLabels, select);
    if (sync) {
      std::vector<int> saved;
      ok = NestedSteps::WithinSynchronized(groups, list, order, saved);
      // A refused synchronised step restores 1..n, and the block step below still runs.
      if (!ok) Identity(n, list);
    } else {
      NestedSteps::Within(groups, list);
    }
  }
  if (between) {
    NestedPermutationPlan blocks(n, blockLabels, select);
    // Blocks is called before && is evaluated, so it runs even after a failed within step, and
    // either failure makes the result false.
    ok = NestedSteps::Blocks(blocks, list) && ok;
  }
  return ok;
}

}  // namespace

NestedPermutationPlan::NestedPermutationPlan(int n, const int* labels, const bool* select) {
  Reset(n, labels, select);
}

void NestedPermutationPlan::Reset(int n, const int* labels, const bool* select) {
  n_ = n > 0 ? n : 0;
  labels_.clear();
  positions_.clear();
  start_.clear();
  std::vector<std::pair<int, int>>& byLabel = byLabel_;
  byLabel.clear();
  byLabel.reserve(static_cast<std::size_t>(n_));
  // Pairs of (label, position) are sorted, so groups come out in ascending label order with
  // positions ascending inside each. Labels {2, 1, 2} give labels_ {1, 2}, positions_ {1, 0, 2}
  // and start_ {0, 1, 3}.
  for (int i = 0; i < n_; ++i)
    if (!select || select[i]) byLabel.emplace_back(labels[i], i);
  std::sort(byLabel.begin(), byLabel.end());
  positions_.reserve(byLabel.size());
  for (std::size_t t = 0; t < byLabel.size(); ++t) {
    if (t == 0 || byLabel[t].first != byLabel[t - 1].first) {
      labels_.push_back(byLabel[t].first);
      start_.push_back(static_cast<int>(t));
    }
    positions_.push_back(byLabel[t].second);
  }
  start_.push_back(static_cast<int>(byLabel.size()));
  // This is the space Blocks needs, the recorded entries plus the block draw, so a balanced plan's
  // draws fit without growing.
  scratch_.resize(positions_.size() + labels_.size());
}

bool NestedPermutationPlan::balanced() const {
  // Neighbouring sizes are compared, so zero or one group counts as balanced.
  for (int g = 1; g < groups(); ++g)
    if (groupSize(g) != groupSize(g - 1)) return false;
  return true;
}

void InitRndNumberGenerator(unsigned long seed) {
  // The old generator is freed before its replacement is made.
  if (r) gsl_rng_free(r);
  r = nullptr;
  r = NewGenerator(seed);
  std::srand(static_cast<unsigned int>(seed));
}

void RndList(int n, int* list) {
  if (n < 1) return;
  Identity(n, list);
  Shuffle(n, list);
}

// Unlike RndList, this does not reset to 1..n; the caller's entries are shuffled as they stand.
void RndListSpecified(int n, int* list) { Shuffle(n, list); }

void RndListPartial(int n, int* list) { Shuffle(n, list); }

void RndListBootstrap(int n, int* list) { RndListBootstrapN(n, n, list); }

void RndListBootstrapN(int n, int m, int* list) {
  if (n < 1) return;
  // Each of the m entries is an independent draw from 1..n.
  for (int i = 0; i < m; ++i) list[i] = 1 + Draw(n);
}

int RndIntegers(int low, int high) {
  if (high < low) return low;
  // The span is formed in 64 bits: low = INT_MIN and high = INT_MAX give 2^32, which int cannot
  // hold.
  const std::int64_t span = static_cast<std::int64_t>(high) - low + 1;
  if (!r) r = NewGenerator(0);
  // The whole int range is 2^32 values, one more than a bound may be.
  const std::int64_t offset = span > static_cast<std::int64_t>(gsl_rng_max(r))
                                  ? static_cast<std::int64_t>(gsl_rng_get(r))
                                  : static_cast<std::int64_t>(gsl_rng_uniform_int(r, static_cast<unsigned long>(span)));
  // offset is below span, so low + offset stays within low..high.
  return static_cast<int>(low + offset);
}

void RndListSelect(int n, int* list, const bool* mask) {
  const std::vector<int> pos = SelectedPositions(n, [mask](int i) { return mask[i]; });
  SelectAt(static_cast<int>(pos.size()), pos.data(), list);
}

void RndListSelect(int n, int* list, const int* mask) {
  // Only entries equal to 1 are selected; any other value is skipped.
  const std::vector<int> pos = SelectedPositions(n, [mask](int i) { return mask[i] == 1; });
  SelectAt(static_cast<int>(pos.size()), pos.data(), list);
}

bool RndListSelectSynchronized(int n, int* list, const bool* mask, const int* order, int* saved, bool draw) {
  const std::vector<int> pos = SelectedPositions(n, [mask](int i) { return mask[i]; });
  return SynchronizedAt(static_cast<int>(pos.size()), pos.data(), list, order, saved, draw);
}

bool RndListMantelRestricted(int nPairs, int* list, int m) {
  Identity(nPairs, list);
  // m(m-1)/2 is formed in 64 bits so a large m cannot overflow the comparison; m < 2 expects no
  // pairs.
  const std::int64_t expected = m < 2 ? 0 : static_cast<std::int64_t>(m) * (m - 1) / 2;
  if (nPairs != expected) return false;
  if (m < 2) return true;
  std::vector<int> p(static_cast<std::size_t>(m));
  RndList(m, p.data());
  // Number (from 1) of the pair of objects a < b (from 0), upper triangle row by row.
  auto pairNumber = [m](std::int64_t a, std::int64_t b) {
    if (a > b) std::swap(a, b);
    // For m = 4, the pair (1, 3) gives 4 - 1 + 1 + 1 = 5, after (0,1) = 1, (0,2) = 2, (0,3) = 3
    // and (1,2) = 4. The swap handles a permutation that reverses a pair.
    return static_cast<int>(a * m - a * (a + 1) / 2 + (b - a - 1) + 1);
  };
  int t = 0;
  for (int i = 0; i < m - 1; ++i)
    for (int j = i + 1; j < m; ++j) list[t++] = pairNumber(p[i] - 1, p[j] - 1);
  return true;
}

bool RndListNestedNew(int n, const int* labels, int option, int* list) {
  if (option != 1 && option != 2 && option != 3) {
    Identity(n, list);
    return true;
  }
  // Option 1 runs only the within step and option 2 only the block step, while option 3 runs both;
  // the same labels define the groups and the blocks.
  return Nested(n, option != 2, labels, option != 1, labels, false, list, nullptr, false, nullptr);
}

bool RndListNestedNew(int n, const int* labels, int* list) { return RndListNestedNew(n, labels, 3, list); }

bool RndListNestedNew(int n, bool within, const int* groupLabels, bool between, const int* blockLabels,
                      int* list) {
  return Nested(n, within, groupLabels, between, blockLabels, false, list, nullptr, false, nullptr);
}

bool RndListNestedNew(int n, bool within, const int* groupLabels, bool between, const int* blockLabels,
                      bool bundle, int* list) {
  return Nested(n, within, groupLabels, between, blockLabels, bundle, list, nullptr, false, nullptr);
}

bool RndListNestedSynchronized(int n, bool within, const int* groupLabels, bool between, const int* blockLabels,
                               bool bundle, int* list, bool sync, const int* order) {
  return Nested(n, within, groupLabels, between, blockLabels, bundle, list, nullptr, sync, order);
}

bool RndListNestedSelect(int n, bool within, const int* groupLabels, bool between, const int* blockLabels,
                         bool bundle, int* list, const bool* select) {
  return Nested(n, within, groupLabels, between, blockLabels, bundle, list, select, false, nullptr);
}

NestedPermutationDrawer::NestedPermutationDrawer(int n, bool within, const int* groupLabels, bool between,
                                                 const int* blockLabels, bool bundle)
    : n_(n), within_(within), between_(between), bundle_(bundle), groupLabels_(groupLabels),
      blockLabels_(blockLabels) {
  // The constructor builds plans over every object; a later Select rebuilds them over a subset.
  Select(nullptr);
}

void NestedPermutationDrawer::Select(const bool* select) {
  if (n_ < 1) return;
  // Only the plans some step reads are built.
  if (within_ || bundle_) groups_.Reset(n_, groupLabels_, select);
  if (between_ || bundle_) blocks_.Reset(n_, blockLabels_, select);
}

bool NestedPermutationDrawer::Draw(int* list, bool sync, const int* order) {
  if (n_ < 1) return true;
  Identity(n_, list);
  if (bundle_) {
    if (!within_ || !between_) return false;
    return NestedSteps::Bundle(groups_, blocks_, groupLabels_, list, groupOf_, recorded_, members_, drawn_);
  }
  bool ok = true;
  if (within_) {
    if (sync) {
      ok = NestedSteps::WithinSynchronized(groups_, list, order, saved_);
      if (!ok) Identity(n_, list);
    } else {
      NestedSteps::Within(groups_, list);
    }
  }
  // As in Nested, Blocks runs before && is evaluated, so the block step happens even after a
  // failed synchronised step.
  if (between_) ok = NestedSteps::Blocks(blocks_, list) && ok;
  return ok;
}

bool RndListNestedNew(NestedPermutationPlan& plan, int option, int* list) {
  // The single plan serves as both groups and blocks; an option outside 1..3 leaves 1..n.
  Identity(plan.size(), list);
  if (option == 1 || option == 3) NestedSteps::Within(plan, list);
  if (option == 2 || option == 3) return NestedSteps::Blocks(plan, list);
  return true;
}

void RndListNested(int n, int nLevels, const int* levelOpt, const int* nGroups, int** groupIds, int** membership,
                   int* list) {
  if (nLevels < 1) return;
  // Group identifiers 1..nGroups[L] when the caller gives none.
  std::vector<std::vector<int>> ownIds;
  if (!groupIds) {
    ownIds.resize(static_cast<std::size_t>(nLevels));
    for (int L = 0; L < nLevels; ++L)
      for (int g = 0; g < nGroups[L]; ++g) ownIds[L].push_back(g + 1);
  }
  // Group identifiers come from the caller's table when given, else from the numbers built above.
  auto idOf = [&](int L, int g) { return groupIds ? groupIds[L][g] : ownIds[L][g]; };
  HandleEventInfoWhere("RndListNested");
  if (n < 1) return;
  std::vector<int> all(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) all[i] = i;
  std::vector<int> pos;
  // Pass p visits levels nLevels-2-p down to 0, so lower levels are processed in more passes. With
  // nLevels = 3, pass 0 visits levels 1 and 0, and pass 1 visits level 0.
  for (int pass = 0; pass <= nLevels - 2; ++pass) {
    for (int L = nLevels - 2 - pass; L >= 0; --L) {
      const int opt = levelOpt[L + 1];
      if (opt != 1 && !(opt == 0 && L == 0)) continue;
      for (int g = 0; g < nGroups[L]; ++g) {
        if (opt == 1) {
          pos.clear();
          for (int i = 0; i < n; ++i)
            if (membership[L][i] == idOf(L, g)) pos.push_back(i);
          SelectAt(static_cast<int>(pos.size()), pos.data(), list);
        } else {
          // Each group of level 0 triggers a permutation of all n positions, and each one
          // overwrites the one before.
          SelectAt(n, all.data(), list);
        }
      }
    }
  }
}
