// What the formatted-data file does to the values of B, W and E: it keeps
// kStoredDigits significant digits of each (session/formatted_data.hpp), and
// the session reads them back as floats. A variable whose values lie far
// from 0 against their spread (a UTM northing of 4567891.5 to 4567933.5 is
// kept in steps of 10 m) is coarsened; the wizard names each such variable
// before it writes the session.
//
// Conventions: the values are those the session holds (floats); -999 is
// missing and left out, and so is a value that is not finite.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "base/arrays.hpp"

// The significant digits of the values of B, W and E in the formatted-data
// file ("%.6g").
inline constexpr int kStoredDigits = 6;

// The value the file keeps of v (RoundDigit's write of kStoredDigits and
// read as a float), as the session reads it back, without
// writing it where it can be told: v itself where v is the float nearest a
// number of at most kStoredDigits significant digits (a whole number below
// 10^6, or d = m 10^k, |m| < 10^6, within a thousandth of a step of v,
// whose nearest float is v: the digits then write d, read back as v); the
// float nearest the step nearest v away from a tie; RoundDigit's write and
// read otherwise.
float StoredValue(float v);

// How storing a variable coarsens it.
struct StoredCoarsening {
  double range = 0;        // largest minus smallest present value
  bool merges = false;     // two distinct values are stored as one
  double largestMove = 0;  // the largest |stored - held| over the present values
  // A round number to subtract from every value before import: the largest
  // multiple, not above the smallest value, of the least power of ten not
  // below the range. The values less it lie below twice that power, where the
  // stored digits move none by more than 5e-5 of the range. 0 when the
  // smallest value lies within that power of 0, as then the values do already
  // (and only values closer than the stored digits tell apart merge).
  double offset = 0;
};

// The coarsening of a variable whose present values storing makes two
// distinct ones equal or moves one by more than 1e-4 of their range; empty
// for any other variable, and always when fewer than two values are present
// or all present values are equal. A value written with at most
// kStoredDigits significant digits (1.5, 120, 0.25, a count below 10^6) is
// stored as it is held.
std::optional<StoredCoarsening> CoarsenedWhenStored(std::span<const float> values);

// The columns of m that storing coarsens, in order, each with its coarsening.
struct CoarsenedColumn {
  int column = 0;
  StoredCoarsening coarsening;
};
std::vector<CoarsenedColumn> CoarsenedColumns(const OwnedMatrix<float>& m);
