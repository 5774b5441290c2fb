/*
 * Writes matrices and vectors to a C stream in several layouts: aligned columns that wrap past a
 * column limit, tab-separated rows, one value per line, and fixed-width values written at stored
 * file offsets. The aligned printers first find the widest `%g` rendering at the clamped digit
 * count, then pass each row through AlignedLine, which keeps a running column count and lets
 * WrapIfNeeded break the line. Half-matrix printers visit only the cells from the diagonal plus
 * `offset` rightwards, and the `root` variants print square roots of the stored values. The
 * explicit instantiations at the end give float and double versions, and an int version of
 * PrintHalfMatrixTab.
 */
#include "base/printing.hpp"

#include <cmath>
#include <cstring>

// Pads the label to three columns; a label of three or more characters gets one blank after it so
// it never runs into the next field ("ab" gives "ab ", "abcd" gives "abcd ").
void PrintLabelInRow(std::FILE* fp, const char* label) {
  std::fprintf(fp, "%-3s", label);
  if (std::strlen(label) >= 3) std::fputc(' ', fp);
}

namespace printing_detail {
// The check runs before a cell is written, and only once the count is past the limit, so a line
// can run one cell beyond maxColsPrint. A negative indent counts as none; the tab after the indent
// keeps continuation cells on tab stops.
void WrapIfNeeded(std::FILE* fp, long long& count, int maxColsPrint, int indent, long long restart) {
  if (count > maxColsPrint) {
    std::fprintf(fp, "\n%*s\t", indent > 0 ? indent : 0, "");
    count = restart;
  }
}
}  // namespace printing_detail

namespace {
using printing_detail::WrapIfNeeded;

// Format for one value per line in PrintHalfMatrix_ff: float with twelve significant digits,
// double with the default six of `%g`.
template <class T>
struct PrintTraits;
template <>
struct PrintTraits<float> {
  static constexpr const char* kOnePerLine = "%.12g\n";
};
template <>
struct PrintTraits<double> {
  static constexpr const char* kOnePerLine = "%g\n";
};

// snprintf with a null buffer and size 0 writes nothing and returns the length the text would
// take, which is the width of the value.
int RenderedWidth(double x, int digits) { return std::snprintf(nullptr, 0, "%.*g", digits, x); }

// A nonzero `root` prints the square root of the value; measuring through the same function keeps
// the widths and the printed values in agreement.
template <class T>
double Value(T x, int root) {
  return root ? std::sqrt(static_cast<double>(x)) : static_cast<double>(x);
}

// One aligned line: cells of width w, continued past maxColsPrint.
class AlignedLine {
 public:
  // Matrix rows restart the count at 0 and indent by w; vectors at the start column.
  AlignedLine(std::FILE* fp, int w, int digits, int maxColsPrint, int indent, long long start)
      : fp_(fp), w_(w > 0 ? w : 0), digits_(ClampDigits(digits)), max_(maxColsPrint), indent_(indent),
        start_(start), count_(start) {}
  // Each cell takes w columns plus a tab, counted as w + 1. With w = 8, maxColsPrint = 20 and
  // start 0, the count goes 0, 9, 18, 27: the third cell still goes on the line, and the fourth
  // wraps first.
  void Value(double x) {
    WrapIfNeeded(fp_, count_, max_, indent_, start_);
    std::fprintf(fp_, "%*.*g\t", w_, digits_, x);
    count_ += static_cast<long long>(w_) + 1;
  }
  // Keeps the column of a skipped cell, so later values stay under their own columns.
  void Blank() {
    WrapIfNeeded(fp_, count_, max_, indent_, start_);
    std::fprintf(fp_, "%*s\t", w_, "");
    count_ += static_cast<long long>(w_) + 1;
  }
  void End() { std::fputc('\n', fp_); }

 private:
  std::FILE* fp_;
  int w_, digits_, max_, indent_;
  // `start_` is the value the count restarts at after a wrap; `count_` is the columns used on the
  // current line.
  long long start_, count_;
};

// Width of the widest value at the clamped digit count; 0 when n <= 0.
template <class T>
int MeasureVector(int n, const T* v, int digits) {
  const int d = ClampDigits(digits);
  int w = 0;
  for (int i = 0; i < n; ++i) {
    const int len = RenderedWidth(static_cast<double>(v[i]), d);
    if (len > w) w = len;
  }
  return w;
}

// A negative offset counts as 0, so the diagonal is included.
int ClampOffset(int offset) { return offset > 0 ? offset : 0; }

// Prints rows 0 .. n - offset - 1, with the cells left of i + offset blank so the upper triangle
// stays aligned. The width is measured over the whole n x n matrix, the lower cells included.
// Nothing is printed when n <= offset.
template <class T>
void HalfMatrix(std::FILE* fp, int n, T** a, int offset, int digits, int root, int maxColsPrint) {
  offset = ClampOffset(offset);
  if (n <= offset) return;
  const int w = GetWidthMaxSqrt(n, n, a, digits, root);
  for (int i = 0; i < n - offset; ++i) {
    // Matrix rows start their count at 0, and their continuation lines are indented by one cell
    // width.
    AlignedLine line(fp, w, digits, maxColsPrint, w, 0);
    for (int j = 0; j < n; ++j) {
      if (j < i + offset) line.Blank();
      else line.Value(Value(a[i][j], root));
    }
    line.End();
  }
}

// Visits (i, j) row by row for j >= i + offset: offset 0 includes the diagonal, offset 1 takes
// only the cells above it.
template <class T, class Visit>
void ForUpperCells(int n, int offset, Visit visit) {
  offset = ClampOffset(offset);
  for (int i = 0; i < n - offset; ++i)
    for (int j = i + offset; j < n; ++j) visit(i, j);
}

// Writes the value as a 14-wide exponent field and a blank at the stored offset, then stores the
// offset after the field, so a later write through the same position follows it. If the seek
// fails, nothing is written and the position is kept.
void WriteAt(std::FILE* fp, long& position, double x) {
  if (std::fseek(fp, position, SEEK_SET) != 0) return;
  std::fprintf(fp, "% #14e ", x);
  position = std::ftell(fp);
}
}  // namespace

// Digits are kept from 0 to 17; 17 significant digits are enough to reproduce any double.
int ClampDigits(int digits) { return digits < 0 ? 0 : (digits > 17 ? 17 : digits); }

template <PrintReal T>
int GetWidthMax(int n, int m, T** a, int digits) {
  return GetWidthMaxSqrt(n, m, a, digits, 0);
}

// Width of the widest cell of an n x m matrix, taken as a square root when `root` is set; 0 for an
// empty matrix.
template <PrintReal T>
int GetWidthMaxSqrt(int n, int m, T** a, int digits, int root) {
  const int d = ClampDigits(digits);
  int w = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < m; ++j) {
      const int len = RenderedWidth(Value(a[i][j], root), d);
      if (len > w) w = len;
    }
  return w;
}

template <PrintReal T>
void PrintHalfMatrix(std::FILE* fp, int n, T** a, int offset, int digits, int maxColsPrint) {
  HalfMatrix(fp, n, a, offset, digits, 0, maxColsPrint);
}

template <PrintReal T>
void PrintHalfMatrix(std::FILE* fp, int n, T** a, int offset, int digits, int root, int maxColsPrint) {
  HalfMatrix(fp, n, a, offset, digits, root, maxColsPrint);
}

// Writes every cell of rows 0 .. n - offset - 1, the cells below the diagonal included, with no
// blanks or alignment; int cells use %d.
template <class T>
void PrintHalfMatrixTab(std::FILE* fp, int n, T** a, int offset) {
  offset = ClampOffset(offset);
  for (int i = 0; i < n - offset; ++i) {
    for (int j = 0; j < n; ++j) {
      if constexpr (std::same_as<T, int>) std::fprintf(fp, "%d\t", a[i][j]);
      else std::fprintf(fp, "%g\t", static_cast<double>(a[i][j]));
    }
    std::fputc('\n', fp);
  }
}

// Uses the given width when it is positive, otherwise measures the whole matrix. The width is
// returned so the caller can align another print to it.
template <PrintReal T>
int PrintLowerHalfMatrix(std::FILE* fp, int n, T** a, int digits, int width, int maxColsPrint) {
  const int w = width > 0 ? width : GetWidthMax(n, n, a, digits);
  for (int i = 0; i < n; ++i) {
    AlignedLine line(fp, w, digits, maxColsPrint, w, 0);
    for (int j = 0; j <= i; ++j) line.Value(a[i][j]);
    line.End();
  }
  return w;
}

template <PrintReal T>
int PrintLowerHalfMatrixTab(std::FILE* fp, int n, T** a, int digits) {
  const int d = ClampDigits(digits);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j <= i; ++j) std::fprintf(fp, "%.*g\t", d, static_cast<double>(a[i][j]));
    std::fputc('\n', fp);
  }
  return 1;
}

int PrintLowerHalfMatrixTab(std::FILE* fp, int n, int** a) {
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j <= i; ++j) std::fprintf(fp, "%d\t", a[i][j]);
    std::fputc('\n', fp);
  }
  return 1;
}

// Prints the subdiagonal a[i + 1][i] on one line, n - 1 values; n <= 1 gives an empty line.
template <PrintReal T>
int PrintNeighborRese(std::FILE* fp, int n, T** a, int digits) {
  const int d = ClampDigits(digits);
  for (int i = 0; i + 1 < n; ++i) std::fprintf(fp, "%.*g\t", d, static_cast<double>(a[i + 1][i]));
  std::fputc('\n', fp);
  return 1;
}

// Returns the width used, either the given one or the measured one.
template <PrintReal T>
int PrintMatrix(std::FILE* fp, int n, int m, T** a, int digits, int width, int maxColsPrint) {
  const int w = width > 0 ? width : GetWidthMax(n, m, a, digits);
  for (int i = 0; i < n; ++i) {
    AlignedLine line(fp, w, digits, maxColsPrint, w, 0);
    for (int j = 0; j < m; ++j) line.Value(a[i][j]);
    line.End();
  }
  return w;
}

template <PrintReal T>
int PrintMatrixFloat(std::FILE* fp, int n, int m, T** a, int digits, int width, int maxColsPrint) {
  return PrintMatrix(fp, n, m, a, digits, width, maxColsPrint);
}

template <PrintReal T>
int PrintMatrixTab(std::FILE* fp, int n, int m, T** a, int digits) {
  const int d = ClampDigits(digits);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < m; ++j) std::fprintf(fp, "%.*g\t", d, static_cast<double>(a[i][j]));
    std::fputc('\n', fp);
  }
  return 1;
}

namespace {
// Writes each cell through `write` and ends each row with a newline; always returns 1.
template <class T, class Write>
int PlainMatrix(std::FILE* fp, int n, int m, T** a, Write write) {
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < m; ++j) write(a[i][j]);
    std::fputc('\n', fp);
  }
  return 1;
}
}  // namespace

int PrintMatrixTab(std::FILE* fp, int n, int m, char** a) {
  return PlainMatrix(fp, n, m, a, [fp](char c) { std::fprintf(fp, "%c\t", c); });
}
int PrintMatrixTab(std::FILE* fp, int n, int m, int** a) {
  return PlainMatrix(fp, n, m, a, [fp](int x) { std::fprintf(fp, "%d\t", x); });
}
int PrintMatrixTab(std::FILE* fp, int n, int m, unsigned long** a) {
  return PlainMatrix(fp, n, m, a, [fp](unsigned long x) { std::fprintf(fp, "%ld\t", static_cast<long>(x)); });
}

// `order` holds 1-based indices: cell i shows v[order[i] - 1], and an index outside 1 .. n gives a
// blank cell. With n = 3 and order {2, 1, 0}, the cells are v[1], v[0] and a blank. The count
// starts at startCol, and continuation lines indent to it and restart there.
template <PrintReal T>
int PrintVector(std::FILE* fp, int n, const T* v, int digits, int width, int startCol, const int* order,
                int maxColsPrint) {
  const int w = width > 0 ? width : MeasureVector(n, v, digits);
  AlignedLine line(fp, w, digits, maxColsPrint, startCol, startCol);
  for (int i = 0; i < n; ++i) {
    const int k = order ? order[i] - 1 : i;
    if (k >= 0 && k < n) line.Value(v[k]);
    else line.Blank();
  }
  line.End();
  return w;
}

// Uses the same ordering as PrintVector, with an empty tab cell for an index out of range.
int PrintVectorTab(std::FILE* fp, int n, const int* v, const int* order) {
  for (int i = 0; i < n; ++i) {
    const int k = order ? order[i] - 1 : i;
    if (k >= 0 && k < n) std::fprintf(fp, "%d\t", v[k]);
    else std::fputc('\t', fp);
  }
  std::fputc('\n', fp);
  return 1;
}

template <PrintReal T>
int PrintVectorTab(std::FILE* fp, int n, const T* v, int digits, const int* order) {
  const int d = ClampDigits(digits);
  for (int i = 0; i < n; ++i) {
    const int k = order ? order[i] - 1 : i;
    if (k >= 0 && k < n) std::fprintf(fp, "%.*g\t", d, static_cast<double>(v[k]));
    else std::fputc('\t', fp);
  }
  std::fputc('\n', fp);
  return 1;
}

// One value per line, row by row through the lower triangle, including the diagonal only when
// `diagonal` is set.
template <PrintReal T>
void PrintLowerHalfMatrix_ff(std::FILE* fp, int n, T** a, int digits, bool diagonal) {
  const int d = ClampDigits(digits);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < (diagonal ? i + 1 : i); ++j) std::fprintf(fp, "%.*g\n", d, static_cast<double>(a[i][j]));
}

template <PrintReal T>
void PrintHalfMatrix_ff(std::FILE* fp, int n, T** a, int offset) {
  ForUpperCells<T>(n, offset, [&](int i, int j) {
    std::fprintf(fp, PrintTraits<T>::kOnePerLine, static_cast<double>(a[i][j]));
  });
}

template <PrintReal T>
void PrintHalfMatrix_row(std::FILE* fp, int n, T** a, int offset) {
  PrintHalfMatrix_row(fp, n, a, offset, 0);
}

// All visited cells go on one tab-separated line, with no newline written at the end.
template <PrintReal T>
void PrintHalfMatrix_row(std::FILE* fp, int n, T** a, int offset, int root) {
  ForUpperCells<T>(n, offset, [&](int i, int j) { std::fprintf(fp, "%g\t", Value(a[i][j], root)); });
}

// Each upper cell goes to its own offset in `positions`, and that offset is advanced past the
// field.
template <PrintReal T>
void PrintHalfMatrix_bi(std::FILE* fp, int n, T** a, long** positions, int offset) {
  ForUpperCells<T>(n, offset, [&](int i, int j) { WriteAt(fp, positions[i][j], static_cast<double>(a[i][j])); });
}

template <PrintReal T>
void PrintVector_bi(std::FILE* fp, int n, const T* v, long* positions) {
  for (int i = 0; i < n; ++i) WriteAt(fp, positions[i], static_cast<double>(v[i]));
}

// The templates are defined only in this file, so only the types instantiated here can be linked
// by other files.
#define VELDRA_PRINT_INSTANCES(T)                                                             \
  template int GetWidthMax<T>(int, int, T**, int);                                           \
  template int GetWidthMaxSqrt<T>(int, int, T**, int, int);                                  \
  template void PrintHalfMatrix<T>(std::FILE*, int, T**, int, int, int);                     \
  template void PrintHalfMatrix<T>(std::FILE*, int, T**, int, int, int, int);                \
  template void PrintHalfMatrixTab<T>(std::FILE*, int, T**, int);                            \
  template int PrintLowerHalfMatrix<T>(std::FILE*, int, T**, int, int, int);                 \
  template int PrintLowerHalfMatrixTab<T>(std::FILE*, int, T**, int);                        \
  template int PrintNeighborRese<T>(std::FILE*, int, T**, int);                              \
  template int PrintMatrix<T>(std::FILE*, int, int, T**, int, int, int);                     \
  template int PrintMatrixFloat<T>(std::FILE*, int, int, T**, int, int, int);                \
  template int PrintMatrixTab<T>(std::FILE*, int, int, T**, int);                            \
  template int PrintVector<T>(std::FILE*, int, const T*, int, int, int, const int*, int);    \
  template int PrintVectorTab<T>(std::FILE*, int, const T*, int, const int*);                \
  template void PrintLowerHalfMatrix_ff<T>(std::FILE*, int, T**, int, bool);                 \
  template void PrintHalfMatrix_ff<T>(std::FILE*, int, T**, int);                            \
  template void PrintHalfMatrix_row<T>(std::FILE*, int, T**, int);                           \
  template void PrintHalfMatrix_row<T>(std::FILE*, int, T**, int, int);                      \
  template void PrintHalfMatrix_bi<T>(std::FILE*, int, T**, long**, int);                    \
  template void PrintVector_bi<T>(std::FILE*, int, const T*, long*);
VELDRA_PRINT_INSTANCES(float)
VELDRA_PRINT_INSTANCES(double)
#undef VELDRA_PRINT_INSTANCES
template void PrintHalfMatrixTab<int>(std::FILE*, int, int**, int);
