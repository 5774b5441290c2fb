/*
 * Fits multiple linear regressions of response columns on predictor columns whose cells may be
 * missing, writes their report, and builds residual, fitted and principal-component variants on
 * top. Regress groups the responses by the rows each can use, copies every group into dense blocks
 * and passes them to FitBlock, which centres, forms cross products, drops predictors with no
 * spread and solves the normal equations with gaussj. Results are scattered back with a missing
 * mark on each unused row. PCA_RegressionScores fills a PcaScoresWork whose eigenvalues,
 * standardised predictors and transposed data the span functions then read, so it must run first,
 * on the same work and the same n.
 */
#include "resemblance/regression.hpp"

#include <climits>
#include <cmath>
#include <limits>
#include <type_traits>
#include <vector>

#include "base/arrays.hpp"
#include "base/missing.hpp"
#include "base/progress.hpp"
#include "base/rounding.hpp"
#include "numeric/cross_products.hpp"
#include "numeric/decompositions.hpp"
#include "numeric/matrix_algebra.hpp"
#include "numeric/centring.hpp"
#include "numeric/cross_products.hpp"
#include "resemblance/ordination.hpp"

namespace {


// The column mean of the m used cells of a column of nTotal rows. The float
// form divides each cell by nTotal in single precision, sums the quotients in
// double and scales the sum by nTotal / m (FloatColumnMean, which the
// one-predictor path shares); the double form sums cell / m. With m = nTotal
// both are the means over every row.
class FloatColumnMean {
 public:
  // nTotal is the divisor applied to every cell before summing, not the number of cells added.
  explicit FloatColumnMean(int nTotal) : nTotal_(nTotal) {}
  // The division and its rounding happen in float and only the quotient is accumulated in double;
  // with nTotal 4, the cells 2 and 6 add 0.5 and 1.5.
  void Add(float v) { sum_ += static_cast<float>(v / static_cast<float>(nTotal_)); }
  // Rescales to the mean of the m cells added: continuing the example, Mean(2) = 2 x 4 / 2 = 4;
  // with m = 0 the scale is infinite and the result is not a number.
  double Mean(int m) const { return sum_ * (static_cast<double>(nTotal_) / m); }

 private:
  int nTotal_;
  double sum_ = 0;
};

// get(k) returns the k-th used cell; the branch is chosen at compile time, so a float column takes
// the float rule and a double column takes a plain average.
template <class T, class Get>
double UsedMean(int nTotal, int m, Get get) {
  if constexpr (std::is_same_v<T, float>) {
    FloatColumnMean mean(nTotal);
    for (int k = 0; k < m; ++k) mean.Add(get(k));
    return mean.Mean(m);
  } else {
    double sum = 0;
    const double md = m;
    for (int k = 0; k < m; ++k) sum += get(k) / md;
    return sum;
  }
}

// Sum of squares of deviations of m values, sum x^2 - (sum x)^2 / m, every
// value taken as data (a centred value may well equal -999).
template <class Get>
double SumSqDev(int m, Get get) {
  // One pass with no centring: the values 1, 2, 3 give s = 6 and s2 = 14, so 14 - 36 / 3 = 2; with
  // m = 0 the quotient is 0 / 0.
  double s = 0, s2 = 0;
  for (int k = 0; k < m; ++k) {
    const double v = get(k);
    s += v;
    s2 += v * v;
  }
  return s2 - s * s / m;
}

// True when the m values are all equal (NaN is equal to nothing).
template <class Get>
bool Constant(int m, Get get) {
  // With m of 0 or 1 there is nothing to compare, so the column counts as constant; a NaN in the
  // first value makes any longer column non-constant.
  for (int k = 1; k < m; ++k)
    if (!(get(k) == get(0))) return false;
  return true;
}

// The coefficients of one set of response columns on rows that are all used:
// the inverse of the active part of X'X applied to X'Y, 0 for the other
// predictors. False when the active part is singular or has more predictors
// than m - 1.
template <class T>
bool SolveNormalEquations(int q, int p, double** XtX, double** XtY, const std::vector<char>& active, int m,
                          double** B, RegressionWorkOf<T>& w) {
  // index holds the positions of the active predictors in w's scratch, so they can be packed into
  // a smaller system.
  std::vector<int>& index = w.index;
  index.clear();
  for (int f = 0; f < q; ++f)
    if (active[f]) index.push_back(f);
  const int qa = static_cast<int>(index.size());
  // For example, 3 used rows leave room for at most 2 active predictors; a third makes the call
  // fail before B is touched.
  if (qa > m - 1) return false;  // more predictors than the rows can separate
  // B is cleared first, so every inactive predictor ends with coefficient 0, and so does every
  // predictor when none is active.
  for (int f = 0; f < q; ++f)
    for (int c = 0; c < p; ++c) B[f][c] = 0;
  if (qa == 0) return true;
  // gaussj is given 1-based arrays here, so row and column 0 of a1 and b1 stay unused and the
  // packed system starts at index 1.
  double** a1 = ZeroedWork(w.a1, qa + 1, qa + 1);
  double** b1 = ZeroedWork(w.b1, qa + 1, p + 1);
  for (int r = 0; r < qa; ++r) {
    for (int s = 0; s < qa; ++s) a1[r + 1][s + 1] = XtX[index[r]][index[s]];
    for (int c = 0; c < p; ++c) b1[r + 1][c + 1] = XtY[index[r]][c];
  }
  // On success b1 holds the solution for the p right-hand sides, which is copied back to the
  // original predictor rows.
  if (!gaussj(a1, qa, b1, p, w.pivots)) return false;
  for (int r = 0; r < qa; ++r)
    for (int c = 0; c < p; ++c) B[index[r]][c] = b1[r + 1][c + 1];
  return true;
}

// The output slots of one block, pointing into scratch that Regress owns and copies to the
// caller's arrays afterwards.
struct BlockResult {
  double** B;     // q x p
  double* b0;     // p
  double** Yhat;  // m x p
  double* R2;     // p
  double* ssY;    // p
  double* meanY;  // p
};

// Regression of the p columns of Y on the q columns of X over m rows that are
// all used (no -999 among them); nTotal is the row count of the caller's
// matrices (for the float mean rule).
template <class T>
bool FitBlock(int nTotal, int m, int p, int q, T** Y, T** X, const BlockResult& out, RegressionWorkOf<T>& w) {
  // These means serve only the intercept and the restoration of the predictors; CenterColsMV
  // centres with its own means, which in float need not match them.
  std::vector<double>& meanX = w.meanX;
  meanX.assign(q, 0);
  for (int c = 0; c < p; ++c) out.meanY[c] = UsedMean<T>(nTotal, m, [&](int i) { return Y[i][c]; });
  for (int f = 0; f < q; ++f) meanX[f] = UsedMean<T>(nTotal, m, [&](int i) { return X[i][f]; });

  double** Yc = ZeroedWork(w.Yc, m, p);
  double** Xc = ZeroedWork(w.Xc, m, q);
  double** XtX = ZeroedWork(w.XtX, q, q);
  double** XtY = ZeroedWork(w.XtY, q, p);
  CenterColsMV(m, p, Y, Yc);
  CenterColsMV(m, q, X, Xc);
  for (int c = 0; c < p; ++c) out.ssY[c] = SumSqDev(m, [&](int i) { return Yc[i][c]; });
  ColumnCrossProducts(m, q, q, Xc, Xc, XtX);
  ColumnCrossProducts(m, q, p, Xc, Yc, XtY);
  std::vector<char>& active = w.active;
  // A predictor takes part only when its centred sum of squares is nonzero and its raw column is
  // not constant over the block's rows.
  active.assign(q, 0);
  for (int f = 0; f < q; ++f)
    active[f] = XtX[f][f] != 0 && !Constant(m, [&](int i) { return X[i][f]; });

  // On failure every coefficient, intercept, R2 and fitted value of the block becomes NaN, while
  // ssY and meanY keep the values already computed.
  if (m < 1 || !SolveNormalEquations(q, p, XtX, XtY, active, m, out.B, w)) {
    for (int c = 0; c < p; ++c) {
      for (int f = 0; f < q; ++f) out.B[f][c] = kNaN;
      out.b0[c] = kNaN;
      out.R2[c] = kNaN;
      for (int i = 0; i < m; ++i) out.Yhat[i][c] = kNaN;
    }
    return false;
  }
  for (int c = 0; c < p; ++c) {
    // Only active predictors shift the intercept: meanY 5, coefficient 2 and meanX 1 give b0 = 3;
    // with none active, b0 is the response mean.
    double b0 = out.meanY[c];
    for (int f = 0; f < q; ++f)
      if (active[f]) b0 -= out.B[f][c] * meanX[f];
    out.b0[c] = b0;
  }
  // Fitted values from the restored predictors (centred value plus mean).
  for (int i = 0; i < m; ++i) {
    // The fitted values are built without the intercept first, so the R2 pass below can measure
    // their spread before the constant is added.
    double* yhat = out.Yhat[i];
    for (int c = 0; c < p; ++c) yhat[c] = 0;
    for (int f = 0; f < q; ++f) {
      if (!active[f]) continue;
      const double x = Xc[i][f] + meanX[f];
      for (int c = 0; c < p; ++c) yhat[c] += x * out.B[f][c];
    }
  }
  for (int c = 0; c < p; ++c) {
    // Adding b0 afterwards leaves SumSqDev unchanged, so R2 is the spread of the fitted values
    // over the spread of the responses.
    out.R2[c] = SumSqDev(m, [&](int i) { return out.Yhat[i][c]; }) / out.ssY[c];
    for (int i = 0; i < m; ++i) out.Yhat[i][c] += out.b0[c];
  }
  return true;
}

// Rows whose q predictors are all present.
template <class T>
void PredictorsPresent(int n, int q, T** X, std::vector<char>& ok) {
  // A row stays usable only when none of its q predictors is missing; with q = 0 every row is
  // usable.
  ok.assign(n, 1);
  for (int i = 0; i < n; ++i)
    for (int f = 0; f < q && ok[i]; ++f)
      if (IsMissing(X[i][f])) ok[i] = 0;
}

// The report strings for one language; factor and determination are printf formats taking an int.
struct ReportTexts {
  const char* title;
  const char* factorMatrix;
  const char* responseMatrix;
  const char* coefficients;
  const char* factor;
  const char* intercepts;
  const char* predicted;
  const char* residuals;
  const char* adjusted;
  const char* determination;
};

// Chosen when lang is 0; every other value of lang selects kPortuguese.
constexpr ReportTexts kEnglish = {
    "LINEAR MODELS",
    "\nFactor matrix:\n",
    "\nResponse matrix:\n",
    "\nRegression coefficients for each factor (rows), one model for each response variable (coluns):\n",
    "Factor %d:\t",
    "\nIntersection (bo for each response variable):\n",
    "\n\nPredicted model responses (for each response variable in columns, and sampling unit in rows):\n",
    "\nResiduals not explained by the model (for each response variable in columns, and sampling unit in "
    "rows):\n",
    "\nResponse variables with values adjusted by removing the effects of the predictor variable(s) (this is "
    "simply the residuals plus the mean of the response variable) (for each response variable in columns, and "
    "sampling unit in rows):\n",
    "\nCoefficient of determination (r squared) for %d response variables:\n",
};

constexpr ReportTexts kPortuguese = {
    "MODELOS LINEARES",
    "\nMatriz de fatores:\n",
    "\nMatriz de respostas:\n",
    "\nCoeficientes de regressao para cada fator (linhas), um modelo para cada variavel resposta (colunas):\n",
    "Fator %d:\t",
    "\nInterseccao (bo para cada variavel resposta):\n",
    "\n\nRespostas preditas pelo modelo (para cada variavel resposta em colunas, e unidade amostral em "
    "linhas):\n",
    "\nResiduos nao explicados pelo modelo (para cada variavel resposta em colunas, e unidade amostral em "
    "linhas):\n",
    "\nVariaveis resposta ajustadas pela remocao dos efeitos das variaveis preditoras (corresponde aos residuos "
    "nao explicados pelo modelo mais a media da variavel resposta) (para cada variavel resposta em colunas, e "
    "unidade amostral em linhas):\n",
    "\nCoeficiente de determinacao (r ao quadrado) para %d variaveis resposta:\n",
};

// Every cell is written as "%g\t", followed by a newline after each row, whatever the cell type.
template <class T>
void PrintRows(std::FILE* s, int n, int p, T** M) {
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < p; ++j) std::fprintf(s, "%g\t", static_cast<double>(M[i][j]));
    std::fputc('\n', s);
  }
}

template <class T>
void Report(std::FILE* s, int lang, bool printData, int n, int p, int q, T** Y, T** X, double** B, double* b0,
            double** Yhat, double* R2, const double* meanY, const std::vector<char>& xok) {
  // Any lang other than 0 gives the Portuguese texts.
  const ReportTexts& t = lang == 0 ? kEnglish : kPortuguese;
  if (printData) {
    // The ruled banner appears only for float-sized data, so the double overloads start directly
    // with the matrices.
    if constexpr (sizeof(T) == sizeof(float)) {
      const char* rule = "------------------------------------------------";
      std::fprintf(s, "\n%s\n", rule);
      std::fputs(t.title, s);
      std::fprintf(s, "\n%s\n", rule);
    }
    std::fputs(t.factorMatrix, s);
    PrintRows(s, n, q, X);
    std::fputs(t.responseMatrix, s);
    PrintRows(s, n, p, Y);
  }
  std::fputs(t.coefficients, s);
  for (int f = 0; f < q; ++f) {
    std::fprintf(s, t.factor, f + 1);
    for (int c = 0; c < p; ++c) std::fprintf(s, "%g\t", B[f][c]);
    std::fputc('\n', s);
  }
  // The intercept row has no line end of its own; the next title, or the determination title,
  // begins with newlines.
  std::fputs(t.intercepts, s);
  for (int c = 0; c < p; ++c) std::fprintf(s, "%g\t", b0[c]);
  if (printData) {
    std::fputs(t.predicted, s);
    PrintRows(s, n, p, Yhat);
    // The first pass writes residuals Y - Yhat, the second writes Y + meanY - Yhat; a row missing
    // a predictor, or a missing response, prints -999 in both.
    for (int pass = 0; pass < 2; ++pass) {
      std::fputs(pass == 0 ? t.residuals : t.adjusted, s);
      for (int i = 0; i < n; ++i) {
        for (int c = 0; c < p; ++c) {
          if (!xok[i] || IsMissing(Y[i][c])) {
            std::fprintf(s, "%d\t", -999);
          } else {
            const double r = static_cast<double>(Y[i][c]) - Yhat[i][c];
            std::fprintf(s, "%g\t", pass == 0 ? r : static_cast<double>(Y[i][c]) + meanY[c] - Yhat[i][c]);
          }
        }
        std::fputc('\n', s);
      }
    }
  }
  // The number of responses p goes into the title, then one R2 per response on a single line.
  std::fprintf(s, t.determination, p);
  for (int c = 0; c < p; ++c) std::fprintf(s, "%g\t", R2[c]);
  std::fputc('\n', s);
}

// Negative sizes return 0 without writing any output; a null ssY is redirected to scratch, so the
// caller need not supply one.
template <class T>
int Regress(int n, int p, int q, T** Y, T** X, double** B, double* b0, double** Yhat, double* R2, double* ssY,
            bool print, std::FILE* stream, int lang, bool printData, RegressionWorkOf<T>& w) {
  HandleEventInfoWhere("regression");
  if (n < 0 || p < 0 || q < 0) return 0;
  std::vector<double>& meanY = w.meanY;
  meanY.assign(p, 0);
  if (!ssY) {
    w.ssY.assign(p, 0);
    ssY = w.ssY.data();
  }
  std::vector<char>& xok = w.xok;
  PredictorsPresent(n, q, X, xok);
  // A cell is used only when its response is present and its row has every predictor.
  auto used = [&](int i, int c) { return xok[i] && !IsMissing(Y[i][c]); };

  // Response columns with the same used rows are fitted together; without
  // missing values that is one block of all rows and all columns.
  std::vector<int>& group = w.group;
  std::vector<int>& representative = w.representative;
  group.assign(p, -1);
  representative.clear();
  // Each column joins the first earlier group whose representative uses exactly the same rows: if
  // only column 1 misses row 2, then p = 3 gives groups {0, 2} and {1}.
  for (int c = 0; c < p; ++c) {
    for (int g = 0; g < static_cast<int>(representative.size()) && group[c] < 0; ++g) {
      const int r = representative[g];
      bool same = true;
      for (int i = 0; i < n && same; ++i) same = used(i, c) == used(i, r);
      if (same) group[c] = g;
    }
    if (group[c] < 0) {
      group[c] = static_cast<int>(representative.size());
      representative.push_back(c);
    }
  }

  // A block that fails still leaves its NaN results in place; ok only records that at least one
  // block did, and the other blocks are fitted as usual.
  bool ok = true;
  for (int g = 0; g < static_cast<int>(representative.size()); ++g) {
    std::vector<int>& rows = w.rows;
    std::vector<int>& cols = w.cols;
    rows.clear();
    cols.clear();
    for (int i = 0; i < n; ++i)
      if (used(i, representative[g])) rows.push_back(i);
    for (int c = 0; c < p; ++c)
      if (group[c] == g) cols.push_back(c);
    const int m = static_cast<int>(rows.size()), pg = static_cast<int>(cols.size());
    T** Yg = ZeroedWork(w.Yg, m, pg);
    T** Xg = ZeroedWork(w.Xg, m, q);
    for (int k = 0; k < m; ++k) {
      for (int c = 0; c < pg; ++c) Yg[k][c] = Y[rows[k]][cols[c]];
      for (int f = 0; f < q; ++f) Xg[k][f] = X[rows[k]][f];
    }
    double** Bg = ZeroedWork(w.Bg, q, pg);
    double** Yhatg = ZeroedWork(w.Yhatg, m, pg);
    std::vector<double>&b0g = w.b0g, &R2g = w.R2g, &ssYg = w.ssYg, &meanYg = w.meanYg;
    b0g.assign(pg, 0);
    R2g.assign(pg, 0);
    ssYg.assign(pg, 0);
    meanYg.assign(pg, 0);
    const BlockResult res{Bg, b0g.data(), Yhatg, R2g.data(), ssYg.data(), meanYg.data()};
    // The block receives n as nTotal, so the float mean divides each cell by n and rescales by n /
    // m.
    if (!FitBlock(n, m, pg, q, Yg, Xg, res, w)) ok = false;
    for (int c = 0; c < pg; ++c) {
      const int j = cols[c];
      for (int f = 0; f < q; ++f) B[f][j] = Bg[f][c];
      b0[j] = b0g[c];
      R2[j] = R2g[c];
      ssY[j] = ssYg[c];
      meanY[j] = meanYg[c];
      // Rows a block did not use get the missing mark, so Yhat is fully written for every column.
      for (int i = 0; i < n; ++i) Yhat[i][j] = kMissing<double>;
      for (int k = 0; k < m; ++k) Yhat[rows[k]][j] = Yhatg[k][c];
    }
  }
  // The report needs both print and a non-null stream; output is computed either way.
  if (print && stream) Report(stream, lang, printData, n, p, q, Y, X, B, b0, Yhat, R2, meanY.data(), xok);
  return ok ? 1 : 0;
}

template <class T>
int Regress(int n, int p, int q, T** Y, T** X, double** B, double* b0, double** Yhat, double* R2, double* ssY,
            bool print, std::FILE* stream, int lang, bool printData) {
  // A fresh work set on each call; the overload taking w lets repeated calls reuse its buffers.
  RegressionWorkOf<T> w;
  return Regress(n, p, q, Y, X, B, b0, Yhat, R2, ssY, print, stream, lang, printData, w);
}

// Indices of the selected columns (every column when mask is null).
void Selected(int q, const int* mask, std::vector<int>& s) {
  // Only a mask entry equal to 1 selects a column; any other value leaves it out.
  s.clear();
  for (int f = 0; f < q; ++f)
    if (!mask || mask[f] == 1) s.push_back(f);
}
std::vector<int> Selected(int q, const int* mask) {
  std::vector<int> s;
  Selected(q, mask, s);
  return s;
}

template <class T>
T** SelectColumns(int n, T** X, const std::vector<int>& cols, OwnedMatrix<T>& w) {
  // The copy lives in w and the returned rows point into it, so they stay valid only while w is
  // neither resized nor destroyed.
  ZeroedWork(w, n, static_cast<int>(cols.size()));
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < static_cast<int>(cols.size()); ++c) w[i][c] = X[i][cols[c]];
  return w.get();
}
template <class T>
OwnedMatrix<T> SelectColumns(int n, T** X, const std::vector<int>& cols) {
  OwnedMatrix<T> w;
  SelectColumns(n, X, cols, w);
  return w;
}

template <class T>
int ResidualsSelect(int n, int p, int q, T** Y, T** X, T** R, const int* mask, RegressionWorkOf<T>& w) {
  HandleEventInfoWhere("Regression_ResidualsSelect");
  if (n < 0 || p < 0 || q < 0) return 0;
  std::vector<int>& sel = w.selected;
  Selected(q, mask, sel);
  const int k = static_cast<int>(sel.size());
  T** Xw = SelectColumns(n, X, sel, w.Xw);
  double** B = ZeroedWork(w.B, k, p);
  double** Yhat = ZeroedWork(w.Yhat, n, p);
  w.b0.assign(p, 0);
  w.R2.assign(p, 0);
  // The regression runs with printing off, so its lang and printData arguments have no effect
  // here.
  const int result = Regress(n, p, k, Y, Xw, B, w.b0.data(), Yhat, w.R2.data(), nullptr, false, nullptr, 1, true, w);
  // Recomputed on the selected columns alone, because Regress keeps its own row mask inside w.
  std::vector<char>& xok = w.present;
  PredictorsPresent(n, k, Xw, xok);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < p; ++j)
      R[i][j] = (!xok[i] || IsMissing(Y[i][j])) ? kMissing<T> : static_cast<T>(Y[i][j] - static_cast<T>(Yhat[i][j]));
  return result;
}

template <class T>
int ResidualsSelect(int n, int p, int q, T** Y, T** X, T** R, const int* mask) {
  RegressionWorkOf<T> w;
  return ResidualsSelect(n, p, q, Y, X, R, mask, w);
}

// The cells above the diagonal of a square matrix, in row order (the caller
// has checked that their count fits in an int).
template <class F>
void ForUpperCells(int n, F f) {
  int k = 0;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) f(i, j, k++);
}

// n(n - 1) / 2 cells above the diagonal, for example 6 when n = 4; below 2 rows there are none.
long UpperCellCount(int n) { return n < 2 ? 0 : static_cast<long>(n) * (n - 1) / 2; }

// Residuals or fitted values of B on A through one predictor, with the
// arithmetic of the general float regression (float cells, the float mean
// rule, the centring of CenterColsMV rounded to float, cross products in row
// order, gaussj on the 1 x 1 system, fitted value = (centred + mean) x
// coefficient + intercept) in three passes over the cells and without work
// arrays: the cells are converted again in each pass.
int MatrixRegressionOnePredictor(int n, double** A, double** B, double** R, bool residuals) {
  // Neither of the early returns writes R; the diagonal and lower triangle of R are never written
  // by the passes below either.
  const long cells = UpperCellCount(n);
  if (cells == 0) return 1;
  if (cells > INT_MAX) return 0;
  const int total = static_cast<int>(cells);
  auto cell = [](double** M, int i, int j) { return static_cast<float>(M[i][j]); };
  // A cell counts only when both matrices hold a value there after conversion to float.
  auto used = [&](int i, int j) { return !IsMissing(cell(A, i, j)) && !IsMissing(cell(B, i, j)); };

  // Both means divide by the full cell count, as FitBlock does when the general path passes that
  // count as nTotal.
  FloatColumnMean meanOfX(total), meanOfY(total);
  double sumX = 0, sumY = 0;
  int m = 0;
  bool constant = true;
  float first = 0;
  ForUpperCells(n, [&](int i, int j, int) {
    if (!used(i, j)) return;
    const float x = cell(A, i, j), y = cell(B, i, j);
    // first is the first used predictor value; constant stays true only while every later used
    // value equals it.
    if (m == 0) first = x;
    constant = constant && x == first;
    meanOfX.Add(x);
    meanOfY.Add(y);
    sumX += x;
    sumY += y;
    ++m;
  });
  const double meanX = meanOfX.Mean(m), meanY = meanOfY.Mean(m);
  // Centring uses these plain averages, while the float-rule means restore the predictor and form
  // the intercept.
  const double centreX = sumX / m, centreY = sumY / m;  // CenterColsMV's means
  auto centred = [](float v, double centre) { return RoundToFloat(v - centre); };

  double sxx = 0, sxy = 0;
  ForUpperCells(n, [&](int i, int j, int) {
    if (!used(i, j)) return;
    const double xc = centred(cell(A, i, j), centreX);
    sxx += xc * xc;
    sxy += xc * centred(cell(B, i, j), centreY);
  });
  // The same activity rule as FitBlock: spread in the centred values and a raw column that is not
  // constant.
  const bool active = sxx != 0 && !constant;
  // With no used cell the fit fails; with an inactive predictor it succeeds even on one cell, and
  // every fitted value is then meanY.
  bool ok = m > 0;
  double coef = 0;
  if (ok && active) {
    // A 1 x 1 system in 1-based form, index 0 unused: sxx = 4 and sxy = 8 give coef = 2; one used
    // cell fails here, as the general path does.
    double a1[2] = {0, sxx}, b1[2] = {0, sxy};
    double* a[2] = {nullptr, a1};
    double* b[2] = {nullptr, b1};
    ok = m > 1 && gaussj(a, 1, b, 1);
    coef = b1[1];
  }
  const double b0 = active ? meanY - coef * meanX : meanY;
  ForUpperCells(n, [&](int i, int j, int) {
    if (!used(i, j)) {
      R[i][j] = kMissing<double>;
      return;
    }
    // The predictor is restored as centred value plus meanX before scaling, matching FitBlock
    // rather than using the raw cell.
    const double fitted = (active ? (centred(cell(A, i, j), centreX) + meanX) * coef : 0.0) + b0;
    const double value = residuals ? static_cast<double>(cell(B, i, j)) - fitted : fitted;
    // A failed fit marks every used cell NaN, and every unused cell gets the missing mark in
    // either case.
    R[i][j] = ok ? value : kNaN;
  });
  return ok ? 1 : 0;
}

// True when object i has every one of the k standardised predictors of xc
// (k x n): a row with scores.
bool SpanRowScored(int k, double** xc, int i) {
  // Column i of xc is object i, and the scan stops at its first missing predictor.
  for (int c = 0; c < k; ++c)
    if (IsMissing(xc[c][i])) return false;
  return true;
}

}  // namespace

// The overloads differ only in defaults: no ssY, no printing with lang 1, or printData true when
// it is not given.
int regression(int n, int p, int q, float** Y, float** X, double** B, double* b0, double** Yhat, double* R2,
               double* ssY, bool print, std::FILE* stream, int lang, bool printData) {
  return Regress(n, p, q, Y, X, B, b0, Yhat, R2, ssY, print, stream, lang, printData);
}
int regression(int n, int p, int q, double** Y, double** X, double** B, double* b0, double** Yhat, double* R2,
               double* ssY, bool print, std::FILE* stream, int lang, bool printData) {
  return Regress(n, p, q, Y, X, B, b0, Yhat, R2, ssY, print, stream, lang, printData);
}
int regression(int n, int p, int q, float** Y, float** X, double** B, double* b0, double** Yhat, double* R2,
               bool print, std::FILE* stream, int lang, bool printData) {
  return Regress(n, p, q, Y, X, B, b0, Yhat, R2, nullptr, print, stream, lang, printData);
}
int regression(int n, int p, int q, double** Y, double** X, double** B, double* b0, double** Yhat, double* R2,
               bool print, std::FILE* stream, int lang, bool printData) {
  return Regress(n, p, q, Y, X, B, b0, Yhat, R2, nullptr, print, stream, lang, printData);
}
int regression(int n, int p, int q, float** Y, float** X, double** B, double* b0, double** Yhat, double* R2,
               bool print, std::FILE* stream, int lang) {
  return Regress(n, p, q, Y, X, B, b0, Yhat, R2, nullptr, print, stream, lang, true);
}
int regression(int n, int p, int q, double** Y, double** X, double** B, double* b0, double** Yhat, double* R2,
               bool print, std::FILE* stream, int lang) {
  return Regress(n, p, q, Y, X, B, b0, Yhat, R2, nullptr, print, stream, lang, true);
}
int regression(int n, int p, int q, float** Y, float** X, double** B, double* b0, double** Yhat, double* R2) {
  return Regress(n, p, q, Y, X, B, b0, Yhat, R2, nullptr, false, nullptr, 1, true);
}
int regression(int n, int p, int q, double** Y, double** X, double** B, double* b0, double** Yhat, double* R2) {
  return Regress(n, p, q, Y, X, B, b0, Yhat, R2, nullptr, false, nullptr, 1, true);
}

// The residuals of B on A over the upper triangle, cell by cell.
int ResidualsMatrixRegression(int n, double** A, double** B, double** R) {
  HandleEventInfoWhere("ResidualsMatrixRegression");
  return MatrixRegressionOnePredictor(n, A, B, R, true);
}

// The fitted values of B on A over the same cells.
int PredictedMatrixRegression(int n, double** A, double** B, double** R) {
  HandleEventInfoWhere("PredictedMatrixRegression");
  return MatrixRegressionOnePredictor(n, A, B, R, false);
}

int regression_detail::MatrixRegressionGeneral(int n, double** A, double** B, double** R, bool residuals) {
  const long cells = UpperCellCount(n);
  if (cells == 0) return 1;
  if (cells > INT_MAX) return 0;
  const int m = static_cast<int>(cells);
  // Every upper cell becomes one row of a one-column float matrix, so the general regression sees
  // m = n(n - 1) / 2 rows.
  OwnedMatrix<float> x(m, 1), y(m, 1);
  ForUpperCells(n, [&](int i, int j, int k) {
    x[k][0] = static_cast<float>(A[i][j]);
    y[k][0] = static_cast<float>(B[i][j]);
  });
  OwnedMatrix<double> coef(1, 1), yhat(m, 1);
  double b0 = 0, r2 = 0;
  // regression recomputes which rows are used from the float copies and marks the fitted value of
  // each other row missing.
  const int result = regression(m, 1, 1, y.get(), x.get(), coef.get(), &b0, yhat.get(), &r2);
  ForUpperCells(n, [&](int i, int j, int k) {
    // The missing test runs on the float copies, as the one-predictor path does.
    if (IsMissing(x[k][0]) || IsMissing(y[k][0])) {
      R[i][j] = kMissing<double>;
    } else {
      R[i][j] = residuals ? static_cast<double>(y[k][0]) - yhat[k][0] : yhat[k][0];
    }
  });
  return result;
}

// The overloads without a work argument allocate new work on every call; the last one reuses the
// caller's.
int Regression_ResidualsSelect(int n, int p, int q, double** Y, double** X, double** R, int* mask) {
  return ResidualsSelect(n, p, q, Y, X, R, mask);
}
int Regression_ResidualsSelect(int n, int p, int q, float** Y, float** X, float** R, int* mask) {
  return ResidualsSelect(n, p, q, Y, X, R, mask);
}
int Regression_ResidualsSelect(int n, int p, int q, double** Y, double** X, double** R, int* mask,
                               RegressionWork& work) {
  return ResidualsSelect(n, p, q, Y, X, R, mask, work);
}

int PCA_RegressionScores(int n, int q, double** X, int* mask, int pcaType, double overfitFactor,
                         OwnedMatrix<double>& scores) {
  PcaScoresWork work;
  return PCA_RegressionScores(n, q, X, mask, pcaType, overfitFactor, scores, work);
}
int PCA_RegressionScores(int n, int q, double** X, int* mask, int pcaType, double overfitFactor,
                         OwnedMatrix<double>& scores, PcaScoresWork& work) {
  // Returns -1, with scores untouched, for negative sizes or for a pcaType other than 1 or 2.
  if (n < 0 || q < 0 || (pcaType != 1 && pcaType != 2)) return -1;
  std::vector<int>& sel = work.selected;
  Selected(q, mask, sel);
  const int k = static_cast<int>(sel.size());
  // The selected predictors as rows, standardised over their present values.
  double** Xt = ZeroedWork(work.Xt, k, n);
  for (int c = 0; c < k; ++c)
    for (int i = 0; i < n; ++i) Xt[c][i] = X[i][sel[c]];
  // Type 1 centres the rows through CenterRowsCovMV; type 2 centres them and then normalises them.
  if (pcaType == 1) {
    CenterRowsCovMV(k, n, Xt, Xt);
  } else {
    CenterRowsMV(k, n, Xt, Xt);
    NormalizeRowsMV(k, n, Xt, Xt);
  }
  double** C = ZeroedWork(work.C, k, k);
  double** Xs = ZeroedWork(work.Xs, n, k);
  double** S = ZeroedWork(work.S, k, n);
  // C is the k x k cross product of the standardised rows; only its upper half is computed, so it
  // is mirrored before the ordination.
  CrossProductMV(k, n, Xt, C);
  UpperToLowerMatrix(k, C);
  TransposeMatrix(k, n, Xt, Xs);
  // The options passed depend on pcaType; the ordination keeps its eigenvalues, its xc and its A
  // in work.ordination for the span functions.
  int axes = OrdinationLib_Scores(k, n, Xs, C, S, 2, pcaType == 1 ? 1 : 17, 2, work.ordination);
  // For example, n = 22 and overfitFactor 5 give limit 4, so at most 4 axes; fewer than 2 rows
  // make the limit negative and give 0 axes.
  const double limit = (n - 2) / overfitFactor;
  if (axes > limit) axes = limit < 0 ? 0 : static_cast<int>(limit);
  // Score columns; a row with a missing selected predictor has none.
  if (scores.rows() < n || scores.cols() < axes) scores = OwnedMatrix<double>(n, axes);
  for (int i = 0; i < n; ++i) {
    bool present = true;
    for (int c = 0; c < k && present; ++c) present = !IsMissing(X[i][sel[c]]);
    for (int a = 0; a < axes; ++a) scores[i][a] = present ? S[a][i] : kMissing<double>;
  }
  return axes;
}

namespace {
// The sum of the positive eigenvalues of the last PCA_RegressionScores on
// `work` (k of them); 0 where it holds none.
double PositiveEigenvalues(int k, const PcaScoresWork& work) {
  // Only the first k eigenvalues are summed; a work set whose eigenvalue vector is shorter than k
  // yields 0.
  if (k < 1 || work.ordination.eig.size() < k) return 0;
  const double* eig = work.ordination.eig.get();
  double positive = 0;
  for (int c = 0; c < k; ++c)
    if (eig[c] > 0) positive += eig[c];
  return positive;
}
}  // namespace

int PCA_SpanCount(int n, int retained, double share, double overfitFactor, const PcaScoresWork& work,
                  int* directions) {
  const int k = static_cast<int>(work.selected.size());
  // directions is cleared first, so it reads 0 on every early return.
  if (directions) *directions = 0;
  if (n < 1 || retained < 0) return 0;
  const double positive = PositiveEigenvalues(k, work);
  // Without a positive eigenvalue total there is no span; this also covers work that has never
  // been scored.
  if (!(positive > 0)) return 0;
  const double* eig = work.ordination.eig.get();
  int span = 0;
  while (span < k && eig[span] > share * positive) ++span;
  if (directions) *directions = span;
  // The whole span, beyond the limit on the components, where it leaves
  // room: fewer directions than the rows with scores less one. Where the
  // directions reach that number every side fits them, and the span is cut
  // to the limit as the components are.
  const double limit = (n - 2) / overfitFactor;
  // With limit 4 and span 6: 22 scored rows leave the span at 6, since 6 < 21, but 7 scored rows
  // give 6 >= 6, so the span is cut to 4.
  if (span > limit) {
    double** xc = work.ordination.xc.get();  // k x n, standardised
    int rows = 0;
    for (int i = 0; i < n; ++i) rows += SpanRowScored(k, xc, i) ? 1 : 0;
    if (span >= rows - 1) span = limit < 0 ? 0 : static_cast<int>(limit);
  }
  // Only the directions beyond the retained components count; a span no larger than retained gives
  // 0.
  return span > retained ? span - retained : 0;
}

int PCA_SpanScores(int n, int retained, double share, double overfitFactor, PcaScoresWork& work,
                   OwnedMatrix<double>& scores) {
  // Needs the same work that the last PCA_RegressionScores filled; no extra direction returns 0
  // with scores untouched.
  const int extra = PCA_SpanCount(n, retained, share, overfitFactor, work);
  if (extra <= 0) return 0;
  const int k = static_cast<int>(work.selected.size());
  double** xc = work.ordination.xc.get();
  // The directions beyond those retained alone: the span's first ones are
  // the components' own.
  if (work.spanVectors.rows() < extra || work.spanVectors.cols() != k) work.spanVectors = OwnedMatrix<double>(extra, k);
  double** V = work.spanVectors.get();
  work.ordination.eigen.VectorsAfter(k, work.ordination.A.get(), retained, extra, V);
  if (scores.rows() < n || scores.cols() < extra) scores = OwnedMatrix<double>(n, extra);
  for (int i = 0; i < n; ++i) {
    const bool present = SpanRowScored(k, xc, i);
    for (int a = 0; a < extra; ++a) {
      double sum = 0;
      // A row's score is its standardised predictors dotted with each extra direction; a row
      // missing any predictor gets the missing mark instead.
      for (int c = 0; c < k && present; ++c) sum += xc[c][i] * V[a][c];
      scores[i][a] = present ? sum : kMissing<double>;
    }
  }
  return extra;
}

double PCA_SpanTakesAtMost(int n, int span, int width, double** R, double share, PcaScoresWork& work) {
  const int k = static_cast<int>(work.selected.size());
  const double positive = PositiveEigenvalues(k, work);
  // HUGE_VAL when the sizes are out of range, when no positive eigenvalue total exists, or when
  // work.Xs is smaller than n x k, which happens unless PCA_RegressionScores ran on this work with
  // at least n rows.
  if (n < 1 || width < 1 || span < 1 || span > k || !(positive > 0) || !std::isfinite(positive) ||
      work.Xs.rows() < n || work.Xs.cols() < k)
    return HUGE_VAL;
  // The smallest eigenvalue inside the span; if it is below share of the positive total, the span
  // does not hold and HUGE_VAL is returned.
  const double least = work.ordination.eig[span - 1];
  if (!(least >= share * positive)) return HUGE_VAL;
  if (work.spanProducts.rows() < k || work.spanProducts.cols() < width) work.spanProducts = OwnedMatrix<double>(k, width);
  double** products = work.spanProducts.get();
  // products is the k x width cross product of the transposed predictor copy with the n x width
  // columns of R.
  ColumnCrossProducts(n, k, width, work.Xs.get(), R, products);
  double taken = 0;
  for (int c = 0; c < k; ++c)
    for (int j = 0; j < width; ++j) taken += products[c][j] * products[c][j];
  // The squared entries summed and divided by the least eigenvalue: entries 3 and 4 with least 5
  // give 25 / 5 = 5; an overflow gives HUGE_VAL.
  return std::isfinite(taken) ? taken / least : HUGE_VAL;
}

int PCA_Regression_ResidualsSelect(int n, int p, int q, double** Y, double** X, double** R, int* mask,
                                   int pcaType, double overfitFactor) {
  HandleEventInfoWhere("PCA_Regression_ResidualsSelect");
  if (n < 0 || p < 0 || q < 0) return 0;
  // An unknown pcaType fills R with NaN and returns 0.
  if (pcaType != 1 && pcaType != 2) {
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < p; ++j) R[i][j] = kNaN;
    return 0;
  }
  OwnedMatrix<double> scores;
  const int axes = PCA_RegressionScores(n, q, X, mask, pcaType, overfitFactor, scores);
  // Regresses on every score column; with 0 axes no predictor is active and each residual is the
  // response minus its mean, while rows without scores get the missing mark.
  return ResidualsSelect(n, p, axes, Y, scores.get(), R, nullptr);
}

int Regression_PredictedSelect(int n, int p, int q, float** Y, float** X, float** out, int* maskY, int* maskX) {
  HandleEventInfoWhere("Regression_PredictedSelect");
  if (n < 0 || p < 0 || q < 0) return 0;
  // Both masks select independently; a null mask keeps every column of its matrix.
  const std::vector<int> selY = Selected(p, maskY), selX = Selected(q, maskX);
  const int ky = static_cast<int>(selY.size()), kx = static_cast<int>(selX.size());
  OwnedMatrix<float> Yw = SelectColumns(n, Y, selY), Xw = SelectColumns(n, X, selX);
  OwnedMatrix<double> B(kx, ky), Yhat(n, ky);
  std::vector<double> b0(ky), R2(ky);
  const int result = regression(n, ky, kx, Yw.get(), Xw.get(), B.get(), b0.data(), Yhat.get(), R2.data());
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < ky; ++c) out[i][c] = static_cast<float>(Yhat[i][c]);
  return result;
}
