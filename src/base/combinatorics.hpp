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

// The distinct lists of a draw without replacement from pools of copies:
// n positions and n objects (k = 0..n-1), each in the group group[k] (null:
// one group); the pool of a group holds copies[k] copies of each of its
// objects k, shuffled uniformly; the positions k of the group with
// takes[k] != 0 take, in ascending order, the first items of the shuffled
// pool (each gets the number of its object, from 1), the others keep their
// own number k + 1. The objects of one class within a group (cls[k], any
// values; null: each its own) are told apart not: a class is written as its
// first object and pools the copies of its objects. Count gives the number
// of distinct lists (per group DistinctDraws of the takers over the classes'
// copies, the product over the groups; 0 when a pool holds fewer than its
// takers), at most cap. Next steps through them, each once, from the first
// in lexicographic order of the classes (Reset), the groups turning as the
// wheels of an odometer; after the last Next returns false and the list is
// the first again. Lists are not equally likely: Weight gives the ordered
// draws of pool items (copies told apart) that give the current list,
// prod_c m_c (m_c - 1) ... (m_c - u_c + 1) over the classes c with m_c
// copies of which it takes u_c, and Draws their total, prod_g M_g (M_g - 1)
// ... (M_g - t_g + 1) over the groups of M_g copies and t_g takers, so that
// the list's probability is Weight / Draws (whole numbers, exact while below
// 2^64). Smallest gives the smallest probability of a list. Next and Weight
// allocate nothing.
class PooledDraws {
 public:
  PooledDraws() = default;
  PooledDraws(int n, const int* group, const int* cls, const int* copies, const int* takes);
  std::uint64_t Count(std::uint64_t cap) const;
  void Reset(int* list);
  bool Next(int* list);
  long double Weight() const;
  long double Draws() const;
  double Smallest() const;

 private:
  void Fill(int g, int from);
  void Write(int g, int* list) const;
  int n_ = 0;
  bool possible_ = true;  // every pool holds at least its takers
  // Per group g: its takers takers_[takerStart_[g] ..] (ascending) with the
  // class each takes (seq_), its classes classStart_[g] .. with their
  // copies (copies_), first object (first_) and the copies taken (used_).
  std::vector<int> takerStart_, takers_, seq_, classStart_, copies_, first_, used_;
};
