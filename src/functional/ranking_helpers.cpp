/*
 * Helpers that reorder per-trait vectors by a 1-based order, partition a community matrix in place
 * by column means, and look for a nominal type code.
 */
#include "functional/ranking_helpers.hpp"

#include <vector>

#include "base/missing.hpp"
#include "base/progress.hpp"

bool DataPartitionChangesData(int part) { return part == 2 || part == 3; }

namespace {

template <class T>
void PermuteEntries(int n, const int* order, T* v) {
  if (!v) return;
  // The copy keeps the original entries, so order {3,1,2} turns {a,b,c} into {c,a,b}; a null
  // vector is skipped.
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

void PartitionCommunityColumns(int nRows, int nComm, const int* richness, int part, float** W, float** sums) {
  for (int c = 0; c < nComm; ++c) {
    float total = 0;
    int present = 0;
    for (int p = 0; p < nRows; ++p) {
      const float v = W[p][c];
      if (IsMissing(v)) continue;
      total += v;
      if (v > 0) ++present;
    }
    sums[c][0] += total;
    const int count = richness ? richness[c] : present;
    if (DataPartitionChangesData(part) && count > 0) {
      // The mean uses the accumulated sums, so sums must start at 0 for a plain mean. Example:
      // column {2,0,4} gives 6/2 = 3, which part 3 turns into {3,0,3} and part 2 into {-1,0,1}.
      const float mean = sums[c][0] / static_cast<float>(count);
      for (int p = 0; p < nRows; ++p)
        if (W[p][c] > 0) W[p][c] = part == 3 ? mean : W[p][c] - mean;
    }
  }
  if (part == 2)
    for (int c = 0; c < nComm; ++c) sums[c][0] = 0;
}

void DataPartitionL(int nPop, int nComm, const int* richness, int part, float** data, float** totals) {
  HandleEventInfoWhere("DataPartitionL");
  // Clears the totals first, because the partition adds to them.
  for (int c = 0; c < nComm; ++c) totals[c][0] = 0;
  PartitionCommunityColumns(nPop, nComm, richness, part, data, totals);
}

bool HasQualitTrait(int n, const int* types) {
  for (int i = 0; i < n; ++i) {
    if (types[i] == 2) return true;
  }
  return false;
}
