// The product of a fixed, sparse matrix with many others, over its nonzero
// cells only, with the bits of the plain product with missing values.
#pragma once

#include <vector>

// C (rows x colsB) = A B for a fixed A (rows x cols) whose rows hold few
// nonzero cells, as a search forms it for many B: the nonzero present cells
// of each row of A are listed once (the constructor allocates the list; A
// must outlive the object), and each cell of C adds only their terms, in
// index order, term and sum in double. A zero cell of A adds a signed zero
// to a sum that starts at +0 and so never changes it: with every B cell
// finite or -999 the result equals MatrixProdMV's bit for bit; a B with a
// NaN or an infinity is handed to MatrixProdMV. B has cols rows.
template <class TA>
class PresentRowProduct {
 public:
  PresentRowProduct() = default;
  PresentRowProduct(int rows, int cols, TA** A);
  // The product for A's columns `columns` alone (ascending; B's row a pairs
  // with A's column columns[a], B has columns.size() rows), each row of A
  // taken at unit total over them where `unitRows`: each present cell
  // divided in TA by the row's total over those columns (missing cells
  // skipped, a total of 0 taken as 1), as UnitSumRowsAdjMV forms them. The
  // result is bit for bit the product of that matrix, which is never held:
  // its cells are formed again as they are read. The lists keep their
  // storage from one call to the next.
  void FormOverColumns(int rows, TA** A, const std::vector<int>& columns, bool unitRows);
  void Multiply(int colsB, double** B, double** C) const;

 private:
  // A's cell of row i and (listed) column a, as the product reads it.
  TA Cell(int i, int a) const;
  template <bool kOverColumns>
  void MultiplyPresent(int colsB, double** B, double** C) const;

  int rows_ = 0, cols_ = 0;
  TA** A_ = nullptr;
  std::vector<int> start_, present_;
  // With FormOverColumns: A's columns, and each row's total (empty: none).
  bool overColumns_ = false;
  std::vector<int> columns_;
  std::vector<TA> total_;
};
