/*
 * Hands out the k-subsets of {1..n} one per call through a single function-local static
 * enumerator. A start call resets it and builds the first subset {0..k-1} in chosen_. Each later
 * call advances chosen_ in lexicographic order, and write expands chosen_ into the caller's
 * arrangement. counter_ counts the subsets handed out; when it reaches total_ the enumerator
 * resets itself, so every call without start returns 0 until the next start call.
 */
#include "numeric/subsets.hpp"

#include <new>
#include <vector>

#include "base/combinatorics.hpp"
#include "base/recovery.hpp"

namespace {

class SubsetEnumerator {
 public:
  bool idle() const { return !active_; }

  void reset() {
    active_ = false;
    std::vector<int>().swap(chosen_);
    std::vector<unsigned char>().swap(isIn_);
  }

  // The count is copied into handedOut before a possible reset. For n=3, k=2 the calls return 1, 2
  // and 3; a fourth call without start finds the enumerator idle and returns 0.
  std::int64_t next(int n, int k, int* arrangement, bool start) {
    if (start) {
      reset();
      if (!begin(n, k)) return 0;
    } else if (!active_) {
      return 0;
    } else {
      advance();
    }
    write(arrangement);
    ++counter_;
    const std::int64_t handedOut = counter_;
    // The last subset returns the enumerator to idle at once and frees both vectors; write has
    // already finished with them.
    if (counter_ == total_) reset();
    return handedOut;
  }

 private:
  bool begin(int n, int k) {
    if (n < 0 || k < 0 || k > n) return false;
    const auto total = Binomial(n, k);
    // An empty Binomial result or a count below 1 leaves the enumerator idle, as reset left it.
    if (!total || *total < 1) return false;
    try {
      chosen_.resize(static_cast<std::size_t>(k));
      isIn_.assign(static_cast<std::size_t>(n), 0);
    } catch (const std::bad_alloc&) {
      // The partly sized vectors are released before the recovery is raised.
      reset();
      RaiseRecovery(kRecoverOutOfMemory);
    }
    for (int i = 0; i < k; ++i) chosen_[i] = i;
    n_ = n;
    k_ = k;
    total_ = *total;
    counter_ = 0;
    active_ = true;
    return true;
  }

  // The next k-subset in lexicographic order (0-based indices).
  void advance() {
    // Finds the rightmost index that can still grow. For n=5, k=3 and chosen {0,3,4}, positions 2
    // and 1 sit at their maxima, position 0 becomes 1 and the tail refills, giving {1,2,3}.
    int p = k_ - 1;
    while (p >= 0 && chosen_[p] >= n_ - k_ + p) --p;
    // p < 0 only at the last subset, and next resets there instead of advancing.
    if (p < 0) return;
    ++chosen_[p];
    for (int j = p + 1; j < k_; ++j) chosen_[j] = chosen_[p] + (j - p);
  }

  void write(int* arrangement) {
    // isIn_ is reused across calls, so it is cleared first. For n=4 and chosen {1,3}, the
    // arrangement becomes 2,4,1,3.
    for (int i = 0; i < n_; ++i) isIn_[i] = 0;
    for (int j = 0; j < k_; ++j) {
      arrangement[j] = chosen_[j] + 1;
      isIn_[chosen_[j]] = 1;
    }
    int t = k_;
    for (int i = 0; i < n_; ++i)
      if (!isIn_[i]) arrangement[t++] = i + 1;
  }

  bool active_ = false;
  int n_ = 0;
  int k_ = 0;
  std::int64_t total_ = 0;
  std::int64_t counter_ = 0;
  std::vector<int> chosen_;
  std::vector<unsigned char> isIn_;
};

SubsetEnumerator& Enumerator() {
  static SubsetEnumerator e;
  return e;
}

}  // namespace

std::int64_t PermuteArray(int n, int k, int* arrangement, bool start) {
  return Enumerator().next(n, k, arrangement, start);
}

bool PermuteArrayIdle() { return Enumerator().idle(); }

void PermuteArrayReset() { Enumerator().reset(); }
