// Factorials, exact binomial coefficients and saturating counts of
// arrangements.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// x! for whole x >= 0, in the precision of the form: 1 for 0, x itself for
// x < 3, else x * k * (k - 1) * ... * 2 with k = trunc(x) - 1.
long double Factorial(long double x);
double Factorial(double x);
float Factorial(float x);
long double Factorial(int x);

// C(n, k) exact in 64-bit integers; empty when the result overflows int64.
// k < 0 or k > n gives 0.
std::optional<std::int64_t> Binomial(int n, int k);

// Counts of arrangements that are only compared with a bound (the iterations
// of a permutation test): each gives the exact count when it is below cap,
// else cap (cap 0 is taken as 1); nothing overflows whatever the sizes.
//
// a * b, or cap when that is cap or more.
std::uint64_t SaturatingProduct(std::uint64_t a, std::uint64_t b, std::uint64_t cap);
// The arrangements of objects permuted within groups of the given sizes
// (no object leaves its group): the product of the sizes' factorials.
std::uint64_t PermutationsWithinGroups(const std::vector<int>& sizes, std::uint64_t cap);
// The distinct sequences of `length` draws without replacement from a
// multiset that holds copies[i] copies of item i (the items told apart, the
// copies of one item not): length! [x^length] prod_i sum_{j <= copies[i]}
// x^j / j!. 1 for length 0; 0 when the multiset holds fewer than length.
std::uint64_t DistinctDraws(int length, const std::vector<int>& copies, std::uint64_t cap);

// The distinct arrangements of n objects permuted within groups, the objects
// of one class within a group told apart not (exchanging them changes
// nothing): per group the multinomial of its class sizes, the product over
// the groups. group[k] and cls[k] (any values) for the objects k = 0..n-1;
// null group: one group of every object; null cls: every object its own
// class. Count gives the number (at most cap, as above); Next steps through
// them, each once, from the identity: list[k] = k + 1 after Reset, and the
// list after Next names, for each position k, the object (from 1) whose row
// it takes. Each group steps its class sequence by std::next_permutation,
// the groups turning as the wheels of an odometer; after the last
// arrangement Next returns false and the list is the identity again. Next
// allocates nothing.
class GroupArrangements {
 public:
  GroupArrangements() = default;
  GroupArrangements(int n, const int* group, const int* cls);
  std::uint64_t Count(std::uint64_t cap) const;
  void Reset(int* list);
  bool Next(int* list);

 private:
  void Write(int g, int* list);
  int n_ = 0;
  // Per group g: its positions pos_[start_[g] .. start_[g + 1] - 1]
  // (ascending), the class sequence seq_ over them (classes numbered from 0
  // in each group by their first position, so the identity's sequence is
  // seq0_), the members of each class (ascending) and the arrangements of
  // the group (cycle_) with the steps taken since the identity (step_).
  std::vector<int> start_, pos_, seq_, seq0_, memberStart_, members_, next_;
  std::vector<int> classBase_;  // per group, its first class in memberStart_
  std::vector<std::uint64_t> cycle_, step_;
};
