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
  void Multiply(int colsB, double** B, double** C) const;

 private:
  int rows_ = 0, cols_ = 0;
  TA** A_ = nullptr;
  std::vector<int> start_, present_;
};
