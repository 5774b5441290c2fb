/*
 * Turns arbitrary int labels into 0-based column numbers: DistinctLabels lists the labels in
 * ascending order, and LabelRanks finds each object's position in that list by binary search.
 */
#include "groups/label_ranks.hpp"

#include <algorithm>

#include "numeric/totals.hpp"

namespace groups_detail {

std::vector<int> DistinctLabels(int n, const int* labels) {
  if (n < 1) return {};
  std::vector<int> distinct(static_cast<std::size_t>(n));
  if (!labels) {
    for (int i = 0; i < n; ++i) distinct[i] = i + 1;
    return distinct;
  }
  int found = 0;
  CountGroupsNew(n, labels, &found, distinct.data());
  // found is the number of labels CountGroupsNew wrote, so the vector is trimmed to them.
  distinct.resize(static_cast<std::size_t>(found));
  return distinct;
}

void LabelRanks(int n, const int* labels, const std::vector<int>& distinct, int* rank) {
  for (int i = 0; i < n; ++i) {
    const int label = labels ? labels[i] : i + 1;
    // lower_bound needs distinct in ascending order. Example: distinct {3,7,9} and label 7 give
    // rank 1.
    rank[i] = static_cast<int>(std::lower_bound(distinct.begin(), distinct.end(), label) - distinct.begin());
  }
}

}  // namespace groups_detail
