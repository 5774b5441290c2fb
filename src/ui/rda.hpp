// The interactive redundancy analysis: asks for a data file (n, p and q, then
// the n rows of Y and the n rows of X, values separated by white space), a
// summary or a detailed report, appends the report to "prinda.txt" in the
// current folder, and offers to run again. No menu leads to it.
//
// A data file that cannot be opened or read, holds fewer than two units, no
// response or no explanatory variable, more values than its size in bytes
// can hold, or a value that is not finite, ends the round ("\nfile
// input.txt " for the reads) and the next one starts. The end of the console
// input (code 2) and a report that cannot be written (code 3 at its close)
// go to the caller's recovery point.
#pragma once

// Runs rounds until the user leaves; returns 1.
int rda();
