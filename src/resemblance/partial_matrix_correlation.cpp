#include "resemblance/partial_matrix_correlation.hpp"

#include "base/progress.hpp"
#include "numeric/regression.hpp"

namespace {

// Grows a work matrix to at least rows x cols.
double** Sized(OwnedMatrix<double>& m, int rows, int cols) {
  if (m.rows() < rows || m.cols() < cols) m = OwnedMatrix<double>(rows, cols);
  return m.get();
}

}  // namespace

double PartialMatrixCorrelation(int n, int p, int q, double** A, double** B, int measure, double overfitFactor,
                                std::span<const ControlMatrix> controls, PartialMatrixWorkspace* workspace) {
  HandleEventInfoWhere("PartialMatrixCorrelation");
  if (measure != 2 && measure != 3) return 0;
  const double nan = std::nan("");
  if (n < 0 || p < 0 || q < 0) return nan;
  long pooledColumns = 0;
  for (const ControlMatrix& c : controls) {
    if (c.columns < 0 || (c.columns > 0 && !c.matrix)) return nan;
    for (int j = 0; j < c.columns; ++j)
      if (!c.selection || c.selection[j] == 1) ++pooledColumns;
  }
  if (pooledColumns > 1 << 30) return nan;
  const int k = static_cast<int>(pooledColumns);
  OwnedMatrix<double> ownPooled, ownA, ownB;
  double** pooled = Sized(workspace ? workspace->pooled_ : ownPooled, n, k);
  double** ra = Sized(workspace ? workspace->ra_ : ownA, n, p);
  double** rb = Sized(workspace ? workspace->rb_ : ownB, n, q);
  int column = 0;
  for (const ControlMatrix& c : controls)
    for (int j = 0; j < c.columns; ++j) {
      if (c.selection && c.selection[j] != 1) continue;
      for (int i = 0; i < n; ++i) pooled[i][column] = c.matrix[i][j];
      ++column;
    }
  PCA_Regression_ResidualsSelect(n, p, k, A, pooled, ra, nullptr, 2, overfitFactor);
  PCA_Regression_ResidualsSelect(n, q, k, B, pooled, rb, nullptr, 2, overfitFactor);
  if (!workspace) return measure == 3 ? RVcoeff(n, p, q, ra, rb) : ProcrustesCoeff(n, p, q, ra, rb);
  workspace->coefficient_.Fix(measure, n, p, ra);
  return workspace->coefficient_.Coeff(q, rb);
}
