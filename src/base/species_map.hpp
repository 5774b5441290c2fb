// Species maps: per row (an OTU, a type or a group) a string of '0'/'1'
// flags, one per species. Rows that stand for one type are merged into the
// first of them; rows of OTUs are pooled into groups. Row order follows the
// session's convention of exchanging row pointers only.
#pragma once

#include <algorithm>
#include <vector>

// Rows whose keep flag is set come first, in their order, then the others:
// row pointers only are exchanged.
template <class T>
void KeepRows(T** rows, int n, const std::vector<char>& keep) {
  std::vector<T*> order;
  order.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    if (keep[i]) order.push_back(rows[i]);
  for (int i = 0; i < n; ++i)
    if (!keep[i]) order.push_back(rows[i]);
  std::copy(order.begin(), order.end(), rows);
}

// The same for the first n cells of one row.
template <class T>
void KeepColumns(T* row, int n, const std::vector<char>& keep, std::vector<T>& scratch) {
  scratch.clear();
  for (int j = 0; j < n; ++j)
    if (keep[j]) scratch.push_back(row[j]);
  for (int j = 0; j < n; ++j)
    if (!keep[j]) scratch.push_back(row[j]);
  std::copy(scratch.begin(), scratch.end(), row);
}

// Rows of a row-by-species map (nSpecies columns) with equal ids become one
// row (the first), which takes the marks of the others; the ids are compacted
// in the same way. Returns the number of rows left.
int MergeSpeciesRows(int n, int nSpecies, char** map, int* ids);

// groupMap row g - 1 (groups numbered 1 to nGroups) = the OR of the otuMap
// rows of the OTUs whose group is g, over nSpecies columns; other groups are
// ignored.
void PoolSpeciesRows(int nOTUs, int nGroups, int nSpecies, char** otuMap, char** groupMap, const int* groupOf);
