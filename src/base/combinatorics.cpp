#include "base/combinatorics.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// The factors run in T itself, so no cast can overflow; once the product is
// infinite it stays so and the loop ends (a huge x costs no more than the
// first overflow).
template <class T>
T FactorialT(T x) {
  if (x == 0) return 1;
  if (!std::isfinite(x)) return x;
  T k = std::trunc(x) - 1;
  if (k < 2) return x;
  T result = x;
  for (; k >= 2 && std::isfinite(result); k -= 1) result *= k;
  return result;
}
}  // namespace

long double Factorial(long double x) { return FactorialT(x); }
double Factorial(double x) { return FactorialT(x); }
float Factorial(float x) { return FactorialT(x); }
long double Factorial(int x) { return FactorialT(static_cast<long double>(x)); }

std::optional<std::int64_t> Binomial(int n, int k) {
  if (k < 0 || n < 0 || k > n) return 0;
  if (k > n - k) k = n - k;
  // result_i = C(n - k + i, i) = result_{i-1} * (n - k + i) / i, exact at every step.
  // The intermediate product stays below 2^63 * 2^31, well within 128 bits.
  unsigned __int128 result = 1;
  for (int i = 1; i <= k; ++i) {
    result = result * static_cast<unsigned __int128>(n - k + i) / static_cast<unsigned __int128>(i);
    if (result > static_cast<unsigned __int128>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
  }
  return static_cast<std::int64_t>(result);
}

namespace {
std::uint64_t CappedSum(std::uint64_t a, std::uint64_t b, std::uint64_t cap) {
  return a >= cap || b >= cap - a ? cap : a + b;
}
}  // namespace

std::uint64_t SaturatingProduct(std::uint64_t a, std::uint64_t b, std::uint64_t cap) {
  if (a == 0 || b == 0) return 0;
  return a >= cap || b >= cap || a > (cap - 1) / b ? cap : a * b;
}

std::uint64_t PermutationsWithinGroups(const std::vector<int>& sizes, std::uint64_t cap) {
  if (cap < 1) cap = 1;
  std::uint64_t count = 1;
  for (int n : sizes)
    for (int k = 2; k <= n; ++k) {
      count = SaturatingProduct(count, static_cast<std::uint64_t>(k), cap);
      if (count >= cap) return cap;
    }
  return std::min(count, cap);
}

std::uint64_t DistinctDraws(int length, const std::vector<int>& copies, std::uint64_t cap) {
  if (cap < 1) cap = 1;
  if (length <= 0) return std::min<std::uint64_t>(1, cap);
  // sequences[s]: the distinct sequences of s draws from the items taken so
  // far. An item with m copies adds, to a sequence of s - j earlier draws, j
  // copies of itself at any j of the s places: sum_j C(s, j) sequences[s - j].
  // Every value is capped: a capped term that reaches the result with a
  // positive factor makes the result reach cap too.
  const std::size_t n = static_cast<std::size_t>(length);
  std::vector<std::uint64_t> sequences(n + 1, 0);
  sequences[0] = 1;
  for (int m : copies) {
    if (m <= 0) continue;
    for (int s = length; s >= 1; --s) {
      std::uint64_t sum = sequences[static_cast<std::size_t>(s)];
      for (int j = 1; j <= std::min(m, s) && sum < cap; ++j) {
        const std::uint64_t before = sequences[static_cast<std::size_t>(s - j)];
        if (before == 0) continue;
        const std::optional<std::int64_t> places = Binomial(s, j);
        sum = places ? CappedSum(sum, SaturatingProduct(static_cast<std::uint64_t>(*places), before, cap), cap) : cap;
      }
      sequences[static_cast<std::size_t>(s)] = std::min(sum, cap);
    }
    if (sequences[n] >= cap) return cap;
  }
  return sequences[n];
}

namespace {
// The objects 0..n-1 by ascending group (group null: one group), in their
// order within a group.
std::vector<int> ObjectsInGroupOrder(int n, const int* group) {
  std::vector<int> order(static_cast<std::size_t>(std::max(n, 0)));
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = static_cast<int>(k);
  if (group) std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return group[a] < group[b]; });
  return order;
}
}  // namespace

GroupArrangements::GroupArrangements(int n, const int* group, const int* cls) {
  n_ = std::max(n, 0);
  const std::size_t size = static_cast<std::size_t>(n_);
  const std::vector<int> order = ObjectsInGroupOrder(n_, group);
  auto groupOf = [&](int k) { return group ? group[k] : 0; };
  auto classOf = [&](int k) { return cls ? cls[k] : k; };
  pos_ = order;
  seq_.assign(size, 0);
  for (std::size_t t = 0; t < size;) {
    const std::size_t first = t;
    const int g = groupOf(order[t]);
    while (t < size && groupOf(order[t]) == g) ++t;
    start_.push_back(static_cast<int>(first));
    classBase_.push_back(static_cast<int>(memberStart_.size()));
    // Classes of the group numbered by their first position.
    std::vector<int> labels;
    for (std::size_t u = first; u < t; ++u) {
      const int c = classOf(order[u]);
      const auto found = std::find(labels.begin(), labels.end(), c);
      seq_[u] = static_cast<int>(found - labels.begin());
      if (found == labels.end()) labels.push_back(c);
    }
    std::vector<int> sizes(labels.size(), 0);
    for (std::size_t u = first; u < t; ++u) ++sizes[static_cast<std::size_t>(seq_[u])];
    for (std::size_t c = 0; c < labels.size(); ++c) {
      memberStart_.push_back(static_cast<int>(members_.size()));
      for (std::size_t u = first; u < t; ++u)
        if (seq_[u] == static_cast<int>(c)) members_.push_back(order[u]);
    }
    cycle_.push_back(DistinctDraws(static_cast<int>(t - first), sizes, std::numeric_limits<std::uint64_t>::max()));
  }
  start_.push_back(static_cast<int>(size));
  memberStart_.push_back(static_cast<int>(members_.size()));
  seq0_ = seq_;
  next_.assign(memberStart_.size(), 0);
  step_.assign(cycle_.size(), 0);
}

std::uint64_t GroupArrangements::Count(std::uint64_t cap) const {
  if (cap < 1) cap = 1;
  std::uint64_t count = 1;
  for (std::uint64_t c : cycle_) count = SaturatingProduct(count, c, cap);
  return std::min(count, cap);
}

void GroupArrangements::Reset(int* list) {
  seq_ = seq0_;
  std::fill(step_.begin(), step_.end(), 0);
  for (int k = 0; k < n_; ++k) list[k] = k + 1;
}

// Position pos_[u] of group g takes the next member of the class seq_[u].
void GroupArrangements::Write(int g, int* list) {
  const int base = classBase_[static_cast<std::size_t>(g)];
  for (int u = start_[g]; u < start_[g + 1]; ++u) next_[static_cast<std::size_t>(base + seq_[u])] = 0;
  for (int u = start_[g]; u < start_[g + 1]; ++u) {
    const int c = base + seq_[u];
    list[pos_[u]] = members_[static_cast<std::size_t>(memberStart_[c] + next_[c]++)] + 1;
  }
}

bool GroupArrangements::Next(int* list) {
  const int groups = static_cast<int>(cycle_.size());
  for (int g = 0; g < groups; ++g) {
    if (cycle_[g] < 2) continue;
    std::next_permutation(seq_.begin() + start_[g], seq_.begin() + start_[g + 1]);
    Write(g, list);
    if (++step_[g] < cycle_[g]) return true;
    step_[g] = 0;  // back at the identity: the next group turns
  }
  return false;
}

PooledDraws::PooledDraws(int n, const int* group, const int* cls, const int* copies, const int* takes) {
  n_ = std::max(n, 0);
  const std::size_t size = static_cast<std::size_t>(n_);
  const std::vector<int> order = ObjectsInGroupOrder(n_, group);
  auto groupOf = [&](int k) { return group ? group[k] : 0; };
  auto classOf = [&](int k) { return cls ? cls[k] : k; };
  std::vector<int> labels;
  for (std::size_t t = 0; t < size;) {
    const std::size_t begin = t;
    const int g = groupOf(order[t]);
    while (t < size && groupOf(order[t]) == g) ++t;
    takerStart_.push_back(static_cast<int>(takers_.size()));
    classStart_.push_back(static_cast<int>(copies_.size()));
    labels.clear();
    long pool = 0;
    for (std::size_t u = begin; u < t; ++u) {
      const int k = order[u];
      const int m = copies ? std::max(copies[k], 0) : 0;
      pool += m;
      if (takes && takes[k]) takers_.push_back(k);
      const auto found = std::find(labels.begin(), labels.end(), classOf(k));
      if (found == labels.end()) {
        labels.push_back(classOf(k));
        copies_.push_back(m);
        first_.push_back(k);
      } else {
        copies_[static_cast<std::size_t>(classStart_.back() + (found - labels.begin()))] += m;
      }
    }
    if (pool < static_cast<long>(takers_.size()) - takerStart_.back()) possible_ = false;
  }
  takerStart_.push_back(static_cast<int>(takers_.size()));
  classStart_.push_back(static_cast<int>(copies_.size()));
  seq_.assign(takers_.size(), 0);
  used_.assign(copies_.size(), 0);
  for (std::size_t g = 0; g + 1 < takerStart_.size(); ++g) Fill(static_cast<int>(g), takerStart_[g]);
}

std::uint64_t PooledDraws::Count(std::uint64_t cap) const {
  if (cap < 1) cap = 1;
  if (!possible_) return 0;
  std::uint64_t count = 1;
  for (std::size_t g = 0; g + 1 < takerStart_.size(); ++g) {
    const std::vector<int> copies(copies_.begin() + classStart_[g], copies_.begin() + classStart_[g + 1]);
    count = SaturatingProduct(count, DistinctDraws(takerStart_[g + 1] - takerStart_[g], copies, cap), cap);
  }
  return std::min(count, cap);
}

// The takers from..end of group g take the smallest classes with copies left.
void PooledDraws::Fill(int g, int from) {
  for (int u = from; u < takerStart_[g + 1]; ++u) {
    int c = classStart_[g];
    while (c < classStart_[g + 1] && used_[c] >= copies_[c]) ++c;
    if (c == classStart_[g + 1]) return;  // a pool smaller than its takers: no list
    seq_[u] = c;
    ++used_[c];
  }
}

void PooledDraws::Write(int g, int* list) const {
  for (int u = takerStart_[g]; u < takerStart_[g + 1]; ++u) list[takers_[u]] = first_[seq_[u]] + 1;
}

void PooledDraws::Reset(int* list) {
  std::fill(used_.begin(), used_.end(), 0);
  for (int k = 0; k < n_; ++k) list[k] = k + 1;
  const int groups = static_cast<int>(takerStart_.size()) - 1;
  for (int g = 0; g < groups; ++g) {
    Fill(g, takerStart_[g]);
    Write(g, list);
  }
}

bool PooledDraws::Next(int* list) {
  const int groups = static_cast<int>(takerStart_.size()) - 1;
  if (!possible_) return false;
  for (int g = 0; g < groups; ++g) {
    // The last taker that can take a larger class with copies left takes the
    // smallest such; the takers after it refill from the smallest.
    bool stepped = false;
    for (int u = takerStart_[g + 1] - 1; u >= takerStart_[g] && !stepped; --u) {
      --used_[seq_[u]];
      for (int c = seq_[u] + 1; c < classStart_[g + 1]; ++c)
        if (used_[c] < copies_[c]) {
          seq_[u] = c;
          ++used_[c];
          Fill(g, u + 1);
          stepped = true;
          break;
        }
    }
    if (!stepped) Fill(g, takerStart_[g]);  // past the last: back at the first, the next group turns
    Write(g, list);
    if (stepped) return true;
  }
  return false;
}

long double PooledDraws::Weight() const {
  long double weight = 1;
  for (std::size_t c = 0; c < copies_.size(); ++c)
    for (int j = 0; j < used_[c]; ++j) weight *= static_cast<long double>(copies_[c] - j);
  return weight;
}

long double PooledDraws::Draws() const {
  long double draws = 1;
  for (std::size_t g = 0; g + 1 < takerStart_.size(); ++g) {
    long pool = 0;
    for (int c = classStart_[g]; c < classStart_[g + 1]; ++c) pool += copies_[c];
    for (int j = 0; j < takerStart_[g + 1] - takerStart_[g]; ++j) draws *= static_cast<long double>(pool - j);
  }
  return draws;
}

double PooledDraws::Smallest() const {
  if (!possible_) return 0;
  // Per group the fewest ordered draws of a list: best[s] over the classes
  // seen, s takers served, each class's u copies giving m (m - 1) ... (m - u + 1).
  long double smallest = 1;
  std::vector<long double> best, next;
  for (std::size_t g = 0; g + 1 < takerStart_.size(); ++g) {
    const int t = takerStart_[g + 1] - takerStart_[g];
    const long double inf = std::numeric_limits<long double>::infinity();
    best.assign(static_cast<std::size_t>(t) + 1, inf);
    best[0] = 1;
    for (int c = classStart_[g]; c < classStart_[g + 1]; ++c) {
      next = best;
      for (int s = 0; s <= t; ++s) {
        if (best[static_cast<std::size_t>(s)] == inf) continue;
        long double ways = 1;
        for (int u = 1; u <= copies_[c] && s + u <= t; ++u) {
          ways *= static_cast<long double>(copies_[c] - u + 1);
          long double& to = next[static_cast<std::size_t>(s + u)];
          to = std::min(to, best[static_cast<std::size_t>(s)] * ways);
        }
      }
      best.swap(next);
    }
    long double draws = 1;
    long pool = 0;
    for (int c = classStart_[g]; c < classStart_[g + 1]; ++c) pool += copies_[c];
    for (int j = 0; j < t; ++j) draws *= static_cast<long double>(pool - j);
    smallest *= best[static_cast<std::size_t>(t)] / draws;
  }
  return static_cast<double>(smallest);
}
