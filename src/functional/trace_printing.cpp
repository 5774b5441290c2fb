#include "functional/trace_printing.hpp"

#include "numeric/matrix_algebra.hpp"

void TraceResemblance(std::FILE* f, int n, double** m) {
  if (!m) return;
  TransposeSqMatrix(n, m, m);
  PrintLowerHalfMatrixTab(f, n, m, kTraceDigits);
  TransposeSqMatrix(n, m, m);
}

void TraceRow(std::FILE* f, int n, double* v) {
  if (!v) return;
  double* rows[1] = {v};
  PrintMatrixTab(f, 1, n, rows, kTraceDigits);
}

void TraceList(std::FILE* f, int n, const int* list) {
  if (list) PrintVectorTab(f, n, list, nullptr);
}

void TraceIteration(std::FILE* f, int k) { std::fprintf(f, "\n\nITERATION\t%d\n", k); }
