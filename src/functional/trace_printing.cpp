/*
 * Wrappers that write permutation-test intermediates to a trace stream at a fixed six significant
 * digits. Every one of them returns without writing when it is handed a null matrix, vector or
 * list.
 */
#include "functional/trace_printing.hpp"

#include <vector>

#include "numeric/matrix_algebra.hpp"

void TraceResemblance(std::FILE* f, int n, double** m) {
  if (!m) return;
  // The matrix is transposed in place, printed, and transposed back. The lower half printed is
  // therefore the upper half of m, and the caller's matrix ends unchanged.
  TransposeSqMatrix(n, m, m);
  PrintLowerHalfMatrixTab(f, n, m, kTraceDigits);
  TransposeSqMatrix(n, m, m);
}

void TraceRow(std::FILE* f, int n, double* v) {
  if (!v) return;
  // One row pointer makes the vector a 1 x n matrix for PrintMatrixTab.
  double* rows[1] = {v};
  PrintMatrixTab(f, 1, n, rows, kTraceDigits);
}

void TraceList(std::FILE* f, int n, const int* list) {
  if (list) PrintVectorTab(f, n, list, nullptr);
}

void TraceList(std::FILE* f, int n, const int* list, const int* numbers) {
  if (!list || !numbers) return TraceList(f, n, list);
  std::vector<int> renumbered(static_cast<std::size_t>(n > 0 ? n : 0));
  // List entries are 1-based indices into numbers. For example, list {2, 1} with numbers {7, 9}
  // prints 9 and 7.
  for (int k = 0; k < n; ++k) renumbered[k] = numbers[list[k] - 1];
  TraceList(f, n, renumbered.data());
}

void TraceIteration(std::FILE* f, int k) { std::fprintf(f, "\n\nITERATION\t%d\n", k); }
