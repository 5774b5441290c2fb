// Whether a configuration varies over its objects beyond rounding: the rule
// that decides a side or a control without variance (a trait equal in every
// OTU gives community means equal up to the last bits, which a correlation
// or a standardisation would otherwise turn into a value).
//
// Conventions: rows are objects, indices from 0; the missing value -999 is
// left out; a value that is not finite counts as spread (it is no constant).
#pragma once

#include "resemblance/partial_matrix_correlation.hpp"

// True when a selected column of the n x columns matrix (selection entry
// exactly 1, or every column without a selection) varies over the objects
// beyond rounding (VariesBeyondRounding). Such a side has a variance, as a
// control something to remove.
template <class T>
bool HasSpread(int n, int columns, const int* selection, T** matrix) {
  if (!matrix) return false;
  for (int j = 0; j < columns; ++j)
    if ((!selection || selection[j] == 1) && VariesBeyondRounding(n, matrix, j)) return true;
  return false;
}
inline bool HasSpread(int n, const ControlMatrix& c) {
  return HasSpread(n, c.columns, c.selection, c.spread ? c.spread : c.matrix);
}
