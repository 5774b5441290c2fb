/*
 * Builds the levels of the trait hierarchy from the coded OTUs. Reorder puts the traits in
 * priority order. Hierarchy pools the OTUs that share each level's key and fills each level's
 * community-by-type table, changing W in place. Indeterminacy compares communities over those
 * tables, and PoolCSTs reduces the types of each group to one state per trait. The pooled flags in
 * Hierarchy carry from one level to the next, so each level only compares the representatives the
 * level before left unpooled.
 */
#include "functional/trait_hierarchy.hpp"

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

#include "base/missing.hpp"
#include "base/progress.hpp"
#include "base/state_codes.hpp"
#include "functional/ranking_helpers.hpp"

namespace {

// Every one of the n codes must hold `chars` characters.
void RequireCodes(int n, char** codes, int chars, const char* what) {
  if (n <= 0) return;
  if (!codes) throw std::invalid_argument(std::string(what) + ": the session has no state codes");
  // A negative `chars` counts as 0, so strnlen reads nothing and any non-null code passes.
  const std::size_t need = chars > 0 ? static_cast<std::size_t>(chars) : 0;
  // strnlen stops at `need`, so a long code is never scanned past it; a code of 3 characters fails
  // when need is 4.
  for (int p = 0; p < n; ++p)
    if (!codes[p] || strnlen(codes[p], need) < need)
      throw std::invalid_argument(std::string(what) + ": a state code is shorter than its traits");
}

// Adds the present value v into the cell: -999 in the cell takes v.
inline void AddPresent(float& cell, float v) {
  if (IsMissing(v)) return;
  // A missing cell takes v instead of adding to the sentinel: cell -999 and v 2 give 2, not -997.
  cell = IsMissing(cell) ? v : cell + v;
}

}  // namespace

void DataPartition(enum DataPartition part, int n, int nComm, float** W, float** sums) {
  HandleEventInfoWhere("DataPartition");
  PartitionCommunityColumns(n, nComm, nullptr, OptionCode(part), W, sums);
}

void Reorder(int nch, int n, const int* order, int* onsta, char** codes, int* chtype, float* chrange,
             float* weight) {
  HandleEventInfoWhere("Reorder");
  if (nch < 0 || n < 0) throw std::invalid_argument("Reorder: negative count");
  // Each 1-based value of order is marked once. A duplicate, an out-of-range value or a null order
  // with nch > 0 (read as 0) is rejected before any array changes; {2, 2, 1} fails at i = 1.
  std::vector<char> seen(static_cast<std::size_t>(nch), 0);
  for (int i = 0; i < nch; ++i) {
    const int t = order ? order[i] : 0;
    if (t < 1 || t > nch || seen[t - 1]) throw std::invalid_argument("Reorder: the order is not a permutation");
    seen[t - 1] = 1;
  }
  // The codes are checked before ReorderVectors runs, so a short code leaves every array as it
  // was.
  RequireCodes(n, codes, 2 * nch, "Reorder");
  ReorderVectors(nch, order, onsta, chtype, chrange, weight);
  std::string copy;
  for (int p = 0; p < n; ++p) {
    // The old pairs are copied first because writing in place would overwrite pairs still to be
    // read; with order {2, 1}, "aabb" becomes "bbaa".
    copy.assign(codes[p], 2 * static_cast<std::size_t>(nch));
    for (int i = 0; i < nch; ++i) {
      codes[p][2 * i] = copy[2 * (order[i] - 1)];
      codes[p][2 * i + 1] = copy[2 * (order[i] - 1) + 1];
    }
  }
}

// codeLength_ leaves one character past the 2 nch code characters for a terminator; the views stay
// null until SizeLevel fills them.
TraitHierarchy::TraitHierarchy(int nLevels, int nComm, int nOTU, int nch)
    : nComm_(nComm), nOTU_(nOTU), codeLength_(2 * nch + 1), rcst_(nLevels, 0), codes_(nLevels), tables_(nLevels),
      track_(nLevels, nOTU), codeViews_(nLevels, nullptr), tableViews_(nLevels, nullptr) {}

void TraitHierarchy::SizeLevel(int L, int nTypes) {
  rcst_[L] = nTypes;
  codes_[L] = OwnedMatrix<char>(nTypes, codeLength_);
  tables_[L] = OwnedMatrix<float>(nComm_, nTypes);
  // The views are taken after the assignment, so they point at the new matrices and not at the
  // ones just replaced.
  codeViews_[L] = codes_[L].get();
  tableViews_[L] = tables_[L].get();
}

TraitHierarchy Hierarchy(int nLevels, int nch, int nComm, int n, char** codes, float** W) {
  HandleEventInfoWhere("Hierarchy");
  if (nLevels < 0 || nLevels > nch || n < 0 || nComm < 0)
    throw std::invalid_argument("Hierarchy: levels, OTUs or communities out of range");
  RequireCodes(n, codes, 2 * nch, "Hierarchy");
  if (n > 0 && nComm > 0 && !W) throw std::invalid_argument("Hierarchy: no performances");
  TraitHierarchy h(nLevels, nComm, n, nch);
  // These flags are never reset between levels: an OTU pooled at one level stays out of every
  // later level.
  std::vector<char> pooled(static_cast<std::size_t>(n), 0);
  int types = n;
  for (int L = 0; L < nLevels; ++L) {
    int* track = h.track(L);
    if (L == 0) {
      // At level 0 each OTU is its own representative, numbered from 1.
      for (int p = 0; p < n; ++p) track[p] = p + 1;
    } else {
      // Later levels start from the previous track, so an OTU keeps its representative unless a
      // merge moves it.
      std::memcpy(track, h.track(L - 1), sizeof(int) * static_cast<std::size_t>(n));
    }
    // The key drops one trait (two characters) per level: with nch 3, L 0 compares 6 characters
    // and L 1 compares 4.
    const std::size_t key = 2 * static_cast<std::size_t>(nch - L);
    int pooledNow = 0;
    // Because j > i, the lowest unpooled index sharing the key becomes the representative.
    for (int i = 0; i + 1 < n; ++i) {
      if (pooled[i]) continue;
      for (int j = i + 1; j < n; ++j) {
        if (pooled[j] || std::strncmp(codes[i], codes[j], key) != 0) continue;
        // The members j represented so far follow j to its new representative.
        for (int m = j + 1; m < n; ++m)
          if (track[m] == track[j]) track[m] = track[i];
        track[j] = track[i];
        pooled[j] = 1;
        // The member's performances are folded into the representative's row, so the next level
        // sees the sums.
        for (int c = 0; c < nComm; ++c) AddPresent(W[i][c], W[j][c]);
        ++pooledNow;
      }
    }
    // With n 5, two OTUs pooled at level 0 and one more at level 1, types is 3 and then 2.
    types -= pooledNow;
    h.SizeLevel(L, types);
    char** typeCodes = h.codes(L);
    float** table = h.table(L);
    // t counts only representatives in OTU order, so code t and table column t describe the same
    // type.
    for (int p = 0, t = 0; p < n; ++p) {
      if (pooled[p]) continue;
      std::memcpy(typeCodes[t], codes[p], key);
      for (int c = 0; c < nComm; ++c)
        if (!IsMissing(W[p][c])) table[c][t] += W[p][c];
      ++t;
    }
  }
  return h;
}

std::vector<OwnedMatrix<double>> Indeterminacy(int nLevels, int nComm, const int* rcst, float*** tables) {
  HandleEventInfoWhere("Indeterminacy");
  std::vector<OwnedMatrix<double>> indet;
  for (int L = 0; L < nLevels; ++L) {
    indet.emplace_back(nComm, nComm);
    double** d = indet.back().get();
    float** x = tables[L];
    for (int j = 0; j < nComm; ++j)
      for (int k = j + 1; k < nComm; ++k) {
        int present = 0, shared = 0;
        for (int t = 0; t < rcst[L]; ++t) {
          const bool a = x[j][t] > 0, b = x[k][t] > 0;
          present += a || b;
          shared += a && b;
        }
        // A type counts as present when it is > 0. Types {1, 2} in j and {2, 3} in k give present
        // 3 and shared 1, so d is 2/3. The diagonal and the lower triangle are not written here.
        d[j][k] = present > 0 ? 1.0 - static_cast<double>(shared) / present : 0.0;
      }
  }
  return indet;
}

PooledTypes::PooledTypes(int nGroups, int nTraits, int nTypes)
    : nGroups_(nGroups), nTraits_(nTraits), pooled_(nGroups, nTraits), nStates_(nGroups, nTraits) {
  for (int g = 0; g < nGroups; ++g) {
    states_.emplace_back(nTraits, nTypes);
    freq_.emplace_back(nTraits, nTypes);
  }
}

PooledTypes PoolCSTs(int level, char** typeCodes, int nTypes, const int* groupOfType, int nGroups,
                     const int* chtype, int nch) {
  HandleEventInfoWhere("PoolCSTs");
  // When nch < level, an empty result with zero traits returns before any argument is checked.
  if (nch < level || nGroups <= 0) return PooledTypes(nGroups > 0 ? nGroups : 0, 0, 0);
  if (level < 1 || nTypes < 0) throw std::invalid_argument("PoolCSTs: level or number of types out of range");
  // Level 1 covers all nch traits, level 2 the first nch - 1.
  const int nTraits = nch - level + 1;
  RequireCodes(nTypes, typeCodes, 2 * nTraits, "PoolCSTs");
  if (nTypes > 0 && !groupOfType) throw std::invalid_argument("PoolCSTs: no groups of the types");
  if (!chtype) throw std::invalid_argument("PoolCSTs: no trait types");
  PooledTypes out(nGroups, nTraits, nTypes);
  // The scratch list of codes: one entry per type, cleared for every count.
  OwnedMatrix<char> found(nTypes, 3);
  for (int g = 0; g < nGroups; ++g)
    for (int i = 0; i < nTraits; ++i) {
      // Only the first character of each entry is cleared, before every call, so codes found for
      // an earlier trait or group do not carry over.
      for (int t = 0; t < nTypes; ++t) found[t][0] = '\0';
      int count = 0;
      int* freq = out.freq(g)[i];
      int* states = out.states(g)[i];
      // The group number is passed from 1, matching groupOfType.
      CountStatesFreqGroup(i, nTypes, &count, typeCodes, found.get(), freq, nTypes, groupOfType, g + 1);
      out.nStates()[g][i] = count;
      for (int s = 0; s < count; ++s) states[s] = CodePairValue(found[s][0], found[s][1]);
      int pooledState = 0;
      if (count > 0 && chtype[i] == 2) {
        int best = 0;
        for (int s = 1; s < count; ++s)
          if (freq[s] > freq[best]) best = s;
        pooledState = states[best];
      } else if (count > 0) {
        float weighted = 0, total = 0;
        for (int s = 0; s < count; ++s) {
          weighted += static_cast<float>(freq[s]) * static_cast<float>(states[s]);
          total += static_cast<float>(freq[s]);
        }
        // Rounds half up: frequencies {1, 1} of states {1, 2} give 1.5, then 2.0 after adding 0.5
        // and flooring, so the pooled state is 2.
        pooledState = static_cast<int>(std::floor(weighted / total + 0.5f));
      }
      out.pooled()[g][i] = pooledState;
    }
  return out;
}
