// Dendrogram layout of an agglomerative clustering on the drawing layer
// (window 2; drawing.hpp). Only `level`, `nMembers` and `members` of the n - 1
// fusion records (fusion_records.hpp) are read, levels in single precision.
// The objects are horizontal lines stacked from the bottom up in the order of
// the last record's member list; fusion levels run from left to right (for
// similarities the greatest similarity stands at the left end and the ticks
// are labelled with similarities); a vertical connector joins the two groups
// of every fusion. Nothing is written: the layer draws nothing.
//
// - labels: one per object, or empty for the object numbers.
// - hSize 0 gives the default window of 5.0 by 5.1 inches.
// - Method codes 3 and 6 lay the fusions out by rising level.
// - n < 2 draws nothing; a fusion with fewer than two active members draws no
//   connector; every level 0 gives one tick at the base. Records with a count
//   outside 0..n or a member outside 1..n are refused (std::invalid_argument).
#pragma once

#include <string>
#include <vector>

#include "groups/fusion_records.hpp"

void Dendrogram(int n, const clusterReport* records, int method, const std::vector<std::string>& labels,
                float hSize, float vSize, bool isDistance, const std::string& title);

// As Dendrogram, but the objects' lines start at their first fusion, and
// every fusion draws the line of the group it forms from the previous level
// (the base at the first fusion).
void Dendrogram_45(int n, const clusterReport* records, int method, const std::vector<std::string>& labels,
                   float hSize, float vSize, bool isDistance, const std::string& title);
