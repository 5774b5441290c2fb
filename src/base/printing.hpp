// Matrix and vector printers for reports, data files and side files. None of
// them opens, closes or checks the stream; only the positioned forms (_bi)
// move it. Row and column indices start at 0; half matrices are the upper
// triangle from `offset` columns right of the diagonal (offset 1 leaves the
// diagonal out), lower halves include the diagonal. An optional order array
// holds 1-based positions: cell i prints element order[i] - 1 (an entry
// outside 1..n prints an empty cell).
//
// Aligned forms (reports): every cell "%*.*g\t" right-aligned in one width w
// (0: measured with GetWidthMax over the whole matrix). A running count
// starts at 0 each row (at the start column s for vectors) and grows by
// w + 1 per cell; before a cell, when it exceeds maxColsPrint, the line is
// continued: "\n", a blank cell of w (vectors: s) blanks and a tab, count 0
// (vectors: s). kNoWrap never wraps.
// Plain forms (Tab): each value and a tab, an end of line per row.
//
// Digits are the "%.*g" precision, cut to 0..17 (0 prints one digit; more
// than 17 adds nothing to a double but costs the C library dearly).
#pragma once

#include <concepts>
#include <cstdio>
#include <string>

inline constexpr int kNoWrap = 2147483647;

template <class T>
concept PrintReal = std::same_as<T, float> || std::same_as<T, double>;

// A label in a row of labels of a report ("Trait set:        "): "%-3s", and
// one blank more after a label of 3 bytes or more, so that long labels never
// run together.
void PrintLabelInRow(std::FILE* fp, const char* label);
inline void PrintLabelInRow(std::FILE* fp, const std::string& label) { PrintLabelInRow(fp, label.c_str()); }

// Printable text of a string cell.
inline const char* CellText(const char* s) { return s ? s : ""; }
inline const char* CellText(const std::string& s) { return s.c_str(); }

int ClampDigits(int digits);

// The widest "%.*g" rendering over the n x m cells; 0 when n or m is below 1.
template <PrintReal T>
int GetWidthMax(int n, int m, T** a, int digits);
// The same over the square roots of the cells when root is not 0.
template <PrintReal T>
int GetWidthMaxSqrt(int n, int m, T** a, int digits, int root);

// Aligned upper half: rows 0..n-offset-1 of n cells, cell j blank while
// j < i + offset. Nothing when n <= offset.
template <PrintReal T>
void PrintHalfMatrix(std::FILE* fp, int n, T** a, int offset, int digits, int maxColsPrint);
// The same on square roots (printed and measured) when root is not 0.
template <PrintReal T>
void PrintHalfMatrix(std::FILE* fp, int n, T** a, int offset, int digits, int root, int maxColsPrint);
// Plain: every cell of rows 0..n-offset-1, "%g\t" ("%d\t" for int).
template <class T>
void PrintHalfMatrixTab(std::FILE* fp, int n, T** a, int offset);

// Aligned lower half with the diagonal; returns the width used.
template <PrintReal T>
int PrintLowerHalfMatrix(std::FILE* fp, int n, T** a, int digits, int width, int maxColsPrint);
// Plain lower half with the diagonal, "%.*g\t" ("%d\t" for int); returns 1.
template <PrintReal T>
int PrintLowerHalfMatrixTab(std::FILE* fp, int n, T** a, int digits);
int PrintLowerHalfMatrixTab(std::FILE* fp, int n, int** a);
// One line with the cells (i + 1, i), "%.*g\t" each, then an end of line; returns 1.
template <PrintReal T>
int PrintNeighborRese(std::FILE* fp, int n, T** a, int digits);

// Aligned full matrix; returns the width used. n below 1 writes nothing.
template <PrintReal T>
int PrintMatrix(std::FILE* fp, int n, int m, T** a, int digits, int width, int maxColsPrint);
// The same (kept as its own name for its callers).
template <PrintReal T>
int PrintMatrixFloat(std::FILE* fp, int n, int m, T** a, int digits, int width, int maxColsPrint);
// Plain full matrix: "%.*g\t", "%c\t", "%d\t" or "%ld\t" per cell; returns 1.
template <PrintReal T>
int PrintMatrixTab(std::FILE* fp, int n, int m, T** a, int digits);
int PrintMatrixTab(std::FILE* fp, int n, int m, char** a);
int PrintMatrixTab(std::FILE* fp, int n, int m, int** a);
int PrintMatrixTab(std::FILE* fp, int n, int m, unsigned long** a);

// One aligned line of n cells (width 0: measured over the n elements),
// continued with the start column; returns the width used. n below 1 writes
// only the end of line.
template <PrintReal T>
int PrintVector(std::FILE* fp, int n, const T* v, int digits, int width, int startCol, const int* order,
                int maxColsPrint);
// "%d\t" or "%.*g\t" per element, then an end of line; returns 1.
int PrintVectorTab(std::FILE* fp, int n, const int* v, const int* order);
template <PrintReal T>
int PrintVectorTab(std::FILE* fp, int n, const T* v, int digits, const int* order);

// Aligned strings "%*s\t" in the given width, continued with the start column.
template <class S>
void PrintStringVector(std::FILE* fp, int n, const S* strings, int width, int startCol, const int* order,
                       int maxColsPrint);
// "%s\t" per string, then an end of line.
template <class S>
void PrintStringVectorTab(std::FILE* fp, int n, const S* strings, const int* order);

// One value per line: the lower half ("%.*g\n"), with the diagonal when set.
template <PrintReal T>
void PrintLowerHalfMatrix_ff(std::FILE* fp, int n, T** a, int digits, bool diagonal);
// One value per line: the upper half, "%.12g\n" for float, "%g\n" for double.
template <PrintReal T>
void PrintHalfMatrix_ff(std::FILE* fp, int n, T** a, int offset);
// The upper half on the current line, "%g\t" each (square roots when root is
// not 0); no end of line.
template <PrintReal T>
void PrintHalfMatrix_row(std::FILE* fp, int n, T** a, int offset);
template <PrintReal T>
void PrintHalfMatrix_row(std::FILE* fp, int n, T** a, int offset, int root);

// Positioned forms: each upper cell (element) is written "% #14e " (always 15
// characters) at its stored file position, which then moves past it; a
// position the stream cannot seek to is skipped and kept.
template <PrintReal T>
void PrintHalfMatrix_bi(std::FILE* fp, int n, T** a, long** positions, int offset);
template <PrintReal T>
void PrintVector_bi(std::FILE* fp, int n, const T* v, long* positions);

// ---- string printers (templates over char*, const char* and std::string) --

namespace printing_detail {
void WrapIfNeeded(std::FILE* fp, long long& count, int maxColsPrint, int indent, long long restart);
}

template <class S>
void PrintStringVector(std::FILE* fp, int n, const S* strings, int width, int startCol, const int* order,
                       int maxColsPrint) {
  const int w = width > 0 ? width : 0;
  long long count = startCol;
  for (int i = 0; i < n; ++i) {
    printing_detail::WrapIfNeeded(fp, count, maxColsPrint, startCol, startCol);
    const int k = order ? order[i] - 1 : i;
    std::fprintf(fp, "%*s\t", w, (k >= 0 && k < n) ? CellText(strings[k]) : "");
    count += static_cast<long long>(w) + 1;
  }
  std::fputc('\n', fp);
}

template <class S>
void PrintStringVectorTab(std::FILE* fp, int n, const S* strings, const int* order) {
  for (int i = 0; i < n; ++i) {
    const int k = order ? order[i] - 1 : i;
    std::fprintf(fp, "%s\t", (k >= 0 && k < n) ? CellText(strings[k]) : "");
  }
  std::fputc('\n', fp);
}
