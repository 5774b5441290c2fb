#include "numeric/present_product.hpp"

#include <cmath>

#include "base/missing.hpp"
#include "base/progress.hpp"
#include "numeric/matrix_algebra.hpp"

template <class TA>
PresentRowProduct<TA>::PresentRowProduct(int rows, int cols, TA** A)
    : rows_(rows > 0 ? rows : 0), cols_(cols > 0 ? cols : 0), A_(A), start_(static_cast<std::size_t>(rows_) + 1, 0) {
  for (int i = 0; i < rows_; ++i) {
    for (int k = 0; k < cols_; ++k)
      if (A[i][k] != 0 && !IsMissing(A[i][k])) present_.push_back(k);
    start_[static_cast<std::size_t>(i) + 1] = static_cast<int>(present_.size());
  }
}

template <class TA>
void PresentRowProduct<TA>::Multiply(int colsB, double** B, double** C) const {
  if (rows_ < 1 || colsB < 1) return;
  for (int k = 0; k < cols_; ++k)
    for (int j = 0; j < colsB; ++j)
      if (!std::isfinite(B[k][j])) {
        MatrixProdMV(rows_, cols_, cols_, colsB, A_, B, C);
        return;
      }
  HandleEventInfoWhere("MatrixProd");
  for (int i = 0; i < rows_; ++i) {
    double* c = C[i];
    for (int j = 0; j < colsB; ++j) c[j] = 0;
    const TA* a = A_[i];
    for (int p = start_[i]; p < start_[i + 1]; ++p) {
      const int k = present_[p];
      const double w = static_cast<double>(a[k]);
      const double* b = B[k];
      for (int j = 0; j < colsB; ++j)
        if (!IsMissing(b[j])) c[j] = c[j] + w * b[j];
    }
  }
}

template class PresentRowProduct<float>;
template class PresentRowProduct<double>;
