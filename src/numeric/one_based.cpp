/*
 * Allocates and releases arrays indexed from any lower bounds, plus the error exit nrerror. Every
 * size passes through Span and Cells, which report overflow or a negative extent as -1; TryBlock
 * refuses such counts, and Block or Fail then end the process. A handle is its malloc block
 * shifted by whole elements through Shift, and each free routine applies the opposite shift, so it
 * needs the lower bounds used at allocation. Upper bounds passed to the free routines are not
 * read.
 */
#include "numeric/one_based.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

void nrerror(const char* text) {
  std::fprintf(stderr, "%s\n", text ? text : "");
  std::fprintf(stderr, "Sorry, you have to quit and restart the program.\n");
  std::exit(1);
}

namespace {
// Handles point before or after their block by whole elements. The offset is
// formed on the address as an integer (wrapping, as the bounds may be any
// 64-bit values), so that no pointer is ever moved outside its block by
// pointer arithmetic and no signed arithmetic can overflow.
using Wrapped = std::uintptr_t;
inline Wrapped W(long x) { return static_cast<Wrapped>(x); }

// Moves p by elements * sizeof(T) bytes in wrapping unsigned arithmetic, so a negative shift works
// as its two's complement: for double, W(1) - W(3) lowers the address by 16 bytes.
template <class T>
T* Shift(T* p, Wrapped elements) {
  return reinterpret_cast<T*>(reinterpret_cast<Wrapped>(p) + elements * sizeof(T));
}

// Number of elements lo..hi plus `extra`, or -1 when it is negative or does not fit.
long Span(long lo, long hi, long extra) {
  long diff = 0, count = 0;
  // Example: lo 1, hi 3, extra 1 gives 4; lo 3, hi 1, extra 0 gives -1, which Cells and TryBlock
  // then reject.
  if (__builtin_sub_overflow(hi, lo, &diff) || __builtin_add_overflow(diff, 1 + extra, &count)) return -1;
  return count;
}

// Product of two element counts plus a spare, or -1.
long Cells(long a, long b, long spare) {
  long cells = 0, total = 0;
  // A negative factor, such as Span's -1, makes the result -1, so a failure carries through nested
  // calls like f3tensor's.
  if (a < 0 || b < 0 || __builtin_mul_overflow(a, b, &cells) || __builtin_add_overflow(cells, spare, &total)) return -1;
  return total;
}

// Uninitialised block of `count` elements of T, or nullptr when the count is
// not positive, does not fit in memory or the allocation fails.
template <class T>
T* TryBlock(long count) {
  std::size_t bytes = 0;
  // Counts below 1, including every -1 from Span or Cells, return nullptr here.
  if (count < 1 || __builtin_mul_overflow(static_cast<std::size_t>(count), sizeof(T), &bytes) ||
      bytes > static_cast<std::size_t>(PTRDIFF_MAX))
    return nullptr;
  return static_cast<T*>(std::malloc(bytes));
}

// The blocks obtained so far are released before the process ends, so that
// nothing is left behind unreachable.
template <class... P>
[[noreturn]] void Fail(const char* message, P*... blocks) {
  (std::free(blocks), ...);
  nrerror(message);
}

template <class T>
T* Block(long count, const char* message) {
  T* p = TryBlock<T>(count);
  if (!p) Fail(message);
  return p;
}

template <class T>
T** RangeMatrix(long nrl, long nrh, long ncl, long nch, const char* message1, const char* message2) {
  const long nrow = Span(nrl, nrh, 0), ncol = Span(ncl, nch, 0);
  // One spare pointer sits ahead of row nrl, so rows 1..2 take 3 entries.
  T** rows = Block<T*>(Cells(nrow, 1, 1), message1);
  T* data = TryBlock<T>(Cells(nrow, ncol, 1));
  // The row-pointer block is freed before the exit.
  if (!data) Fail(message2, rows);
  T** m = Shift(rows, W(1) - W(nrl));
  // Row nrl + k indexed at ncl is data[1 + k * ncol]; with bounds 1..2 by 1..3, m[2][1] is
  // data[4].
  for (long k = 0; k < nrow; ++k) m[nrl + k] = Shift(data, W(1) + W(k) * W(ncol) - W(ncl));
  return m;
}

template <class T>
void FreeRangeMatrix(T** m, long nrl, long ncl) {
  if (!m) return;
  // m[nrl] at ncl is data[1], so shifting back by ncl - 1 recovers the data block; it is freed
  // before the pointer block it is read from.
  std::free(Shift(m[nrl], W(ncl) - W(1)));
  std::free(Shift(m, W(nrl) - W(1)));
}
}  // namespace

namespace one_based_detail {
template <class T>
T* RangeVector(long nl, long nh, const char* message) {
  // Allocates nh - nl + 2 elements with v[nl] at block[1]; for nl 0 and nh 2 this means 4
  // elements, and the handle is block + 1.
  return Shift(Block<T>(Span(nl, nh, 1), message), W(1) - W(nl));
}

template <class T>
void FreeRangeVector(T* v, long nl) {
  // Adding nl - 1 undoes RangeVector's 1 - nl shift, so nl must equal the allocating lower bound.
  if (v) std::free(Shift(v, W(nl) - W(1)));
}

// Explicit instantiations for the element types of the public vector routines, because the header
// only declares these templates.
#define VELDRA_RANGE_VECTOR(T)                          \
  template T* RangeVector<T>(long, long, const char*); \
  template void FreeRangeVector<T>(T*, long);
VELDRA_RANGE_VECTOR(int)
VELDRA_RANGE_VECTOR(float)
VELDRA_RANGE_VECTOR(double)
VELDRA_RANGE_VECTOR(unsigned char)
VELDRA_RANGE_VECTOR(unsigned long)
#undef VELDRA_RANGE_VECTOR
}  // namespace one_based_detail

using one_based_detail::FreeRangeVector;
using one_based_detail::RangeVector;

int* ivector(long nl, long nh) { return RangeVector<int>(nl, nh, "allocation failure in ivector()"); }
float* vector(long nl, long nh) { return RangeVector<float>(nl, nh, "allocation failure in vector()"); }
double* dvector(long nl, long nh) { return RangeVector<double>(nl, nh, "allocation failure in dvector()"); }
unsigned char* cvector(long nl, long nh) {
  return RangeVector<unsigned char>(nl, nh, "allocation failure in cvector()");
}
unsigned long* lvector(long nl, long nh) {
  return RangeVector<unsigned long>(nl, nh, "allocation failure in lvector()");
}

float** matrix(long nrl, long nrh, long ncl, long nch) {
  return RangeMatrix<float>(nrl, nrh, ncl, nch, "allocation failure 1 in matrix()", "allocation failure 2 in matrix()");
}
double** dmatrix(long nrl, long nrh, long ncl, long nch) {
  return RangeMatrix<double>(nrl, nrh, ncl, nch, "allocation failure 1 in matrix()", "allocation failure 2 in matrix()");
}
int** imatrix(long nrl, long nrh, long ncl, long nch) {
  return RangeMatrix<int>(nrl, nrh, ncl, nch, "allocation failure 1 in matrix()", "allocation failure 2 in matrix()");
}

float*** f3tensor(long nrl, long nrh, long ncl, long nch, long ndl, long ndh) {
  const long nrow = Span(nrl, nrh, 0), ncol = Span(ncl, nch, 0), ndep = Span(ndl, ndh, 0);
  float*** planes = Block<float**>(Cells(nrow, 1, 1), "allocation failure 1 in f3tensor()");
  float** rows = TryBlock<float*>(Cells(nrow, ncol, 1));
  if (!rows) Fail("allocation failure 2 in f3tensor()", planes);
  // Each of the nrow * ncol columns holds ndep values, plus one spare element.
  float* data = TryBlock<float>(Cells(Cells(nrow, ncol, 0), ndep, 1));
  // On failure the blocks already obtained are freed, newest first.
  if (!data) Fail("allocation failure 3 in f3tensor()", rows, planes);
  float*** t = Shift(planes, W(1) - W(nrl));
  for (long i = 0; i < nrow; ++i) {
    t[nrl + i] = Shift(rows, W(1) + W(i) * W(ncol) - W(ncl));
    // t[nrl + i][ncl + j][ndl] is data[1 + (i * ncol + j) * ndep]; with ncol 3, ndep 4, i 1 and j
    // 2 that is data[21].
    for (long j = 0; j < ncol; ++j)
      t[nrl + i][ncl + j] = Shift(data, W(1) + (W(i) * W(ncol) + W(j)) * W(ndep) - W(ndl));
  }
  return t;
}

float** submatrix(float** a, long oldrl, long oldrh, long oldcl, long, long newrl, long newcl) {
  const long nrow = Span(oldrl, oldrh, 0);
  float** rows = Block<float*>(Cells(nrow, 1, 1), "allocation failure in submatrix()");
  float** m = Shift(rows, W(1) - W(newrl));
  // m[newrl + k][newcl] aliases a[oldrl + k][oldcl], so the values stay in a and a must outlive
  // the view.
  for (long k = 0; k < nrow; ++k) m[newrl + k] = Shift(a[oldrl + k], W(oldcl) - W(newcl));
  return m;
}

float** convert_matrix(float* a, long nrl, long nrh, long ncl, long nch) {
  const long nrow = Span(nrl, nrh, 0), ncol = Span(ncl, nch, 0);
  // A negative column count is turned into -1 so that Block exits, although only row pointers are
  // allocated here.
  float** rows = Block<float*>(ncol < 0 ? -1 : Cells(nrow, 1, 1), "allocation failure in convert_matrix()");
  float** m = Shift(rows, W(1) - W(nrl));
  // There is no spare element: m[nrl + k][ncl] is a[k * ncol].
  for (long k = 0; k < nrow; ++k) m[nrl + k] = Shift(a, W(k) * W(ncol) - W(ncl));
  return m;
}

void free_ivector(int* v, long nl, long) { FreeRangeVector(v, nl); }
void free_vector(float* v, long nl, long) { FreeRangeVector(v, nl); }
void free_dvector(double* v, long nl, long) { FreeRangeVector(v, nl); }
void free_cvector(unsigned char* v, long nl, long) { FreeRangeVector(v, nl); }
void free_lvector(unsigned long* v, long nl, long) { FreeRangeVector(v, nl); }

void free_matrix(float** m, long nrl, long, long ncl, long) { FreeRangeMatrix(m, nrl, ncl); }
void free_dmatrix(double** m, long nrl, long, long ncl, long) { FreeRangeMatrix(m, nrl, ncl); }
void free_imatrix(int** m, long nrl, long, long ncl, long) { FreeRangeMatrix(m, nrl, ncl); }

void free_f3tensor(float*** t, long nrl, long, long ncl, long, long ndl, long) {
  if (!t) return;
  // At its lower bound each level lies one element past its block start, so the blocks are freed
  // innermost first.
  std::free(Shift(t[nrl][ncl], W(ndl) - W(1)));
  std::free(Shift(t[nrl], W(ncl) - W(1)));
  std::free(Shift(t, W(nrl) - W(1)));
}

void free_submatrix(float** b, long nrl, long, long, long) {
  // Only the pointer block is freed; the values belong to the source.
  if (b) std::free(Shift(b, W(nrl) - W(1)));
}
void free_convert_matrix(float** b, long nrl, long, long, long) {
  if (b) std::free(Shift(b, W(nrl) - W(1)));
}
