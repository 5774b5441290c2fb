// Partial matrix correlation: the association between two data matrices A
// (n x p) and B (n x q) on the same n objects after what a set of control
// matrices explains has been removed from each. A and B are replaced by their
// residuals after a regression on the leading principal components of the
// correlation matrix of the pooled control columns (at most
// trunc((n - 2) / overfitFactor) components), and the residual matrices are
// compared by the RV coefficient (measure 3) or the Procrustes correlation
// (measure 2); any other measure gives 0.
//
// Conventions: row-pointer matrices, indices from 0, rows are objects; inputs
// are never modified. A control is (number of columns, selection, matrix): a
// column is pooled when its selection entry is exactly 1, or always when the
// selection is null. Missing value -999: a column of A or B with missing
// cells is fitted on its present rows only and its missing residuals take no
// part in the coefficient, as in the coefficients themselves; a row with a
// missing control value has no residuals. Without control columns the
// residuals are the centred A and B and the result is the plain coefficient.
// A result that cannot be computed is NaN (see the coefficients; also a
// negative size, a negative column count, a missing control matrix, or a
// control count that differs from the triples given).
#pragma once

#include <array>
#include <cmath>
#include <span>
#include <type_traits>

#include "base/arrays.hpp"
#include "resemblance/rv_procrustes.hpp"

struct ControlMatrix {
  int columns = 0;
  const int* selection = nullptr;
  double** matrix = nullptr;
};

// Work storage for repeated calls (permutation tests): once it has reached
// the largest sizes asked for, the coefficient step allocates nothing (the
// regression of the numerical core keeps its own work storage per call).
class PartialMatrixWorkspace {
 public:
  PartialMatrixWorkspace() = default;

 private:
  friend double PartialMatrixCorrelation(int, int, int, double**, double**, int, double,
                                         std::span<const ControlMatrix>, PartialMatrixWorkspace*);
  OwnedMatrix<double> pooled_, ra_, rb_;
  ConfigurationFixedSide coefficient_;
};

// The controls as a span; with a workspace the coefficient is computed by
// the fixed-side forms (equal to the reference within about 1e-12 relative).
double PartialMatrixCorrelation(int n, int p, int q, double** A, double** B, int measure, double overfitFactor,
                                std::span<const ControlMatrix> controls, PartialMatrixWorkspace* workspace = nullptr);

namespace partial_matrix_detail {
inline void Pack(ControlMatrix*) {}
template <class C, class S, class M, class... Rest>
void Pack(ControlMatrix* out, C columns, S selection, M matrix, Rest... rest) {
  static_assert(std::is_integral_v<C>, "a control's first argument is its number of columns");
  static_assert(std::is_convertible_v<S, const int*>, "a control's second argument is its selection (int*)");
  static_assert(std::is_convertible_v<M, double**>, "a control's third argument is its matrix (double**)");
  *out = ControlMatrix{static_cast<int>(columns), selection, matrix};
  Pack(out + 1, rest...);
}
}  // namespace partial_matrix_detail

// The controls as nControls triples (columns, selection, matrix) after the
// count, each checked for its types when the call is compiled.
template <class... Triples>
double PartialMatrixCorrelation(int n, int p, int q, double** A, double** B, int measure, double overfitFactor,
                                int nControls, Triples... triples) {
  static_assert(sizeof...(Triples) % 3 == 0, "controls come as (columns, selection, matrix) triples");
  constexpr std::size_t kCount = sizeof...(Triples) / 3;
  std::array<ControlMatrix, kCount> controls{};
  partial_matrix_detail::Pack(controls.data(), triples...);
  if (nControls != static_cast<int>(kCount)) return std::nan("");
  return PartialMatrixCorrelation(n, p, q, A, B, measure, overfitFactor, std::span<const ControlMatrix>(controls));
}
