// One-based arrays for the routines in the numerical-recipes manner: the
// index-range allocators and their release routines, the converters between
// the 0-based row-pointer layout of the rest of the program and the 1-based
// layout, and the error exit nrerror.
//
// Index-range arrays: v[nl..nh] is one block of nh - nl + 2 elements (one spare
// element in front of index nl); the handle is the block moved back by nl - 1
// elements. Matrices hold one spare row pointer in front and their rows one
// after another in one data block with one spare element in front. Nothing is
// zero-filled. The caller owns every handle and releases it with the matching
// free_* routine and the same bounds.
//
// The other kind of 1-based array is an ordinary 0-based array (base/arrays.hpp)
// made one element, row and column larger, index 0 unused; Convertn_n1 and
// Convertn1_n copy between that layout and an n x m 0-based matrix.
//
// A failed allocation (also a range whose size does not fit in memory) ends the
// process through nrerror.
#pragma once

#include <concepts>

// Writes text and a line end, then "Sorry, you have to quit and restart the
// program.\n" on the standard error stream, and ends the process with status 1.
// It does not return to the recovery point.
[[noreturn]] void nrerror(const char* text);

static_assert(sizeof(unsigned long) == 8, "lvector needs 64-bit unsigned long");

int* ivector(long nl, long nh);
float* vector(long nl, long nh);
double* dvector(long nl, long nh);
unsigned char* cvector(long nl, long nh);
unsigned long* lvector(long nl, long nh);
float** matrix(long nrl, long nrh, long ncl, long nch);
double** dmatrix(long nrl, long nrh, long ncl, long nch);
int** imatrix(long nrl, long nrh, long ncl, long nch);
float*** f3tensor(long nrl, long nrh, long ncl, long nch, long ndl, long ndh);
// A view of rows oldrl..oldrh and columns oldcl..oldch of a under the new lower
// bounds newrl, newcl; it owns only its row pointers.
float** submatrix(float** a, long oldrl, long oldrh, long oldcl, long oldch, long newrl, long newcl);
// Row pointers over a contiguous array of (nrh-nrl+1) x (nch-ncl+1) floats
// stored row after row; a is the address of the first value.
float** convert_matrix(float* a, long nrl, long nrh, long ncl, long nch);

void free_ivector(int* v, long nl, long nh);
void free_vector(float* v, long nl, long nh);
void free_dvector(double* v, long nl, long nh);
void free_cvector(unsigned char* v, long nl, long nh);
void free_lvector(unsigned long* v, long nl, long nh);
void free_matrix(float** m, long nrl, long nrh, long ncl, long nch);
void free_dmatrix(double** m, long nrl, long nrh, long ncl, long nch);
void free_imatrix(int** m, long nrl, long nrh, long ncl, long nch);
void free_f3tensor(float*** t, long nrl, long nrh, long ncl, long nch, long ndl, long ndh);
void free_submatrix(float** b, long nrl, long nrh, long ncl, long nch);
void free_convert_matrix(float** b, long nrl, long nrh, long ncl, long nch);

namespace one_based_detail {
// The index-range vector of T behind ivector, vector, dvector, ...; message is
// what nrerror writes when the block cannot be had.
template <class T>
T* RangeVector(long nl, long nh, const char* message);
template <class T>
void FreeRangeVector(T* v, long nl);
}  // namespace one_based_detail

template <class T>
concept OneBasedReal = std::same_as<T, float> || std::same_as<T, double>;

// Copies the 0-based n x m matrix A into positions 1..n, 1..m of A1 (row 0 and
// column 0 of A1 untouched). double to float rounds to the nearest float.
// Nothing is copied when n < 1 or m < 1.
template <OneBasedReal S, OneBasedReal D>
void Convertn_n1(int n, int m, S** A, D** A1) {
  if (n < 1 || m < 1) return;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < m; ++j) A1[i + 1][j + 1] = static_cast<D>(A[i][j]);
}

// Copies positions 1..n, 1..m of A1 back into the 0-based n x m matrix A.
template <OneBasedReal S, OneBasedReal D>
void Convertn1_n(int n, int m, S** A1, D** A) {
  if (n < 1 || m < 1) return;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < m; ++j) A[i][j] = static_cast<D>(A1[i + 1][j + 1]);
}
