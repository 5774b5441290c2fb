#include "resemblance/partial_matrix_correlation.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "base/missing.hpp"
#include "base/progress.hpp"
#include "base/vector_kernels.hpp"
#include "resemblance/regression.hpp"
#include "numeric/cross_products.hpp"

namespace {

// Grows a work matrix to at least rows x cols (a work vector to n entries).
double** Sized(OwnedMatrix<double>& m, int rows, int cols) {
  if (m.rows() < rows || m.cols() < cols) m = OwnedMatrix<double>(rows, cols);
  return m.get();
}
template <class T>
T* Sized(OwnedVector<T>& v, int n) {
  if (v.size() < n) v = OwnedVector<T>(n);
  return v.get();
}

// A component the regression would leave out or could not separate from the
// others: its centred norm below this share of its norm before the earlier
// components are taken out.
constexpr double kDependent = 1e-8;

// out (n x n, both triangles) = M M' for M (n x c) given transposed (c x n).
void GramOfRows(int n, int c, double** Mt, double** out) {
  UpperColumnGram(c, n, Mt, out);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < i; ++j) out[i][j] = out[j][i];
}

// Kt (a x n) = (G S)' for G symmetric (n x n) and S given transposed (a x n).
VELDRA_VECTOR_KERNEL void ProductWithBasis(int n, int a, double** G, double** St, double** Kt) {
  for (int f = 0; f < a; ++f) {
    double* k = Kt[f];
    const double* s = St[f];
    for (int i = 0; i < n; ++i) k[i] = 0;
    for (int j = 0; j < n; ++j) {
      const double sj = s[j];
      const double* g = G[j];
      for (int i = 0; i < n; ++i) k[i] += sj * g[i];
    }
  }
}

// The upper triangle of M = G - S K' - K S' + S A S' (L = S A, all given
// transposed, a x n): the residual Gram matrix (I - S S') G (I - S S').
VELDRA_VECTOR_KERNEL void ResidualGram(int n, int a, double** G, double** St, double** Kt, double** Lt,
                                       double** M) {
  for (int i = 0; i < n; ++i) {
    double* m = M[i];
    const double* g = G[i];
    for (int j = i; j < n; ++j) m[j] = g[j];
    for (int f = 0; f < a; ++f) {
      const double si = St[f][i], ki = Kt[f][i], li = Lt[f][i];
      const double* s = St[f];
      const double* k = Kt[f];
      for (int j = i; j < n; ++j) m[j] -= si * k[j] + ki * s[j] - li * s[j];
    }
  }
}

// out (n x p) = A with each column centred.
void CentreColumns(int n, int p, double** A, double** out) {
  for (int c = 0; c < p; ++c) {
    double sum = 0;
    for (int i = 0; i < n; ++i) sum += A[i][c];
    const double mean = sum / n;
    for (int i = 0; i < n; ++i) out[i][c] = A[i][c] - mean;
  }
}

// M (n x p) less its projection on the a orthonormal rows of St (a x n):
// D = S' M (a x p), then M - S D; each sum in the order of its terms (i for
// D, f for M), four columns side by side in a register.
VELDRA_VECTOR_KERNEL void ProjectOut(int n, int p, int a, double** St, double** D, double** M) {
  for (int f = 0; f < a; ++f) {
    double* d = D[f];
    const double* s = St[f];
    int c = 0;
    for (; c + kDoubleLanes <= p; c += kDoubleLanes) {
      DoubleLanes sum = {0, 0, 0, 0};
      for (int i = 0; i < n; ++i) {
        DoubleLanes m;
        std::memcpy(&m, M[i] + c, sizeof m);
        sum += s[i] * m;
      }
      std::memcpy(d + c, &sum, sizeof sum);
    }
    for (; c < p; ++c) {
      double sum = 0;
      for (int i = 0; i < n; ++i) sum += s[i] * M[i][c];
      d[c] = sum;
    }
  }
  for (int i = 0; i < n; ++i) {
    double* m = M[i];
    int c = 0;
    for (; c + kDoubleLanes <= p; c += kDoubleLanes) {
      DoubleLanes v;
      std::memcpy(&v, m + c, sizeof v);
      for (int f = 0; f < a; ++f) {
        DoubleLanes d;
        std::memcpy(&d, D[f] + c, sizeof d);
        v -= St[f][i] * d;
      }
      std::memcpy(m + c, &v, sizeof v);
    }
    for (; c < p; ++c) {
      double v = m[c];
      for (int f = 0; f < a; ++f) v -= St[f][i] * D[f][c];
      m[c] = v;
    }
  }
}

std::atomic<std::uint64_t> gPartRegressions{0};  // partial_matrix_detail::PartRegressions
std::atomic<std::uint64_t> gSpansFormed{0};       // partial_matrix_detail::SpansFormed

// The least share of the eigenvalues' sum a direction of the whole span
// must have for its residuals' bound (SpanLeavesTooMuch) to be read: its
// computed eigenvector then lies within about k 1e-16 / 1e-6 (about 1e-9
// for k = 100 columns) of the exact one, far inside the bound's margin.
constexpr double kBoundShare = 1e-6;
// The margin of that bound on the norm of a side's projection on the span,
// as a share of its residuals' norm: it covers the distance between the
// span the eigenvectors compute and the exact one.
constexpr double kBoundMargin = 1e-6;

// <A, B> of two symmetric n x n matrices from their upper triangles.
double SymmetricProduct(int n, double** A, double** B) {
  double diagonal = 0, off = 0;
  for (int i = 0; i < n; ++i) {
    diagonal += A[i][i] * B[i][i];
    for (int j = i + 1; j < n; ++j) off += A[i][j] * B[i][j];
  }
  return diagonal + 2 * off;
}

}  // namespace

double CentredSquares(int n, int p, double** M) {
  double total = 0;
  for (int c = 0; c < p; ++c) {
    double sum = 0;
    int present = 0;
    for (int i = 0; i < n; ++i)
      if (!IsMissing(M[i][c])) sum += M[i][c], ++present;
    if (present == 0) continue;
    const double mean = sum / present;
    for (int i = 0; i < n; ++i)
      if (!IsMissing(M[i][c])) total += (M[i][c] - mean) * (M[i][c] - mean);
  }
  return total;
}

double PresentSquares(int n, int p, double** M) {
  double total = 0;
  for (int i = 0; i < n; ++i) {
    const double* m = M[i];
    for (int c = 0; c < p; ++c) total += IsMissing(m[c]) ? 0.0 : m[c] * m[c];
  }
  return total;
}

void ColumnWithMissingAtMean(int n, double** m, int j, double** out, int to) {
  double sum = 0;
  int present = 0;
  for (int i = 0; i < n; ++i) {
    const double v = m[i][j];
    out[i][to] = v;
    if (!IsMissing(v)) {
      sum += v;
      ++present;
    }
  }
  if (present == n || present == 0) return;
  const double mean = sum / present;
  for (int i = 0; i < n; ++i)
    if (IsMissing(out[i][to])) out[i][to] = mean;
}

bool PartialMatrixControls::Prepare(int n, std::span<const ControlMatrix> controls, double overfitFactor) {
  prepared_ = projection_ = spanFormed_ = false;
  axes_ = extra_ = columns_ = directions_ = 0;
  if (n < 0) return false;
  long pooledColumns = 0;
  for (const ControlMatrix& c : controls) {
    if (c.columns < 0 || (c.columns > 0 && !c.matrix)) return false;
    for (int j = 0; j < c.columns; ++j)
      if (!c.selection || c.selection[j] == 1) ++pooledColumns;
  }
  if (pooledColumns > 1 << 30) return false;
  double** pooled = Sized(pooled_, n, static_cast<int>(pooledColumns));
  // An object without any value of a control that keeps a column has no
  // residuals.
  char* unknown = Sized(unknown_, n);
  for (int i = 0; i < n; ++i) unknown[i] = 0;
  int column = 0;
  for (const ControlMatrix& c : controls) {
    const int first = column;
    int* kept = Sized(keptColumns_, static_cast<int>(pooledColumns));
    for (int j = 0; j < c.columns; ++j) {
      if ((c.selection && c.selection[j] != 1) || !VariesBeyondRounding(n, c.spread ? c.spread : c.matrix, j))
        continue;
      kept[column - first] = j;
      ColumnWithMissingAtMean(n, c.matrix, j, pooled, column++);
    }
    if (column == first) continue;
    // A value of a column that does not vary tells nothing: an object has
    // a value of the control when it has one of a column kept.
    for (int i = 0; i < n; ++i) {
      bool present = false;
      for (int k = 0; k < column - first && !present; ++k) present = !IsMissing(c.matrix[i][kept[k]]);
      if (!present) unknown[i] = 1;
    }
  }
  everyRowScored_ = true;
  for (int i = 0; i < n; ++i)
    if (unknown[i]) {
      everyRowScored_ = false;
      for (int j = 0; j < column; ++j) pooled[i][j] = kMissing<double>;
    }
  n_ = n;
  columns_ = column;
  factor_ = overfitFactor;
  axes_ = PCA_RegressionScores(n, column, pooled, nullptr, 2, overfitFactor, scores_, pcaWork_);
  if (axes_ < 0) axes_ = 0;
  // The directions of the whole span that the components leave out, formed
  // at the first side that needs them (FormSpan).
  extra_ = PCA_SpanCount(n, axes_, kSpanShare, overfitFactor, pcaWork_, &directions_);
  spanFormed_ = false;
  prepared_ = true;
  FormBasis();
  return true;
}

void PartialMatrixControls::Residuals(int p, double** A, double** out, double* before) {
  Regression_ResidualsSelect(n_, p, axes_, A, scores_.get(), out, nullptr, regressionWork_);
  if (!before) return;
  double sum = 0;
  for (int c = 0; c < p && c < static_cast<int>(regressionWork_.ssY.size()); ++c)
    if (std::isfinite(regressionWork_.ssY[c])) sum += regressionWork_.ssY[c];
  *before = sum;
}

// The whole span where every pooled column is a direction of it (every
// eigenvalue above kSpanShare of the sum) and every object has scores: an
// orthonormal basis of the centred columns (Gram-Schmidt) into
// spanBasis_ and, transposed, span_. False, and nothing to be read, where a
// column keeps no spread of its own or a value is not finite.
bool PartialMatrixControls::SpanOfColumns() {
  const int n = n_, all = columns_;
  if (!everyRowScored_ || axes_ + extra_ != all || all > n - 2) return false;
  double** Q = Sized(spanBasis_, all, n);
  for (int e = 0; e < all; ++e) {
    double* q = Q[e];
    double mean = 0;
    for (int i = 0; i < n; ++i) {
      q[i] = pooled_[i][e];
      if (!std::isfinite(q[i])) return false;
      mean += q[i];
    }
    mean /= n;
    double before = 0;
    for (int i = 0; i < n; ++i) {
      q[i] -= mean;
      before += q[i] * q[i];
    }
    // A second pass only where the first took out more than half of the
    // column's sum of squares: its remainder is then orthogonal to the basis
    // only up to that loss ("twice is enough").
    double after = before;
    for (int pass = 0; pass < 2; ++pass) {
      const double entering = after;
      for (int f = 0; f < e; ++f) {
        double dot = 0;
        for (int i = 0; i < n; ++i) dot += Q[f][i] * q[i];
        for (int i = 0; i < n; ++i) q[i] -= dot * Q[f][i];
      }
      after = 0;
      for (int i = 0; i < n; ++i) after += q[i] * q[i];
      if (after > 0.5 * entering) break;
    }
    if (!(before > 0) || !(after > kDependent * kDependent * before)) return false;
    const double scale = 1 / std::sqrt(after);
    for (int i = 0; i < n; ++i) q[i] *= scale;
  }
  double** S = Sized(span_, n, all);
  for (int i = 0; i < n; ++i)
    for (int e = 0; e < all; ++e) S[i][e] = Q[e][i];
  return true;
}

// The predictors of the whole span: the pooled columns themselves where
// they are it (SpanOfColumns); otherwise the retained component scores,
// then the extra ones each centred and made orthogonal to all before it
// (twice, as they are orthogonal to them only up to the accuracy of a small
// eigenvalue's vector), over the rows that have scores; one left without
// spread of its own counts as constant (it explains nothing).
void PartialMatrixControls::FormSpan() {
  spanFormed_ = true;
  gSpansFormed.fetch_add(1, std::memory_order_relaxed);
  spanProjection_ = SpanOfColumns();
  if (spanProjection_) return;
  const int n = n_, a = axes_, all = axes_ + extra_;
  PCA_SpanScores(n, a, kSpanShare, factor_, pcaWork_, extraScores_);
  double** S = Sized(span_, n, all);
  for (int i = 0; i < n; ++i) {
    for (int f = 0; f < a; ++f) S[i][f] = scores_[i][f];
    for (int e = 0; e < extra_; ++e) S[i][a + e] = extraScores_[i][e];
  }
  auto scored = [&](int i) { return !IsMissing(S[i][0]); };
  for (int f = 0; f < all; ++f) {
    double mean = 0;
    int m = 0;
    for (int i = 0; i < n; ++i)
      if (scored(i)) mean += S[i][f], ++m;
    if (m == 0) return;
    mean /= m;
    for (int i = 0; i < n; ++i)
      if (scored(i)) S[i][f] -= mean;
  }
  // Each direction's sum of squares, formed once it stays as it is.
  double* norms = Sized(spanNorms_, all);
  const auto squares = [&](int f) {
    double norm = 0;
    for (int i = 0; i < n; ++i)
      if (scored(i)) norm += S[i][f] * S[i][f];
    return norm;
  };
  for (int f = 0; f < a; ++f) norms[f] = squares(f);
  for (int e = a; e < all; ++e) {
    const double before = squares(e);
    for (int pass = 0; pass < 2; ++pass)
      for (int f = 0; f < e; ++f) {
        double dot = 0;
        for (int i = 0; i < n; ++i)
          if (scored(i)) dot += S[i][f] * S[i][e];
        const double norm = norms[f];
        if (!(norm > 0)) continue;
        const double k = dot / norm;
        for (int i = 0; i < n; ++i)
          if (scored(i)) S[i][e] -= k * S[i][f];
      }
    const double after = squares(e);
    const bool own = after > kDependent * kDependent * before && before > 0;
    const double scale = own ? 1 / std::sqrt(after) : 0;
    for (int i = 0; i < n; ++i)
      if (scored(i)) S[i][e] *= scale;
    norms[e] = squares(e);
  }
  // With every object scored and the components' own orthonormal basis, the
  // span's is that basis beside the directions added (centred, orthogonal to
  // the components and to each other, of unit length or 0): the residuals of
  // a side's columns without -999 are then a projection, not a regression.
  if (!projection_ || !everyRowScored_) return;
  double** Q = Sized(spanBasis_, all, n);
  for (int f = 0; f < a; ++f) std::copy(basis_[f], basis_[f] + n, Q[f]);
  for (int e = a; e < all; ++e)
    for (int i = 0; i < n; ++i) Q[e][i] = S[i][e];
  spanProjection_ = true;
}

// True when residuals R (n x p, on the components) keep, whatever the whole
// span takes of them, more than twice what an explained side may keep of
// `before`. The residuals on the span of a column r that differs from the
// centred side's by a part of the span keep at least |r|^2 less what the
// span takes of it (PCA_SpanTakesAtMost), and those of the side at least
// the sum of that over some of its columns. That costs k n products a
// column read, where the span costs a second eigen decomposition and its
// Gram-Schmidt; where it cannot rule the side out (a side near its span, a
// direction of the span below kBoundShare) the span decides.
bool PartialMatrixControls::SpanLeavesTooMuch(int p, double** R, double before) {
  const int n = n_;
  if (!R || !everyRowScored_ || p < 1 || n < 1) return false;
  // The residuals on the span are a sum over R's columns, each fitted on
  // its own rows: the bound of a few complete columns can rule the side out
  // (a column with -999 or a value that is not finite is left to the span),
  // so the complete columns are read a block at a time until it does.
  constexpr int kBlock = 8;
  double** block = Sized(boundBlock_, n, std::min(p, kBlock));
  double kept = 0, taken = 0;
  int width = 0;
  for (int j = 0; j < p; ++j) {
    double mean = 0;
    bool complete = true;
    for (int i = 0; i < n && complete; ++i) {
      complete = !IsMissing(R[i][j]) && std::isfinite(R[i][j]);
      mean += R[i][j];
    }
    if (complete) {
      // The column centred (its mean, about 0, taken out) into the block.
      mean /= n;
      for (int i = 0; i < n; ++i) {
        block[i][width] = R[i][j] - mean;
        kept += block[i][width] * block[i][width];
      }
      ++width;
    }
    if (width == 0 || (width < kBlock && j + 1 < p)) continue;
    taken += PCA_SpanTakesAtMost(n, axes_ + extra_, width, block, kBoundShare, pcaWork_);
    width = 0;
    const double span = std::sqrt(taken / (1 - kBoundMargin)) + kBoundMargin * std::sqrt(kept);
    const double left = kept - span * span;
    if (!std::isfinite(left)) return false;
    if (left > 2 * kExplainedShare * before) return true;
  }
  return false;
}

bool PartialMatrixControls::Explains(int p, double** A, double before, double after, double** residuals) {
  // Residuals of a column the components fit whatever its values vanish:
  // that tells nothing (and the span, with as many directions at least,
  // leaves it no room either).
  if (ExplainedByControls(before, after)) return !ComponentsLeaveNoRoomFor(p, A);
  if (extra_ <= 0 || !prepared_ || !(before > 0) || !std::isfinite(before)) return false;
  if (SpanLeavesTooMuch(p, residuals, before)) return false;
  if (!spanFormed_) FormSpan();
  // A column of A fitted on no more rows than the span has directions plus
  // one (its -999 cells leave it fewer than the rows with scores) fits them
  // whatever its values: the span tells nothing of A.
  const int all = axes_ + extra_;
  double** S = span_.get();
  for (int c = 0; c < p; ++c) {
    int used = 0;
    for (int i = 0; i < n_; ++i) used += !IsMissing(A[i][c]) && !IsMissing(S[i][0]) ? 1 : 0;
    if (used > 0 && used <= all + 1) return false;
  }
  // The columns without -999 alone can keep too much for A to be explained:
  // then the others need no regression.
  double** out = Sized(spanResiduals_, n_, p);
  if (!ResidualsOn(p, A, out, all, S, spanProjection_ ? spanBasis_.get() : nullptr, kExplainedShare * before))
    return false;
  return ExplainedByControls(before, PresentSquares(n_, p, out));
}

bool PartialMatrixControls::LeavesNoRoomFor(int p, double** A) const {
  if (!prepared_ || columns_ == 0) return false;
  return NoRoomOver(p, A, axes_ + extra_);
}

bool PartialMatrixControls::ComponentsLeaveNoRoomFor(int p, double** A, int fewest) const {
  if (!prepared_ || axes_ <= 0) return false;
  if (fewest >= 0 && everyRowScored_) return fewest > 0 && fewest <= axes_ + 1;
  return NoRoomOver(p, A, axes_);
}

bool PartialMatrixControls::LeavesOneDirectionFor(int p, double** A, int shared) const {
  if (!prepared_) return false;
  const int most = axes_ + 2;
  if (shared >= 0 && everyRowScored_) return shared > 0 && shared <= most;
  return SharedRows(n_, p, A, most, unknown_.get()) > 0;
}

bool PartialMatrixControls::NoRoomOver(int p, double** A, int directions) const {
  if (!A) return false;
  const int room = directions + 1;
  const char* unknown = unknown_.get();
  for (int c = 0; c < p; ++c) {
    int used = 0;
    for (int i = 0; i < n_ && used <= room; ++i) used += !IsMissing(A[i][c]) && !unknown[i] ? 1 : 0;
    if (used > 0 && used <= room) return true;
  }
  return false;
}

void ControlParts::Set(const PartialMatrixControls& pooled, std::span<const ControlMatrix> controls,
                       double overfitFactor) {
  const std::size_t count = controls.size();
  n_ = pooled.N();
  factor_ = overfitFactor;
  open_ = count >= 2 && pooled.Prepared();
  leavesOut_ = pooled.LeavesOutADirection();
  pooled_ = &pooled;
  controls_.assign(controls.begin(), controls.end());
  if (own_.size() < count) own_.resize(count);
  ready_.assign(count, 0);
}

bool ControlParts::Explains(int p, double** A, double before, std::span<const char> decided) {
  if (!open_ || p < 1) return false;
  if (!leavesOut_ && !pooled_->LeavesNoRoomFor(p, A)) return false;
  for (std::size_t c = 0; c < controls_.size(); ++c) {
    if (c < decided.size() && decided[c]) continue;
    PartialMatrixControls& part = own_[c];
    if (!ready_[c]) ready_[c] = part.Prepare(n_, std::span<const ControlMatrix>(&controls_[c], 1), factor_) ? 1 : 2;
    if (ready_[c] != 1) continue;
    double** out = Sized(residuals_, n_, p);
    gPartRegressions.fetch_add(1, std::memory_order_relaxed);
    part.Residuals(p, A, out);
    if (part.Explains(p, A, before, PresentSquares(n_, p, out), out)) return true;
  }
  return false;
}

void PartialMatrixControls::ProjectedResiduals(int p, double** A, double** out) {
  ResidualsOn(p, A, out, axes_, scores_.get(), projection_ ? basis_.get() : nullptr);
}

bool PartialMatrixControls::ResidualsOn(int p, double** A, double** out, int a, double** predictors,
                                        double** basis, double stop) {
  const int n = n_;
  auto regress = [&](int columns, double** from, double** to) {
    Regression_ResidualsSelect(n, columns, a, from, predictors, to, nullptr, regressionWork_);
  };
  if (!basis || n < 1 || p < 1) {
    regress(p, A, out);
    return true;
  }
  // The columns with -999 (or a value that is not finite) go through the
  // regression, which fits each on its present rows.
  int partial = 0;
  int* regressed = Sized(partialColumns_, p);
  for (int c = 0; c < p; ++c) {
    bool complete = true;
    for (int i = 0; i < n && complete; ++i) complete = !IsMissing(A[i][c]) && std::isfinite(A[i][c]);
    if (!complete) regressed[partial++] = c;
  }
  if (partial == p) {
    regress(p, A, out);
    return true;
  }
  CentreColumns(n, p, A, out);
  if (a > 0) ProjectOut(n, p, a, basis, Sized(dots_, a, p), out);
  if (partial == 0) return true;
  if (stop < HUGE_VAL) {
    double squares = 0;
    for (int c = 0, next = 0; c < p; ++c) {
      if (next < partial && regressed[next] == c) {
        ++next;
        continue;
      }
      for (int i = 0; i < n; ++i) squares += out[i][c] * out[i][c];
    }
    if (squares > stop) return false;
  }
  double** from = Sized(partialIn_, n, partial);
  double** to = Sized(partialOut_, n, partial);
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < partial; ++c) from[i][c] = A[i][regressed[c]];
  regress(partial, from, to);
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < partial; ++c) out[i][regressed[c]] = to[i][c];
  return true;
}

// The components centred and made orthonormal (Gram-Schmidt; the components
// are orthogonal already, up to rounding), kept transposed (axes x n). Each
// component finished is taken out of all later ones at once, four side by
// side: every component meets the earlier ones in their order, so the
// values are those of taking them out one component at a time.
void PartialMatrixControls::FormBasis() {
  const int n = n_, a = axes_;
  if (a > n - 2) return;
  double** S = scores_.get();
  for (int i = 0; i < n; ++i)
    for (int f = 0; f < a; ++f)
      if (IsMissing(S[i][f]) || !std::isfinite(S[i][f])) return;
  double** B = Sized(basis_, a, n);
  double* before = Sized(before_, a);
  for (int f = 0; f < a; ++f) {
    double* b = B[f];
    bool constant = true;
    double mean = 0;
    for (int i = 0; i < n; ++i) {
      b[i] = S[i][f];
      constant = constant && b[i] == b[0];
      mean += b[i];
    }
    if (constant) return;
    mean /= n;
    double sum = 0;
    for (int i = 0; i < n; ++i) {
      b[i] -= mean;
      sum += b[i] * b[i];
    }
    before[f] = sum;
  }
  for (int e = 0; e < a; ++e) {
    double* u = B[e];
    double norm = 0;
    for (int i = 0; i < n; ++i) norm += u[i] * u[i];
    if (!(norm > kDependent * kDependent * before[e]) || !(before[e] > 0)) return;
    norm = std::sqrt(norm);
    for (int i = 0; i < n; ++i) u[i] /= norm;
    int f = e + 1;
    for (; f + 4 <= a; f += 4) {
      double* b0 = B[f];
      double* b1 = B[f + 1];
      double* b2 = B[f + 2];
      double* b3 = B[f + 3];
      double d0 = 0, d1 = 0, d2 = 0, d3 = 0;
      for (int i = 0; i < n; ++i) {
        d0 += u[i] * b0[i];
        d1 += u[i] * b1[i];
        d2 += u[i] * b2[i];
        d3 += u[i] * b3[i];
      }
      for (int i = 0; i < n; ++i) {
        b0[i] -= d0 * u[i];
        b1[i] -= d1 * u[i];
        b2[i] -= d2 * u[i];
        b3[i] -= d3 * u[i];
      }
    }
    for (; f < a; ++f) {
      double* b = B[f];
      double dot = 0;
      for (int i = 0; i < n; ++i) dot += u[i] * b[i];
      for (int i = 0; i < n; ++i) b[i] -= dot * u[i];
    }
  }
  projection_ = true;
}

void ResidualGramFixedSide::FixAs(const ResidualGramFixedSide& fixed) {
  n_ = fixed.n_;
  usable_ = fixed.usable_;
  squares_ = fixed.squares_;
  as_ = &fixed;
}

void ResidualGramFixedSide::Fix(int n, int q, double** B) {
  as_ = nullptr;
  n_ = n;
  squares_ = 0;
  usable_ = n >= 0 && q >= 0;
  for (int i = 0; i < n && usable_; ++i)
    for (int j = 0; j < q; ++j)
      if (IsMissing(B[i][j]) || !std::isfinite(B[i][j])) usable_ = false;
  if (!usable_ || n == 0) return;
  // Centred by columns, transposed (q x n) for the Gram matrix alone.
  OwnedMatrix<double> transposed;
  double** Bt = Sized(transposed, q > 0 ? q : 1, n);
  for (int j = 0; j < q; ++j) {
    double sum = 0;
    for (int i = 0; i < n; ++i) sum += B[i][j];
    const double mean = sum / n;
    for (int i = 0; i < n; ++i) Bt[j][i] = B[i][j] - mean;
  }
  double** G = Sized(g_, n, n);
  GramOfRows(n, q, Bt, G);
  squares_ = 0;
  for (int i = 0; i < n; ++i) squares_ += G[i][i];
}

void ResidualGramSide::Set(int n, int p, double** ra) {
  n_ = n;
  norm_ = squares_ = 0;
  if (n < 1 || p < 0) return;
  double** centred = Sized(centred_, n, p > 0 ? p : 1);
  squares_ = rv_detail::CentreInto(n, p, ra, nullptr, centred);
  double** At = Sized(transposed_, p > 0 ? p : 1, n);
  norm_ = std::sqrt(rv_detail::SquaredGramNorm(n, p, centred, Sized(work_, n, n), At));
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < p; ++c) At[c][i] = centred[i][c];
  GramOfRows(n, p, At, Sized(gram_, n, n));
}

bool ResidualGramFixedSide::Applies(const PartialMatrixControls& controls) const {
  return usable_ && controls.Basis() && controls.N() == n_;
}

bool ResidualGramFixedSide::RV(const PartialMatrixControls& controls, int p, double** ra, double* r) {
  if (!Applies(controls) || p < 0) return false;
  side_.Set(n_, p, ra);
  return RV(controls, side_, r);
}

bool ResidualGramFixedSide::RV(const PartialMatrixControls& controls, const ResidualGramSide& side, double* r) {
  if (!Applies(controls) || side.n_ != n_) return false;
  const int n = n_, a = controls.Axes();
  if (n == 0) {
    *r = std::nan("");
    return true;
  }
  double** St = controls.Basis();
  // K = G S and L = S (S' G S), transposed.
  double** Kt = Sized(products_, a > 0 ? 2 * a : 1, n);
  double** Lt = Kt + a;
  double** G = as_ ? as_->g_.get() : g_.get();
  ProductWithBasis(n, a, G, St, Kt);
  for (int f = 0; f < a; ++f) {
    for (int i = 0; i < n; ++i) Lt[f][i] = 0;
    for (int e = 0; e < a; ++e) {
      double afe = 0;  // (S' G S)[e][f]
      for (int i = 0; i < n; ++i) afe += St[e][i] * Kt[f][i];
      for (int i = 0; i < n; ++i) Lt[f][i] += afe * St[e][i];
    }
  }
  double** M = Sized(residualGram_, n, n);
  ResidualGram(n, a, G, St, Kt, Lt, M);
  double residualSquares = 0;
  for (int i = 0; i < n; ++i) residualSquares += M[i][i];
  if (ExplainedByControls(squares_, residualSquares)) {
    *r = 0;
    return true;
  }
  const double aa = side.norm_, bb = std::sqrt(SymmetricProduct(n, M, M));
  *r = aa == 0 || bb == 0 ? std::nan("") : SymmetricProduct(n, side.gram_.get(), M) / (aa * bb);
  return true;
}

std::uint64_t PartialMatrixWorkspace::Bytes(int measure, std::uint64_t n, std::uint64_t p, std::uint64_t q,
                                            std::uint64_t controlColumns, std::uint64_t controlCount) {
  const std::uint64_t side = std::max(p, q), k = controlColumns;
  // The components of the controls pooled, and of each alone where there
  // are several, with the whole span's bound (a block of 8 residual columns
  // and their products with the controls' columns).
  const std::uint64_t components = n * (6 * k + 4 * side + 16) + k * (k + side) + 8 * (n + k);
  const std::uint64_t parts = controlCount > 1 ? components + n * side : 0;
  return 8 * (components + parts + n * (p + q) + ConfigurationFixedSide::Doubles(measure, n, p, q));
}

double PartialMatrixCorrelation(int n, int p, int q, double** A, double** B, int measure, double overfitFactor,
                                std::span<const ControlMatrix> controls, PartialMatrixWorkspace* workspace) {
  HandleEventInfoWhere("PartialMatrixCorrelation");
  if (measure != 2 && measure != 3) return 0;
  const double nan = std::nan("");
  if (n < 0 || p < 0 || q < 0) return nan;
  PartialMatrixControls ownControls;
  OwnedMatrix<double> ownA, ownB;
  PartialMatrixControls& components = workspace ? workspace->controls_ : ownControls;
  if (!components.Prepare(n, controls, overfitFactor)) return nan;
  double** ra = Sized(workspace ? workspace->ra_ : ownA, n, p);
  double** rb = Sized(workspace ? workspace->rb_ : ownB, n, q);
  // Each side's sum of squares before the controls as the regression forms
  // it, after them as the coefficient centres the residuals: a side
  // explained gives 0 before the coefficient divides.
  double beforeA = 0, beforeB = 0;
  components.Residuals(p, A, ra, &beforeA);
  components.Residuals(q, B, rb, &beforeB);
  ControlParts ownParts;
  ControlParts& parts = workspace ? workspace->parts_ : ownParts;
  parts.Set(components, controls, overfitFactor);
  auto explained = [&](int cols, double** M, double before, double after, double** residuals) {
    return components.Explains(cols, M, before, after, residuals) || parts.Explains(cols, M, before);
  };
  // A side not explained with a column the components fit whatever its
  // values: the residuals tell nothing.
  // So does a side whose residuals the components leave one direction.
  auto noRoom = [&] {
    return components.ComponentsLeaveNoRoomFor(p, A) || components.ComponentsLeaveNoRoomFor(q, B) ||
           components.LeavesOneDirectionFor(p, A) || components.LeavesOneDirectionFor(q, B);
  };
  if (!workspace) {
    if (explained(p, A, beforeA, PresentSquares(n, p, ra), ra) ||
        explained(q, B, beforeB, PresentSquares(n, q, rb), rb))
      return 0;
    if (noRoom()) return nan;
    return measure == 3 ? RVcoeff(n, p, q, ra, rb) : ProcrustesCoeff(n, p, q, ra, rb);
  }
  ConfigurationFixedSide& coefficient = workspace->coefficient_;
  coefficient.Fix(measure, n, p, ra);
  if (explained(p, A, beforeA, coefficient.Squares(), ra)) return 0;
  const double squares = coefficient.Centre(q, rb);
  if (explained(q, B, beforeB, squares, rb)) return 0;
  if (noRoom()) return nan;
  return coefficient.CentredCoeff(q, squares);
}

std::uint64_t partial_matrix_detail::PartRegressions() { return gPartRegressions.load(std::memory_order_relaxed); }
std::uint64_t partial_matrix_detail::SpansFormed() { return gSpansFormed.load(std::memory_order_relaxed); }
