// Printing helpers shared by the sections of the functional-analysis report
// (scaling_up.cpp, phylogenetic_block.cpp): aligned matrices with the
// session's significant digits and column limit, and resemblance matrices
// between communities, held in their upper triangle, printed as a lower half
// with the diagonal (transposed in place, printed, transposed back).
#pragma once

#include <cstdio>

#include "base/printing.hpp"
#include "numeric/matrix_algebra.hpp"
#include "session/globals.hpp"

template <class T>
void PrintReportMatrix(std::FILE* fp, int rows, int cols, T** a) {
  PrintMatrix(fp, rows, cols, a, sDigits, 0, maxColsPrint);
}

template <class T>
void PrintReportLowerHalf(std::FILE* fp, int n, T** a) {
  TransposeSqMatrix(n, a, a);
  PrintLowerHalfMatrixTab(fp, n, a, sDigits);
  TransposeSqMatrix(n, a, a);
}
