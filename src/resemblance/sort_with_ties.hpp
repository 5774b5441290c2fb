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

// Sorts arr[1..n] ascending and applies the same moves to brr[1..n].
template <class A, class B>
void sort2(unsigned long n, A* arr, B* brr) {
  long stack[kSortStack + 1];
  int top = 0;
  long l = 1, ir = static_cast<long>(n);
  for (;;) {
    if (ir - l < kInsertionLimit) {
      for (long j = l + 1; j <= ir; ++j) {
        const A a = arr[j];
        const B b = brr[j];
        long i = j - 1;
        for (; i >= l; --i) {
          if (arr[i] <= a) break;
          arr[i + 1] = arr[i];
          brr[i + 1] = brr[i];
        }
        arr[i + 1] = a;
        brr[i + 1] = b;
      }
      if (top == 0) return;
      ir = stack[top--];
      l = stack[top--];
    } else {
      const long k = (l + ir) / 2;
      auto exchange = [&](long u, long v) {
        const A ta = arr[u];
        arr[u] = arr[v];
        arr[v] = ta;
        const B tb = brr[u];
        brr[u] = brr[v];
        brr[v] = tb;
      };
      exchange(k, l + 1);
      if (arr[l + 1] > arr[ir]) exchange(l + 1, ir);
      if (arr[l] > arr[ir]) exchange(l, ir);
      if (arr[l + 1] > arr[l]) exchange(l + 1, l);
      long i = l + 1, j = ir;
      const A a = arr[l];
      const B b = brr[l];
      for (;;) {
        do ++i;
        while (arr[i] < a);
        do --j;
        while (arr[j] > a);
        if (j < i) break;
        exchange(i, j);
      }
      arr[l] = arr[j];
      arr[j] = a;
      brr[l] = brr[j];
      brr[j] = b;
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

// indx[1..n] = the positions that list arr[1..n] ascending; arr unchanged.
template <class A, class I>
void indexx(unsigned long n, const A* arr, I* indx) {
  long stack[kSortStack + 1];
  int top = 0;
  long l = 1, ir = static_cast<long>(n);
  for (long j = 1; j <= ir; ++j) indx[j] = static_cast<I>(j);
  for (;;) {
    if (ir - l < kInsertionLimit) {
      for (long j = l + 1; j <= ir; ++j) {
        const I t = indx[j];
        const A a = arr[t];
        long i = j - 1;
        for (; i >= l; --i) {
          if (arr[indx[i]] <= a) break;
          indx[i + 1] = indx[i];
        }
        indx[i + 1] = t;
      }
      if (top == 0) return;
      ir = stack[top--];
      l = stack[top--];
    } else {
      const long k = (l + ir) / 2;
      auto exchange = [&](long u, long v) {
        const I t = indx[u];
        indx[u] = indx[v];
        indx[v] = t;
      };
      exchange(k, l + 1);
      if (arr[indx[l + 1]] > arr[indx[ir]]) exchange(l + 1, ir);
      if (arr[indx[l]] > arr[indx[ir]]) exchange(l, ir);
      if (arr[indx[l + 1]] > arr[indx[l]]) exchange(l + 1, l);
      long i = l + 1, j = ir;
      const I t = indx[l];
      const A a = arr[t];
      for (;;) {
        do ++i;
        while (arr[indx[i]] < a);
        do --j;
        while (arr[indx[j]] > a);
        if (j < i) break;
        exchange(i, j);
      }
      indx[l] = indx[j];
      indx[j] = t;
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
