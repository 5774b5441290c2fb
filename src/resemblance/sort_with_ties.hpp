// Quicksort with a companion array, the index sort and the tie ranking that
// the rank members are built on. One-based arrays: elements 1..n are used and
// element 0 is neither read nor written.
//
// The order in which equal keys (and so their companions) end up is the one
// this particular quicksort leaves (median-of-three partitioning, straight
// insertion for ranges of fewer than 8 elements, the larger part pushed and
// the smaller one split next); RankVector's order among ties depends on it,
// so it must not be replaced by std::sort. The stack is sized for any 64-bit
// count (the smaller part is always split first, so it never holds more than
// 2 log2 n entries) and cannot overflow.
//
// These live in their own namespace so that they never clash with the
// numerical core's global sort2/crank/indexx.
#pragma once

#include <cstddef>

namespace resemblance::nr {

inline constexpr int kSortStack = 2 * 64 + 2;
inline constexpr long kInsertionLimit = 7;

// The quicksort on positions 1..n of a sequence whose elements are read and
// written through ops: ops.get(i), ops.set(i, e) and ops.key(e), the key the
// elements are ordered by.
template <class Ops>
void QuickSortOneBased(unsigned long n, Ops ops) {
  long stack[kSortStack + 1];
  int top = 0;
  long l = 1, ir = static_cast<long>(n);
  auto key = [&](long i) { return ops.key(ops.get(i)); };
  auto exchange = [&](long u, long v) {
    const auto e = ops.get(u);
    ops.set(u, ops.get(v));
    ops.set(v, e);
  };
  for (;;) {
    if (ir - l < kInsertionLimit) {
      for (long j = l + 1; j <= ir; ++j) {
        const auto e = ops.get(j);
        const auto a = ops.key(e);
        long i = j - 1;
        for (; i >= l; --i) {
          if (key(i) <= a) break;
          ops.set(i + 1, ops.get(i));
        }
        ops.set(i + 1, e);
      }
      if (top == 0) return;
      ir = stack[top--];
      l = stack[top--];
    } else {
      exchange((l + ir) / 2, l + 1);
      if (key(l + 1) > key(ir)) exchange(l + 1, ir);
      if (key(l) > key(ir)) exchange(l, ir);
      if (key(l + 1) > key(l)) exchange(l + 1, l);
      long i = l + 1, j = ir;
      const auto e = ops.get(l);
      const auto a = ops.key(e);
      for (;;) {
        do ++i;
        while (key(i) < a);
        do --j;
        while (key(j) > a);
        if (j < i) break;
        exchange(i, j);
      }
      ops.set(l, ops.get(j));
      ops.set(j, e);
      top += 2;
      if (ir - i + 1 >= j - l) {
        stack[top] = ir;
        stack[top - 1] = i;
        ir = j - 1;
      } else {
        stack[top] = j - 1;
        stack[top - 1] = l;
        l = i;
      }
    }
  }
}

template <class A, class B>
struct PairedArrays {
  struct Elem {
    A a;
    B b;
  };
  A* arr;
  B* brr;
  Elem get(long i) const { return {arr[i], brr[i]}; }
  void set(long i, const Elem& e) const {
    arr[i] = e.a;
    brr[i] = e.b;
  }
  static A key(const Elem& e) { return e.a; }
};

template <class A, class I>
struct IndexTable {
  const A* arr;
  I* indx;
  I get(long i) const { return indx[i]; }
  void set(long i, I e) const { indx[i] = e; }
  A key(I e) const { return arr[e]; }
};

// Sorts arr[1..n] ascending and applies the same moves to brr[1..n].
template <class A, class B>
void sort2(unsigned long n, A* arr, B* brr) {
  QuickSortOneBased(n, PairedArrays<A, B>{arr, brr});
}

// indx[1..n] = the positions that list arr[1..n] ascending; arr unchanged.
// The same moves as sort2, made on the index table alone.
template <class A, class I>
void indexx(unsigned long n, const A* arr, I* indx) {
  for (unsigned long j = 1; j <= n; ++j) indx[j] = static_cast<I>(j);
  QuickSortOneBased(n, IndexTable<A, I>{arr, indx});
}

// w[1..n] sorted ascending is replaced by its ranks, each run of equal values
// by the mean of the ranks it spans (formed in double, stored in T); *s
// receives the sum of t^3 - t over the runs, accumulated in T.
template <class T>
void crank(unsigned long n, T* w, T* s) {
  const long nn = static_cast<long>(n);
  *s = 0;
  long j = 1;
  while (j < nn) {
    if (w[j + 1] != w[j]) {
      w[j] = static_cast<T>(j);
      ++j;
    } else {
      long jt = j + 1;
      while (jt <= nn && w[jt] == w[j]) ++jt;
      const T rank = static_cast<T>(0.5 * static_cast<double>(j + jt - 1));
      for (long ji = j; ji < jt; ++ji) w[ji] = rank;
      const T t = static_cast<T>(jt - j);
      *s += t * t * t - t;
      j = jt;
    }
  }
  if (j == nn) w[nn] = static_cast<T>(nn);
}

}  // namespace resemblance::nr
