// The program's pseudo-random generator and the permutation lists drawn from
// it: uniform permutations, shuffles of given lists, permutations restricted
// to selected positions, to groups, to whole blocks or to blocks within
// groups, the pairs induced by a permutation of objects, and samples with
// replacement.
//
// Conventions
// - One process-wide generator `r` (GSL, type gsl_rng_default = MT19937),
//   created afresh and seeded by InitRndNumberGenerator at the start of each
//   randomising analysis; the C library's srand gets the same seed. Every
//   draw is gsl_rng_uniform_int(r, bound), so one seed gives the same lists on
//   every machine. Drawing before the first InitRndNumberGenerator behaves as
//   seed 0 (srand untouched).
// - A permutation list holds object numbers counted from 1: entry i (from 0)
//   names the object whose data go to position i.
// - Shuffles are forward Fisher-Yates: for i = 0 .. c-2 swap entry i with
//   entry i + uniform_int(c - i); c - 1 draws with bounds c, c-1, ..., 2.
// - Groups and blocks are taken in ascending order of their int labels, the
//   positions of each in ascending order.
// - The nested forms start from 1..n and return false when a block or bundle
//   step they were asked for could not run (unequal sizes, a block spread
//   over several groups, a synchronised arrangement that does not fit); the
//   list then holds what the earlier steps made of it, and the caller must
//   refuse the test with kUnbalancedDesignMessage.
#pragma once

#include <gsl/gsl_rng.h>

#include <utility>
#include <vector>

// The shared generator; null until the first InitRndNumberGenerator.
extern gsl_rng* r;

inline constexpr char kUnbalancedDesignMessage[] =
    "Unbalanced design. Permutation among bundling blocks is not possible.\n";

// Replaces `r` by a new MT19937 generator seeded with `seed` (GSL runs seed 0
// as its default 4357) and calls srand with the same value.
void InitRndNumberGenerator(unsigned long seed);

// list = a uniform random permutation of 1..n (n - 1 draws). n = 1 gives 1;
// n < 1 leaves the list and draws nothing.
void RndList(int n, int* list);
// Shuffles the caller's entries in place (any ints, repeats allowed); never
// resets them, so a list kept across iterations is reshuffled each time.
void RndListSpecified(int n, int* list);
// Shuffle of a given list; the same uniform shuffle as RndListSpecified.
void RndListPartial(int n, int* list);
// n (resp. m) numbers drawn with replacement from 1..n; nothing when n < 1.
void RndListBootstrap(int n, int* list);
void RndListBootstrapN(int n, int m, int* list);
// A uniform integer in low..high; low when high < low.
int RndIntegers(int low, int high);

// The selected positions (counted from 1) receive their own position numbers
// permuted among themselves (c - 1 draws for c selected); the other entries
// keep what the caller left there. The int form selects entries equal to 1.
void RndListSelect(int n, int* list, const bool* mask);
void RndListSelect(int n, int* list, const int* mask);
// As RndListSelect with c selected positions s_1 < ... < s_c: with draw set,
// q = RndList(c) is drawn and stored in saved[0..c-1], else q is read from
// saved; then for t = 1..c, with k = order[t-1], position s_k receives s_{q_k}.
// Returns false, drawing and writing nothing, when an order entry (or, with
// draw unset, a saved entry) lies outside 1..c.
bool RndListSelectSynchronized(int n, int* list, const bool* mask, const int* order, int* saved, bool draw);

// list[0..nPairs-1] = the pairs (1,2), (1,3), ..., (m-1,m) of m objects
// (upper triangle row by row, numbered from 1) rearranged as a random
// permutation of the objects rearranges them (m - 1 draws). Returns false,
// leaving 1..nPairs, when nPairs != m(m-1)/2.
bool RndListMantelRestricted(int nPairs, int* list, int m);

// Option 1: permutation within the groups of equal label; 2: whole groups
// exchanged with their internal order (needs equal group sizes); 3: both;
// any other option leaves 1..n. Returns false when option 2 or 3 meets
// unequal group sizes (the list then holds 1..n, or the within-group
// permutation for option 3).
bool RndListNestedNew(int n, const int* labels, int option, int* list);
// As option 3.
bool RndListNestedNew(int n, const int* labels, int* list);
// Within the groups of groupLabels (when within), then whole blocks of
// blockLabels exchanged (when between; false on unequal block sizes).
bool RndListNestedNew(int n, bool within, const int* groupLabels, bool between, const int* blockLabels,
                      int* list);
// As above when bundle is unset. With bundle set the within-group step is
// skipped and the blocks are exchanged among the blocks of the same group;
// this needs within and between set, equal block sizes and every block inside
// one group, else false with the list at 1..n.
bool RndListNestedNew(int n, bool within, const int* groupLabels, bool between, const int* blockLabels,
                      bool bundle, int* list);
// As the bundle form; with sync set the within-group step gives every group
// the same arrangement (drawn for the first group, applied through `order`,
// c entries in 1..c). Unequal groups or a bad order skip that step: false.
bool RndListNestedSynchronized(int n, bool within, const int* groupLabels, bool between, const int* blockLabels,
                               bool bundle, int* list, bool sync, const int* order);
// As the bundle form over the objects with select[i] true only; unselected
// objects keep their own numbers. Blocks without a selected member take no
// part in the block draw nor in the size comparison.
bool RndListNestedSelect(int n, bool within, const int* groupLabels, bool between, const int* blockLabels,
                         bool bundle, int* list, const bool* select);

// Older hierarchical restricted permutation. Levels L = 0..nLevels-1, each
// with nGroups[L] groups named groupIds[L][g] (1..nGroups[L] when groupIds is
// null) and the group of every object in membership[L][i]. nLevels - 1 passes
// visit levels nLevels-2-p down to 0; level L is processed when
// levelOpt[L+1] is 1 (each group's positions receive their own numbers
// permuted) or when it is 0 and L = 0 (each group triggers a permutation of
// all n positions, the last one stands). Positions never processed keep the
// caller's entries.
void RndListNested(int n, int nLevels, const int* levelOpt, const int* nGroups, int** groupIds, int** membership,
                   int* list);

// The groups of a label array found once, for permutation loops: each
// group's positions in ascending order, groups in ascending label order, and
// the work space of the block step. Objects with select[i] false (when a
// select array is given) belong to no group.
class NestedPermutationPlan {
 public:
  NestedPermutationPlan() = default;
  NestedPermutationPlan(int n, const int* labels, const bool* select = nullptr);
  // Finds the groups again (another selection, say), reusing the storage.
  void Reset(int n, const int* labels, const bool* select = nullptr);
  int size() const { return n_; }
  int groups() const { return static_cast<int>(labels_.size()); }
  int label(int g) const { return labels_[g]; }
  int groupSize(int g) const { return start_[g + 1] - start_[g]; }
  // 0-based positions of group g, ascending.
  const int* positions(int g) const { return positions_.data() + start_[g]; }
  // True when every group has the same size (and when there are none).
  bool balanced() const;

 private:
  friend struct NestedSteps;
  int n_ = 0;
  std::vector<int> labels_;
  std::vector<int> positions_;
  std::vector<int> start_;
  std::vector<int> scratch_;  // block step: recorded entries, then the block draw
  std::vector<std::pair<int, int>> byLabel_;
};

// RndListNestedNew(n, labels, option, list) with the groups of a plan: the
// same draws and lists, without allocation or grouping per call.
bool RndListNestedNew(NestedPermutationPlan& plan, int option, int* list);

// The nested forms for permutation loops: the groups and blocks are found
// once (again by Select, reusing the storage), and Draw gives the lists and
// draws of RndListNestedSynchronized with the same arguments (sync unset:
// RndListNestedNew; after Select: RndListNestedSelect), without allocation
// once the work space has grown to its size.
class NestedPermutationDrawer {
 public:
  NestedPermutationDrawer(int n, bool within, const int* groupLabels, bool between, const int* blockLabels,
                          bool bundle);
  // Only the objects with select[i] true take part (null: every object).
  void Select(const bool* select);
  bool Draw(int* list, bool sync = false, const int* order = nullptr);

 private:
  int n_;
  bool within_, between_, bundle_;
  const int* groupLabels_;
  const int* blockLabels_;
  NestedPermutationPlan groups_, blocks_;
  std::vector<int> saved_, groupOf_, recorded_, members_, drawn_;
};
