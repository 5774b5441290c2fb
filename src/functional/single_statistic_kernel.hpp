// The shared machinery of the single-statistic permutation tests (the older
// forerunners of the joint test): the permutation lists, the community
// matrix of a permuted OTU matrix with its resemblance between communities,
// the counting by tail and the loop over the iterations.
//
// Conventions
// - The observed arrangement is the first of nIter: counts start at 1 (NaN
//   for a statistic that cannot be computed, which is then never counted),
//   iterations k = 1 .. nIter - 1 each draw one list, and P = count / nIter.
//   Where the plain lists allow A <= nIter arrangements, the A - 1 besides
//   the observed one are each taken once instead, and P = count / A.
// - The observed values are the identity arrangement's, formed by the
//   routine of a permuted one (CommunityMatrix::Observed, PermutedRao with
//   IdentityList), so that the observed arrangement, drawn again, reaches
//   its own value in every statistic; OTUs identical in everything a test
//   moves (IdenticalOtus) count once among the plain arrangements.
// - A permutation list holds OTU numbers from 1; row j of a permuted copy is
//   the row list[j] - 1 of the caller's matrix.
// - The generator is the session's (numeric/random.hpp), as the caller left
//   it: one list per iteration, nothing else is drawn.
// - Every work array is allocated when an object is built; the loop
//   allocates nothing (the float resemblance member allocates a work copy per
//   call for codes 17 and 18).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/arrays.hpp"
#include "base/combinatorics.hpp"
#include "base/parallel_permutations.hpp"
#include "base/progress.hpp"
#include "groups/randomization_support.hpp"
#include "numeric/random.hpp"
#include "functional/community_traits.hpp"
#include "functional/missing_pattern_groups.hpp"
#include "functional/permutation_test_report.hpp"
#include "functional/trace_printing.hpp"
#include "functional/typed_otus.hpp"
#include "resemblance/matrix_comparison.hpp"
#include "resemblance/rao.hpp"

inline constexpr double kNotComputable = std::numeric_limits<double>::quiet_NaN();

// A statistic as the traces write it: "%g", or "NA" for NaN.
struct TraceValue {
  explicit TraceValue(double v) : s(JointStatisticText(v)) {}
  const char* c() const { return s.c_str(); }
  std::string s;
};

// Trace lines shared by the tests (each with the counts it names).
inline constexpr char kTraceDELine[] =
    "\nResemblance matrix DE between %d communities (base don matrix E of ecological variables by communities):\n";
inline constexpr char kTraceWLine[] = "\nMatrix W (%d communities by %d OTUs):\n";
inline constexpr char kTraceDTLine[] =
    "\nResemblance matrix DT between %d communities (based on matrix T of traits by communities):\n";

// The observed values of r(XT), r(XE) and r(XE.T).
inline void TraceObservedXE(std::FILE* f, double rXT, double rXE, double rXET) {
  std::fprintf(f, "\nObserved ro(XT)=\t%s\n", TraceValue(rXT).c());
  std::fprintf(f, "Observed ro(XE)=\t%s\n", TraceValue(rXE).c());
  std::fprintf(f, "Observed ro(XE.T)=\t%s\n", TraceValue(rXET).c());
}

// One iteration of a test that permutes the belonging of OTUs to types: the
// heading, Urnd, the list, Xrnd and (when given) its resemblance DX.
template <class TU, class TX>
void TraceUrndPart(std::FILE* f, int k, int n, int nOTU, int nTypes, TU** Urnd, const int* list, TX** X,
                   double** DX) {
  TraceIteration(f, k);
  std::fprintf(f, "Permuted belonging matrix (Urnd):\n");
  TraceMatrix(f, nOTU, nTypes, Urnd);
  std::fprintf(f, "\nOrder of original OTUs in permuted belongin matrix Urnd:\t");
  TraceList(f, nOTU, list);
  std::fprintf(f, "\n\nMatrix Xrnd (%d communities by %d PFTs) generated after Urnd (Xrnd = W x Urnd):\n", n, nTypes);
  TraceMatrix(f, n, nTypes, X);
  if (DX) {
    std::fprintf(f, "\nResemblance matrix DX between %d communities:\n", n);
    TraceResemblance(f, n, DX);
  }
}

// The random r(XT), r(XE), r(XE.T) of iteration k and the counts of r(XE)
// and r(XE.T).
inline void TraceRandomXE(std::FILE* f, int k, double rXT, double rXE, double rXET, double countXE,
                          double countXET) {
  std::fprintf(f,
               "\nIteration %d\tRandom ro(XT) =\t%s\tRandom ro(XE) =\t%s\tRandom ro(XE.T) =\t%s\tCummulative "
               "frequency for ro(XE)=%s\tCummulative frequency for ro(XE.T)=%s\n",
               k, TraceValue(rXT).c(), TraceValue(rXE).c(), TraceValue(rXET).c(), TraceValue(countXE).c(),
               TraceValue(countXET).c());
}

// ---- permutation lists -------------------------------------------------------

// The occurrences of the OTUs: for each community in order and within it
// each OTU j in order with W[i][j] > 0 (0 and -999 are no occurrence), the
// number j + 1 is written to list (when list is not null). Returns their
// number (at most nComm * nOTU).
int OccurrenceList(int nComm, int nOTU, float** W, int* list);
int OccurrenceList(int nComm, int nOTU, double** W, int* list);

enum class ListKind {
  kShuffledInPlace,     // 1..nOTU, reshuffled in place every iteration (RndListSpecified)
  kFresh,               // a new uniform permutation of 1..nOTU every iteration (RndList)
  kOccurrenceWeighted,  // the occurrence list, reshuffled in place every iteration
};

// The list of the kept tests: occurrence-weighted or reshuffled in place.
inline ListKind Weighted(bool weighted) {
  return weighted ? ListKind::kOccurrenceWeighted : ListKind::kShuffledInPlace;
}

// True when groups is null or each of its nOTU labels lies in 0..nOTU-1 (a
// label outside numbers no group: the lists are not formed).
bool OtuGroupLabelsInRange(int nOTU, const int* groups);
// True when groups is null, or its labels are in range and allow more than
// one plain list (some OTU shares its group: PlainListArrangements); with
// every OTU alone in its group no OTU can move and a test has no P.
bool PlainOtuGroupsMove(int nOTU, const int* groups);

// The identity list 1..n: the observed arrangement, taken through the
// routine of a permuted one.
inline std::vector<int> IdentityList(int n) {
  std::vector<int> list(static_cast<std::size_t>(std::max(n, 0)));
  for (int j = 0; j < n; ++j) list[static_cast<std::size_t>(j)] = j + 1;
  return list;
}

class PermutationList {
 public:
  // W is read only by the occurrence-weighted kind. groups (nOTU labels from
  // 0, GroupOtusByMissingTraits's; null: none) restrict the lists when they
  // hold more than one group: each draw permutes the OTUs within their group
  // (both plain kinds alike, RndListNestedNew), and the occurrence-weighted
  // kind draws each OTU's occurrence from its group's (GroupedOccurrences).
  // identical (nOTU classes, IdenticalOtus::Classes of what the test moves;
  // null: every OTU its own) tells the plain kinds which OTUs exchanging
  // leaves alone: they count once among the arrangements and in Enumerate.
  // A label outside 0..nOTU-1, or groups and classes that allow one list
  // only (every OTU alone in its group or with identical ones only,
  // OccurrenceListArrangements for the weighted kind: no OTU can move),
  // leave no list: Complete() is false.
  PermutationList(ListKind kind, int nOTU, int nComm, float** W, const int* groups = nullptr,
                  const int* identical = nullptr);
  PermutationList(ListKind kind, int nOTU, int nComm, double** W, const int* groups = nullptr,
                  const int* identical = nullptr);
  // False when the occurrence list is shorter than nOTU (rows would have no
  // OTU to come from), a group label is out of range or the groups allow one
  // list only: the test cannot run.
  bool Complete() const { return length_ >= nOTU_; }
  int length() const { return length_; }
  // Plain lists whose distinct arrangements within the groups (A, the
  // identical OTUs told apart not) are from 2 to nIter: from now on Draw
  // takes them in turn (base/combinatorics.hpp's GroupArrangements) after
  // the identity, which the observed arrangement is, and A is returned;
  // otherwise 0, and Draw draws as before.
  // Occurrence-weighted lists the same, from the first (PooledDraws; they
  // are not equally likely and the observed one need not be among them):
  // Draw takes all A in turn, each with Weight() of the Draws() ordered
  // draws of occurrences giving it.
  std::int64_t Enumerate(int nIter);
  void Draw();
  const int* get() const { return list_.get(); }
  bool Weighted() const { return pooled_ != nullptr; }
  double Weight() const { return pooled_ ? static_cast<double>(pooled_->Weight()) : 1.0; }
  double Draws() const { return pooled_ ? static_cast<double>(pooled_->Draws()) : 1.0; }

 private:
  template <class T>
  void Build(int nComm, T** W, const int* groups, const int* identical);
  ListKind kind_;
  int nOTU_;
  int length_ = 0;
  OwnedVector<int> list_;
  std::unique_ptr<NestedPermutationPlan> plan_;      // plain kinds within groups
  std::unique_ptr<GroupedOccurrences> occurrences_;  // occurrence-weighted within groups
  std::vector<int> groups_;                          // the labels given (empty: none)
  std::vector<int> identical_;                       // the classes given, plain kinds (empty: none)
  std::unique_ptr<GroupArrangements> enumeration_;   // the lists taken in turn (Enumerate)
  std::vector<int> copies_;                          // occurrence-weighted: each OTU's occurrences
  std::unique_ptr<PooledDraws> pooled_;              // the weighted lists taken in turn (Enumerate)
  bool pooledFirst_ = false;                         // the next Draw takes the first of them
};

// The groups of the same missing values over the selected traits of B
// (selection entries 1), when there is more than one: the labels a test that
// permutes the rows of B gives PermutationList; null when the lists are not
// restricted.
class MissingTraitGroups {
 public:
  MissingTraitGroups(int nOTU, int nTraits, float** B, const int* selection)
      : groups_(GroupOtusByMissingTraits(nOTU, nTraits, B, selection, nullptr)) {}
  const int* get() const { return groups_.RestrictingLabels(); }

 private:
  MissingPatternGroups groups_;
};

// The sizes with which a test can run at all (otherwise it is refused and
// draws nothing): nIter >= 1, 2 communities or more, an OTU, a column and a
// resemblance code that computes something (0 computes nothing).
inline bool SingleTestRunnable(int nIter, int nComm, int nOTU, int cols, int code) {
  return nIter >= 1 && nComm >= 2 && nOTU >= 1 && cols >= 1 && code != 0;
}

// ---- counting -----------------------------------------------------------------

// The statistics of one test: tails, observed values, the values of the
// current arrangement and the running counts (sized once, at construction).
class TestStatistics {
 public:
  explicit TestStatistics(int n, Tail tail = Tail::kUpper)
      : n_(n), tail_(n, tail), observed_(n, kNotComputable), value_(n, kNotComputable), count_(n, kNotComputable) {}
  int size() const { return n_; }
  Tail& tail(int s) { return tail_[s]; }
  double& value(int s) { return value_[s]; }
  double observed(int s) const { return observed_[s]; }
  double count(int s) const { return count_[s]; }
  // Fixes the current values as the observed ones: a NaN or infinite value
  // cannot be computed (observed NaN, never counted); the other counts start
  // at 1.
  void Observe();
  void Count(double weight = 1);
  // count / nIter (NaN for a statistic that cannot be computed); count / A
  // where the A arrangements are each taken once (Enumerated).
  double Probability(int s, int nIter) const { return count_[s] / (arrangements_ > 0 ? arrangements_ : nIter); }
  void Enumerated(std::int64_t arrangements) { arrangements_ = static_cast<double>(arrangements); }
  // Every list taken once with its weight, the observed arrangement not
  // counted apart: the counts restart at 0, P = count / draws.
  void Weighed(double draws) {
    arrangements_ = draws;
    for (double& c : count_)
      if (!std::isnan(c)) c = 0;
  }

 private:
  double arrangements_ = 0;
  int n_;
  std::vector<Tail> tail_;
  std::vector<double> observed_, value_, count_;
};

// Iterations 1 .. nIter - 1: the progress text "Permutation test: %d of %d",
// a new list, step(list) recomputing stats.value, the counting, then
// trace(k) (which the caller makes a no-op when no trace is asked).
// Where the lists allow no more arrangements than nIter (A of them), each is
// taken once instead (PermutationList::Enumerate): the observed one first,
// counted as it is, then the other A - 1; P = count / A.
// The iterations' end (k runs from 1 below it) once the lists are
// enumerated where they are few (PermutationList::Enumerate), nIter is then
// their number for the progress text: A with plain lists (the observed
// one, counted, is the first), A + 1 with occurrence-weighted ones (each of
// the A counts its weight, the counts from 0).
inline int EnumeratedIterations(int& nIter, PermutationList& list, TestStatistics& stats) {
  const std::int64_t arrangements = list.Enumerate(nIter);
  if (arrangements <= 0) return nIter;
  nIter = static_cast<int>(arrangements);
  if (!list.Weighted()) {
    stats.Enumerated(arrangements);
    return nIter;
  }
  stats.Weighed(list.Draws());
  return nIter + 1;
}

template <class Step, class Trace>
void RunPermutations(int nIter, PermutationList& list, TestStatistics& stats, Step&& step, Trace&& trace) {
  char progress[64];
  const int last = EnumeratedIterations(nIter, list, stats);
  for (int k = 1; k < last; ++k) {
    std::snprintf(progress, sizeof progress, "Permutation test: %d of %d", k, nIter);
    HandleEventInfoWhere2(progress);
    list.Draw();
    step(list.get());
    stats.Count(list.Weight());
    trace(k);
  }
}

// One work state per worker of a test of nIter iterations on `pool`, each
// made by make() (a std::unique_ptr<State>) before the loop; states()[0] is
// the calling thread's, which also computes the observed values. As many
// workers as the permutations and the memory allow: where more than one is
// wanted, one state is made and measured first (WorkersForStorage), before
// any is kept, so that the bytes of a state are counted once for each.
template <class State>
class WorkerStates {
 public:
  template <class Make>
  WorkerStates(int nIter, WorkerPool& pool, Make&& make) {
    const int workers = WorkersForStorage(nIter - 1, pool, make);
    for (int w = 0; w < workers; ++w) {
      owned_.push_back(make());
      states_.push_back(owned_.back().get());
    }
  }
  const std::vector<State*>& states() const { return states_; }
  State& first() { return *states_[0]; }

 private:
  std::vector<std::unique_ptr<State>> owned_;
  std::vector<State*> states_;
};

// The same iterations on the workers of `pool` (base/parallel_permutations.hpp):
// the progress texts and lists in order on the calling thread; worker w
// evaluates with its own state, states[w] (states[0] the caller's, one per
// worker of WorkerStates), step(state, list, values) writing every one of the
// stats.size() values; then in order the values become stats.value, are
// counted, and trace(k, state, list) is called. With `tracing` each worker
// keeps its arrangement until it is traced (trace gets that worker's state).
// The results, the trace and the generator are the same for any number of
// workers.
inline constexpr int kSingleTestSlotsPerWorker = 16;
template <class State, class Step, class Trace>
void RunPermutations(int nIter, PermutationList& list, TestStatistics& stats, const std::vector<State*>& states,
                     bool tracing, Step&& step, Trace&& trace, WorkerPool& pool) {
  const int last = EnumeratedIterations(nIter, list, stats);
  const std::int64_t count = last > 1 ? last - 1 : 0;
  const int workers = std::max(1, static_cast<int>(states.size()));
  const int slots = tracing ? workers : workers * kSingleTestSlotsPerWorker;
  const std::size_t length = static_cast<std::size_t>(list.length()), n = static_cast<std::size_t>(stats.size());
  std::vector<int> lists(static_cast<std::size_t>(slots) * length);
  std::vector<double> values(static_cast<std::size_t>(slots) * n, kNotComputable);
  std::vector<double> weights(static_cast<std::size_t>(slots), 1.0);
  char progress[64];
  RunOrdered(
      {count, workers, slots, tracing},
      [&](std::int64_t index, int slot) {
        std::snprintf(progress, sizeof progress, "Permutation test: %d of %d", static_cast<int>(index) + 1, nIter);
        HandleEventInfoWhere2(progress);
        list.Draw();
        weights[static_cast<std::size_t>(slot)] = list.Weight();
        std::copy(list.get(), list.get() + length, lists.data() + slot * length);
        return true;
      },
      [&](int worker, int slot) { step(*states[worker], lists.data() + slot * length, values.data() + slot * n); },
      [&](std::int64_t index, int slot) {
        for (std::size_t s = 0; s < n; ++s) stats.value(static_cast<int>(s)) = values[slot * n + s];
        stats.Count(weights[static_cast<std::size_t>(slot)]);
        trace(static_cast<int>(index) + 1, *states[tracing ? slot : 0], lists.data() + slot * length);
      },
      pool);
}

// The kept tests' rule for a pair of communities whose resemblance is
// missing: the correlation cannot be computed.
inline constexpr MissingPairRule kRule = MissingPairRule::kNotComputable;

// ---- community matrices ---------------------------------------------------

// How a community matrix C = W M is formed from an OTU matrix M (B, U or Q)
// and its permuted copies.
struct CommunityProduct {
  // Traits: only the columns with entry 1, each cell the community-weighted
  // mean of CommunityMeansOfRows (the product MatrixProdSelectMV when no
  // selected value of M is -999).
  const int* selection = nullptr;
  bool normalise = false;          // NormalizeCols on C
  bool resemblance = true;         // D between communities (false: the configuration C is compared itself)
  // No selected trait varies over the OTUs (TraitsOfT::vary() false): T
  // tells nothing, so every cell of its columns is 1, whatever W's totals
  // and the cells without a value: every community counts, T has no
  // variance (r(TE) not computable) and as a control removes nothing.
  bool withoutVariation = false;
};

// C (nComm x cols, TC) from W (nComm x nOTU) and M (nOTU x cols), and its
// resemblance matrix D between communities (nComm x nComm, double) by
// ResemblanceLib of C's element type: orientation 1, the given code, no
// post-processing. The permuted copy Mrnd is TC (M rounded or widened) and
// the permuted C comes from MatrixProdMV or the trait rule; the observed
// C is the identity arrangement's, by the same steps (Permuted of the list
// 1..nOTU), so that a draw of the observed arrangement gives the observed
// values bit for bit. Rebuilt(M) forms C and D from any other TC matrix of
// nOTU rows (a belonging rebuilt from permuted groups).
template <class TW, class TM, class TC = float>
class CommunityMatrix {
 public:
  CommunityMatrix(int nComm, int nOTU, int cols, TW** W, TM** M, int code, CommunityProduct how);
  void Observed();
  void Permuted(const int* list);
  void Rebuilt(TC** M);
  TC** C() { return C_.get(); }
  TC** Mrnd() { return Mrnd_.get(); }
  double** D() { return D_.get(); }
  // Traits: the pairs of communities of the last C with no selected trait
  // in common, -999 in D (no distance).
  int UncommonPairs() const { return uncommon_; }

 private:
  template <class TP>
  void Product(TP** M);
  void Resemblance();
  int nComm_, nOTU_, cols_;
  TW** W_;
  TM** M_;
  int code_;
  CommunityProduct how_;
  OwnedMatrix<TC> Mrnd_, C_;
  OwnedMatrix<double> D_;
  bool traitMissing_ = false;  // a selected column of M holds -999 (so does every permuted copy)
  int uncommon_ = 0;
  OwnedVector<double> weight_;
  OwnedVector<int> included_;
  OwnedVector<int> identity_;  // 1 .. nOTU: the observed arrangement's list
};

// The communities of W (nComm rows by nOTU) in which some OTU is present,
// and a test's community inputs restricted to them: a community without any
// OTU in the data leaves a test as one that OTUs left out empty leaves the
// joint test (CommunitiesWithoutOtus), and the test gives what it gives on
// the data without it. any() is false when every community holds an OTU.
template <class TW>
class OccupiedCommunities {
 public:
  OccupiedCommunities(int nComm, int nOTU, TW** W) : nComm_(nComm) {
    if (W && nComm > 0 && nOTU > 0) leftOut_ = CommunitiesWithoutOtus(nComm, nOTU, W);
    if (leftOut_.empty()) return;
    for (int i = 0, next = 0; i < nComm; ++i) {
      if (next < static_cast<int>(leftOut_.size()) && leftOut_[static_cast<std::size_t>(next)] == i) {
        ++next;
        continue;
      }
      kept_.push_back(i);
      rows_.push_back(W[i]);
    }
  }
  OccupiedCommunities(const OccupiedCommunities&) = delete;
  OccupiedCommunities& operator=(const OccupiedCommunities&) = delete;
  bool any() const { return !leftOut_.empty(); }
  int n() const { return static_cast<int>(kept_.size()); }
  TW** W() { return rows_.data(); }
  // D (nComm x nComm) over the communities kept, a copy owned here; null
  // for null.
  double** Restricted(double** D) {
    if (!D) return nullptr;
    const int n = this->n();
    owned_.push_back(std::make_unique<OwnedMatrix<double>>(n, n));
    OwnedMatrix<double>& out = *owned_.back();
    for (int a = 0; a < n; ++a)
      for (int b = 0; b < n; ++b) out[a][b] = D[kept_[static_cast<std::size_t>(a)]][kept_[static_cast<std::size_t>(b)]];
    return out.get();
  }
  // The rows of M (nComm rows) of the communities kept; null for null.
  float** Rows(float** M) { return Subset(M, floatRows_); }
  double** Rows(double** M) { return Subset(M, doubleRows_); }
  // The report line naming them (PrintCommunitiesLeftOut, by number).
  void PrintLeftOut(std::FILE* fp) const {
    if (fp) PrintCommunitiesLeftOut(fp, nComm_, nullptr, leftOut_);
  }

 private:
  int nComm_ = 0;
  std::vector<int> leftOut_, kept_;
  std::vector<TW*> rows_;
  std::vector<std::unique_ptr<OwnedMatrix<double>>> owned_;
  std::vector<std::vector<float*>> floatRows_;
  std::vector<std::vector<double*>> doubleRows_;
  template <class T>
  T** Subset(T** M, std::vector<std::vector<T*>>& sets) {
    if (!M) return nullptr;
    std::vector<T*>& rows = sets.emplace_back();
    for (int i : kept_) rows.push_back(M[i]);
    return rows.data();
  }
};

// The traits of a selection that enter T: entry 1 and not nominal (type 2;
// types may be null). count() == 0: T cannot be formed, and the statistics
// that need it are not computable. With the trait matrix B (nOTU rows), the
// statistics take those that vary over the OTUs flagged in `reaches` (those
// present in some community, OtusInSomeCommunity; VaryingTraitsOfT).
class TraitsOfT {
 public:
  TraitsOfT(int nTraits, const int* selection, const int* types, int nOTU = 0, float** B = nullptr,
            const char* reaches = nullptr);
  int* get() { return flags_.get(); }
  int count() const { return count_; }
  // Some trait of T varies (TraitsOfTVarying); false under the fallback.
  bool vary() const { return vary_; }

 private:
  OwnedVector<int> flags_;
  int count_ = 0;
  bool vary_ = false;
};

// ---- Rao entropy under a permutation of the OTUs --------------------------

// The Rao entropy of a community whose rows of S are those of the OTUs a
// permutation list puts in their place, Q(S[list, list], x), without forming
// the permuted matrix: it equals Q(S, q), q_a the sum of x_j over the rows j
// drawn from OTU a (an OTU drawn twice under the occurrence-weighted list
// sums two abundances). S is converted once (RaoPrepared, with its rules for
// dissim and sqrtOpt; the caller's S is mirrored); -999 and 0 abundances are
// left out; nothing is allocated per call. Results equal RaoIndex on the
// permuted matrix within rounding.
class PermutedRao {
 public:
  PermutedRao(int n, float** S, bool dissim, bool sqrtOpt) : n_(n), rao_(n, S, dissim, sqrtOpt), q_(n) {}
  PermutedRao(int n, double** S, bool dissim, bool sqrtOpt) : n_(n), rao_(n, S, dissim, sqrtOpt), q_(n) {}
  double Index(const double* x, const int* list);

 private:
  int n_;
  RaoPrepared rao_;
  OwnedVector<double> q_;
};

// The permuted matrix itself, Sp[j][m] = S[list[j] - 1][list[m] - 1] (for a
// trace that prints it).
template <class TS, class TP>
void PermuteRowsAndColumns(int n, TS** S, const int* list, TP** Sp) {
  for (int j = 0; j < n; ++j) {
    const TS* from = S[list[j] - 1];
    for (int m = 0; m < n; ++m) Sp[j][m] = static_cast<TP>(from[list[m] - 1]);
  }
}

// True when the rows of the n x cols configuration M are not all equal (a
// NaN counts as a difference): a control configuration with spread.
template <class T>
bool RowsDiffer(int n, int cols, T** M) {
  for (int i = 1; i < n; ++i)
    for (int c = 0; c < cols; ++c)
      if (!(M[i][c] == M[0][c])) return true;
  return false;
}
