#include "functional/ranking_helpers.hpp"

#include <vector>

#include "base/progress.hpp"

namespace {

template <class T>
void Reorder(int n, const int* order, T* v) {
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
  Reorder(n, order, states);
  Reorder(n, order, types);
  Reorder(n, order, ranges);
  Reorder(n, order, weights);
}

void DataPartitionL(int nPop, int nComm, const int* richness, int part, float** data, float** totals) {
  HandleEventInfoWhere("DataPartitionL");
  for (int c = 0; c < nComm; ++c) {
    float total = 0;
    for (int p = 0; p < nPop; ++p) total += data[p][c];
    totals[c][0] = total;
  }
  if (part == 2 || part == 3) {
    for (int c = 0; c < nComm; ++c) {
      if (richness[c] <= 0) continue;
      const float mean = totals[c][0] / static_cast<float>(richness[c]);
      for (int p = 0; p < nPop; ++p) {
        if (data[p][c] > 0) data[p][c] = part == 3 ? mean : data[p][c] - mean;
      }
    }
  }
  if (part == 2) {
    for (int c = 0; c < nComm; ++c) totals[c][0] = 0;
  }
}

bool HasQualitTrait(int n, const int* types) {
  for (int i = 0; i < n; ++i) {
    if (types[i] == 2) return true;
  }
  return false;
}
