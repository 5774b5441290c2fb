// Comparators in the form of the C library's qsort (two element addresses in,
// negative, zero or positive out) and pointer swaps.
#pragma once

int compareInt(const void* a, const void* b);
int compareIntDecreasing(const void* a, const void* b);
int compareDouble(const void* a, const void* b);
int compareDoubleDecreasing(const void* a, const void* b);
int compareFloat(const void* a, const void* b);
int compareFloatDecreasing(const void* a, const void* b);
// Elements are pointers to rows; the rows are compared by their first element.
int compare2Double(const void* a, const void* b);
int compare2DoubleDecreasing(const void* a, const void* b);
int compare2Dfloat(const void* a, const void* b);
int compare2DfloatDecreasing(const void* a, const void* b);
// Elements are pointers to texts; byte-wise order.
int compareStr(const void* a, const void* b);

// Exchanges entries i and j of a table of pointers.
template <class T>
void swap(T** table, int i, int j) {
  T* t = table[i];
  table[i] = table[j];
  table[j] = t;
}

template <class T>
void swapArray1D(T*& p, T*& q) {
  T* t = p;
  p = q;
  q = t;
}
