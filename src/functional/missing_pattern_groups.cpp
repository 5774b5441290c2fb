#include "functional/missing_pattern_groups.hpp"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "base/missing.hpp"
#include "numeric/random.hpp"

MissingPatternGroups GroupOtusByMissingTraits(int nOTU, int nTraits, const float* const* B, const int* selection,
                                              const int* nesting) {
  MissingPatternGroups out;
  if (nOTU < 1) return out;
  const std::size_t n = static_cast<std::size_t>(nOTU);
  // Each OTU's pattern: one flag per selected trait, 1 where it is missing.
  std::vector<int> columns;
  if (B)
    for (int j = 0; j < nTraits; ++j)
      if (!selection || selection[j] == 1) columns.push_back(j);
  const std::size_t m = columns.size();
  std::vector<unsigned char> flags(n * m);
  for (std::size_t k = 0; k < n; ++k)
    for (std::size_t c = 0; c < m; ++c) flags[k * m + c] = IsMissing(B[k][columns[c]]) ? 1 : 0;
  auto pattern = [&](int k) { return flags.data() + static_cast<std::size_t>(k) * m; };
  auto samePattern = [&](int a, int b) { return m == 0 || std::memcmp(pattern(a), pattern(b), m) == 0; };

  // Each OTU's pattern named by its first OTU.
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return m > 0 && std::memcmp(pattern(a), pattern(b), m) < 0;
  });
  std::vector<int> first(n);
  for (std::size_t t = 0; t < n; ++t) {
    const bool opens = t == 0 || !samePattern(order[t - 1], order[t]);
    out.patterns += opens;
    first[order[t]] = opens ? order[t] : first[order[t - 1]];
  }

  // Groups: the user's label, then the pattern.
  auto label = [&](int k) { return nesting ? nesting[k] : 0; };
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    if (label(a) != label(b)) return label(a) < label(b);
    return first[a] < first[b];
  });
  out.labels.assign(n, 0);
  std::size_t size = 0;
  for (std::size_t t = 0; t < n; ++t) {
    const int k = order[t];
    const bool opens = t == 0 || label(order[t - 1]) != label(k) || first[order[t - 1]] != first[k];
    if (opens) {
      out.alone += size == 1;
      size = 0;
      ++out.groups;
    }
    ++size;
    out.labels[static_cast<std::size_t>(k)] = out.groups - 1;
  }
  out.alone += size == 1;
  return out;
}

MissingPatternGroups JointTestGroups(const PermTest_FunctionalPhyl_Correl_Input& in) {
  const bool nested = in.restrictPermutation == 1 && !in.weightedNullModel;
  // Across the patterns every OTU is exchangeable: one pattern, so that only
  // the user's groups restrict the permutations.
  const float* const* B = in.permuteAcrossPatterns ? nullptr : in.B;
  return GroupOtusByMissingTraits(in.nOTU, in.nTraits, B, nullptr, nested ? in.nesting : nullptr);
}

void PrintPermutationGroups(std::FILE* fp, const PermTest_FunctionalPhyl_Correl_Input& in) {
  const MissingPatternGroups g = JointTestGroups(in);
  if (!g.Restricting()) return;
  const bool nested = in.restrictPermutation == 1 && !in.weightedNullModel && in.nesting;
  std::fprintf(fp,
               nested ? "Permutations of OTUs within %d groups of the same nesting group and missing traits; OTUs "
                        "alone in their group, kept in place: %d\n"
                      : "Permutations of OTUs within %d groups of the same missing traits; OTUs alone in their "
                        "group, kept in place: %d\n",
               g.groups, g.alone);
}

GroupedOccurrences::GroupedOccurrences(int nComm, int nOTU, const double* const* W, const int* labels) {
  Build(nComm, nOTU, W, labels);
}

GroupedOccurrences::GroupedOccurrences(int nComm, int nOTU, const float* const* W, const int* labels) {
  Build(nComm, nOTU, W, labels);
}

template <class T>
void GroupedOccurrences::Build(int nComm, int nOTU, const T* const* W, const int* labels) {
  nOTU_ = nOTU > 0 ? nOTU : 0;
  int groups = 0;
  for (int k = 0; k < nOTU_; ++k) groups = std::max(groups, labels[k] + 1);
  // The occurrences of each group in the order of the occurrence list
  // (communities, then OTUs), and the OTUs with one.
  std::vector<int> pooled(static_cast<std::size_t>(groups), 0), taking(static_cast<std::size_t>(groups), 0);
  std::vector<char> occurs(static_cast<std::size_t>(nOTU_), 0);
  for (int i = 0; i < nComm; ++i)
    for (int k = 0; k < nOTU_; ++k)
      if (W[i][k] > 0) {
        ++pooled[static_cast<std::size_t>(labels[k])];
        occurs[static_cast<std::size_t>(k)] = 1;
      }
  for (int k = 0; k < nOTU_; ++k) taking[static_cast<std::size_t>(labels[k])] += occurs[static_cast<std::size_t>(k)];
  poolStart_.assign(static_cast<std::size_t>(groups) + 1, 0);
  takerStart_.assign(static_cast<std::size_t>(groups) + 1, 0);
  for (int g = 0; g < groups; ++g) {
    poolStart_[g + 1] = poolStart_[g] + pooled[g];
    takerStart_[g + 1] = takerStart_[g] + taking[g];
  }
  pool_.assign(static_cast<std::size_t>(poolStart_[groups]), 0);
  takers_.assign(static_cast<std::size_t>(takerStart_[groups]), 0);
  std::vector<int> next(poolStart_.begin(), poolStart_.end() - 1);
  for (int i = 0; i < nComm; ++i)
    for (int k = 0; k < nOTU_; ++k)
      if (W[i][k] > 0) pool_[next[labels[k]]++] = k + 1;
  next.assign(takerStart_.begin(), takerStart_.end() - 1);
  for (int k = 0; k < nOTU_; ++k)
    if (occurs[k]) takers_[next[labels[k]]++] = k;
}

void GroupedOccurrences::Draw(int* list) {
  for (int k = 0; k < nOTU_; ++k) list[k] = k + 1;
  const int groups = static_cast<int>(poolStart_.size()) - 1;
  for (int g = 0; g < groups; ++g) {
    int* pool = pool_.data() + poolStart_[g];
    RndListSpecified(poolStart_[g + 1] - poolStart_[g], pool);
    for (int t = takerStart_[g]; t < takerStart_[g + 1]; ++t) list[takers_[t]] = pool[t - takerStart_[g]];
  }
}
