// Group labels as column numbers: the distinct labels of a set of objects in
// ascending order and the rank of every object's label among them. The
// belonging matrices and the renumbering of partitions share these.
//
// Labels are any int; a null label array stands for 1..n (every object its
// own group). Ranks count from 0.
#pragma once

#include <vector>

namespace groups_detail {

// The distinct labels in ascending order (empty for n < 1).
std::vector<int> DistinctLabels(int n, const int* labels);

// rank[i] = position of object i's label in `distinct` (which must hold it).
void LabelRanks(int n, const int* labels, const std::vector<int>& distinct, int* rank);

}  // namespace groups_detail
