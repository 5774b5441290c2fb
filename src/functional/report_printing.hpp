// Printing helpers shared by the sections of the functional-analysis report
// (scaling_up.cpp, phylogenetic_block.cpp): aligned matrices with the
// preferences' significant digits and column limit, and resemblance matrices
// between communities, held in their upper triangle, printed as a lower half
// with the diagonal (transposed in place, printed, transposed back).
#pragma once

#include <cstdio>
#include <functional>

#include "base/printing.hpp"
#include "functional/community_data.hpp"
#include "numeric/matrix_algebra.hpp"

template <class T>
void PrintReportMatrix(std::FILE* fp, const PrintPreferences& print, int rows, int cols, T** a) {
  PrintMatrix(fp, rows, cols, a, print.digits, 0, print.maxColumns);
}

template <class T>
void PrintReportLowerHalf(std::FILE* fp, const PrintPreferences& print, int n, T** a) {
  TransposeSqMatrix(n, a, a);
  PrintLowerHalfMatrixTab(fp, n, a, print.digits);
  TransposeSqMatrix(n, a, a);
}

// "\nNumber of communities: %d\n", "Community labels: " and the labels as
// "%-6s": 18 on the first line, then 22 a line.
inline void WriteCommunityLabels(std::FILE* fp, int n, char** labels) {
  std::fprintf(fp, "\nNumber of communities: %d\n", n);
  std::fputs("Community labels: ", fp);
  for (int c = 0; c < n; ++c) {
    if (c == 18 || (c > 18 && (c - 18) % 22 == 0)) std::fputs("\n", fp);
    std::fprintf(fp, "%-6s", CellText(labels[c]));
  }
}

// `heading` and " %s" of each of the n traits for which leftOut(j) holds,
// then "\n"; nothing when it holds for none.
inline void PrintTraitsLeftOut(std::FILE* fp, const char* heading, int n, char** labels,
                               const std::function<bool(int)>& leftOut) {
  bool any = false;
  for (int j = 0; j < n; ++j) {
    if (!leftOut(j)) continue;
    if (!any) std::fputs(heading, fp);
    any = true;
    std::fprintf(fp, " %s", labels[j]);
  }
  if (any) std::fputs("\n", fp);
}
// "Nominal traits left out of T:" and the traits for which leftOut(j) holds.
inline void PrintNominalTraitsLeftOut(std::FILE* fp, int n, char** labels, const std::function<bool(int)>& leftOut) {
  PrintTraitsLeftOut(fp, "Nominal traits left out of T:", n, labels, leftOut);
}
