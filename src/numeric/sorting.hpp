// Sorting and ranking with ties in the numerical-recipes manner: sort2 sorts a
// vector and carries a companion vector along, indexx builds an index table,
// crank replaces sorted values by their ranks (mean rank for ties).
//
// Conventions: all arrays are 1-based (elements 1..n, element 0 neither read
// nor written). The sorts are quicksorts with median-of-three partitioning,
// straight insertion for ranges of fewer than 8 elements and an explicit stack
// of 50 entries (the only allocation); they are not stable above 7 elements,
// and the order they leave among equal keys is part of their contract (the
// rank routines of the resemblance library depend on it). n < 2 returns at
// once (indexx still sets indx[1] = 1 for n = 1). A stack that would overflow
// ends the process through nrerror ("NSTACK too small in sort2." / "NSTACK too
// small in indexx."); the smaller part is always split first, so that needs
// more than about 2^25 elements. Values are compared with < and >, so
// not-a-number values end up somewhere but never cause out-of-bounds access.
// -999 is an ordinary value.
//
// The generic forms sort2<A, B>, indexx<A, I> and crank<T> take any key type,
// companion type and index type; the named overloads below are those forms.
#pragma once

#include <utility>

#include "base/progress.hpp"
#include "numeric/one_based.hpp"

namespace sorting_detail {

inline constexpr long kStackSize = 50;
inline constexpr unsigned long kInsertionBelow = 7;

// sort2: the values and their companions move together.
template <class A, class B>
struct CarryCompanion {
  static constexpr bool kAnnounce = true;
  static constexpr const char* kStackMessage = "NSTACK too small in sort2.";
  struct Item {
    A value;
    B companion;
  };
  A* arr;
  B* brr;
  A Key(unsigned long i) const { return arr[i]; }
  A KeyOf(const Item& x) const { return x.value; }
  Item Take(unsigned long i) const { return {arr[i], brr[i]}; }
  void Put(unsigned long i, const Item& x) const {
    arr[i] = x.value;
    brr[i] = x.companion;
  }
  void Move(unsigned long to, unsigned long from) const {
    arr[to] = arr[from];
    brr[to] = brr[from];
  }
  void Exchange(unsigned long i, unsigned long j) const {
    std::swap(arr[i], arr[j]);
    std::swap(brr[i], brr[j]);
  }
};

// indexx: only the index table moves; the index values are one-based
// positions in arr.
template <class A, class I>
struct IndexTable {
  static constexpr bool kAnnounce = false;
  static constexpr const char* kStackMessage = "NSTACK too small in indexx.";
  using Item = I;
  const A* arr;
  I* indx;
  A Key(unsigned long i) const { return arr[indx[i]]; }
  A KeyOf(Item x) const { return arr[x]; }
  Item Take(unsigned long i) const { return indx[i]; }
  void Put(unsigned long i, Item x) const { indx[i] = x; }
  void Move(unsigned long to, unsigned long from) const { indx[to] = indx[from]; }
  void Exchange(unsigned long i, unsigned long j) const { std::swap(indx[i], indx[j]); }
};

// Quicksort of positions 1..n (n >= 2) through the accessor `s`.
template <class Access>
void QuickSort(unsigned long n, const Access& s) {
  // The stack is obtained as the int index-range vector would be.
  unsigned long* stack = one_based_detail::RangeVector<unsigned long>(1, kStackSize, "allocation failure in ivector()");
  long top = 0;
  unsigned long l = 1, ir = n;
  for (;;) {
    if (Access::kAnnounce) HandleEventInfoWhere("sort");
    if (ir - l < kInsertionBelow) {
      for (unsigned long j = l + 1; j <= ir; ++j) {
        const auto a = s.Take(j);
        unsigned long i = j - 1;
        for (; i >= l; --i) {
          if (!(s.Key(i) > s.KeyOf(a))) break;
          s.Move(i + 1, i);
        }
        s.Put(i + 1, a);
      }
      if (top == 0) break;
      ir = stack[top--];
      l = stack[top--];
    } else {
      const unsigned long k = l + (ir - l) / 2;
      s.Exchange(k, l + 1);
      if (s.Key(l + 1) > s.Key(ir)) s.Exchange(l + 1, ir);
      if (s.Key(l) > s.Key(ir)) s.Exchange(l, ir);
      if (s.Key(l + 1) > s.Key(l)) s.Exchange(l + 1, l);
      unsigned long i = l + 1, j = ir;
      const auto a = s.Take(l);
      const auto pivot = s.KeyOf(a);
      for (;;) {
        do ++i;
        while (s.Key(i) < pivot);
        do --j;
        while (s.Key(j) > pivot);
        if (j < i) break;
        s.Exchange(i, j);
      }
      s.Move(l, j);
      s.Put(j, a);
      top += 2;
      if (top > kStackSize) nrerror(Access::kStackMessage);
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
  one_based_detail::FreeRangeVector(stack, 1);
}

}  // namespace sorting_detail

// Sorts arr[1..n] ascending; brr[1..n] is rearranged alike.
template <class A, class B>
void sort2(unsigned long n, A* arr, B* brr) {
  if (n < 2) return;
  sorting_detail::QuickSort(n, sorting_detail::CarryCompanion<A, B>{arr, brr});
}

// indx[1..n] such that arr[indx[1]] <= ... <= arr[indx[n]]; arr unchanged.
template <class A, class I>
void indexx(unsigned long n, const A* arr, I* indx) {
  for (unsigned long j = 1; j <= n; ++j) indx[j] = static_cast<I>(j);
  if (n < 2) return;
  sorting_detail::QuickSort(n, sorting_detail::IndexTable<A, I>{arr, indx});
}

// w[1..n], ascending on entry, becomes the ranks, tied values (compared for
// exact equality) sharing their mean rank; *s = sum of t^3 - t over the groups
// of t ties, accumulated in T. The mean rank is formed in double precision.
template <class T>
void crank(unsigned long n, T* w, T* s) {
  *s = 0;
  unsigned long j = 1;
  while (j < n) {
    HandleEventInfoWhere("rank");
    if (w[j + 1] != w[j]) {
      w[j] = static_cast<T>(j);
      ++j;
    } else {
      unsigned long jt = j + 1;
      while (jt <= n && w[jt] == w[j]) ++jt;
      const T rank = static_cast<T>(0.5 * (static_cast<double>(j) + static_cast<double>(jt - 1)));
      for (unsigned long ji = j; ji <= jt - 1; ++ji) w[ji] = rank;
      const T t = static_cast<T>(jt - j);
      *s += t * t * t - t;
      j = jt;
    }
  }
  if (j == n) w[n] = static_cast<T>(n);
}

// The named forms of the numerical core.
void sort2(unsigned long n, int* arr, int* brr);
void sort2(unsigned long n, float* arr, float* brr);
void sort2(unsigned long n, double* arr, double* brr);
void indexx(unsigned long n, float* arr, unsigned long* indx);
void crank(unsigned long n, float* w, float* s);
void crank(unsigned long n, double* w, double* s);
