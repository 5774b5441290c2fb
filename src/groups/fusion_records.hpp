// Fusion records of agglomerative clusterings, the partitions cut from them,
// and the pooling of identical objects before a clustering.
//
// Conventions
// - A clustering of n objects fills n - 1 records `clusterReport` in fusion
//   order; the caller allocates them (each `members` with room for n ints)
//   and frees them. Object numbers in records and partitions count from 1,
//   arrays from 0.
// - A partition holds one label per object, 1..g. Because the first member
//   of every record made by the clusterings is the smallest object number of
//   its group, the groups of a cut are numbered in the order of their
//   smallest objects.
// - Resemblance matrices are read in their upper half [i][j], i < j (TrimRese
//   also reads the diagonal); -999 has no special meaning here.
// - Method codes: 1 single linkage, 2 complete linkage, 3 sum of squares,
//   4 UPGMA, 5 WPGMA. Sum-of-squares records (method 3, n >= 3) are cut in
//   ascending order of `level` by the exchange sort of FusionCutOrder, the
//   others in fusion order.
// - The cuts refuse with std::invalid_argument: g outside 1..n, a record
//   with more than n members or a member outside 1..n, and records that
//   leave more than g groups.
#pragma once

#include <memory>
#include <vector>

// One fusion step. Fields a clustering does not write keep what the caller
// put there.
struct clusterReport {
  double level;           // fusion level (per clustering: see clustering.hpp)
  double criterion;       // second value of the fusion
  int nMembers;           // objects in the group formed
  int* members;           // 1-based: first subgroup in order, then the second
  int lastOfFirstGroup;   // object number of the last member of the first subgroup
  double branchLength1;   // level minus the level of the first subgroup
  double branchLength2;   // level minus the level of the second subgroup
  double* eigenVector1;   // 2 values: eigenvector of the larger eigenvalue
  double* component1;     // p values: the fused vectors projected on eigenVector1
  double* eigenVector2;   // 2 values: eigenvector of the smaller eigenvalue
  double* component2;     // p values: the fused vectors projected on eigenVector2
};

// The order in which the cuts apply the n - 1 records: fusion order, or for
// method 3 with n >= 3 the exchange sort by ascending level (for every
// position a and every later position b, swap when level[a] > level[b]).
std::vector<int> FusionCutOrder(int n, const clusterReport* records, int method);

// Cuts one record array many times (the order is found once). Cut writes
// the partition into g groups and, when `level` is given, the level of the
// last record applied (0 when nothing was applied).
class ClusterPartitionCutter {
 public:
  ClusterPartitionCutter(int n, const clusterReport* records, int method);
  void Cut(int g, int* partition, double* level = nullptr);

 private:
  int n_;
  const clusterReport* records_;
  std::vector<int> order_;
  std::vector<int> rank_;  // work space of the renumbering
};

// Partition into g groups, records applied in fusion order.
void GetClusterPartition(int n, int g, int* partition, const clusterReport* records);
// As GetClusterPartition, sum-of-squares records (method 3) by ascending level.
void GetClusterPartitionNew(int n, int g, int* partition, const clusterReport* records, int method);
// As GetClusterPartitionNew, and *level = level of the last record applied
// (0 when g = n).
void GetClusterPartitionLevel(int n, int g, int* partition, double* level, const clusterReport* records,
                              int method);
// Partition into g groups (fusion order) and, in which[0] and which[1], the
// labels in the partitions into g - 1 and g groups of the first object that
// the next fusion moves. With no next record (g = 1), or when it moves no
// label, `which` is left as it was. Needs n >= 2.
void GetClusterPartitionWhich(int n, int g, int* partition, int* which, const clusterReport* records);

// Refuses (std::invalid_argument) a record with a count outside 0..n or, when
// it has 2 members or more, a missing member list or a member outside 1..n.
void CheckFusionRecord(int n, const clusterReport& record);

// Renumbers labels in place, keeping their order: the k-th smallest distinct
// positive label becomes k for k = 1..g; labels above the g-th keep their
// gaps; labels <= 0 are left as they are.
void RenamePartitionLabels(int n, int g, int* labels);

// Labels that are object numbers (1..n) renumbered to 1..k in ascending
// order; returns k. Labels outside 1..n are refused (std::invalid_argument).
int RenumberObjectLabels(int n, int* labels);

// Applies one fusion to a partition whose labels are object numbers: every
// member after the first takes the label members[0]. Returns false (and
// changes nothing) for fewer than 2 members.
bool ApplyFusion(int nMembers, const int* members, int* partition);

// Pools of identical objects: for every pair i < j (i outer) with s[i][j]
// exactly 1 (exactly 0 with isDissim), j takes the current label of i; then
// *g = the number of pools and labels 1..*g in the order of first objects.
// With `patterns` (one number per object, null for none) only objects of the
// same pattern pool: with missing values a resemblance of 1 compares only
// what both objects have and is not transitive, so that without the
// patterns the pools would follow the order of the objects; objects with
// the same missing values and a resemblance of 1 are the same in every
// value, and their pools are the same in any order.
void ClusterIdenticals(int n, float** s, int* labels, int* g, bool isDissim, const int* patterns = nullptr);
void ClusterIdenticals(int n, double** s, int* labels, int* g, bool isDissim, const int* patterns = nullptr);

// Resemblance between pools: out[a][a] and out[a][b] (b > a) = R of the first
// objects of pools a + 1 and b + 1; the lower half of out is not written.
// Labels must be 1..g, every pool present (else std::invalid_argument).
void TrimRese(int n, int g, const int* labels, float** R, float** out);
void TrimRese(int n, int g, const int* labels, double** R, double** out);

// A tree node: key from the argument, value 0, no links.
struct TreeNode {
  int key;
  double value;
  TreeNode* left;
  TreeNode* right;
  TreeNode* parent;
};
std::unique_ptr<TreeNode> NewNode(int key);
