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
