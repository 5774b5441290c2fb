// The simulator's input matrices: plain-text sequences of numbers read row
// after row, left to right, by the lenient reader (freadck1 "%lf": whatever
// cannot start a number is skipped, so any layout that holds the numbers in
// row order will do, and numbers after the matrix are ignored). A file is
// read whole as soon as it is named, so a fault is found while its name can
// still be asked again; the reading draws no random number.
//
// A matrix is refused, with a message on stderr, when
// - the file ends early: freadck1's "\nEnd of file %s\n" and the bell, then
//   "File %s holds %lld of the %lld numbers needed.\n";
// - a value is not a number, is infinite in the element type or is exactly
//   -999 (the data must be complete): "File %s: value %lld is not a finite
//   number or is -999.\n" (values counted from 1);
// - a correlation matrix is not symmetric within 1e-6 or its Cholesky
//   factorisation (of a copy, in the element type, as the generator will
//   factor it) fails: "\ncholdc failed" on stdout, then "Matrix in file %s is
//   not a positive definite correlation matrix.\n".
#pragma once

#include <string>

#include "base/input_stream.hpp"

enum class MatrixFileStatus { kOk, kTooShort, kBadValue, kNotPositiveDefinite };

// Reads rows x cols values into out (float or double, allocated by the
// caller). With `correlation` the square matrix is also checked as above.
// `name` names the file in the messages. Never closes the stream.
template <class T>
MatrixFileStatus ReadSimulatorMatrix(InputStream& s, const std::string& name, int rows, int cols, T** out,
                                     bool correlation);

// True when the n x n matrix is symmetric within 1e-6 and choldc accepts a
// copy of it (choldc prints "\ncholdc failed" when it does not; an
// asymmetric matrix prints the same).
template <class T>
bool IsPositiveDefiniteCorrelation(int n, T** a);
