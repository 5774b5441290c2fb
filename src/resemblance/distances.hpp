// Distances and dissimilarities between the rows of a data matrix: Euclidean
// (plain, squared, over selected variables, lagged), chord, the absolute value
// function (city-block), Bray-Curtis with a shift for negative data and the
// log-ratio index CYD, with the two-vector forms used inside them.
//
// Conventions: x is n objects (rows) by p variables, indices from 0, never
// modified; matrix members take (n, p, x, d) and write d[i][i] = 0 and d[i][j]
// for j > i (the lower triangle is never written); the lagged members write
// only d[i][i + lag] (nothing for a negative lag or n <= lag). MV members: a
// variable takes part in a pair only when both cells are present (not -999);
// the sum is not rescaled for the variables left out, and a pair with nothing
// in common gets 0 (Bray-Curtis: left unwritten). Precision: overloads are
// named x type / d type; float/double forms each difference (its square or
// absolute value) in float and sum in double; float/float works in float,
// double/double in double; double/float adds double terms to a float sum.
#pragma once

#include <cstddef>
#include <vector>

#include "base/arrays.hpp"
#include "base/missing.hpp"

// sqrt(sum of squared differences); 0 when the sum is not > 0.
void EucliDist(int n, int p, float** x, float** d);
void EucliDist(int n, int p, float** x, double** d);
void EucliDist(int n, int p, double** x, double** d);
void EucliDistMV(int n, int p, float** x, float** d);
void EucliDistMV(int n, int p, float** x, double** d);
void EucliDistMV(int n, int p, double** x, double** d);
// EucliDist of n objects given transposed (xt is p variables by n
// objects): the same values bit for bit, formed for several pairs side by
// side; EucliDistMV's where no value is -999.
void EucliDistTransposed(int n, int p, float** xt, float** d);
void EucliDistTransposed(int n, int p, float** xt, double** d);
// Its row i alone, into row[j] for j = i + 1 .. n - 1.
void EucliDistTransposedRow(int n, int p, float** xt, int i, float* row);
void EucliDistTransposedRow(int n, int p, float** xt, int i, double* row);
// Row a of EucliDistMV into row[b] for b = a + 1 .. n - 1, the same values
// (for a caller that forms the rows as it reads them).
void EucliDistMVRow(int n, int p, float** x, int a, float* row);
void EucliDistMVRow(int n, int p, float** x, int a, double* row);
void EucliDistMVRow(int n, int p, double** x, int a, double* row);
// Over the variables k with sel[k] != 0 only.
void EucliDistMVSelect(int n, int p, float** x, float** d, int* sel);
void EucliDistMVSelect(int n, int p, double** x, double** d, int* sel);
void EucliDistMVSelect(int n, int p, float** x, double** d, int* sel);
// The pairs of rows (i < j) with no variable present in both, among the
// variables with sel[k] != 0 (all without sel): a resemblance over no common
// variable says nothing of the pair, so d[i][j] is set to -999 (missing) and
// every statistic read from d leaves the pair out. Returns their number; d
// is untouched when there is none.
int MarkPairsWithoutCommonVariable(int n, int p, float** x, const int* sel, double** d);
int MarkPairsWithoutCommonVariable(int n, int p, double** x, const int* sel, double** d);
int MarkPairsWithoutCommonVariable(int n, int p, float** x, const int* sel, float** d);
// The rows of x (n x p) without any value present among the variables with
// sel[k] == 1 (all without sel), merged with the rows of `leftOut`
// (ascending, each once) into `out`, ascending and each once: the rows left
// out of a statistic over the rows with a value of those variables (a
// community without a value of T), beside those already left out. `out`
// keeps its storage.
template <class T>
void RowsWithoutSelectedValue(int n, int p, T** x, const int* sel, const std::vector<int>& leftOut,
                              std::vector<int>& out) {
  out.clear();
  auto next = leftOut.begin();
  for (int i = 0; i < n; ++i) {
    while (next != leftOut.end() && *next < i) ++next;
    bool without = next != leftOut.end() && *next == i;
    if (!without) {
      without = true;
      for (int k = 0; k < p && without; ++k) without = (sel && sel[k] != 1) || IsMissing(x[i][k]);
    }
    if (without) out.push_back(i);
  }
}
// Row a of those pairs, whether or not x holds -999: row[b] (b > a) set to
// -999 for each b with no variable present in both rows. Returns their number.
int MarkRowWithoutCommonVariable(int n, int p, float** x, const int* sel, int a, double* row);
int MarkRowWithoutCommonVariable(int n, int p, double** x, const int* sel, int a, double* row);
// to[i][j] (j > i) = from[i][j], or -999 where marked[i][j] is -999: a
// resemblance matrix over the pairs another one defines. Returns the number
// of pairs marked.
int CopyDefinedPairs(int n, double** marked, double** from, double** to);
// Sum of squared differences; -999 is a number.
void EucliDistSq(int n, int p, float** x, float** d);
void EucliDistSq(int n, int p, float** x, double** d);
void EucliDistSq(int n, int p, double** x, double** d);
// d[i][i + lag] = squared distance of rows i and i + lag.
void EucliDistSqNeighbours(int n, int p, float** x, double** d, int lag);

// Chord distance (Euclidean distance of the rows scaled to unit length). With
// no -999 in x the rows are normalised into a work matrix (a zero row stays
// zero) and their Euclidean distances taken; with a -999 anywhere every pair
// j >= i is taken over its common present variables, with both norms over
// those variables. The first form allocates its n x p work matrix; the second
// uses the caller's (n x p, contents overwritten) and allocates nothing.
void ChordDistMV(int n, int p, double** x, double** d);
void ChordDistMV(int n, int p, double** x, double** d, double** work);

// Sum of absolute differences.
void AbsValFunction(int n, int p, float** x, float** d);
void AbsValFunction(int n, int p, double** x, double** d);
void AbsValFunction(int n, int p, float** x, double** d);
void AbsValFunctionMV(int n, int p, float** x, float** d);
void AbsValFunctionMV(int n, int p, float** x, double** d);
void AbsValFunctionMV(int n, int p, double** x, float** d);
void AbsValFunctionMV(int n, int p, double** x, double** d);
void AbsValFunctionNeighbours(int n, int p, float** x, double** d, int lag);
// Vector form: d[i][j] = |v_i - v_j| for j > i, 0 when either is -999.
void AbsValFunctionMV(int n, double* v, double** d);
void AbsValFunctionMV(int n, float* v, double** d);
void AbsValFunctionMV(int n, float* v, float** d);

// Bray-Curtis N / D with N = sum |a - b| and D = sum ((a - s) + (b - s)), s the
// smallest (present) value of x when it is negative, else 0. A pair with
// D not > 0 (and every pair when p < 1) is left unwritten.
void BrayCurtis(int n, int p, float** x, float** d);
void BrayCurtisMV(int n, int p, float** x, float** d);
void BrayCurtisMV(int n, int p, float** x, double** d);
void BrayCurtisMV(int n, int p, double** x, double** d);

// Log-ratio index: the mean over the c variables with a >= 1 or b >= 1 of
// (t log10(t/2) - a log10(b) - b log10(a)) / t, t = a + b, summed over all
// variables. NaN for a pair with a value <= 0 or with c = 0. No -999 test.
void CYD(int n, int p, float** x, float** d);
void CYD(int n, int p, float** x, double** d);

// Two-vector forms.
// Sum of squared differences (each difference and square in the wider of the
// two types, summed in double); -999 is a number; n <= 0 gives 0.
double EucliDistSq2Vec(int n, float* x, float* y);
double EucliDistSq2Vec(int n, double* x, double* y);
double EucliDistSq2Vec(int n, float* x, double* y);
// Squared chord distance; a zero norm is replaced by 1.
double ChordDistSq2Vec(int n, float* x, float* y);
double ChordDistSq2Vec(int n, double* x, double* y);
// Over the positions where neither value is -999, both norms over them.
double ChordDistSq2VecMV(int n, double* x, double* y);
double AbsValFunction2Vec(int n, float* x, float* y);
double AbsValFunction2VecD(int n, double* x, double* y);

// Distances between the rows of a matrix formed anew for every permutation of
// a test (n rows, p variables, the same sizes at every call). The caller says
// once, when it prepares the test, whether the matrix can hold -999 at all.
// When it cannot, every pair is summed without a missing-value test, a block
// of pairs at a time, each pair's terms in the order of the MV members (with
// few variables, at most kFewColumns, by a kernel compiled for each count);
// when it can, each call looks for -999 and takes the MV member on finding
// one. Results equal EucliDistMV, AbsValFunctionMV and ChordDistMV bit for
// bit. Only d[i][i] = 0 and d[i][j], j > i, are written (no lower triangle).
// Storage is made once; a call allocates nothing.
class RowDistances {
 public:
  // The most variables whose count the kernel is compiled for.
  static constexpr int kFewColumns = 12;

  RowDistances() = default;
  RowDistances(int n, int p, bool mayHoldMissing);

  void Euclidean(double** x, double** d);
  void CityBlock(double** x, double** d);
  void Chord(double** x, double** d);
  // The rows of Euclidean(x, d) one at a time, for a caller that forms them
  // as it reads them: TakeRows keeps x (without -999, left as it is while
  // rows are asked for) and its columns; EuclideanRow writes row[a] = 0 and
  // row[b] = d[a][b], b = a + 1 .. n - 1, the same bits.
  void TakeRows(double** x);
  void EuclideanRow(int a, double* row) const;
  int rows() const { return n_; }
  int cols() const { return p_; }

 private:
  bool Complete(double** x) const;
  void Columns(double** x);
  std::size_t PanelOffset(int j, int k) const;
  // Row i (x's row xi) of the squares' roots or of the absolute values.
  void Row(bool euclidean, const double* xi, int i, double* row) const;
  void Rows(bool euclidean, double** x, double** d) const;

  int n_ = 0, p_ = 0;
  bool mayHoldMissing_ = true;
  bool fitted_ = false;             // 1 .. kFewColumns variables: the panel
  double** x_ = nullptr;            // the matrix TakeRows keeps
  OwnedMatrix<double> columns_;     // p x n rounded up to the block: x transposed, padded with 0
  std::vector<double> panel_;       // or x in blocks of 16 rows, each block's columns in turn, padded with 0
  OwnedMatrix<double> normalised_;  // n x p: the rows to unit length (chord)
};

// Distances between the rows of a fixed matrix over a subset of its columns,
// for a search that visits many subsets in an order where each shares a
// leading run of columns with the one before (lexicographic enumeration
// changes a suffix only). Each pair keeps its running sums after every
// leading column of the last subset, so a subset adds the terms of its
// changed tail only. A call gives what EucliDistMV (AbsValFunctionMV) gives
// over the compacted matrix c[i][s] = x[i][cols[s]], s = 0 .. count - 1, bit
// for bit: the same terms (-999 in either cell leaves the term out), in the
// same order, each in X and summed in double. Only d[i][i] = 0 and d[i][j],
// j > i, are written. Storage is made at the first call (p + 1 sums per
// pair); a call allocates nothing more. The row forms give one row of that
// matrix from the columns alone, keeping no sums (for a caller that cannot
// hold a matrix per subset): the same terms in the same order from 0, so the
// same bits. Column indices must lie in 0 .. p - 1, count in 0 .. p.
template <class X>
class SubsetRowDistances {
 public:
  SubsetRowDistances() = default;
  // x: n rows by p columns, copied.
  SubsetRowDistances(int n, int p, X** x);

  void Euclidean(const int* cols, int count, double** d);
  void CityBlock(const int* cols, int count, double** d);
  // row[b] = d[a][b] of Euclidean (CityBlock), b = a + 1 .. n - 1.
  void EuclideanRow(const int* cols, int count, int a, double* row) const;
  void CityBlockRow(const int* cols, int count, int a, double* row) const;

 private:
  template <class Term>
  void Extend(const int* cols, int count, int family);
  template <class Term>
  void SumRow(const int* cols, int count, int a, double* row) const;

  int n_ = 0, p_ = 0, pairs_ = 0;
  OwnedMatrix<X> columns_;       // p x n: x transposed
  OwnedMatrix<double> sums_;     // (p + 1) x pairs: row s holds the sums over the first s columns (made at need)
  std::vector<int> leading_;     // the columns the sums were formed over
  std::vector<char> holdsMissing_;  // per column: a -999 in it
  int kept_ = 0;                 // how many of them are valid
  int family_ = 0;               // 1 squares, 2 absolute values, 0 none yet
};
