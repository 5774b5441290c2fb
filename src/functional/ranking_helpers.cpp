#include "functional/ranking_helpers.hpp"

#include <vector>

#include "base/progress.hpp"
#include "functional/trait_hierarchy.hpp"

namespace {

template <class T>
void PermuteEntries(int n, const int* order, T* v) {
  if (!v) return;
  const std::vector<T> copy(v, v + n);
  for (int i = 0; i < n; ++i) {
    const int from = order[i] - 1;
    if (from >= 0 && from < n) v[i] = copy[from];
  }
}

}  // namespace

void ReorderVectors(int n, const int* order, int* states, int* types, float* ranges, float* weights) {
  HandleEventInfoWhere("ReorderVectors");
  if (n < 1 || !order) return;
  PermuteEntries(n, order, states);
  PermuteEntries(n, order, types);
  PermuteEntries(n, order, ranges);
  PermuteEntries(n, order, weights);
}

void DataPartitionL(int nPop, int nComm, const int* richness, int part, float** data, float** totals) {
  HandleEventInfoWhere("DataPartitionL");
  for (int c = 0; c < nComm; ++c) totals[c][0] = 0;
  PartitionCommunityColumns(nPop, nComm, richness, part, data, totals);
}

bool HasQualitTrait(int n, const int* types) {
  for (int i = 0; i < n; ++i) {
    if (types[i] == 2) return true;
  }
  return false;
}
