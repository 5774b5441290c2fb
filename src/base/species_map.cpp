/*
 * Merges the rows of a species map that share an id by OR-ing each later row's '1' marks into the
 * first row with that id. Kept rows and their ids then move to the front through KeepRows and
 * KeepColumns. PoolSpeciesRows ORs OTU rows into group rows the same way.
 */
#include "base/species_map.hpp"

#include <cstring>
#include <unordered_map>

namespace {
bool IsMark(char c) { return c == '1'; }
}  // namespace

int MergeSpeciesRows(int n, int nSpecies, char** map, int* ids) {
  if (n < 1) return 0;
  std::unordered_map<int, int> first;
  first.reserve(static_cast<std::size_t>(n));
  std::vector<char> keep(static_cast<std::size_t>(n), 0);
  std::vector<int> keptAt;
  for (int i = 0; i < n; ++i) {
    // The slot stored is where the row lands in keptAt; for ids 5, 7, 5, row 2 finds slot 0 and
    // ORs into row 0.
    const auto [it, inserted] = first.try_emplace(ids[i], static_cast<int>(keptAt.size()));
    if (inserted) {
      keep[i] = 1;
      keptAt.push_back(i);
      continue;
    }
    char* into = map[keptAt[it->second]];
    for (int s = 0; s < nSpecies; ++s)
      if (IsMark(map[i][s])) into[s] = '1';
  }
  KeepRows(map, n, keep);
  std::vector<int> scratch;
  KeepColumns(ids, n, keep, scratch);
  return static_cast<int>(keptAt.size());
}

void PoolSpeciesRows(int nOTUs, int nGroups, int nSpecies, char** otuMap, char** groupMap, const int* groupOf) {
  for (int g = 0; g < nGroups; ++g) std::memset(groupMap[g], '0', static_cast<std::size_t>(std::max(nSpecies, 0)));
  for (int o = 0; o < nOTUs; ++o) {
    const int g = groupOf[o];
    // OTUs with group 0 or an out-of-range group are skipped.
    if (g < 1 || g > nGroups) continue;
    for (int s = 0; s < nSpecies; ++s)
      if (IsMark(otuMap[o][s])) groupMap[g - 1][s] = '1';
  }
}
