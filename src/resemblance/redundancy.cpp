/*
 * Fits a redundancy analysis of the n x p responses Y on the n x q predictors X. Both are centred,
 * the coefficients B = (X'X)^-1 X'Y are solved by Gauss-Jordan, and the fitted values Xc B go
 * through a principal-axis analysis whose retained axes are the canonical ones. FitRedundancy
 * copies the inputs into a RedundancyFit and calls Fit, which fills the fields in order and sets
 * solved only at its end, or sets tooLarge when a product or covariance is not finite. RDA copies
 * a fit into the caller's arrays and may print it through the writers at the end.
 */
#include "resemblance/redundancy.hpp"

#include <cmath>
#include <cstdio>
#include <limits>

#include "base/missing.hpp"
#include "numeric/decompositions.hpp"
#include "numeric/eigen.hpp"
#include "numeric/matrix_algebra.hpp"
#include "numeric/one_based.hpp"
#include "numeric/centring.hpp"
#include "numeric/correlation.hpp"
#include "numeric/cross_products.hpp"

namespace {


template <class Real>
bool AllFinite(int n, int p, Real** a) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < p; ++j)
      if (!std::isfinite(a[i][j])) return false;
  return true;
}

OwnedMatrix<double> TransposedMatrix(int n, int p, double** a) {
  OwnedMatrix<double> t(p, n);
  TransposeMatrix(n, p, a, t.get());
  return t;
}

// The covariance matrix of the columns of the n x p matrix M.
OwnedMatrix<double> ColumnCovariance(int n, int p, double** M) {
  // Covariance receives the p columns of M as rows of length n.
  OwnedMatrix<double> c(p, p);
  OwnedMatrix<double> t = TransposedMatrix(n, p, M);
  Covariance(p, n, t.get(), c.get());
  return c;
}

// Principal axes of the centred M; false (no eigen analysis) when its
// covariance matrix is not finite.
bool AnalyseCovariance(int n, int p, double** M, CovarianceAxes& axes) {
  axes.cov = ColumnCovariance(n, p, M);
  // A covariance that is not finite is returned unanalysed, so no eigen analysis runs on
  // overflowed values.
  if (!AllFinite(p, p, axes.cov.get())) return false;
  axes.eig = OwnedVector<double>(p + 1);
  axes.V = OwnedMatrix<double>(p + 1, p + 1);
  // A failed extraction is only reported by a message; the steps below still run on eig and V.
  if (!EigenHouseholderQL(p, axes.cov.get(), axes.V.get(), axes.eig.get()))
    std::printf("Problemas na extracao de raizes da matriz de covariancia");
  axes.k = RetainedAxes(p, axes.eig);
  // Transposing in place turns the eigenvectors into columns, so scores = M V gives each row's
  // coordinates along every axis.
  TransposeSqMatrix(p, axes.V.get(), axes.V.get());  // eigenvectors as columns
  axes.scores = OwnedMatrix<double>(n, p);
  MatrixProd(n, p, p, p, M, axes.V.get(), axes.scores.get());
  return true;
}

// r(a_j, b_c) for the rows j of a (rows x n) and the first k rows c of b.
OwnedMatrix<double> RowCorrelations(int rows, int k, int n, double** a, double** b) {
  OwnedMatrix<double> r(rows, k);
  for (int j = 0; j < rows; ++j)
    for (int c = 0; c < k; ++c) r[j][c] = Correlation2Vec(n, b[c], a[j]);
  return r;
}

void Fit(RedundancyFit& f, bool withExtras) {
  const int n = f.n, p = f.p, q = f.q;
  f.Yc = OwnedMatrix<double>(n, p);
  f.Xc = OwnedMatrix<double>(n, q);
  // Yc and Xc are column-centred copies; Y and X stay as copied, for printing.
  CenterCols(n, p, f.Y.get(), f.Yc.get());
  CenterCols(n, q, f.X.get(), f.Xc.get());
  {
    OwnedMatrix<double> covY = ColumnCovariance(n, p, f.Yc.get());
    // The trace of Y's covariance is the total variance, the divisor for the shares of the
    // canonical axes.
    f.total = MatrixTrace(p, covY.get());
  }
  OwnedMatrix<double> Xt = TransposedMatrix(n, q, f.Xc.get());
  f.XtX = OwnedMatrix<double>(q, q);
  f.XtY = OwnedMatrix<double>(q, p);
  // An incompatible product is only reported by a message.
  if (MatrixProd(q, n, n, q, Xt.get(), f.Xc.get(), f.XtX.get()) != 0 ||
      MatrixProd(q, n, n, p, Xt.get(), f.Yc.get(), f.XtY.get()) != 0)
    std::printf("matrizes nao compativeis");
  // Values so large that their products overflow leave nothing to invert.
  if (!std::isfinite(f.total) || !AllFinite(q, q, f.XtX.get()) || !AllFinite(q, p, f.XtY.get())) {
    f.tooLarge = true;
    return;
  }

  // B = (X'X)^-1 X'Y on one-based copies.
  OwnedMatrix<double> a1(q + 1, q + 1), b1(q + 1, p + 1);
  // gaussj works on one-based arrays, replacing a1 by (X'X)^-1 and b1 by B; when it fails Fit
  // returns with neither solved nor tooLarge set, which tells a singular X'X from an overflow.
  Convertn_n1(q, q, f.XtX.get(), a1.get());
  Convertn_n1(q, p, f.XtY.get(), b1.get());
  if (!gaussj(a1.get(), q, b1.get(), p)) return;
  f.XtXinv = OwnedMatrix<double>(q, q);
  f.B = OwnedMatrix<double>(q, p);
  Convertn1_n(q, q, a1.get(), f.XtXinv.get());
  Convertn1_n(q, p, b1.get(), f.B.get());

  f.Yhat = OwnedMatrix<double>(n, p);
  MatrixProd(n, q, q, p, f.Xc.get(), f.B.get(), f.Yhat.get());
  if (!AnalyseCovariance(n, p, f.Yhat.get(), f.canonical)) {
    f.tooLarge = true;
    return;
  }
  const int k = f.canonical.k;
  f.G = OwnedMatrix<double>(n, p);
  // G projects the centred responses on the canonical eigenvectors: the sample scores in the space
  // of Y, against axes.scores in the space of X.
  MatrixProd(n, p, p, p, f.Yc.get(), f.canonical.V.get(), f.G.get());

  // Transposed so each axis is one row of length n for Correlation2Vec.
  OwnedMatrix<double> Ft = TransposedMatrix(n, p, f.canonical.scores.get());
  OwnedMatrix<double> Gt = TransposedMatrix(n, p, f.G.get());
  f.correlations = OwnedVector<double>(k);
  for (int c = 0; c < k; ++c) f.correlations[c] = Correlation2Vec(n, Gt[c], Ft[c]);
  // corrXG and corrXF are q x k: each predictor column against each retained axis.
  f.corrXG = RowCorrelations(q, k, n, Xt.get(), Gt.get());
  f.corrXF = RowCorrelations(q, k, n, Xt.get(), Ft.get());

  // The residuals Yc - Yhat and the plain principal axes of Yc are analysed only on request.
  if (withExtras) {
    f.Yres = OwnedMatrix<double>(n, p);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < p; ++j) f.Yres[i][j] = f.Yc[i][j] - f.Yhat[i][j];
    if (!AnalyseCovariance(n, p, f.Yres.get(), f.residual) || !AnalyseCovariance(n, p, f.Yc.get(), f.pca)) {
      f.tooLarge = true;
      return;
    }
  }
  f.solved = true;
}

template <class Real>
bool RDAT(int n, int p, int q, Real** Y, Real** X, double* eigenvalues, double** scores, double* correlations,
          bool print, std::FILE* stream) {
  if (print) {
    std::printf("\nAnalise de Redundancia (RDA)\ncf. Varnost & Varnost 1998, p.579-594.\n");
    std::fprintf(stream, "Analise de Redundancia (RDA)\ncf. Varnost & Varnost 1998, p.579-594.");
  }
  RedundancyFit fit;
  const bool ok = FitRedundancy(n, p, q, Y, X, fit, false);
  // fit.Y is set only when n, p and q are at least 1, so the input is printed even when the fit
  // then fails.
  if (print && fit.Y.get()) {
    RedundancyRows(stream, "\nMatriz y:\n", n, p, fit.Y.get());
    RedundancyRows(stream, "\n\nMatriz x:\n", n, q, fit.X.get());
    std::fprintf(stream, "\n");
  }
  // On failure the first p eigenvalues and correlations and the n scores of each of p axes become
  // NaN.
  if (!ok) {
    for (int c = 0; c < p; ++c) {
      eigenvalues[c] = kNaN;
      correlations[c] = kNaN;
      for (int i = 0; i < n; ++i) scores[c][i] = kNaN;
    }
    return false;
  }
  const CovarianceAxes& axes = fit.canonical;
  const int k = axes.k;
  // All p eigenvalues and score columns are copied, axis-major as scores[c][i], but correlations
  // only for the k retained axes; the rest are left as the caller had them.
  for (int c = 0; c < p; ++c) {
    eigenvalues[c] = axes.eig[c];
    for (int i = 0; i < n; ++i) scores[c][i] = axes.scores[i][c];
  }
  for (int c = 0; c < k; ++c) correlations[c] = fit.correlations[c];
  if (!print) return true;

  RedundancyRows(stream, "\nMatriz com y preditos:\n", n, p, fit.Yhat.get());
  WriteCanonicalAxes(stream, fit);
  WriteAxisCorrelations(stream, fit);
  RedundancyVariables(stream, "\nCorrelacao entre variaveis em X e os eixos de ordenacao canonica:\n", q, k,
                      fit.corrXG.get());
  return true;
}

}  // namespace

int RetainedAxes(int p, const double* d) {
  double sum = 0;
  for (int c = 0; c < p; ++c) sum += d[c];
  int k = 0;
  // A sum that is 0, negative or NaN keeps no axis.
  if (!(sum > 0)) return 0;
  // An eigenvalue counts when it exceeds 0.0001 percent of the sum, wherever it sits. Example d =
  // {9, 1, 1e-7}: the last gives 1e-6 percent, so k = 2.
  for (int c = 0; c < p; ++c)
    if (d[c] * 100 / sum > 0.0001) ++k;
  return k;
}

template <class Real>
bool FitRedundancy(int n, int p, int q, Real** Y, Real** X, RedundancyFit& fit, bool withExtras) {
  // Resetting first means a failed call never leaves fields of an earlier fit behind; the sizes
  // are kept for printing.
  fit = RedundancyFit();
  fit.n = n;
  fit.p = p;
  fit.q = q;
  if (n < 1 || p < 1 || q < 1) return false;
  fit.Y = OwnedMatrix<double>(n, p);
  fit.X = OwnedMatrix<double>(n, q);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < p; ++j) fit.Y[i][j] = static_cast<double>(Y[i][j]);
    for (int j = 0; j < q; ++j) fit.X[i][j] = static_cast<double>(X[i][j]);
  }
  // The copies exist before this test, so RDA can print inputs that are rejected here.
  if (n < 2 || !AllFinite(n, p, Y) || !AllFinite(n, q, X)) return false;
  Fit(fit, withExtras);
  return fit.solved;
}

template bool FitRedundancy<float>(int, int, int, float**, float**, RedundancyFit&, bool);
template bool FitRedundancy<double>(int, int, int, double**, double**, RedundancyFit&, bool);

// The unnamed double** and int arguments are not used.
bool RDA(int n, int p, int q, float** Y, float** X, double* eigenvalues, double** scores, double* correlations,
         double**, bool print, std::FILE* stream, int) {
  return RDAT(n, p, q, Y, X, eigenvalues, scores, correlations, print, stream);
}
bool RDA(int n, int p, int q, double** Y, double** X, double* eigenvalues, double** scores, double* correlations,
         double**, bool print, std::FILE* stream, int) {
  return RDAT(n, p, q, Y, X, eigenvalues, scores, correlations, print, stream);
}

void WriteCanonicalAxes(std::FILE* fp, const RedundancyFit& fit) {
  const CovarianceAxes& axes = fit.canonical;
  const int n = fit.n, p = fit.p, k = axes.k;
  RedundancyValues(fp, "\nAutovalores canonicos (espaco definido pelas variaveis x): \n", k, axes.eig);
  // Dividing by fit.total turns each canonical eigenvalue into its share of the total variance of
  // Y.
  RedundancyValues(fp, "\nProporcao dos eixos canonicos em relacao aa variacao total das variaveis y:\n", k, axes.eig,
                   fit.total);
  // Only the first k columns of V, X-space scores and G are printed: the retained axes.
  RedundancyRows(fp, "\nAutovetores (espaco definido pelas variaveis x): \n", p, k, axes.V.get());
  RedundancyRows(fp, "\nEscores de unidades amostrais (espaco definido pelas variaveis x): \n", n, k,
                 axes.scores.get());
  RedundancyRows(fp, "\nEscores de unidades amostrais (espaco definido pelas variaveis y): \n", n, k, fit.G.get());
}

void WriteAxisCorrelations(std::FILE* fp, const RedundancyFit& fit) {
  std::fprintf(fp, "\n");
  for (int c = 0; c < fit.canonical.k; ++c)
    std::fprintf(fp, "Correlacao entre escores no espaco definido por Y e por X (eixo de ordenacao %d): %g\n", c + 1,
                 fit.correlations[c]);
}

void RedundancyRows(std::FILE* fp, const char* title, int n, int cols, double** a) {
  std::fputs(title, fp);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < cols; ++j) std::fprintf(fp, "%g\t", a[i][j]);
    std::fprintf(fp, "\n");
  }
}

// Each value is printed divided by divisor, tab-separated, without a closing newline.
void RedundancyValues(std::FILE* fp, const char* title, int k, const double* v, double divisor) {
  std::fputs(title, fp);
  for (int c = 0; c < k; ++c) std::fprintf(fp, "%g\t", v[c] / divisor);
}

void RedundancyVariables(std::FILE* fp, const char* title, int q, int k, double** r, const double* factor) {
  std::fputs(title, fp);
  for (int j = 0; j < q; ++j) {
    std::fprintf(fp, "Var. %d:\t", j + 1);
    // A null factor prints r as it is; otherwise column c is scaled by factor[c].
    for (int c = 0; c < k; ++c) std::fprintf(fp, "%g\t", factor ? factor[c] * r[j][c] : r[j][c]);
    std::fprintf(fp, "\n");
  }
}
