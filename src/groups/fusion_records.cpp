/*
 * Cuts agglomerative fusion records into partitions and pools identical objects. A cut starts
 * every object as its own group labelled by its object number, applies records through ApplyFusion
 * until g groups remain, and renumbers the labels to 1..g, refusing record sets that stop
 * elsewhere. ClusterPartitionCutter computes the record order once and reuses its renumbering
 * space across cuts; the free functions build a cutter or call the same helpers. ClusterIdenticals
 * labels pools of identical objects, and TrimRese then reduces a resemblance matrix to one entry
 * per pool.
 */
#include "groups/fusion_records.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "groups/label_ranks.hpp"

namespace {

void CheckGroupCount(int n, int g) {
  if (g < 1 || g > n)
    throw std::invalid_argument("cluster cut: " + std::to_string(g) + " groups asked of " + std::to_string(n) +
                                " objects");
}

// A record that a cut is about to apply must stay inside the partition.
void CheckClusterRecord(int n, const clusterReport& record) {
  if (record.nMembers < 0 || record.nMembers > n)
    throw std::invalid_argument("cluster record with " + std::to_string(record.nMembers) + " members of " +
                                std::to_string(n) + " objects");
  // A record of 0 or 1 member fuses nothing, so its member list is not read.
  if (record.nMembers < 2) return;
  if (!record.members) throw std::invalid_argument("cluster record without its member list");
  for (int k = 0; k < record.nMembers; ++k)
    if (record.members[k] < 1 || record.members[k] > n)
      throw std::invalid_argument("cluster record with member " + std::to_string(record.members[k]) +
                                  " outside 1.." + std::to_string(n));
}

// Renumbers object-number labels (1..n) to 1..k with the work space `seen`
// (n + 1 entries); returns k.
int RenumberWithWork(int n, int* labels, std::vector<int>& seen) {
  // seen is indexed by label, hence n + 1 entries; a present label is first marked 1, then
  // replaced by its rank.
  seen.assign(static_cast<std::size_t>(n) + 1, 0);
  for (int i = 0; i < n; ++i) {
    if (labels[i] < 1 || labels[i] > n)
      throw std::invalid_argument("label " + std::to_string(labels[i]) + " outside 1.." + std::to_string(n));
    seen[labels[i]] = 1;
  }
  int k = 0;
  // Example: labels {3,3,5,1} with n = 5 mark 1, 3 and 5, which become 1, 2 and 3, giving
  // {2,2,3,1} and k = 3.
  for (int v = 1; v <= n; ++v)
    if (seen[v]) seen[v] = ++k;
  for (int i = 0; i < n; ++i) labels[i] = seen[labels[i]];
  return k;
}

// Starts every object in its own group and applies the records (in `order`,
// or in fusion order when it is null) until g groups remain. Returns how many
// records were taken; *level receives the level of the last one that fused.
int ApplyUntil(int n, int g, int* partition, const clusterReport* records, const int* order, double* level) {
  for (int i = 0; i < n; ++i) partition[i] = i + 1;
  if (level) *level = 0;
  // With one object or g = n no record is needed, and the identity partition is the answer.
  if (n < 2 || g == n) return 0;
  int groups = n, taken = 0;
  // A record of fewer than 2 members is consumed without merging, so the records can run out with
  // more than g groups; FinishCut then refuses.
  while (groups != g && taken < n - 1) {
    const clusterReport& record = records[order ? order[taken] : taken];
    ++taken;
    CheckClusterRecord(n, record);
    // ApplyFusion relabels every listed member to the first one, so each group formed ends with a
    // single label.
    if (ApplyFusion(record.nMembers, record.members, partition)) {
      --groups;
      if (level) *level = record.level;
    }
  }
  return taken;
}

void FinishCut(int n, int g, int* partition, std::vector<int>& work) {
  const int k = RenumberWithWork(n, partition, work);
  // groups counts applied records rather than distinct labels, so the renumbered count is checked
  // against g here.
  if (k != g)
    throw std::invalid_argument("cluster records leave " + std::to_string(k) + " groups where " +
                                std::to_string(g) + " were asked");
}

template <class T>
void Identicals(int n, T** s, int* labels, int* g, bool isDissim, const int* patterns) {
  for (int i = 0; i < n; ++i) labels[i] = i + 1;
  // Identity is an exact comparison: 0 for dissimilarities, 1 for similarities.
  const T same = isDissim ? T(0) : T(1);
  for (int i = 0; i < n - 1; ++i)
    for (int j = i + 1; j < n; ++j)
      if (s[i][j] == same && (!patterns || patterns[i] == patterns[j])) labels[j] = labels[i];
  *g = n > 0 ? RenumberObjectLabels(n, labels) : 0;
}

template <class T>
void Trim(int n, int g, const int* labels, T** R, T** out) {
  // first[p] is the smallest object index in pool p + 1, or -1 until one is seen.
  std::vector<int> first(static_cast<std::size_t>(g > 0 ? g : 0), -1);
  for (int i = 0; i < n; ++i) {
    if (labels[i] < 1 || labels[i] > g)
      throw std::invalid_argument("TrimRese: label " + std::to_string(labels[i]) + " outside 1.." +
                                  std::to_string(g));
    if (first[labels[i] - 1] < 0) first[labels[i] - 1] = i;
  }
  for (int k = 0; k < g; ++k)
    if (first[k] < 0) throw std::invalid_argument("TrimRese: pool " + std::to_string(k + 1) + " is empty");
  for (int a = 0; a < g; ++a) {
    const int ra = first[a];
    out[a][a] = R[ra][ra];
    for (int b = a + 1; b < g; ++b) {
      const int rb = first[b];
      // First objects need not rise with the pool number, so the pair is read in whichever order
      // stays in the upper half.
      out[a][b] = ra < rb ? R[ra][rb] : R[rb][ra];
    }
  }
}

}  // namespace

std::vector<int> FusionCutOrder(int n, const clusterReport* records, int method) {
  const int m = n > 1 ? n - 1 : 0;
  std::vector<int> order(static_cast<std::size_t>(m));
  for (int k = 0; k < m; ++k) order[k] = k;
  // Only method 3 with at least three objects is reordered, and the exchange swaps only on
  // strictly greater levels.
  if (method == 3 && n >= 3) {
    for (int a = 0; a < m - 1; ++a)
      for (int b = a + 1; b < m; ++b)
        if (records[order[a]].level > records[order[b]].level) std::swap(order[a], order[b]);
  }
  return order;
}

ClusterPartitionCutter::ClusterPartitionCutter(int n, const clusterReport* records, int method)
    : n_(n), records_(records), order_(FusionCutOrder(n, records, method)) {}

void ClusterPartitionCutter::Cut(int g, int* partition, double* level) {
  CheckGroupCount(n_, g);
  ApplyUntil(n_, g, partition, records_, order_.data(), level);
  FinishCut(n_, g, partition, rank_);
}

void CheckFusionRecord(int n, const clusterReport& record) { CheckClusterRecord(n, record); }

void GetClusterPartition(int n, int g, int* partition, const clusterReport* records) {
  CheckGroupCount(n, g);
  std::vector<int> work;
  ApplyUntil(n, g, partition, records, nullptr, nullptr);
  FinishCut(n, g, partition, work);
}

void GetClusterPartitionNew(int n, int g, int* partition, const clusterReport* records, int method) {
  ClusterPartitionCutter(n, records, method).Cut(g, partition);
}

void GetClusterPartitionLevel(int n, int g, int* partition, double* level, const clusterReport* records,
                              int method) {
  ClusterPartitionCutter(n, records, method).Cut(g, partition, level);
}

void GetClusterPartitionWhich(int n, int g, int* partition, int* which, const clusterReport* records) {
  CheckGroupCount(n, g);
  const int taken = ApplyUntil(n, g, partition, records, nullptr, nullptr);
  // coarser keeps the object-number labels of the cut before renumbering, so the next record can
  // be applied to it directly.
  std::vector<int> coarser(partition, partition + n), work;
  FinishCut(n, g, partition, work);
  // After the last record there is no coarser partition, and which keeps its contents.
  if (taken >= n - 1) return;  // no record after the cut
  const clusterReport& next = records[taken];
  CheckClusterRecord(n, next);
  if (!ApplyFusion(next.nMembers, next.members, coarser.data())) return;
  RenumberWithWork(n, coarser.data(), work);
  for (int i = 0; i < n; ++i)
    if (coarser[i] != partition[i]) {
      which[0] = coarser[i];
      which[1] = partition[i];
      return;
    }
}

void RenamePartitionLabels(int n, int g, int* labels) {
  if (n < 1 || g < 1) return;
  std::vector<int> positive = groups_detail::DistinctLabels(n, labels);
  // The distinct list is searched as ascending, so labels of 0 or below sit at its front and are
  // dropped.
  positive.erase(positive.begin(), std::upper_bound(positive.begin(), positive.end(), 0));
  const int m = static_cast<int>(positive.size());
  // After step k = g every label above the g-th has come down by (d_g - g).
  const long shift = m >= g ? static_cast<long>(positive[g - 1]) - g : 0;
  for (int i = 0; i < n; ++i) {
    if (labels[i] <= 0) continue;
    const int rank = static_cast<int>(std::lower_bound(positive.begin(), positive.end(), labels[i]) - positive.begin());
    labels[i] = rank < g ? rank + 1 : static_cast<int>(labels[i] - shift);
  }
}

int RenumberObjectLabels(int n, int* labels) {
  std::vector<int> work;
  return n > 0 ? RenumberWithWork(n, labels, work) : 0;
}

bool ApplyFusion(int nMembers, const int* members, int* partition) {
  if (nMembers < 2) return false;
  // members are 1-based object numbers, so members[k] - 1 is the array slot.
  for (int k = 1; k < nMembers; ++k) partition[members[k] - 1] = members[0];
  return true;
}

void ClusterIdenticals(int n, float** s, int* labels, int* g, bool isDissim, const int* patterns) {
  Identicals(n, s, labels, g, isDissim, patterns);
}
void ClusterIdenticals(int n, double** s, int* labels, int* g, bool isDissim, const int* patterns) {
  Identicals(n, s, labels, g, isDissim, patterns);
}

void TrimRese(int n, int g, const int* labels, float** R, float** out) { Trim(n, g, labels, R, out); }
void TrimRese(int n, int g, const int* labels, double** R, double** out) { Trim(n, g, labels, R, out); }

std::unique_ptr<TreeNode> NewNode(int key) {
  return std::make_unique<TreeNode>(TreeNode{key, 0.0, nullptr, nullptr, nullptr});
}
