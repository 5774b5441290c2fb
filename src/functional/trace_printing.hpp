// The writers of the permutation tests' intermediate results (the trace a
// caller asks for on a stream it opens): matrices one line per row, each
// value "%.6g\t" whatever the printing preferences say; resemblance matrices
// between communities as the lower half with the diagonal of their transpose
// (the matrix is transposed in place and back, so the caller's matrix is
// unchanged afterwards); permutation lists as "%d\t" per entry and a newline.
// A null matrix, vector or list writes nothing.
#pragma once

#include <cstdio>

#include "base/printing.hpp"

inline constexpr int kTraceDigits = 6;

template <class T>
void TraceMatrix(std::FILE* f, int rows, int cols, T** m) {
  if (m) PrintMatrixTab(f, rows, cols, m, kTraceDigits);
}

void TraceResemblance(std::FILE* f, int n, double** m);
// A vector of one value per community, as a 1 x n matrix.
void TraceRow(std::FILE* f, int n, double* v);
void TraceList(std::FILE* f, int n, const int* list);
// The same with each entry k of the list given as numbers[k - 1] (as
// TraceList when numbers is null).
void TraceList(std::FILE* f, int n, const int* list, const int* numbers);
// "\n\nITERATION\t%d\n".
void TraceIteration(std::FILE* f, int k);

// The block of one permutation of the traits: the iteration, the permuted
// traits Brnd (nOTU x nTraits), the original OTUs in their order in Brnd, and
// Trnd = W x Brnd (nComm x nTraits); the OTUs numbered by `numbers` when it
// is not null (TraceList).
template <class TB, class TT>
void TracePermutedTraits(std::FILE* f, int k, int nOTU, int nComm, int nTraits, TB** Brnd, const int* order,
                         TT** Trnd, const int* numbers = nullptr) {
  TraceIteration(f, k);
  std::fprintf(f, "Permuted trait matrix (Brnd):\n");
  TraceMatrix(f, nOTU, nTraits, Brnd);
  std::fprintf(f, "\nOrder of original OTUs in permuted traits matrix Brnd:\t");
  TraceList(f, nOTU, order, numbers);
  std::fprintf(f, "\n\nMatrix Trnd (%d communities by %d traits) generated after Brnd (Trnd = W x Brnd):\n", nComm,
               nTraits);
  TraceMatrix(f, nComm, nTraits, Trnd);
}
