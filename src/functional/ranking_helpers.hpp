// Small routines that the trait-subset ranking and its settings dialog share:
// the per-trait attribute vectors put into the order of a trait subset, the
// partition of a population-by-community matrix into its parts, and the test
// for a nominal variable among type codes. None reads or writes session state.
//
// Conventions: vectors and matrices are 0-based; an order holds 1-based
// positions. Type codes: 1 binary, 2 nominal, 3 quantitative, 4 ordinal.
#pragma once

// Each of the four vectors (n entries) is rearranged in place so that entry i
// becomes the former entry at position order[i] - 1. An order entry outside
// 1..n leaves entry i as it was.
void ReorderVectors(int n, const int* order, int* states, int* types, float* ranges, float* weights);

// The partition of the first nRows rows of W (nRows x nComm), shared by
// DataPartition and DataPartitionL: sums[c][0] += the sum of the present
// values of column c. Then every cell > 0 becomes the column's mean per
// present OTU, sums[c][0] / richness[c] (part 3), or the cell minus that mean
// (part 2); cells <= 0 and -999 are kept, and part 1 changes nothing. With
// richness null the present cells (> 0) of each column are counted here. A
// column whose richness is not above 0 keeps its cells. Part 2 then sets
// every sums[c][0] to 0.
void PartitionCommunityColumns(int nRows, int nComm, const int* richness, int part, float** W, float** sums);

// data is nPop rows by nComm columns, changed in place; totals[c][0] receives
// the sum of the present values of column c (-999 left out: an empty sum is
// 0; the partition is that of DataPartition, functional/trait_hierarchy.hpp,
// with the richness given: PartitionCommunityColumns above). Then, for every
// cell above 0: part 3 sets it to the column's mean per present population,
// totals / richness[c]; part 2 subtracts that mean from it (and the totals
// are cleared afterwards); part 1 changes nothing. A community whose richness
// is not above 0 keeps its cells (there is no mean to take).
void DataPartitionL(int nPop, int nComm, const int* richness, int part, float** data, float** totals);
// Whether the partition `part` changes the data (parts 2 and 3).
bool DataPartitionChangesData(int part);

// True when some of the n type codes is 2 (nominal); false for n below 1.
bool HasQualitTrait(int n, const int* types);
