/*
 * Runs agglomerative clusterings over n objects. Each public routine checks its records, then
 * repeats n - 1 times: a RowBest search picks a pair over the active groups of a Slots list, Slots
 * writes the members into the record, the kept slot's entries are updated with CentroidValue or
 * LinkageValue, and the search rescans only the rows that the fusion touched. Sum of squares keeps
 * its centroid matrix and pair sums in SumSqWork. The restrained variant rescans every pair at
 * each step, adjacent pairs first, and hierarchical factorial clustering fuses row vectors into
 * their first component. The float and double entry points each forward to one template. The
 * update steps at the end of the file work on a compact matrix and physically remove row and
 * column b.
 */
#include "groups/clustering.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/arrays.hpp"
#include "base/missing.hpp"
#include "base/progress.hpp"
#include "numeric/eigen.hpp"
#include "numeric/centring.hpp"

// The clusterings keep every group in a fixed slot of an n x n working matrix:
// slot i starts as object i + 1, a fused group keeps the lower slot and the
// higher one leaves the list of active slots. The active slots in ascending
// order are exactly the positions of the current groups, so scanning them
// gives the same pairs in the same order as a matrix whose row and column b
// are removed at every fusion; the entries simply need not move. The public
// update steps (FusionMatrix, LinkageFusion, TopologyFusion) do move them, on
// the compact matrix of their callers; both use the same update formulas.

namespace {

// Reads the upper-half entry of an unordered pair, so callers may pass the two slots in either
// order.
template <class T>
T& Upper(T** M, int i, int j) {
  return i < j ? M[i][j] : M[j][i];
}

// Centroid update of the entry between the fused group (a + b) and group k.
template <class T>
T CentroidValue(T fak, T fbk, T fab, int na, int nb, bool isDistance) {
  const int N = na + nb;
  // N * N is formed in long long so that large groups do not overflow int.
  const T N2 = static_cast<T>(static_cast<long long>(N) * N);
  const T wa = static_cast<T>(na) / static_cast<T>(N), wb = static_cast<T>(nb) / static_cast<T>(N);
  // For squared distances this is the centroid update. Example: na = nb = 1, F(a,k) = 1, F(b,k) =
  // 9 and F(a,b) = 4 give 0.5 + 4.5 - 0.25 * 4 = 4, the squared distance from k to the midpoint of
  // a and b.
  const T e = isDistance ? -(static_cast<T>(static_cast<long long>(na) * nb) / N2) * fab
                         : (T(1) - fab) * static_cast<T>(na) * static_cast<T>(nb) / N2;
  return wa * fak + wb * fbk + e;
}

// Linkage update of the entry between the fused group (a + b) and group k.
template <class T>
T LinkageValue(T fak, T fbk, int na, int nb, bool isDistance, int method) {
  // Method 1 keeps the nearer entry (the smaller distance or the larger similarity) and method 2
  // keeps the farther one. Method 4 weights the entries by group size and method 5 takes their
  // plain mean. Example: F(a,k) = 2, F(b,k) = 4, na = 1 and nb = 3 give 3.5 under method 4 and 3
  // under method 5.
  switch (method) {
    case 1: return isDistance ? (fbk < fak ? fbk : fak) : (fbk > fak ? fbk : fak);
    case 2: return isDistance ? (fbk > fak ? fbk : fak) : (fbk < fak ? fbk : fak);
    case 4: return (static_cast<T>(na) * fak + static_cast<T>(nb) * fbk) / static_cast<T>(na + nb);
    case 5: return (fak + fbk) * T(0.5);
    default: return fak;
  }
}

// Removes row and column b of an m x m matrix: the rows after b move up, the
// freed row goes last, and the entries after b move left in every row.
template <class T>
void RemoveRowColumn(int m, T** M, int b) {
  // The row pointer of b is rotated to the end rather than dropped, so every row buffer stays in
  // the matrix. Example: m = 4, b = 1 leaves the rows in the order 0, 2, 3, 1, and in the first
  // three rows columns 2 and 3 move into 1 and 2.
  T* freed = M[b];
  for (int r = b; r < m - 1; ++r) M[r] = M[r + 1];
  M[m - 1] = freed;
  for (int r = 0; r < m - 1; ++r)
    for (int j = b; j < m - 1; ++j) M[r][j] = M[r][j + 1];
}

void CheckFusedPair(int m, int a, int b) {
  // The update steps rely on a being the lower position, the one that is kept.
  if (!(0 <= a && a < b && b < m))
    throw std::invalid_argument("fusion of groups " + std::to_string(a) + " and " + std::to_string(b) + " of " +
                                std::to_string(m));
}

void RemoveSize(int m, int* sizes, int b) {
  // Only the first m - 1 sizes are meaningful afterwards; the last one keeps its old value.
  for (int r = b; r < m - 1; ++r) sizes[r] = sizes[r + 1];
}

void CheckRecords(int n, const clusterReport* records) {
  // Every one of the n - 1 records must carry a member list before any fusion is done, because
  // Slots::Fuse writes through it.
  for (int k = 0; k < n - 1; ++k)
    if (!records[k].members) throw std::invalid_argument("cluster record without its member list");
}

// The current groups in their slots, with their sizes and member lists.
class Slots {
 public:
  explicit Slots(int n)
      : next_(static_cast<std::size_t>(n)),
        prev_(static_cast<std::size_t>(n)),
        size_(static_cast<std::size_t>(n), 1),
        head_(static_cast<std::size_t>(n)),
        tail_(static_cast<std::size_t>(n)),
        link_(static_cast<std::size_t>(n), -1) {
    for (int i = 0; i < n; ++i) {
      next_[i] = i + 1 < n ? i + 1 : -1;
      prev_[i] = i - 1;
      head_[i] = tail_[i] = i;
    }
    // With n = 0, first_ is -1, which ends every scan at once.
    first_ = n > 0 ? 0 : -1;
  }
  int First() const { return first_; }
  int Next(int s) const { return next_[s]; }
  int Size(int s) const { return size_[s]; }

  // Fuses b into a: writes the members (a's, then b's, from 1) into
  // `members`, joins the lists, adds the sizes and drops b from the active
  // slots. Returns the last member of a (from 1).
  int Fuse(int a, int b, int* members) {
    int k = 0;
    // Members come out a's first. A group's lowest object is the head of its slot, and a < b, so
    // members[0] is the smallest object of the new group.
    for (int x = head_[a]; x >= 0; x = link_[x]) members[k++] = x + 1;
    for (int x = head_[b]; x >= 0; x = link_[x]) members[k++] = x + 1;
    // Taken before the lists are joined. Example: fusing {1, 3} in slot 0 with {2} in slot 1
    // writes 1, 3, 2 and returns 3.
    const int last = tail_[a] + 1;
    link_[tail_[a]] = head_[b];
    tail_[a] = tail_[b];
    size_[a] += size_[b];
    // Unlinking b from the active chain is all that removes it; its size and member entries remain
    // but are no longer reached.
    if (prev_[b] >= 0) next_[prev_[b]] = next_[b];
    else first_ = next_[b];
    if (next_[b] >= 0) prev_[next_[b]] = prev_[b];
    return last;
  }

 private:
  // next_ and prev_ chain the active slots in ascending order, with -1 at either end. head_, tail_
  // and link_ chain each group's 0-based objects, so a fusion joins two lists in constant time.
  // size_ is only read for active slots.
  std::vector<int> next_, prev_, size_, head_, tail_, link_;
  int first_;
};

// The first strictly best pair (i < j, i outer) over the active slots, kept as
// the first best entry of every row: after a fusion only the rows whose best
// entry involved the fused groups are scanned again. The pair values come
// from a callable value(i, j), i < j.
template <class V, class Better>
class RowBest {
 public:
  // For each active row i, col_ holds the best partner j > i, or -1 when no pair beat start, and
  // val_ holds its value. Better is a comparator constructed by default, such as std::less to find
  // the least value.
  RowBest(int n, V start) : col_(static_cast<std::size_t>(n), -1), val_(static_cast<std::size_t>(n), start), start_(start) {}

  template <class Value>
  void ScanAll(const Slots& s, Value& value) {
    for (int i = s.First(); i >= 0; i = s.Next(i)) ScanRow(s, i, value);
  }

  // The chosen pair: the first strictly best one, else the first pair.
  std::pair<int, int> Choose(const Slots& s) const {
    // Rows are compared in ascending order with a strict test, so ties go to the lowest i, and
    // within a row ScanRow has already kept the lowest j.
    int a = s.First(), b = s.Next(a);
    V best = start_;
    for (int i = s.First(); i >= 0; i = s.Next(i))
      if (col_[i] >= 0 && better_(val_[i], best)) {
        best = val_[i];
        a = i;
        b = col_[i];
      }
    return {a, b};
  }

  // After a and b (a < b) fused: b has left the slots and the values of the
  // pairs with a have changed.
  template <class Value>
  void AfterFusion(const Slots& s, int a, int b, Value& value) {
    // Rows after b are skipped because their pairs lie between slots above b, none of which
    // changed. Row a and any row whose best partner was b are rescanned, because b's pairs are
    // gone.
    for (int k = s.First(); k >= 0 && k <= b; k = s.Next(k)) {
      if (k < a) {
        if (col_[k] == a || col_[k] == b) {
          ScanRow(s, k, value);
        } else {
          const V v = value(k, a);
          // A row before a whose best lay elsewhere only compares the changed pair (k, a). On an
          // equal value a wins only if it is the earlier column, which keeps the first-best rule.
          if (better_(v, val_[k]) || (col_[k] >= 0 && v == val_[k] && a < col_[k])) {
            val_[k] = v;
            col_[k] = a;
          }
        }
      } else if (k == a || col_[k] == b) {
        ScanRow(s, k, value);
      }
    }
  }

 private:
  template <class Value>
  void ScanRow(const Slots& s, int i, Value& value) {
    // Only partners after i in the active chain are scanned, so each pair is seen once, from its
    // lower slot.
    int c = -1;
    V best = start_;
    for (int j = s.Next(i); j >= 0; j = s.Next(j)) {
      const V v = value(i, j);
      if (better_(v, best)) {
        best = v;
        c = j;
      }
    }
    col_[i] = c;
    val_[i] = best;
  }

  std::vector<int> col_;
  std::vector<V> val_;
  V start_;
  Better better_;
};

// ---------------------------------------------------------------------------
// Sum of squares.

template <class T, class P>
class SumSqWork {
 public:
  // F_ holds squared distances between group centroids and W_ holds each group's sum of squared
  // distances over its member pairs. d is only read.
  SumSqWork(int n, T** d, bool squared)
      : d_(d), squared_(squared), slots_(n), F_(n, n), W_(static_cast<std::size_t>(n), T(0)) {
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) F_[i][j] = squared ? d[i][j] : d[i][j] * d[i][j];
  }

  const Slots& slots() const { return slots_; }
  T Cost(int i, int j) const {
    const int ni = slots_.Size(i), nj = slots_.Size(j);
    // The rise in the within-group sum of squares when i and j fuse: ni nj / (ni + nj) times the
    // squared centroid distance. Example: two single objects at distance 2 cost 1 * 1 / 2 * 4 = 2.
    return static_cast<T>(ni * nj) * F_[i][j] / static_cast<T>(ni + nj);
  }

  void Fuse(int a, int b, clusterReport& record) {
    const int na = slots_.Size(a), nb = slots_.Size(b);
    // These are read before slots_.Fuse and the centroid update below overwrite them.
    const T wa = W_[a], wb = W_[b], cost = Cost(a, b), fab = F_[a][b];
    int* members = record.members;
    record.lastOfFirstGroup = slots_.Fuse(a, b, members);
    T w = wa + wb;
    // Adds every squared distance between a member of a (the first na entries just written) and a
    // member of b. Dividing the new sum by the group size gives its within-group sum of squares.
    // Example: two objects at distance 2 give w = 4 and level 2, equal to the criterion.
    for (int x = 0; x < na; ++x)
      for (int y = na; y < na + nb; ++y) w += Delta(members[x] - 1, members[y] - 1);
    W_[a] = w;
    record.level = P::Record(w / static_cast<T>(na + nb));
    record.criterion = P::Record(cost);
    record.nMembers = na + nb;
    // Branch lengths are taken from the stored level, so they match it even when it was rounded. A
    // single object's level is 0.
    record.branchLength1 = record.level - static_cast<double>(wa / static_cast<T>(na));
    record.branchLength2 = record.level - static_cast<double>(wb / static_cast<T>(nb));
    T** F = F_.get();
    // b has already left the active chain, so the loop skips it, while Upper(F, b, k) still reads
    // b's old entries.
    for (int k = slots_.First(); k >= 0; k = slots_.Next(k))
      if (k != a) Upper(F, a, k) = CentroidValue(Upper(F, a, k), Upper(F, b, k), fab, na, nb, true);
  }

 private:
  T Delta(int x, int y) const {
    const T v = x < y ? d_[x][y] : d_[y][x];
    return squared_ ? v : v * v;
  }

  T** d_;
  bool squared_;
  Slots slots_;
  OwnedMatrix<T> F_;
  std::vector<T> W_;
};

template <class T>
void SumSqClusterT(int n, T** d, clusterReport* records, bool squared) {
  HandleEventInfoWhere("SumSqCluster");
  if (n < 2) return;
  CheckRecords(n, records);
  using P = SumSqPrecision<T>;
  SumSqWork<T, P> work(n, d, squared);
  auto cost = [&work](int i, int j) { return work.Cost(i, j); };
  RowBest<T, std::less<T>> search(n, P::kSearchStart);
  search.ScanAll(work.slots(), cost);
  for (int step = 0; step < n - 1; ++step) {
    const auto [a, b] = search.Choose(work.slots());
    work.Fuse(a, b, records[step]);
    search.AfterFusion(work.slots(), a, b, cost);
  }
}

template <class T>
void SumSqClusterRestrainedT(int n, T** d, int** adjacency, clusterReport* records, bool squared) {
  HandleEventInfoWhere("SumSqCluster");
  if (n < 2) return;
  CheckRecords(n, records);
  using P = RestrainedPrecision<T>;
  SumSqWork<T, P> work(n, d, squared);
  OwnedMatrix<int> A(n, n);
  // The adjacency is copied so that fused groups can take the union of their neighbours without
  // changing the caller's matrix.
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) A[i][j] = adjacency[i][j];
  const Slots& s = work.slots();
  for (int step = 0; step < n - 1; ++step) {
    // Adjacent pairs first; the chosen pair starts at the first of them.
    int a = -1, b = -1;
    T best = P::kSearchStart;
    // The first pass takes adjacent pairs only, and the second pass over all pairs runs only if
    // the first found none. The first qualifying pair is kept as the fallback, so NaN costs still
    // yield a pair.
    for (int restricted = 1; restricted >= 0 && a < 0; --restricted)
      for (int i = s.First(); i >= 0; i = s.Next(i))
        for (int j = s.Next(i); j >= 0; j = s.Next(j)) {
          if (restricted && A[i][j] == 0) continue;
          if (a < 0) a = i, b = j;
          const T v = work.Cost(i, j);
          if (v < best) best = v, a = i, b = j;
        }
    // a's adjacency is widened before Fuse, while b is still active.
    for (int k = s.First(); k >= 0; k = s.Next(k))
      if (k != a && k != b) {
        int& ak = Upper(A.get(), a, k);
        ak = std::max(ak, Upper(A.get(), b, k));
      }
    work.Fuse(a, b, records[step]);
  }
}

// ---------------------------------------------------------------------------
// Linkage and centroid clustering on a working matrix F in slot layout.

template <class T, class Better>
void LinkageSteps(int n, T** F, clusterReport* records, bool isDistance, bool rootLevel, int method, T start) {
  Slots s(n);
  // The lambda reads F live, so RowBest sees every update; in slot layout the entries never move.
  auto value = [F](int i, int j) { return F[i][j]; };
  RowBest<T, Better> search(n, start);
  search.ScanAll(s, value);
  for (int step = 0; step < n - 1; ++step) {
    const auto [a, b] = search.Choose(s);
    const int na = s.Size(a), nb = s.Size(b);
    const T v = F[a][b];
    clusterReport& record = records[step];
    // Only methods 1 and 2 on distances that are still squared take the root here. Minimum and
    // maximum pick the same pair before and after the root, so only the reported level changes.
    record.level = rootLevel ? std::sqrt(v) : v;
    record.lastOfFirstGroup = s.Fuse(a, b, record.members);
    record.nMembers = na + nb;
    for (int k = s.First(); k >= 0; k = s.Next(k))
      if (k != a) Upper(F, a, k) = LinkageValue(Upper(F, a, k), Upper(F, b, k), na, nb, isDistance, method);
    search.AfterFusion(s, a, b, value);
  }
}

template <class T>
void LinkageClusterT(int n, T** d, clusterReport* records, bool isDistance, bool isSquared, int method, bool onCopy) {
  HandleEventInfoWhere("LinkageCluster");
  if (n < 2) return;
  CheckRecords(n, records);
  OwnedMatrix<T> copy;
  T** F = d;
  // Only the upper half is copied; the diagonal and lower half of the copy are never read.
  if (onCopy) {
    copy = OwnedMatrix<T>(n, n);
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) copy[i][j] = d[i][j];
    F = copy.get();
  }
  // Methods 4 and 5 average the entries, so squared distances are rooted once and then averaged as
  // plain distances. Without onCopy this rewrites the caller's upper half.
  if ((method == 4 || method == 5) && isDistance && isSquared) {
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) F[i][j] = std::sqrt(F[i][j]);
    isSquared = false;
  }
  const T largest = LinkagePrecision<T>::kSearchStart;
  const bool rootLevel = isDistance && isSquared;
  // Distances search for the least value, starting from the type's largest; similarities search
  // for the greatest, starting from its negative.
  if (isDistance) LinkageSteps<T, std::less<T>>(n, F, records, true, rootLevel, method, largest);
  else LinkageSteps<T, std::greater<T>>(n, F, records, false, rootLevel, method, -largest);
}

template <class T, class Better>
void CentroidSteps(int n, T** F, T* out, bool isDistance, T start) {
  Slots s(n);
  auto value = [F](int i, int j) { return F[i][j]; };
  RowBest<T, Better> search(n, start);
  search.ScanAll(s, value);
  std::vector<int> members(static_cast<std::size_t>(n));
  std::size_t pos = 0;
  for (int step = 0; step < n - 1; ++step) {
    const auto [a, b] = search.Choose(s);
    const int na = s.Size(a), nb = s.Size(b);
    const T fab = F[a][b];
    // F holds squared centroid distances, so the reported value is their root; similarities are
    // reported as they are.
    out[pos++] = isDistance ? std::sqrt(fab) : fab;
    // Each step writes 2 + na + nb entries: the value, the size and the members. Example: for n =
    // 3 that is 4 and then 5, 9 in all, which equals AvLinkClusterCapacity(3).
    out[pos++] = static_cast<T>(na + nb);
    s.Fuse(a, b, members.data());
    for (int k = 0; k < na + nb; ++k) out[pos++] = static_cast<T>(members[k]);
    for (int k = s.First(); k >= 0; k = s.Next(k))
      if (k != a) Upper(F, a, k) = CentroidValue(Upper(F, a, k), Upper(F, b, k), fab, na, nb, isDistance);
    search.AfterFusion(s, a, b, value);
  }
}

template <class T>
void AvLinkClusterT(int n, T** d, T* out, bool isDistance, bool isSquared) {
  HandleEventInfoWhere("AvLinkCluster");
  if (n < 2) return;
  OwnedMatrix<T> F(n, n);
  // The centroid update works on squared distances, so unsquared input is squared in the copy.
  const bool square = isDistance && !isSquared;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) F[i][j] = square ? d[i][j] * d[i][j] : d[i][j];
  const T largest = LinkagePrecision<T>::kSearchStart;
  if (isDistance) CentroidSteps<T, std::less<T>>(n, F.get(), out, true, largest);
  else CentroidSteps<T, std::greater<T>>(n, F.get(), out, false, -largest);
}

// ---------------------------------------------------------------------------
// Hierarchical factorial clustering.

struct PairEigen {
  double l1, l2, e1[2], e2[2];
};

template <class T>
void HierFactorialClusteringT(int n, int p, T** X, clusterReport* records) {
  HandleEventInfoWhere("HierFactorCluster");
  if (n < 2) return;
  CheckRecords(n, records);
  using P = HierFactorialPrecision<T>;
  OwnedMatrix<T> Y(n, p);
  CenterRowsMV(n, p, X, Y.get());
  NormalizeRowsMV(n, p, Y.get(), Y.get());

  // Pairs are packed in upper-triangle order, with (i, j) at i (2n - i - 1) / 2 + j - i - 1.
  // Example: for n = 4, (0, 3) sits at 2 and (1, 2) at 3.
  std::vector<PairEigen> pairs(static_cast<std::size_t>(n) * (n - 1) / 2);
  auto at = [n, &pairs](int i, int j) -> PairEigen& {
    return pairs[static_cast<std::size_t>(i) * (2 * static_cast<std::size_t>(n) - i - 1) / 2 + (j - i - 1)];
  };
  auto analyse = [&](int i, int j) {
    PairEigen& e = at(i, j);
    HierFactorialEigen(p, Y[i], Y[j], &e.l1, &e.l2, e.e1, e.e2);
  };
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) analyse(i, j);

  Slots s(n);
  // RowBest reads the stored smaller eigenvalue, so after the pairs with a are re-analysed it sees
  // their new values.
  auto value = [&at](int i, int j) { return at(i, j).l2; };
  RowBest<double, std::less<double>> search(n, std::numeric_limits<double>::max());
  search.ScanAll(s, value);
  std::vector<double> c1(static_cast<std::size_t>(p)), c2(static_cast<std::size_t>(p));
  for (int step = 0; step < n - 1; ++step) {
    const auto [a, b] = search.Choose(s);
    const PairEigen e = at(a, b);
    for (int k = 0; k < p; ++k) {
      // A position missing in either vector gives 0 in both components. In the float twin the
      // components are rounded first, so row a is rebuilt from the same values that the record
      // stores.
      const bool missing = IsMissing(Y[a][k]) || IsMissing(Y[b][k]);
      c1[k] = missing ? 0.0 : P::Record(Y[a][k] * e.e1[0] + Y[b][k] * e.e1[1]);
      c2[k] = missing ? 0.0 : P::Record(Y[a][k] * e.e2[0] + Y[b][k] * e.e2[1]);
    }
    clusterReport& record = records[step];
    const int size = s.Size(a) + s.Size(b);
    record.level = P::Record(e.l2);
    record.criterion = P::Record(e.l1);
    record.lastOfFirstGroup = s.Fuse(a, b, record.members);
    record.nMembers = size;
    for (int k = 0; k < 2; ++k) {
      if (record.eigenVector1) record.eigenVector1[k] = P::Record(e.e1[k]);
      if (record.eigenVector2) record.eigenVector2[k] = P::Record(e.e2[k]);
    }
    for (int k = 0; k < p; ++k) {
      if (record.component1) record.component1[k] = c1[k];
      if (record.component2) record.component2[k] = c2[k];
      Y[a][k] = static_cast<T>(c1[k]);
    }
    // Only the pairs with a have changed, and b is already out of the chain.
    for (int k = s.First(); k >= 0; k = s.Next(k))
      if (k != a) analyse(std::min(k, a), std::max(k, a));
    search.AfterFusion(s, a, b, value);
  }
}

}  // namespace

void SumSqCluster(int n, float** d, clusterReport* records, bool squared) { SumSqClusterT(n, d, records, squared); }
void SumSqCluster(int n, double** d, clusterReport* records, bool squared) { SumSqClusterT(n, d, records, squared); }

void SumSqClusterRestrained(int n, float** d, int** adjacency, clusterReport* records, bool squared) {
  SumSqClusterRestrainedT(n, d, adjacency, records, squared);
}
void SumSqClusterRestrained(int n, double** d, int** adjacency, clusterReport* records, bool squared) {
  SumSqClusterRestrainedT(n, d, adjacency, records, squared);
}

void LinkageCluster(int n, float** d, clusterReport* records, bool isDistance, bool isSquared, int method,
                    bool onCopy) {
  LinkageClusterT(n, d, records, isDistance, isSquared, method, onCopy);
}
void LinkageCluster(int n, double** d, clusterReport* records, bool isDistance, bool isSquared, int method,
                    bool onCopy) {
  LinkageClusterT(n, d, records, isDistance, isSquared, method, onCopy);
}

void AvLinkCluster(int n, float** d, float* out, bool isDistance, bool isSquared) {
  AvLinkClusterT(n, d, out, isDistance, isSquared);
}
void AvLinkCluster(int n, double** d, double* out, bool isDistance, bool isSquared) {
  AvLinkClusterT(n, d, out, isDistance, isSquared);
}

void HierFactorialClustering(int n, int p, float** X, clusterReport* records) {
  HierFactorialClusteringT(n, p, X, records);
}
void HierFactorialClustering(int n, int p, double** X, clusterReport* records) {
  HierFactorialClusteringT(n, p, X, records);
}

namespace {

template <class T>
void CentroidFusionT(int m, int* sizes, int a, int b, T** F, bool isDistance) {
  CheckFusedPair(m, a, b);
  const int na = sizes[a], nb = sizes[b];
  const T fab = F[a][b];
  // Here a and b are positions in a compact matrix, so every k except a and b is updated.
  for (int k = 0; k < m; ++k)
    if (k != a && k != b) Upper(F, a, k) = CentroidValue(Upper(F, a, k), Upper(F, b, k), fab, na, nb, isDistance);
  // Removal comes after the update, because the loop still reads b's entries.
  RemoveRowColumn(m, F, b);
  sizes[a] = na + nb;
  RemoveSize(m, sizes, b);
}

template <class T>
void LinkageFusionT(int m, int* sizes, int a, int b, T** F, bool isDistance, int method) {
  CheckFusedPair(m, a, b);
  const int na = sizes[a], nb = sizes[b];
  for (int k = 0; k < m; ++k)
    if (k != a && k != b) Upper(F, a, k) = LinkageValue(Upper(F, a, k), Upper(F, b, k), na, nb, isDistance, method);
  RemoveRowColumn(m, F, b);
  sizes[a] = na + nb;
  RemoveSize(m, sizes, b);
}

}  // namespace

void FusionMatrix(int m, int* sizes, int a, int b, float** F, bool isDistance) {
  CentroidFusionT(m, sizes, a, b, F, isDistance);
}
void FusionMatrix(int m, int* sizes, int a, int b, double** F, bool isDistance) {
  CentroidFusionT(m, sizes, a, b, F, isDistance);
}
void LinkageFusion(int m, int* sizes, int a, int b, float** F, bool isDistance, int method) {
  LinkageFusionT(m, sizes, a, b, F, isDistance, method);
}
void LinkageFusion(int m, int* sizes, int a, int b, double** F, bool isDistance, int method) {
  LinkageFusionT(m, sizes, a, b, F, isDistance, method);
}

void TopologyFusion(int m, int* /*sizes*/, int a, int b, int** adjacency) {
  // The adjacency is widened in place and row and column b are removed in the same way as in the
  // value matrices, so the same a and b can be passed to both.
  CheckFusedPair(m, a, b);
  for (int k = 0; k < m; ++k)
    if (k != a && k != b) {
      int& ak = Upper(adjacency, a, k);
      ak = std::max(ak, Upper(adjacency, b, k));
    }
  RemoveRowColumn(m, adjacency, b);
}
