/*
 * Computes C = A B while visiting only the nonzero, non-missing cells of each row of A, which are
 * listed once in a compressed row layout. In that layout, present_ holds listed column indices and
 * start_[i]..start_[i+1] bounds row i. The constructor lists cells straight from A.
 * FormOverColumns lists them over a chosen set of columns, optionally scaling each row by its
 * total, and Cell forms each scaled value again whenever it is read. Multiply sends a B holding
 * any non-finite value to MatrixProdMV, and otherwise runs the loop picked at compile time by
 * whether a column set is in use.
 */
#include "numeric/present_product.hpp"

#include <cmath>

#include "base/arrays.hpp"
#include "base/missing.hpp"
#include "base/progress.hpp"
#include "numeric/matrix_algebra.hpp"

template <class TA>
PresentRowProduct<TA>::PresentRowProduct(int rows, int cols, TA** A)
    : rows_(rows > 0 ? rows : 0), cols_(cols > 0 ? cols : 0), A_(A), start_(static_cast<std::size_t>(rows_) + 1, 0) {
  // start_[0] stays 0 from the initialiser and each start_[i+1] is the running count, so rows with
  // 2 and 1 present cells give start_ = 0, 2, 3.
  for (int i = 0; i < rows_; ++i) {
    for (int k = 0; k < cols_; ++k)
      if (A[i][k] != 0 && !IsMissing(A[i][k])) present_.push_back(k);
    start_[static_cast<std::size_t>(i) + 1] = static_cast<int>(present_.size());
  }
}

template <class TA>
void PresentRowProduct<TA>::FormOverColumns(int rows, TA** A, const std::vector<int>& columns, bool unitRows) {
  rows_ = rows > 0 ? rows : 0;
  cols_ = static_cast<int>(columns.size());
  A_ = A;
  overColumns_ = true;
  columns_ = columns;
  total_.clear();
  if (unitRows) {
    total_.resize(static_cast<std::size_t>(rows_));
    for (int i = 0; i < rows_; ++i) {
      TA t = 0;
      for (int k : columns_)
        if (!IsMissing(A[i][k])) t += A[i][k];
      // Replacing a zero total by 1 lets Cell divide every row alike, leaving that row's cells
      // unchanged.
      total_[static_cast<std::size_t>(i)] = t == 0 ? TA(1) : t;
    }
  }
  // total_ must be complete before this loop, because Cell divides by it when testing presence.
  start_.assign(static_cast<std::size_t>(rows_) + 1, 0);
  present_.clear();
  for (int i = 0; i < rows_; ++i) {
    for (int a = 0; a < cols_; ++a) {
      const TA v = Cell(i, a);
      // Presence is tested on the value Cell returns, so the listed cells match what the product
      // reads.
      if (v != 0 && !IsMissing(v)) present_.push_back(a);
    }
    start_[static_cast<std::size_t>(i) + 1] = static_cast<int>(present_.size());
  }
}

template <class TA>
TA PresentRowProduct<TA>::Cell(int i, int a) const {
  const TA v = A_[i][columns_[static_cast<std::size_t>(a)]];
  if (total_.empty() || IsMissing(v)) return v;
  return static_cast<TA>(v / total_[static_cast<std::size_t>(i)]);
}

template <class TA>
template <bool kOverColumns>
void PresentRowProduct<TA>::MultiplyPresent(int colsB, double** B, double** C) const {
  for (int i = 0; i < rows_; ++i) {
    double* c = C[i];
    // Row i of C is cleared even when it has no listed cells.
    for (int j = 0; j < colsB; ++j) c[j] = 0;
    const TA* row = A_[i];
    for (int p = start_[i]; p < start_[i + 1]; ++p) {
      const int k = present_[p];
      // In the plain form, k is both A's column and B's row; under FormOverColumns, k is the
      // listed index a and Cell maps it to A's column.
      const double w = static_cast<double>(kOverColumns ? Cell(i, k) : row[k]);
      const double* b = B[k];
      for (int j = 0; j < colsB; ++j)
        if (!IsMissing(b[j])) c[j] = c[j] + w * b[j];
    }
  }
}

template <class TA>
void PresentRowProduct<TA>::Multiply(int colsB, double** B, double** C) const {
  if (rows_ < 1 || colsB < 1) return;
  // Any NaN or infinity in B's first cols_ rows sends the whole product to MatrixProdMV. Under
  // FormOverColumns, the scaled matrix is first built cell by cell through Cell, so the fallback
  // reads the same values.
  for (int k = 0; k < cols_; ++k)
    for (int j = 0; j < colsB; ++j)
      if (!std::isfinite(B[k][j])) {
        if (!overColumns_) {
          MatrixProdMV(rows_, cols_, cols_, colsB, A_, B, C);
          return;
        }
        OwnedMatrix<TA> A(rows_, cols_);
        for (int i = 0; i < rows_; ++i)
          for (int a = 0; a < cols_; ++a) A[i][a] = Cell(i, a);
        MatrixProdMV(rows_, cols_, cols_, colsB, A.get(), B, C);
        return;
      }
  HandleEventInfoWhere("MatrixProd");
  if (overColumns_) MultiplyPresent<true>(colsB, B, C);
  else MultiplyPresent<false>(colsB, B, C);
}

// Explicit instantiations for the element types these definitions serve.
template class PresentRowProduct<float>;
template class PresentRowProduct<double>;
