#include "numeric/sorting.hpp"

#include <utility>

#include "base/progress.hpp"
#include "numeric/one_based.hpp"

namespace {
// sort2: the values and their companions move together.
template <class T>
struct CarryCompanion {
  static constexpr bool kAnnounce = true;
  static constexpr const char* kStackMessage = "NSTACK too small in sort2.";
  struct Item {
    T value, companion;
  };
  T* arr;
  T* brr;
  T Key(unsigned long i) const { return arr[i]; }
  T KeyOf(const Item& x) const { return x.value; }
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

// indexx: only the index table moves.
struct IndexTable {
  static constexpr bool kAnnounce = false;
  static constexpr const char* kStackMessage = "NSTACK too small in indexx.";
  using Item = unsigned long;
  const float* arr;
  unsigned long* indx;
  float Key(unsigned long i) const { return arr[indx[i]]; }
  float KeyOf(Item x) const { return arr[x]; }
  Item Take(unsigned long i) const { return indx[i]; }
  void Put(unsigned long i, Item x) const { indx[i] = x; }
  void Move(unsigned long to, unsigned long from) const { indx[to] = indx[from]; }
  void Exchange(unsigned long i, unsigned long j) const { std::swap(indx[i], indx[j]); }
};

constexpr long kStackSize = 50;
constexpr unsigned long kInsertionBelow = 7;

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

template <class T>
void SortWithCompanion(unsigned long n, T* arr, T* brr) {
  if (n < 2) return;
  QuickSort(n, CarryCompanion<T>{arr, brr});
}

template <class T>
void MidRanks(unsigned long n, T* w, T* s) {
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
}  // namespace

void sort2(unsigned long n, int* arr, int* brr) { SortWithCompanion(n, arr, brr); }
void sort2(unsigned long n, float* arr, float* brr) { SortWithCompanion(n, arr, brr); }
void sort2(unsigned long n, double* arr, double* brr) { SortWithCompanion(n, arr, brr); }

void indexx(unsigned long n, float* arr, unsigned long* indx) {
  for (unsigned long j = 1; j <= n; ++j) indx[j] = j;
  if (n < 2) return;
  QuickSort(n, IndexTable{arr, indx});
}

void crank(unsigned long n, float* w, float* s) { MidRanks(n, w, s); }
void crank(unsigned long n, double* w, double* s) { MidRanks(n, w, s); }
