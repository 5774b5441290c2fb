// Distinct states of a coded variable. The values are state codes (whole
// numbers, normally from 0 up) or -999 for missing; a code is the value
// truncated toward zero. Missing values, NaN and values whose truncation does
// not fit an int are no state. Any codes are counted safely (negative ones,
// huge ones): they are gathered in a sorted container, never used as indices.
#pragma once

#include <concepts>

// The number of distinct codes among the n values.
template <std::floating_point T>
int CountStates(int n, const T* values);
// The same; the codes are also written into states in increasing order, code
// 0 included (states needs room for as many entries as the count, at most n).
template <std::floating_point T>
int CountStates(int n, const T* values, int* states);

// The range of each type-3 trait of B (nOTUs rows by nTraits columns) over
// its present values (-999 skipped, NaN skipped): greatest minus least, 0
// with fewer than two present values. Other traits' ranges are left as they
// are.
void RangeStates(int nTraits, int nOTUs, float** B, const int* types, float* ranges);
