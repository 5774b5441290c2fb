// The preference file "VELDRA.prf" in the current folder: the user's standing
// choices (significant digits, saving of randomized data, options of the
// Gower index, Rao entropy, Beals smoothing, PCA regression and the Mantel
// tail, chart sizes, the permutations of OTUs across patterns of missing
// trait values), one value per line after the stamp "18Nov2016", then a time
// line that is not read.
//
// Line formats: integers "%d", floats "%f" (so 0 is 0.000000), letters "%c"
// (y or n), booleans as 0 or 1, overfitFactorPCARegr "%g". Line 26
// (permuteAcrossMissingPatterns, 0 or 1) came later: a file that ends after
// line 25, or whose line 26 is the time line (its first word a day's name, as
// in a file written before line 26 existed), leaves that preference as it is
// (at start-up its default, false) and is read as before.
#pragma once

// Loads the file when it exists and carries the stamp; a missing file or
// another program's stamp leaves the preferences as they are, silently. The
// stamp is read as a word of at most 63 characters, so that a file of
// endless bytes cannot hold up start-up. A file that cannot be used whole
// (a folder, no stamp, a line 2 to 25 missing or not wholly a valid value:
// a whole number within int, sDigits 0..17, a finite float, y or n, the PCA
// factor 1 to FLT_MAX; a line 26 that is present but holds no value or one
// other than 0 or 1, such as "y" or "2") is reported in one line on stderr
// naming the file, the line and the value, e.g.
//   VELDRA.prf: line 13 (sDigits) holds "100", not a valid value; the default preferences are used.
// and no value of it is taken; the file itself is left as it is.
void ReadPreferences();

// Writes the file (SafeFileWriter: code 4 when it cannot be created, code 3
// on a failed write, the old file staying whole).
void WritePreferences();

// The accepted significant digits of printouts (beyond 17 a double gains
// nothing, and the C library slows down dramatically).
inline constexpr int kMaxSignificantDigits = 17;
