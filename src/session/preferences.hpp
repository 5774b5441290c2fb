// The preference file "VELDRA.prf" in the current folder: the user's standing
// choices (significant digits, saving of randomized data, options of the
// Gower index, Rao entropy, Beals smoothing, PCA regression and the Mantel
// tail, chart sizes), one value per line after the stamp "18Nov2016", then a
// time line that is not read.
//
// Line formats: integers "%d", floats "%f" (so 0 is 0.000000), letters "%c"
// (y or n), booleans as 0 or 1, overfitFactorPCARegr "%g".
#pragma once

// Loads the file when it exists and carries the stamp; otherwise the
// preferences keep their values, silently. The stamp is read as a word of at
// most 63 characters, so that a file of endless bytes cannot hold up start-up.
// A value that cannot be read, or sDigits outside 0..17, is recovery code 2
// after "\nfile VELDRA.prf ". A letter other than y or n is refused (bell and
// messages) and reading goes on with the next character.
void ReadPreferences();

// Writes the file (SafeFileWriter: code 4 when it cannot be created, code 3
// on a failed write, the old file staying whole).
void WritePreferences();

// The accepted significant digits of printouts (beyond 17 a double gains
// nothing, and the C library slows down dramatically).
inline constexpr int kMaxSignificantDigits = 17;
