// Redundancy analysis: the responses Y (n x p) regressed on the explanatory
// variables X (n x q), and the fitted values ordinated by principal
// components, giving canonical axes, their share of the variance of Y and the
// scores of the sampling units in the spaces of X and of Y. The fit is one
// computation (FitRedundancy) behind the library routine RDA and the
// interactive analysis of ui/rda.hpp, each with its own report.
//
// Conventions
// - 0-based row-pointer matrices, rows the sampling units; the work is done in
//   double precision on copies. -999 is an ordinary number.
// - Covariances divide by n - 1; the total variance is the trace of the
//   covariance matrix of Y; proportions divide by it.
// - Eigen analyses use the in-house EigenHouseholderQL (float-accurate):
//   eigenvalues decreasing, signs of the axes as it gives them. A retained
//   axis has an eigenvalue above 0.0001 % of the sum of all p eigenvalues.
// - A fit is not computable when n < 2, p < 1 or q < 1, when a value is not
//   finite, when X'X is singular for gaussj (its message goes to stderr), or
//   when a matrix to be eigen-analysed is not finite; nothing after X'Y is
//   then computed.
#pragma once

#include <cstdio>

#include "base/arrays.hpp"

// Principal axes of the columns of a centred n x p matrix M: covariance
// matrix, eigenvalues (p + 1 entries, the first p meaningful), eigenvectors
// as the COLUMNS of V ((p + 1) x (p + 1), first p rows and columns
// meaningful), the number k of retained axes and the scores M V (n x p).
struct CovarianceAxes {
  OwnedMatrix<double> cov;
  OwnedVector<double> eig;
  OwnedMatrix<double> V;
  OwnedMatrix<double> scores;
  int k = 0;
};

// Everything one redundancy analysis computes.
struct RedundancyFit {
  int n = 0, p = 0, q = 0;
  OwnedMatrix<double> Y, X;             // the data as given (n x p, n x q)
  OwnedMatrix<double> Yc, Xc;           // centred columns
  double total = 0;                     // trace of the covariance matrix of Y
  OwnedMatrix<double> XtX, XtY;         // q x q, q x p
  bool solved = false;                  // X'X inverted and every later step computable
  bool tooLarge = false;                // not solved: a cross product or covariance overflowed
  OwnedMatrix<double> XtXinv, B, Yhat;  // q x q, q x p (coefficients), n x p
  CovarianceAxes canonical;             // of Yhat; scores are F (space of X)
  OwnedMatrix<double> G;                // n x p: Yc V (space of Y)
  OwnedVector<double> correlations;     // k: r(G_c, F_c)
  OwnedMatrix<double> corrXG, corrXF;   // q x k: r(X_j, G_c), r(X_j, F_c)
  // Filled only when asked: the ordination of the residuals Yc - Yhat, and
  // the principal components of Y.
  OwnedMatrix<double> Yres;
  CovarianceAxes residual, pca;
};

// Counts the retained axes among d[0..p-1].
int RetainedAxes(int p, const double* d);

// Copies Y and X into fit and computes the analysis; withExtras adds the
// residual ordination and the principal components of Y. When an eigen
// analysis reports a negative eigenvalue, "Problemas na extracao de raizes da
// matriz de covariancia" goes to standard output and the analysis goes on.
// Returns fit.solved.
template <class Real>
bool FitRedundancy(int n, int p, int q, Real** Y, Real** X, RedundancyFit& fit, bool withExtras);

// The library routine: fills eigenvalues (p + 1 entries; the first p), scores
// (p rows of n: the transpose of F) and correlations (one per retained axis;
// give it p entries). With print, the titles go to standard output and the
// report to stream; without, nothing is written and stream may be null. extra
// and spare are not read. When the fit is not computable, returns false with
// eigenvalues, scores and correlations NaN (as far as p and n allow), and the
// report stops after the data.
bool RDA(int n, int p, int q, float** Y, float** X, double* eigenvalues, double** scores, double* correlations,
         double** extra, bool print, std::FILE* stream, int spare);
bool RDA(int n, int p, int q, double** Y, double** X, double* eigenvalues, double** scores, double* correlations,
         double** extra, bool print, std::FILE* stream, int spare);

// The canonical eigenvalues, their proportions of the total variance, the
// eigenvectors and the scores of the units in the spaces of X and of Y (the
// first k axes of each).
void WriteCanonicalAxes(std::FILE* fp, const RedundancyFit& fit);
// A newline, then one line per retained axis with r(G_c, F_c).
void WriteAxisCorrelations(std::FILE* fp, const RedundancyFit& fit);

// Report pieces shared by both reports, each after its title: every value
// "%g\t", a newline after each row. RedundancyRows writes the first `cols`
// columns of n rows.
void RedundancyRows(std::FILE* fp, const char* title, int n, int cols, double** a);
// The values v[0..k-1] divided by divisor (no line end).
void RedundancyValues(std::FILE* fp, const char* title, int k, const double* v, double divisor = 1);
// For each of the q rows j: "Var. %d:\t" and the k values of row j (times
// factor[c] when given), and a newline.
void RedundancyVariables(std::FILE* fp, const char* title, int q, int k, double** r, const double* factor = nullptr);
