// Least-squares linear regression of several responses (columns of Y, n x p)
// on the same predictors (columns of X, n x q), one model with its own
// intercept per response, from centred cross products and a Gauss-Jordan
// solution; and the routines built on it: residuals (or fitted values) of one
// resemblance matrix regressed on another, residuals on selected predictors,
// residuals on the leading principal components of the predictors, fitted
// values of selected responses.
//
// Conventions
// - 0-based row-pointer matrices; all results are double (the float forms
//   take float data). B is q x p (row f for predictor f), b0, R2 and ssY hold
//   p values, Yhat is n x p. A mask selects column j when mask[j] == 1; a null
//   mask selects every column; selected columns keep their order.
// - Precision: the float form takes the column mean of the used cells as the
//   sum, in double, of the single-precision quotients cell / n, times n / m
//   (m used cells); the double form as the sum of cell / m. Centred data go
//   through CenterColsMV (rounded to float precision in the float form); cross
//   products, fitted values and sums of squares are summed in double, in row
//   order.
// - Missing value -999 (base/missing.hpp), one rule for every routine here:
//   response column j is fitted on its used rows, the rows where Y[i][j] and
//   every predictor are present (means, X'X and X'Y over those rows; R's
//   lm(..., na.action = na.exclude) per column); on every other row the
//   fitted value and the residual of column j are -999. Without -999 every
//   row is used.
// - A predictor that is constant over the used rows (centred sum of squares
//   0) explains nothing: coefficient 0, left out of the inversion; when all
//   are, the fit is the mean (as with q = 0).
// - Not computable: a response column without used rows, more remaining
//   predictors than used rows less one, or a singular system (gaussj writes
//   its message on standard error). Then B, b0, R2 of that column and its
//   fitted values and residuals on the used rows are not-a-number, and the
//   routine returns 0; otherwise every routine returns 1. Negative sizes
//   return 0 and write nothing.
// - A response without variation gives R2 = 0/0 (not-a-number) and returns 1.
#pragma once

#include <cstdio>
#include <vector>

#include "base/arrays.hpp"
#include "resemblance/ordination.hpp"

// Work storage of the regression routines for repeated calls (permutation
// tests): grown to the largest sizes asked for, then reused, so that calls of
// no larger size allocate nothing. The routines give the same results, bit
// for bit, with or without it.
template <class T>
struct RegressionWorkOf {
  std::vector<int> selected, group, representative, rows, cols, index;
  std::vector<char> xok, present, active;
  std::vector<double> ssY, meanY, b0, R2, b0g, R2g, ssYg, meanYg, meanX;
  OwnedMatrix<T> Xw, Yg, Xg;
  OwnedMatrix<double> B, Yhat, Bg, Yhatg, Yc, Xc, XtX, XtY, a1, b1;
  OwnedVector<int> pivots;
};
using RegressionWork = RegressionWorkOf<double>;

// The same for the component scores of PCA_RegressionScores.
struct PcaScoresWork {
  std::vector<int> selected;
  OwnedMatrix<double> Xt, C, Xs, S;
  OwnedMatrix<double> spanVectors;   // PCA_SpanScores: the directions beyond those retained
  OwnedMatrix<double> spanProducts;  // PCA_SpanTakesAtMost: xc' R
  // The regression reads the space the components span alone: their
  // vectors by MRRR from one tridiagonal form.
  OrdinationWork ordination{EigenLapackWork::Method::kSpan};
};

// Full forms. When print is true and stream is not null the report is
// written to stream: English for lang 0, Portuguese otherwise; printData adds
// the input, fitted values, residuals and adjusted responses. ssY may be null.
int regression(int n, int p, int q, float** Y, float** X, double** B, double* b0, double** Yhat, double* R2,
               double* ssY, bool print, std::FILE* stream, int lang, bool printData);
int regression(int n, int p, int q, double** Y, double** X, double** B, double* b0, double** Yhat, double* R2,
               double* ssY, bool print, std::FILE* stream, int lang, bool printData);
// Without ssY.
int regression(int n, int p, int q, float** Y, float** X, double** B, double* b0, double** Yhat, double* R2,
               bool print, std::FILE* stream, int lang, bool printData);
int regression(int n, int p, int q, double** Y, double** X, double** B, double* b0, double** Yhat, double* R2,
               bool print, std::FILE* stream, int lang, bool printData);
// Without ssY; printData true.
int regression(int n, int p, int q, float** Y, float** X, double** B, double* b0, double** Yhat, double* R2,
               bool print, std::FILE* stream, int lang);
int regression(int n, int p, int q, double** Y, double** X, double** B, double* b0, double** Yhat, double* R2,
               bool print, std::FILE* stream, int lang);
// Results only: no report.
int regression(int n, int p, int q, float** Y, float** X, double** B, double* b0, double** Yhat, double* R2);
int regression(int n, int p, int q, double** Y, double** X, double** B, double* b0, double** Yhat, double* R2);

// The m = n(n-1)/2 cells above the diagonal of A and B, in row order and
// converted to float, as predictor and response of the float regression; the
// cells above the diagonal of R receive the residuals (the float B value
// widened, less its fitted value) or the fitted values. The diagonal and the
// cells below it are untouched; every cell is read before R is written, so R
// may be B. A cell of A or B that is -999 (as float) gives -999. A constant A
// (two communities, equal covariable values) leaves B minus its mean. n < 2
// writes nothing and returns 1. Work storage: a fixed number of allocations
// of O(m) per call.
int ResidualsMatrixRegression(int n, double** A, double** B, double** R);
int PredictedMatrixRegression(int n, double** A, double** B, double** R);

// R (n x p) = Y - Yhat on the selected columns of X (the float form narrows
// Yhat to float and subtracts in float).
int Regression_ResidualsSelect(int n, int p, int q, double** Y, double** X, double** R, int* mask);
int Regression_ResidualsSelect(int n, int p, int q, float** Y, float** X, float** R, int* mask);
int Regression_ResidualsSelect(int n, int p, int q, double** Y, double** X, double** R, int* mask,
                               RegressionWork& work);

// R (n x p) = residuals of Y on the leading principal components of the
// selected columns of X: pcaType 1 on the covariance matrix, 2 on the
// correlation matrix; the components whose eigenvalue exceeds 1e-6 percent of
// the sum of the positive ones, at most trunc((n - 2) / overfitFactor) of them
// (none when that is negative). A row with a missing selected predictor has
// no scores and gets -999 residuals. Any other pcaType is not computable: R
// not-a-number, result 0.
int PCA_Regression_ResidualsSelect(int n, int p, int q, double** Y, double** X, double** R, int* mask,
                                   int pcaType, double overfitFactor);
// Its first step alone: the retained component scores of the selected
// columns of X into scores (n x axes, grown when smaller; -999 on a row with
// a missing selected predictor); returns the number of axes, or -1 for a
// negative size or another pcaType. Residuals of any Y on these scores by
// Regression_ResidualsSelect are those of PCA_Regression_ResidualsSelect, bit
// for bit, so a caller regressing several Y on one X forms them once.
int PCA_RegressionScores(int n, int q, double** X, int* mask, int pcaType, double overfitFactor,
                         OwnedMatrix<double>& scores);
int PCA_RegressionScores(int n, int q, double** X, int* mask, int pcaType, double overfitFactor,
                         OwnedMatrix<double>& scores, PcaScoresWork& work);

// After PCA_RegressionScores on the same work (pcaType 2): the number of the
// components that it left out, for their small eigenvalue or for the limit
// on their number, whose eigenvalue still exceeds `share` of the sum of the
// positive ones (real directions of the predictors, not rounding): the
// whole span of the predictors with the `retained` ones, whatever that
// limit, where they leave room (fewer of them than the rows with scores less
// one); where they reach it (every side fits them) at most
// trunc((n - 2) / overfitFactor) in all, as the retained ones. 0 where there
// is none: the usual case, at no cost beyond counting.
// `directions` (where given): every such component before that cut, the
// retained ones included (the real directions of the predictors).
int PCA_SpanCount(int n, int retained, double share, double overfitFactor, const PcaScoresWork& work,
                  int* directions = nullptr);
// Their scores into scores (n x extra, grown when smaller; -999 on a row with
// a missing selected predictor); returns their number (PCA_SpanCount;
// nothing formed where it is 0).
int PCA_SpanScores(int n, int retained, double share, double overfitFactor, PcaScoresWork& work,
                   OwnedMatrix<double>& scores);
// After PCA_RegressionScores on the same work (pcaType 2, every row scored):
// at least what the leading `span` components take of the sum of squares of
// the columns of R (n x width, every value a number), |xc' R|^2 / l, xc the
// standardised predictors (n x k, as the eigenvalues' matrix was formed
// from them) and l the least of those components' eigenvalues: for any
// column r, |xc' r|^2 = sum over j of l_j (u_j' r)^2 >= l |P r|^2, P the
// projection on them. HUGE_VAL (no bound) where l is below `share` of the
// sum of the positive eigenvalues or the work holds no such components.
double PCA_SpanTakesAtMost(int n, int span, int width, double** R, double share, PcaScoresWork& work);

// out = fitted values, narrowed to float, of the selected columns of Y (p
// columns, maskY) on the selected columns of X (q columns, maskX), one column
// of out per selected response, in order.
int Regression_PredictedSelect(int n, int p, int q, float** Y, float** X, float** out, int* maskY, int* maskX);

namespace regression_detail {
// ResidualsMatrixRegression / PredictedMatrixRegression through the general
// float regression on n(n-1)/2 x 1 matrices, for tests and benchmarks of the
// one-predictor path.
int MatrixRegressionGeneral(int n, double** A, double** B, double** R, bool residuals);
}  // namespace regression_detail
